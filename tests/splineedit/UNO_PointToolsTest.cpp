/*
 * Checks the tools that move, add, split and select points, drag handles and morph vectors, and
 * paint freehand strokes. Most tests drive a tool through a Gesture, which gives it the curve and
 * presses as it is constructed; tests that need the return value of a drag set the curve and call
 * the mouse methods themselves. Tools that act on a given point or handle are told which one
 * before the press. Several tests drag out and back again, because a later drag has to undo what
 * an earlier drag of the same gesture did.
 */
#include "splineedit/UNO_PointTools.h"
#include "splineedit/UNO_PaintTool.h"

#include "ToolRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace unopointtoolstest {

using namespace ktool;
using ktest::selectedOf;
using ktest::selectPositions;

TEST(UNO_Point_Tool, DraggingTheSelectionOverAPointDeletesItUntilThePointerComesBack) {
    ktest::LogCapture log;
    Array c = curveOf({{0, 0}, {0.1f, 0.2f}, {0.2f, 0.4f}, {0.3f, 0.6f}, {0.45f, 0.5f}, {1, 1}});
    selectPositions(c, {1, 2, 3});
    UNO_Point_Tool tool;
    tool.setPoint(2);
    Gesture g(tool, c, {0.21f, 0.41f});
    EXPECT_FLOAT_EQ(tool.pressX, 0.2f); // the pressed point, not the pointer
    // Travel counts from the pressed point at 0.2, not from the pointer at 0.21, so the selection
    // moves by exactly 0.3 to 0.4, 0.5 and 0.6. The unselected point at 0.45 now lies within that
    // span and goes.
    g.drag({0.5f, 0.4f});
    expectPoints(c, {{0, 0}, {0.4f, 0.2f}, {0.5f, 0.4f}, {0.6f, 0.6f}, {1, 1}});
    // The ids run without a gap again after the deletion.
    EXPECT_EQ(ktest::idsOf(c), (std::vector<int>{0, 1, 2, 3, 4}));
    // Coming back restores the deleted point with its old position, so a drag must not treat the
    // already thinned curve as its starting state.
    g.drag({0.2f, 0.4f});
    expectPoints(c, {{0, 0}, {0.1f, 0.2f}, {0.2f, 0.4f}, {0.3f, 0.6f}, {0.45f, 0.5f}, {1, 1}});
    g.release({0.2f, 0.4f});
    EXPECT_EQ(tool.pointIndex, -1);
    EXPECT_TRUE(log.contains("Vector X 0.30")) << log.joined();
}

TEST(UNO_Point_Tool, AZeroLengthDragDoesNothing) {
    Array c = curveOf({{0, 0}, {0.5f, 0.5f}, {1, 1}});
    selectPositions(c, {1});
    UNO_Point_Tool tool;
    tool.curve = &c;
    tool.setPoint(1);
    tool.mouseDown({0.5f, 0.5f});
    // Called directly rather than through a Gesture, to see the false that reports no change.
    EXPECT_FALSE(tool.mouseDrag({0.5f, 0.5f}));
    expectPoints(c, {{0, 0}, {0.5f, 0.5f}, {1, 1}});
}

