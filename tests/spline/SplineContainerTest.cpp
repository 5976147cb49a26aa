// The ordered segment store: packing and end flags, insertion and relinking, point removal and its
// refusals, a full store, and the segment operations the editor's drags rely on.
#include "spline/SplineContainer.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Builds a segment over x 0..1 with level ends: the first control has the start's y, the second
// the end's. Free handles let the controls stay at a quarter and three quarters, which the merge
// test reads back.
SplineSegment splineContainerUnit(float y0, float y3) {
    SplineSegment s;
    s.x0 = 0, s.y0 = y0, s.x1 = 0.25f, s.y1 = y0, s.x2 = 0.75f, s.y2 = y3, s.x3 = 1, s.y3 = y3;
    s.setHandleMode(SplineSegment::kFree);
    return s;
}

// Curve 0 with four unit segments, as the editor builds it.
void splineContainerFour(SplineContainer& c) {
    // A failed ASSERT here leaves only this helper; the test that called it runs on.
    ASSERT_TRUE(c.insertCurve(splineContainerUnit(0.2f, 0.8f)));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(c.insertSegments(splineContainerUnit(0.2f, 0.8f)));
}

// Compares every record, used or not, so that a refused call which touched one beyond the end mark
// is noticed as well. maxSegments is not compared.
bool splineContainerSame(const SplineContainer& a, const SplineContainer& b) {
    for (int i = 0; i < SplineContainer::kMaxSegments; ++i) {
        const SplineSegment &s = a.segments[static_cast<std::size_t>(i)],
                            &t = b.segments[static_cast<std::size_t>(i)];
        if (s.x0 != t.x0 || s.y0 != t.y0 || s.x1 != t.x1 || s.y1 != t.y1 || s.x2 != t.x2 || s.y2 != t.y2 ||
            s.x3 != t.x3 || s.y3 != t.y3 || s.flags != t.flags || s.selection != t.selection ||
            s.reserved != t.reserved)
            return false;
    }
    return true;
}

} // namespace

TEST(SplineContainer, FreshStoreIsEndedAtRecordZero) {
    SplineContainer c;
    EXPECT_EQ(c.maxSegments, 1024);
    // The unused mark on record 0 ends the store: record 1 has flags 0 and still does not count.
    EXPECT_EQ(c.segments[0].flags, SplineSegment::kUnused);
    EXPECT_EQ(c.segmentsUsed(), 0);
    EXPECT_EQ(c.segments[1].flags, 0);
    EXPECT_EQ(c.segments[1023].x3, 0.0f);
}

TEST(SplineContainer, InsertionsLaySegmentsEndToEndFromZero) {
    SplineContainer c;
    splineContainerFour(c);
    EXPECT_EQ(c.segmentsUsed(), 4);
    EXPECT_EQ(c.getNumSegments(0), 4);
    // getCurve gives the curve's length in x, here four segments of width 1. It stays 4 when a
    // merge leaves three segments.
    EXPECT_FLOAT_EQ(c.getCurve(0), 4.0f);
    for (int j = 0; j < 4; ++j) {
        const SplineSegment& s = c.segments[static_cast<std::size_t>(j)];
        EXPECT_FLOAT_EQ(s.x0, static_cast<float>(j)) << j;
        EXPECT_FLOAT_EQ(s.x3, static_cast<float>(j + 1)) << j;
        EXPECT_EQ(s.isEndOfCurve(), j == 3) << j;
        EXPECT_EQ(s.handleMode(), SplineSegment::kFree);
        EXPECT_EQ(s.reserved, 0);
    }
    // Each start meets the end before it (relink moves y as well).
    for (int j = 1; j < 4; ++j)
        EXPECT_FLOAT_EQ(c.segments[static_cast<std::size_t>(j)].y0, 0.8f) << j;
    EXPECT_TRUE(c.segments[4].isUnused());

    // A second curve goes in front; the first becomes curve 1, again from x 0.
    SplineSegment odd = splineContainerUnit(0.5f, 0.5f);
    odd.flags = 0xff; // the top two bits are the store's, not the caller's
    ASSERT_TRUE(c.insertCurve(odd));
    // As the sole segment of its curve it gets the end flag; the other top bit is cleared and the
    // low six pass through.
    EXPECT_EQ(c.segments[0].flags, SplineSegment::kEndOfCurve | 0x3f);
    EXPECT_EQ(c.getNumSegments(0), 1);
    EXPECT_EQ(c.curveStart(1), 1);
    EXPECT_EQ(c.getNumSegments(1), 4);
    EXPECT_FLOAT_EQ(c.segments[1].x0, 0.0f);
    EXPECT_FLOAT_EQ(c.getCurve(1), 4.0f);

    ktest::LogCapture log;
    EXPECT_EQ(c.curveStart(2), -1);
    EXPECT_TRUE(log.contains("SplineContainer::getCurve( 2 ) called, but wasn't found!"));
}

