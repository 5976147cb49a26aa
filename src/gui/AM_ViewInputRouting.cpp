// The routing of one editor's pointer and keys: coordinates, wheel target, hover, keyboard
// navigation and the controls the routing names.
#include "gui/AM_ViewInputRouting.h"

#include "gui/AM_ViewControl.h"

#include <cmath>
#include <limits>

namespace {

// All four edges count as inside, so a point on the border shared by two touching rectangles is
// inside both.
bool routingPointInside(const AM_Rect& r, float x, float y) {
    return r.x <= x && x <= r.x + r.width && r.y <= y && y <= r.y + r.height;
}

// Axis codes of the navigation: 1 left, 3 right, 2 up, 4 down.
int32_t routingAxisOf(int32_t code) {
    switch (code) {
    case AM_ViewInputRouting::kLeft:
        return 1;
    case AM_ViewInputRouting::kRight:
        return 3;
    case AM_ViewInputRouting::kUp:
        return 2;
    default:
        return 4;
    }
}

// Opposite directions share an axis, so going left and then right is no turn and findNeighbour
// keeps its anchor.
bool routingIsHorizontal(int32_t axis) {
    return axis == 1 || axis == 3;
}

AM_Point routingCentreOf(const AM_Rect& r) {
    return {r.x + r.width / 2.0f, r.y + r.height / 2.0f};
}

// Pre-order over visible controls; a hidden control's subtree is skipped.
template <typename Visit> void routingVisitVisible(AM_ViewControl* c, Visit& visit) {
    for (; c; c = c->getNextSiblingControl()) {
        if (!c->isVisible(true)) continue;
        visit(c);
        routingVisitVisible(c->getFirstChildControl(), visit);
    }
}

} // namespace

// The origin is in window pixels, so it comes off before scaling. With origin 10, scale 2 and
// inverse 0.5, pixel 111 gives 101, then 50.5, then 51.
void AM_ViewInputRouting::toLayoutPoint(AM_Point& p, float scale, float inverseScale) const {
    float x = p.x - viewOrigin.x, y = p.y - viewOrigin.y;
    if (scale != 1.0f) x *= inverseScale, y *= inverseScale;
    // Adding a half and flooring rounds halves upward on both sides of zero: 2.5 becomes 3 and
    // -2.5 becomes -2.
    p = {std::floor(x + 0.5f), std::floor(y + 0.5f)};
}

AM_ViewControl* AM_ViewInputRouting::controlAt(AM_ViewControl* top, float x, float y) {
    return top ? top->getControlInPoint(x, y, false, nullptr) : nullptr;
}

// ---------------------------------------------------------------- wheel

void AM_ViewInputRouting::setWheelTarget(AM_ViewControl* control) {
    wheelTarget = control;
    wheelTicks = control ? kWheelHoldTicks : 0;
}

// The target is cleared before its gesture ends, so code run by endParameterGesture that asks for
// the wheel target finds none.
void AM_ViewInputRouting::endWheelTarget() {
    AM_ViewControl* target = wheelTarget;
    wheelTarget = nullptr;
    wheelTicks = 0;
    if (target) target->endParameterGesture();
}

void AM_ViewInputRouting::countDownWheel() {
    if (wheelTarget && --wheelTicks <= 0) endWheelTarget();
}

void AM_ViewInputRouting::routeWheel(AM_ViewControl* top, const AM_Point& point, uint32_t flags,
                                     float amount) {
    if (wheelTarget) {
        if (routingPointInside(wheelTarget->getBounds(), point.x, point.y)) {
            // Truncation goes toward zero, so a held target gets 0 for 0.6 and -1 for -1.7. The
            // first step below passes the amount whole.
            wheelTarget->mouseWheel(point.x, point.y, flags, std::trunc(amount));
            // The hold is refilled only while the gesture is open; otherwise the old count goes on
            // running down in countDownWheel.
            if (wheelTarget->hasOpenWheelGesture()) wheelTicks = kWheelHoldTicks;
            return;
        }
        endWheelTarget();
    }
    if (AM_ViewControl* c = controlAt(top, point.x, point.y)) {
        c->beginParameterGesture();
        c->mouseWheel(point.x, point.y, flags, amount);
        // A control whose gesture is not open after the step does not become the target, so the
        // next step looks for a control afresh.
        if (c->hasOpenWheelGesture()) setWheelTarget(c);
    }
}

