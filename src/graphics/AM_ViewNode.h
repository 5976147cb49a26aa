// The tree node of graphic stacks, as the node tree view lists them: each operation has a neutral
// default here; stack elements give them their meaning. Selection already works here: an element
// and its ancestors or descendants are never selected together.
#pragma once

#include "foundation/AM_DropEffect.h"
#include "foundation/AM_Tree.h"

#include <cstdint>
#include <cstdio>

class AM_Context;
class AM_Graphic;
class AM_IViewMan;
class AM_View_StackGraphic;

// What stack elements tell the control that edits them: the new values of a change.
class iView_StackController {
public:
    virtual ~iView_StackController() = default;
    virtual void stackValuesChanged(const float* values, int count) = 0;
};

class AM_ViewNode : public AM_Tree {
public:
    AM_ViewNode() = default;
    // Tools that keep a pointer to this node forget it.
    ~AM_ViewNode() override;

    virtual bool isListed(int32_t filter) const {
        (void)filter;
        return true;
    }
    virtual bool isSelected() const { return selected; }
    // On: selected ancestors and every descendant are deselected first (unless locked).
    virtual void setSelected(bool on);
    // This node, its children's chains and its following siblings' chains, depth first.
    virtual void deselectTree();
    virtual bool isHidden() const { return false; }
    virtual void setHidden(bool on) { (void)on; }
    virtual AM_Graphic* getIcon() { return nullptr; }
    virtual bool touched() const { return false; }
    virtual AM_Rect getBounds() const { return {}; }
    virtual void changed() {}
    virtual bool isFolder() const { return false; }
    virtual int32_t getFolderValue() const { return 0; }
    virtual void setFolderValue(int32_t value) { (void)value; }
    virtual void notifyListener(const float* values, int count) { (void)values, (void)count; }
    virtual bool isLocked() const { return false; }
    virtual bool isCollapsed() const { return false; }
    virtual void setCollapsed(bool on) { (void)on; }
    virtual bool canRename() const { return false; }
    virtual void rename(const char* text) { (void)text; }
    virtual void moveBy(float dx, float dy) { (void)dx, (void)dy; }
    virtual void resizeBy(float dw, float dh) { (void)dw, (void)dh; }
    // Renders the next sibling first, so the first child of a folder ends up on top.
    virtual void render(AM_Context* destination, float position);
    virtual bool isImage() const { return false; }
    virtual void prepare(AM_IViewMan* viewMan, const AM_Rect& rect) { (void)viewMan, (void)rect; }
    virtual void setListener(iView_StackController* object) { (void)object; }
    virtual void writeLines(std::FILE* stream, AM_View_StackGraphic* stack, int32_t id) {
        (void)stream, (void)stack, (void)id;
    }

protected:
    bool selected = false;
};
