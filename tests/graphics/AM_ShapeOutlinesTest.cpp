// The outline builders: rounded rectangle corner counts and order, the hexagon-ended rectangle in
// both forms and both point orders, the star and the rotating triangle, and the splitting of cubic
// paths at a polygon's edges.
#include "graphics/AM_ShapeOutlines.h"
#include "graphics/AM_CurveSplit.h"
#include "graphics/AM_ShapeHexaRect.h"
#include "graphics/AM_ShapeRotateTri.h"
#include "graphics/AM_ShapeStar.h"
#include "graphics/SvgTestOwner.h"
#include "support/LogCapture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace shapeoutlinestest {

TEST(AM_ShapeOutlines, RoundRectPointsPerCorner) {
    const struct {
        float radius;
        int count;
    } cases[] = {{1.5f, 4}, {0.0f, 4}, {2.0f, 8}, {10.0f, 40}, {63.9f, 252}, {100.0f, 252}};
    AM_Point points[kAM_RoundRectOutlineMax];
    for (const auto& c : cases)
        EXPECT_EQ(AM_makeRoundRectOutline(points, {0, 0, 300, 300}, c.radius), c.count) << c.radius;
}

TEST(AM_ShapeOutlines, RoundRectRunsClockwiseFromTheLeftEndOfTheTopLeftArc) {
    AM_Point p[kAM_RoundRectOutlineMax];
    const float x = 10, y = 20, w = 100, h = 60, r = 10;
    ASSERT_EQ(AM_makeRoundRectOutline(p, {x, y, w, h}, r), 40);
    auto near = [](AM_Point a, float ex, float ey) {
        return std::fabs(a.x - ex) < 1e-4f && std::fabs(a.y - ey) < 1e-4f;
    };
    EXPECT_TRUE(near(p[0], x, y + r));
    EXPECT_TRUE(near(p[9], x + r, y));      // top-left arc ends on the top edge
    EXPECT_TRUE(near(p[10], x + w - r, y)); // top-right starts there
    EXPECT_TRUE(near(p[19], x + w, y + r));
    EXPECT_TRUE(near(p[20], x + w, y + h - r)); // bottom-right
    EXPECT_TRUE(near(p[29], x + w - r, y + h));
    EXPECT_TRUE(near(p[30], x + r, y + h)); // bottom-left
    EXPECT_TRUE(near(p[39], x, y + h - r));
    double area = 0; // positive shoelace sum with y down: clockwise on screen
    for (int i = 0; i < 40; ++i)
        area += p[i].x * p[(i + 1) % 40].y - p[(i + 1) % 40].x * p[i].y;
    EXPECT_GT(area, 0.0);
    // Every arc point lies on its corner circle.
    for (int j = 0; j < 10; ++j)
        EXPECT_NEAR(std::hypot(p[j].x - (x + r), p[j].y - (y + r)), r, 1e-4f);
}

TEST(AM_ShapeOutlines, HexaRectHexagonAndCutForms) {
    ktest::ShapeOwner owner;
    AM_ShapeHexaRect hexa(&owner, 0);
    AM_Point p[10];
    const AM_Rect rect = {10, 5, 100, 40};
    // hexOut 0: the left vertex lies left of the rectangle: each corner twice.
    ASSERT_EQ(hexa.makeOutline(p, rect, 0, 0, 10), 8);
    const AM_Point corners[8] = {{10, 5},   {110, 5}, {110, 5}, {110, 45},
                                 {110, 45}, {10, 45}, {10, 45}, {10, 5}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(p[i].x, corners[i].x, 1e-4f) << i;
        EXPECT_NEAR(p[i].y, corners[i].y, 1e-4f) << i;
    }
    EXPECT_NEAR(p[8].x, 10, 1e-4f); // TL once more
    hexa.hexOut = 20;
    ASSERT_EQ(hexa.makeOutline(p, rect, 0, 0, 10), 6);
    const float vx = 10 + 20 - 20 * std::tan(std::numbers::pi_v<float> / 6); // 8.45 right of x
    EXPECT_NEAR(p[5].x, 10 + 8.45f, 0.01f);
    EXPECT_NEAR(p[5].x, vx, 1e-3f);
    EXPECT_NEAR(p[5].y, 25, 1e-4f);
    EXPECT_NEAR(p[2].x, 110 + (10 - vx), 1e-3f); // W mirrors V
    EXPECT_NEAR(p[0].x, 30, 1e-4f);
    EXPECT_NEAR(p[1].x, 90, 1e-4f);
    EXPECT_EQ(hexa.makeOutline(p, rect, 0, 0, 5), 0) << "too small a buffer";
    // A cut that reaches the sides: eight points, the slanted edges ending on the sides.
    hexa.hexOut = 5;
    ASSERT_EQ(hexa.makeOutline(p, rect, 0, 0, 10), 8);
    EXPECT_NEAR(p[7].x, 10, 1e-4f); // left-upper on the left side
    EXPECT_NEAR(p[7].y, 5 + 5 / std::tan(std::numbers::pi_v<float> / 6), 1e-3f);
}

