/*
 * Drives a selector of four rows with eight segments, where a segment is one bit of its row's mask
 * parameter, and checks presses, fading, row buttons, geometry, properties, hover and pixels. The
 * fixture connects the masks to ports 0 to 3 and two running positions to ports 4 and 5. Values go
 * in through mask() and meter(), a position takes effect on the next tick, and results are read
 * back from the parameters, the brightness getters or a painted context. In the row layout a point
 * gives segment x / 32 and row y / 16, which the coordinates in the tests rely on.
 */
#include "controls/AM_View_SegmentSelector.h"

#include "controls/KnobRig.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using Selector = AM_View_SegmentSelector;

struct SegmentSelectorTest : ::testing::Test {
    kknob::Rig r;
    // The initializer calls make(), which uses r, so r has to be declared first.
    Selector* s = make();
    Selector* make() {
        auto* sel = r.add(new Selector(&r.viewMan, {0, 0, 256, 64}));
        sel->layout = Selector::kLayoutRows; // cells of 32 x 16
        const char* masks[4] = {"MaskA", "MaskB", "MaskC", "MaskD"};
        for (int i = 0; i < 4; ++i)
            sel->connectParameterPort(i, r.param("Lit", masks[i]));
        // The positions of the third and fourth rows stay unconnected.
        sel->connectParameterPort(4, r.param("Lit", "PosA"));
        sel->connectParameterPort(5, r.param("Lit", "PosB"));
        return sel;
    }
    // For use with MaskA: whatever the name, the value is handed to port 0, the first row's mask.
    void mask(const char* name, float v) {
        r.set("Lit", name, v);
        s->setPortValue(0, r.vi.getParameterValue(r.id("Lit", name)));
    }
    void meter(const char* name, float v) { r.meter(name, v); }
};

TEST_F(SegmentSelectorTest, AMaskLightsItsSegments) {
    // 0x81 has bits 0 and 7 set, so the two outer segments light.
    mask("MaskA", 0x81);
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(s->isOn(0, k), k == 0 || k == 7) << k;
}

TEST_F(SegmentSelectorTest, APressOnALitSegmentAndADragSwitchEveryCrossedSegmentOff) {
    mask("MaskA", 0xFF);
    const int sets = r.vi.sets;
    ASSERT_TRUE(s->mouseDown(16, 8, 0));
    EXPECT_FLOAT_EQ(r.value("Lit", "MaskA"), 0xFE);
    // Steps of 8 over cells of 32 visit a segment several times, yet it must be switched once.
    for (float x = 20; x < 256; x += 8)
        s->mouseDrag(x, 9, 0);
    s->mouseDrag(250, 9, 0); // nothing left to change
    EXPECT_FLOAT_EQ(r.value("Lit", "MaskA"), 0);
    // One write comes from the press and seven from the drag, one for each segment crossed.
    EXPECT_EQ(r.vi.sets - sets, 8);
    // The second row is edited on its own line.
    ASSERT_TRUE(s->mouseDown(40, 24, 0));
    // x 40 is segment 1 and y 24 is row 1, so bit 1 is set and the mask becomes 2.
    EXPECT_FLOAT_EQ(r.value("Lit", "MaskB"), 2);
}

// A segment the position has left loses 0.1 per tick until it reaches its resting level: 0.1 when
// it is off, 0.7 when its mask bit is on.
TEST_F(SegmentSelectorTest, SoftFadeLowersALeftSegmentByOneStepPerTick) {
    mask("MaskA", 0x10); // segment 4 on
    meter("PosA", 3);
    kknob::Rig::tick(s);
    EXPECT_EQ(s->getMeterPosition(0), 3);
    EXPECT_FLOAT_EQ(s->getBrightness(0, 3), 1);
    meter("PosA", 4);
    kknob::Rig::tick(s);
    EXPECT_FLOAT_EQ(s->getBrightness(0, 4), 1);
    for (int t = 1; t <= 10; ++t) {
        // The tick that moved the position already took the first step, so t = 1 reads 0.9. From t
        // = 9 on the value rests at 0.1.
        EXPECT_NEAR(s->getBrightness(0, 3), std::max(0.1f, 1.0f - 0.1f * static_cast<float>(t)), 1e-5) << t;
        kknob::Rig::tick(s);
    }
    meter("PosA", 5);
    // Segment 4 is on in the mask, so its fade stops at 0.7 and the fourth tick changes nothing.
    const std::vector<float> toHigh = {0.9f, 0.8f, 0.7f, 0.7f};
    for (float expected : toHigh) {
        kknob::Rig::tick(s);
        EXPECT_NEAR(s->getBrightness(0, 4), expected, 1e-5);
    }
}

TEST_F(SegmentSelectorTest, RowButtonsChooseTheRowAndSwitchingItOffReturnsToAllRows) {
    std::vector<kvc::TestControl*> buttons;
    const char* rows[4] = {"Row1", "Row2", "Row3", "Row4"};
    for (int i = 0; i < 4; ++i) {
        auto* b = r.add(new kvc::TestControl(&r.viewMan, {0, 70.0f + 12.0f * static_cast<float>(i), 20, 10}));
        b->connectParameterPort(0, r.param("Lit", rows[i]));
        // Links the button's port to the selector, which can then set the other buttons when one
        // is switched.
        s->setExtPortConnection(i, b->getPort(0));
        buttons.push_back(b);
    }
    auto shown = [&] {
        std::vector<float> out;
        for (auto* b : buttons)
            out.push_back(b->getPort(0)->value);
        return out;
    };
    ktest::LogCapture log;
    const float on = 1, off = 0;
    buttons[2]->setPortValue(0, &on);
    EXPECT_FALSE(s->isAllRows());
    EXPECT_EQ(s->getCurrentRow(), 2);
    EXPECT_EQ(shown(), (std::vector<float>{0, 0, 1, 0}));
    // Any line now edits row 3.
    s->mouseDown(16, 8, 0);
    // The press at y 8 lies on the top line, but with row 2 chosen it sets bit 0 of MaskC and
    // leaves MaskA alone.
    EXPECT_FLOAT_EQ(r.value("Lit", "MaskC"), 1);
    EXPECT_FLOAT_EQ(r.value("Lit", "MaskA"), 0);
    buttons[2]->setPortValue(0, &on);
    EXPECT_NE(log.joined().find("switching on the row that's switched on..."), std::string::npos);
    buttons[2]->setPortValue(0, &off);
    EXPECT_TRUE(s->isAllRows());
    // Row -1 stands for all rows, and then the four buttons show 1 together.
    EXPECT_EQ(s->getCurrentRow(), -1);
    EXPECT_EQ(shown(), (std::vector<float>{1, 1, 1, 1}));
    EXPECT_NE(log.joined().find("validateRowSelect()"), std::string::npos);
}

