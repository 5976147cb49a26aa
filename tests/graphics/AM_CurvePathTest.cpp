// Curve flattening, bridges, the cubic solver, clipping, path reduction, nearest points and the
// context's curve strokes and fills.
#include "graphics/AM_CurvePath.h"

#include "graphics/AM_Context.h"
#include "graphics/PngWriter.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace curvepathtest {

AM_BezierSegment curve(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3) {
    return {x0, y0, x1, y1, x2, y2, x3, y3};
}
// Puts the control points at one and two thirds of the way, so the cubic runs straight at even
// speed: from (0, 0) to (30, 0) they lie at x = 10 and x = 20.
AM_BezierSegment line(float x0, float y0, float x3, float y3) {
    return {x0, y0, x0 + (x3 - x0) / 3, y0 + (y3 - y0) / 3, x3 - (x3 - x0) / 3, y3 - (y3 - y0) / 3, x3, y3};
}

TEST(AM_CurvePath, FlatteningCountsFollowTheChord) {
    const struct {
        float chord;
        std::size_t points;
    } cases[] = {{10, 5}, {100, 30}, {2000, 256}};
    for (const auto& c : cases) {
        std::vector<AM_Point> out;
        AM_flattenBezierPath(out, {curve(0, 0, 0, c.chord / 2, c.chord, c.chord / 2, c.chord, 0)});
        EXPECT_EQ(out.size(), c.points) << c.chord;
        EXPECT_FLOAT_EQ(out.front().x, 0);
    }
    std::vector<AM_Point> five;
    AM_flattenBezierPath(five, {curve(0, 0, 0, 8, 10, 8, 10, 0)});
    // Five points fall at t = 0, 0.25, 0.5, 0.75 and 1, so index 2 is the middle: (0 + 3 * 0 + 3 *
    // 10 + 10) / 8 = 5.
    EXPECT_FLOAT_EQ(five[2].x, 5.0f) << "t = 0.5";
    EXPECT_FLOAT_EQ(five[4].x, 10.0f) << "t = 1";
}

TEST(AM_CurvePath, AnArchWithEqualEndHeightsIsACurveAndBridgesStayStraight) {
    std::vector<AM_Point> out;
    // Both ends have y = 0, so a flatness test on the end points alone would take this for a line.
    // The height comes from the control points: (3 * 50 + 3 * 50) / 8 = 37.5.
    AM_flattenBezierPath(out, {curve(0, 0, 0, 50, 100, 50, 100, 0)});
    ASSERT_EQ(out.size(), 30u);
    const auto top = std::max_element(out.begin(), out.end(), [](auto& a, auto& b) { return a.y < b.y; });
    EXPECT_NEAR(top->y, 37.5f, 0.1f) << "the arch's height at t = 0.5";
    std::vector<AM_Point> straight;
    // The lines share their joints and the last one has no length, so it adds no point: (0, 0),
    // (100, 0) and (130, 40) remain.
    AM_flattenBezierPath(straight, {line(0, 0, 100, 0), line(100, 0, 130, 40), line(130, 40, 130, 40)});
    EXPECT_EQ(straight.size(), 3u);
    AM_flattenBezierPath(straight, {line(0, 0, 1, 1)}); // joins at a point it does not end on
    EXPECT_EQ(straight.size(), 5u);
}

TEST(AM_CurvePath, BridgesCloseGapsOnly) {
    // The first joint meets at x = 20 and gets nothing; the hole from 20 to 30 gets a straight
    // segment at index 2, which moves the last line to index 3.
    AM_BezierPath path{line(0, 0, 10, 0), line(10, 0, 20, 0), line(30, 0, 40, 0)};
    AM_bridgeCurveGaps(path);
    ASSERT_EQ(path.size(), 4u);
    EXPECT_FLOAT_EQ(path[2].x0, 20);
    EXPECT_FLOAT_EQ(path[2].x3, 30);
    EXPECT_TRUE(AM_isStraightSegment(path[2]));
}

TEST(AM_CurvePath, CubicSolverFindsRealRootsOfEachForm) {
    const struct {
        const char* name;
        float a, b, c, d;
        std::vector<float> roots;
    } cases[] = {
        {"three roots", 1, -6, 11, -6, {1, 2, 3}}, {"tiny cubic term: linear", 0.0005f, 0, 2, -4, {2}},
        {"quadratic", 0, 1, -3, 2, {1, 2}},        {"quadratic without real roots", 0, 1, 0, 1, {}},
        {"one real root", 1, 0, 0, -8, {2}},       {"constant", 0, 0, 0, 5, {}},
    };
    for (const auto& c : cases) {
        float roots[3];
        const int n = AM_solveCubic(c.a, c.b, c.c, c.d, roots);
        ASSERT_EQ(n, static_cast<int>(c.roots.size())) << c.name;
        std::vector<float> found(roots, roots + n);
        // Sorting keeps the test independent of the order in which roots are returned. The
        // tolerance matters for the tiny cubic term: solved as a full cubic the root would be
        // about 1.998, while 2 shows that the term was dropped.
        std::sort(found.begin(), found.end());
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(found[i], c.roots[i], 1e-3) << c.name;
    }
}