TEST(AM_ShapeOutlines, HexaRectOutlineForClippingWorksInsetByOne) {
    std::vector<AM_Point> list = {{-1, -1}};
    EXPECT_EQ(AM_makeHexaRectOutline(list, 0.0f, {0, 0, 102, 42}), 0);
    EXPECT_EQ(AM_makeHexaRectOutline(list, -3.0f, {0, 0, 102, 42}), 0);
    EXPECT_EQ(list.size(), 1u);
    ASSERT_EQ(AM_ShapeHexaRect::intersectRay(list, 20.0f, {0, 0, 102, 42}), 6);
    ASSERT_EQ(list.size(), 7u); // appended
    // TL, V, BL, BR, W, TR of the rectangle (1, 1, 100, 40).
    const float v = 1 + 20 - 20 * std::tan(std::numbers::pi_v<float> / 6);
    const AM_Point want[6] = {{21, 1}, {v, 21}, {21, 41}, {81, 41}, {101 + 1 - v, 21}, {81, 1}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(list[i + 1].x, want[i].x, 1e-3f) << i;
        EXPECT_NEAR(list[i + 1].y, want[i].y, 1e-3f) << i;
    }
    list.clear();
    ASSERT_EQ(AM_makeHexaRectOutline(list, 1.0f, {0, 0, 102, 42}), 8);
    EXPECT_NEAR(list[0].x, 1, 1e-4f); // left-upper first, TL last
    EXPECT_NEAR(list[7].x, 2, 1e-4f);
    EXPECT_NEAR(list[7].y, 1, 1e-4f);
}

TEST(AM_ShapeOutlines, HexaRectWithoutHeightLogsTheMissedCrossing) {
    ktest::LogCapture log;
    std::vector<AM_Point> list;
    // Two wide, inset by one: the middle line shrinks to a point that no cut line can cross.
    AM_makeHexaRectOutline(list, 10.0f, {0, 0, 2, 2});
    EXPECT_TRUE(log.contains("AM_ShapeHexaRect !vec2RayIntersect"));
}

TEST(AM_ShapeOutlines, RegularStarAndItsCapacity) {
    ktest::ShapeOwner owner;
    AM_ShapeStar star(&owner, 0);
    AM_Point p[32];
    const AM_Rect rect = {0, 0, 80, 60};
    ASSERT_EQ(star.makeOutline(p, rect, 0.5f, 0, 32), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(std::hypot(p[i].x - 40, p[i].y - 30), 40, 1e-3f) << i;
        const float a = static_cast<float>(i) * 2 * std::numbers::pi_v<float> / 5;
        EXPECT_NEAR(p[i].x, 40 + 40 * std::cos(a), 1e-3f) << i;
    }
    EXPECT_EQ(star.makeOutline(p, rect, 0.5f, 0, 4), 0) << "numEdges above the capacity";
    EXPECT_EQ(star.makeOutline(p, rect, 0.5f, 0, 5), 0) << "the points must fit below the capacity";
    // Rounded and bowed: every point stays within the circle.
    star.params[AM_ShapeStar::kCornerRadius] = 20;
    star.params[AM_ShapeStar::kEdgeBow] = 60;
    star.params[AM_ShapeStar::kNumEdges] = 7;
    AM_Point many[AM_ShapeStar::kMaxPoints];
    const int n = star.makeOutline(many, rect, 0, 0, AM_ShapeStar::kMaxPoints);
    EXPECT_EQ(n, 7 * 20);
    for (int i = 0; i < n; ++i) {
        EXPECT_TRUE(std::isfinite(many[i].x) && std::isfinite(many[i].y)) << i;
        EXPECT_LE(std::hypot(many[i].x - 40, many[i].y - 30), 40.01f) << i;
    }
}

