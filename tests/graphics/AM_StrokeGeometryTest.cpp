// Line crossings, distance vectors and the two outline builders.
#include "graphics/AM_StrokeGeometry.h"

#include "support/LogCapture.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace strokegeometrytest {

// Checks the stroke geometry functions against small figures whose answers can be worked out by
// hand. For outlines an int carries the room in points into the call and the number of points
// written out of it, so it is set again before each call. AM_outlinePolyline leaves its points in
// a shared buffer read through AM_outlineBuffer, so a result has to be read before the next
// outline is built. AM_strokeOutline writes to an array of the caller instead.
struct CrossingCase {
    const char* name;
    AM_Point a, b, c, d;
    // 1 is a crossing within both segments, 2 a crossing beyond a segment's end, 0 no single
    // crossing.
    int result;
    AM_Point crossing;
};

TEST(AM_StrokeGeometry, SegmentIntersectionTellsCrossingsParallelsAndExtensions) {
    const CrossingCase cases[] = {
        {"diagonals of the unit square", {0, 0}, {1, 1}, {1, 0}, {0, 1}, 1, {0.5f, 0.5f}},
        {"parallel segments", {0, 0}, {1, 0}, {0, 1}, {1, 1}, 0, {0, 0}},
        {"crossing beyond the first segment", {0, 0}, {1, 0}, {2, -1}, {2, 1}, 2, {2, 0}},
        {"collinear segments give the first midpoint", {0, 0}, {2, 0}, {3, 0}, {5, 0}, 0, {1, 0}},
    };
    for (const auto& c : cases) {
        // The parallel case expects (0, 0), so starting from (-1, -1) shows that the point is
        // written even when the result is 0.
        AM_Point out{-1, -1};
        EXPECT_EQ(AM_segmentIntersection(c.a, c.b, c.c, c.d, out), c.result) << c.name;
        EXPECT_NEAR(out.x, c.crossing.x, 1e-6) << c.name;
        EXPECT_NEAR(out.y, c.crossing.y, 1e-6) << c.name;
    }
}

// The vector runs from the nearest point of the segment to the given point: (5, 3) has its foot at
// (5, 0), giving (0, 3), while (13, 4) lies past the end (10, 0), giving (3, 4).
TEST(AM_StrokeGeometry, VectorToSegmentUsesTheNearestEndBeyondTheSegment) {
    float v[2];
    AM_vectorToSegment({5, 3}, {0, 0}, {10, 0}, v);
    EXPECT_FLOAT_EQ(v[0], 0);
    EXPECT_FLOAT_EQ(v[1], 3);
    AM_vectorToSegment({-2, 1}, {0, 0}, {10, 0}, v);
    EXPECT_FLOAT_EQ(v[0], -2);
    EXPECT_FLOAT_EQ(v[1], 1);
    AM_vectorToSegment({13, 4}, {0, 0}, {10, 0}, v);
    EXPECT_FLOAT_EQ(v[0], 3);
    EXPECT_FLOAT_EQ(v[1], 4);
    AM_vectorToSegment({3, 4}, {1, 1}, {1, 1}, v); // degenerate: from a
    EXPECT_FLOAT_EQ(v[0], 2);
    EXPECT_FLOAT_EQ(v[1], 3);
}

