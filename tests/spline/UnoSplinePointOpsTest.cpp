/*
 * Builds small curves, runs the point editing operations of Array on them and compares the
 * resulting points, flags and identities with values worked out by hand. The table tests copy a
 * curve, apply one call and compare, while others lead one curve through a chain of calls whose
 * order matters, since a step checks the state the step before it left. A position is an index
 * into the points array; an identity is the indexUnsorted number a point carries, and sorting can
 * make the two differ. A LogCapture is created just before the call whose messages it checks.
 */
#include "spline/UnoSplineArray.h"

#include "SplineTestCurves.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace spline_point_ops_test {

using namespace UnoSpline;
using ktest::curveOf;
using ktest::XY;

namespace {

constexpr std::uint16_t F = First, L = Last, S = Selected;

// The size check comes first because the loop indexes both vectors. ASSERT_EQ returns from this
// helper only, so the calling test carries on after a size mismatch. The tolerance absorbs float
// rounding in sums such as 0.3f + 0.2f.
void expectNear(const std::vector<XY>& got, const std::vector<XY>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].first, want[i].first, 1e-6) << i;
        EXPECT_NEAR(got[i].second, want[i].second, 1e-6) << i;
    }
}

// Sets the position alone, so the other members keep whatever Point's defaults give them.
Point pointAt(float x, float y) {
    Point p;
    p.XY = {x, y};
    return p;
}

} // namespace

