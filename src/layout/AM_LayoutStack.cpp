// The stack layout: shares the free length among flexible children by weight and places them top to
// bottom or left to right, aligned across, with its measure, background paint and properties.
#include "layout/AM_LayoutStack.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "guibase/AM_CreateControl.h"

#include <cmath>
#include <vector>

namespace AM_Layout {
namespace {

// Arranges a stack's children along one axis in two passes. distribute first gives the flexible
// children their lengths from the free space, then place walks the same siblings and sets
// positions and cross sizes, so placement relies on lengths that are already final. Axis maps
// along and across to width and height, which lets both orientations run the same code. doLayout
// runs both passes and may then fit the stack to its content; measure runs placement alone, which
// still moves the children.
constexpr char kStackColourNames[2][32] = {"Background", "Border"};
constexpr char kStackGraphicNames[1][32] = {"Background"};
constexpr char kOrientationNames[][AM_ViewProperty::kChoiceNameSize] = {"vertical", "horizontal", ""};
constexpr char kStackAlignNames[][AM_ViewProperty::kChoiceNameSize] = {"min", "center", "max", ""};

// One direction of a stack: the extent along it and across it, so both orientations share the
// distribution and the placement.
struct Axis {
    bool horizontal;
    float along(const AM_Rect& r) const { return horizontal ? r.width : r.height; }
    float across(const AM_Rect& r) const { return horizontal ? r.height : r.width; }
    float start(const AM_Rect& r) const { return horizontal ? r.x : r.y; }
    float crossStart(const AM_Rect& r) const { return horizontal ? r.y : r.x; }
    // Margins are named by screen direction, not by role: in a vertical stack marginV lies before
    // the first and after the last child, and marginH at both sides.
    float marginAlong(const Stack::Parameters& p) const { return horizontal ? p.marginH : p.marginV; }
    float marginAcross(const Stack::Parameters& p) const { return horizontal ? p.marginV : p.marginH; }
    int typeAlong(const ResizePolicy& r) const {
        return horizontal ? r.getResizeTypeH() : r.getResizeTypeV();
    }
    int typeAcross(const ResizePolicy& r) const {
        return horizontal ? r.getResizeTypeV() : r.getResizeTypeH();
    }
    float weightAlong(const ResizePolicy& r) const { return horizontal ? r.getWeightH() : r.getWeightV(); }
    // The conditional picks the member itself, not a copy, so the assignment changes r.
    void setAlongSize(AM_Rect& r, float v) const { (horizontal ? r.width : r.height) = v; }
    void setAcrossSize(AM_Rect& r, float v) const { (horizontal ? r.height : r.width) = v; }
    void setStart(AM_Rect& r, float v) const { (horizontal ? r.x : r.y) = v; }
    void setCrossStart(AM_Rect& r, float v) const { (horizontal ? r.y : r.x) = v; }
};

// Answers null for a control without a resize policy; both passes then treat that child as fixed.
const ResizePolicy* policyOf(AM_ViewControl* child) {
    return dynamic_cast<const ResizePolicy*>(child);
}

// Answers a coordinate, not a length. With bounds starting at 10, margin 5, spacing 4 and children
// of 20 and 30, they land at 15 and 39 and the answer is 69 + 5 = 74.
float place(const Axis& axis, AM_ViewControl* first, const AM_Rect& bounds, const Stack::Parameters& p) {
    const float marginAcross = axis.marginAcross(p), marginAlong = axis.marginAlong(p);
    const float avail = axis.across(bounds) - 2.0f * marginAcross;
    const float cross = axis.crossStart(bounds) + marginAcross;
    float cursor = axis.start(bounds) + marginAlong;
    float end = marginAlong;
    for (AM_ViewControl* c = first; c; c = c->getNextSiblingControl()) {
        if (!isLaidOut(c)) continue;
        AM_Rect r = c->getBounds();
        axis.setStart(r, cursor);
        // Taken before the spacing is added, so the gap after the last child does not count as
        // content.
        end = cursor + axis.along(r);
        cursor += axis.along(r) + p.spacing;
        const ResizePolicy* policy = policyOf(c);
        // A child that is flexible across fills the room between the margins; others keep their
        // cross size and are only aligned in it.
        if (policy && axis.typeAcross(*policy) == ResizeSetable::kFlexible) {
            axis.setAcrossSize(r, avail);
            axis.setCrossStart(r, cross);
        } else {
            axis.setCrossStart(r, alignedStart(p.align, cross, avail, axis.across(r)));
        }
        setChildBounds(c, r);
        Base::invalidateIfLayout(c);
    }
    return end + marginAlong;
}

// visibleCount must match the children that isLaidOut accepts, since it sets the number of gaps.
// Example: length 300, margins 10, spacing 5, a fixed child of 50 and weights 100 and 200. The
// gaps take 30, leaving 220; the floored shares are 73 and 146, and the remaining 1 makes the
// heavier child 147.
float distribute(const Axis& axis, AM_ViewControl* first, int visibleCount, const AM_Rect& bounds,
                 const Stack::Parameters& p) {
    struct Flexible {
        AM_ViewControl* child;
        float weight;
    };
    std::vector<Flexible> flexible;
    float weightSum = 0.0f, fixedSum = 0.0f, heaviestWeight = 0.0f;
    std::size_t heaviest = 0;
    for (AM_ViewControl* c = first; c; c = c->getNextSiblingControl()) {
        if (!isLaidOut(c)) continue;
        const ResizePolicy* policy = policyOf(c);
        if (policy && axis.typeAlong(*policy) == ResizeSetable::kFlexible) {
            const float w = axis.weightAlong(*policy);
            // The index is read before push_back, so it is the slot this child is about to take.
            // With >= the last of several equally heavy children wins.
            if (w >= heaviestWeight) heaviestWeight = w, heaviest = flexible.size();
            flexible.push_back({c, w});
            weightSum += w;
        } else {
            fixedSum += axis.along(c->getBounds());
        }
    }
    const float gaps = 2.0f * axis.marginAlong(p) + static_cast<float>(visibleCount - 1) * p.spacing;
    const float free = axis.along(bounds) - gaps - fixedSum;
    if (!flexible.empty()) {
        // Weights that sum to nothing (set by code; the inspector allows 1 and more) share equally.
        const bool equal = !(weightSum > 0.0f);
        // q is the length per 100 units of weight. The equal case avoids dividing by a zero sum.
        const float q = equal ? 0.0f : free / (weightSum / 100.0f);
        float rest = free;
        std::vector<float> sizes(flexible.size());
        for (std::size_t i = 0; i < flexible.size(); ++i) {
            sizes[i] = equal ? std::floor(free / static_cast<float>(flexible.size()))
                             : std::floor((flexible[i].weight / 100.0f) * q);
            rest -= sizes[i];
        }
        // Flooring leaves a remainder, which goes to the heaviest child so that the row fills its
        // length. Rounding keeps that size whole, so the total can miss a fractional free length
        // by up to half a unit. Equal shares of 100 among three zero weights become 33, 33 and 34.
        sizes[heaviest] += std::round(rest);
        for (std::size_t i = 0; i < flexible.size(); ++i) {
            AM_Rect r = flexible[i].child->getBounds();
            // Only the length changes here; the position is still the old one until place runs.
            axis.setAlongSize(r, sizes[i]);
            setChildBounds(flexible[i].child, r);
        }
    }
    return place(axis, first, bounds, p);
}

} // namespace

// The fill goes over the graphic and the border over both. The slot counts are checked first, so a
// control with fewer slots can be passed.
void paintLayoutBackground(AM_ViewControl& layout, AM_Context& context) {
    const AM_Rect& bounds = layout.getBounds();
    if (layout.getNumGraphics() > 0)
        if (AM_Graphic* g = layout.getGraphic(0)) g->draw(context, bounds, 1.0f);
    if (AM_Colour* fill = layout.getNumColours() > 0 ? layout.getColour(0) : nullptr) {
        context.setColour(fill);
        context.fillRect(bounds);
    }
    if (AM_Colour* border = layout.getNumColours() > 1 ? layout.getColour(1) : nullptr) {
        context.setColour(border);
        context.strokeRect(bounds, 2.0f);
    }
}

Stack::Stack(AM_IViewMan* manager, const AM_Rect& rect) : Base(manager, rect) {
    setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 2, kStackColourNames, 1, kStackGraphicNames, false);
    setFactory(&AM_createControl<Stack>);
    setInstanceName(kTypeName);
}

