// The wave data of the multi-point editor: the default set and block layout, the segment curve,
// rendering and peaks, insertion and removal, the wave operations and the sample filters.
#include "editors/AM_MultipointWaves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>

namespace multipointwavestest {

using namespace AM_Multipoint;

PointSet defaults() {
    PointSet set;
    setDefault(set);
    return set;
}

// insertPoint and removePoint take a callback with two ints. These tests keep no selection, so it
// has nothing to do.
auto noSelection = [](int, int) {};

TEST(MultipointWaves, DefaultSetAndBlockLayout) {
    const PointSet set = defaults();
    // The sizes follow from 16 waves of 32 points: each of the four float arrays takes 16 x 32 x 4
    // = 2048 bytes, and the 4-byte count at 8192 brings the set to 8196. The table holds 16 x 128
    // floats, which is 8192 bytes. A new field or padding in front of another one would move the
    // offsets checked here.
    EXPECT_EQ(sizeof(PointSet), 8196u);
    EXPECT_EQ(sizeof(WaveTable), 8192u);
    EXPECT_EQ(offsetof(PointSet, yPos), 2048u);
    EXPECT_EQ(offsetof(PointSet, inShape), 4096u);
    EXPECT_EQ(offsetof(PointSet, outShape), 6144u);
    EXPECT_EQ(offsetof(PointSet, pointCount), 8192u);
    // The first, a middle and the last wave stand for all sixteen.
    for (int w : {0, 7, 15}) {
        EXPECT_FLOAT_EQ(set.xPos[w][1], 0.1f);
        EXPECT_FLOAT_EQ(set.xPos[w][3], 0.9f);
        EXPECT_FLOAT_EQ(set.yPos[w][1], 0.5f);
        EXPECT_FLOAT_EQ(set.yPos[w][3], -0.5f);
        EXPECT_EQ(set.inShape[w][2], 0.0f);
    }
    EXPECT_EQ(set.pointCount, 4);
}

TEST(MultipointWaves, SanitizeClampsTheCountAndZeroesNonFiniteNumbers) {
    // Counts below 4 rise to 4 and counts above 32 fall to 32, so -5 gives 4 and 33 gives 32.
    for (int32_t count : {0, -5, 3, 33, 1000000}) {
        PointSet set = defaults();
        set.pointCount = count;
        // One bad value sits in the middle of an array and one in the very last element, so a loop
        // that stops a wave or a point early would fail.
        set.yPos[2][1] = std::nanf("");
        set.outShape[15][31] = INFINITY;
        EXPECT_TRUE(sanitize(set));
        EXPECT_EQ(set.pointCount, count < 4 ? 4 : 32) << count;
        EXPECT_EQ(set.yPos[2][1], 0.0f);
        EXPECT_EQ(set.outShape[15][31], 0.0f);
    }
    WaveTable table{};
    table.samples[3][5] = -INFINITY;
    EXPECT_TRUE(sanitize(table));
    EXPECT_EQ(table.samples[3][5], 0.0f);
    // The result tells whether something was changed. The call before has already zeroed the
    // infinity, so this one finds nothing to do.
    EXPECT_FALSE(sanitize(table));
}

// The expected value is used as it stands for the straight rows only. For kSmooth and for -1 the
// loop works it out again from the segment's own end and neighbour values.
struct SegmentCase {
    const char* what;
    float shape;
    int mode;
    int k;
    float t, expected;
};

// Default wave: y 0, 0.5, 0, -0.5 at x 0, 0.1, 0.5, 0.9.
TEST(MultipointWaves, SegmentCurveTable) {
    // The straight rows can be checked by hand: segment 1 falls from 0.5 to 0, so its middle is
    // 0.25, and segment 3 runs from -0.5 to point 0's level 0, so its middle is -0.25.
    const SegmentCase cases[] = {
        {"straight middle", 0.0f, kPeriodic, 1, 0.5f, 0.25f},
        {"straight wrap ends at point 0", 0.0f, kPeriodic, 3, 1.0f, 0.0f},
        {"straight wrap midway", 0.0f, kPeriodic, 3, 0.5f, -0.25f},
        {"one-shot wrap ends at the end value", 0.0f, kOneShot, 3, 1.0f, 1.0f},
        // Catmull-Rom on segment 1 (0.5 -> 0): m0 = (0 - 0) / 2, m1 = (-0.5 - 0.5) / 2.
        {"smooth", kSmooth, kPeriodic, 1, 0.5f, 0.5f * 0.5f * (1 + 0.5f) * (1 - 0.5f) * 2 + 0.0f},
        // Peaks: P = 2 y0 - y1 - 3 (yp - (2 y0 - y1)) bends away from the neighbours.
        {"peaks", -1.0f, kPeriodic, 1, 0.5f, 0.0f},
    };
    for (const SegmentCase& c : cases) {
        PointSet set = defaults();
        setShapes(set, 0, nullptr, c.shape);
        const Wave wave = waveOf(set, 0);
        // The last argument is the level a one-shot wave ends at. It is passed for the periodic
        // rows too and must have no effect there: segment 3 ends at 0 when periodic and at 1 when
        // one-shot.
        const Segment s = segmentOf(wave, set.pointCount, c.mode, c.k, 1.0f);
        float expected = c.expected;
        if (c.shape == kSmooth) {
            // Hermite with tangents (y1 - yp) / 2 and (yn - y0) / 2.
            const float m0 = (s.y1 - s.yp) / 2, m1 = (s.yn - s.y0) / 2, t = c.t;
            // The cubic Hermite basis is written out here, so the check does not lean on the code
            // under test. With yp 0, y0 0.5, y1 0 and yn -0.5 the tangents are 0 and -0.5, and t =
            // 0.5 gives 0.25 + 0.0625 = 0.3125.
            expected = (2 * t * t * t - 3 * t * t + 1) * s.y0 + (t * t * t - 2 * t * t + t) * m0 +
                       (-2 * t * t * t + 3 * t * t) * s.y1 + (t * t * t - t * t) * m1;
        }
        if (c.shape == -1.0f) {
            // Both neighbours are replaced by exaggerated ones: p = 1 - 3 x (0 - 1) = 4 and q =
            // -0.5 - 3 x 0 = -0.5. The high p pulls the curve down early, which is why the middle
            // must lie below 0.2 where a straight line would still be at 0.25.
            const float p = (2 * s.y0 - s.y1) - 3 * (s.yp - (2 * s.y0 - s.y1));
            const float q = (2 * s.y1 - s.y0) - 3 * (s.yn - (2 * s.y1 - s.y0));
            expected = hermiteThrough(s.y0, s.y1, p, q, c.t);
            EXPECT_LT(s.at(0.5f), 0.2f) << "the curve leaves the peak steeply";
        }
        EXPECT_NEAR(s.at(c.t), expected, 1e-5f) << c.what;
    }
    // The last segment's x spans to 1 and the previous value of segment 0 wraps (mode 0).
    const PointSet set = defaults();
    const Segment last = segmentOf(waveOf(set, 0), 4, kPeriodic, 3, 1.0f);
    EXPECT_FLOAT_EQ(last.x1, 1.0f);
    // In periodic mode the value before point 0 is the last point's -0.5. One-shot mode does not
    // wrap and gives 0 here.
    EXPECT_FLOAT_EQ(segmentOf(waveOf(set, 0), 4, kPeriodic, 0, 1.0f).yp, -0.5f);
    EXPECT_FLOAT_EQ(segmentOf(waveOf(set, 0), 4, kOneShot, 0, 1.0f).yp, 0.0f);
}

TEST(MultipointWaves, EvaluateSegmentUsesTheMiddleOfAnEmptySpan) {
    PointSet set = defaults();
    set.xPos[0][2] = 0.1f; // points 1 and 2 at the same x
    // The span from x 0.1 to 0.1 has no length to divide by, so the result is taken halfway
    // between the two levels: (0.5 + 0) / 2 = 0.25.
    EXPECT_NEAR(evaluateSegment(set, kPeriodic, 0, 1, 0.1f), 0.25f, 1e-6f);
    // Here the one-shot wave ends at 0, not at 1 as in the segment table: halfway from -0.5 at x
    // 0.9 to 0 at x 1 is -0.25.
    EXPECT_NEAR(evaluateSegment(set, kOneShot, 0, 3, 0.95f), -0.25f, 1e-6f) << "one-shot end value 0";
}

TEST(MultipointWaves, MorphBlendsEveryCoefficientTowardTheNextWave) {
    PointSet set = defaults();
    // Only wave 3 differs from the default, so a quarter of the way from wave 2 is easy to follow:
    // y goes 0.5 + 0.25 x 0.5 = 0.625, x goes 0.1 + 0.25 x 0.2 = 0.15, and the shape goes 0 to
    // 0.25.
    set.yPos[3][1] = 1.0f, set.xPos[3][1] = 0.3f, set.inShape[3][1] = 1.0f;
    const Wave w = blendedWave(set, 2, 0.25f);
    EXPECT_FLOAT_EQ(w.y[1], 0.625f);
    EXPECT_FLOAT_EQ(w.x[1], 0.15f);
    EXPECT_FLOAT_EQ(w.in[1], 0.25f);
    set.yPos[0][2] = 1.0f;
    EXPECT_FLOAT_EQ(blendedWave(set, 15, 0.5f).y[2], 0.5f) << "wave 15 blends toward wave 0";
}

TEST(MultipointWaves, InsertionKeepsEveryOtherWaveOnItsCurve) {
    PointSet set = defaults();
    // Wave 5 gets a curve of its own, so an insertion that copied wave 3's or the default levels
    // into the other waves would be noticed.
    set.yPos[5][1] = -0.8f;
    PointSet before = set;
    // x 0.3 lies between point 1 at 0.1 and point 2 at 0.5, so the new point takes index 2 and the
    // later ones move up. The count is shared by all waves, so each wave gains a point, but only
    // wave 3 takes the level 0.9.
    const int at = insertPoint(set, kPeriodic, 3, 0.3f, 0.9f, noSelection);
    EXPECT_EQ(at, 2);
    EXPECT_EQ(set.pointCount, 5);
    EXPECT_FLOAT_EQ(set.yPos[3][2], 0.9f);
    for (int w : {0, 5, 15}) {
        EXPECT_FLOAT_EQ(set.xPos[w][2], 0.3f);
        for (float x : {0.05f, 0.2f, 0.3f, 0.45f, 0.7f, 0.95f}) {
            // The segment has to be looked up separately in each set because the insertion shifts
            // the indices: x 0.45 is in segment 1 before and in segment 2 after.
            const float old = evaluateSegment(before, kPeriodic, w, segmentAt(before, w, x), x);
            EXPECT_NEAR(evaluateSegment(set, kPeriodic, w, segmentAt(set, w, x), x), old, 1e-5f)
                << w << " " << x;
        }
    }
    // An x past the end is held to 0.999. The value is read from wave 1 although wave 0 was
    // edited, since the x is shared on insertion; a failed insertion yields 0 and fails the check.
    EXPECT_FLOAT_EQ(insertPoint(set, kPeriodic, 0, 1.5f, 0, noSelection) >= 0 ? set.xPos[1][5] : 0, 0.999f);
    // Repeated points at the same x are accepted until the set is full, and from then on
    // insertPoint returns -1 and leaves the count alone.
    while (set.pointCount < kMaxPoints)
        insertPoint(set, kPeriodic, 0, 0.5f, 0, noSelection);
    EXPECT_EQ(insertPoint(set, kPeriodic, 0, 0.5f, 0, noSelection), -1);
    EXPECT_EQ(set.pointCount, 32);
    // removePoint returns false at the minimum of four points, which is what ends this loop.
    while (removePoint(set, 0, 1, noSelection)) {
    }
    EXPECT_EQ(set.pointCount, 4);
}

TEST(MultipointWaves, RemovalBeyondTheLastPointTakesTheLast) {
    PointSet set = defaults();
    insertPoint(set, kPeriodic, 0, 0.7f, 0.2f, noSelection);
    // Index 40 is out of range and stands for the last point. The points lie at 0, 0.1, 0.5, 0.7
    // and 0.9, so 0.9 goes and 0.7 becomes point 3.
    ASSERT_TRUE(removePoint(set, 0, 40, noSelection));
    EXPECT_EQ(set.pointCount, 4);
    EXPECT_FLOAT_EQ(set.xPos[0][3], 0.7f);
}

PointSet lettered() {
    PointSet set = defaults();
    for (int w = 0; w < kWaves; ++w)
        set.yPos[w][0] = static_cast<float>(w); // A B C ... by their y
    return set;
}

TEST(MultipointWaves, MoveCopyAndMorphWaves) {
    WaveTable table{};
    PointSet set = lettered();
    // Moving wave 2 to slot 5 shifts waves 3 to 5 down by one instead of swapping two waves. The
    // move back from 5 to 2 must therefore restore the whole order.
    moveWave(set, table, false, 2, 5);
    const float order[] = {0, 1, 3, 4, 5, 2, 6, 7};
    for (int w = 0; w < 8; ++w)
        EXPECT_EQ(set.yPos[w][0], order[w]) << w;
    moveWave(set, table, false, 5, 2);
    for (int w = 0; w < 8; ++w)
        EXPECT_EQ(set.yPos[w][0], static_cast<float>(w));

    // Sample 9 tags each row of the table with its wave number, as point 0 does for the point set.
    for (int w = 0; w < kWaves; ++w)
        table.samples[w][9] = static_cast<float>(w);
    // The flag chooses the storage to work on: true copies rows of the sample table, false copies
    // points.
    copyWave(set, table, true, 5, 2);
    EXPECT_EQ(table.samples[2][9], 5.0f);
    EXPECT_EQ(set.yPos[2][0], 2.0f) << "draw mode leaves the points";
    copyWave(set, table, false, 5, 2);
    EXPECT_EQ(set.yPos[2][0], 5.0f);

    set = lettered();
    set.yPos[7][0] = 11.0f;
    // The two waves may be named in either order. Both ends keep their levels and the waves
    // between them are spread evenly: from 3 to 11 in four steps of 2.
    EXPECT_TRUE(morphWaves(set, table, false, 7, 3));
    EXPECT_FLOAT_EQ(set.yPos[3][0], 3.0f);
    EXPECT_FLOAT_EQ(set.yPos[4][0], 5.0f);
    EXPECT_FLOAT_EQ(set.yPos[5][0], 7.0f);
    EXPECT_FLOAT_EQ(set.yPos[6][0], 9.0f);
    EXPECT_FLOAT_EQ(set.yPos[7][0], 11.0f);
    // Neighbouring waves have none between them to fill, so the call reports that it did nothing.
    EXPECT_FALSE(morphWaves(set, table, false, 3, 4));
}

// The input lists only the samples that are not zero, and the output lists only those worth
// checking.
struct FilterCase {
    const char* what;
    void (*filter)(float*);
    std::vector<std::pair<int, float>> in, out;
};

TEST(MultipointWaves, SampleFilterTable) {
    // Maximize maps the range found onto -1..1. With -0.2 to 0.4 the centre is 0.1 and the
    // half-width 0.3, so 0.1 becomes 0 and an untouched 0 becomes -1/3. A silent wave has no range
    // to divide by and stays as it is.
    const FilterCase cases[] = {
        {"blur keeps the spike's height and spreads half",
         &blur,
         {{10, 0.8f}},
         {{9, 0.4f}, {10, 0.8f}, {11, 0.4f}, {12, 0.0f}}},
        {"blur wraps round", &blur, {{0, 1.0f}}, {{127, 0.5f}, {1, 0.5f}}},
        {"maximize spans -1..1",
         &maximize,
         {{0, -0.2f}, {1, 0.4f}, {2, 0.1f}},
         {{0, -1.0f}, {1, 1.0f}, {2, 0.0f}, {3, -1.0f / 3.0f}}},
        {"maximize leaves silence", &maximize, {}, {{0, 0.0f}, {64, 0.0f}}},
        {"sharpen keeps the peak", &sharpen, {{10, 0.5f}}, {{10, 0.5f}, {9, -0.0625f}}},
    };
    for (const FilterCase& c : cases) {
        float samples[kSamples] = {};
        for (auto [i, v] : c.in)
            samples[i] = v;
        c.filter(samples);
        for (auto [i, v] : c.out)
            EXPECT_NEAR(samples[i], v, 1e-5f) << c.what << " @" << i;
    }
}

// The result field matters for lining up only; the other two commands return nothing, so the loop
// leaves their result at 0.
struct PointCommandCase {
    const char* what;
    std::vector<int> selection;
    int command; // 0 distribute, 1 line up, 2 clear
    std::vector<float> x, y;
    int result;
};

TEST(MultipointWaves, PointCommandTable) {
    // Distributing puts point i at i / 4, which leaves the last quarter for the wrap. Lining up 1
    // to 3 draws a line from 0.5 at x 0.1 to -0.5 at x 0.9, so point 2 at x 0.5 lands on 0.
    // Starting at point 0 gives the level 0 to points 2 and 3, while the unselected point 1 keeps
    // 0.5.
    const PointCommandCase cases[] = {
        {"distribute all", {}, 0, {0, 0.25f, 0.5f, 0.75f}, {0, 0.5f, 0, -0.5f}, 0},
        {"line up 1..3", {1, 2, 3}, 1, {0, 0.1f, 0.5f, 0.9f}, {0, 0.5f, 0.0f, -0.5f}, 0},
        {"line up from point 0 is level", {0, 2, 3}, 1, {0, 0.1f, 0.5f, 0.9f}, {0, 0.5f, 0, 0}, 0},
        {"line up without a selection", {}, 1, {0, 0.1f, 0.5f, 0.9f}, {0, 0.5f, 0.9f, -0.5f}, 1},
        {"clear", {}, 2, {0, 0.1f, 0.5f, 0.9f}, {0, 0, 0, 0}, 0},
    };
    for (const PointCommandCase& c : cases) {
        PointSet set = defaults();
        // Point 2 is lifted off the line for the line-up rows, so there is something to
        // straighten, and the row without a selection can show that 0.9 is left untouched.
        set.yPos[0][2] = c.command == 1 ? 0.9f : 0.0f;
        int32_t selected[kMaxPoints] = {};
        for (int i : c.selection)
            selected[i] = 1;
        int result = 0;
        if (c.command == 0)
            distribute(set, 0);
        else if (c.command == 1)
            result = lineUp(set, 0, selected);
        else
            clearLevels(set, 0);
        EXPECT_EQ(result, c.result) << c.what;
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(set.xPos[0][i], c.x[i], 1e-6f) << c.what << " x" << i;
            EXPECT_NEAR(set.yPos[0][i], c.y[i], 1e-6f) << c.what << " y" << i;
        }
        EXPECT_FLOAT_EQ(set.yPos[1][2], 0.0f) << "other waves stay";
    }
}

