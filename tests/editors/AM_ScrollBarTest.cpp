/*
 * Drives a scroll bar by its geometry and by mouse and wheel input, then checks its offset, its
 * handle and the pixels it paints. Presses, drags and wheel steps lead to a new offset, which is
 * snapped to the step where there is one and held between 0 and content minus visible extent; the
 * handle is then laid out from it. A press on the handle starts a drag, while a press on the bare
 * track jumps at once and starts none. Content that fits leaves no handle to grab or to draw.
 */
#include "editors/AM_ScrollBar.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

#include <gtest/gtest.h>

namespace {

// 400 units of content seen through 100: the handle is a quarter of the extent.
AM_ScrollBar verticalBar(float contentSize = 400.0f, float step = 5.0f) {
    AM_ScrollBar bar;
    bar.step = step;
    bar.contentSize = contentSize;
    bar.visibleRect = {0, 0, 100, 100};
    // The track is the rightmost 10 units of the visible area, so presses at x 95 hit it and
    // presses at x 50 miss.
    bar.trackRect = {90, 0, 10, 100};
    return bar;
}

struct LayoutCase {
    const char* name;
    // 0 is vertical and 1 is horizontal.
    int32_t orientation;
    float offset;
    AM_Rect expected;
};

} // namespace

TEST(AM_ScrollBar, LayoutHandleInsetsTheTrackAndScalesByTheVisibleShare) {
    // Position and length scale with the visible extent, not with the track: the horizontal bar
    // shows 200 of 800, so offset 100 puts the handle at 100 x 200 / 800 + 0.5 = 25.5 with length
    // 200 x 200 / 800 = 50, although the track is only 100 long. Across the bar half a unit is
    // taken off each side, so 10 becomes 9.
    const LayoutCase cases[] = {
        {"vertical at the start", 0, 0, {90.5f, 0.5f, 9, 25}},
        {"vertical at 40", 0, 40, {90.5f, 10.5f, 9, 25}},
        {"horizontal at 100", 1, 100, {25.5f, 90.5f, 50, 9}},
    };
    for (const LayoutCase& c : cases) {
        AM_ScrollBar bar;
        bar.orientation = c.orientation;
        bar.offset = c.offset;
        if (c.orientation == 0) {
            bar = verticalBar();
            // The assignment above replaces the whole bar, including the offset set before it, so
            // the offset has to be set again.
            bar.offset = c.offset;
        } else {
            bar.contentSize = 800;
            bar.visibleRect = {0, 0, 200, 90};
            bar.trackRect = {0, 90, 100, 10};
        }
        bar.layoutHandle();
        EXPECT_FLOAT_EQ(bar.handleRect.x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(bar.handleRect.y, c.expected.y) << c.name;
        EXPECT_FLOAT_EQ(bar.handleRect.width, c.expected.width) << c.name;
        EXPECT_FLOAT_EQ(bar.handleRect.height, c.expected.height) << c.name;
        EXPECT_EQ(bar.needsLayout, 0) << c.name;
    }
}

TEST(AM_ScrollBar, TrackPressJumpsByTheDistanceFromTheCentreSnappedNotByAPage) {
    struct Case {
        float step, pressY, expected;
    } cases[] = {
        {5, 70, 80},      // (70 - 50) x 400 / 100
        {30, 70, 90},     // 80 snapped to 30
        {5, 49, 0},       // above the centre at the start: clamped
        {0, 51.3f, 5.2f}, // no snapping without a step, and no division by zero
        {5, 99, 195},     // 196 snapped
    };
    for (const Case& c : cases) {
        AM_ScrollBar bar = verticalBar(400, c.step);
        // The flag starts out true, so the call has to clear it for the check to pass.
        bool handleHit = true;
        // At offset 0 the handle covers y 0.5 to 25.5, so all these presses land on bare track.
        EXPECT_TRUE(bar.mouseDown({95, c.pressY}, handleHit)) << c.pressY;
        EXPECT_FALSE(handleHit);
        EXPECT_NEAR(bar.offset, c.expected, 1e-4) << "step " << c.step << " press " << c.pressY;
        EXPECT_EQ(bar.dragging, 0);
        EXPECT_EQ(bar.pressed, 0);
    }
    AM_ScrollBar bar = verticalBar();
    bool handleHit = true;
    EXPECT_FALSE(bar.mouseDown({50, 70}, handleHit)) << "outside the track";
    EXPECT_EQ(bar.offset, 0.0f);
}

TEST(AM_ScrollBar, HandleDragMovesByContentUnitsSnappedAndClamped) {
    AM_ScrollBar bar = verticalBar();
    bool handleHit = false;
    // A press on the handle returns false because the offset has not changed; the hit is reported
    // through the flag instead.
    EXPECT_FALSE(bar.mouseDown({95, 10}, handleHit));
    EXPECT_TRUE(handleHit);
    EXPECT_EQ(bar.dragging, 1);
    EXPECT_EQ(bar.pressed, 1);
    EXPECT_FALSE(bar.drag({95, 10})) << "no movement";
    // 12 units of movement stand for 12 x 400 / 100 = 48 units of content, which snap to 50.
    EXPECT_TRUE(bar.drag({95, 22})); // 48 -> 50
    EXPECT_FLOAT_EQ(bar.offset, 50.0f);
    EXPECT_FLOAT_EQ(bar.handleRect.y, 0.5f + 12.5f) << "laid out again";
    // The result tells whether the offset changed. The extra 0.2 snaps to 50 again, so nothing has
    // to be redrawn.
    EXPECT_FALSE(bar.drag({95, 22.2f})) << "same snapped offset";
    EXPECT_TRUE(bar.drag({95, 500}));
    EXPECT_FLOAT_EQ(bar.offset, 300.0f) << "content minus extent";
    EXPECT_TRUE(bar.drag({95, -500}));
    EXPECT_FLOAT_EQ(bar.offset, 0.0f);
}

TEST(AM_ScrollBar, ContentThatFitsDrawsNothingAndIgnoresHandlePresses) {
    // 80 units of content fit into the 100 visible, so the largest offset is 0.
    AM_ScrollBar bar = verticalBar(80);
    bool handleHit = true;
    EXPECT_TRUE(bar.mouseDown({95, 10}, handleHit)) << "the handle's place is only track";
    EXPECT_FALSE(handleHit);
    EXPECT_EQ(bar.dragging, 0);
    EXPECT_FALSE(bar.drag({95, 60})) << "content that fits stays at the start";
    EXPECT_TRUE(bar.mouseDown({95, 90}, handleHit)) << "the track still jumps";
    EXPECT_EQ(bar.offset, 0.0f) << "clamped to the start";
    // A wheel step away from the start is held at 0, and false reports that nothing moved.
    EXPECT_FALSE(bar.scrollBy(-1));
    EXPECT_EQ(bar.offset, 0.0f);

    AM_Context context;
    context.resize(100, 100);
    AM_Colour track(nullptr, "track", 0x202020FF), border(nullptr, "border", 0xFFFFFFFF),
        handle(nullptr, "handle", 0x00FF00FF);
    // All three colours are given, so the blank pixels can only come from the content fitting.
    bar.paint(context, &track, &border, &handle);
    for (int i = 0; i < 100 * 100; ++i)
        ASSERT_EQ(context.getPixels()[i], 0u) << "pixel " << i;
}

TEST(AM_ScrollBar, PaintFillsTrackAndHandleInsideTheVisibleArea) {
    AM_ScrollBar bar = verticalBar();
    bar.offset = 200;
    bar.visibleRect = {0, 0, 100, 100};
    bar.trackRect = {90, 0, 10, 120}; // reaches below the visible area: clipped there
    AM_Context context;
    // The surface is taller than the visible area, so row 110 exists and can show that the track
    // was clipped at 100.
    context.resize(100, 130);
    AM_Colour track(nullptr, "track", 0x202020FF), handle(nullptr, "handle", 0x00FF00FF);
    bar.paint(context, &track, nullptr, &handle);
    const uint32_t* px = context.getPixels();
    const uint32_t handlePixel = px[(0 + 60) * 100 + 95]; // handle from y 50.5 to 75.5
    const uint32_t trackPixel = px[20 * 100 + 95];
    EXPECT_NE(handlePixel, 0u);
    EXPECT_NE(trackPixel, 0u);
    EXPECT_NE(handlePixel, trackPixel);
    EXPECT_EQ(px[20 * 100 + 50], 0u) << "beside the track";
    EXPECT_EQ(px[110 * 100 + 95], 0u) << "outside the visible area";
    // Painting has to take back the clip it sets, or later drawing on the same context would stay
    // cut off.
    EXPECT_EQ(context.getClipDepth(), 0);

    AM_Context untouched;
    untouched.resize(100, 100);
    // The border may be absent, as in the first painting, but without a handle colour the track is
    // left out as well.
    bar.paint(untouched, &track, nullptr, nullptr);
    EXPECT_EQ(untouched.getPixels()[20 * 100 + 95], 0u) << "no handle colour, nothing drawn";
}

TEST(AM_ScrollBar, PositiveWheelStepsScrollTowardsTheStart) {
    AM_ScrollBar bar = verticalBar();
    bar.offset = 100;
    // Two steps of 5 are taken off the offset: 100 - 10 = 90. Larger movements stop at 0 and at
    // 400 - 100 = 300.
    EXPECT_TRUE(bar.scrollBy(2));
    EXPECT_FLOAT_EQ(bar.offset, 90.0f);
    EXPECT_TRUE(bar.scrollBy(-1));
    EXPECT_FLOAT_EQ(bar.offset, 95.0f);
    EXPECT_TRUE(bar.scrollBy(100));
    EXPECT_FLOAT_EQ(bar.offset, 0.0f);
    EXPECT_TRUE(bar.scrollBy(-1000));
    EXPECT_FLOAT_EQ(bar.offset, 300.0f);
    EXPECT_FLOAT_EQ(bar.handleRect.y, 0.5f + 75.0f);
}
