/*
 * Marks points on small curves, runs one selection operation and compares the positions left
 * selected or the runs reported. Selection lives in two bits of a point's flags: Selected for the
 * point itself and SegmentSelected for the segment that starts at it, which markSelectedSegments
 * derives from the first. The range rangeStart..rangeEnd limits what the operations work on. The
 * tests of the similarity search call markSelectedSegments after selecting and before searching,
 * so that the two bits agree.
 */
#include "spline/UnoSplineArray.h"

#include "SplineTestCurves.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace spline_selection_test {

using namespace UnoSpline;
using ktest::curveOf;

namespace {

// With five points, position 4 is the end that pairs with 0 on a closed shape. The default flags
// give an open curve.
Array fivePoints(std::uint32_t curveFlags = 0) {
    return curveOf({{0, 0.1f}, {0.25f, 0.9f}, {0.5f, 0.2f}, {0.75f, 0.7f}, {1, 0.4f}}, curveFlags);
}

// Writes the bit directly and bypasses setSelected, so no twin gets selected on closed shapes and
// a case starts from just the positions it lists.
void selectAll(Array& c, const std::vector<int>& positions) {
    for (int i : positions)
        c.points[i].flags |= Selected;
}

} // namespace

TEST(UnoSplineArray, SetSelectedTwinsTheEndsOfClosedShapes) {
    for (std::uint32_t flag :
         {0u, static_cast<std::uint32_t>(CloseShapeLeft), static_cast<std::uint32_t>(CloseShapeRight)}) {
        SCOPED_TRACE(flag);
        const bool twins = flag != 0;
        Array c = fivePoints(flag);
        c.setSelected(0, true);
        EXPECT_EQ(ktest::selectedOf(c), (twins ? std::vector<int>{0, 4} : std::vector<int>{0}));
        // Both ends get the segment bit so that the next call, which names only position 4, shows
        // whether the twin loses both bits too. On an open curve point 0 keeps them.
        c.points[0].flags |= SegmentSelected;
        c.points[4].flags |= SegmentSelected;
        c.setSelected(4, false);
        EXPECT_EQ(c.points[4].flags & (Selected | SegmentSelected), 0);
        EXPECT_EQ(c.points[0].flags & (Selected | SegmentSelected), twins ? 0 : (Selected | SegmentSelected));
        c.setSelected(2, true); // interior points have no twin
        // On the closed shapes the ends were cleared above, which leaves 2 alone; on the open
        // curve point 0 is still selected from the first call.
        EXPECT_EQ(ktest::selectedOf(c), (twins ? std::vector<int>{2} : std::vector<int>{0, 2}));
    }
}

TEST(UnoSplineArray, MarkSelectedSegmentsFlagsPairsAndLeavesTheLastPoint) {
    Array c = curveOf({{0, 0}, {0.2f, 0}, {0.4f, 0}, {0.6f, 0}, {0.8f, 0}, {1, 0}});
    selectAll(c, {1, 2, 4, 5});
    c.points[0].flags |= SegmentSelected; // stale, cleared
    c.points[5].flags |= SegmentSelected; // the last point's bit is not touched
    // The neighbouring selected pairs are 1-2 and 4-5, hence 2. The bit goes on the left point of
    // a pair, so 1 and 4 are marked here, and 5 is in the list below only because its bit was set
    // beforehand.
    EXPECT_EQ(c.markSelectedSegments(), 2);
    std::vector<int> marked;
    for (int i = 0; i < c.numPoints; ++i)
        if (c.points[i].has(SegmentSelected)) marked.push_back(i);
    EXPECT_EQ(marked, (std::vector<int>{1, 4, 5}));
}

TEST(UnoSplineArray, CollectSelectedRunsReportsRunsByIdentity) {
    struct Case {
        const char* what;
        std::vector<int> selected;
        std::vector<std::pair<int, int>> runs;
        bool whole;
    };
    // A run needs at least two neighbouring points, so {1, 2, 4} reports only 101 to 102. With no
    // run at all, or one run over everything, the function returns true and reports the whole
    // curve, so callers treat no selection and full selection alike.
    const Case cases[] = {
        {"nothing selected acts on the whole", {}, {{100, 105}}, true},
        {"single points act on the whole", {1, 3}, {{100, 105}}, true},
        {"everything selected", {0, 1, 2, 3, 4, 5}, {{100, 105}}, true},
        {"one run", {1, 2, 3}, {{101, 103}}, false},
        {"two runs, one open at the end", {0, 1, 3, 4, 5}, {{100, 101}, {103, 105}}, false},
        {"single points form no run", {1, 2, 4}, {{101, 102}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Array curve = curveOf({{0, 0}, {0.2f, 0}, {0.4f, 0}, {0.6f, 0}, {0.8f, 0}, {1, 0}});
        // The offset of 100 shows which numbering a result uses: a partial run 1..3 comes back as
        // 101 to 103. A caller has to look at the return value before using the numbers.
        for (int i = 0; i < curve.numPoints; ++i)
            curve.points[i].indexUnsorted = static_cast<std::int16_t>(100 + i);
        selectAll(curve, c.selected);
        std::vector<std::pair<int, int>> runs;
        const bool whole = curve.collectSelectedRuns(runs);
        EXPECT_EQ(whole, c.whole);
        // The whole-curve answer is in positions.
        if (whole) {
            EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{0, 5}}));
        } else {
            EXPECT_EQ(runs, c.runs);
        }
    }
}

