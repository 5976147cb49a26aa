#include "spline/AM_BezierSegment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace spline_bezier_test {

namespace {

// An S-shaped segment over 0.2..0.9 whose x speed varies a lot.
AM_BezierSegment sCurve() {
    return {0.2f, 0.1f, 0.8f, 0.0f, 0.3f, 1.0f, 0.9f, 0.8f};
}

double xAt(const AM_BezierSegment& s, double t) {
    const double v = 1 - t;
    return v * v * v * s.x0 + 3 * v * v * t * s.x1 + 3 * v * t * t * s.x2 + t * t * t * s.x3;
}

} // namespace

TEST(AM_BezierSegment, FromPointsPlacesControlsAsFractionsOfTheBox) {
    UnoSpline::Point a, b;
    a.XY = {0.2f, 0.4f};
    a.OV = {0.5f, 0.0f};
    b.XY = {0.6f, 0.8f};
    b.IV = {0.25f, 1.0f};
    const AM_BezierSegment s = AM_BezierSegment::fromPoints(a, b);
    EXPECT_FLOAT_EQ(s.x1, 0.4f);
    EXPECT_FLOAT_EQ(s.y1, 0.4f);
    EXPECT_FLOAT_EQ(s.x2, 0.3f);
    EXPECT_FLOAT_EQ(s.y2, 0.8f);
    EXPECT_EQ(s.x3, 0.6f);
    EXPECT_EQ(s.y0, 0.4f);
}

TEST(AM_BezierSegment, SolveTForXIsExactAtTheEndsAndAccurateInside) {
    const AM_BezierSegment s = sCurve();
    // The ends come back exactly even with a start guess and tolerance that would never converge.
    EXPECT_EQ(s.solveTForX(s.x0, 0.7, -1.0), 0.0);
    EXPECT_EQ(s.solveTForX(s.x3, 0.3, -1.0), 1.0);
    for (double x = 0.21; x < 0.9; x += 0.0173) {
        const double t = s.solveTForX(x, -1, 1e-10);
        EXPECT_NEAR(xAt(s, t), x, 1e-9) << x;
        EXPECT_GE(t, 0.0);
        EXPECT_LE(t, 1.0);
    }
}