// ---------------------------------------------------------------- hover

void AM_ViewInputRouting::hover(AM_ViewControl* hit, const AM_Point& point) {
    pointerInside = true;
    const AM_Point before = lastHoverPoint;
    lastHoverPoint = point;
    AM_ViewControl* h = hovered;
    if (h && hit != h) {
        phase = 5;
        // The exit is sent only when the control's mouseEntered answered true; one that answered
        // false hears neither moves nor the exit.
        if (hoverWantsMoves) h->mouseExited();
        hovered = nullptr;
        h = nullptr;
    }
    if (hit && hit == h) {
        phase = 3;
        if (hoverWantsMoves) h->mouseMoved(point.x, point.y);
    } else if (hit) {
        phase = 4;
        // The enter carries the previous hover point, which is (-1, -1) before the first hover.
        // The answer decides whether this control gets later moves and its exit.
        hoverWantsMoves = hit->mouseEntered(before.x, before.y);
        hovered = hit;
    }
    phase = 0;
}

// ---------------------------------------------------------------- navigation

AM_ViewControl* AM_ViewInputRouting::findNeighbour(AM_ViewControl* top, AM_ViewControl* a, int32_t code) {
    if (!a) return nullptr;
    if (!navigationAnchor) navigationAnchor = a;
    const int32_t axis = routingAxisOf(code);
    // The anchor stays through steps along one axis, so repeated moves keep to the starting row or
    // column even when the controls passed are a little offset. A turn starts a new line from the
    // active control.
    if (navigationAxis == 0 || routingIsHorizontal(navigationAxis) != routingIsHorizontal(axis))
        navigationAnchor = a;
    navigationAxis = axis;
    const AM_Rect& b = a->getBounds();
    const AM_Rect& n = navigationAnchor->getBounds();
    AM_Rect s;
    switch (code) {
    case kLeft:
        // The band starts at the active control's edge and reaches 1000 units out, but its height
        // comes from the anchor: y 100 and height 20 give 95 to 125. The other directions are
        // built the same way.
        s = {b.x - 1000.0f, n.y - n.height / 4.0f, 1000.0f, n.height * 1.5f};
        break;
    case kRight:
        s = {b.x + b.width, n.y - n.height / 4.0f, 1000.0f, n.height * 1.5f};
        break;
    case kUp:
        s = {n.x - n.width / 4.0f, b.y - 1000.0f, n.width * 1.5f, 1000.0f};
        break;
    default:
        s = {n.x - n.width / 4.0f, b.y + b.height, n.width * 1.5f, 1000.0f};
        break;
    }
    const AM_Point from = routingCentreOf(b);
    AM_ViewControl* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    auto consider = [&](AM_ViewControl* c) {
        if (c == a || !c->canTakeMouseWheel()) return;
        const AM_Point p = routingCentreOf(c->getBounds());
        // The centre must lie in the band; a control that merely overlaps it is passed over.
        if (!routingPointInside(s, p.x, p.y)) return;
        const float d = std::hypot(p.x - from.x, p.y - from.y);
        // The distance is measured from the active control, not the anchor. On a tie the control
        // met first in the tree walk stays.
        if (d < bestDistance) bestDistance = d, best = c;
    };
    routingVisitVisible(top, consider);
    return best;
}

// ---------------------------------------------------------------- forgetting controls

void AM_ViewInputRouting::forget(const AM_ViewControl* control) {
    // The fields are cleared directly instead of through endWheelTarget or hover, because those
    // would call into the control that is gone. The navigation axis stays; findNeighbour takes a
    // new anchor when it finds none.
    if (hovered == control) hovered = nullptr, hoverWantsMoves = false;
    if (wheelTarget == control) wheelTarget = nullptr, wheelTicks = 0;
    if (keyReceiver == control) keyReceiver = nullptr;
    if (navigationAnchor == control) navigationAnchor = nullptr;
}

void AM_ViewInputRouting::forgetControls() {
    hovered = nullptr;
    hoverWantsMoves = false;
    wheelTarget = nullptr;
    wheelTicks = 0;
    keyReceiver = nullptr;
    navigationAnchor = nullptr;
}
