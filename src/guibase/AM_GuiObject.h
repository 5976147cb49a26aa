// The base of every editor object (controls, colours, graphics, shapes, undo records): a fixed-size
// name, the owning view manager, a running instance number and two state marks on top of the tree.
#pragma once

#include "foundation/AM_Tree.h"
#include "guibase/AM_ViewProperty.h"

#include <cstdint>
#include <string>

class AM_IViewMan;

// 1 when the two texts differ, 0 when they are equal.
int AM_View_stringsDiffer(const char* a, const char* b);

class AM_GuiObject : public AM_Tree, public iView_PropertyInterface {
public:
    static constexpr uint32_t kCategoryViewControl = 0x400; // message category "ViewControl"
    static constexpr uint32_t kMarkA = 0x100000;
    // Mark B: the object came from a script that is not written back (built-in, included, injected).
    static constexpr uint32_t kMarkB = 0x200000;
    static constexpr uint32_t kInitialState = kCategoryViewControl | kMarkA;
    static constexpr int32_t kMsgMarker = 12; // logs a fixed marker line

    // Takes the instance number from the view manager's running counter; 0 without a manager.
    explicit AM_GuiObject(AM_IViewMan* viewMan);

    // 0: host gone; 12: a marker line in the log; 33: answers the sender; the rest is ignored.
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    const char* getName() const override { return name; }

    // Keep at most 31 bytes.
    void setName(const std::string& text);
    void setName(const char* text);

    virtual bool queryMarkB() const { return lacksMarkB(); }
    // Sets or clears both marks on this object and its whole subtree, and on the following siblings
    // (with theirs) only when alsoSiblings is set.
    virtual void setMarks(bool markA, bool markB, bool alsoSiblings);
    bool hasMarkA() const { return (messageMask & kMarkA) != 0; }
    bool lacksMarkB() const { return (messageMask & kMarkB) == 0; }
    uint32_t getStateWord() const { return messageMask; }

    // An InterCom message addressed to this object by name; controls that listen override it.
    virtual void receiveCom(const char* subject, const char* body) { (void)subject, (void)body; }
    // Logs "<name> @ <address>" for this object, its subtree and its following siblings.
    virtual void dumpTree() const;
    // The base has no inspectable properties.
    int listProperties(AM_ViewProperty* out, int capacity) override {
        (void)out, (void)capacity;
        return 0;
    }

    // findByName's walk from node, comparing the name buffers themselves (an overridden getName is
    // not asked). Nodes that are no GUI objects are walked through but never match.
    static AM_GuiObject* findDescendantByName(AM_Tree* node, const char* text);

    AM_IViewMan* getViewMan() const { return viewMan; }
    int32_t getInstanceNumber() const { return instanceNumber; }

protected:
    static constexpr std::size_t kNameSize = 32;
    // A new control's name: "<typeName> <instance number>", cut as setName cuts.
    void setInstanceName(const char* typeName);
    char name[kNameSize] = {};
    AM_IViewMan* viewMan = nullptr; // not owned; may be null
    int32_t instanceNumber = 0;
};
