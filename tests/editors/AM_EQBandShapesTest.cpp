// The stylised band shapes by what a person sees in them (where each reaches its gain, which way
// it falls, what Q does), the row guards and the filter-type names.
#include "editors/AM_EQBandShapes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace eqbandshapestest {

// Runs the band-shape routines on a row of 101 points and checks the y values they leave. The
// point index stands for the position on a scale of 0 to 100. Most tests get a curve through ysOf
// and judge it with risesThenFalls and onTheGainsSideWithin, so they pin the form of a curve
// rather than its exact numbers. The others compare exact levels, widths and sums, or look for
// writes beside the row. The routines add to the y already there, so a test has to start from a
// zeroed row.
AM_EQBandShapes fixedBand() {
    return {};
} // R 100, scale 1, R - int(centre)

struct Case {
    float centre, gain, q;
};
// Centres at both ends of the row, one cut, and a fractional centre: 73.6 is drawn around point
// 73, because the tests truncate it to an index.
const Case kCases[] = {{50, 12, 0}, {30, -8, 50}, {0, 10, 100}, {100, 6, 20}, {73.6f, 24, 75}};

std::vector<float> ysOf(void (AM_EQBandShapes::*op)(AM_Point*, int, float, float, float) const, float centre,
                        float gain, float q) {
    // Value-initialised, so the curve is added to zero and the returned y is the contribution of
    // op alone.
    std::vector<AM_Point> row(101);
    (fixedBand().*op)(row.data(), 101, centre, gain, q);
    std::vector<float> y;
    for (const AM_Point& p : row)
        y.push_back(p.y);
    return y;
}

// |y| rises (within a rounding) up to index top and falls after it.
bool risesThenFalls(const std::vector<float>& y, int top) {
    for (int i = 1; i < static_cast<int>(y.size()); ++i) {
        const float before = std::fabs(y[static_cast<std::size_t>(i - 1)]),
                    at = std::fabs(y[static_cast<std::size_t>(i)]);
        // Flat stretches pass on either side, since a step fails just when it goes the wrong way
        // by more than 1e-4. With top 0 the whole row must fall; with top 100 it must rise to the
        // end. A row of zeros passes too, so callers also check a level.
        if (i <= top ? at < before - 1e-4f : at > before + 1e-4f) return false;
    }
    return true;
}

// A boost lifts the curve (screen y grows downward), a cut lowers it, never past the gain.
bool onTheGainsSideWithin(const std::vector<float>& y, float gain) {
    for (float v : y)
        if (std::fabs(v) > std::fabs(gain) + 1e-4f || v * (gain > 0.0f ? 1.0f : -1.0f) > 1e-4f) return false;
    return true;
}

TEST(AM_EQBandShapes, APeakReachesItsGainAtTheCentreAndFallsAwayOnBothSides) {
    for (const Case& c : kCases) {
        for (float gain : {c.gain, -c.gain}) {
            const std::vector<float> y = ysOf(&AM_EQBandShapes::peak, c.centre, gain, c.q);
            const int centre = std::min(static_cast<int>(c.centre), 100);
            // The sign flips because up on the screen is negative: a gain of 12 must give -12 at
            // the centre, and a cut of -8 must give +8.
            EXPECT_NEAR(y[static_cast<std::size_t>(centre)], -gain, 1e-3f)
                << "centre " << c.centre << " q " << c.q;
            EXPECT_TRUE(risesThenFalls(y, centre)) << "centre " << c.centre << " q " << c.q;
            EXPECT_TRUE(onTheGainsSideWithin(y, gain)) << "centre " << c.centre << " q " << c.q;
        }
    }
}