TEST(AM_CurvePath, ClippingKeepsTheInsidePartEndingOnTheEdge) {
    // A square 0..100 in the y-down plane, listed so that its inside lies on the clip's inner side.
    const std::vector<AM_Point> square{{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    AM_BezierPath path{curve(50, 50, 100, 50, 150, 60, 200, 50)};
    AM_clipCurveToPolygon(path, square);
    ASSERT_EQ(path.size(), 1u);
    EXPECT_FLOAT_EQ(path[0].x0, 50);
    // The curve starts inside and leaves through the edge x = 100; the piece beyond is dropped and
    // the new end lies on that edge, give or take 0.05.
    EXPECT_NEAR(path[0].x3, 100.0f, 0.05f);
    AM_BezierPath outside{line(150, 50, 200, 50)};
    AM_clipCurveToPolygon(outside, square);
    EXPECT_TRUE(outside.empty());
    AM_BezierPath inside{curve(10, 10, 30, 80, 60, 80, 90, 10)};
    AM_clipCurveToPolygon(inside, square);
    EXPECT_EQ(inside.size(), 1u);
}

TEST(AM_CurvePath, ReducePathKeepsEndsAndCorners) {
    std::vector<AM_Point> row{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}};
    AM_reducePoints(row, 0.125f, 0);
    ASSERT_EQ(row.size(), 2u);
    EXPECT_FLOAT_EQ(row[1].x, 4);
    std::vector<AM_Point> corner{{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}};
    AM_reducePoints(corner, 0.125f, 0);
    ASSERT_EQ(corner.size(), 3u);
    EXPECT_FLOAT_EQ(corner[1].x, 10);
    EXPECT_FLOAT_EQ(corner[1].y, 0);
    std::vector<AM_Point> empty;
    AM_reducePoints(empty, 0.125f, 0);
    EXPECT_TRUE(empty.empty());
    std::vector<AM_Point> single{{3, 4}}; // the pass writes two points: never past a list of one
    AM_reducePoints(single, 0.125f, 0);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_FLOAT_EQ(single[0].x, 3);
}

TEST(AM_CurvePath, NearestPointGivesTheSegmentsThatMeetThere) {
    const std::vector<AM_Point> path{{0, 0}, {10, 0}, {10, 10}};
    AM_Point out[4];
    int count = -1;
    // The path point nearest to (11, 1) is the corner (10, 0), where two segments meet, so out
    // begins with the point before it, the corner and the point after it.
    AM_nearestPointOnPath({11, 1}, path.data(), 3, out, &count);
    ASSERT_EQ(count, 2);
    EXPECT_FLOAT_EQ(out[0].x, 0);
    EXPECT_FLOAT_EQ(out[1].x, 10);
    EXPECT_FLOAT_EQ(out[2].y, 10);
    AM_nearestPointOnPath({-3, 0}, path.data(), 3, out, &count);
    EXPECT_EQ(count, 1);
    EXPECT_FLOAT_EQ(out[1].x, 10);
    AM_nearestPointOnPath({10, 12}, path.data(), 3, out, &count);
    EXPECT_EQ(count, 1);
    EXPECT_FLOAT_EQ(out[0].y, 10);

    ktest::LogCapture log;
    AM_nearestPointOnPath({0, 0}, nullptr, 3, out, &count);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(log.contains("NULL? Why would you do that?!"));
    AM_nearestPointOnPath({0, 0}, path.data(), 0, out, &count);
    EXPECT_TRUE(log.contains("numberOfPointsInPath = 0? Why would you do that?!"));
    // Both bad calls log this message besides their own, and one capture spans them, hence 2.
    EXPECT_EQ(log.count("no points in path found!"), 2);
}

TEST(AM_CurvePath, StrokeCurveClippedKeepsOnePointOutsideEachSide) {
    AM_Context c;
    c.resize(100, 60);
    c.setColourHex(0xFFFFFFFF);
    // The clip covers columns 20 to 79, so those two, summed below, are the outermost that can be
    // painted.
    c.setClipRect({20, 0, 60, 60});
    // A wave running far beyond both sides of the clip.
    c.strokeCurveClipped({curve(-200, 30, 0, -20, 100, 80, 300, 30)}, 2.0f, false);
    double left = 0, right = 0;
    // A pixel's top byte is its alpha; a sum above 255 means more than one fully covered pixel's
    // worth in that column.
    for (int y = 0; y < 60; ++y) {
        left += c.getPixels()[y * 100 + 20] >> 24;
        right += c.getPixels()[y * 100 + 79] >> 24;
    }
    EXPECT_GT(left, 255.0) << "the stroke reaches the clip's left edge";
    EXPECT_GT(right, 255.0) << "and its right edge";
    ktest::writePng("stroke_curve_clipped", c);
}

TEST(AM_CurvePath, FillCurveOfFourArcsCoversTheCircle) {
    AM_Context c;
    c.resize(120, 120);
    c.setColourHex(0xFFFFFFFF);
    // 0.5522847 is 4 / 3 * (sqrt(2) - 1), the control point distance, in radii, at which a cubic
    // closely follows a quarter circle; here k is about 27.6.
    const float r = 50, k = 0.5522847f * r, cx = 60, cy = 60;
    c.fillCurve({curve(cx + r, cy, cx + r, cy + k, cx + k, cy + r, cx, cy + r),
                 curve(cx, cy + r, cx - k, cy + r, cx - r, cy + k, cx - r, cy),
                 curve(cx - r, cy, cx - r, cy - k, cx - k, cy - r, cx, cy - r),
                 curve(cx, cy - r, cx + k, cy - r, cx + r, cy - k, cx + r, cy)});
    double area = 0;
    // Alpha as a fraction counts edge pixels in part, so the sum approximates the area: about
    // 7854, with 79 allowed either way.
    for (int i = 0; i < 120 * 120; ++i)
        area += (c.getPixels()[i] >> 24) / 255.0;
    const double expected = std::numbers::pi * r * r;
    EXPECT_NEAR(area, expected, 0.01 * expected);
    ktest::writePng("fill_curve_circle", c);
}

} // namespace curvepathtest
