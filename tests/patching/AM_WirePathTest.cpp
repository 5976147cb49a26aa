#include "patching/AM_WirePath.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace {

struct SampleCase {
    AM_Point a, b;
    int samples; // before reduction
};

TEST(AM_WirePath, SampleCountFollowsTheLength) {
    const std::vector<SampleCase> cases = {
        {{0, 0}, {10, 0}, 16}, {{0, 0}, {1000, 0}, 64}, {{0, 0}, {300, 0}, 30}, {{5, 5}, {5, 505}, 50}};
    for (const auto& c : cases) {
        std::array<AM_Point, 64> p;
        EXPECT_EQ(AM_sampleWirePath(p.data(), c.a, c.b), c.samples) << c.b.x << "," << c.b.y;
    }
}

TEST(AM_WirePath, EqualXIsAStraightLineThatReducesToTwoPoints) {
    std::array<AM_Point, 64> p;
    const int n = AM_sampleWirePath(p.data(), {40, 300}, {40, 20});
    for (int i = 0; i < n; ++i)
        EXPECT_FLOAT_EQ(p[i].x, 40.0f);
    EXPECT_FLOAT_EQ(p[0].y, 20.0f); // the upper end first
    EXPECT_NEAR(p[n - 1].y, 300.0f, 1e-3);
    EXPECT_EQ(AM_computeWirePath(p.data(), {40, 300}, {40, 20}), 2);
}

TEST(AM_WirePath, SameHeightSagsByTheControlPoint) {
    // The Bezier middle lies half way to the control point, which is min(60, len) below.
    const std::vector<std::pair<float, float>> cases = {{200.0f, 60.0f}, {40.0f, 40.0f}};
    for (const auto& [len, drop] : cases) {
        std::array<AM_Point, 64> p;
        const int n = AM_sampleWirePath(p.data(), {0, 100}, {len, 100});
        float lowest = 0.0f;
        for (int i = 0; i < n; ++i)
            lowest = std::max(lowest, p[i].y);
        EXPECT_NEAR(lowest, 100.0f + drop / 2.0f, 0.5f) << len;
        // With equal y the second end starts the path.
        EXPECT_FLOAT_EQ(p[0].x, len);
        const int reduced = AM_computeWirePath(p.data(), {0, 100}, {len, 100});
        EXPECT_GT(reduced, 2);
        EXPECT_LE(reduced, n);
    }
}

TEST(AM_WirePath, BoundsAndCableRect) {
    const AM_Point p[] = {{10.5f, 20.2f}, {30.1f, 50.9f}, {20.0f, 25.0f}};
    const AM_Rect b = AM_pathBounds(p, 3);
    EXPECT_EQ(b.x, 10.0f);
    EXPECT_EQ(b.y, 20.0f);
    EXPECT_EQ(b.width, 20.0f);  // ceil(19.6)
    EXPECT_EQ(b.height, 31.0f); // ceil(30.7)
    const AM_Rect r = AM_cableRect(p, 3);
    EXPECT_EQ(r.x, 2.0f);
    EXPECT_EQ(r.y, 12.0f);
    EXPECT_EQ(r.width, 36.0f);
    EXPECT_EQ(r.height, 47.0f);
}

struct RangeCase {
    AM_Rect dirty;
    bool near;
    int first, last;
};

TEST(AM_WirePath, RangeNearADirtyRectangleUsesATwentyUnitMargin) {
    // Ten horizontal segments of 10 units along y = 0.
    std::array<AM_Point, 11> p;
    for (int i = 0; i < 11; ++i)
        p[i] = {10.0f * static_cast<float>(i), 0.0f};
    const std::vector<RangeCase> cases = {
        {{45, 15, 1, 1}, true, 1, 7},    // segments 2..6 within 20 units, widened by one
        {{45, 21, 1, 1}, false, 0, 0},   // 21 below: out of range
        {{-25, -5, 10, 10}, true, 0, 1}, // segment 0 only, widened to 1
        {{200, 0, 5, 5}, false, 0, 0},   {{95, 0, 50, 5}, true, 6, 10}, // up to the last point
    };
    for (const auto& c : cases) {
        int first = -1, last = -1;
        EXPECT_EQ(AM_pathRangeInRect(c.dirty, p.data(), 11, &first, &last), c.near)
            << c.dirty.x << "," << c.dirty.y;
        if (c.near) {
            EXPECT_EQ(first, c.first) << c.dirty.x;
            EXPECT_EQ(last, c.last) << c.dirty.x;
        }
    }
}

TEST(AM_WirePath, PassingNearIgnoresTheEndSegments) {
    const AM_Point p[] = {{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}};
    EXPECT_TRUE(AM_pathPassesNear(p, 5, {20, 15}, 20.0f));
    EXPECT_FALSE(AM_pathPassesNear(p, 5, {20, 25}, 20.0f));
    EXPECT_FALSE(AM_pathPassesNear(p, 5, {-15, 0}, 20.0f)); // only the first segment is near
}

} // namespace
