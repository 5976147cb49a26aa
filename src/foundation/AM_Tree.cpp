// A framework object that lives in a tree (modules in circuits, controls in views): linking, unlinking,
// counting, searching by name and reordering nodes.
#include "foundation/AM_Tree.h"

#include <cstring>
#include <utility>

AM_Tree::~AM_Tree() {
    if (prevSibling) {
        if (prevSibling->nextSibling == this) prevSibling->nextSibling = nullptr;
    } else if (parent && parent->firstChild == this) {
        parent->firstChild = nullptr;
    }
    // The link is cleared before the delete, so the child's destructor no longer finds itself in
    // parent->firstChild. Deletion recurses along children and siblings, nesting as deep as the
    // chains are long.
    delete std::exchange(firstChild, nullptr);
    delete std::exchange(nextSibling, nullptr);
    // ~AM_Object leaves the host.
}

void AM_Tree::setHost(AM_ObjectHost* newHost) {
    // This also ends the recursion: nodes below or after one that already has newHost are not
    // visited.
    if (newHost == getHost()) return;
    AM_Object::setHost(newHost);
    if (firstChild) firstChild->setHost(newHost);
    if (nextSibling) nextSibling->setHost(newHost);
}

// Walks to the end of the chain by recursion. The node's former neighbours are not updated, so it
// must be unlinked before it is passed in.
void AM_Tree::appendSibling(AM_Tree* node) {
    if (!node) return;
    if (nextSibling) {
        nextSibling->appendSibling(node);
        return;
    }
    nextSibling = node;
    node->prevSibling = this;
    node->parent = parent;
    if (getHost()) node->setHost(getHost());
}

void AM_Tree::addChild(AM_Tree* node) {
    if (!node) return;
    if (firstChild) {
        firstChild->appendSibling(node);
        return;
    }
    firstChild = node;
    node->parent = this;
    if (getHost()) node->setHost(getHost());
}

uint32_t AM_Tree::countChildren() {
    uint32_t n = 0;
    for (const AM_Tree* child = firstChild; child; child = child->nextSibling)
        ++n;
    return n;
}

AM_Tree* AM_Tree::findByName(const char* text) {
    if (!text) return nullptr;
    if (std::strcmp(getName(), text) == 0) return this;
    if (firstChild) {
        if (AM_Tree* found = firstChild->findByName(text)) return found;
    }
    return nextSibling ? nextSibling->findByName(text) : nullptr;
}

AM_Tree* AM_Tree::findByNamePrefix(const char* text, std::size_t length) {
    if (!text) return nullptr;
    // The resolved length is passed down, so it is measured once. An empty text matches the first
    // node visited, because zero bytes are compared.
    if (length == 0) length = std::strlen(text);
    if (std::strncmp(getName(), text, length) == 0) return this;
    if (firstChild) {
        if (AM_Tree* found = firstChild->findByNamePrefix(text, length)) return found;
    }
    return nextSibling ? nextSibling->findByNamePrefix(text, length) : nullptr;
}

AM_Tree* AM_Tree::getRoot() {
    AM_Tree* node = this;
    for (;;) {
        // Goes up through parents first; only at the top level, where there is no parent, does it
        // step back to the first sibling.
        if (node->parent)
            node = node->parent;
        else if (node->prevSibling)
            node = node->prevSibling;
        else
            return node;
    }
}

// Afterwards no node owns this one, so the caller must link it again or delete it. Its children
// and host stay as they were.
void AM_Tree::unlink() {
    if (prevSibling) {
        prevSibling->nextSibling = nextSibling;
        if (nextSibling) nextSibling->prevSibling = prevSibling;
    } else {
        if (nextSibling) nextSibling->prevSibling = nullptr;
        // The next sibling, or nullptr, takes over as first child, so the parent keeps owning the
        // rest of the chain.
        if (parent && parent->firstChild == this) parent->firstChild = nextSibling;
    }
    prevSibling = nullptr;
    nextSibling = nullptr;
    parent = nullptr;
}

void AM_Tree::insertBefore(AM_Tree* sibling) {
    if (!sibling || sibling == this) return;
    // Must come before sibling's links are read: if this node already stands directly before
    // sibling, sibling->prevSibling would be this node itself.
    unlink();
    prevSibling = sibling->prevSibling;
    parent = sibling->parent;
    nextSibling = sibling;
    sibling->prevSibling = this;
    if (prevSibling)
        prevSibling->nextSibling = this;
    else if (parent)
        parent->firstChild = this;
}

void AM_Tree::moveToFirst() {
    // Each pass moves the nearest predecessor to directly behind this node. For C in A B C D,
    // moving B gives A C B D, then moving A gives C A B D. Unlinking A, the old first child, also
    // makes C the parent's first child.
    while (AM_Tree* moved = prevSibling) {
        moved->unlink();
        // unlink cleared the moved node's parent, so it is set again from this node.
        moved->parent = parent;
        moved->prevSibling = this;
        moved->nextSibling = nextSibling;
        if (nextSibling) nextSibling->prevSibling = moved;
        nextSibling = moved;
    }
}