TEST(UnoSplineArray, CollectSelectedRunsStaysInTheActiveRange) {
    Array curve = curveOf({{0, 0}, {0.2f, 0}, {0.4f, 0}, {0.6f, 0}, {0.8f, 0}, {1, 0}});
    selectAll(curve, {0, 1, 3, 4});
    // Points 0 and 1 form a run too, but they lie left of position 2 and must not be reported.
    curve.rangeStart = 2;
    curve.rangeEnd = 5;
    std::vector<std::pair<int, int>> runs;
    EXPECT_FALSE(curve.collectSelectedRuns(runs));
    EXPECT_EQ(runs, (std::vector<std::pair<int, int>>{{3, 4}}));
}

TEST(UnoSplineArray, ChangeSelectionMovesAndGrowsBySteps) {
    struct Case {
        const char* what;
        int mode;
        std::uint32_t curveFlags;
        std::vector<int> selected;
        std::vector<int> after;
        // With these defaults the operations cover the whole curve, so only a case that limits the
        // range needs to give it.
        int rangeStart = 0, rangeEnd = -1;
    };
    // A shift does not wrap: moving {0} left leaves nothing. In the range case 1 moves to 2, while
    // 4 lies beyond the range end 3 and keeps its selection. Modes 2 and 3 add one neighbour and
    // keep the old points, so {0, 1} grows to {0, 1, 2}. On a closed shape, moving 3 right leaves
    // nothing selected.
    const Case cases[] = {
        {"0 moves left", 0, 0, {2, 3}, {1, 2}},
        {"0 drops what leaves at the start", 0, 0, {0}, {}},
        {"0 clears the last point", 0, 0, {4}, {3}},
        {"0 on a closed shape", 0, CloseShapeLeft, {2}, {1}},
        {"1 moves right", 1, 0, {1, 2}, {2, 3}},
        {"1 drops what leaves at the end", 1, 0, {4}, {}},
        {"1 clears point 0", 1, 0, {0}, {1}},
        {"1 on a closed shape clears the last", 1, CloseShapeRight, {3}, {}},
        {"1 within the active range", 1, 0, {1, 4}, {2, 4}, 1, 3},
        {"2 grows left", 2, 0, {2}, {1, 2}},
        {"2 at the start", 2, 0, {0}, {0}},
        {"3 grows right", 3, 0, {2}, {2, 3}},
        {"3 at the end", 3, 0, {4}, {4}},
        {"3 grows a run", 3, 0, {0, 1}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Array curve = fivePoints(c.curveFlags);
        curve.rangeStart = c.rangeStart;
        curve.rangeEnd = c.rangeEnd;
        selectAll(curve, c.selected);
        curve.changeSelection(c.mode);
        EXPECT_EQ(ktest::selectedOf(curve), c.after);
    }
}

TEST(UnoSplineArray, SelectSimilarMarksARepeatedShape) {
    // The selected tooth at the end (rising by 0.5) repeats at 0.1; the one at 0.3 rises by 0.8.
    Array curve = curveOf(
        {{0, 0.3f}, {0.1f, 0}, {0.2f, 0.5f}, {0.3f, 0}, {0.4f, 0.8f}, {0.5f, 0}, {0.6f, 0.5f}, {0.7f, 0}});
    // The selected heights run 0, 0.5, 0. Points 1 to 3 repeat them, while 3 to 5 go up to 0.8, so
    // point 4 must stay unselected although both its neighbours end up selected.
    selectAll(curve, {5, 6, 7});
    curve.markSelectedSegments();
    ktest::LogCapture log;
    curve.changeSelection(4);
    EXPECT_EQ(ktest::selectedOf(curve), (std::vector<int>{1, 2, 3, 5, 6, 7}));
    EXPECT_EQ(log.count("found similar shape"), 1) << log.joined();
    EXPECT_TRUE(log.contains("P 3"));
}

TEST(UnoSplineArray, SelectSimilarPointsComparesHandlesAndDirections) {
    Array curve = curveOf({{0, 0}, {0.25f, 1}, {0.5f, 0}, {0.75f, 1}, {1, 0}});
    // One point alone forms no segment, so here the search compares single points. Point 3 is a
    // peak between two zeros like point 1; point 2 is a valley and does not match.
    selectAll(curve, {1});
    curve.markSelectedSegments();
    ktest::LogCapture log;
    curve.changeSelection(4);
    EXPECT_EQ(ktest::selectedOf(curve), (std::vector<int>{1, 3}));
    EXPECT_TRUE(log.contains("SELECTING 3")) << log.joined();

    // The same peak with a different in-handle is not similar.
    Array other = curveOf({{0, 0}, {0.25f, 1}, {0.5f, 0}, {0.75f, 1}, {1, 0}});
    other.points[3].IV = {0.2f, 0.9f};
    selectAll(other, {1});
    other.markSelectedSegments();
    other.changeSelection(4);
    EXPECT_EQ(ktest::selectedOf(other), (std::vector<int>{1}));
}

} // namespace spline_selection_test