float Stack::distributeVertical(AM_ViewControl* first, int visibleCount, const AM_Rect& bounds,
                                const Parameters& p) {
    return distribute(Axis{false}, first, visibleCount, bounds, p);
}
float Stack::distributeHorizontal(AM_ViewControl* first, int visibleCount, const AM_Rect& bounds,
                                  const Parameters& p) {
    return distribute(Axis{true}, first, visibleCount, bounds, p);
}
float Stack::placeVertical(AM_ViewControl* first, const AM_Rect& bounds, const Parameters& p) {
    return place(Axis{false}, first, bounds, p);
}
float Stack::placeHorizontal(AM_ViewControl* first, const AM_Rect& bounds, const Parameters& p) {
    return place(Axis{true}, first, bounds, p);
}

void Stack::doLayout() {
    const int n = countVisibleChildren();
    // Without visible children the stack keeps its size, even when it is sized to content.
    if (n == 0) return;
    const bool horizontal = orientation == kHorizontal;
    const float end = horizontal ? distributeHorizontal(getFirstChildControl(), n, bounds, parameters())
                                 : distributeVertical(getFirstChildControl(), n, bounds, parameters());
    if (!sizeToContent) return;
    // The end is a coordinate, so the start is taken off: end 74 with x 10 gives width 64.
    // Flexible children were sized from the old length and have already filled it, so with one
    // present the size stays the same apart from rounding.
    if (horizontal)
        bounds.width = end - bounds.x;
    else
        bounds.height = end - bounds.y;
    // The extent was written straight into bounds, so the change has to be announced by hand.
    boundsChanged();
}

