// The radius dial: ball placement (angle 0 up-left, clockwise), the ball drag setting angle and
// radius, the turn drag wrapping at the ends, the meter thresholds and the drag-factor table.
#include "controls/AM_View_RadiusDial.h"

#include "SliderRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace radiusdialtest {

// The module is also kept in kslider::sliderModule, because the meter test sets its variables
// there directly.
void buildDialModule(ktest::TestEngine& e) {
    e.addModule(
        kslider::sliderModule = new keditor::BlockModule(
            &e, "Dial: Dials",
            {ktest::floatParam("Ang", "Angle", 0, 100, 50), ktest::floatParam("Rad", "Radius", 0, 100, 50),
             ParameterInfo("AMet", "AngleMeter", AM_ParamKind::kMeter, 0, 100, 0, ""),
             ParameterInfo("RMet", "RadiusMeter", AM_ParamKind::kMeter, 0, 100, 0, "")}));
}

// The dial is 64 wide and the ball 8, so the ball's corner is at (28, 28) when centred and can
// move 28 pixels from there. Values are read back from the engine, which shows that a drag reached
// the parameter and not just the dial.
class RadiusDial : public testing::Test {
protected:
    keditor::EditorRig r{buildDialModule};
    AM_View_RadiusDial* dial = r.add(new AM_View_RadiusDial(&r.viewMan, {0, 0, 64, 64}));
    kslider::FrameGraphic ball{&r.viewMan, 8, 8};
    float value(const char* name) { return r.engine.getParameterValue(r.id("Dial", name), false); }
    // Each test calls this itself if it needs it: the geometry test works with unbound ports, and
    // the meter test connects only ports 2 and 3.
    void bind() {
        dial->connectParameterPort(0, r.param("Dial", "Ang"));
        dial->connectParameterPort(1, r.param("Dial", "Rad"));
        dial->setGraphicByName(&ball, "RadiusDialBall");
    }
    void set(int port, float v) { dial->setPortValue(port, &v); }
};

TEST_F(RadiusDial, TheBallSitsAtItsAngleAndRadius) {
    const struct {
        float angle, radius, x, y;
        const char* what;
    } cases[] = {{0, 100, 28 - 19.798990f, 28 - 19.798990f, "angle 0 points up and to the left"},
                 {12.5f, 100, 28, 0, "an eighth turn clockwise: straight up"},
                 {37.5f, 100, 56, 28, "right"},
                 {62.5f, 50, 28, 42, "half way down"},
                 {30, 0, 28, 28, "radius 0: the centre"}};
    for (const auto& c : cases) {
        const AM_Rect b = dial->ballRect(8, 8, c.angle, c.radius);
        EXPECT_NEAR(b.x, c.x, 1e-3) << c.what;
        EXPECT_NEAR(b.y, c.y, 1e-3) << c.what;
    }
}

TEST_F(RadiusDial, DraggingTheBallSetsAngleAndRadiusUpToTheCircle) {
    bind();
    set(0, 12.5f), set(1, 50);
    // At angle 12.5 and radius 50 the ball's centre is 14 above the dial's centre (32, 32), so the
    // press at (32, 18) hits it.
    EXPECT_TRUE(dial->mouseDown(32, 18, 0));
    ASSERT_TRUE(dial->isDraggingBall());
    dial->mouseDrag(46, 32, 0);
    // The pointer is now 14 to the right of the centre: a quarter turn on from 12.5, and 14 / 28
    // gives radius 50.
    EXPECT_NEAR(value("Ang"), 37.5f, 1e-3);
    EXPECT_NEAR(value("Rad"), 50, 1e-3);
    dial->mouseDrag(146, 32, 0);
    EXPECT_FLOAT_EQ(value("Rad"), 100) << "outside the circle the radius stays at its maximum";
    EXPECT_NEAR(value("Ang"), 37.5f, 1e-3);
}

TEST_F(RadiusDial, TurningWrapsAtBothEnds) {
    bind();
    set(0, 90), set(1, 0);
    // Radius 0 puts the ball in the centre, so a press in the corner misses it and starts a turn
    // instead.
    EXPECT_TRUE(dial->mouseDown(2, 60, 0));
    ASSERT_FALSE(dial->isDraggingBall());
    // Moving up turns forward by half a unit per pixel: 40 pixels add 20, and 110 wraps to 10.
    dial->mouseDrag(2, 20, 0);
    EXPECT_NEAR(value("Ang"), 10, 1e-3) << "past angleMax to 0";
    // The release applies its own position too. It is 200 pixels below the press, which takes 100
    // off the starting 90; -10 then wraps to 90.
    dial->mouseUp(2, 260, 0);
    EXPECT_NEAR(value("Ang"), 90 - 100 + 100, 1e-3) << "below 0 to angleMax";
}

TEST_F(RadiusDial, MetersRedrawOnlyPastTheirThresholds) {
    dial->connectParameterPort(2, r.param("Dial", "AMet"));
    dial->connectParameterPort(3, r.param("Dial", "RMet"));
    auto meter = [&](const char* n, float v) {
        kslider::sliderModule->setVariable(r.param("Dial", n)->parameterIndex, v);
    };
    // Both changes are too small, so the timer leaves the stored meter values at 0. The radius
    // meter needs a far larger step than the angle meter: 0.9 is ignored there, while 0.02 is
    // enough for the angle.
    meter("AMet", 0.005f), meter("RMet", 0.9f);
    dial->timer();
    EXPECT_EQ(dial->getAngleMeter(), 0);
    EXPECT_EQ(dial->getRadiusMeter(), 0);
    meter("AMet", 0.02f), meter("RMet", 1.5f);
    dial->timer();
    EXPECT_FLOAT_EQ(dial->getAngleMeter(), 0.02f);
    EXPECT_FLOAT_EQ(dial->getRadiusMeter(), 1.5f);
}

TEST(RadiusDialDragFactor, FollowsTheSpanOfTheAngle) {
    const struct {
        float span, factor;
    } cases[] = {{400, 4}, {321, 4},   {320, 3},   {191, 3},   {190, 2},  {131, 2},   {130, 1},  {100, 1},
                 {75, 1},  {74, 0.4f}, {16, 0.4f}, {15, 0.2f}, {8, 0.2f}, {7, 0.04f}, {0, 0.04f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(AM_radiusDialDragFactor(c.span), c.factor) << c.span;
}

} // namespace radiusdialtest