TEST(SplineContainer, RemovingAnInnerPointMergesItsSegments) {
    SplineContainer c;
    splineContainerFour(c);
    c.segments[1].selection = SplineSegment::kStartSelected;
    c.segments[2].selection = SplineSegment::kEndSelected;
    // Point n is the end of segment n - 1 and the start of segment n, so removing point 2 joins
    // segments 1 and 2. The result takes its start and first control from segment 1 (1 and 1.25),
    // its second control and end from segment 2 (2.75 and 3), and its selection bits from the same
    // sides.
    ASSERT_TRUE(c.removePoint(0, 2));
    EXPECT_EQ(c.getNumSegments(0), 3);
    const SplineSegment& merged = c.segments[1];
    EXPECT_FLOAT_EQ(merged.x0, 1.0f);
    EXPECT_FLOAT_EQ(merged.x1, 1.25f);
    EXPECT_FLOAT_EQ(merged.x2, 2.75f);
    EXPECT_FLOAT_EQ(merged.x3, 3.0f);
    EXPECT_EQ(merged.selection, SplineSegment::kStartSelected | SplineSegment::kEndSelected);
    EXPECT_FLOAT_EQ(c.getCurve(0), 4.0f);
    EXPECT_TRUE(c.segments[3].isUnused());
    EXPECT_TRUE(c.segments[1023].isUnused());
}