TEST(MultipointWaves, RenderingIsTheNegatedCurveAndPeaksFollowIt) {
    PointSet set = defaults();
    WaveTable table{};
    float out[kRenderSize];
    renderWave(set, table, kPeriodic, 0, out);
    EXPECT_NEAR(out[0], 0.0f, 1e-6f);
    // Column 25 is just before point 1, whose level 0.5 comes out as -0.5. The tolerance covers
    // the distance between the whole column and the point's exact x.
    EXPECT_NEAR(out[static_cast<int>(256 * 0.1f)], -0.5f, 0.02f);
    EXPECT_NEAR(out[128], 0.0f, 0.02f);
    EXPECT_NEAR(out[static_cast<int>(256 * 0.9f) + 1], 0.5f, 0.02f);
    renderWave(set, table, kOneShot, 0, out);
    EXPECT_NEAR(out[255], -1.0f, 0.05f) << "a one-shot wave ends at -1";

    for (int k = 0; k < kSamples; ++k)
        table.samples[4][k] = static_cast<float>(k) / 127.0f;
    renderWave(set, table, kDraw, 4, out);
    // A drawn wave is read straight from the table, without the change of sign and without
    // interpolation: column 255 maps to 126.5, which is cut to sample 126.
    EXPECT_FLOAT_EQ(out[255], table.samples[4][static_cast<int>(255.0f / 256.0f * 127.0f)]);

    // A sine-like wave: the peaks follow its envelope with their signs.
    for (int k = 0; k < kSamples; ++k)
        table.samples[1][k] = std::sin(6.2831853f * static_cast<float>(k) / 128.0f);
    renderWave(set, table, kDraw, 1, out);
    // Reducing 256 columns to 20 peaks leaves about 13 columns for each. Peak 4 then touches the
    // crest and peak 14 the trough, while peaks 0 and 10 start at a zero crossing and reach only
    // about sin(0.31) = 0.31, hence the limit of 0.35.
    peaksInPlace(out, 20);
    EXPECT_GT(out[4], 0.9f);
    EXPECT_LT(out[14], -0.9f);
    EXPECT_LT(std::fabs(out[0]), 0.35f);
    EXPECT_LT(std::fabs(out[10]), 0.35f);
}

} // namespace multipointwavestest
