// The multi-stage envelope editor over real envelope blocks: the record's bytes, the curves, the
// gestures, the menus and the envelope selection.
#include "editors/AM_View_MultiStage.h"

#include "EditorRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace multistagetest {

using keditor::EditorRig;

// A full record takes 560 bytes: 33 points of four floats are 528, and the counts, loop ends,
// reserved words and mode word fill the other 32. "Short" declares only 100 bytes, to test a block
// that ends inside the points.
void buildEnvelopes(ktest::TestEngine& e) {
    e.addModule(
        new keditor::BlockModule(&e, "Env: Envelopes",
                                 {ParameterInfo("M1", "MSEG One", 1284, 0, 560, 0, ""),
                                  ParameterInfo("M2", "MSEG Two", 1284, 0, 560, 0, ""),
                                  ParameterInfo("M3", "MSEG Three", 1284, 0, 560, 0, ""),
                                  ParameterInfo("P1", "Phase One", AM_ParamKind::kMeter, 0, 128, 0, ""),
                                  ParameterInfo("Short", "MSEG Short", 1284, 0, 100, 0, "")}));
}

// Drives one editor control over the engine's blocks. Tests feed a record in through arrive, act
// with the mouse helpers, and then compare the control's own record from current() with the bytes
// published to the engine, read by engineRecord.
struct MultiStage : ::testing::Test {
    EditorRig r{buildEnvelopes};
    AM_View_MultiStage* ms = r.add(new AM_View_MultiStage(&r.viewMan));
    // The copied envelope is shared by all controls of this class, so a copy left by an earlier
    // test would add a Paste entry to the area menu here.
    void SetUp() override { AM_View_MultiStage::forgetCopiedEnvelope(); }
    void bind(int envelope, const char* name) {
        ms->connectParameterPort(AM_View_MultiStage::dataPortOf(envelope), r.param("Env", name));
    }
    // Reads a whole record, so use it only on the 560-byte blocks and not on "Short". The cast to
    // void* tells the compiler that a raw byte copy over a class object is intended.
    MSEGEnvelope engineRecord(const char* name) {
        MSEGEnvelope out;
        std::memcpy(static_cast<void*>(&out), r.block("Env", name), sizeof out);
        return out;
    }
    // The result depends on the current view and on the record as it stands, so work it out again
    // after a zoom, a move, an insert or a removal.
    AM_Point screenOf(int k) {
        const MSEGPoint& p = ms->current().points[k];
        return ms->toScreen(p.x, p.level);
    }
    void click(AM_Point p, std::uint32_t mods = 0) {
        ms->mouseDown(p.x, p.y, mods);
        ms->mouseUp(p.x, p.y, mods);
    }
    // Sends one single drag step, so the whole distance arrives at once; gestures that depend on
    // several steps call the mouse methods themselves.
    void drag(AM_Point from, AM_Point to, std::uint32_t mods = 0) {
        ms->mouseDown(from.x, from.y, mods);
        ms->mouseDrag(to.x, to.y, mods);
        ms->mouseUp(to.x, to.y, mods);
    }
    // An envelope of points at x = i with the given levels and the loop 1..n-1.
    MSEGEnvelope ramp(int n, float spacing = 1.0f) {
        MSEGEnvelope e;
        e.numSegments = n;
        e.loopStart = 1;
        e.loopEnd = n - 1;
        // All 33 points are written, also those past n, with level 0.5 and no shape. A test that
        // raises the count or reads beyond it therefore finds known values.
        for (int i = 0; i <= 32; ++i)
            e.points[i] = {spacing * static_cast<float>(i), 0.5f, 0.0f, 0.0f};
        return e;
    }
};

