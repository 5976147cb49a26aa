/*
 * Tests a rotary encoder control against a rig that holds its parameters and meters. The fixture
 * binds five ports, so wheel and click input show up as parameter values, while meter values set
 * in the rig reach the control when it is ticked. A click ends by counting ticks, so the tests
 * move time on by hand. One test leaves the fixture and asks the manager's click query through a
 * scaled editor, and the last compares painted pixels of the ring and pad looks.
 */
#include "controls/AM_View_EncoderRGB.h"

#include "controls/KnobRig.h"
#include "gui/ViewManInputRig.h"

#include <gtest/gtest.h>

namespace {

using Encoder = AM_View_EncoderRGB;

struct EncoderTest : ::testing::Test {
    kknob::Rig r;
    // Members are initialised in declaration order, so r has to stay above e: make() already uses
    // the rig's view manager and parameters.
    Encoder* e = make();
    Encoder* make() {
        auto* enc = r.add(new Encoder(&r.viewMan, {0, 0, 64, 64}));
        enc->connectParameterPort(Encoder::kPosition, r.param("Lit", "Pos"));
        enc->connectParameterPort(Encoder::kRed, r.param("Lit", "Red"));
        enc->connectParameterPort(Encoder::kGreen, r.param("Lit", "Green"));
        enc->connectParameterPort(Encoder::kBlue, r.param("Lit", "Blue"));
        enc->connectParameterPort(Encoder::kButton, r.param("Lit", "Btn"));
        return enc;
    }
    void meter(const char* name, float v) { r.meter(name, v); }
};

TEST_F(EncoderTest, WheelWrapsAroundTheTwentyFourDetentsWithoutUndo) {
    struct WheelCase {
        float start, notches, expected;
    };
    // Positions run from 0 to 23. 0 - 3 wraps to 21, and 22 + 26 = 48 is two full turns, so taking
    // 24 off once would not bring it back into range.
    const std::vector<WheelCase> cases = {{23, 1, 0}, {0, -3, 21}, {5, 2, 7}, {22, 26, 0}};
    ktest::LogCapture log;
    for (const WheelCase& c : cases) {
        r.set("Lit", "Pos", c.start);
        // The start value goes to the control's port as well as the parameter, so the step counts
        // from c.start and not from the previous case's result.
        e->setPortValue(Encoder::kPosition, r.vi.getParameterValue(r.id("Lit", "Pos")));
        e->mouseWheel(32, 32, 0, c.notches);
        EXPECT_EQ(e->getPosition(), static_cast<int>(c.expected)) << c.start << " " << c.notches;
        EXPECT_FLOAT_EQ(r.value("Lit", "Pos"), c.expected);
    }
    EXPECT_NE(log.joined().find("AM_View_EncoderRGB::mouseWheel 21"), std::string::npos) << log.joined();
    EXPECT_EQ(r.viewMan.pending, nullptr);
}

TEST_F(EncoderTest, AClickShowsPressedForThreeTicksThenReleasesWithoutAMouseUp) {
    EXPECT_FALSE(e->mouseDown(32, 32, 0));
    EXPECT_TRUE(e->isPressed());
    EXPECT_FLOAT_EQ(r.value("Lit", "Btn"), 1);
    // Two ticks leave the button held and the third releases it; no mouseUp is sent in this test.
    kknob::Rig::tick(e, 2);
    EXPECT_TRUE(e->isPressed());
    EXPECT_FLOAT_EQ(r.value("Lit", "Btn"), 1);
    kknob::Rig::tick(e);
    EXPECT_FALSE(e->isPressed());
    EXPECT_FLOAT_EQ(r.value("Lit", "Btn"), 0);
}

TEST_F(EncoderTest, AContextClickLatchesUntilTheNextClickWhichOnlyReleases) {
    EXPECT_TRUE(e->mouseDown(32, 32, Encoder::kContextClick));
    e->mouseUp(32, 32, 0);
    // Five ticks are more than the three that end a plain click, so a latched press must not be
    // counting down.
    kknob::Rig::tick(e, 5);
    EXPECT_TRUE(e->isLatched());
    EXPECT_FLOAT_EQ(r.value("Lit", "Btn"), 1);
    const int sets = r.vi.sets;
    EXPECT_TRUE(e->mouseDown(32, 32, 0));
    EXPECT_FALSE(e->isLatched());
    EXPECT_EQ(r.vi.sets, sets); // the press itself sends nothing
    e->mouseUp(32, 32, 0);
    EXPECT_FALSE(e->isPressed());
    EXPECT_FLOAT_EQ(r.value("Lit", "Btn"), 0);
}

TEST_F(EncoderTest, TheLightFollowsTheMetersByPollingAndRedrawsOnlyOnChange) {
    meter("Red", 0.25f);
    meter("Blue", 1.0f);
    r.viewMan.redraws.clear();
    kknob::Rig::tick(e);
    EXPECT_FLOAT_EQ(e->getRed(), 0.25f);
    EXPECT_FLOAT_EQ(e->getGreen(), 0);
    EXPECT_FLOAT_EQ(e->getBlue(), 1);
    // Two meters changed, but one tick reads them together and asks for a single redraw.
    EXPECT_EQ(r.viewMan.redraws.size(), 1u);
    kknob::Rig::tick(e, 3);
    EXPECT_EQ(r.viewMan.redraws.size(), 1u);
    meter("Green", 0.5f);
    kknob::Rig::tick(e);
    EXPECT_EQ(r.viewMan.redraws.size(), 2u);
}

// The manager's click query as the window asks it, in window pixels at a GUI scale of 1.5: over
// the encoder it answers "NO"; beside it, while editing the skin, or with a native dialog open the
// encoder is not asked.
TEST(EncoderClickQuery, TheManagersQueryOverTheEncoderAnswersNo) {
    // At scale 1.5 the encoder's layout span of 20 to 60 covers window pixels 30 to 90, so 88 hits
    // it and 25 does not.
    kvm::Editor editor(200.0f, 120.0f, 1.5f);
    auto* encoder = new Encoder(editor.manager.get(), {20, 20, 40, 40});
    editor.top->addChild(encoder, AM_ViewControl::kAllLayers, false);
    struct QueryCase {
        float x, y; // window pixels
        bool editing, dialog, accepted, askedEncoder;
    };
    const std::vector<QueryCase> cases = {
        {45, 45, false, false, false, true},   // layout (30, 30): the encoder
        {88, 88, false, false, false, true},   // layout (58.7, 58.7): its far corner
        {25, 25, false, false, true, false},   // layout (16.7, 16.7): the top view beside it
        {150, 150, false, false, true, false}, // layout (100, 100)
        {45, 45, true, false, true, false},    // editing: the control is not asked
        {45, 45, false, true, false, false},   // a native dialog takes no click
    };
    for (const QueryCase& c : cases) {
        editor.show(c.editing);
        editor.manager->setNativeDialogOpen(c.dialog);
        ktest::LogCapture log;
        AM_Point point{c.x, c.y};
        EXPECT_EQ(editor.manager->acceptsClickAt(point, 0), c.accepted)
            << c.x << "," << c.y << " " << c.editing;
        EXPECT_EQ(log.contains("NO"), c.askedEncoder) << c.x << "," << c.y << " " << log.joined();
    }
    editor.manager->setNativeDialogOpen(false);
}

TEST_F(EncoderTest, PadModePressedFillsTheBoundsAndTheRingShowsItsState) {
    meter("Red", 1.0f);
    kknob::Rig::tick(e);
    struct PaintCase {
        bool pad, pressed;
        int x, y;
        std::uint32_t expected;
    };
    constexpr std::uint32_t kHalf = 1; // the released pad's inside: two fills at alpha 0.3
    // Ring: radius 28.8 pressed (filled), 25.8 with width 6 released. Pad: the bounds, or a 4-wide frame.
    const std::vector<PaintCase> cases = {{true, true, 1, 1, 0xFF0000u},    {true, true, 32, 32, 0xFF0000u},
                                          {true, false, 1, 32, 0xFF0000u},  {true, false, 32, 32, kHalf},
                                          {false, true, 32, 32, 0xFF0000u}, {false, false, 32, 32, 0u},
                                          {false, false, 32, 6, 0xFF0000u}, {false, false, 1, 1, 0u}};
    for (const PaintCase& c : cases) {
        e->padMode = c.pad;
        // The button state carries over between cases, so a press or three releasing ticks are
        // sent just where the state has to change.
        if (c.pressed != e->isPressed()) {
            if (c.pressed)
                e->mouseDown(32, 32, 0);
            else
                kknob::Rig::tick(e, 3);
        }
        AM_AGG_Context context(64, 64);
        context.setColourHex(0x000000FFu);
        context.fillRect({0, 0, 64, 64});
        e->paint(context);
        const std::uint32_t pixel = kknob::rgbAt(context, c.x, c.y);
        if (c.expected == kHalf) {
            // Two fills at 0.3 over black cover 1 - 0.7 * 0.7 = 0.51, and 0.51 * 255 is about 130.
            EXPECT_NEAR(static_cast<int>(pixel >> 16), 130, 4) << c.pad << c.pressed;
            EXPECT_EQ(pixel & 0xFFFFu, 0u);
        } else {
            EXPECT_EQ(pixel, c.expected) << c.pad << c.pressed << " " << c.x << "," << c.y;
        }
    }
}

} // namespace
