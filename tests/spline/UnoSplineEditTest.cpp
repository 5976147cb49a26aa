/*
 * Exercises in-place edits of a spline curve: inserting a point, clearing, cropping, merging,
 * pasting and combining. The tests build small curves with curveOf, edit a copy and keep the
 * original as the reference. Where the shape must survive, the two are sampled at many x values;
 * where points are placed by rule, coordinates are compared; where an edit must be refused, the
 * whole record is compared byte for byte. LogCapture shows which branch an edit took when the
 * points alone don't tell.
 */
#include "spline/UnoSplineArray.h"

#include "SplineTestCurves.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace spline_edit_test {

using namespace UnoSpline;
using ktest::curveOf;
using ktest::XY;

namespace {

// A size mismatch ends this helper before the loop can index past the shorter list, but the
// calling test carries on with its next check.
void expectNear(const std::vector<XY>& got, const std::vector<XY>& want, float tolerance = 1e-6f) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, tolerance) << i;
        EXPECT_NEAR(got[i].second, want[i].second, tolerance) << i;
    }
}

// A curved curve: handles away from the thirds.
Array bentCurve() {
    Array c = curveOf({{0, 0.1f}, {0.3f, 0.9f}, {0.7f, 0.2f}, {1, 0.6f}});
    // Handles are fractions of the box their segment spans, not absolute positions. Here the first
    // segment runs from (0, 0.1) to (0.3, 0.9), so an OV of (0.6, 0.9) puts the control at x 0.6 *
    // 0.3 = 0.18 and y 0.1 + 0.9 * 0.8 = 0.82. The first point's IV and the last point's OV stay
    // at their defaults because no segment uses them.
    c.points[0].OV = {0.6f, 0.9f};
    c.points[1].IV = {0.2f, 0.4f};
    c.points[1].OV = {0.5f, 0.1f};
    c.points[2].IV = {0.8f, 0.95f};
    c.points[2].OV = {0.1f, 0.7f};
    c.points[3].IV = {0.9f, 0.3f};
    return c;
}

// Largest difference of two curves sampled at count x over from..to (jumps by their top).
float sampledDifference(const Array& a, const Array& b, float from, float to, int count = 1000) {
    float worst = 0;
    for (int i = 0; i < count; ++i) {
        // Dividing by count - 1 makes the samples reach both ends of the range, so count must be
        // at least 2; a count of 1 would divide zero by zero.
        const float x = from + (to - from) * static_cast<float>(i) / static_cast<float>(count - 1);
        worst = std::max(worst, std::abs(a.evaluateAtX(x, true) - b.evaluateAtX(x, true)));
    }
    return worst;
}

} // namespace

