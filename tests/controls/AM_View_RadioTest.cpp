// The bit-row group: rows per set bit of each port's maximum, flipping, the pattern drawn.
#include "controls/ButtonRig.h"
#include "controls/SliderRig.h"
#include "graphics/AM_AGG_Context.h"

#include <gtest/gtest.h>

using kbutton::Rig;

namespace {

// The radio and its foreground share the size 30 by 90, so three rows are 30 high each. The
// foreground sits in graphic slot 1 and records the positions it is drawn at, which is how the
// tests read the bit pattern.
struct RadioRig : Rig {
    AM_View_Radio* radio = add(new AM_View_Radio(&viewMan, {0, 0, 30, 90}));
    kslider::FrameGraphic* foreground = new kslider::FrameGraphic(&viewMan, 30, 90);
    AM_AGG_Context context{64, 128};
    RadioRig() { radio->setGraphic(foreground, 1); }
    // The radio belongs to the base rig and outlives this destructor's body, so it must let go of
    // the foreground before that is deleted.
    ~RadioRig() { radio->setGraphic(nullptr, 1), delete foreground; }
    void paint() { radio->paint(context); }
    // The middle of row i of n.
    float rowY(int i, int n) const { return (static_cast<float>(i) + 0.5f) * 90.0f / static_cast<float>(n); }
};

} // namespace

TEST(AM_View_RadioRows, RowsFollowTheSetBitsOfEachMaximum) {
    struct Case {
        std::vector<const char*> ports;
        int rows;
    };
    // The rows of all ports add up: "Bits" has three and "Three" two, so the last case gives 5,
    // and the unconnected port between them adds none.
    for (const Case& c : {Case{{"Bits"}, 3}, Case{{"One", "Three"}, 3}, Case{{"Zero"}, 0}, Case{{}, 0},
                          Case{{"Bits", nullptr, "Three"}, 5}}) {
        RadioRig r;
        for (std::size_t i = 0; i < c.ports.size(); ++i)
            if (c.ports[i]) r.radio->connectParameterPort(static_cast<int>(i), r.p(c.ports[i]));
        // The row count is worked out while painting, so it is read only afterwards.
        r.paint();
        EXPECT_EQ(r.radio->getRowCount(), c.rows);
    }
}

TEST(AM_View_RadioRows, ClickFlipsTheRowsBitAndTheForegroundGetsThePattern) {
    RadioRig r;
    r.radio->connectParameterPort(0, r.p("Bits"));
    // 5 is 101 in binary: rows 0 and 2 are set and row 1 is clear.
    r.set("Bits", 5);
    EXPECT_FALSE(r.radio->mouseDown(5, r.rowY(1, 3), 0)) << "before the first paint: ignored";
    EXPECT_EQ(r.value("Bits"), 5.0f);
    r.paint();
    ASSERT_EQ(r.radio->getRowCount(), 3);
    // The position is the pattern divided by the largest one three rows can show, 2^3 - 1 = 7.
    EXPECT_FLOAT_EQ(r.foreground->positions.back(), 5.0f / 7.0f);
    // Row 1 stands for the bit worth 2, so 5 becomes 7; the click on row 0 then takes off 1 and
    // leaves 6.
    r.radio->mouseDown(5, r.rowY(1, 3), 0);
    EXPECT_EQ(r.value("Bits"), 7.0f);
    r.radio->mouseDown(5, r.rowY(0, 3), 0);
    EXPECT_EQ(r.value("Bits"), 6.0f);
    EXPECT_FALSE(r.radio->mouseDown(5, 95, 0)) << "below the rows";
}

