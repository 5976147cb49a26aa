/*
 * Drives the tools that transform a selected run of points through press and drag, then compares
 * the resulting curve with positions worked out by hand. A test builds a small curve, selects
 * points, and calls press() to hand the curve to the tool and let it find its range; the drags
 * follow. The first tests cover the range search that the tools share, the later ones the
 * arithmetic of a single tool.
 */
#include "splineedit/UNO_TransformTools.h"

#include "ToolRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace unotransformtoolstest {

using namespace ktool;
using ktest::selectPositions;

// A hump whose points 1..3 are selected.
Array hump() {
    // Among the selected points, 1 is the lowest (0.2) and 2 the highest (0.8); the scale test
    // relies on both.
    Array c = curveOf({{0, 0}, {0.2f, 0.2f}, {0.4f, 0.8f}, {0.6f, 0.4f}, {1, 0}});
    selectPositions(c, {1, 2, 3});
    return c;
}

// Sorting comes first because point is an index into the sorted array. The tool keeps a pointer to
// c, so the curve must outlive its use. No mouseDown is sent here; the caller starts the drag
// itself.
void press(UNO_SelectionProcessorTool& tool, Array& c, int point) {
    tool.curve = &c;
    c.sortPoints(1);
    c.markSelectedSegments();
    tool.setPoint(point);
}