TEST_F(MultiStage, DefaultRecordAndModeWordBits) {
    const MSEGEnvelope d;
    EXPECT_EQ(d.numSegments, 16);
    EXPECT_EQ(d.loopStart, 4);
    EXPECT_EQ(d.loopEnd, 12);
    EXPECT_EQ(d.points[31].x, 31.0f);
    EXPECT_EQ(d.points[31].shapeB, -0.3f);
    // Only points 0 to 31 get the default times and the bend of -0.3; the last array element stays
    // zero.
    EXPECT_EQ(d.points[32].x, 0.0f);
    EXPECT_EQ(d.points[32].shapeB, 0.0f);
    EXPECT_EQ(std::string(ms->getName()).rfind("MultiStage ", 0), 0u);
    EXPECT_EQ(ms->getBounds().width, 200.0f);
    EXPECT_EQ(ms->getBounds().height, 100.0f);
    struct Row {
        std::int32_t word;
        int mode;
        float time, level;
    };
    // Each field is seven bits wide in a byte of its own: mode in bits 0 to 6, time snap in 8 to
    // 14, level snap in 16 to 22. The second row is 2 + 1024 + 1572864 = 1573890 and decodes to 2,
    // 4 and 24.
    const Row rows[] = {{0, 0, 0, 0},
                        {2 + 256 * 4 + 65536 * 24, 2, 4, 24},
                        {7, 2, 0, 0},                        // above 2 counts as 2
                        {0x80 | 0x8000 | 0x800000, 0, 0, 0}, // bits 7, 15 and 23 are not read
                        {1 + 256 * 127 + 65536 * 127, 1, 127, 127}};
    for (const Row& row : rows) {
        int mode = -1;
        float t = -1, l = -1;
        MSEGEnvelope::decodeMode(row.word, mode, t, l);
        EXPECT_EQ(mode, row.mode) << row.word;
        EXPECT_EQ(t, row.time) << row.word;
        EXPECT_EQ(l, row.level) << row.word;
    }
    EXPECT_EQ(MSEGEnvelope::encodeMode(2, 4, 24), 2 + 256 * 4 + 65536 * 24);
}

TEST_F(MultiStage, RecordsArriveAndLeaveByteExactWithReservedWords) {
    bind(0, "M1");
    MSEGEnvelope in = ramp(5);
    in.reserved0 = 0x11223344;
    in.reserved1[0] = -1, in.reserved1[1] = 0x55, in.reserved1[2] = 0x7fffffff;
    // The word is 2 + 1024 + 786432 + 128 = 787586. Decoding gives mode 2, time snap 4 and level
    // snap 12, while the extra 128 has to survive in the stored record.
    in.modeWord = 2 + 256 * 4 + 65536 * 12 + 0x80; // an unread bit travels too
    in.points[32] = {1.5f, 2.5f, 3.5f, 4.5f};      // beyond n: kept
    r.arrive("Env", "M1", &in);
    // Comparing raw bytes covers the reserved words and the points past the count too, which a
    // comparison of the used fields would miss.
    EXPECT_EQ(std::memcmp(&ms->current(), &in, sizeof in), 0);
    EXPECT_EQ(ms->getEditMode(), 2);
    EXPECT_EQ(ms->getTimeSnap(), 4.0f);
    EXPECT_EQ(ms->getLevelSnap(), 12.0f);
    // A click on the area's loop-free part changes nothing but publishes the record as it is.
    const int before = r.vi.blockSets;
    ms->mouseDown(100, 50, 0);
    ms->mouseUp(100, 50, 0);
    EXPECT_GT(r.vi.blockSets, before);
    // Reads back what the control published: fields it does not use must return unchanged, or data
    // kept there by others would be lost on the first click.
    const MSEGEnvelope out = engineRecord("M1");
    EXPECT_EQ(out.reserved0, 0x11223344);
    EXPECT_EQ(out.reserved1[0], -1);
    EXPECT_EQ(out.reserved1[2], 0x7fffffff);
    EXPECT_EQ(out.points[32].shapeB, 4.5f);
}

