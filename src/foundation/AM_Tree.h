// A framework object that lives in a tree: modules inside circuits, controls inside views.
//
// Ownership: a node owns its first child and its next sibling, so deleting a node deletes its
// subtree and every sibling after it. The previous sibling and the parent are back links.
#pragma once

#include "foundation/AM_Object.h"

#include <cstddef>
#include <cstdint>

class AM_Tree : public AM_Object {
public:
    AM_Tree() = default;
    // Deletes the subtree and the following siblings, after cutting the one link that pointed here
    // (the previous sibling's next or the parent's first child). Call unlink first to delete one node.
    ~AM_Tree() override;

    // Does nothing when newHost is the current host. Otherwise moves this node to newHost and passes
    // the call on to the first child and the next sibling, so the subtree and following siblings follow.
    void setHost(AM_ObjectHost* newHost) override;
    const char* getName() const override { return "Tree Object"; }

    // Appends node at the end of this node's sibling chain, under the same parent and host.
    virtual void appendSibling(AM_Tree* node);
    // Makes node the first child, or appends it at the end of the children.
    virtual void addChild(AM_Tree* node);
    virtual uint32_t countChildren();
    // Depth first, pre-order over this node, its subtree, then each following sibling with its
    // subtree; earlier siblings and the parent are never visited. Exact, case-sensitive.
    virtual AM_Tree* findByName(const char* text);
    // The same walk; matches the first length bytes of the name (0 = the length of text).
    virtual AM_Tree* findByNamePrefix(const char* text, std::size_t length);

    // The first top-level node of the forest this node belongs to.
    AM_Tree* getRoot();
    // Moves this node (with its subtree) in front of sibling, possibly under another parent.
    // The host is not touched. Used to change drawing order.
    void insertBefore(AM_Tree* sibling);
    // Makes this node the first of its chain, the others keeping their order (A B C D, C: C A B D).
    void moveToFirst();
    // Takes this node (with its subtree) out of its chain; its following siblings stay where they are.
    void unlink();

    AM_Tree* getParent() const { return parent; }
    AM_Tree* getFirstChild() const { return firstChild; }
    AM_Tree* getNextSibling() const { return nextSibling; }
    AM_Tree* getPrevSibling() const { return prevSibling; }

protected:
    AM_Tree* prevSibling = nullptr;
    AM_Tree* nextSibling = nullptr; // owned
    AM_Tree* parent = nullptr;
    AM_Tree* firstChild = nullptr; // owned
};