TEST(UnoSplineArray, InsertPointKeepsXOrderFlagsAndIdentity) {
    struct Case {
        const char* what;
        Array curve;
        XY point;
        // -1 asks for a place by x. A position asks for insertion right after that point whatever
        // the new x is, except that naming the Last point falls back to placement by x.
        int after;
        std::vector<XY> points;
        std::vector<std::uint16_t> flags;
        int result;
    };
    // Equal x goes behind the points already there: inserting x 0.5 into 0, 0.5, 1 returns 2, not
    // 1. A new right end takes Last from the old one, but a new point at the left gets no flag and
    // First stays with the old point, now at position 1. First can therefore sit away from
    // position 0 until sanitize recomputes it.
    const Case cases[] = {
        {"first on an empty curve", Array{}, {0.5f, 0.5f}, -1, {{0.5f, 0.5f}}, {F}, 0},
        {"between by x",
         curveOf({{0, 0}, {1, 1}}),
         {0.5f, 0.2f},
         -1,
         {{0, 0}, {0.5f, 0.2f}, {1, 1}},
         {F, 0, L},
         1},
        {"same x as the last becomes Last",
         curveOf({{0, 0}, {1, 1}}),
         {1, 0.5f},
         -1,
         {{0, 0}, {1, 1}, {1, 0.5f}},
         {F, 0, L},
         2},
        {"same x as an interior point lands after it",
         curveOf({{0, 0}, {0.5f, 0.5f}, {1, 1}}),
         {0.5f, 0.9f},
         -1,
         {{0, 0}, {0.5f, 0.5f}, {0.5f, 0.9f}, {1, 1}},
         {F, 0, 0, L},
         2},
        {"direct insert does not sort",
         curveOf({{0, 0}, {0.5f, 0.5f}, {1, 1}}),
         {0.9f, 0.1f},
         0,
         {{0, 0}, {0.9f, 0.1f}, {0.5f, 0.5f}, {1, 1}},
         {F, 0, 0, L},
         1},
        {"after the Last point inserts by x",
         curveOf({{0, 0}, {1, 1}}),
         {0.25f, 0.3f},
         1,
         {{0, 0}, {0.25f, 0.3f}, {1, 1}},
         {F, 0, L},
         1},
        {"left of point 0 does not take First",
         curveOf({{0.2f, 0}, {1, 1}}),
         {0.1f, 0.5f},
         -1,
         {{0.1f, 0.5f}, {0.2f, 0}, {1, 1}},
         {0, F, L},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Array curve = c.curve;
        EXPECT_EQ(curve.insertPoint(pointAt(c.point.first, c.point.second), c.after), c.result);
        EXPECT_EQ(ktest::pointsOf(curve), c.points);
        EXPECT_EQ(ktest::flagsOf(curve), c.flags);
        // Insertion renumbers: afterwards an identity equals its position, also for the points
        // pushed one place to the right.
        std::vector<int> positions;
        for (int i = 0; i < curve.numPoints; ++i)
            positions.push_back(i);
        EXPECT_EQ(ktest::idsOf(curve), positions);
    }
}

TEST(UnoSplineArray, InsertPointRefusesThe257thAndLeavesTheRecordUnchanged) {
    Array curve;
    // x rises from 0 to 1, so each point lands at the end and the returned position equals the
    // loop counter.
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(curve.insertPoint(pointAt(i / 255.0f, 0.5f), -1), i);
    // The byte comparison below covers the whole record, not just the points in use, so a refused
    // insertion must not touch the count, a flag or an unused slot.
    Array before = curve;
    EXPECT_EQ(curve.insertPoint(pointAt(0.5f, 0.1f), -1), -1);
    // The direct path, with a position given, has to respect the capacity as well.
    EXPECT_EQ(curve.insertPoint(pointAt(0.5f, 0.1f), 3), -1);
    EXPECT_EQ(std::memcmp(&curve, &before, sizeof(Array)), 0);
}

TEST(UnoSplineArray, SortPointsIsStableAndModeThreeReportsStaleIdentities) {
    // x 0.5 occurs at positions 0 and 2 and x 0.2 at 1 and 4, so a sort that is not stable could
    // swap either pair.
    Array curve = curveOf({{0.5f, 0.1f}, {0.2f, 0.2f}, {0.5f, 0.3f}, {0.0f, 0.4f}, {0.2f, 0.5f}});
    curve.sortPoints(0);
    EXPECT_EQ(ktest::pointsOf(curve),
              (std::vector<XY>{{0.0f, 0.4f}, {0.2f, 0.2f}, {0.2f, 0.5f}, {0.5f, 0.1f}, {0.5f, 0.3f}}));
    // Under mode 0 the identities travel with their points: the list starts with 3 because the
    // point now in front came from position 3. This mapping back to the old order lasts until a
    // renumbering sort such as mode 1.
    EXPECT_EQ(ktest::idsOf(curve), (std::vector<int>{3, 1, 4, 0, 2}));
    {
        ktest::LogCapture log;
        // The points are already in x order, so the message comes from the identities and not from
        // misplaced points.
        curve.sortPoints(3);
        EXPECT_TRUE(log.contains("UNO SPline Points[ i ].getIndexUnsorted() != i")) << log.joined();
        EXPECT_NE(log.joined().find("#"), std::string::npos) << "a stack trace follows";
    }
    EXPECT_EQ(ktest::idsOf(curve), (std::vector<int>{3, 1, 4, 0, 2})) << "mode 3 does not renumber";
    curve.sortPoints(1);
    EXPECT_EQ(ktest::idsOf(curve), (std::vector<int>{0, 1, 2, 3, 4}));
    // Starts empty, so the message from the earlier mode 3 call cannot be found here. Identities
    // run 0 to 4 again and the same mode has to stay silent about them.
    ktest::LogCapture quiet;
    curve.sortPoints(3);
    EXPECT_FALSE(quiet.contains("getIndexUnsorted"));

    // Above the insertion-sort size the merge sort keeps ties in order too.
    Array big;
    // i * 37 modulo 10 runs through 0, 7, 4, 1 and so on, giving each of the ten x values 20
    // times. y is the original position, so a rising y within one x proves that ties kept their
    // order.
    for (int i = 0; i < 200; ++i) {
        big.points[i].XY = {static_cast<float>((i * 37) % 10), static_cast<float>(i)};
        big.points[i].indexUnsorted = static_cast<std::int16_t>(i);
    }
    // The points were written straight into the array, so the count has to be set by hand before
    // sorting.
    big.numPoints = 200;
    big.sortPoints(0);
    for (int i = 1; i < 200; ++i) {
        const Point& a = big.points[i - 1];
        const Point& b = big.points[i];
        ASSERT_TRUE(a.XY.x < b.XY.x || (a.XY.x == b.XY.x && a.XY.y < b.XY.y)) << i;
    }
}

TEST(UnoSplineArray, EvaluateAtXGivesTopOrBottomOfJumpsAndOutside) {
    // The two points at x 0.5 form a vertical jump from 0.2 to 0.8, the one place on the curve
    // where the two answers differ.
    const Array curve = curveOf({{0, 0}, {0.5f, 0.2f}, {0.5f, 0.8f}, {1, 1}});
    struct Case {
        float x;
        float highest, lowest;
    };
    // x 0.25 is halfway along the first segment, so both answers are halfway from 0 to 0.2, which
    // is 0.1. At the jump the highest is 0.8 and the lowest 0.2. Outside 0..1 the highest is 0 and
    // the lowest 1, so a caller must not rely on highest being the larger one there.
    const Case cases[] = {
        {0.25f, 0.1f, 0.1f}, {0.75f, 0.9f, 0.9f}, {0.5f, 0.8f, 0.2f}, {0.0f, 0.0f, 0.0f},
        {1.0f, 1.0f, 1.0f},  {-0.1f, 0.0f, 1.0f}, {1.5f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(curve.evaluateAtX(c.x, true), c.highest, 1e-6);
        EXPECT_NEAR(curve.evaluateAtX(c.x, false), c.lowest, 1e-6);
    }
    // An empty curve answers like an x outside the curve.
    EXPECT_EQ(Array{}.evaluateAtX(0.5f, true), 0.0f);
    EXPECT_EQ(Array{}.evaluateAtX(0.5f, false), 1.0f);
}

TEST(UnoSplineArray, SanitizeRepairsDuplicatesEndsAndClosedShapes) {
    struct Case {
        const char* what;
        Array curve;
        std::vector<XY> points;
        std::vector<std::uint16_t> flags;
    };
    // Envelope adds an end point behind the selected one. Both selection bits must stay on the old
    // point at 0.3 and not be copied to the new end.
    auto selectedLast = [] {
        Array c = curveOf({{0, 0}, {0.5f, 1}, {1, 0.3f}}, Envelope);
        c.points[2].flags |= Selected | SegmentSelected;
        return c;
    };
    // The end flags are wrong on purpose, while Selected on point 0 is genuine: recomputing First
    // and Last must not wipe the other bits.
    auto staleFlags = [] {
        Array c = curveOf({{0, 0}, {0.5f, 0.5f}, {1, 1}});
        c.points[0].flags = Last | S;
        c.points[1].flags = First;
        c.points[2].flags = 0;
        return c;
    };
    // A jump at the start keeps its last point, a jump at the end its first. Step 5 sorts to x 0,
    // 0, 0.5, 0.5, 0.7, 1, 1; then (0, 1) outlives (0, 0), the equal pair merges and (1, 0)
    // outlives (1, 0.3), which leaves four points. Closing adds a point instead: with ends 0.2 and
    // 0.8 the left flag puts (0, 0.8) in front. Both ends are then at 0.8, so the right flag finds
    // nothing to add.
    const Case cases[] = {
        {"step 1: equal first points", curveOf({{0, 0.5f}, {0, 0.5f}, {1, 0}}), {{0, 0.5f}, {1, 0}}, {F, L}},
        {"step 1: a jump at the start",
         curveOf({{0, 0.2f}, {0, 0.7f}, {0, 0.9f}, {1, 0}}),
         {{0, 0.9f}, {1, 0}},
         {F, L}},
        {"step 2: a jump at the end", curveOf({{0, 0}, {1, 0.5f}, {1, 0.7f}}), {{0, 0}, {1, 0.5f}}, {F, L}},
        {"step 3: equal interior points",
         curveOf({{0, 0}, {0.5f, 0.5f}, {0.5f, 0.5f}, {1, 1}}),
         {{0, 0}, {0.5f, 0.5f}, {1, 1}},
         {F, 0, L}},
        {"step 4: middle of three on a vertical",
         curveOf({{0, 0}, {0.5f, 0.2f}, {0.5f, 0.5f}, {0.5f, 0.8f}, {1, 1}}),
         {{0, 0}, {0.5f, 0.2f}, {0.5f, 0.8f}, {1, 1}},
         {F, 0, 0, L}},
        {"step 5: jumps at both ends once sorted",
         curveOf({{0, 0}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 1}, {1, 0}, {0.7f, 0.2f}, {1, 0.3f}}),
         {{0, 1}, {0.5f, 0.5f}, {0.7f, 0.2f}, {1, 0}},
         {F, 0, 0, L}},
        {"CloseShapeLeft repeats the end level at the start",
         curveOf({{0, 0.2f}, {1, 0.8f}}, CloseShapeLeft),
         {{0, 0.8f}, {0, 0.2f}, {1, 0.8f}},
         {F, 0, L}},
        {"CloseShapeRight repeats the start level at the end",
         curveOf({{0, 0.2f}, {1, 0.8f}}, CloseShapeRight),
         {{0, 0.2f}, {1, 0.8f}, {1, 0.2f}},
         {F, 0, L}},
        {"both CloseShape flags act once",
         curveOf({{0, 0.2f}, {1, 0.8f}}, CloseShapeLeft | CloseShapeRight),
         {{0, 0.8f}, {0, 0.2f}, {1, 0.8f}},
         {F, 0, L}},
        {"closed and level needs nothing",
         curveOf({{0, 0.5f}, {0.5f, 0.1f}, {1, 0.5f}}, CloseShapeLeft),
         {{0, 0.5f}, {0.5f, 0.1f}, {1, 0.5f}},
         {F, 0, L}},
        {"Envelope ends at 0",
         curveOf({{0, 0}, {0.5f, 1}, {1, 0.3f}}, Envelope),
         {{0, 0}, {0.5f, 1}, {1, 0.3f}, {1, 0}},
         {F, 0, 0, L}},
        {"Envelope end point comes unselected",
         selectedLast(),
         {{0, 0}, {0.5f, 1}, {1, 0.3f}, {1, 0}},
         {F, 0, S | SegmentSelected, L}},
        {"Envelope at 0 already",
         curveOf({{0, 0}, {0.5f, 1}, {2, 0}}, Envelope),
         {{0, 0}, {0.5f, 1}, {2, 0}},
         {F, 0, L}},
        {"First and Last recomputed", staleFlags(), {{0, 0}, {0.5f, 0.5f}, {1, 1}}, {F | S, 0, L}},
        {"two points stay", curveOf({{0.5f, 0}, {0.5f, 1}}), {{0.5f, 0}, {0.5f, 1}}, {F, L}},
        {"empty stays empty", Array{}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Array curve = c.curve;
        curve.sanitize();
        EXPECT_EQ(ktest::pointsOf(curve), c.points);
        EXPECT_EQ(ktest::flagsOf(curve), c.flags);
    }
}

TEST(UnoSplineArray, SanitizeMergesEqualPointsKeepingTheLaterOutHandle) {
    Array curve = curveOf({{0, 0}, {0.5f, 0.5f}, {0.5f, 0.5f}, {1, 1}});
    // Different handles on the two equal points show which one supplies what. The merged point
    // needs the later out-handle because that one shapes the segment to (1, 1), and the earlier
    // in-handle because that one shapes the segment from (0, 0).
    curve.points[2].OV = {0.1f, 0.9f};
    curve.points[1].IV = {0.4f, 0.6f};
    curve.sanitize();
    ASSERT_EQ(curve.numPoints, 3);
    EXPECT_EQ(curve.points[1].OV.x, 0.1f);
    EXPECT_EQ(curve.points[1].OV.y, 0.9f);
    EXPECT_EQ(curve.points[1].IV.x, 0.4f);
    EXPECT_EQ(ktest::idsOf(curve), (std::vector<int>{0, 1, 2}));
}

TEST(UnoSplineArray, SanitizeOnAFullCurveAddsNothing) {
    Array curve;
    for (int i = 0; i < 256; ++i)
        curve.insertPoint(pointAt(i / 255.0f, 0.5f), -1);
    // The start level is 0.5 and the end is now 0.7, so CloseShapeRight calls for a point at 0.5
    // and Envelope for one at 0. With 256 points there is no room, and the old end must not be
    // overwritten instead.
    curve.points[255].XY.y = 0.7f;
    curve.curveFlags = CloseShapeRight | Envelope;
    curve.sanitize();
    EXPECT_EQ(curve.numPoints, 256);
    EXPECT_EQ(curve.points[255].XY.y, 0.7f);
}

TEST(UnoSplineArray, MoveSelectedBoundsOrdersAndClampsByMode) {
    const std::initializer_list<XY> base = {{0, 0}, {0.3f, 0.2f}, {0.6f, 0.5f}, {1, 1}};
    struct Case {
        const char* what;
        std::uint32_t curveFlags;
        // Positions before the move. Mode 1 can reorder points, so the expected list is in x order
        // after the move.
        std::vector<int> selected;
        float dx, dy;
        int mode;
        std::vector<XY> points;
    };
    // Point 1 at x 0.3 moved by 0.5 would reach 0.8. Mode 0 holds it at 0.6, its unselected
    // neighbour, while mode 1 lets it pass and the list is reordered. Mode 2 clamps point by
    // point, so moving 0.3 and 0.6 by 2 puts both on x 1 and their spacing is lost. Point 0 keeps
    // its x, and so does the last point unless Envelope is set, where 1 + 200 stops at 128.
    const Case cases[] = {
        {"mode 0 stops at an unselected neighbour",
         0,
         {1},
         0.5f,
         0,
         0,
         {{0, 0}, {0.6f, 0.2f}, {0.6f, 0.5f}, {1, 1}}},
        {"mode 0 stops at the left neighbour",
         0,
         {2},
         -0.5f,
         0,
         0,
         {{0, 0}, {0.3f, 0.2f}, {0.3f, 0.5f}, {1, 1}}},
        {"mode 0 moves a selected pair together",
         0,
         {1, 2},
         0.2f,
         0,
         0,
         {{0, 0}, {0.5f, 0.2f}, {0.8f, 0.5f}, {1, 1}}},
        {"mode 1 may pass a neighbour within the box",
         0,
         {1},
         0.5f,
         0,
         1,
         {{0, 0}, {0.6f, 0.5f}, {0.8f, 0.2f}, {1, 1}}},
        {"mode 1 bounds y by the box", 0, {2}, 0, 0.8f, 1, {{0, 0}, {0.3f, 0.2f}, {0.6f, 1}, {1, 1}}},
        {"mode 2 clamps each point", 0, {1, 2}, 2.0f, 0, 2, {{0, 0}, {1, 0.2f}, {1, 0.5f}, {1, 1}}},
        {"point 0 moves in y only", 0, {0}, 0.2f, 0.1f, 1, {{0, 0.1f}, {0.3f, 0.2f}, {0.6f, 0.5f}, {1, 1}}},
        {"last x fixed without Envelope",
         0,
         {3},
         -0.2f,
         -0.3f,
         2,
         {{0, 0}, {0.3f, 0.2f}, {0.6f, 0.5f}, {1, 0.7f}}},
        {"Envelope last point moves up to 128",
         Envelope,
         {3},
         200,
         0,
         1,
         {{0, 0}, {0.3f, 0.2f}, {0.6f, 0.5f}, {128, 1}}},
        {"Envelope bounds others by the last x",
         Envelope,
         {2},
         5,
         0,
         1,
         {{0, 0}, {0.3f, 0.2f}, {1, 0.5f}, {1, 1}}},
        {"nothing selected moves nothing",
         0,
         {},
         0.1f,
         0.1f,
         0,
         {{0, 0}, {0.3f, 0.2f}, {0.6f, 0.5f}, {1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Array curve = curveOf(base, c.curveFlags);
        for (int i : c.selected)
            curve.points[i].flags |= Selected;
        curve.moveSelected(c.dx, c.dy, c.mode);
        expectNear(ktest::pointsOf(curve), c.points);
    }
}

TEST(UnoSplineArray, NeighboursByXOnAnUnsortedList) {
    // Positions 0..5 with x 0, 0.6, 0.2, 0.6, 0.4, 1.
    const Array curve = curveOf({{0, 0}, {0.6f, 0}, {0.2f, 0}, {0.6f, 0}, {0.4f, 0}, {1, 0}});
    // Equal x is ordered by position: points 1 and 3 both have 0.6, so 3 follows 1. At the ends
    // the functions return the index they were given, 0 and 5, so a loop walking along the curve
    // has to stop on that and not on -1.
    const int previous[] = {0, 4, 0, 1, 2, 3};
    const int next[] = {2, 3, 4, 5, 1, 5};
    for (int i = 0; i < curve.numPoints; ++i) {
        EXPECT_EQ(curve.previousByX(i), previous[i]) << i;
        EXPECT_EQ(curve.nextByX(i), next[i]) << i;
    }
    // On a sorted list the answers are the plain array neighbours.
    const Array sorted = curveOf({{0, 0}, {0.2f, 0}, {0.5f, 0}, {1, 0}});
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(sorted.previousByX(i), i - 1);
        EXPECT_EQ(sorted.nextByX(i), i + 1);
    }
    const Array two = curveOf({{0, 0}, {1, 0}});
    EXPECT_EQ(two.previousByX(1), 0);
    EXPECT_EQ(two.nextByX(0), 1);
}

TEST(UnoSplineArray, RescaleAndStretchMapXLinearly) {
    Array curve = curveOf({{0, 0}, {0.25f, 0.5f}, {0.5f, 1}, {1, 0}});
    {
        ktest::LogCapture log;
        // Points 1 and 3 land on the given x, and the point between keeps its proportion: (0.5 -
        // 0.25) / 0.75 is a third of the way, so it goes to 0.5 + 0.25 / 3, about 0.583. Point 0
        // is outside the span and stays.
        curve.rescaleX(1, 0.5f, 3, 0.75f);
        EXPECT_TRUE(log.contains("0.58")) << log.joined();
    }
    expectNear(ktest::pointsOf(curve), {{0, 0}, {0.5f, 0.5f}, {0.5f + 0.25f / 3, 1}, {0.75f, 0}});
    // A span of equal x has no width to divide by, so such a call, like one with its ends swapped,
    // must leave the record as it was.
    Array same = curve;
    same.rescaleX(3, 0, 1, 1); // last before first
    same.rescaleX(1, 0, 1, 1); // equal x
    EXPECT_EQ(std::memcmp(&same, &curve, sizeof(Array)), 0);

    Array stretched = curveOf({{0, 0}, {0.2f, 0.5f}, {0.6f, 1}, {1, 0}});
    {
        ktest::LogCapture log;
        // D = 0.8 over points 1..3, pivot 0.4, factor (0.8 - 0.2 + 0.4) / 0.8 = 1.25.
        stretched.stretchAboutPivot(1, 0.2f, 3, 0.4f);
        EXPECT_TRUE(log.contains("pivot: 0.40")) << log.joined();
    }
    const std::vector<XY> got = ktest::pointsOf(stretched);
    // Each x goes to 0.4 + (x - 0.4) * 1.25, so 0.2, 0.6 and 1 become 0.15, 0.65 and 1.15. The
    // last one passes 1 because the stretch does not clamp.
    EXPECT_FLOAT_EQ(got[1].first, 0.15f);
    EXPECT_FLOAT_EQ(got[2].first, 0.65f);
    EXPECT_FLOAT_EQ(got[3].first, 1.15f);
    EXPECT_EQ(got[0].first, 0.0f);
}

TEST(UnoSplineArray, RangeBoundsAndFitToABox) {
    Array curve = curveOf({{0, 0.5f}, {0.2f, 0.1f}, {0.4f, 0.9f}, {0.6f, 0.3f}, {1, 0.5f}});
    // Points 2 and 3 span x 0.4 to 0.6 and y 0.3 to 0.9. Point 0 stretches the box left to x 0,
    // while point 1 does not count, or y would begin at 0.1.
    curve.rangeStart = 2;
    curve.rangeEnd = 3;
    const Box bounds = curve.getRangeBounds(); // point 0 counts too
    EXPECT_FLOAT_EQ(bounds.x, 0.0f);
    EXPECT_FLOAT_EQ(bounds.y, 0.3f);
    EXPECT_FLOAT_EQ(bounds.width, 0.6f);
    EXPECT_FLOAT_EQ(bounds.height, 0.6f);

    // A flat curve has no height to scale by, so its points all take the y of the box, 0.2. x
    // still maps: 0.5 goes to 0.1 + 0.5 * 0.4 = 0.3.
    Array whole = curveOf({{0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}});
    whole.fitRangeTo({0.1f, 0.2f, 0.4f, 0.6f});
    expectNear(ktest::pointsOf(whole), {{0.1f, 0.2f}, {0.3f, 0.2f}, {0.5f, 0.2f}});

    // y 0..1 maps onto 0.25..0.75, so 0.5 stays put. These values are exact in binary, which lets
    // the test compare with plain equality.
    Array shape = curveOf({{0, 0}, {0.5f, 1}, {1, 0.5f}});
    shape.fitRangeTo({0, 0.25f, 1, 0.5f});
    EXPECT_EQ(ktest::pointsOf(shape), (std::vector<XY>{{0, 0.25f}, {0.5f, 0.75f}, {1, 0.5f}}));
}

TEST(UnoSplineArray, FlipRangeXTwiceIsTheIdentity) {
    Array curve = curveOf({{0, 0.1f}, {0.2f, 0.9f}, {0.7f, 0.4f}, {1, 0.6f}});
    // The handles are uneven, so a flip that swaps them without mirroring, or mirrors without
    // swapping, shows up.
    curve.points[1].OV = {0.1f, 0.8f};
    curve.points[2].IV = {0.3f, 0.05f};
    curve.points[0].OV = {0.6f, 0.2f};
    curve.points[3].IV = {0.9f, 0.7f};
    curve.points[2].MV = {0.5f, 0.5f};
    curve.points[2].flags |= HasMorphVector;
    const Array original = curve;
    curve.flipRangeX();
    // The point from x 0.7 now lies at 1 - 0.7 = 0.3 and has moved to position 1 together with its
    // y and its flag.
    EXPECT_FLOAT_EQ(curve.points[1].XY.x, 0.3f);
    EXPECT_FLOAT_EQ(curve.points[1].XY.y, 0.4f);
    EXPECT_TRUE(curve.points[1].has(HasMorphVector));
    EXPECT_FALSE(curve.points[2].has(HasMorphVector));
    // The mirrored segment 1..2 has the old segment's handles reversed.
    EXPECT_FLOAT_EQ(curve.points[1].OV.x, 1 - 0.3f);
    // Handles are fractions of the segment's box, so a reversed segment turns out into in and
    // takes the complement: the old out-handle y of 0.8 becomes 0.2.
    EXPECT_FLOAT_EQ(curve.points[2].IV.y, 1 - 0.8f);
    curve.flipRangeX();
    // x and the handles go through 1 - (1 - v), which can lose the last bit, so they get a
    // tolerance. y and the flags are only moved and have to match exactly.
    for (int i = 0; i < original.numPoints; ++i) {
        const Point& a = original.points[i];
        const Point& b = curve.points[i];
        EXPECT_NEAR(a.XY.x, b.XY.x, 1e-6) << i;
        EXPECT_EQ(a.XY.y, b.XY.y) << i;
        EXPECT_NEAR(a.IV.x, b.IV.x, 1e-6) << i;
        EXPECT_NEAR(a.IV.y, b.IV.y, 1e-6) << i;
        EXPECT_NEAR(a.OV.x, b.OV.x, 1e-6) << i;
        EXPECT_NEAR(a.OV.y, b.OV.y, 1e-6) << i;
        EXPECT_EQ(a.flags, b.flags) << i;
    }
}

} // namespace spline_point_ops_test