TEST_F(MultiStage, DamagedRecordsAreMadeSafeOnArrival) {
    struct Row {
        const char* what;
        std::int32_t n, start, end;
        float x;
        std::int32_t wantN, wantStart, wantEnd;
        float wantX;
    };
    const float nan = std::nanf("");
    // The count is held to 1 to 32, the loop start to 0 to n, the loop end to start to n, and
    // numbers that are not finite become 0. With n 6, start 5 and end 2 the end is raised to 5;
    // with n 4, start 9 and end 9 both drop to 4.
    const Row rows[] = {
        {"huge count", 100000, 2, 3, 1, 32, 2, 3, 1}, {"negative count", -5, 0, 0, 1, 1, 0, 0, 1},
        {"zero count", 0, 0, 0, 1, 1, 0, 0, 1},       {"loop start past n", 4, 9, 9, 1, 4, 4, 4, 1},
        {"negative loop", 4, -3, -9, 1, 4, 0, 0, 1},  {"loop end before start", 6, 5, 2, 1, 6, 5, 5, 1},
        {"not a number", 3, 1, 2, nan, 3, 1, 2, 0},   {"infinite", 3, 1, 2, INFINITY, 3, 1, 2, 0}};
    bind(0, "M1");
    for (const Row& row : rows) {
        MSEGEnvelope in = ramp(8);
        in.numSegments = row.n, in.loopStart = row.start, in.loopEnd = row.end;
        in.points[1].x = row.x;
        // Where the count ends up as 1 this point lies past the envelope, yet it still has to be
        // cleaned, because a later insert or a raised count could bring it into use.
        in.points[2].level = nan;
        r.arrive("Env", "M1", &in);
        const MSEGEnvelope& got = ms->current();
        EXPECT_EQ(got.numSegments, row.wantN) << row.what;
        EXPECT_EQ(got.loopStart, row.wantStart) << row.what;
        EXPECT_EQ(got.loopEnd, row.wantEnd) << row.what;
        EXPECT_EQ(got.points[1].x, row.wantX) << row.what;
        EXPECT_EQ(got.points[2].level, 0.0f) << row.what;
        // Everything that indexes points stays inside the record.
        ms->mouseDown(100, 50, 2);
        // Point n is the end of the last segment, so with the count at its limit of 32 this reads
        // the last of the 33 array elements.
        ms->mouseDown(screenOf(got.numSegments).x, screenOf(got.numSegments).y, 2);
        ms->mouseDown(100, 5, 0);
        ms->mouseDrag(180, 5, 0);
        ms->mouseUp(180, 5, 0);
        AM_AGG_Context context(200, 100);
        ms->paint(context);
    }
}

TEST_F(MultiStage, AShortBlockFillsOnlyItsDeclaredBytes) {
    ms->connectParameterPort(AM_View_MultiStage::dataPortOf(0), r.param("Env", "Short"));
    std::uint8_t data[100];
    // The ramp has the same x as the defaults at point 10 but a shapeB of 0, so the -0.3 checked
    // below shows that bytes beyond the block did not arrive.
    MSEGEnvelope head = ramp(3);
    std::memcpy(data, &head, sizeof data);
    r.arrive("Env", "Short", data);
    EXPECT_EQ(ms->current().numSegments, 3);
    EXPECT_EQ(ms->current().points[0].level, 0.5f);
    // Beyond byte 100 the record keeps its default points.
    EXPECT_EQ(ms->current().points[10].x, 10.0f);
    EXPECT_EQ(ms->current().points[10].shapeB, -0.3f);
}

TEST_F(MultiStage, NullValuesAreLoggedAndIgnored) {
    bind(0, "M1");
    ktest::LogCapture log;
    // The count is changed directly in the control's record, away from its default of 16, so a
    // null that reset the record would show up.
    ms->current().numSegments = 7;
    ms->setPortValue(0, nullptr);
    EXPECT_TRUE(
        log.contains("AM_View_MultiStage::setParameterValue ( int inNumPort, void* inValue ) value NULL"));
    EXPECT_EQ(ms->current().numSegments, 7);
}

// De Casteljau on the four control points.
AM_Point bezierAt(const AM_Point c[4], float t) {
    // Sums the points with the weights u^3, 3u^2t, 3ut^2 and t^3, which add up to 1. At t = 0 the
    // result is c[0] and at t = 1 it is c[3]. It serves as the reference for the polynomial form.
    const float u = 1 - t;
    return {u * u * u * c[0].x + 3 * u * u * t * c[1].x + 3 * u * t * t * c[2].x + t * t * t * c[3].x,
            u * u * u * c[0].y + 3 * u * u * t * c[1].y + 3 * u * t * t * c[2].y + t * t * t * c[3].y};
}

