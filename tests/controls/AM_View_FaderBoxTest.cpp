// The fader box: fader geometry and the gaps between faders, press, drag and the release step, the
// highlighted step from its meter, the highlighted bar in pixels, and the direction line.
#include "controls/AM_View_FaderBox.h"

#include "SliderRig.h"
#include "graphics/AM_AGG_Context.h"

#include <gtest/gtest.h>

namespace faderboxtest {

class FaderBox : public testing::Test {
protected:
    kslider::Rig r;
    AM_View_FaderBox* box = r.add(new AM_View_FaderBox(&r.viewMan, {10, 10, 162, 50}));
    void SetUp() override {
        // Fader n reads port n + 1, because port 0 carries the highlighted step.
        box->connectParameterPort(1, r.p("Level"));
        box->connectParameterPort(2, r.p("Big"));
    }
};

TEST_F(FaderBox, SixteenFadersOfAPitchOfASixteenthWithGaps) {
    EXPECT_FLOAT_EQ(box->pitch(), 10);
    const AM_Rect first = box->faderRect(0), second = box->faderRect(1);
    // A margin of 1 leaves 160 by 48 inside, so the pitch is 160 / 16 = 10. Each fader is 9 wide
    // with half a unit free on either side: 10 + 1 + 0.5 = 11.5.
    EXPECT_EQ((std::vector<float>{first.x, first.y, first.width, first.height}),
              (std::vector<float>{11.5f, 11, 9, 48}));
    EXPECT_FLOAT_EQ(second.x, 21.5f);
    // A fader includes its left edge and excludes its right: 11.5 is inside the first, 20.5
    // already in the gap.
    const struct {
        float x;
        int fader;
    } cases[] = {{11.5f, 0}, {20.4f, 0},   {20.5f, -1}, {21.4f, -1},
                 {21.5f, 1}, {170.4f, 15}, {171, -1},   {11, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(box->faderAt(c.x, 30), c.fader) << c.x;
    // Horizontal faders share the height, 48 / 16 = 3.
    box->setVertical(false);
    EXPECT_FLOAT_EQ(box->pitch(), 3);
    EXPECT_EQ(box->faderAt(100, 11.5f + 3 * 2), 2);
}

TEST_F(FaderBox, APressSetsTheFaderUnderThePointerAndTheReleaseTakesOneMoreStep) {
    // The value is the height above the bottom at 59: (59 - 23) / 48 = 0.75, and y 47 gives 12 /
    // 48 = 0.25.
    EXPECT_TRUE(box->editModeMouseDown(15, 23, 0, 0));
    EXPECT_FLOAT_EQ(r.value("Level"), 0.75f);
    box->editModeMouseDrag(21, 47, 0);
    EXPECT_FLOAT_EQ(r.value("Level"), 0.75f) << "the gap changes nothing";
    box->editModeMouseDrag(25, 35, 0);
    EXPECT_FLOAT_EQ(r.value("Big"), 5);
    // The release is handled like a drag step, so it moves the first fader again.
    box->editModeMouseUp(15, 47, 0);
    EXPECT_FLOAT_EQ(r.value("Level"), 0.25f);
    EXPECT_FALSE(box->editModeMouseDown(15, 11, 2, 0)) << "the right button is not taken";
    EXPECT_FLOAT_EQ(r.value("Level"), 0.25f);
    EXPECT_EQ(r.viewMan.titles().size(), 1u) << "only the gesture's own step";
}

TEST_F(FaderBox, TheHiliteStepComesFromItsMeterModuloSixteenAndIsDrawnInHilite) {
    box->connectParameterPort(0, r.p("Feed"));
    EXPECT_TRUE(box->wantsTimer());
    // 17 modulo 16 is 1, the second fader, which is bound to Big.
    r.meter("Feed", 17);
    box->timer();
    EXPECT_EQ(box->getHiliteStep(), 1);
    r.viewMan.redraws.clear();
    box->timer();
    EXPECT_TRUE(r.viewMan.redraws.empty()) << "unchanged";
    // The bar is 0.25 * 46 = 11.5 high, so y 55 is inside it and y 44 above it.
    r.set("Level", 0.25f);
    r.set("Big", 2);
    box->setColour(r.viewMan.addNamedColour("bar", 0x00FF00FF), 2);
    box->setColour(r.viewMan.addNamedColour("lit", 0xFF0000FF), 3);
    AM_AGG_Context context(180, 70);
    box->paint(context);
    EXPECT_EQ(kslider::rgb(context, 15, 55), 0x00FF00u);
    EXPECT_EQ(kslider::rgb(context, 15, 44), 0u) << "a quarter of 46 above the bottom";
    EXPECT_EQ(kslider::rgb(context, 25, 55), 0xFF0000u) << "the highlighted fader";
    EXPECT_EQ(kslider::rgb(context, 25, 47), 0u);
    EXPECT_EQ(kslider::rgb(context, 35, 57), 0u) << "an unbound fader at 0 has no bar";
}

TEST_F(FaderBox, DirectionIsReadExactly) {
    // The box starts out vertical, so reading horizontal first makes both reads change something.
    box->readProperty("direction", 0, "horizontal");
    EXPECT_FALSE(box->isVertical());
    box->readProperty("direction", 0, "vertical");
    EXPECT_TRUE(box->isVertical());
}

} // namespace faderboxtest
