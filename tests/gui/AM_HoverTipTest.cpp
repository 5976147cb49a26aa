// The hover tip's delay, change detection and placement inside the editor.
#include "gui/AM_HoverTip.h"

#include <gtest/gtest.h>

namespace {

// Feeds the hover tip times, texts and rectangles by hand, so the checks need no clock, window or
// drawing. Timing and shown state are tried on a tip local to each test, while placement is a
// static call that needs no tip. Expected values are built from the class's own delay, height and
// gap constants.
TEST(HoverTip, ItIsDueAfterTheDelayOnOneSubjectAndANewSubjectStartsAgain) {
    AM_HoverTip tip;
    int a = 0, b = 0;
    EXPECT_FALSE(tip.due(100.0)) << "no subject";
    tip.setSubject(&a, 10.0);
    EXPECT_FALSE(tip.due(10.0 + AM_HoverTip::kDelaySeconds - 0.01));
    EXPECT_TRUE(tip.due(10.0 + AM_HoverTip::kDelaySeconds));
    // A restart at 20.0 would make the next check false, since its time lies before 20.0 plus the
    // delay.
    tip.setSubject(&a, 20.0);
    EXPECT_TRUE(tip.due(10.0 + AM_HoverTip::kDelaySeconds)) << "the same subject keeps its start";
    tip.setSubject(&b, 20.0);
    // Holds only while kDelaySeconds is above 0.5.
    EXPECT_FALSE(tip.due(20.5));
    EXPECT_TRUE(tip.due(20.0 + AM_HoverTip::kDelaySeconds));
    tip.setSubject(nullptr, 30.0);
    EXPECT_FALSE(tip.due(99.0));
}

TEST(HoverTip, ShowAndHideAnswerWhetherTheScreenMustChange) {
    AM_HoverTip tip;
    const AM_Rect box{10, 10, 80, AM_HoverTip::kHeight};
    EXPECT_FALSE(tip.hide()) << "nothing shown";
    EXPECT_TRUE(tip.show("Cutoff: 150 Hz", box));
    EXPECT_FALSE(tip.show("Cutoff: 150 Hz", box)) << "the same text in the same place";
    EXPECT_TRUE(tip.show("Cutoff: 151 Hz", box));
    // Only x differs, 12 instead of 10, so a move alone counts as a change.
    EXPECT_TRUE(tip.show("Cutoff: 151 Hz", {12, 10, 80, AM_HoverTip::kHeight}));
    EXPECT_TRUE(tip.isShown());
    EXPECT_TRUE(tip.hide());
    EXPECT_FALSE(tip.isShown());
    EXPECT_TRUE(tip.show("Cutoff: 151 Hz", {12, 10, 80, AM_HoverTip::kHeight})) << "shown again after hiding";
}

TEST(HoverTip, TheBoxSitsUnderTheControlCentredAndStaysInsideTheEditor) {
    const AM_Rect editor{0, 0, 400, 300};
    struct Case {
        AM_Rect anchor;
        float width;
        AM_Rect wanted;
    };
    const float h = AM_HoverTip::kHeight, gap = AM_HoverTip::kGap;
    // Centring: 100 + 40 / 2 - 60 / 2 = 90. At the right edge 395 - 30 = 365 would end at 425, so
    // x becomes 400 - 60 = 340. The fourth anchor already ends at 300, the editor's bottom.
    const Case cases[] = {
        {{100, 100, 40, 40}, 60, {90, 140 + gap, 60, h}},     // under, centred
        {{0, 100, 20, 20}, 60, {0, 120 + gap, 60, h}},        // pushed right from the left edge
        {{390, 100, 10, 10}, 60, {340, 110 + gap, 60, h}},    // pushed left from the right edge
        {{100, 280, 40, 20}, 60, {90, 280 - gap - h, 60, h}}, // above when there is no room below
        {{100, 100, 40, 40}, 900, {0, 140 + gap, 400, h}},    // never wider than the editor
    };
    for (const Case& c : cases) {
        const AM_Rect r = AM_HoverTip::place(c.anchor, c.width, editor);
        SCOPED_TRACE(std::to_string(c.anchor.x) + "," + std::to_string(c.anchor.y));
        EXPECT_FLOAT_EQ(r.x, c.wanted.x);
        EXPECT_FLOAT_EQ(r.y, c.wanted.y);
        EXPECT_FLOAT_EQ(r.width, c.wanted.width);
        EXPECT_FLOAT_EQ(r.height, c.wanted.height);
    }
}

} // namespace