TEST(AM_EQBandShapes, AShelfIsFlatAtItsGainOnItsSideAndFallsToNothingOnTheOther) {
    for (const Case& c : kCases) {
        const std::vector<float> low = ysOf(&AM_EQBandShapes::lowShelf, c.centre, c.gain, c.q);
        // A high shelf at 100 - centre, read backwards, must look like a low shelf at centre, so
        // one set of checks serves both. For centre 30 the high shelf sits at 70, and after the
        // reversal its flat side starts at index 0.
        std::vector<float> high = ysOf(&AM_EQBandShapes::highShelf, 100 - c.centre, c.gain, c.q);
        std::reverse(high.begin(), high.end());
        // The cast gives both pointers the same type; without it the braced list has no single
        // element type and the loop does not compile.
        for (const std::vector<float>* y : {&low, static_cast<const std::vector<float>*>(&high)}) {
            EXPECT_NEAR(y->front(), -c.gain, 1e-3f) << "centre " << c.centre << " q " << c.q;
            EXPECT_TRUE(risesThenFalls(*y, 0)) << "centre " << c.centre << " q " << c.q;
            EXPECT_TRUE(onTheGainsSideWithin(*y, c.gain)) << "centre " << c.centre << " q " << c.q;
        }
    }
    // A higher Q makes the step between the two levels shorter.
    const auto stepLength = [](float q) {
        const std::vector<float> y = ysOf(&AM_EQBandShapes::lowShelf, 50, 10, q);
        // Counts the points strictly between the two levels 0 and -10, leaving a margin of 0.05 so
        // that the flat parts are not taken for the step.
        return std::count_if(y.begin(), y.end(), [](float v) { return v < -0.05f && v > -9.95f; });
    };
    EXPECT_GT(stepLength(0), stepLength(50));
    EXPECT_GT(stepLength(50), stepLength(100));
}

TEST(AM_EQBandShapes, ABandPassIsDeepestAtTheCentreAndDeeperWithQ) {
    for (const Case& c : kCases) {
        const std::vector<float> y = ysOf(&AM_EQBandShapes::bandPass, c.centre, c.gain, c.q);
        const int centre = std::min(static_cast<int>(c.centre), 100);
        const auto deepest = std::min_element(y.begin(), y.end());
        // The exact position and depth are checked for the centres inside the row (50, 30 and
        // 73.6); at 0 and 100 just the side and the limit are.
        if (centre > 0 && centre < 100) {
            EXPECT_EQ(deepest - y.begin(), centre) << "centre " << c.centre << " q " << c.q;
            // The centre must reach at least the gain plus 48: for a gain of 12, y lies at about
            // -60 or beyond.
            EXPECT_LT(*deepest, -(c.gain + 48.0f) + 1e-3f);
            EXPECT_TRUE(risesThenFalls(y, centre)) << "centre " << c.centre << " q " << c.q;
        }
        // The limit allows 24 more than that. It stays positive for the cut as well (-8 + 72 =
        // 64), so a band pass must lift the curve whatever the sign of its gain.
        EXPECT_TRUE(onTheGainsSideWithin(y, c.gain + 48.0f + 24.0f)) << "centre " << c.centre << " q " << c.q;
    }
    const auto depth = [](float q) {
        const std::vector<float> y = ysOf(&AM_EQBandShapes::bandPass, 50, 6, q);
        return *std::min_element(y.begin(), y.end());
    };
    // The depth is a negative y, so the smaller number is the taller band.
    EXPECT_LT(depth(100), depth(50));
    EXPECT_LT(depth(50), depth(0));
}

TEST(AM_EQBandShapes, PeakHalfWidthShrinksWithQ) {
    const struct {
        float q;
        int halfWidth;
    } rows[] = {{0, 50}, {100, 7}, {50, 12}};
    for (const auto& r : rows) {
        std::vector<AM_Point> row(101);
        fixedBand().peak(row.data(), 101, 50, 10, r.q);
        int first = -1, last = -1;
        for (int i = 0; i < 101; ++i)
            if (row[static_cast<std::size_t>(i)].y != 0.0f) {
                if (first < 0) first = i;
                last = i;
            }
        // The touched points run from 50 - h up to, but not including, 50 + h. For Q 100 and h = 7
        // they are 43 to 56, which is 14 points. If nothing was drawn, first stays -1 and the
        // check fails.
        EXPECT_EQ(first, 50 - r.halfWidth) << "q " << r.q;
        EXPECT_EQ(last, 50 + r.halfWidth - 1) << "q " << r.q;
    }
}