// If a has the larger magnitude, the two control points are pulled to opposite corners; otherwise
// b pulls both to the same corner, and its sign chooses which. The magnitude is the share of the
// way from the straight thirds: b = -0.5 moves (1, 1) halfway to (0, 3), giving (0.5, 2), and (2,
// 2) to (1, 2.5).
TEST_F(MultiStage, TheDominantShapeValueChoosesTheCurve) {
    struct Row {
        float a, b;
        AM_Point c1, c2; // expected control points from (0, 0) to (3, 3)
    };
    // Straight thirds at (1, 1) and (2, 2); corners (x1, y0) = (3, 0) and (x0, y1) = (0, 3).
    const Row rows[] = {{0, 0, {1, 1}, {2, 2}},
                        {1, 0, {0, 3}, {3, 0}},              // S-curve, a >= 0
                        {-1, 0.5f, {3, 0}, {0, 3}},          // S-curve, a < 0
                        {0.5f, 1, {3, 0}, {3, 0}},           // bend wins
                        {0.5f, -0.5f, {0.5f, 2}, {1, 2.5f}}, // a tie bends towards (x0, y1)
                        {0, -1, {0, 3}, {0, 3}}};
    for (const Row& row : rows) {
        AM_Point c[4];
        AM_msegSegmentBezier({0, 0}, {3, 3}, row.a, row.b, c);
        EXPECT_NEAR(c[1].x, row.c1.x, 1e-3) << row.a << " " << row.b;
        EXPECT_NEAR(c[1].y, row.c1.y, 1e-3) << row.a << " " << row.b;
        EXPECT_NEAR(c[2].x, row.c2.x, 1e-3) << row.a << " " << row.b;
        EXPECT_NEAR(c[2].y, row.c2.y, 1e-3) << row.a << " " << row.b;
        const AM_MSEGPolynomial poly = AM_MSEGPolynomial::fromBezier(c);
        // Steps of 0.125 are exact in binary, so the loop takes nine samples and really reaches t
        // = 1.
        for (float t = 0; t <= 1.0f; t += 0.125f) {
            EXPECT_NEAR(poly.at(t).x, bezierAt(c, t).x, 1e-4);
            EXPECT_NEAR(poly.at(t).y, bezierAt(c, t).y, 1e-4);
        }
    }
}

TEST_F(MultiStage, SegmentHitsTestOnlyTheSegmentUnderThePress) {
    bind(0, "M1");
    MSEGEnvelope in = ramp(4);
    for (int i = 0; i <= 4; ++i)
        in.points[i].level = i % 2 ? 1.0f : 0.0f;
    r.arrive("Env", "M1", &in);
    // The levels alternate between 0 and 1 and the segments are straight, so the middle of segment
    // 0 lies at time 0.5 and level 0.5, and segment 2 passes the same level at 2.5.
    const AM_Point mid = ms->toScreen(0.5f, 0.5f);
    EXPECT_EQ(ms->hitTestSegment(mid), 0);
    EXPECT_EQ(ms->hitTestSegment({mid.x, mid.y - 20}), -1) << "off the line";
    EXPECT_EQ(ms->hitTestSegment(ms->toScreen(2.5f, 0.5f)), 2);
    EXPECT_EQ(ms->hitTestSegment(ms->toScreen(4.5f, 0.5f)), -1) << "after the last point";
    // A flat segment's boxes grow to 5 high.
    in.points[1].level = 0.0f;
    r.arrive("Env", "M1", &in);
    // Five high means 2.5 to either side of the line, so a press 2.4 above it hits and one 3.0
    // above it misses.
    const AM_Point flat = ms->toScreen(0.5f, 0.0f);
    EXPECT_EQ(ms->hitTestSegment({flat.x, flat.y - 2.4f}), 0);
    EXPECT_EQ(ms->hitTestSegment({flat.x, flat.y - 3.0f}), -1);
}

TEST_F(MultiStage, InsertingAndRemovingKeepLoopIndicesAndShapes) {
    MSEGEnvelope e = ramp(6); // loop 1..5
    e.loopStart = 3;
    e.points[1].shapeA = 0.7f, e.points[1].shapeB = 0.2f;
    // The new point takes index 2, and every index from there on moves up by one: the loop 3..5
    // becomes 4..6 and the old point 2 is now point 3.
    ASSERT_TRUE(e.insertPoint(1.5f, 0.25f));
    EXPECT_EQ(e.numSegments, 7);
    EXPECT_EQ(e.loopStart, 4);
    EXPECT_EQ(e.loopEnd, 6);
    EXPECT_EQ(e.points[2].x, 1.5f);
    EXPECT_EQ(e.points[2].level, 0.25f);
    EXPECT_EQ(e.points[2].shapeA, 0.7f) << "inherits the split segment's shape";
    EXPECT_EQ(e.points[3].x, 2.0f);
    // Removing the point that is itself the loop end moves the end back to 5, which is the new
    // last point, and leaves the start at 4 because it lies before the removed one.
    ASSERT_TRUE(e.removePoint(e.loopEnd));
    EXPECT_EQ(e.loopEnd, 5);
    EXPECT_EQ(e.loopStart, 4);
    EXPECT_FALSE(e.removePoint(0)) << "point 0 stays";
    MSEGEnvelope full = ramp(32);
    // With 32 segments all 33 array elements are in use, so the insert is refused.
    EXPECT_FALSE(full.insertPoint(3.5f, 0));
}