TEST(AM_BezierSegment, SolveTForXRestartsInsideAndStopsAfterItsSteps) {
    // Controls crowded at the end: the first Newton step leaves 0..1 and restarts inside, then converges.
    const AM_BezierSegment late{0.0f, 0.0f, 0.0f, 0.0f, 0.05f, 0.0f, 1.0f, 1.0f};
    EXPECT_NEAR(xAt(late, late.solveTForX(0.3, -1, 1e-10)), 0.3, 1e-10);
    // X(t) folds back here; at these x every step overshoots, so the solve keeps restarting at the
    // widened f32 0.1 and 0.9 and ends after its bounded number of steps.
    const AM_BezierSegment fold{0.0f, 0.0f, 2.0f, 0.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_EQ(fold.solveTForX(0.1, -1, 1e-10), 0.10000000149011612);
    EXPECT_EQ(fold.solveTForX(0.9, -1, 1e-10), 0.8999999761581421);
    EXPECT_NEAR(xAt(fold, fold.solveTForX(0.6, -1, 1e-10)), 0.6, 1e-10);
}

TEST(AM_BezierSegment, SolveTClampsToTheUnitIntervalWithoutEndShortcut) {
    const AM_BezierSegment s = sCurve();
    // Outside the segment the steps are clamped to 0 and 1.
    EXPECT_EQ(s.solveT(0.0f, -1.0f, 0.001f), 0.0f);
    EXPECT_EQ(s.solveT(1.5f, -1.0f, 0.001f), 1.0f);
    // No shortcut: a start guess of 0.5 at x0 is iterated towards 0, not returned as 0 exactly.
    const float atStart = s.solveT(s.x0, 0.5f, 0.001f);
    EXPECT_NEAR(xAt(s, atStart), s.x0, 0.001);
    for (float x = 0.25f; x < 0.9f; x += 0.05f)
        EXPECT_NEAR(xAt(s, s.solveT(x, -1.0f, 0.001f)), x, 0.001) << x;
    // An unreachable tolerance still ends (at most 20 steps).
    const float bounded = s.solveT(0.5f, -1.0f, -1.0f);
    EXPECT_TRUE(bounded >= 0.0f && bounded <= 1.0f);
}

TEST(AM_BezierSegment, EvaluateYAtXFollowsTheCurve) {
    const AM_BezierSegment line{0, 0, 1.0f / 3, 1.0f / 6, 2.0f / 3, 1.0f / 3, 1, 0.5f};
    for (float x = 0; x <= 1.0f; x += 0.125f)
        EXPECT_NEAR(line.evaluateYAtX(x), x / 2, 1e-6) << x;
    const AM_BezierSegment s = sCurve();
    EXPECT_EQ(s.evaluateYAtX(s.x0), s.y0);
    EXPECT_EQ(s.evaluateYAtX(s.x3), s.y3);
    const UnoSpline::Vec2 p = s.pointAtX(0.5f);
    EXPECT_NEAR(p.x, 0.5f, 0.002f);
    EXPECT_NEAR(p.y, s.evaluateYAtX(0.5f), 0.01f);
}

TEST(AM_BezierSegment, NormalizeHandlesGivesClampedFractionsAndHalfOnAFlatAxis) {
    struct Case {
        AM_BezierSegment s;
        float x1, y1, x2, y2;
    };
    const Case cases[] = {
        {{0, 0, 0.25f, 0.5f, 0.75f, 1, 1, 2}, 0.25f, 0.25f, 0.75f, 0.5f},
        {{0, 0.5f, 0.3f, 0.9f, 0.6f, 0.1f, 1, 0.5f}, 0.3f, 0.5f, 0.6f, 0.5f}, // flat in y
        {{0.4f, 0, 0.1f, 0.2f, 0.7f, 0.9f, 0.4f, 1}, 0.5f, 0.2f, 0.5f, 0.9f}, // vertical
        {{0, 0, -0.5f, 1.5f, 2, -1, 1, 1}, 0.0f, 1.0f, 1.0f, 0.0f},           // clamped
    };
    for (const Case& c : cases) {
        AM_BezierSegment s = c.s;
        s.normalizeHandles();
        EXPECT_FLOAT_EQ(s.x1, c.x1);
        EXPECT_FLOAT_EQ(s.y1, c.y1);
        EXPECT_FLOAT_EQ(s.x2, c.x2);
        EXPECT_FLOAT_EQ(s.y2, c.y2);
        EXPECT_EQ(s.x0, c.s.x0);
        EXPECT_EQ(s.y3, c.s.y3);
    }
}

TEST(AM_BezierSegment, SplitHalvesTraceTheWhole) {
    const AM_BezierSegment s = sCurve();
    for (float at : {0.3f, 0.5f, 0.77f}) {
        AM_BezierSegment left, right;
        s.split(at, left, right);
        EXPECT_EQ(left.x0, s.x0);
        EXPECT_EQ(right.x3, s.x3);
        EXPECT_EQ(left.x3, right.x0);
        EXPECT_EQ(left.y3, right.y0);
        for (float u = 0; u <= 1.0f; u += 0.1f) {
            const UnoSpline::Vec2 a = left.pointAt(u), b = s.pointAt(u * at);
            EXPECT_NEAR(a.x, b.x, 1e-6);
            EXPECT_NEAR(a.y, b.y, 1e-6);
            const UnoSpline::Vec2 c = right.pointAt(u), d = s.pointAt(at + u * (1 - at));
            EXPECT_NEAR(c.x, d.x, 1e-6);
            EXPECT_NEAR(c.y, d.y, 1e-6);
        }
    }
    // Splitting into itself is allowed.
    AM_BezierSegment same = s, other;
    same.split(0.5f, same, other);
    EXPECT_EQ(same.x0, s.x0);
    EXPECT_EQ(other.x3, s.x3);
}

} // namespace spline_bezier_test
