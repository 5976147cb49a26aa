/*
 * Checks the tools that bend or cut the segment between two neighbouring points. A shaping tool is
 * told its segment first, reads its shape parameter p back from the segment's handles at the
 * press, changes p by the drag and writes new handles from it. Those handles are the start point's
 * OV and the end point's IV, as fractions of the segment's box. A release without a drag makes the
 * segment straight. The cut tool instead adds a point and has to leave the curve's course as it
 * was.
 */
#include "splineedit/UNO_SegmentTools.h"

#include "ToolRig.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace unosegmenttoolstest {

using namespace ktool;

// One press and drag on a rising segment, with the handles before and after it.
struct ShapeCase {
    const char* tool;
    std::function<std::unique_ptr<UNO_Segment_Standard_Tool>()> make;
    Vec2 ov, iv;  // the pressed segment's handles
    float p;      // found at the press
    float dx, dy; // drag
    Vec2 ovOut, ivOut;
};

// Gives the table a factory instead of a tool, so that each case starts with a fresh object of its
// own type.
template <typename T> std::function<std::unique_ptr<UNO_Segment_Standard_Tool>()> maker() {
    return [] { return std::make_unique<T>(); };
}

TEST(UNO_Segment_Standard_Tool, PressFindsTheShapeParameterAndTheDragWritesItsHandles) {
    const float third = 1.0f / 3.0f, s = 0.70710678f;
    // For the L, p runs from 0 to 1 and IV is (p, 1 - p) scaled to length 1. Thirds read as p 0.5;
    // a drag of 0.2 lowers that to 0.3, and the length of (0.3, 0.7) is 0.7615773. A drag of -3
    // would give 3.5 and is clamped to 1. The pointy L does not stop at 0: 0.4 - 0.9 = -0.5 puts
    // the bend on the other side. Only the Q case moves in x as well.
    const ShapeCase cases[] = {
        {"L straight",
         maker<UNO_Segment_L_Tool>(),
         {third, third},
         {2 * third, 2 * third},
         0.5f,
         0,
         0.2f,
         {1 - 0.7f / 0.7615773f, 1 - 0.3f / 0.7615773f},
         {0.3f / 0.7615773f, 0.7f / 0.7615773f}},
        {"L",
         maker<UNO_Segment_L_Tool>(),
         {1 - 0.7f / 0.7615773f, 1 - 0.3f / 0.7615773f},
         {0.3f / 0.7615773f, 0.7f / 0.7615773f},
         0.3f,
         0,
         -0.2f,
         {1 - s, 1 - s},
         {s, s}},
        {"L clamped",
         maker<UNO_Segment_L_Tool>(),
         {third, third},
         {2 * third, 2 * third},
         0.5f,
         0,
         -3,
         {1, 0},
         {1, 0}},
        {"pointy L",
         maker<UNO_Segment_Lpointy_Tool>(),
         {1, 0.6f},
         {0.4f, 0},
         0.4f,
         0,
         0.9f,
         {0.5f, 1},
         {0, 0.5f}},
        {"sharp L",
         maker<UNO_Segment_Lsharp_Tool>(),
         {0.4f, 0},
         {1, 0.6f},
         0.4f,
         0,
         -0.2f,
         {0.6f, 0},
         {1, 0.4f}},
        {"sharp S", maker<UNO_Segment_Ssharp_Tool>(), {0.4f, 0}, {0.6f, 1}, 0.4f, 0, 2, {0, 1}, {1, 0}},
        {"S", maker<UNO_Segment_S_Tool>(), {0.3f, 0.7f}, {0.7f, 0.3f}, 0.3f, 0, -1, {1, 0}, {0, 1}},
        {"Q",
         maker<UNO_Segment_Q_Tool>(),
         {0.2f, 0.4f},
         {0.6f, 0.8f},
         0.4f,
         0.1f,
         0.1f,
         {0.5f, 0.7f},
         {0.5f, 0.7f}},
    };
    for (const ShapeCase& k : cases) {
        SCOPED_TRACE(k.tool);
        Array c = curveOf({{0, 0}, {1, 1}}); // rising: an upward drag lowers p
        c.points[0].OV = k.ov;
        c.points[1].IV = k.iv;
        auto tool = k.make();
        tool->setSegment(0, 1, 0.5f);
        Gesture g(*tool, c, {0.5f, 0.5f});
        EXPECT_NEAR(tool->p, k.p, 1e-5f);
        // The pointer stays at the press position, so the change comes from dx and dy alone.
        g.drag({0.5f, 0.5f}, k.dx, k.dy);
        expectVec(c.points[0].OV, k.ovOut);
        expectVec(c.points[1].IV, k.ivOut);
    }
}