TEST_F(MultiStage, ClicksOnSegmentsStraightenThem) {
    bind(0, "M1");
    // With a spacing of 2, segment 1 runs from time 2 to 4, so a press at 3 meets its middle. All
    // levels are equal, which keeps the line flat whatever its shape values are.
    MSEGEnvelope in = ramp(4, 2.0f);
    for (int i = 0; i < 4; ++i)
        in.points[i].shapeA = 0.5f, in.points[i].shapeB = 0.2f;
    r.arrive("Env", "M1", &in);
    ASSERT_EQ(ms->hitTestSegment(ms->toScreen(3, 0.5f)), 1);
    click(ms->toScreen(3, 0.5f));
    EXPECT_EQ(ms->current().points[1].shapeA, 0.0f);
    EXPECT_EQ(ms->current().points[1].shapeB, 0.0f);
    EXPECT_EQ(ms->current().points[2].shapeA, 0.5f);
    EXPECT_EQ(engineRecord("M1").points[1].shapeA, 0.0f);
    // Modifier 4 straightens every segment at once, where the plain click changed only the one
    // under it.
    click(ms->toScreen(5, 0.5f), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ms->current().points[i].shapeA, 0.0f) << i;
    // A vertical drag bends it instead.
    const AM_Point at = ms->toScreen(3, 0.5f);
    // Thirty pixels upwards give a bend of 0.3, so each pixel counts 0.01. The start value is 0
    // because the clicks above have straightened the segment.
    drag(at, {at.x, at.y - 30});
    EXPECT_NEAR(ms->current().points[1].shapeB, 0.3f, 1e-5);
}

TEST_F(MultiStage, AltClicksInsertAndErase) {
    bind(0, "M1");
    const MSEGEnvelope full = ramp(32);
    r.arrive("Env", "M1", &full);
    const MSEGEnvelope before = ms->current();
    click(ms->toScreen(3.5f, 0.9f), 8);
    // The whole record is compared, so a refused insert may not shift a single point or loop index
    // either.
    EXPECT_EQ(std::memcmp(&before, &ms->current(), sizeof before), 0) << "no room for a 34th point";
    MSEGEnvelope few = ramp(4);
    r.arrive("Env", "M1", &few);
    // The press is refused on point 0 but still starts the erase gesture, so the button stays down
    // and the drag below can remove the next point it meets.
    ms->mouseDown(screenOf(0).x, screenOf(0).y, 8);
    EXPECT_EQ(ms->current().numSegments, 4) << "point 0 stays";
    EXPECT_EQ(ms->getDragAction(), AM_View_MultiStage::kErase);
    ms->mouseDrag(screenOf(2).x, screenOf(2).y, 8);
    EXPECT_EQ(ms->current().numSegments, 3) << "erasing while dragging";
    ms->mouseUp(0, 0, 8);
    // Points 0, 1, 3 and 4 remain in time after the erase, so an insert at 1.5 lands at index 2
    // and brings the count back to 4.
    click(ms->toScreen(1.5f, 0.9f), 8);
    EXPECT_EQ(ms->current().numSegments, 4);
    EXPECT_NEAR(ms->current().points[2].level, 0.9f, 1e-4);
}