TEST(UNO_SelectionRectangle, SelectsInsideTheRectangleOrBand) {
    struct Case {
        const char* what;
        int bandMode;
        int operation;
        std::vector<int> before;
        Vec2 press, to;
        std::vector<int> selected;
        bool overlay;
    };
    // Operation 0 selects, 1 toggles and 2 deselects what lies inside. In the toggle case the band
    // 0.4 to 0.8 holds points 2 and 3: 2 was selected and drops out, 3 comes in. A band ignores y,
    // so a drag with no height still works there, while a rectangle with no height selects nothing
    // and shows no overlay.
    const Case cases[] = {
        {"band spans the height", 1, 0, {}, {0.2f, 0.3f}, {0.6f, 0.35f}, {1, 2}, true},
        {"rectangle", 0, 0, {}, {0.2f, 0.3f}, {0.8f, 0.6f}, {2}, true},
        {"flat rectangle selects nothing", 0, 0, {}, {0.2f, 0.3f}, {0.8f, 0.3f}, {}, false},
        {"border included", 0, 0, {}, {0.5f, 0.5f}, {0.75f, 0.2f}, {2, 3}, true},
        {"toggle", 1, 1, {2}, {0.4f, 0.0f}, {0.8f, 0.0f}, {3}, true},
        {"deselect", 1, 2, {1, 2, 3}, {0.4f, 0.0f}, {0.6f, 0.0f}, {1, 3}, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Array c = curveOf({{0, 0.1f}, {0.25f, 0.9f}, {0.5f, 0.5f}, {0.75f, 0.2f}, {1, 0.8f}});
        for (int i : k.before)
            c.points[i].flags |= UnoSpline::Selected;
        UNO_SelectionRectangle tool;
        tool.bandMode = k.bandMode;
        tool.operation = k.operation;
        Gesture g(tool, c, k.press);
        g.drag(k.to);
        EXPECT_EQ(selectedOf(c), k.selected);
        UnoSpline::Box r;
        EXPECT_EQ(tool.overlayRect(r), k.overlay);
        g.release(k.to);
        EXPECT_FALSE(tool.overlayRect(r));
    }
}

TEST(UNO_SelectionRectangle, ShrinkingTheRectangleGivesPointsBack) {
    Array c = curveOf({{0, 0.1f}, {0.25f, 0.9f}, {0.5f, 0.5f}, {0.75f, 0.2f}, {1, 0.8f}});
    UNO_SelectionRectangle tool;
    Gesture g(tool, c, {0.1f, 0.5f});
    g.drag({0.8f, 0.5f});
    EXPECT_EQ(selectedOf(c), (std::vector<int>{1, 2, 3}));
    // The selection follows the current span, 0.1 to 0.3, instead of adding up over the drags. The
    // drag has no height, yet it selects, so the tool starts out in band mode.
    g.drag({0.3f, 0.5f});
    EXPECT_EQ(selectedOf(c), (std::vector<int>{1}));
}

TEST(UNO_P2PSelector, WeighsXThreeTimesWhenFindingThePointUnderThePointer) {
    // Unweighted, (0.3, 0.5) would be nearest to the pointer; with x counted three times it is (0.2, 0.75).
    Array c = curveOf({{0, 0.5f}, {0.2f, 0.75f}, {0.3f, 0.5f}, {1, 0.5f}});
    UNO_P2PSelector tool;
    tool.setPoint(3);
    Gesture g(tool, c, {1, 0.5f});
    // Point 1 is 0.25 away in y only; point 2 is 0.1 away in x, which counts as 0.3, so point 1
    // wins.
    g.drag({0.2f, 0.5f});
    // The run between the pressed and the found point is selected, both ends included, here from
    // right to left.
    EXPECT_EQ(selectedOf(c), (std::vector<int>{1, 2, 3}));
    UnoSpline::Box box;
    ASSERT_TRUE(tool.overlayRect(box));
    // The overlay is the bounding box of the selected points: x from 0.2 to 1, y from 0.5 to 0.75.
    EXPECT_FLOAT_EQ(box.x, 0.2f);
    EXPECT_FLOAT_EQ(box.width, 0.8f);
    EXPECT_FLOAT_EQ(box.y, 0.5f);
    EXPECT_FLOAT_EQ(box.height, 0.25f);
    g.release({0.2f, 0.5f});
    EXPECT_FALSE(tool.overlayRect(box));
}

TEST(UNO_PointHandle_Tool, WritesHandlesAsFractionsOfTheSegmentBox) {
    Array c = curveOf({{0, 0}, {0.5f, 1}, {1, 0}});
    selectPositions(c, {1});
    UNO_PointHandle_Tool tool;
    tool.curve = &c;
    tool.setHandle(1, 1);
    tool.mouseDown({0.6f, 0.8f});
    ASSERT_TRUE(tool.mouseDrag({0.6f, 0.8f}));
    // Handle 1 is the outgoing one, measured in the box of the segment to the right. That segment
    // spans 0.5 to 1 in x and falls from 1 to 0, so the fractions are 0.1 / 0.5 = 0.2 and, counted
    // down from its start, 1 - 0.8 = 0.2.
    expectVec(c.points[1].OV, {0.2f, 0.2f});
    tool.setHandle(1, 0);
    ASSERT_TRUE(tool.mouseDrag({0.25f, 0.9f}));
    // Handle 0 is the incoming one, in the box of the segment to the left: 0.25 / 0.5 = 0.5 in x.
    expectVec(c.points[1].IV, {0.5f, 0.9f});
}

TEST(UNO_PointAdd_Tool, AReleaseOutsideTheCurveAreaDeletesTheNewPointAndAFollowingClickKeepsIt) {
    Array c = curveOf({{0, 0.5f}, {1, 0.5f}});
    // One tool object serves all three gestures, so state left over from one would show in the
    // next.
    UNO_PointAdd_Tool tool;
    {
        Gesture g(tool, c, {0.4f, 0.7f});
        // The press itself inserts the point and makes it the only selected one.
        EXPECT_EQ(selectedOf(c), (std::vector<int>{1}));
        expectVec(c.points[1].IV, {0.5f, 0.5f});
        g.drag({0.6f, 1.2f});
        g.release({0.6f, 1.2f});
    }
    expectPoints(c, {{0, 0.5f}, {1, 0.5f}});
    {
        Gesture g(tool, c, {0.3f, 0.2f});
        g.release({0.3f, 0.2f}); // a click: the flag of the last gesture must not delete this point
    }
    expectPoints(c, {{0, 0.5f}, {0.3f, 0.2f}, {1, 0.5f}});
    {
        Gesture g(tool, c, {0.8f, 0.9f});
        g.drag({0.7f, 0.6f});
        g.release({0.7f, 0.6f});
    }
    expectPoints(c, {{0, 0.5f}, {0.3f, 0.2f}, {0.7f, 0.6f}, {1, 0.5f}});
}

TEST(UNO_pointSplitTool, SplitsSelectedPointsAndHalvesGapsNextToSelectedNeighbours) {
    Array c = curveOf({{0, 0}, {0.4f, 0.5f}, {0.6f, 0.5f}, {1, 1}});
    selectPositions(c, {1, 2});
    UNO_pointSplitTool tool;
    {
        Gesture g(tool, c, {0.4f, 0.5f});
        // A downward drag splits nothing.
        g.drag({0.4f, 0.3f}, 0, -1);
        expectPoints(c, {{0, 0}, {0.4f, 0.5f}, {0.6f, 0.5f}, {1, 1}});
        // Right of point 1 the gap to the selected point 2 is halved (0.1); left of point 2 the gap
        // to point 1's copy is halved (0.05).
        g.drag({0.4f, 0.9f}, 0, 2);
        g.release({0.4f, 0.9f});
    }
    // Point 1 at 0.4 becomes 0.2 and 0.5, point 2 at 0.6 becomes 0.55 and 0.8. The points are
    // handled from left to right, which is why the left gap of point 2 is measured from the copy
    // at 0.5.
    expectPoints(c, {{0, 0}, {0.2f, 0.5f}, {0.5f, 0.5f}, {0.55f, 0.5f}, {0.8f, 0.5f}, {1, 1}});
}

TEST(UNO_Paint_Tool, PreviewsFromThreeSamplesAndStartsAgainOverThePressX) {
    Array c = curveOf({{0, 0}, {1, 0}});
    UNO_Paint_Tool tool;
    Gesture g(tool, c, {0.2f, 0.5f});
    g.drag({0.3f, 0.6f});
    EXPECT_EQ(tool.samples.size(), 2u);
    expectPoints(c, {{0, 0}, {1, 0}});
    g.drag({0.4f, 0.7f});
    // The preview replaces the curve between its ends, which stay as vertical steps.
    expectPoints(c, {{0, 0}, {0.2f, 0}, {0.2f, 0.5f}, {0.3f, 0.6f}, {0.4f, 0.7f}, {0.4f, 0}, {1, 0}});
    g.drag({0.35f, 0.2f}); // painting back removes the samples beyond the pointer
    // The sample at 0.4 is dropped and the one at 0.35 added: 0.2, 0.3 and 0.35 remain.
    EXPECT_EQ(tool.samples.size(), 3u);
    g.drag({0.2f, 0.3f});
    // Back at the press x only a fresh sample at the pointer is left, and with too few samples for
    // a preview the original curve returns.
    ASSERT_EQ(tool.samples.size(), 1u);
    expectVec(tool.samples[0], {0.2f, 0.3f});
    expectPoints(c, {{0, 0}, {1, 0}});
}

TEST(UNO_Paint_Tool, SnapsToTheCurveAndClampsIntoItsRange) {
    Array c = curveOf({{0.1f, 0.5f}, {0.9f, 0.5f}});
    UNO_Paint_Tool tool;
    Gesture g(tool, c, {0.0f, 0.55f});
    // The press lies left of the curve, so x is clamped to its start at 0.1, and y 0.55 is close
    // enough to snap to the curve's 0.5.
    expectVec(tool.samples[0], {0.1f, 0.5f});
    g.drag({0.5f, 1.5f});
    expectVec(tool.samples.back(), {0.5f, 1.0f});
}

TEST(UNO_Paint_Tool, ThinsLongStrokesAndFitsTheReleasedStroke) {
    ktest::LogCapture log;
    Array c = curveOf({{0, 0}, {1, 0}});
    UNO_Paint_Tool tool;
    Gesture g(tool, c, {0.1f, 0.2f});
    for (int i = 1; i <= 40; ++i)
        g.drag({0.1f + 0.02f * i, 0.2f + 0.01f * i});
    // A straight stroke thins to its ends once more than 30 samples wait.
    EXPECT_GT(tool.reducedUpTo, 0);
    EXPECT_LT(tool.samples.size(), 15u);
    g.release({0.9f, 0.6f});
    // The stroke rises by 0.01 for each 0.02 in x, so at 0.5 it is at 0.2 + 0.2 = 0.4. The curve's
    // own ends lie outside the stroke and keep their level.
    EXPECT_NEAR(c.evaluateAtX(0.5f, true), 0.4f, 0.01f);
    EXPECT_NEAR(c.points[0].XY.y, 0.0f, 1e-6f);
    EXPECT_NEAR(c.points[c.numPoints - 1].XY.y, 0.0f, 1e-6f);
}

TEST(UNO_Paint_Tool, AShortStrokeIsFittedWithBothEnds) {
    Array c = curveOf({{0, 0}, {1, 0}});
    UNO_Paint_Tool tool;
    Gesture g(tool, c, {0.2f, 0.3f});
    g.drag({0.3f, 0.8f});
    g.drag({0.4f, 0.7f});
    g.release({0.4f, 0.7f});
    bool start = false, end = false;
    for (int i = 0; i < c.numPoints; ++i) {
        // Compared exactly: the fit must keep both ends of the stroke as they are.
        start = start || (c.points[i].XY.x == 0.2f && c.points[i].XY.y == 0.3f);
        end = end || (c.points[i].XY.x == 0.4f && c.points[i].XY.y == 0.7f);
    }
    EXPECT_TRUE(start && end);
    // A straight line between the ends would pass 0.5 here, so a higher value shows that the
    // middle sample at 0.8 shapes the fit.
    EXPECT_GT(c.evaluateAtX(0.3f, true), 0.55f);
}

TEST(UNO_MorphVector_Tool, AClickRemovesTheMorphVectorAndADragPlacesItClamped) {
    Array c = curveOf({{0, 0}, {0.5f, 0.5f}, {1, 1}});
    UNO_MorphVector_Tool tool;
    tool.curve = &c;
    tool.setHandle(1, 2);
    // Choosing handle 2 sets the flag at once, before any press.
    EXPECT_TRUE(c.points[1].has(UnoSpline::HasMorphVector));
    {
        Gesture g(tool, c, {0.6f, 0.6f});
        g.drag({1.5f, 1.3f});
        g.release({1.5f, 1.3f});
    }
    EXPECT_TRUE(c.points[1].has(UnoSpline::HasMorphVector));
    expectVec(c.points[1].MV, {1, 1});
    {
        Gesture g(tool, c, {1, 1});
        g.release({1, 1});
    }
    // The second gesture had no drag, so it counts as a click. The tool still referred to point 1,
    // as no handle was set again in between.
    EXPECT_FALSE(c.points[1].has(UnoSpline::HasMorphVector));
    // A drag that ends on the point itself removes it too.
    tool.setHandle(1, 2);
    Gesture g(tool, c, {0.5f, 0.5f});
    g.drag({0.5f, 0.5f});
    g.release({0.5f, 0.5f});
    EXPECT_FALSE(c.points[1].has(UnoSpline::HasMorphVector));
}

} // namespace unopointtoolstest