// An end point of a longer curve goes only when its segment has no width, since dropping a sloped
// one would change the curve's length in x. The one-segment rows have messages of their own.
TEST(SplineContainer, FixedStartAndEndRefuseRemoval) {
    struct Case {
        const char* name;
        int segmentCount;
        int point;
        bool vertical;
        const char* text;
        bool removed;
    } cases[] = {
        {"start of a one-segment curve", 1, 0, false, "Trying to remove start point from very last segment",
         false},
        {"start of a sloped first segment", 4, 0, false, "Trying to remove Point 0 of curve", false},
        {"end of a one-segment curve", 1, 1, false, "Trying to remove end point from very last segment",
         false},
        {"end of a sloped last segment", 4, 4, false,
         "Trying to remove last Point of curve with fixed length", false},
        {"start with a vertical first segment", 4, 0, true, nullptr, true},
        {"end with a vertical last segment", 4, 4, true, "Done trying to remove last point...", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        SplineContainer c;
        ASSERT_TRUE(c.insertCurve(splineContainerUnit(0.2f, 0.8f)));
        for (int i = 1; i < k.segmentCount; ++i)
            ASSERT_TRUE(c.insertSegments(splineContainerUnit(0.2f, 0.8f)));
        if (k.vertical) {
            // Collapses the segment to zero width, at x 0 for the start or at its own x3 for the
            // end. The record is written directly, so its neighbour keeps its old x.
            SplineSegment& s = c.segments[static_cast<std::size_t>(k.point == 0 ? 0 : k.segmentCount - 1)];
            s.x0 = s.x1 = s.x2 = s.x3 = k.point == 0 ? 0.0f : s.x3;
        }
        // Taken after the collapse, so that the comparison sees only what removePoint does.
        const SplineContainer before = c;
        ktest::LogCapture log;
        EXPECT_EQ(c.removePoint(0, k.point), k.removed);
        if (k.text) {
            EXPECT_TRUE(log.contains(k.text)) << log.joined();
        }
        if (!k.removed) {
            EXPECT_TRUE(splineContainerSame(before, c));
        } else {
            EXPECT_EQ(c.getNumSegments(0), k.segmentCount - 1);
            // The end flag has to sit on the new last segment: with 3 left that is record 2,
            // whichever end was cut.
            EXPECT_TRUE(c.segments[static_cast<std::size_t>(k.segmentCount - 2)].isEndOfCurve());
        }
    }
}

TEST(SplineContainer, FullStoreRefusesInsertionsWithoutOverwriting) {
    SplineContainer c;
    ASSERT_TRUE(c.insertCurve(splineContainerUnit(0.1f, 0.9f)));
    for (int i = 1; i < SplineContainer::kMaxSegments; ++i)
        ASSERT_TRUE(c.insertSegments(splineContainerUnit(0.1f, 0.9f))) << i;
    // With 1024 segments no record is left for an unused mark, so the count has to stop at the
    // store's limit.
    EXPECT_EQ(c.segmentsUsed(), 1024);
    EXPECT_EQ(c.getNumSegments(0), 1024);
    EXPECT_FLOAT_EQ(c.getCurve(0), 1024.0f);
    const SplineContainer before = c;
    ktest::LogCapture log;
    EXPECT_FALSE(c.insertCurve(splineContainerUnit(0.5f, 0.5f)));
    EXPECT_TRUE(log.contains("insertCurve: (inNumSegments + segmentsUsed()) > maxSegments"));
    EXPECT_FALSE(c.insertSegments(splineContainerUnit(0.5f, 0.5f)));
    EXPECT_TRUE(log.contains("insertSegments: (inNumSegments + segmentsUsed()) > maxSegments"));
    EXPECT_TRUE(splineContainerSame(before, c));
    // A removal frees the top record, which stays marked as the end of the used ones.
    ASSERT_TRUE(c.removePoint(0, 5));
    EXPECT_EQ(c.segmentsUsed(), 1023);
    EXPECT_TRUE(c.insertSegments(splineContainerUnit(0.5f, 0.5f)));
}

TEST(SplineContainer, SegmentHandleModesClampsAndSolving) {
    SplineSegment s = splineContainerUnit(0.0f, 0.9f);
    // The controls start outside both ranges: x 0.5 and 5 around 1..4, y 1.4 and -0.5 around 0..1.
    // The steps below build on one another, so their order matters.
    s.x0 = 1, s.x3 = 4, s.y3 = 0.9f, s.x1 = 0.5f, s.y1 = 1.4f, s.x2 = 5, s.y2 = -0.5f;
    s.clampY();
    EXPECT_FLOAT_EQ(s.y1, 1.0f);
    EXPECT_FLOAT_EQ(s.y2, 0.0f);
    s.applyHandleMode(); // free: controls into the segment's x range
    EXPECT_FLOAT_EQ(s.x1, 1.0f);
    EXPECT_FLOAT_EQ(s.x2, 4.0f);
    s.setHandleMode(SplineSegment::kJoined);
    // Joined puts both controls at their own mean, not midway between the end points: y is (1 + 0)
    // / 2 = 0.5, whereas the ends 0 and 0.9 would give 0.45. The x of 2.5 comes from the clamped 1
    // and 4.
    s.applyHandleMode();
    EXPECT_FLOAT_EQ(s.x1, 2.5f);
    EXPECT_FLOAT_EQ(s.x2, 2.5f);
    EXPECT_FLOAT_EQ(s.y1, 0.5f);
    s.setHandleMode(SplineSegment::kStraight);
    // Straight spaces the controls at thirds between the end points, whatever they were before: x
    // is 1 + 3 / 3 = 2 and y is 0.9 / 3 = 0.3.
    s.applyHandleMode();
    EXPECT_FLOAT_EQ(s.x1, 2.0f);
    EXPECT_FLOAT_EQ(s.y1, 0.3f);
    EXPECT_FLOAT_EQ(s.x2, 3.0f);
    EXPECT_FLOAT_EQ(s.y2, 0.6f);

    // Moving the start keeps the shape; a new y moves the first control with it.
    s.moveStartTo(0.0f, 0.2f);
    EXPECT_FLOAT_EQ(s.x0, 0.0f);
    // The width of 3 is kept, so the end follows the start from 4 to 3.
    EXPECT_FLOAT_EQ(s.x3, 3.0f);
    EXPECT_FLOAT_EQ(s.y0, 0.2f);

    const SplineSegment curved = splineContainerUnit(0.0f, 1.0f);
    EXPECT_EQ(curved.solveTAt(0.0f, 0.5f), 0.0f);
    EXPECT_EQ(curved.solveTAt(1.0f, 0.5f), 1.0f);
    for (const float x : {0.1f, 0.37f, 0.8f})
        EXPECT_NEAR(curved.pointAt(curved.solveTAt(x, 0.0f)).x, x, 0.001f);

    SplineSegment left, right;
    SplineSegment flagged = curved;
    flagged.selection = 3, flagged.flags |= SplineSegment::kEndOfCurve;
    // t runs afresh over each half, so 0.5 in the left one is 0.5 * 0.3 = 0.15 in the whole. The
    // left half takes over the flags with the end-of-curve bit included.
    flagged.splitAt(0.3f, left, right);
    EXPECT_FLOAT_EQ(left.x3, right.x0);
    EXPECT_NEAR(left.pointAt(0.5f).y, curved.pointAt(0.15f).y, 1e-5f);
    EXPECT_EQ(left.flags, flagged.flags);
    EXPECT_EQ(right.selection, 3);
}