TEST(UnoSplineArray, InsertPointAtXKeepsTheShape) {
    struct Case {
        const char* what;
        Array curve;
        float x;
    };
    // The segment is 1 wide but 0.5 high, so controls with equal absolute x and y don't lie on its
    // chord. A straightness test on absolute coordinates would wrongly flatten it.
    Array diagonalHandles = curveOf({{0, 0}, {1, 0.5f}});
    // Absolute controls (0.3, 0.3) and (0.45, 0.45): equal coordinates, yet a bent segment.
    diagonalHandles.points[0].OV = {0.3f, 0.6f};
    diagonalHandles.points[1].IV = {0.45f, 0.9f};
    const Case cases[] = {
        {"bent segment", bentCurve(), 0.5f},
        {"near a segment start", bentCurve(), 0.3001f},
        {"first segment", bentCurve(), 0.05f},
        {"controls on the x = y line", diagonalHandles, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Array curve = c.curve;
        ASSERT_TRUE(curve.insertPointAtX(c.x));
        EXPECT_EQ(curve.numPoints, c.curve.numPoints + 1);
        EXPECT_LT(sampledDifference(curve, c.curve, 0, 1), 1e-5f);
        // Looks the new point up by exact x, so the requested value must be stored as it was
        // given, not as a result recomputed from the curve parameter. A result of -1 means no such
        // point, and index 0 is ruled out too, because the inserted x values lie inside the curve.
        const int added = [&] {
            for (int i = 0; i < curve.numPoints; ++i)
                if (curve.points[i].XY.x == c.x) return i;
            return -1;
        }();
        ASSERT_GE(added, 1);
        // A new interior point is neither First nor Last and starts out unselected.
        EXPECT_EQ(curve.points[added].flags, 0);
        EXPECT_EQ(ktest::idsOf(curve)[static_cast<std::size_t>(added)], added);
    }
}

TEST(UnoSplineArray, InsertPointAtXOnAStraightSegmentGivesThirds) {
    Array curve = curveOf({{0, 0}, {1, 1}});
    // Both handles lie on the diagonal of the segment's box, so the shape is a straight line
    // although the controls are unevenly spaced.
    curve.points[0].OV = {0.25f, 0.25f};
    curve.points[1].IV = {0.5f, 0.5f};
    ASSERT_TRUE(curve.insertPointAtX(0.25f));
    ASSERT_EQ(curve.numPoints, 3);
    EXPECT_NEAR(curve.points[1].XY.y, 0.25f, 1e-6);
    const float third = 1.0f / 3.0f, twoThirds = 2.0f / 3.0f;
    // The split rewrites the outer handles of the two old points as well as those of the new one,
    // and the values must equal the float thirds exactly.
    for (const Vec2& h : {curve.points[0].OV, curve.points[1].OV}) {
        EXPECT_EQ(h.x, third);
        EXPECT_EQ(h.y, third);
    }
    for (const Vec2& h : {curve.points[1].IV, curve.points[2].IV}) {
        EXPECT_EQ(h.x, twoThirds);
        EXPECT_EQ(h.y, twoThirds);
    }
    Array flat = curveOf({{0, 0.5f}, {1, 0.5f}});
    // With equal y at both ends the box has no height, so a handle y of 0.9 moves nothing and the
    // segment still counts as straight.
    flat.points[0].OV = {0.1f, 0.9f};
    ASSERT_TRUE(flat.insertPointAtX(0.6f));
    EXPECT_EQ(flat.points[1].OV.x, third);
    EXPECT_EQ(flat.points[1].XY.y, 0.5f);
}

TEST(UnoSplineArray, InsertPointAtXRefusesExistingXOutsideAndAFullCurve) {
    const Array base = curveOf({{0, 0}, {0.5f, 1}, {1, 0}});
    // The first three values hit the first, an inner and the last point; the other two fall to the
    // left and right of the curve.
    for (float x : {0.0f, 0.5f, 1.0f, -0.5f, 1.5f}) {
        SCOPED_TRACE(x);
        Array curve = base;
        EXPECT_FALSE(curve.insertPointAtX(x));
        EXPECT_EQ(std::memcmp(&curve, &base, sizeof(Array)), 0);
    }
    Array full;
    for (int i = 0; i < 256; ++i) {
        full.points[i].XY = {i / 255.0f, (i % 2) * 1.0f};
        // With bent handles, a split that rewrote the neighbouring points before checking the
        // capacity would show up in the byte comparison.
        full.points[i].OV = {0.2f, 0.8f};
    }
    full.numPoints = 256;
    const Array before = full;
    // This x lies halfway between points 0 and 1, so the lack of a free slot is the sole reason to
    // refuse it.
    EXPECT_FALSE(full.insertPointAtX(0.5f / 255.0f));
    EXPECT_EQ(std::memcmp(&full, &before, sizeof(Array)), 0);
}

TEST(UnoSplineArray, ClearInsideKeepsOnePointAtEachEndAndTheShapeOutside) {
    struct Case {
        const char* what;
        Array curve;
        float a, b;
        std::vector<XY> points;
    };
    // Two points at the same x form a jump, and the one on the outer side survives: clearing 0 to
    // 0.5 keeps the later point (0.5, 0.8), clearing 0.5 to 1 keeps the earlier one (0.5, 0.2).
    // That way the curve outside the range still ends at its old value.
    const Case cases[] = {
        {"points at both ends",
         curveOf({{0, 0}, {0.2f, 0.5f}, {0.4f, 0.8f}, {0.6f, 0.3f}, {1, 1}}),
         0.2f,
         0.6f,
         {{0, 0}, {0.2f, 0.5f}, {0.6f, 0.3f}, {1, 1}}},
        {"the last point at b is kept",
         curveOf({{0, 0}, {0.5f, 0.2f}, {0.5f, 0.8f}, {1, 1}}),
         0.0f,
         0.5f,
         {{0, 0}, {0.5f, 0.8f}, {1, 1}}},
        {"the first point at a is kept",
         curveOf({{0, 0}, {0.5f, 0.2f}, {0.5f, 0.8f}, {1, 1}}),
         0.5f,
         1.0f,
         {{0, 0}, {0.5f, 0.2f}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Array curve = c.curve;
        curve.clearInside(c.a, c.b);
        expectNear(ktest::pointsOf(curve), c.points);
    }
    const Array bent = bentCurve();
    Array curve = bent;
    // The bent curve has no points at 0.2 or 0.8, so both are inserted first, and then 0.3 and 0.7
    // between them go. That leaves 0, 0.2, 0.8 and 1. The inside loses its shape, which is why
    // just the two outer parts are sampled.
    curve.clearInside(0.2f, 0.8f);
    ASSERT_EQ(curve.numPoints, 4);
    EXPECT_EQ(curve.points[1].XY.x, 0.2f);
    EXPECT_EQ(curve.points[2].XY.x, 0.8f);
    EXPECT_LT(sampledDifference(curve, bent, 0, 0.2f), 1e-5f);
    EXPECT_LT(sampledDifference(curve, bent, 0.8f, 1), 1e-5f);
}

TEST(UnoSplineArray, CropToKeepsThePartBetween) {
    const Array bent = bentCurve();
    Array curve = bent;
    curve.cropTo(0.2f, 0.8f);
    // The two cut points plus the old ones at 0.3 and 0.7. Their x values are kept, not stretched
    // to the old range, and the First and Last flags have to move to the new ends.
    ASSERT_EQ(curve.numPoints, 4);
    EXPECT_EQ(curve.points[0].XY.x, 0.2f);
    EXPECT_EQ(curve.points[3].XY.x, 0.8f);
    EXPECT_EQ(curve.points[0].flags & First, First);
    EXPECT_EQ(curve.points[3].flags & Last, Last);
    EXPECT_LT(sampledDifference(curve, bent, 0.2f, 0.8f), 1e-5f);
}

TEST(UnoSplineArray, MergeSplicesAnotherCurveIn) {
    const Array flat = curveOf({{0, 0.2f}, {0.5f, 0.2f}, {1, 0.2f}});
    const Array hump = curveOf({{0.25f, 0.8f}, {0.5f, 0.9f}, {0.75f, 0.8f}});
    struct Case {
        bool keepEnds;
        std::vector<XY> points;
        std::vector<int> selected;
    };
    // The hump covers 0.25 to 0.75 and displaces the flat curve's point at 0.5. With keepEnds the
    // flat curve keeps a point at each border, which gives vertical jumps from 0.2 to 0.8 and
    // back. Without it those border points go and the curve slopes from (0, 0.2) straight to
    // (0.25, 0.8). The spliced points end up selected in both cases.
    const Case cases[] = {
        {true,
         {{0, 0.2f}, {0.25f, 0.2f}, {0.25f, 0.8f}, {0.5f, 0.9f}, {0.75f, 0.8f}, {0.75f, 0.2f}, {1, 0.2f}},
         {2, 3, 4}},
        {false, {{0, 0.2f}, {0.25f, 0.8f}, {0.5f, 0.9f}, {0.75f, 0.8f}, {1, 0.2f}}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keepEnds);
        Array curve = flat;
        curve.merge(hump, c.keepEnds);
        expectNear(ktest::pointsOf(curve), c.points);
        EXPECT_EQ(ktest::selectedOf(curve), c.selected);
    }
    Array curve = flat;
    curve.merge(curveOf({{1.5f, 0.5f}, {2, 0.5f}}), true);
    EXPECT_EQ(std::memcmp(&curve, &flat, sizeof(Array)), 0) << "no overlap, no change";
}

TEST(UnoSplineArray, MergeIntoAFullCurveStaysWithinTheRecord) {
    Array full;
    for (int i = 0; i < 256; ++i) {
        full.points[i].XY = {0.1f + 0.9f * i / 255.0f, 0.5f};
        full.points[i].indexUnsorted = static_cast<std::int16_t>(i);
    }
    full.numPoints = 256;
    std::strcpy(full.name, "Full");
    // The merged curve starts left of the first point at 0.1, so the result wants additional
    // points while the array has no room. The test does not fix which points are dropped, just
    // that the count stays in range and that the name and morph type, which share the record with
    // the points, come through intact.
    full.merge(curveOf({{0, 0.9f}, {0.3f, 0.9f}}), true);
    EXPECT_LE(full.numPoints, 256);
    EXPECT_STREQ(full.name, "Full");
    EXPECT_EQ(full.morphType, 4);
}

TEST(UnoSplineArray, ReplaceSelectionPastesOverTheWholeCurveWithRescale) {
    Array curve = curveOf({{0, 0}, {1, 1}});
    const Array pasted = curveOf({{0.2f, 0.5f}, {0.4f, 0.9f}, {0.6f, 0.5f}});
    ktest::LogCapture log;
    // Nothing is selected, so the paste covers the whole curve. The pasted x range 0.2 to 0.6 is
    // stretched to 0 to 1, which takes 0.4 to (0.4 - 0.2) / 0.4 = 0.5; y stays as it is. The two
    // log lines show the ranges before and after the stretch.
    curve.replaceSelection(pasted);
    expectNear(ktest::pointsOf(curve), {{0, 0.5f}, {0.5f, 0.9f}, {1, 0.5f}});
    EXPECT_TRUE(log.contains("startX 0.00 endX 1.00 newStartX 0.20 newEndX 0.60")) << log.joined();
    EXPECT_TRUE(log.contains("-> startX 0.00 endX 1.00 newStartX 0.00 newEndX 1.00")) << log.joined();
}

TEST(UnoSplineArray, ReplaceSelectionPastesIntoEachSelectedRun) {
    const Array tooth = curveOf({{0, 0.2f}, {0.5f, 0.9f}, {1, 0.2f}});
    struct Case {
        const char* what;
        std::vector<int> selected;
        std::vector<XY> points;
    };
    // The tooth is squeezed into the x span of a run: points 1 and 2 cover 0.2 to 0.4, so its tip
    // at 0.5 lands at 0.3. Its three points replace the run's two, giving 6 - 2 + 3 = 7. With two
    // runs the count is 6 - 4 + 6 = 8, and the second run must be found although the first paste
    // has shifted the indexes after it.
    const Case cases[] = {
        {"one run",
         {1, 2},
         {{0, 0.2f}, {0.2f, 0.2f}, {0.3f, 0.9f}, {0.4f, 0.2f}, {0.6f, 0.2f}, {0.8f, 0.2f}, {1, 0.2f}}},
        {"two runs",
         {1, 2, 4, 5},
         {{0, 0.2f},
          {0.2f, 0.2f},
          {0.3f, 0.9f},
          {0.4f, 0.2f},
          {0.6f, 0.2f},
          {0.8f, 0.2f},
          {0.9f, 0.9f},
          {1, 0.2f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Array curve = curveOf({{0, 0.2f}, {0.2f, 0.2f}, {0.4f, 0.2f}, {0.6f, 0.2f}, {0.8f, 0.2f}, {1, 0.2f}});
        for (int i : c.selected)
            curve.points[i].flags |= Selected;
        curve.replaceSelection(tooth);
        expectNear(ktest::pointsOf(curve), c.points);
        // The second run contains the last point, so the pasted end has to take over the Last
        // flag.
        EXPECT_EQ(curve.points[0].flags & First, First);
        EXPECT_EQ(curve.points[curve.numPoints - 1].flags & Last, Last);
    }
}

TEST(UnoSplineArray, CombineWithFollowsTheUpperOrLowerOfTwoCurves) {
    struct Case {
        const char* what;
        Array a, b;
        float from, to;
    };
    const Case cases[] = {
        {"unit domain", curveOf({{0, 0}, {1, 1}}), curveOf({{0, 1}, {1, 0}}), 0, 1},
        {"two crossings", curveOf({{0, 0.1f}, {0.5f, 0.9f}, {1, 0.1f}}), curveOf({{0, 0.5f}, {1, 0.5f}}), 0,
         1},
        {"envelope domain", curveOf({{0, 0}, {64, 1}, {128, 0}}, Envelope),
         curveOf({{0, 0.5f}, {128, 0.5f}}, Envelope), 0, 128},
    };
    for (const Case& c : cases) {
        for (bool upper : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (upper ? " upper" : " lower"));
            Array result = c.a;
            ktest::LogCapture log;
            result.combineWith(c.b, upper);
            // Makes sure the crossings were found; otherwise the curve would have been left as it
            // was.
            EXPECT_FALSE(log.contains("number of crossings: 0")) << log.joined();
            float worst = 0;
            for (int i = 0; i < 1000; ++i) {
                const float x = c.from + (c.to - c.from) * static_cast<float>(i) / 999.0f;
                const float ya = c.a.evaluateAtX(x, true), yb = c.b.evaluateAtX(x, true);
                // The expected value is taken point by point from the untouched inputs. The
                // triangle, for example, crosses the flat 0.5 line at x 0.25 and 0.75, so the
                // upper result follows the triangle between those and the line outside them.
                const float want = upper ? std::max(ya, yb) : std::min(ya, yb);
                worst = std::max(worst, std::abs(result.evaluateAtX(x, true) - want));
            }
            EXPECT_LT(worst, 1e-4f);
        }
    }
}

TEST(UnoSplineArray, CombineWithoutCrossingLeavesTheCurve) {
    const Array below = curveOf({{0, 0.1f}, {1, 0.2f}});
    const Array above = curveOf({{0, 0.5f}, {1, 0.6f}});
    for (bool upper : {true, false}) {
        Array curve = below;
        ktest::LogCapture log;
        // The other curve is higher all the way along, yet even with upper set the edited curve
        // must stay byte for byte: without a crossing there is no swap.
        curve.combineWith(above, upper);
        EXPECT_EQ(std::memcmp(&curve, &below, sizeof(Array)), 0);
        EXPECT_TRUE(log.contains("number of crossings: 0, starts above? 0")) << log.joined();
    }
}

} // namespace spline_edit_test
