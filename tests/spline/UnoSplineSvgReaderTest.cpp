/*
 * Feeds coordinate pairs, laid out like the cubic segments of an SVG path, to the functions that
 * turn them into curve points and scale such points. A path is one start pair followed by groups
 * of three: two control points and an end point. addSvgPathPoints stores the controls as handles
 * in fractions of the segment's box and inserts the points by x. normalizeSvgPoints works on
 * points already in a curve, divides them by the drawing height and turns y over.
 */
#include "spline/UnoSplineSvgReader.h"
#include "spline/UnoSplineArray.h"

#include "SplineTestCurves.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using UnoSpline::Array;
using UnoSpline::Vec2;

namespace {

void expectPairNear(Vec2 got, Vec2 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 1e-6) << what;
    EXPECT_NEAR(got.y, want.y, 1e-6) << what;
}

// xy is in drawing units, iv and ov are fractions of the box between neighbouring points.
struct ReadPoint {
    Vec2 xy, iv, ov;
};

} // namespace

TEST(UnoSplineSvgReader, PathPairsBecomePointsWithBoxFractions) {
    // The marker fills both coordinates of a pair; a segment that ends in it is dropped and
    // logged.
    const Vec2 brk{UnoSpline::kSvgPathBreak, UnoSpline::kSvgPathBreak};
    struct Case {
        const char* name;
        std::vector<Vec2> pairs;
        std::vector<ReadPoint> points;
        int breaksLogged;
    };
    const Vec2 mid{0.5f, 0.5f}, third{1.0f / 3.0f, 1.0f / 3.0f};
    // In the first case the control (2, 10) lies 2 of 10 along x and 0 along y, so the out-handle
    // is (0.2, 0), and (10, 5) gives the in-handle (1, 0.5). The second path runs right to left,
    // so its points come out reversed. A side without a segment keeps its default, mid for in and
    // third for out. Three pairs yield the first point but no segment, and fewer yield nothing.
    const Case cases[] = {
        {"one segment",
         {{0, 10}, {2, 10}, {10, 5}, {10, 0}},
         {{{0, 10}, mid, {0.2f, 0.0f}}, {{10, 0}, {1.0f, 0.5f}, third}},
         0},
        {"two segments, inserted by x",
         {{10, 0}, {10, 0}, {5, 0}, {5, 10}, {5, 10}, {0, 8}, {0, 0}},
         {{{0, 0}, {1.0f, 0.2f}, third}, {{5, 10}, {1.0f, 0.0f}, {0.0f, 0.0f}}, {{10, 0}, mid, {0.0f, 0.0f}}},
         0},
        {"exactly three pairs: the first alone", {{3, 4}, {5, 6}, {7, 8}}, {{{3, 4}, mid, third}}, 0},
        {"a partial segment after a whole one",
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {9, 9}, {8, 8}},
         {{{0, 0}, mid, third}, {{3, 3}, {2.0f / 3.0f, 2.0f / 3.0f}, third}},
         0},
        {"two pairs", {{0, 0}, {1, 1}}, {}, 0},
        {"one pair", {{4, 4}}, {}, 0},
        {"nothing", {}, {}, 0},
        {"a segment into the break marker",
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, brk},
         {{{0, 0}, mid, third}, {{3, 3}, {2.0f / 3.0f, 2.0f / 3.0f}, third}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ktest::LogCapture log;
        Array curve;
        UnoSpline::addSvgPathPoints(curve, c.pairs.data(), c.pairs.size());
        ASSERT_EQ(curve.numPoints, static_cast<int>(c.points.size()));
        for (int i = 0; i < curve.numPoints; ++i) {
            const ReadPoint& want = c.points[static_cast<std::size_t>(i)];
            expectPairNear(curve.points[i].XY, want.xy, "XY");
            expectPairNear(curve.points[i].IV, want.iv, "IV");
            expectPairNear(curve.points[i].OV, want.ov, "OV");
            EXPECT_EQ(curve.points[i].getIndexUnsorted(), i);
        }
        EXPECT_EQ(log.count("got an end of path, ignoring"), c.breaksLogged);
    }
}

TEST(UnoSplineSvgReader, PointsPastTheCapacityAreDropped) {
    std::vector<Vec2> pairs{{0, 0}};
    // One start and 300 segments ask for 301 points, at x 0 to 300.
    for (int k = 1; k <= 300; ++k) {
        const float x = static_cast<float>(k);
        pairs.insert(pairs.end(), {{x - 0.6f, 1}, {x - 0.3f, 2}, {x, static_cast<float>(k % 7)}});
    }
    Array curve;
    UnoSpline::addSvgPathPoints(curve, pairs.data(), pairs.size());
    // The points kept are the first ones, so x equals the position; later points are dropped and
    // do not replace earlier ones.
    ASSERT_EQ(curve.numPoints, Array::kMaxPoints);
    for (int i = 0; i < curve.numPoints; ++i)
        EXPECT_FLOAT_EQ(curve.points[i].XY.x, static_cast<float>(i));
}

TEST(UnoSplineSvgReader, NormalizesTheActiveRangeByTheDrawingHeight) {
    Array curve = ktest::curveOf({{0, 36}, {18, 9}, {36, 0}});
    ktest::LogCapture log;
    ASSERT_TRUE(UnoSpline::normalizeSvgPoints(curve, 36.0f));
    // Both axes are divided by 36 and y is turned over, so (18, 9) becomes 0.5 and 1 - 0.25 =
    // 0.75.
    EXPECT_EQ(ktest::pointsOf(curve), (std::vector<ktest::XY>{{0.0f, 0.0f}, {0.5f, 0.75f}, {1.0f, 1.0f}}));
    EXPECT_TRUE(log.contains("18.00 9.00 -> 0.50 0.75"));

    // Only position 1 is in the range, so the two ends keep their drawing units.
    Array ranged = ktest::curveOf({{0, 36}, {18, 9}, {36, 0}});
    ranged.rangeStart = 1;
    ranged.rangeEnd = 1;
    ASSERT_TRUE(UnoSpline::normalizeSvgPoints(ranged, 36.0f));
    EXPECT_EQ(ktest::pointsOf(ranged), (std::vector<ktest::XY>{{0.0f, 36.0f}, {0.5f, 0.75f}, {36.0f, 0.0f}}));

    // A height that is zero, negative or not finite is refused before the points change.
    for (float height :
         {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        Array c = ktest::curveOf({{0, 36}, {36, 0}});
        EXPECT_FALSE(UnoSpline::normalizeSvgPoints(c, height)) << height;
        EXPECT_EQ(ktest::pointsOf(c), (std::vector<ktest::XY>{{0.0f, 36.0f}, {36.0f, 0.0f}}));
    }
    // The height is valid here, but 3e38 / 1e-3 is more than a float can hold. Point 0 alone would
    // have become (0, 1); it stays at (0, 0), so a refusal leaves no half-scaled curve.
    Array huge = ktest::curveOf({{0, 0}, {3e38f, 1}});
    EXPECT_FALSE(UnoSpline::normalizeSvgPoints(huge, 1e-3f));
    EXPECT_EQ(ktest::pointsOf(huge), (std::vector<ktest::XY>{{0.0f, 0.0f}, {3e38f, 1.0f}}));
}