TEST(AM_EQBandShapes, LowPassAndItsMirrorTheHighPass) {
    const int n = 101;
    std::vector<AM_Point> low(n), high(n);
    fixedBand().lowPass(low.data(), n, 60, 4, 50);
    const float pass = -(4.0f + 48.0f);
    // End of the flat pass level: 60 + 13 - 30 = 43, so points 0 to 42 must be at -52. The
    // transition ends as far on the other side, at 60 - 13 + 30 = 77.
    const int l = 60 + 13 - 30;
    for (int i = 0; i < l; ++i)
        EXPECT_FLOAT_EQ(low[static_cast<std::size_t>(i)].y, pass);
    EXPECT_FLOAT_EQ(low[static_cast<std::size_t>(60 - 13 + 30)].y, 0.0f) << "from E on unchanged";
    // The high pass with the mirrored centre 100 - 40 = 60 puts position i on point n - i.
    fixedBand().highPass(high.data(), n, 40, 4, 50);
    // Starts at 1 because position 0 would fall on point 101, one past the end of the row.
    for (int i = 1; i <= 100; ++i)
        EXPECT_FLOAT_EQ(high[static_cast<std::size_t>(n - i)].y, low[static_cast<std::size_t>(i)].y);
}

TEST(AM_EQBandShapes, ShortTransitionsDrawOnlyThePassLevel) {
    AM_EQBandShapes tiny;
    tiny.reference = 3; // int(0.3 R) = 0: L = C = E
    std::vector<AM_Point> row(20);
    tiny.lowPass(row.data(), 20, 10, 2, 0);
    // With no room for a slope the curve is a plain step: -(2 + 48) = -50 on points 0 to 9 and
    // zero from the centre, 10, onwards.
    for (int i = 0; i < 20; ++i)
        EXPECT_FLOAT_EQ(row[static_cast<std::size_t>(i)].y, i < 10 ? -50.0f : 0.0f) << i;
}

TEST(AM_EQBandShapes, NoCentreWritesOutsideTheRow) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Centres just outside, far outside and not a number; a conversion to int or an index that is
    // not clamped would show up here.
    const float centres[] = {-40, -1, 0, 100, 101, 180, 1e9f, -1e9f, nan};
    using Op = void (AM_EQBandShapes::*)(AM_Point*, int, float, float, float) const;
    const Op ops[] = {&AM_EQBandShapes::peak,    &AM_EQBandShapes::lowShelf, &AM_EQBandShapes::highShelf,
                      &AM_EQBandShapes::lowPass, &AM_EQBandShapes::highPass, &AM_EQBandShapes::bandPass};
    AM_EQBandShapes wide;
    wide.mirror = AM_EQBandShapes::Mirror::kTruncateDifference;
    wide.xS = 0.5f; // longer peak flanks than the row
    for (const AM_EQBandShapes& family : {fixedBand(), wide})
        for (Op op : ops)
            for (float centre : centres)
                for (float q : {0.0f, 100.0f}) {
                    // One guard point stands on each side of the 101 points the routine is given.
                    // Since the routines add, a stray write to a neighbour would move its 7.
                    std::vector<AM_Point> framed(103, AM_Point{7.0f, 7.0f});
                    for (int i = 1; i <= 101; ++i)
                        framed[static_cast<std::size_t>(i)].y = 0.0f;
                    (family.*op)(framed.data() + 1, 101, centre, 10, q);
                    EXPECT_EQ(framed.front().y, 7.0f);
                    EXPECT_EQ(framed.back().y, 7.0f);
                }
}

// Two peaks drawn into one row must equal the sum of the same peaks drawn separately; a routine
// that assigned y instead of adding would lose the first peak.
TEST(AM_EQBandShapes, OverlappingPeaksAddUp) {
    std::vector<AM_Point> a(101), b(101), both(101);
    fixedBand().peak(a.data(), 101, 40, 8, 20);
    fixedBand().peak(b.data(), 101, 55, -5, 10);
    fixedBand().peak(both.data(), 101, 40, 8, 20);
    fixedBand().peak(both.data(), 101, 55, -5, 10);
    for (std::size_t i = 0; i < 101; ++i)
        EXPECT_FLOAT_EQ(both[i].y, a[i].y + b[i].y);
}

TEST(AM_EQBandShapes, FilterTypeNames) {
    const char* const first[] = {"Low Pass", "High Pass",    "Band Pass",     "Notch",
                                 "Peaking",  "Low Shelving", "High Shelving", "Bell",
                                 "Gain",     "LP6",          "HP6",           "Allpass"};
    // Ties the table to 1024 bytes at build time, so a table of another size does not compile.
    static_assert(sizeof AM_EQFilterTypeNames == 32 * 32);
    for (int i = 0; i < 32; ++i)
        EXPECT_STREQ(AM_EQFilterTypeNames[i], i < 12 ? first[i] : "") << i;
}

} // namespace eqbandshapestest