TEST_F(MultiStage, PointMovesSnapAndRespectTheEditMode) {
    bind(0, "M1");
    MSEGEnvelope in = ramp(4);
    // A time snap of 4 gives quarter units and a level snap of 10 gives tenths: 1.3 * 4 = 5.2
    // rounds to 5, which is 1.25, and 0.83 * 10 = 8.3 rounds to 8, which is 0.8.
    in.modeWord = MSEGEnvelope::encodeMode(0, 4, 10);
    r.arrive("Env", "M1", &in);
    const AM_Point p1 = screenOf(1);
    drag(p1, ms->toScreen(1.3f, 0.83f));
    EXPECT_EQ(ms->current().points[1].x, 1.25f);
    EXPECT_NEAR(ms->current().points[1].level, 0.8f, 1e-5);
    drag(screenOf(1), ms->toScreen(1.3f, 0.83f), 1);
    EXPECT_NEAR(ms->current().points[1].x, 1.3f, 1e-3) << "Shift moves freely";
    EXPECT_NEAR(ms->current().points[1].level, 0.83f, 1e-3);
    // Shift switches off the snap but not the limit: aimed at 3.6, the point stops at its
    // successor's time of 2.
    drag(screenOf(1), ms->toScreen(3.6f, 0.5f), 1);
    EXPECT_EQ(ms->current().points[1].x, 2.0f) << "mode 0 never passes the successor";
    // Mode 1 shifts the later points with it.
    in.modeWord = 1;
    // The test's own copy still holds the untouched ramp, so this arrival also undoes the moves
    // above and puts point 1 back at time 1, now without any snap.
    r.arrive("Env", "M1", &in);
    // Point 2 moves by 0.5, and points 3 and 4 follow by the same amount, which keeps the later
    // spacing; the points before it stay put.
    drag(screenOf(2), ms->toScreen(2.5f, 0.5f), 1);
    EXPECT_NEAR(ms->current().points[2].x, 2.5f, 1e-3);
    EXPECT_NEAR(ms->current().points[3].x, 3.5f, 1e-3);
    EXPECT_NEAR(ms->current().points[4].x, 4.5f, 1e-3);
    EXPECT_EQ(ms->current().points[1].x, 1.0f);
    // Point 0 stays at time 0.
    drag(screenOf(0), ms->toScreen(1.0f, 0.5f), 1);
    EXPECT_EQ(ms->current().points[0].x, 0.0f);
}

TEST_F(MultiStage, ZoomAndScrollStayInRangeAndDoubleClickFits) {
    bind(0, "M1");
    ms->mouseDown(100, 60, 0);
    ASSERT_EQ(ms->getDragAction(), AM_View_MultiStage::kZoom);
    // Many steps of ten pixels each push the zoom far past one end of its range and then past the
    // other, so the limit has to hold on every step.
    for (int i = 1; i <= 200; ++i)
        ms->mouseDrag(100, 60 - 10.0f * i, 0);
    EXPECT_LE(ms->getTargetSpan(), 128.0f);
    for (int i = 1; i <= 400; ++i)
        ms->mouseDrag(100, 60 + 10.0f * i, 0);
    EXPECT_GE(ms->getTargetSpan(), 1.0f);
    // The pointer swings left and right by a growing distance, up to 5000 pixels, to push the
    // scroll against both ends of the range from 0 to 128.
    for (int i = 1; i <= 100; ++i)
        ms->mouseDrag(100 + 50.0f * (i % 2 ? 1 : -1) * i, 4060, 0);
    EXPECT_GE(ms->getTargetOffset(), 0.0f);
    EXPECT_LE(ms->getTargetOffset() + ms->getTargetSpan(), 128.0f);
    ms->mouseUp(0, 0, 0);
    MSEGEnvelope in = ramp(2);
    r.arrive("Env", "M1", &in);
    ms->onDoubleClick(0, 0, 0);
    // The last point is at 2, but a fit never shows less than 4 units; with the last point at 20.2
    // below, the span is rounded up to 21.
    EXPECT_EQ(ms->getTargetSpan(), 4.0f) << "at least 4 units";
    in = ramp(10);
    in.points[10].x = 20.2f;
    r.arrive("Env", "M1", &in);
    ms->onDoubleClick(0, 0, 0);
    EXPECT_EQ(ms->getTargetSpan(), 21.0f);
    EXPECT_EQ(ms->getTargetOffset(), 0.0f);
    // One layout unit per time unit at the least: a narrow area never divides by zero.
    ms->setBounds({0, 0, 40, 100});
    // At a width of 40 only 30 layout units are left for the curve, so the requested span of 128
    // is cut to 30.
    ms->setView(128, 0);
    EXPECT_TRUE(std::isfinite(ms->getViewSpan()));
    EXPECT_FLOAT_EQ(ms->getViewSpan(), 30.0f);
}

TEST_F(MultiStage, AZoomPastTheRangeStopsAtItsEnds) {
    bind(0, "M1");
    ms->mouseDown(100, 60, 0);
    ASSERT_EQ(ms->getDragAction(), AM_View_MultiStage::kZoom);
    ms->mouseDrag(100, 60 - 4000.0f, 0); // far more than the whole range in one step
    const float wide = ms->getTargetSpan();
    // Which direction widens the view is left open: the two results are only required to be the
    // two ends, 1 and 128.
    ms->mouseDrag(100, 60 + 4000.0f, 0);
    const float narrow = ms->getTargetSpan();
    EXPECT_EQ(std::max(wide, narrow), 128.0f);
    EXPECT_EQ(std::min(wide, narrow), 1.0f);
    ms->mouseUp(0, 0, 0);
}