// Flexible children keep the lengths of the last distribution; nothing is shared out here.
float Stack::measure() {
    if (countVisibleChildren() == 0) return 0.0f;
    return orientation == kHorizontal ? placeHorizontal(getFirstChildControl(), bounds, parameters())
                                      : placeVertical(getFirstChildControl(), bounds, parameters());
}

void Stack::paint(AM_Context& context) {
    paintLayoutBackground(*this, context);
}

int Stack::describeProperties(AM_ViewProperty* out, int capacity) {
    // Needs room for 5 + 4 = 9 records, else writes none. The records receive member addresses and
    // must not be used after the stack is gone.
    if (capacity < kOwnPropertyCount + kPropertyCount) return 0;
    out[0] = AM_ViewProperty::makeInt("orientation", &orientation, 0.0f, 1.0f, 0.0f, kOrientationNames);
    out[1] = AM_ViewProperty::makeInt("align (non orientation)", &align, 0.0f, 2.0f, 1.0f, kStackAlignNames);
    out[2] = AM_ViewProperty::makeFloat("spacing", &spacing, 0.0f, 99.0f, 0.0f, 1.0f);
    out[3] = AM_ViewProperty::makeFloat("margin H", &marginH, 0.0f, 99.0f, 0.0f, 1.0f);
    out[4] = AM_ViewProperty::makeFloat("margin V", &marginV, 0.0f, 99.0f, 0.0f, 1.0f);
    return kOwnPropertyCount + ResizeSetable::describeProperties(out + kOwnPropertyCount);
}

} // namespace AM_Layout