TEST(UNO_SelectionProcessorTool, FindsTheRunThePressedPointStartsEndsOrLiesIn) {
    struct Case {
        const char* what;
        std::vector<int> selected;
        int pressed;
        int from, to;
        bool startsRun, endsRun, inside;
    };
    // Exactly one of the three flags is true in a row. A pressed point with no selected neighbour
    // counts as inside, and its range reaches out to the nearest selected point on either side or,
    // failing that, to the first and last point of the curve.
    const Case cases[] = {
        {"inside a run", {1, 2, 3}, 2, 1, 3, false, false, true},
        {"starts a run", {1, 2, 3}, 1, 1, 3, true, false, false},
        {"ends a run", {1, 2, 3}, 3, 1, 3, false, true, false},
        {"lone point: up to the next selected points", {1, 3}, 2, 1, 3, false, false, true},
        {"lone point: up to the ends", {2}, 2, 0, 4, false, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Array c = curveOf({{0, 0}, {0.2f, 0.2f}, {0.4f, 0.8f}, {0.6f, 0.4f}, {1, 0}});
        for (int i : k.selected)
            c.points[i].flags |= UnoSpline::Selected;
        // Any concrete tool would do; the members checked here are reached through the shared
        // base.
        UNO_ScaleTool tool;
        press(tool, c, k.pressed);
        EXPECT_EQ(tool.active, 1);
        EXPECT_EQ(tool.rangeFrom(), k.from);
        EXPECT_EQ(tool.rangeTo(), k.to);
        EXPECT_EQ(tool.startsRun, k.startsRun);
        EXPECT_EQ(tool.endsRun, k.endsRun);
        EXPECT_EQ(tool.inside, k.inside);
    }
}

TEST(UNO_SelectionProcessorTool, AFirstOrLastPressedPointMakesTheToolInactive) {
    for (int pressed : {0, 4}) {
        Array c = hump();
        // Copied before press(), so the comparison below also covers what the press itself does to
        // the points.
        const Array before = c;
        UNO_WarpTool tool;
        press(tool, c, pressed);
        EXPECT_EQ(tool.active, 0);
        EXPECT_FALSE(tool.mouseDown({0.5f, 0.5f}));
        EXPECT_FALSE(tool.mouseDrag({0.7f, 0.9f}));
        EXPECT_EQ(pointsOf(c), pointsOf(before));
    }
}

TEST(UNO_ScaleTool, ScalesByTheHighestPointAndStretchesFromTheRunStart) {
    {
        Array c = hump();
        UNO_ScaleTool tool;
        press(tool, c, 2); // the highest point
        Gesture g(tool, c, {0.4f, 0.8f});
        g.drag({0.4f, 0.5f});
        // The lowest level, 0.2, stays fixed. The factor is (0.5 - 0.2) / (0.8 - 0.2) = 0.5, so
        // the point at 0.4 goes to 0.2 + 0.2 * 0.5 = 0.3.
        expectPoints(c, {{0, 0}, {0.2f, 0.2f}, {0.4f, 0.5f}, {0.6f, 0.3f}, {1, 0}});
    }
    {
        Array c = hump();
        UNO_ScaleTool tool;
        press(tool, c, 1); // the lowest point, starting the run
        Gesture g(tool, c, {0.2f, 0.2f});
        g.drag({0.3f, 0.2f});
        // The run's end at x 0.6 stays fixed and the width shrinks from 0.4 to 0.3, a factor of
        // 0.75: the middle point lands at 0.6 - 0.2 * 0.75 = 0.45.
        expectPoints(c, {{0, 0}, {0.3f, 0.2f}, {0.45f, 0.8f}, {0.6f, 0.4f}, {1, 0}});
        g.drag({0.1f, 0.0f}); // a lowest point pulled down widens the run leftwards and lowers it
        // The width grows to 0.5, so the middle point goes to 0.6 - 0.2 * 1.25 = 0.35. Vertically
        // 0.8 is now the fixed level and the factor 0.8 / 0.6, which takes 0.4 to 0.8 - 0.4 * 4/3
        // = 0.2667.
        expectPoints(c, {{0, 0}, {0.1f, 0.0f}, {0.35f, 0.8f}, {0.6f, 0.2666667f}, {1, 0}});
    }
}

TEST(UNO_MultiplyTool, ADragOfTwoAndAHalfWidthsAddsTwoCopies) {
    ktest::LogCapture log;
    Array c = curveOf({{0, 0}, {0.1f, 0.5f}, {0.2f, 0.8f}, {0.3f, 0.5f}, {1, 0}});
    selectPositions(c, {1, 2, 3});
    UNO_MultiplyTool tool;
    press(tool, c, 2);
    Gesture g(tool, c, {0.2f, 0.8f});
    g.drag({0.35f, 0.8f}); // less than a width: nothing
    EXPECT_EQ(c.numPoints, 5);
    // The run is 0.2 wide and the distance counts from the press: 0.7 - 0.2 = 0.5 is 2.5 widths,
    // so two copies. Counted from the previous drag at 0.35 it would be only one.
    g.drag({0.7f, 0.8f});
    EXPECT_TRUE(log.contains("numRepeats 2"));
    int peaks = 0;
    for (int i = 0; i < c.numPoints; ++i)
        peaks += c.points[i].XY.y == 0.8f ? 1 : 0;
    // The original and two copies; the exact comparison above demands that copies keep the level
    // unrounded.
    EXPECT_EQ(peaks, 3);
    // Copied peaks sit one and two widths after the one at 0.2. At 0.8, where a third would be,
    // the curve must already be falling.
    EXPECT_NEAR(c.evaluateAtX(0.4f, true), 0.8f, 1e-5f);
    EXPECT_NEAR(c.evaluateAtX(0.6f, true), 0.8f, 1e-5f);
    EXPECT_LT(c.evaluateAtX(0.8f, true), 0.5f);
}

TEST(UNO_TransformTools, RangesWithoutWidthChangeNothing) {
    // Both range ends share one x: no repeat length and no rotation period.
    for (int which = 0; which < 2; ++which) {
        Array c = curveOf({{0, 0}, {0.5f, 0.2f}, {0.5f, 0.8f}, {1, 0}});
        selectPositions(c, {1, 2});
        const Array before = c;
        UNO_MultiplyTool multiply;
        UNO_RotateTool rotate;
        // The cast gives both branches the base type; two different tool classes have no common
        // type for the conditional.
        UNO_SelectionProcessorTool& tool =
            which == 0 ? static_cast<UNO_SelectionProcessorTool&>(multiply) : rotate;
        press(tool, c, 1);
        // Makes sure the range really is the two points at x 0.5, since otherwise the drag would
        // not exercise a zero width.
        ASSERT_EQ(tool.rangeFrom(), 1);
        ASSERT_EQ(tool.rangeTo(), 2);
        tool.mouseDown({0.5f, 0.2f});
        // The drag still counts as handled, although it moves nothing.
        EXPECT_TRUE(tool.mouseDrag({0.9f, 0.2f}));
        EXPECT_EQ(pointsOf(c), pointsOf(before));
    }
}

TEST(UNO_RotateTool, ADragOfOneWidthChangesNothingAndHalfAWidthShiftsTheShape) {
    auto peak = [] {
        Array c = curveOf({{0, 0}, {0.25f, 0.5f}, {0.5f, 1}, {0.75f, 0.5f}, {1, 0}});
        selectPositions(c, {1, 2, 3});
        return c;
    };
    {
        Array c = peak();
        const Array before = c;
        UNO_RotateTool tool;
        press(tool, c, 2);
        Gesture g(tool, c, {0.5f, 1});
        // The run spans 0.25 to 0.75, so a drag of 0.5 is one full period and brings the shape
        // back onto itself.
        g.drag({1.0f, 1});
        EXPECT_EQ(pointsOf(c), pointsOf(before));
    }
    {
        Array c = peak();
        UNO_RotateTool tool;
        press(tool, c, 2);
        Gesture g(tool, c, {0.5f, 1});
        g.drag({0.75f, 1});
        // A shift of 0.25 carries the point at (0.25, 0.5) to x 0.5 and the peak from 0.5 to 0.75.
        EXPECT_NEAR(c.evaluateAtX(0.5f, true), 0.5f, 1e-5f);
        bool peakAtEnd = false;
        for (int i = 0; i < c.numPoints; ++i)
            peakAtEnd = peakAtEnd || (c.points[i].XY.x == 0.75f && c.points[i].XY.y == 1);
        EXPECT_TRUE(peakAtEnd);
    }
}

TEST(UNO_WarpTool, MovesThePressedPointToThePointerAndKeepsTheRangeEnds) {
    // A second argument of 0.5 leaves the value as it is, and 0 and 1 stay put for the other
    // values tried. solve() is the inverse: it finds the argument that takes its first value to
    // its second, held to at most 0.9999 here.
    EXPECT_DOUBLE_EQ(UNO_WarpTool::warp(0.3, 0.5), 0.3);
    EXPECT_DOUBLE_EQ(UNO_WarpTool::warp(0.0, 0.8), 0.0);
    EXPECT_DOUBLE_EQ(UNO_WarpTool::warp(1.0, 0.2), 1.0);
    EXPECT_NEAR(UNO_WarpTool::warp(0.4, UNO_WarpTool::solve(0.4, 0.9)), 0.9, 1e-9);
    EXPECT_NEAR(UNO_WarpTool::solve(0.5, 1.5), 0.9999, 1e-12); // beyond both bounds

    auto line = [] {
        Array c = curveOf({{0, 0}, {0.25f, 0.25f}, {0.5f, 0.5f}, {0.75f, 0.75f}, {1, 1}});
        selectPositions(c, {1, 2, 3});
        return c;
    };
    {
        Array c = line();
        UNO_WarpTool tool;
        press(tool, c, 2);
        Gesture g(tool, c, {0.5f, 0.5f});
        g.drag({0.5f, 0.5f});
        expectPoints(c, pointsOf(line())); // at the press: nothing
        g.drag({0.5f, 0.7f});
        // The expected levels agree with t / ((1/b - 2) * (1 - t) + 1) for b = 0.7: 0.25 gives
        // 0.25 / 0.5714 = 0.4375 and 0.75 gives 0.75 / 0.8571 = 0.875.
        expectPoints(c, {{0, 0}, {0.25f, 0.4375f}, {0.5f, 0.7f}, {0.75f, 0.875f}, {1, 1}}, 1e-4f);
    }
    {
        Array c = line();
        UNO_WarpTool tool;
        press(tool, c, 2);
        Gesture g(tool, c, {0.5f, 0.5f});
        g.drag({0.6f, 0.5f});
        // Sideways only the pressed point follows the pointer; its neighbours keep their x, and
        // the unchanged level leaves the heights alone.
        expectPoints(c, {{0, 0}, {0.25f, 0.25f}, {0.6f, 0.5f}, {0.75f, 0.75f}, {1, 1}}, 1e-4f);
    }
}

TEST(UNO_PinchTool, PullsInnerPointsTowardsThePressedLevel) {
    Array c = curveOf({{0, 0}, {0.25f, 0.2f}, {0.4f, 0.4f}, {0.5f, 0.5f}, {0.75f, 0.9f}, {1, 0}});
    selectPositions(c, {1, 2, 3, 4});
    UNO_PinchTool tool;
    press(tool, c, 3);
    Gesture g(tool, c, {0.5f, 0.5f});
    // The expected 0.41 agrees with 0.4 + 0.1 * 0.5 * v * (1 - h), with v = 1/3 and h = 0.4 as
    // given below.
    g.drag({0.5f, 0.5f}, 0, 0.5f);
    // Pivot (0.5, 0.5): point 2 has v = 0.1 / 0.3 and h = 0.1 / 0.25; the farthest points stay.
    expectPoints(c, {{0, 0}, {0.25f, 0.2f}, {0.4f, 0.41f}, {0.5f, 0.5f}, {0.75f, 0.9f}, {1, 0}});
}

} // namespace unotransformtoolstest