TEST_F(MultiStage, PointMenuOffersWhatApplies) {
    bind(0, "M1");
    MSEGEnvelope in = ramp(4); // loop 1..3
    r.arrive("Env", "M1", &in);
    auto texts = [&] {
        std::vector<std::string> out;
        for (const kvc::MenuItem& i : r.viewMan.items)
            out.push_back(i.text);
        return out;
    };
    // The first point cannot be removed, so that entry is missing here although it is offered for
    // point 2.
    ms->mouseDown(screenOf(0).x, screenOf(0).y, 2);
    EXPECT_EQ(texts(), (std::vector<std::string>{"loop start"}));
    ms->mouseDown(screenOf(2).x, screenOf(2).y, 2);
    EXPECT_EQ(texts(), (std::vector<std::string>{"remove point", "loop start", "loop end"}));
    const kvc::MenuItem* item = r.viewMan.item("loop end");
    ASSERT_TRUE(item);
    // The id holds 32 in its upper 16 bits and 5 in its lower 16, 2097157 in all. The test hands
    // it back together with the item's pointer, as the window would on a choice.
    EXPECT_EQ(item->id, 32u * 65536u + 5u);
    ms->handleEditCommand(0, 0, 0, true, item->id, item->pointer);
    EXPECT_EQ(ms->current().loopEnd, 2);
    EXPECT_EQ(engineRecord("M1").loopEnd, 2);
    // The command ends the press that opened the menu, so no point stays marked as held.
    EXPECT_EQ(ms->getPressedPoint(), -1);
}

TEST_F(MultiStage, AreaMenuOrderPasteAcrossControlsAndSizeCommands) {
    bind(0, "M1");
    MSEGEnvelope in = ramp(4);
    // At 65 doubling would lead to 130, past the limit of 128, so the menu leaves Double Size out
    // until Half Size has brought the point to 32.5.
    in.points[4].x = 65;
    in.points[2].shapeA = 0.4f;
    r.arrive("Env", "M1", &in);
    // Opens the area menu near the right edge of the given control, relative to its own top
    // because the second control stands at y 200. Entries carrying flag 0x80000 are left out of
    // the list.
    auto open = [&](AM_View_MultiStage* c) {
        c->mouseDown(190, c->getBounds().y + 40, 2);
        std::vector<std::string> out;
        for (const kvc::MenuItem& i : r.viewMan.items)
            if (!(i.flags & 0x80000)) out.push_back(i.text);
        return out;
    };
    std::vector<std::string> items = open(ms);
    const std::vector<std::string> expected = {
        "Copy",          "Half Size",     "Upside Down",    "Unit snap off",  "Unit snap 3",
        "Unit snap 4",   "Unit snap 6",   "Unit snap 8",    "Value snap off", "Value snap 12",
        "Value snap 24", "Value snap 36", "Value snap 48",  "Value snap 15",  "Unit Spacing",
        "Even Spacing",  "Pointer off",   "Pointer coarse", "Pointer fine"};
    items.resize(std::min(items.size(), expected.size())); // the base's learn entries follow
    EXPECT_EQ(items, expected) << "no Paste, no Double Size beyond 64, no Quantise without a snap";
    // The assertion leaves only this lambda, not the test, so a missing entry is reported while
    // the following steps still run.
    auto choose = [&](const char* text) {
        const kvc::MenuItem* item = r.viewMan.item(text);
        ASSERT_TRUE(item) << text;
        ms->handleEditCommand(0, 0, 0, true, item->id, item->pointer);
    };
    choose("Value snap 15");
    EXPECT_EQ(ms->getLevelSnap(), 15.0f);
    EXPECT_EQ(engineRecord("M1").modeWord, MSEGEnvelope::encodeMode(0, 0, 15));
    open(ms);
    EXPECT_TRUE(r.viewMan.item("Quantise to Snap"));
    EXPECT_EQ(r.viewMan.item("Value snap 15")->flags, 0x60000u);
    // The copy is taken while the last time is 65 and the level snap is 15, and it is not touched
    // by the size commands after it. Both values turn up in the second envelope once it is pasted.
    choose("Copy");
    choose("Half Size");
    EXPECT_EQ(ms->current().points[4].x, 32.5f);
    // Scaling changes the times alone: shapes, levels and loop indices keep their values.
    EXPECT_EQ(ms->current().points[2].shapeA, 0.4f);
    EXPECT_EQ(ms->current().points[2].level, 0.5f);
    EXPECT_EQ(ms->current().loopEnd, 3);
    open(ms);
    choose("Double Size");
    EXPECT_EQ(ms->current().points[4].x, 65.0f);
    // Another MultiStage offers the copied record.
    auto* other = r.add(new AM_View_MultiStage(&r.viewMan, {0, 200, 200, 100}));
    other->connectParameterPort(0, r.param("Env", "M2"));
    open(other);
    const kvc::MenuItem* paste = r.viewMan.item("Paste");
    ASSERT_TRUE(paste);
    other->handleEditCommand(0, 0, 0, true, paste->id, paste->pointer);
    EXPECT_EQ(engineRecord("M2").points[4].x, 65.0f);
    EXPECT_EQ(engineRecord("M2").modeWord, MSEGEnvelope::encodeMode(0, 0, 15));
}

