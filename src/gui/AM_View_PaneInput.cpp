// The pane's mouse: page buttons, dragging a movable pane, reordering a rack member, passing plain
// clicks to the parent, and renaming in edit mode.
#include "gui/AM_View_Pane.h"

#include "gui/AM_ViewControlMenus.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_IViewMan.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Only one pane is dragged at a time: the press point and the pane's bounds at the press.
struct PaneDragStart {
    float x = 0.0f, y = 0.0f;
    AM_Rect bounds;
};
PaneDragStart paneDragStart;

constexpr uint32_t kRightButton = 0x2;
constexpr float kRackEdge = 7.0f;

} // namespace

void AM_View_Pane::onDoubleClick(float x, float y, uint32_t modifiers) {
    (void)x, (void)y, (void)modifiers;
    if (!viewMan || !viewMan->isEditMode()) return;
    editMenus().beginRename();
}

void AM_View_Pane::reorderInRack(float y) {
    // With bounds.y at 100 and a height of 50, a press above 107 moves the pane one place up and a
    // press below 143 moves it one place down; from 107 to 143 the order stays. Invisible siblings
    // are stepped over, so one press passes the nearest visible neighbour.
    if (y < bounds.y + kRackEdge) {
        AM_ViewControl* before = getPrevSiblingControl();
        while (before && !before->isVisible(true))
            before = before->getPrevSiblingControl();
        if (before) insertBefore(before);
    } else if (y > bounds.y + bounds.height - kRackEdge) {
        AM_ViewControl* after = getNextSiblingControl();
        while (after && !after->isVisible(true))
            after = after->getNextSiblingControl();
        if (after) {
            // Standing in front of the node after the neighbour puts the pane right behind that
            // neighbour. With no such node the pane has to leave the chain and be appended
            // instead.
            if (AM_Tree* next = after->getNextSibling())
                insertBefore(next);
            else {
                unlink();
                after->appendSibling(this);
            }
        }
    } else {
        return;
    }
    if (AM_ViewControl* up = getParentControl()) up->invalidate();
}

bool AM_View_Pane::mouseDown(float x, float y, uint32_t modifiers) {
    if (modifiers & kRightButton) {
        if (disableStandardMenu || !viewMan || viewMan->isEditMode()) return false;
        showStandardMenu(x, y, modifiers);
        return true;
    }
    const char* layerName = layerNames[currentLayer];
    int page = 0;
    // A layer named "#page3" selects page 3; a name without a number, or with 0, selects nothing.
    // The press then still runs through the drag, rack or parent handling below.
    if (layerName[0] == '#' && std::sscanf(layerName, "#page%d", &page) == 1 && page != 0)
        if (AM_View_Interface* vi = getViewInterface()) vi->selectPageByNumber(page);
    if (movable) {
        paneDragStart = {x, y, bounds};
        AM_Tree* last = this;
        while (last->getNextSibling())
            last = last->getNextSibling();
        // The last sibling is looked up before unlinking, while the pane can still reach its
        // chain.
        if (last != this) {
            unlink();
            last->appendSibling(this);
        }
        invalidate();
        return true;
    }
    if (rackMember) {
        reorderInRack(y);
        return false;
    }
    AM_ViewControl* up = getParentControl();
    // Remembers whether the parent took the press, because mouseDrag and mouseUp pass their events
    // on only in that case.
    clickForwarded = up && up->mouseDown(x, y, modifiers);
    return clickForwarded;
}

void AM_View_Pane::mouseDrag(float x, float y, uint32_t modifiers) {
    if (movable) {
        // Measured from the press, not from the previous drag event, so rounding errors don't add
        // up: pressed at 10.2 and now at 13.9, a pane that began at 50 goes to 54.
        float nx = paneDragStart.bounds.x + std::round(x - paneDragStart.x);
        float ny = paneDragStart.bounds.y + std::round(y - paneDragStart.y);
        if (AM_ViewControl* up = getParentControl()) {
            const AM_Rect& outer = up->getBounds();
            if (nx < outer.x) nx = outer.x;
            if (ny < outer.y) ny = outer.y;
            if (nx + bounds.width > outer.x + outer.width) nx = outer.x + outer.width - bounds.width;
            if (ny + bounds.height > outer.y + outer.height) ny = outer.y + outer.height - bounds.height;
        }
        // Invalidated before and after the move, so that both the old and the new area are
        // repainted.
        invalidate();
        moveBy(nx - bounds.x, ny - bounds.y, false, false);
        invalidate();
    }
    if (clickForwarded)
        if (AM_ViewControl* up = getParentControl()) up->mouseDrag(x, y, modifiers);
}

void AM_View_Pane::mouseUp(float x, float y, uint32_t modifiers) {
    if (clickForwarded)
        if (AM_ViewControl* up = getParentControl()) up->mouseUp(x, y, modifiers);
    clickForwarded = false;
}
