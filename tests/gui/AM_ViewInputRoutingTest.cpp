// The input routing on its own, over a real control tree: the point conversion, hover hand-overs
// with their phases, the wheel target's run and hold, keyboard navigation's neighbour and anchor,
// and the controls it forgets.
#include "gui/AM_ViewInputRouting.h"

#include "ViewManInputRig.h"

#include <gtest/gtest.h>

#include <string>

namespace viewinputroutingtest {

using kvm::Editor;
using kvm::Log;
using kvm::PaintControl;

// Logs the hover calls with the phase of the routing under test (not the manager's).
class HoverControl : public PaintControl {
public:
    HoverControl(AM_IViewMan* manager, const char* controlName, const AM_Rect& rect, std::uint32_t rgba,
                 Log* events)
        : PaintControl(manager, controlName, rect, rgba, events), events(events) {}
    // The return value tells the routing what else to send here: wantsMoves false means no moves
    // and no exit. The point passed in is where the pointer was before this entry, logged with its
    // decimals cut off; on a fresh routing it is -1,-1.
    bool mouseEntered(float x, float y) override {
        events->push_back("enter " + std::string(name) + " " + std::to_string(routing->getPhase()) +
                          " from " + std::to_string(static_cast<int>(x)) + "," +
                          std::to_string(static_cast<int>(y)));
        return wantsMoves;
    }
    void mouseMoved(float, float) override {
        events->push_back("move " + std::string(name) + " " + std::to_string(routing->getPhase()));
    }
    void mouseExited() override {
        events->push_back("exit " + std::string(name) + " " + std::to_string(routing->getPhase()));
    }
    // Must be set before the first hover call, because each handler reads the phase through it.
    // The controls are made before the routing exists, so the test fills it in by hand.
    AM_ViewInputRouting* routing = nullptr;
    Log* events;
};

// Each row expects (window - origin) * inverse, rounded to a whole number, with the multiplication
// skipped at scale 1. In the last row (0 - 10) * 0.5 gives -5, so points left of or above the
// origin come out negative and are not clamped to 0.
TEST(AM_ViewInputRouting, LayoutPointsTakeTheOriginOffScaleAndRound) {
    struct Case {
        float scale, inverse;
        AM_Point origin, window, layout;
    };
    const Case cases[] = {
        {1.0f, 1.0f, {0, 0}, {10.4f, 10.6f}, {10, 11}},
        {1.0f, 0.5f, {5, 5}, {25, 25}, {20, 20}}, // at scale 1 the inverse is not applied
        {2.0f, 0.5f, {0, 0}, {41, 20}, {21, 10}}, // 20.5 rounds up
        {1.5f, 1.0f / 1.5f, {30, 0}, {30, 0}, {0, 0}},
        {2.0f, 0.5f, {10, 10}, {0, 0}, {-5, -5}},
    };
    for (const Case& c : cases) {
        // A fresh routing for each row keeps one row's origin from leaking into the next.
        AM_ViewInputRouting routing;
        routing.setViewOrigin(c.origin.x, c.origin.y);
        AM_Point p = c.window;
        routing.toLayoutPoint(p, c.scale, c.inverse);
        EXPECT_EQ(p.x, c.layout.x) << c.window.x << " at scale " << c.scale;
        EXPECT_EQ(p.y, c.layout.y) << c.window.y << " at scale " << c.scale;
    }
}

TEST(AM_ViewInputRouting, HoverHandsOverFromControlToControlWithThePointBefore) {
    Editor e;
    auto* a = e.add<HoverControl>("a", {0, 0, 40, 40}, 0xFF0000FFu);
    auto* quiet = e.add<HoverControl>("quiet", {50, 0, 40, 40}, 0xFF0000FFu);
    quiet->wantsMoves = false;
    e.show();
    AM_ViewInputRouting routing;
    a->routing = quiet->routing = &routing;
    EXPECT_FALSE(routing.isPointerInside());

    // Hit testing and hovering are separate steps: controlAt searches the tree and hover is handed
    // the result, which is why nullptr can be passed directly for a point over no control.
    const auto moveTo = [&](float x, float y) {
        routing.hover(AM_ViewInputRouting::controlAt(e.top, x, y), AM_Point{x, y});
    };
    moveTo(10, 10);
    moveTo(12, 10);
    moveTo(60, 10); // a control that asked for no moves hears neither moves nor its exit
    moveTo(61, 10);
    moveTo(20, 10);
    routing.hover(nullptr, AM_Point{300, 300});
    // The move to 61,10 is logged by nobody but still becomes the point before, so the second
    // entry into a reports 61,10 and not 60,10. The phase is 4 during an entry, 3 during a move
    // and 5 during an exit, and returns to 0 once nothing is hovered.
    EXPECT_EQ(e.log, (Log{"enter a 4 from -1,-1", "move a 3", "exit a 5", "enter quiet 4 from 12,10",
                          "enter a 4 from 61,10", "exit a 5"}));
    EXPECT_EQ(routing.getHovered(), nullptr);
    EXPECT_EQ(routing.getPhase(), 0);
    // Hovering no control still counts as inside; it takes pointerLeft to end that.
    EXPECT_TRUE(routing.isPointerInside());
    routing.pointerLeft();
    EXPECT_FALSE(routing.isPointerInside());
}

TEST(AM_ViewInputRouting, TheWheelTargetKeepsTheRunUntilThePointerLeavesOrItsTicksRunOut) {
    Editor e;
    PaintControl* knob = e.add("knob", {0, 0, 40, 40}, 0xFF0000FFu);
    PaintControl* other = e.add("other", {50, 0, 40, 40}, 0x00FF00FFu);
    e.show();
    AM_ViewInputRouting routing;
    // With no target held, the first step looks up the control under the point, begins a run on it
    // and fills the hold.
    routing.routeWheel(e.top, AM_Point{10, 10}, 0, 1.0f);
    ASSERT_EQ(routing.getWheelTarget(), knob);
    EXPECT_EQ(routing.getWheelTicks(), AM_ViewInputRouting::kWheelHoldTicks);
    // One tick is used up first, so the full count checked after the next step proves a renewal
    // and not merely an untouched hold.
    routing.countDownWheel();
    // Inside the target's bounds the step goes to it truncated, and renews its hold.
    routing.routeWheel(e.top, AM_Point{39, 39}, 0, 2.7f);
    // The opening step's 1.0 plus 2.7 cut to 2 makes 3; without the truncation it would be 3.7.
    EXPECT_EQ(knob->wheelValue, 3.0f);
    EXPECT_EQ(routing.getWheelTicks(), AM_ViewInputRouting::kWheelHoldTicks);
    EXPECT_EQ(e.count("begin knob"), 1);

    routing.routeWheel(e.top, AM_Point{60, 10}, 0, -0.5f);
    EXPECT_EQ(e.log,
              (Log{"begin knob", "wheel knob", "wheel knob", "end knob", "begin other", "wheel other"}));
    EXPECT_EQ(other->wheelValue, -0.5f) << "a new run takes the amount as it is";
    ASSERT_EQ(routing.getWheelTarget(), other);

    // Stops one tick short of the hold, so the target must still be there; the single countdown
    // after it is the one that ends the run.
    for (int tick = 1; tick < AM_ViewInputRouting::kWheelHoldTicks; ++tick)
        routing.countDownWheel();
    EXPECT_EQ(routing.getWheelTarget(), other);
    routing.countDownWheel();
    EXPECT_EQ(routing.getWheelTarget(), nullptr);
    EXPECT_EQ(e.count("end other"), 1);
    routing.countDownWheel(); // nothing held: nothing ends
    EXPECT_EQ(e.count("end "), 2);
}

TEST(AM_ViewInputRouting, NavigationFindsTheNearestNavigableControlInTheAnchorsBand) {
    Editor e(300, 200);
    PaintControl* a = e.add("a", {0, 0, 20, 20}, 0xFF0000FFu);
    e.add("plain", {25, 0, 20, 20}, 0xFF0000FFu); // takes no wheel
    PaintControl* hidden = e.add("hidden", {28, 0, 20, 20}, 0xFF0000FFu);
    PaintControl* b = e.add("b", {60, 0, 20, 20}, 0xFF0000FFu);
    PaintControl* low = e.add("low", {30, 30, 20, 20}, 0xFF0000FFu); // below a's row band
    PaintControl* under = e.add("under", {60, 40, 20, 20}, 0xFF0000FFu);
    // The hidden control is made navigable too, so only its invisibility can rule it out.
    for (PaintControl* k : {a, hidden, b, low, under})
        k->navigable = true;
    e.show();
    hidden->setVisible(false, AM_ViewControl::kAllLayers, false);
    AM_ViewInputRouting routing;
    using R = AM_ViewInputRouting;

    // Going right from a, whose row band is y 0 to 20, plain, hidden and low all start nearer than
    // b but drop out: not navigable, not visible, and at y 30 outside the band.
    EXPECT_EQ(routing.findNeighbour(e.top, a, R::kRight), b);
    EXPECT_EQ(routing.getNavigationAnchor(), a);
    EXPECT_EQ(routing.getNavigationAxis(), 3);
    // Along the same axis the anchor stays: from b the band is still a's row.
    EXPECT_EQ(routing.findNeighbour(e.top, b, R::kLeft), a);
    EXPECT_EQ(routing.getNavigationAnchor(), a);
    EXPECT_EQ(routing.findNeighbour(e.top, b, R::kRight), nullptr);
    // A turn makes the control the anchor.
    EXPECT_EQ(routing.findNeighbour(e.top, b, R::kDown), under);
    EXPECT_EQ(routing.getNavigationAnchor(), b);
    EXPECT_EQ(routing.getNavigationAxis(), 4);
    EXPECT_EQ(routing.findNeighbour(e.top, nullptr, R::kUp), nullptr);
}

TEST(AM_ViewInputRouting, ForgettingAControlClearsOnlyWhatNamesIt) {
    Editor e;
    PaintControl* a = e.add("a", {0, 0, 40, 40}, 0xFF0000FFu);
    PaintControl* b = e.add("b", {50, 0, 40, 40}, 0xFF0000FFu);
    e.show();
    AM_ViewInputRouting routing;
    // The roles are split so that each forget has something to clear and something to leave: a is
    // hovered and receives keys, b holds the wheel and the navigation anchor.
    routing.hover(a, AM_Point{10, 10});
    routing.setWheelTarget(b);
    routing.setKeyReceiver(a);
    routing.setNavigation(b, 3);

    routing.forget(a);
    EXPECT_EQ(routing.getHovered(), nullptr);
    EXPECT_EQ(routing.getKeyReceiver(), nullptr);
    EXPECT_EQ(routing.getWheelTarget(), b);
    EXPECT_EQ(routing.getWheelTicks(), AM_ViewInputRouting::kWheelHoldTicks);
    EXPECT_EQ(routing.getNavigationAnchor(), b);

    routing.forget(b);
    EXPECT_EQ(routing.getWheelTarget(), nullptr);
    // The ticks must go to 0 together with the target, or a hold would go on counting for no
    // control.
    EXPECT_EQ(routing.getWheelTicks(), 0);
    EXPECT_EQ(routing.getNavigationAnchor(), nullptr);
    EXPECT_EQ(routing.getNavigationAxis(), 3) << "the axis names no control";

    routing.hover(b, AM_Point{60, 10});
    routing.setKeyReceiver(b);
    routing.setWheelTarget(a);
    routing.forgetControls();
    EXPECT_EQ(routing.getHovered(), nullptr);
    EXPECT_EQ(routing.getKeyReceiver(), nullptr);
    EXPECT_EQ(routing.getWheelTarget(), nullptr);
}

} // namespace viewinputroutingtest
