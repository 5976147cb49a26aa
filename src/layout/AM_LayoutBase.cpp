// The base of the layouters: collecting and counting children, marking a new pass, running the pass
// before painting, aligned placement, undo, and hit tests that pass through outside edit mode.
#include "layout/AM_LayoutBase.h"

#include <cmath>

namespace AM_Layout {

AM_ViewControl* transparentOutsideEditMode(AM_ViewControl* self, AM_ViewControl* hit) {
    return hit == self && !self->hasEditFlag() ? nullptr : hit;
}

// With 100 available, a size of 33 is centred at 33.5, rounded to 34; the rounding keeps an item
// on whole pixels when start is whole. A size above avail gives a negative offset: 120 in 100 is
// centred at start - 10 and sticks out on both sides.
float alignedStart(int32_t align, float start, float avail, float size) {
    if (align == 0) return start;
    if (align == 2) return start + avail - size;
    return start + std::round((avail - size) * 0.5f);
}

void setChildBounds(AM_ViewControl* child, const AM_Rect& rect) {
    const AM_Rect old = child->getBounds();
    if (rect.x != old.x || rect.y != old.y) child->moveBy(rect.x - old.x, rect.y - old.y, false, false);
    // A pure move ends here, so boundsChanged is called only for a new size.
    if (rect.width == old.width && rect.height == old.height) return;
    // Read again because the move above has changed the position; old would put the child back.
    AM_Rect sized = child->getBounds();
    sized.width = rect.width;
    sized.height = rect.height;
    child->setBounds(sized);
    child->boundsChanged();
    child->invalidate();
}

Base::Base(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
    setContainer(true);
}

std::vector<AM_ViewControl*> Base::collectChildren() const {
    std::vector<AM_ViewControl*> list;
    for (AM_ViewControl* c = getFirstChildControl(); c; c = c->getNextSiblingControl())
        list.push_back(c);
    return list;
}

// Recurses together with invalidateIfLayout. The walk goes down only through layouters, so one
// that sits inside a plain container is not reached from here.
void Base::invalidateLayout(Base* layout) {
    if (!layout) return;
    layout->needsLayout = true;
    for (AM_ViewControl* c = layout->getFirstChildControl(); c; c = c->getNextSiblingControl())
        invalidateIfLayout(c);
}

void Base::invalidateIfLayout(AM_ViewControl* child) {
    if (auto* nested = dynamic_cast<Base*>(child)) invalidateLayout(nested);
}

int Base::countVisibleChildren() const {
    int n = 0;
    for (AM_ViewControl* c = getFirstChildControl(); c; c = c->getNextSiblingControl())
        n += isLaidOut(c) ? 1 : 0;
    return n;
}

bool Base::layout(AM_Context& context, const AM_Rect& dirty) {
    // Nested layouters go first because a pass can change their own size, as LineFlow does with
    // its height, and doLayout must place them with the new one. They run whether or not they are
    // marked.
    for (AM_ViewControl* c = getFirstChildControl(); c; c = c->getNextSiblingControl())
        if (auto* nested = dynamic_cast<ILayouter*>(c)) nested->layout(context, dirty);
    doLayout();
    // Cleared last, so a mark that this layouter receives during its own pass doesn't ask for
    // another.
    needsLayout = false;
    return true;
}

void Base::addChild(AM_ViewControl* child, uint32_t mask, bool relative) {
    // The child has to be in the sibling chain before the marking, so that a layouter just added
    // is marked too.
    AM_ViewControl::addChild(child, mask, relative);
    invalidateLayout(this);
}

bool Base::isVisible(bool respectEditHiding) const {
    if (!shown) return false;
    return AM_ViewControl::isVisible(respectEditHiding);
}

void Base::paintTree(AM_Context& context, const AM_Rect& dirty, bool drawSelf, bool drawMarks,
                     bool withSiblings) {
    // The pass has to precede the base call, which would otherwise paint the children at their old
    // places. Any bit set in controlFlags forces a pass at every paint, even with needsLayout
    // clear.
    if (isVisible(true) && (needsLayout || controlFlags != 0)) layout(context, dirty);
    AM_ViewControl::paintTree(context, dirty, drawSelf, drawMarks, withSiblings);
}

bool Base::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item, void* pointer) {
    // Command 1 of the edit menu creates a child from a template.
    if (mode == kEditMenuContext && (item & 0xffffu) == 1) invalidateLayout(this);
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

void Base::recordUndo(const char* title, int kind, bool withChildren, bool withSiblings) {
    // This only marks; the children are placed at the next paintTree. Other kinds leave the
    // arrangement as it is.
    if (kind == 0 || kind == 1 || kind == 4) invalidateLayout(this);
    AM_ViewControl::recordUndo(title, kind, withChildren, withSiblings);
}

AM_ViewControl* Base::getControlInPoint(float px, float py, bool log, AM_ViewControl* best) {
    return transparentOutsideEditMode(this, AM_ViewControl::getControlInPoint(px, py, log, best));
}

} // namespace AM_Layout