TEST_F(SegmentSelectorTest, PinchXNarrowsTheHandlesAndShiftsTheRightRowsInTheTwoByTwoLayout) {
    s->layout = Selector::kLayout2x2; // cells 16 x 32
    s->pinchX = 10;
    struct HandleCase {
        int row;
        float cellX, left;
    };
    // A pinch of 10 takes a tenth off the 16 wide cell, leaving 14.4 with 0.8 on either side.
    // Right rows move left by a further 1.6: 16 + 0.8 - 1.6 = 15.2, which is where the left handle
    // ends (0.8 + 14.4).
    const std::vector<HandleCase> cases = {{0, 0, 0.8f}, {2, 0, 0.8f}, {1, 16, 15.2f}, {3, 16, 15.2f}};
    for (const HandleCase& c : cases) {
        const AM_Rect cell = s->segmentRect(0, c.row, false);
        const AM_Rect handle = s->segmentRect(0, c.row, true);
        EXPECT_FLOAT_EQ(cell.x, c.cellX) << c.row;
        EXPECT_FLOAT_EQ(handle.width, 14.4f) << c.row;
        EXPECT_NEAR(handle.x, c.left, 1e-4) << c.row;
        EXPECT_FLOAT_EQ(cell.y, c.row < 2 ? 0.0f : 32.0f);
    }
    // The segments of two neighbouring rows interleave, so one segment is 32 further on than the
    // last and the right row starts at 16.
    EXPECT_FLOAT_EQ(s->segmentRect(3, 1, false).x, 16.0f + 3 * 32.0f);
}

TEST_F(SegmentSelectorTest, AHandleSizeOfEightyIsWrittenAndTheStartValuesAreNot) {
    auto written = [&] { return kknob::writtenBy([&](std::FILE* f) { s->writeProperties(f); }); };
    Selector fresh(&r.viewMan);
    AM_ViewProperty list[16];
    const int n = fresh.listProperties(list, 16);
    ASSERT_EQ(n, 12);
    for (int i = 0; i < n; ++i) {
        // The value is an untyped pointer, so it has to be read as the kind says before it can be
        // compared.
        const float current = list[i].kind == AM_ViewProperty::kFloat
                                  ? *static_cast<float*>(list[i].value)
                                  : static_cast<float>(*static_cast<std::int32_t*>(list[i].value));
        EXPECT_FLOAT_EQ(current, list[i].defaultValue) << list[i].name;
    }
    s->layout = Selector::kLayout2x2;
    EXPECT_EQ(written().find("handle width"), std::string::npos) << written();
    s->handleWidth = 80;
    EXPECT_NE(written().find("handle width"), std::string::npos) << written();
}

TEST_F(SegmentSelectorTest, HoverFollowsThePointerAndLeavesOnExit) {
    s->mouseMoved(40, 24);
    EXPECT_EQ(s->getHoveredRow(), 1);
    EXPECT_EQ(s->getHoveredSegment(), 1);
    s->mouseExited();
    EXPECT_EQ(s->getHoveredRow(), -1);
}

TEST_F(SegmentSelectorTest, SegmentsPaintInTheRowColourAtTheirLevel) {
    // Without the fade the levels are reached at once, so a single tick before painting is enough.
    s->softFade = 0;
    s->setColour(r.viewMan.addNamedColour("row one", 0xFF0000FFu), Selector::kColourRow1);
    mask("MaskA", 0x03);
    meter("PosA", 1);
    s->timer();
    AM_AGG_Context c(256, 64);
    // On opaque black the painted channel is simply level x 255: 0.7 gives 178, 1 gives 255 and
    // 0.1 gives about 26.
    c.setColourHex(0x000000FFu);
    c.fillRect({0, 0, 256, 64});
    s->paint(c);
    const std::vector<std::pair<int, int>> reds = {
        {16, 178}, {48, 255}, {80, 26}}; // high, running position, low
    for (const auto& [x, red] : reds) {
        EXPECT_NEAR(static_cast<int>(kknob::rgbAt(c, x, 8) >> 16), red, 2) << x;
        EXPECT_EQ(kknob::rgbAt(c, x, 8) & 0xFFFFu, 0u) << x;
    }
    // Row 2 has no colour: white, at the low level, and full on its running position (0 while unbound).
    const std::uint32_t low = kknob::rgbAt(c, 48, 24);
    EXPECT_NEAR(static_cast<int>(low & 0xFFu), 26, 2);
    // Multiplying the low byte by 0x010101 repeats it in the three channels, so equality means a
    // pure grey.
    EXPECT_EQ(low, (low & 0xFFu) * 0x010101u);
    EXPECT_EQ(kknob::rgbAt(c, 16, 24), 0xFFFFFFu);
}

} // namespace
