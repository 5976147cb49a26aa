// The line-flow layout: children flowed left to right into lines of one height (or kept in pairs in
// mode "pairs"), with margins, paint and properties.
#include "layout/AM_LayoutLineFlow.h"

#include "guibase/AM_CreateControl.h"
#include "layout/AM_LayoutStack.h"

#include <cmath>

namespace AM_Layout {
namespace {

constexpr char kFlowColourNames[2][32] = {"Background", "Border"};
constexpr char kFlowGraphicNames[1][32] = {"Background"};
// The position of a name is the code stored in the field, so the order must follow alignedStart: 0
// start, 1 centred, 2 end.
constexpr char kFlowAlignNames[][AM_ViewProperty::kChoiceNameSize] = {"min", "center", "max", ""};
// The order follows kModeNone and kModePairs.
constexpr char kFlowModeNames[][AM_ViewProperty::kChoiceNameSize] = {"none", "pairs", ""};

void placeFlowItem(AM_ViewControl* child, float x, float y) {
    AM_Rect r = child->getBounds();
    r.x = x;
    r.y = y;
    setChildBounds(child, r);
}

} // namespace

LineFlow::LineFlow(AM_IViewMan* manager, const AM_Rect& rect) : Base(manager, rect) {
    setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 2, kFlowColourNames, 1, kFlowGraphicNames, false);
    setFactory(&AM_createControl<LineFlow>);
    setInstanceName(kTypeName);
}

// An item wider than the flow gives a used width above bounds.width; centred, 150 in 100 starts 25
// left of the bounds.
float LineFlow::lineStart(float used) const {
    return alignedStart(alignLine, bounds.x, bounds.width, used);
}

float LineFlow::itemY(float lineY, float height) const {
    return alignedStart(alignItem, lineY, lineHeight, height);
}

// The width is taken as given and the height is the result: three lines of 16 make it 48. Margins
// play no part here; they come in through measure.
void LineFlow::doLayout() {
    // Without a visible child or a usable width the flow collapses to no height, and the children
    // stay where they are. Past this test there is at least one child, so the loop starts with a
    // valid pointer.
    if (countVisibleChildren() == 0 || bounds.width < 1.0f) {
        bounds.height = 0.0f;
        boundsChanged();
        return;
    }
    float y = bounds.y;
    AM_ViewControl* child = getFirstChildControl();
    do {
        child = mode == kModePairs ? layoutLineMode1(child, y) : layoutLine(child, y);
        y += lineHeight;
    } while (child);
    bounds.height = y - bounds.y;
    boundsChanged();
}

// Works in two walks, since the start of an aligned line depends on its full width: the first
// finds the children that fit, the second places them. With a width of 100, spacing 5 and items of
// 40, 40 and 30, the extents are 40, 85 and 120, so the third item opens the next line; centred,
// the first two stand at 8 and 53.
AM_ViewControl* LineFlow::layoutLine(AM_ViewControl* first, float y) {
    const float w = bounds.width;
    float used = 0.0f;
    bool any = false;
    AM_ViewControl* next = nullptr;
    for (AM_ViewControl* c = first; c; c = c->getNextSiblingControl()) {
        if (!isLaidOut(c)) continue;
        const float width = c->getBounds().width;
        const float extent = any ? used + itemSpacing + width : width;
        // An item wider than the whole flow still takes a line of its own, so every line places
        // at least one item and the pass ends.
        if (extent > w && any) {
            next = c;
            break;
        }
        used = extent;
        any = true;
        if (extent > w) {
            next = c->getNextSiblingControl();
            break;
        }
    }
    float x = lineStart(used);
    // When everything fitted, next is null and the walk runs to the last sibling.
    for (AM_ViewControl* c = first; c && c != next; c = c->getNextSiblingControl()) {
        if (!isLaidOut(c)) continue;
        placeFlowItem(c, x, itemY(y, c->getBounds().height));
        x += c->getBounds().width + itemSpacing;
    }
    return next;
}