TEST(AM_ShapeOutlines, StarEdgeAlongTheMiddleDirectionStaysStraight) {
    // A sweep that ends the corner arc exactly on the edge's middle direction: the bow has no
    // centre there, so the edge is drawn straight instead of at an infinite radius.
    // Four corners with bow 5: the sweep is 5 pi / 2, one turn more than the corner angle, so the
    // last arc point of every corner lies along its edge's middle direction.
    AM_Point p[128];
    const int n = AM_makeStarOutline(p, 128, {50, 50}, 40, 10, 5.0f, 0.0f, 4);
    EXPECT_EQ(n, 4 * 10) << "arc points only";
    for (int i = 0; i < n; ++i)
        EXPECT_LE(std::hypot(p[i].x - 50, p[i].y - 50), 40.01f) << i;
    // A bow a little away from that direction is still drawn.
    EXPECT_EQ(AM_makeStarOutline(p, 128, {50, 50}, 40, 10, 4.0f, 0.0f, 4), 4 * 20);
}

TEST(AM_ShapeOutlines, RotatingTrianglePointsUpAtTheMiddle) {
    ktest::ShapeOwner owner;
    AM_ShapeRotateTri tri(&owner, 0);
    AM_Point p[4];
    ASSERT_EQ(tri.makeOutline(p, {0, 0, 100, 100}, 0.5f, 0, 4), 3);
    EXPECT_NEAR(p[1].x, 50, 1e-3f);
    EXPECT_NEAR(p[1].y, 50 - 35, 1e-3f); // tip at 70 % of half the width, straight up
    EXPECT_NEAR(p[0].y, p[2].y, 1e-3f);
    EXPECT_NEAR(p[0].x + p[2].x, 100, 1e-3f);
    EXPECT_GT(p[0].y, p[1].y);
    EXPECT_NEAR(p[3].x, p[2].x, 0);
    EXPECT_EQ(tri.makeOutline(p, {0, 0, 100, 100}, 0.5f, 0, 2), 0);
    // At the ends it turns by minAngle and maxAngle.
    tri.makeOutline(p, {0, 0, 100, 100}, 1.0f, 0, 4);
    EXPECT_NEAR(p[1].x, 50 + 35 * std::sin(150 * std::numbers::pi_v<float> / 180), 1e-3f);
}

AM_BezierSegment straight(float x0, float y0, float x3, float y3) {
    return {x0, y0, x0 + (x3 - x0) / 3, y0 + (y3 - y0) / 3, x0 + 2 * (x3 - x0) / 3, y0 + 2 * (y3 - y0) / 3,
            x3, y3};
}

AM_Point at(const AM_BezierSegment& s, float t) {
    const UnoSpline::Vec2 v = s.pointAt(t);
    return {v.x, v.y};
}

// Distance of p from the curve: dense sampling, then a golden-section search around the best.
float distanceToCurve(const AM_BezierSegment& s, AM_Point p) {
    auto distance = [&](double t) {
        const AM_Point q = at(s, static_cast<float>(t));
        return std::hypot(q.x - p.x, q.y - p.y);
    };
    constexpr int kSteps = 4000;
    int best = 0;
    for (int i = 1; i <= kSteps; ++i)
        if (distance(static_cast<double>(i) / kSteps) < distance(static_cast<double>(best) / kSteps))
            best = i;
    double lo = std::max(0.0, (best - 1.0) / kSteps), hi = std::min(1.0, (best + 1.0) / kSteps);
    for (int k = 0; k < 60; ++k) {
        const double a = lo + (hi - lo) * 0.382, b = lo + (hi - lo) * 0.618;
        if (distance(a) < distance(b))
            hi = b;
        else
            lo = a;
    }
    return distance(0.5 * (lo + hi));
}