TEST(AM_StrokeGeometry, OpenOutlineIsOneContourWithFlatEnds) {
    const std::vector<AM_Point> line{{0, 0}, {10, 0}};
    int count = AM_outlineBufferSize();
    AM_outlinePolyline(line.data(), 2, 1.0f, 0, &count);
    ASSERT_EQ(count, 4);
    const AM_Point* o = AM_outlineBuffer();
    // Half width 1 puts the way out at y = 1 and the way back at y = -1; x stays at 0 and 10
    // because flat ends add no length.
    const AM_Point expected[] = {{0, 1}, {10, 1}, {10, -1}, {0, -1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(o[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(o[i].y, expected[i].y) << i;
    }
}

TEST(AM_StrokeGeometry, ARightAngleIsMitredAndAHairpinIsBevelled) {
    // A right angle: one mitre point outside, one crossing inside.
    const std::vector<AM_Point> corner{{0, 0}, {10, 0}, {10, 10}};
    int count = AM_outlineBufferSize();
    AM_outlinePolyline(corner.data(), 3, 1.0f, 0, &count);
    EXPECT_EQ(count, 6);
    // A turn of about 160 degrees: the outer side gets three points, none far from the corner.
    const std::vector<AM_Point> hairpin{{0, 0}, {10, 0}, {0, 3}};
    count = AM_outlineBufferSize();
    AM_outlinePolyline(hairpin.data(), 3, 1.0f, 0, &count);
    // Four end points, three on the outer side of the corner and one on the inner side.
    EXPECT_EQ(count, 8);
    const AM_Point* o = AM_outlineBuffer();
    for (int i = 0; i < count; ++i) {
        // Picks the outer points at the corner. A mitre would reach about 6.9 from (10, 0); the
        // crossing of the inner sides lies near x = 3.2 and is passed over.
        if (o[i].x > 8.0f) {
            EXPECT_LT(std::hypot(o[i].x - 10, o[i].y), 1.5f) << "no long spike, point " << i;
        }
    }
}

TEST(AM_StrokeGeometry, OutlineLogsAndPassesOverNearDuplicateCornersAndSpikes) {
    ktest::LogCapture log;
    const std::vector<AM_Point> close{{0, 0}, {0.05f, 0}, {10, 0}};
    int count = AM_outlineBufferSize();
    AM_outlinePolyline(close.data(), 3, 1.0f, 0, &count);
    EXPECT_TRUE(log.contains("pretty close points"));
    EXPECT_EQ(count, 4);
    // The points before and after (5, 0) are 0.005 apart, so the path runs out and straight back.
    const std::vector<AM_Point> spike{{0, 0}, {5, 0}, {0.005f, 0}, {-5, 5}};
    count = AM_outlineBufferSize();
    AM_outlinePolyline(spike.data(), 4, 1.0f, 0, &count);
    EXPECT_TRUE(log.contains("pretty close spike"));
}

TEST(AM_StrokeGeometry, ClosedOutlineIsTwoClosedContoursAndLeavesTheInputAlone) {
    std::vector<AM_Point> square{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    square.shrink_to_fit(); // no room past the end: a write past the count shows under ASan
    const std::vector<AM_Point> before = square;
    int count = AM_outlineBufferSize();
    AM_outlinePolyline(square.data(), 5, 1.0f, 0, &count);
    // Four corners per side, each side closed by a repeat, and a separator.
    ASSERT_EQ(count, 11);
    const AM_Point* o = AM_outlineBuffer();
    // Points 0 to 4 are one contour and 6 to 10 the other, each ending on its first point.
    EXPECT_TRUE(AM_isSeparator(o[5]));
    EXPECT_FLOAT_EQ(o[4].x, o[0].x);
    EXPECT_FLOAT_EQ(o[6].x, o[10].x);
    for (std::size_t i = 0; i < square.size(); ++i)
        EXPECT_EQ(square[i].x, before[i].x);
}

TEST(AM_StrokeGeometry, TenThousandCornersOutlineWithoutTheSidesMeeting) {
    std::vector<AM_Point> zigzag;
    for (int i = 0; i < 10000; ++i)
        zigzag.push_back({static_cast<float>(i) * 2.0f, (i % 2) ? 3.0f : 0.0f});
    int count = AM_outlineBufferSize();
    AM_outlinePolyline(zigzag.data(), static_cast<int>(zigzag.size()), 0.5f, 0, &count);
    ASSERT_GE(count, 2 * 10000);
    const AM_Point* o = AM_outlineBuffer();
    // Forward side first: its points run left to right; then the backward side right to left.
    EXPECT_NEAR(o[0].x, 0.0f, 1.0f);
    // The last input point is at x = 19998, so the forward side has to end near it, halfway
    // through the buffer.
    EXPECT_GT(o[count / 2 - 1].x, 19990.0f);
    EXPECT_NEAR(o[count - 1].x, 0.0f, 1.0f);
    for (int i = 0; i < count; ++i)
        ASSERT_FALSE(AM_isSeparator(o[i])) << i;
}

TEST(AM_StrokeGeometry, StrokeOutlineNeedsRoomForTwiceThePointsAndSix) {
    ktest::LogCapture log;
    const std::vector<AM_Point> p{{0, 0}, {10, 0}, {20, 0}};
    std::vector<AM_Point> out(12, AM_Point{-1, -1});
    // Three points need 2 * 3 + 6 = 12 places; with 11 the call reports 0 points.
    int capacity = 11;
    AM_strokeOutline(p.data(), 3, 1.0f, out.data(), &capacity);
    EXPECT_EQ(capacity, 0);
    EXPECT_TRUE(log.contains("too many points in outline path!"));
    EXPECT_EQ(out[0].x, -1.0f) << "nothing written";

    capacity = 12;
    AM_strokeOutline(p.data(), 3, 1.0f, out.data(), &capacity);
    ASSERT_EQ(capacity, 12);
    // Rounded ends: every point of the end caps lies at the half width from its end point.
    for (int i : {0, 1, 2, 10, 11})
        EXPECT_NEAR(std::hypot(out[i].x, out[i].y), 1.0f, 1e-5) << i;
    // Indices 3 and 9 are in neither loop: they are the two sides of the middle point, checked
    // below at y = 1 and y = -1.
    for (int i : {4, 5, 6, 7, 8})
        EXPECT_NEAR(std::hypot(out[i].x - 20, out[i].y), 1.0f, 1e-5) << i;
    EXPECT_FLOAT_EQ(out[0].x, -1.0f);
    EXPECT_FLOAT_EQ(out[6].x, 21.0f);
    EXPECT_FLOAT_EQ(out[3].y, 1.0f);
    EXPECT_FLOAT_EQ(out[9].y, -1.0f);
}

} // namespace strokegeometrytest