AM_ViewControl* LineFlow::layoutLineMode1(AM_ViewControl* first, float y) {
    const float w = bounds.width;
    float used = 0.0f;
    bool any = false;
    AM_ViewControl* next = nullptr;
    for (AM_ViewControl* c = first; c;) {
        AM_ViewControl* partner = c->getNextSiblingControl();
        // The first child decides for the pair: when it is hidden, its partner is passed over as
        // well, which keeps the later siblings paired as before.
        if (!isLaidOut(c)) {
            if (!partner) break;
            c = partner->getNextSiblingControl();
            continue;
        }
        if (!partner) break; // an odd last child ends the flow unplaced
        const float pair = partner->getBounds().width + c->getBounds().width;
        // Spacing goes between pairs, not inside one. In a width of 200 with spacing 8, pairs of
        // 60 + 40 and 50 + 50 need 208, so the second pair wraps.
        const float extent = any ? used + itemSpacing + pair : pair;
        if (extent > w && any) {
            next = c;
            break;
        }
        used = extent;
        any = true;
        // Stepping on before the width test makes c the first child after the pair, which is what
        // an overwide pair must answer as the start of the next line.
        c = partner->getNextSiblingControl();
        if (extent > w) { // a pair wider than the flow: alone on its line
            next = c;
            break;
        }
    }
    float x = lineStart(used);
    // This walk has to advance in the same twos as the first, hidden pairs included, or it could
    // step past next and place children of the following line.
    for (AM_ViewControl* c = first; c && c != next;) {
        AM_ViewControl* partner = c->getNextSiblingControl();
        if (!partner) break;
        AM_ViewControl* after = partner->getNextSiblingControl();
        if (isLaidOut(c)) {
            placeFlowItem(c, x, itemY(y, c->getBounds().height));
            x += c->getBounds().width;
            placeFlowItem(partner, x, itemY(y, partner->getBounds().height));
            x += partner->getBounds().width + itemSpacing;
        }
        c = after;
    }
    return next;
}

void LineFlow::applyMargins() {
    AM_ViewControl* first = getFirstChildControl();
    if (!first) return;
    // The shift is measured once from the first sibling, before the loop moves it, and is the same
    // for every child, so the arrangement is kept. With bounds.x 10, margin 4 and the first child
    // at 30, all move by -16; a second call then finds a shift of 0.
    const float dx = bounds.x + marginH - first->getBounds().x;
    const float dy = bounds.y + marginV - first->getBounds().y;
    for (AM_ViewControl* c = first; c; c = c->getNextSiblingControl()) {
        const AM_Rect& r = c->getBounds();
        setChildBounds(c, {r.x + dx, r.y + dy, r.width, r.height});
        // Comes after the move because a nested layouter places its children from its own bounds.
        if (auto* nested = dynamic_cast<ILayouter*>(c)) nested->measure();
    }
}

void LineFlow::paint(AM_Context& context) {
    paintLayoutBackground(*this, context);
}

int LineFlow::describeProperties(AM_ViewProperty* out, int capacity) {
    // With too little room nothing is written and the answer is 0, so the caller gets either the
    // full set or none.
    if (capacity < kOwnPropertyCount + kPropertyCount) return 0;
    // The entries hold the addresses of the fields, so this object has to outlive them.
    out[0] = AM_ViewProperty::makeFloat("line height", &lineHeight, 0.0f, 999.0f, 16.0f, 1.0f);
    out[1] = AM_ViewProperty::makeInt("align line", &alignLine, 0.0f, 2.0f, 1.0f, kFlowAlignNames);
    out[2] = AM_ViewProperty::makeInt("align item (V)", &alignItem, 0.0f, 2.0f, 1.0f, kFlowAlignNames);
    out[3] = AM_ViewProperty::makeFloat("item spacing", &itemSpacing, 0.0f, 99.0f, 0.0f, 1.0f);
    out[4] = AM_ViewProperty::makeFloat("margin H", &marginH, 0.0f, 99.0f, 0.0f, 1.0f);
    out[5] = AM_ViewProperty::makeFloat("margin V", &marginV, 0.0f, 99.0f, 0.0f, 1.0f);
    out[6] = AM_ViewProperty::makeInt("line flow mode", &mode, 0.0f, 1.0f, 0.0f, kFlowModeNames);
    // The resize properties follow directly after the own ones, so kOwnPropertyCount has to grow
    // with each entry added above or the new one is overwritten.
    return kOwnPropertyCount + ResizeSetable::describeProperties(out + kOwnPropertyCount);
}

} // namespace AM_Layout
