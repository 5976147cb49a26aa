/*
 * Checks the conversion between curve coordinates and screen pixels, and the hit tests built on
 * it. The mapping divides x by the curve's x extent, stretches the part between rangeLow and
 * rangeHigh over the width, and flips y so that 1 is at the top. hitTest gathers hits on points,
 * segments, handles and morph vectors in one CurveHit, while hitSegment and hitHandle ask for one
 * kind. The curve is read through a pointer, so changed points or flags show in the next call.
 */
#include "spline/CurveViewMapping.h"

#include "SplineTestCurves.h"

#include <gtest/gtest.h>

namespace spline_mapping_test {

using namespace UnoSpline;
using ktest::curveOf;

namespace {

// Area 200 x 100 at (10, 20): curve x 0..1 maps to 10..210, y 1..0 to 20..120.
CurveViewMapping mappingOf(Array& curve) {
    CurveViewMapping m;
    m.x = 10;
    m.y = 20;
    m.width = 200;
    m.height = 100;
    m.rangeHigh = 1;
    m.rangeLow = 0;
    // The mapping keeps the address, so the caller's curve has to outlive it.
    m.curve = &curve;
    return m;
}

} // namespace

TEST(CurveViewMapping, MapsCurveToScreenAndBackWithTheVisibleRange) {
    Array curve = curveOf({{0, 0}, {0.5f, 1}, {2, 0}}); // x extent 2
    CurveViewMapping m = mappingOf(curve);
    m.rangeLow = 0.25f;
    m.rangeHigh = 0.75f;
    // x 1 is 0.5 of the extent 2, the middle of the visible 0.25..0.75, hence 10 + 100 = 110. The
    // range does not touch y: 0.25 lies 75 px below the top, at 95.
    const Vec2 p = m.toScreen({1.0f, 0.25f});
    EXPECT_FLOAT_EQ(p.x, 110.0f);
    EXPECT_FLOAT_EQ(p.y, 95.0f);
    const Vec2 c = m.toCurve(p);
    EXPECT_FLOAT_EQ(c.x, 1.0f);
    EXPECT_FLOAT_EQ(c.y, 0.25f);
    EXPECT_FLOAT_EQ(m.toScreen({0.5f, 1}).x, 10.0f);
}

TEST(CurveViewMapping, HitTestFindsPointsSegmentsAndNothingOutside) {
    Array tent = curveOf({{0, 0}, {0.5f, 1}, {1, 0}});
    Array close = curveOf({{0, 0}, {0.5f, 0.5f}, {0.52f, 0.5f}, {1, 0}}); // screen x 110 and 114
    Array steep = curveOf({{0, 0}, {0.5f, 0}, {0.501f, 1}, {1, 1}});
    struct Case {
        const char* what;
        Array* curve;
        Vec2 p;
        int point;
        int segmentStart, segmentEnd;
    };
    // Segment distance is taken along an axis, not perpendicular: at screen x 60 the tent is at y
    // 70, so y 74 is 4 px off and misses, although the slanted line itself passes within 3 px. The
    // steep segment is hit sideways, about 2 px away at y 70. (5, 120) is 5 px from the first
    // point but left of the area, which starts at x 10.
    const Case cases[] = {
        {"a point within 10 px", &tent, {112, 26}, 1, -1, -1},
        {"a point just beyond 10 px", &tent, {110, 30.5f}, -1, -1, -1},
        {"equally near: the earlier point", &close, {112, 70}, 1, 1, 2},
        {"strictly nearer: the later point", &close, {113, 70}, 2, 1, 2},
        {"a segment within 3 px", &tent, {60, 72}, -1, 0, 1},
        {"a segment 4 px away", &tent, {60, 74}, -1, -1, -1},
        {"the second segment", &tent, {160, 71}, -1, 1, 2},
        {"a steep segment through its y", &steep, {112, 70}, -1, 1, 2},
        {"outside the area next to a point", &tent, {5, 120}, -1, -1, -1},
        {"outside below the area", &tent, {110, 125}, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CurveHit hit = mappingOf(*c.curve).hitTest(c.p);
        // nothingHit is true in the rows that hit as well, so the separate flags and indices tell
        // hits from misses.
        EXPECT_TRUE(hit.nothingHit);
        EXPECT_EQ(hit.pointIndex, c.point);
        EXPECT_EQ(hit.pointHit, c.point >= 0);
        EXPECT_EQ(hit.segmentStart, c.segmentStart);
        EXPECT_EQ(hit.segmentEnd, c.segmentEnd);
        EXPECT_EQ(hit.segmentHit, c.segmentStart >= 0);
        EXPECT_FALSE(hit.handleHit);
        EXPECT_FALSE(hit.morphVectorHit);
    }
    const CurveHit onSegment = mappingOf(tent).hitTest({60, 72});
    EXPECT_NEAR(onSegment.segmentT, 0.5f, 0.01f);
}

TEST(CurveViewMapping, SegmentsReportTheIdentityOfTheirPoints) {
    // Stored out of x order; the hit names the points by indexUnsorted.
    Array curve = curveOf({{0, 0}, {1, 0}, {0.5f, 1}});
    // These values differ from the storage positions 0..2, so a position returned in place of an
    // identity would show.
    curve.points[0].indexUnsorted = 7;
    curve.points[1].indexUnsorted = 8;
    curve.points[2].indexUnsorted = 9;
    int start = -1, end = -1;
    float t = 0;
    EXPECT_TRUE(mappingOf(curve).hitSegment({60, 71}, start, end, t));
    EXPECT_EQ(start, 7);
    EXPECT_EQ(end, 9);
}

TEST(CurveViewMapping, HandlesOfSelectedPointsOnlyInHandlesFirst) {
    Array curve = curveOf({{0, 0}, {0.5f, 1}, {1, 0}});
    CurveViewMapping m = mappingOf(curve);
    // Point 1's in-handle is at curve (1/3, 2/3) = screen (76.7, 53.3), its out-handle at (143.3, 53.3).
    EXPECT_FALSE(m.hitTest({78, 55}).handleHit) << "unselected";
    curve.points[1].flags |= Selected;
    CurveHit hit = m.hitTest({78, 55});
    EXPECT_TRUE(hit.handleHit);
    EXPECT_EQ(hit.handlePoint, 1);
    EXPECT_EQ(hit.handleSide, 0);
    hit = m.hitTest({142, 52});
    EXPECT_EQ(hit.handlePoint, 1);
    EXPECT_EQ(hit.handleSide, 1);
    EXPECT_FALSE(m.hitTest({78, 66}).handleHit) << "beyond 10 px";

    // Point 1's out-handle and point 2's in-handle both at screen (160, 70): the in-handle wins.
    curve.points[1].OV = {0.5f, 0.5f};
    curve.points[2].IV = {0.5f, 0.5f};
    curve.points[2].flags |= Selected;
    int side = -1;
    // The click is 1 px from both handles, and the in-handle of the later point must win over the
    // out-handle of the earlier one.
    EXPECT_EQ(m.hitHandle({161, 70}, side), 2);
    EXPECT_EQ(side, 0);
}

TEST(CurveViewMapping, MorphVectorsWithinTenPixels) {
    Array curve = curveOf({{0, 0}, {0.5f, 1}, {1, 0}});
    // MV is a position in curve coordinates, not a fraction of a segment's box as OV and IV are.
    curve.points[2].MV = {0.25f, 0.9f}; // screen (60, 30)
    CurveViewMapping m = mappingOf(curve);
    EXPECT_FALSE(m.hitTest({62, 31}).morphVectorHit) << "no HasMorphVector flag";
    curve.points[2].flags |= HasMorphVector;
    const CurveHit hit = m.hitTest({62, 31});
    EXPECT_TRUE(hit.morphVectorHit);
    EXPECT_EQ(hit.morphVectorPoint, 2);
    EXPECT_FALSE(m.hitTest({72, 30}).morphVectorHit);
}

} // namespace spline_mapping_test