TEST(AM_CurveSplit, PiecesMeetOnTheEdgesAndFollowTheCurve) {
    const std::vector<AM_Point> square = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    // Wholly inside: unchanged.
    std::vector<AM_BezierSegment> inside = {{10, 10, 30, 80, 60, 20, 90, 90}};
    const AM_BezierSegment original = inside[0];
    EXPECT_EQ(AM_splitCurvesAtPolygon(inside, square), 0);
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0].x1, original.x1);
    // A straight cubic crossing the right edge: two pieces meeting on x = 100.
    std::vector<AM_BezierSegment> one = {straight(50, 40, 150, 60)};
    EXPECT_EQ(AM_splitCurvesAtPolygon(one, square), 1);
    ASSERT_EQ(one.size(), 2u);
    EXPECT_NEAR(one[0].x3, 100, 1e-4f);
    EXPECT_NEAR(one[0].y3, 50, 1e-4f);
    EXPECT_EQ(one[0].x3, one[1].x0);
    EXPECT_EQ(one[0].y3, one[1].y0);
    EXPECT_EQ(one[0].x0, 50);
    EXPECT_EQ(one[1].x3, 150);
    // Entering and leaving: three pieces.
    std::vector<AM_BezierSegment> through = {straight(-50, 30, 150, 70)};
    EXPECT_EQ(AM_splitCurvesAtPolygon(through, square), 2);
    ASSERT_EQ(through.size(), 3u);
    EXPECT_NEAR(through[0].x3, 0, 1e-4f);
    EXPECT_NEAR(through[1].x3, 100, 1e-4f);
    EXPECT_TRUE(AM_isInsidePolygon(at(through[1], 0.5f), square));
    EXPECT_FALSE(AM_isInsidePolygon(at(through[0], 0.5f), square));
    EXPECT_FALSE(AM_isInsidePolygon(at(through[2], 0.5f), square));
    // A real curve over a hexagon outline: the pieces trace the original.
    std::vector<AM_Point> hexagon;
    AM_makeHexaRectOutline(hexagon, 25.0f, {0, 0, 102, 102});
    const AM_BezierSegment curve = {-10, 90, 30, -80, 80, 180, 115, 10};
    std::vector<AM_BezierSegment> pieces = {curve};
    const int splits = AM_splitCurvesAtPolygon(pieces, hexagon);
    EXPECT_GE(splits, 2);
    ASSERT_EQ(pieces.size(), static_cast<std::size_t>(splits) + 1);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i + 1 < pieces.size()) {
            EXPECT_EQ(pieces[i].x3, pieces[i + 1].x0);
            EXPECT_EQ(pieces[i].y3, pieces[i + 1].y0);
        }
        for (float t : {0.1f, 0.37f, 0.5f, 0.81f})
            EXPECT_LT(distanceToCurve(curve, at(pieces[i], t)), 2e-3f) << i;
    }
}

TEST(AM_CurveSplit, SeparatorsAndTouchesAreLeftAlone) {
    const std::vector<AM_Point> square = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    std::vector<AM_BezierSegment> path = {
        {kAM_PointSeparator, kAM_PointSeparator, 0, 0, 0, 0, 0, 0},
        {20, 50, 40, 0, 60, 0, 80, 50}, // apex at y = 12.5: inside
        straight(20, 100, 80, 100),     // along the bottom edge
    };
    EXPECT_EQ(AM_splitCurvesAtPolygon(path, square), 0);
    EXPECT_EQ(path.size(), 3u);
    EXPECT_EQ(AM_splitCurvesAtPolygon(path, {}), 0);
}

} // namespace shapeoutlinestest