TEST(AM_View_RadioRows, TwoPortsShareTheColumn) {
    RadioRig r;
    r.radio->connectParameterPort(0, r.p("One"));
    r.radio->connectParameterPort(1, r.p("Three"));
    r.set("One", 1);
    r.set("Three", 2);
    r.paint();
    // Port 0 has the lowest bit of the pattern and port 1 the next two, so port 1's value is
    // shifted up by one: 1 + 2 * 2 = 5.
    EXPECT_FLOAT_EQ(r.foreground->positions.back(), (1.0f + 2.0f * 2.0f) / 7.0f);
    r.radio->mouseDown(5, r.rowY(0, 3), 0);
    EXPECT_EQ(r.value("One"), 0.0f);
    // Row 1 is bit 0 of the second port, turning 2 into 3; row 2 is its bit 1, turning 3 into 1.
    // The first port must not change.
    r.radio->mouseDown(5, r.rowY(1, 3), 0);
    EXPECT_EQ(r.value("Three"), 3.0f);
    r.radio->mouseDown(5, r.rowY(2, 3), 0);
    EXPECT_EQ(r.value("Three"), 1.0f);
    EXPECT_EQ(r.value("One"), 0.0f);
}

TEST(AM_View_RadioRows, FlippingBeyondTheMaximumsBitsFailsAndKeepsTheValue) {
    int32_t out = 0;
    // The index counts the set bits of the maximum, not bit places: 101 has the bits 1 and 4, so
    // index 1 means 4.
    EXPECT_TRUE(AM_View_Radio::flipBitForMaxValue(0, 5, 1, out));
    EXPECT_EQ(out, 4) << "the second set bit of 101 is 4";
    EXPECT_FALSE(AM_View_Radio::flipBitForMaxValue(3, 5, 2, out)) << "101 has no third set bit";
    // On failure the value passed in is still written to out, replacing the 4 from the call
    // before.
    EXPECT_EQ(out, 3);
}

TEST(AM_View_RadioRows, MoreThanThirtyOneRowsShowThirtyOneAndLogOnce) {
    RadioRig r;
    r.radio->connectParameterPort(0, r.p("Wide"));
    r.radio->connectParameterPort(1, r.p("Wide2"));
    r.set("Wide2", 65535);
    ktest::LogCapture log;
    r.paint();
    // The second paint shows that the message is not repeated.
    r.paint();
    EXPECT_EQ(r.radio->getRowCount(), AM_View_Radio::kMaxRows);
    EXPECT_EQ(log.count("rows asked for"), 1);
    const float v = r.foreground->positions.back();
    // A pattern that ran into the sign bit of a 32-bit integer could show up here as a negative
    // position.
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 1.0f);
    // The last shown row is port 1's 15th bit; clicking it flips that bit.
    r.radio->mouseDown(5, 89.9f, 0);
    // Port 0 takes 16 of the 31 rows, so row 30 is index 14 of port 1, worth 2^14 = 16384.
    EXPECT_EQ(r.value("Wide2"), 65535.0f - 16384.0f);
}

TEST(AM_View_RadioRows, RightClickOpensTheLearnMenuAndNoRowsFillTheBackground) {
    RadioRig r;
    r.radio->connectParameterPort(0, r.p("Bits"));
    r.paint();
    const int shown = r.viewMan.menusShown;
    EXPECT_TRUE(r.radio->mouseDown(5, r.rowY(2, 3), 2));
    EXPECT_EQ(r.viewMan.menusShown, shown + 1);
    EXPECT_EQ(r.value("Bits"), 0.0f);

    // No rows: the background fills the whole control though a highlight colour is set; with rows
    // the set row takes the highlight.
    for (const char* port : {"Zero", "Bits"}) {
        RadioRig n;
        n.radio->connectParameterPort(0, n.p(port));
        n.radio->setColour(n.viewMan.addNamedColour("RadioBack", 0x204060FFu), 0);
        n.radio->setColour(n.viewMan.addNamedColour("RadioHi", 0xF0A000FFu), 3);
        n.set(port, 1);
        n.paint();
        const auto pixel = [&](int x, int y) {
            return n.context.getPixels()[y * n.context.getRowLength() + x] & 0xFFFFFFu;
        };
        const bool rows = n.radio->getRowCount() > 0;
        // Both points are row middles when there are three rows: y 15 is in row 0, set by the
        // value 1, and y 75 in row 2, which is clear.
        EXPECT_EQ(pixel(15, 15), rows ? 0xF0A000u : 0x204060u) << port;
        EXPECT_EQ(pixel(15, 75), 0x204060u) << port;
    }
}
