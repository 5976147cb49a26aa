/*
 * Curve editing functions are checked here on small curves with results worked out by hand. Some
 * tests run an action through the function tool, which takes a target point or segment and runs
 * the action on mouseDown; others call the function directly on an array. The guide operations
 * take two curves and change the second by the shape of the first. Functions that work on segments
 * read marks derived from the point flags, so the tests call markSelectedSegments after changing
 * flags by hand.
 */
#include "splineedit/UNO_CurveFunctions.h"
#include "spline/AM_BezierSegment.h"
#include "splineedit/UNO_FunctionTool.h"

#include "ToolRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace unocurvefunctionstest {

using namespace ktool;
using ktest::selectedOf;
namespace F = UNO_CurveFunctions;

// Must hold the same points as five(): the cases that alter the selection alone compare their
// result with it.
const std::vector<XY> kFive = {{0, 0.2f}, {0.25f, 0.9f}, {0.5f, 0.1f}, {0.75f, 0.6f}, {1, 0.8f}};

Array five(std::initializer_list<int> selected) {
    Array c = curveOf({{0, 0.2f}, {0.25f, 0.9f}, {0.5f, 0.1f}, {0.75f, 0.6f}, {1, 0.8f}});
    for (int i : selected)
        c.points[i].flags |= UnoSpline::Selected;
    return c;
}