TEST(UNO_Segment_Standard_Tool, AFallingSegmentRaisesPWithAnUpwardDrag) {
    Array c = curveOf({{0, 1}, {1, 0}});
    UNO_Segment_Lsharp_Tool tool;
    c.points[0].OV = {0.4f, 0};
    c.points[1].IV = {1, 0.6f};
    tool.setSegment(0, 1, 0.5f);
    Gesture g(tool, c, {0.5f, 0.5f});
    g.drag({0.5f, 0.7f}, 0, 0.2f);
    // Here the direction is reversed: p goes from 0.4 up to 0.6, where a rising segment would go
    // down to 0.2.
    expectVec(c.points[0].OV, {0.6f, 0});
}

TEST(UNO_Segment_L_Tool, PressingASegmentItShapedRecoversTheSameP) {
    for (float p : {0.0f, 0.15f, 0.5f, 0.8f, 1.0f}) {
        SCOPED_TRACE(p);
        Array c = curveOf({{0, 0}, {1, 1}});
        UNO_Segment_L_Tool tool;
        // The handles come from the tool's own formula, so the press has to invert it, also at the
        // limits 0 and 1.
        tool.handlesOf(p, c.points[0].OV, c.points[1].IV);
        tool.setSegment(0, 1, 0.5f);
        Gesture g(tool, c, {0.5f, 0.5f});
        EXPECT_NEAR(tool.p, p, 1e-4f);
    }
}

TEST(UNO_Segment_Standard_Tool, AClickStraightensOnlyThePressedSegmentAndADragShapesTheSelection) {
    auto bent = [] {
        Array c = curveOf({{0, 0}, {0.5f, 1}, {1, 0}});
        for (int i = 0; i < 3; ++i)
            c.points[i].OV = {0.1f, 0.9f}, c.points[i].IV = {0.2f, 0.8f};
        ktest::selectPositions(c, {0, 1, 2});
        return c;
    };
    {
        Array c = bent();
        UNO_Segment_S_Tool tool;
        tool.setSegment(0, 1, 0.5f);
        Gesture g(tool, c, {0.25f, 0.5f});
        g.release({0.25f, 0.5f});
        // Handles at one and two thirds of the box make a straight segment. The neighbouring
        // segment keeps its handles although its points are selected too.
        expectVec(c.points[0].OV, {1.0f / 3, 1.0f / 3});
        expectVec(c.points[1].IV, {2.0f / 3, 2.0f / 3});
        expectVec(c.points[1].OV, {0.1f, 0.9f});
        expectVec(c.points[2].IV, {0.2f, 0.8f});
    }
    {
        Array c = bent();
        UNO_Segment_S_Tool tool;
        tool.setSegment(0, 1, 0.5f);
        Gesture g(tool, c, {0.25f, 0.5f});
        g.drag({0.25f, 0.6f}, 0, 0.1f);
        // Both ends selected: every selected segment takes the shape.
        expectVec(c.points[1].OV, c.points[0].OV);
        expectVec(c.points[2].IV, c.points[1].IV);
        // With the end unselected only the pressed segment changes.
        Array d = bent();
        // Point 1 is the end of the pressed segment; with it unselected the shape no longer
        // spreads to the other segments.
        d.points[1].flags &= UnoSpline::kClearSelectionMask;
        UNO_Segment_S_Tool other;
        other.setSegment(0, 1, 0.5f);
        Gesture h(other, d, {0.25f, 0.5f});
        h.drag({0.25f, 0.6f}, 0, 0.1f);
        expectVec(d.points[1].OV, {0.1f, 0.9f});
    }
}

TEST(UNO_Segment_Cut_Tool, SplitsASegmentKeepingTheCurvesShape) {
    Array c = curveOf({{0, 0.1f}, {0.3f, 0.9f}, {0.7f, 0.2f}, {1, 0.6f}});
    c.points[0].OV = {0.6f, 0.9f};
    c.points[1].IV = {0.2f, 0.4f};
    c.points[1].OV = {0.5f, 0.1f};
    c.points[2].IV = {0.8f, 0.95f};
    c.points[2].OV = {0.1f, 0.7f};
    c.points[3].IV = {0.9f, 0.3f};
    // The tool edits the curve in place, so the comparison needs a copy from before the cut.
    const Array before = c;
    UNO_Segment_Cut_Tool tool;
    tool.setSegment(1, 2, 0.37f);
    Gesture g(tool, c, {0.5f, 0.5f});
    g.release({0.5f, 0.5f});
    ASSERT_EQ(c.numPoints, 5);
    // Samples the whole curve with both ends, since the cut must not disturb the neighbouring
    // segments either.
    for (int i = 0; i < 200; ++i) {
        const float x = static_cast<float>(i) / 199.0f;
        EXPECT_NEAR(c.evaluateAtX(x, true), before.evaluateAtX(x, true), 1e-5f) << x;
    }
}

} // namespace unosegmenttoolstest