TEST_F(MultiStage, CurrentEnvelopeVisibilityShadingAndPhase) {
    // Envelopes are connected out of order on purpose. With 2 bound first, binding 1 takes over as
    // the lower index, while binding 5 afterwards changes nothing.
    ms->connectParameterPort(AM_View_MultiStage::dataPortOf(2), r.param("Env", "M3"));
    EXPECT_EQ(ms->getCurrentEnvelope(), 2) << "the first connected one";
    ms->connectParameterPort(AM_View_MultiStage::dataPortOf(1), r.param("Env", "M2"));
    EXPECT_EQ(ms->getCurrentEnvelope(), 1) << "lower ones still free";
    ms->connectParameterPort(AM_View_MultiStage::dataPortOf(5), r.param("Env", "M1"));
    EXPECT_EQ(ms->getCurrentEnvelope(), 1);
    ms->layerOffset = 3;
    // The mask is read as a layer number: bit 8 less the offset 3 gives envelope 5. Bit 3 would
    // give envelope 0, which has no connection, so the choice stays as it was.
    ms->setVisible(true, 1u << 8, false);
    EXPECT_EQ(ms->getCurrentEnvelope(), 5) << "layer 8 less the offset";
    ms->setVisible(true, 1u << 3, false);
    EXPECT_EQ(ms->getCurrentEnvelope(), 5) << "envelope 0 is not connected";
    // The number in the name counts from 1, so "MSEG2" means envelope 1 and "MSEG4" envelope 3.
    // The latter is not connected and must not be shown.
    char bit[] = "MSEG2";
    ms->receiveMessage(nullptr, AM_View_MultiStage::kMsgModulatorUsage, 1, bit);
    EXPECT_TRUE(ms->isEnvelopeVisible(1));
    char unbound[] = "MSEG4";
    ms->receiveMessage(nullptr, AM_View_MultiStage::kMsgModulatorUsage, 1, unbound);
    EXPECT_FALSE(ms->isEnvelopeVisible(3));
    // The phase pointer redraws only on changes above 0.1 when coarse.
    ms->connectParameterPort(AM_View_MultiStage::phasePortOf(5), r.param("Env", "P1"));
    auto* module =
        dynamic_cast<keditor::BlockModule*>(r.engine.getModuleByIndex(r.param("Env", "P1")->moduleIndex));
    ASSERT_TRUE(module);
    // Variable 3 is "P1", the fourth parameter in the list that buildEnvelopes declares.
    module->setVariable(3, 2.0f);
    ms->timer();
    EXPECT_EQ(ms->getPointerPosition(), 2.0f);
    module->setVariable(3, 2.1f);
    ms->timer();
    EXPECT_EQ(ms->getPointerPosition(), 2.0f);
    // The change is measured from the last accepted position: 2.15 is only 0.05 above the previous
    // tick but 0.15 above the 2.0 still in force, so now it is taken.
    module->setVariable(3, 2.15f);
    ms->timer();
    EXPECT_EQ(ms->getPointerPosition(), 2.15f);
    ktest::LogCapture log;
    // No press came before this release, and the control answers it with a log line.
    ms->mouseUp(0, 0, 0);
    EXPECT_TRUE(log.contains("void AM_View_MultiStage::mouseUp ( AM_Point *inPoint )"));
}

} // namespace multistagetest
