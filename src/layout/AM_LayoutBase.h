// What every layouter shares: the interface of a layout pass, the container control that runs its
// pass before it paints, and the marking that asks for a new pass.
//
// How the parts fit. A layouter is an ordinary container control whose children it places. Any
// event that may change the arrangement (a child added or created in edit mode, a bounds or
// delete undo record, a placement by the parent layouter, invalidateLayout from other code) marks
// the layouter and the layouters nested in it; the next paintTree of a visible, marked layouter
// runs layout(): nested layouters first, then its own doLayout. The parent's placement marks the
// nested ones again, so they run once more at their own paint with their final bounds.
// Layouters are transparent to the mouse outside edit mode and selectable in it.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"

#include <vector>

struct AM_Rect;

namespace AM_Layout {

class ILayouter {
public:
    virtual ~ILayouter() = default;
    // A full pass (nested layouters first); answers true.
    virtual bool layout(AM_Context& context, const AM_Rect& dirty) = 0;
    // Re-places the children at their current sizes after someone else moved or resized the
    // layouter; answers the content end (callers may ignore it).
    virtual float measure() = 0;
};

// Outside edit mode a hit on the control itself counts as none; its children are hit as usual.
AM_ViewControl* transparentOutsideEditMode(AM_ViewControl* self, AM_ViewControl* hit);

// The child's visibility as layouters count it: controls hidden in edit mode are invisible.
inline bool isLaidOut(const AM_ViewControl* child) {
    return child && child->isVisible(true);
}

class Base : public AM_ViewControl, public ILayouter {
public:
    Base(AM_IViewMan* viewMan, const AM_Rect& rect);

    // The layouter's own pass, on its current bounds.
    virtual void doLayout() = 0;
    // Every direct child control in sibling order, visible or not.
    virtual std::vector<AM_ViewControl*> collectChildren() const;

    // Sets needsLayout on layout and, recursively, on every nested layouter among its children.
    static void invalidateLayout(Base* layout);
    // Marks child when it is a layouter; anything else is left alone.
    static void invalidateIfLayout(AM_ViewControl* child);
    int countVisibleChildren() const;

    bool isShownFlag() const { return shown; }
    // A layout whose flag is clear is skipped by its parent, not painted and not hit.
    void setShown(bool on) { shown = on; }
    bool getNeedsLayout() const { return needsLayout; }

    bool layout(AM_Context& context, const AM_Rect& dirty) override;

    using AM_ViewControl::addChild;
    void addChild(AM_ViewControl* child, uint32_t layerMask, bool relative) override;
    bool isVisible(bool respectEditHiding) const override;
    void paintTree(AM_Context& context, const AM_Rect& dirty, bool drawSelf, bool drawMarks,
                   bool withSiblings) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void recordUndo(const char* title, int kind, bool withChildren, bool withSiblings) override;
    AM_ViewControl* getControlInPoint(float px, float py, bool log, AM_ViewControl* best) override;

protected:
    bool shown = true;
    bool needsLayout = true;
};

// Gives child the rectangle: a move takes the child's own children along, a new size is announced
// through boundsChanged.
void setChildBounds(AM_ViewControl* child, const AM_Rect& rect);

// The cross-direction placement by an align code: 0 start, 2 end, anything else centred.
float alignedStart(int32_t align, float start, float avail, float size);

} // namespace AM_Layout