// Each row runs on its own copy of the input, so rows can be added or reordered freely. The mode
// and the target together decide which points an action works on, and the indexes in selectedAfter
// count the points of the resulting curve. In the first row, old point 3 therefore appears as 2
// once point 2 is gone.
TEST(UNO_Function_Tool, ActionsChangeTheCurveAsTabled) {
    struct Case {
        const char* what;
        int mode;
        UNO_Function_Tool::Action action;
        Array in;
        int target;
        std::vector<XY> out;
        std::vector<int> selectedAfter;
    };
    const Case cases[] = {
        {"Delete: an unselected target alone",
         1,
         F::deleteSelected,
         five({1, 3}),
         2,
         {{0, 0.2f}, {0.25f, 0.9f}, {0.75f, 0.6f}, {1, 0.8f}},
         {1, 2}},
        {"Delete: a selected target takes the selection",
         1,
         F::deleteSelected,
         five({1, 2, 3}),
         2,
         {{0, 0.2f}, {1, 0.8f}},
         {}},
        {"Delete: First and Last survive",
         1,
         F::deleteSelected,
         five({0, 1, 2, 3, 4}),
         -1,
         {{0, 0.2f}, {1, 0.8f}},
         {0, 1}},
        {"FlipY: all without a selection",
         1,
         F::flipY,
         five({}),
         -1,
         {{0, 0.8f}, {0.25f, 0.1f}, {0.5f, 0.9f}, {0.75f, 0.4f}, {1, 0.2f}},
         {}},
        {"FlipY: an unselected target alone",
         1,
         F::flipY,
         five({1}),
         3,
         {{0, 0.2f}, {0.25f, 0.9f}, {0.5f, 0.1f}, {0.75f, 0.4f}, {1, 0.8f}},
         {1}},
        {"FlipX: each selected run",
         2,
         F::flipX,
         five({1, 2, 3}),
         -1,
         {{0, 0.2f}, {0.25f, 0.6f}, {0.5f, 0.1f}, {0.75f, 0.9f}, {1, 0.8f}},
         {1, 2, 3}},
        {"FlipX: the whole curve without a run",
         2,
         F::flipX,
         five({}),
         -1,
         {{0, 0.8f}, {0.25f, 0.6f}, {0.5f, 0.1f}, {0.75f, 0.9f}, {1, 0.2f}},
         {}},
        {"LineUp: one selected point lines up everything",
         0,
         F::lineUp,
         five({2}),
         -1,
         {{0, 0.2f}, {0.25f, 0.35f}, {0.5f, 0.5f}, {0.75f, 0.65f}, {1, 0.8f}},
         {}},
        {"LineUp: between the first and last selected",
         0,
         F::lineUp,
         five({1, 2, 3}),
         -1,
         {{0, 0.2f}, {0.25f, 0.9f}, {0.5f, 0.75f}, {0.75f, 0.6f}, {1, 0.8f}},
         {1, 2, 3}},
        {"SelectAll", 0, F::selectAll, five({}), -1, kFive, {0, 1, 2, 3, 4}},
        {"InvertSelection", 0, F::invertSelection, five({1}), -1, kFive, {0, 2, 3, 4}},
        {"MoveSelectionRight", 0, F::moveSelectionRight, five({1}), -1, kFive, {2}},
        {"MoveSelectionLeft", 0, F::moveSelectionLeft, five({2}), -1, kFive, {1}},
        {"ExpandSelectionLeft", 0, F::expandSelectionLeft, five({2}), -1, kFive, {1, 2}},
        {"ExpandSelectionRight", 0, F::expandSelectionRight, five({2}), -1, kFive, {2, 3}},
        {"CleanUp: a point on a straight line goes",
         0,
         F::cleanUp,
         curveOf({{0, 0}, {0.5f, 0.5f}, {1, 1}}),
         -1,
         {{0, 0}, {1, 1}},
         {}},
        {"CleanUp: a bend stays",
         0,
         F::cleanUp,
         curveOf({{0, 0}, {0.5f, 0.6f}, {1, 1}}),
         -1,
         {{0, 0}, {0.5f, 0.6f}, {1, 1}},
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Array c = k.in;
        c.markSelectedSegments();
        UNO_Function_Tool tool(k.mode, k.action);
        tool.curve = &c;
        // A target outside the selection is handled alone and the selection stays as it was; a
        // target inside it brings in the whole selection. With -1 there is no target, and the
        // selection decides, or the whole curve if nothing is selected.
        tool.setPoint(k.target);
        // No segment either, so a target of -1 is not replaced by the start of a segment.
        tool.setSegment(-1, -1, 0);
        EXPECT_TRUE(tool.mouseDown({0, 0}));
        expectPoints(c, k.out);
        EXPECT_EQ(selectedOf(c), k.selectedAfter);
        // The working range must be empty again after the action, 0 to -1, so that nothing of it
        // carries over to the next operation on this curve.
        EXPECT_EQ(c.rangeStart, 0);
        EXPECT_EQ(c.rangeEnd, -1);
        // The target lasts for one press. A second press needs setPoint and setSegment again.
        EXPECT_EQ(tool.targetPoint, -1);
    }
}

TEST(UNO_Function_Tool, TheTargetIsThePointUnderThePointerElseTheSegmentStart) {
    UNO_Function_Tool tool(1, F::deleteSelected);
    // The point is set before the segment: a point already found is kept, and the segment start
    // steps in when the point is -1. The position along the segment does not matter here, as 0.9
    // is nearer the end and 0.5 is halfway.
    tool.setPoint(3);
    tool.setSegment(2, 3, 0.9f);
    EXPECT_EQ(tool.targetPoint, 3);
    EXPECT_EQ(tool.secondIndex, 3);
    tool.setPoint(-1);
    tool.setSegment(2, 3, 0.5f);
    EXPECT_EQ(tool.targetPoint, 2);
}

TEST(UNO_Function_Tool, AvailabilityFollowsItsTest) {
    Array c = five({});
    // Without a test function the tool counts as available.
    UNO_Function_Tool always(0, F::selectAll);
    always.curve = &c;
    EXPECT_TRUE(always.isEnabled());
    UNO_Function_Tool never(0, F::selectAll, [](Array&) { return false; });
    never.curve = &c;
    EXPECT_FALSE(never.isEnabled());
}

TEST(UNO_CurveFunctions, DistributeXSpreadsTheSelectionEvenly) {
    Array c = curveOf({{0, 0}, {0.1f, 0.5f}, {0.15f, 0.6f}, {0.15f, 0.2f}, {0.7f, 0.3f}, {1, 0}});
    ktest::selectPositions(c, {1, 2, 3, 4});
    // The selected x values are 0.1, 0.15, 0.15 and 0.7. The shared one counts once, which leaves
    // three places from 0.1 to 0.7 and a step of 0.3, so the pair moves to 0.4. The y values stay.
    F::distributeX(c);
    // Points that shared an x keep sharing one.
    expectPoints(c, {{0, 0}, {0.1f, 0.5f}, {0.4f, 0.6f}, {0.4f, 0.2f}, {0.7f, 0.3f}, {1, 0}});
}

TEST(UNO_CurveFunctions, SinOMaticGivesARisingSegmentTheSineHandles) {
    Array c = curveOf({{0, 0}, {1, 1}});
    F::sinOMatic(c);
    // Both handles lie level with their points, so the segment leaves and arrives flat. They
    // mirror each other in x, as 0.36338 + 0.63662 = 1.
    expectVec(c.points[0].OV, {0.36338f, 0.0f}, 1e-5f);
    expectVec(c.points[1].IV, {0.63662f, 1.0f}, 1e-5f);
    EXPECT_TRUE(ktest::selectedOf(c).empty());
}

TEST(UNO_CurveFunctions, SinOMaticLaysARunOntoOneCubic) {
    Array c = curveOf({{0, 0}, {0.2f, 0.1f}, {0.6f, 0.5f}, {1, 1}});
    F::sinOMatic(c);
    ASSERT_EQ(c.numPoints, 4);
    // The inner points move to equal x steps on the ease curve from (0, 0) to (1, 1).
    EXPECT_NEAR(c.points[1].XY.x, 1.0f / 3, 1e-5f);
    EXPECT_NEAR(c.points[2].XY.x, 2.0f / 3, 1e-5f);
    // The whole run is compared with this single cubic between its ends. The inner points started
    // at x 0.2 and 0.6, off the equal steps, so both their places and their handles must have been
    // rebuilt to match it.
    const AM_BezierSegment ease{0, 0, 0.36338f, 0, 0.63662f, 1, 1, 1};
    for (float x : {0.1f, 0.3f, 0.5f, 0.8f})
        EXPECT_NEAR(c.evaluateAtX(x, true), ease.evaluateYAtX(x), 1e-4f) << x;
}

TEST(UNO_CurveFunctions, SimplifyKeepsATwoPointRunAndRefitsNinePointsWithSix) {
    {
        Array c = curveOf({{0, 0}, {0.5f, 1}, {1, 0}});
        // A run of two points has no inner point to drop, so the curve must come back unchanged.
        ktest::selectPositions(c, {0, 1});
        const Array before = c;
        F::simplify(c);
        EXPECT_EQ(pointsOf(c), pointsOf(before));
    }
    {
        std::initializer_list<XY> nine = {{0, 0.5f},       {0.125f, 0.85f}, {0.25f, 1},
                                          {0.375f, 0.85f}, {0.5f, 0.5f},    {0.625f, 0.15f},
                                          {0.75f, 0},      {0.875f, 0.15f}, {1, 0.5f}};
        Array c = curveOf(nine);
        F::simplify(c);
        EXPECT_EQ(c.numPoints, 6);
        EXPECT_NEAR(c.points[0].XY.y, 0.5f, 1e-5f);
        // The refit is an approximation, hence the wide tolerance at the peak, while the start
        // point is held to 1e-5.
        EXPECT_NEAR(c.evaluateAtX(0.25f, true), 1.0f, 0.05f);
    }
}

TEST(UNO_CurveFunctions, GuideOperationsShapeTheCompanionByTheCurrentCurve) {
    const Array flat = curveOf({{0, 0.5f}, {1, 0.5f}});
    auto companion = [] { return curveOf({{0, 0.2f}, {0.5f, 0.9f}, {1, 0.4f}}); };
    struct Case {
        const char* what;
        void (*f)(const Array&, Array&);
        std::vector<XY> out;
    };
    // The flat curve is at 0.5. MaxTo lowers 0.9 to it and MinTo raises 0.2 and 0.4 to it.
    // ScaleBelow multiplies, 0.9 * 0.5 = 0.45; ScaleAbove fits the values between 0.5 and 1, 0.5 +
    // 0.9 * 0.5 = 0.95. PrintTo takes over the points of the flat curve. Nothing is selected in
    // it, so its full width counts.
    const Case cases[] = {
        {"MaxTo", F::maxTo, {{0, 0.2f}, {0.5f, 0.5f}, {1, 0.4f}}},
        {"MinTo", F::minTo, {{0, 0.5f}, {0.5f, 0.9f}, {1, 0.5f}}},
        {"ScaleBelow", F::scaleBelow, {{0, 0.1f}, {0.5f, 0.45f}, {1, 0.2f}}},
        {"ScaleAbove", F::scaleAbove, {{0, 0.6f}, {0.5f, 0.95f}, {1, 0.7f}}},
        {"PrintTo", F::printTo, {{0, 0.5f}, {1, 0.5f}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Array c = companion();
        k.f(flat, c);
        expectPoints(c, k.out);
    }
    // Only the selected segments of the current curve count.
    Array current = curveOf({{0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}});
    ktest::selectPositions(current, {1, 2});
    current.markSelectedSegments();
    Array c = companion();
    F::maxTo(current, c);
    expectPoints(c, {{0, 0.2f}, {0.5f, 0.5f}, {1, 0.4f}});
    c = companion();
    // One selected point is left, which makes no selected segment, so the peak of 0.9 is not
    // lowered. This differs from having no selection, where the full width counts.
    current.points[1].flags &= UnoSpline::kClearSelectionMask;
    current.markSelectedSegments();
    F::maxTo(current, c);
    expectPoints(c, {{0, 0.2f}, {0.5f, 0.9f}, {1, 0.4f}});
}

TEST(UNO_CurveFunctions, CutAboveAndBelowReplaceTheCompanionWhereItCrosses) {
    const Array flat = curveOf({{0, 0.5f}, {1, 0.5f}});
    Array above = curveOf({{0, 0.2f}, {0.5f, 0.9f}, {1, 0.4f}});
    F::cutAbove(flat, above);
    // The companion crosses 0.5 at x of about 0.214 and at 0.9. At 0.1 it has 0.2 + 0.7 * 0.1 /
    // 0.5 = 0.34, below the flat curve: cutAbove keeps that value and cutBelow lifts it to 0.5.
    // The peak at 0.5 goes the other way.
    EXPECT_NEAR(above.evaluateAtX(0.5f, true), 0.5f, 1e-4f);
    EXPECT_NEAR(above.evaluateAtX(0.1f, true), 0.34f, 1e-4f);
    Array below = curveOf({{0, 0.2f}, {0.5f, 0.9f}, {1, 0.4f}});
    F::cutBelow(flat, below);
    EXPECT_NEAR(below.evaluateAtX(0.5f, true), 0.9f, 1e-4f);
    EXPECT_NEAR(below.evaluateAtX(0.1f, true), 0.5f, 1e-4f);
}

TEST(UNO_CurveFunctions, CutAboveWorksOverAnEnvelopesOwnRange) {
    // Envelope curves reach x 128: the crossings are found over the curves' own extent.
    const Array flat = curveOf({{0, 0.5f}, {100, 0.5f}});
    // The companion of the test above, stretched 100 times in x. The same heights are expected at
    // x 10 and 50, which would fail if the crossings were searched between 0 and 1.
    Array c = curveOf({{0, 0.2f}, {50, 0.9f}, {100, 0.4f}});
    F::cutAbove(flat, c);
    EXPECT_NEAR(c.evaluateAtX(50, true), 0.5f, 1e-4f);
    EXPECT_NEAR(c.evaluateAtX(10, true), 0.34f, 1e-4f);
}

} // namespace unocurvefunctionstest
