// The stylised band shapes against values worked out here per point, the row guards and the
// filter-type names.
#include "editors/AM_EQBandShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace eqbandshapestest {

constexpr float kPi = std::numbers::pi_v<float>;
float s(float u) { return 0.5f + 0.5f * std::sin(u); }

AM_EQBandShapes fixedBand() { return {}; } // R 100, scale 1, R - int(centre)

std::vector<float> peakReference(int n, float r, float centre, float g, float q) {
    std::vector<float> y(static_cast<std::size_t>(n), 0.0f);
    const float d = 0.06f * q + 1.0f;
    const int e = static_cast<int>(0.5f * r / d);
    const float step = 0.02f * d;
    const int c = std::clamp(static_cast<int>(centre), 0, n);
    for (int i = 0; i < n; ++i) {
        float t = -1.0f;
        if (i >= c && i < c + e) t = 1.0f - static_cast<float>(i - c) * step;
        else if (i < c && i >= c - e) t = static_cast<float>(i - (c - e)) * step;
        if (t > -1.0f) y[static_cast<std::size_t>(i)] = -s(kPi * t * t - kPi / 2.0f) * g;
    }
    return y;
}

std::vector<float> lowShelfReference(int n, float r, float centre, float g, float q) {
    std::vector<float> y(static_cast<std::size_t>(n), 0.0f);
    const float k = 1.0f / ((0.01f * q) * (0.01f * q) * 5.0f + 1.0f);
    const int e = std::clamp(static_cast<int>(centre - 5.0f - 0.15f * r * k), 0, n);
    const int w = static_cast<int>(0.8f * r * k + 5.0f);
    for (int i = 0; i < n; ++i) {
        if (i < e) y[static_cast<std::size_t>(i)] = -g;
        else if (i < e + w) {
            const float t = 1.0f - static_cast<float>(i - e) / static_cast<float>(w);
            y[static_cast<std::size_t>(i)] = -s((t * t + 2.0f * t) * kPi / 3.0f - kPi / 2.0f) * g;
        }
    }
    return y;
}

std::vector<float> bandPassReference(int n, float r, float centre, float g, float q) {
    std::vector<float> y(static_cast<std::size_t>(n), 0.0f);
    const float top = -(g + 48.0f) - 24.0f * (q / 100.0f) * (q / 100.0f);
    const int x0 = static_cast<int>(centre);
    const int l = std::clamp(x0 - static_cast<int>(0.3f * r) + static_cast<int>(0.24f * q), 0, n);
    const int c = std::clamp(x0, 0, n);
    const int e = std::clamp(x0 + static_cast<int>(0.3f * r) - static_cast<int>(0.24f * q), 0, n);
    for (int i = l; i < c && c - l > 1; ++i) {
        const float u = static_cast<float>(i - l) / static_cast<float>(c - l);
        y[static_cast<std::size_t>(i)] = top * (3 * u * u - 2 * u * u * u);
    }
    for (int i = c; i < e && e - c > 1; ++i) {
        const float u = static_cast<float>(i - c) / static_cast<float>(e - c);
        y[static_cast<std::size_t>(i)] = top * (1 - 3 * u * u + 2 * u * u * u);
    }
    return y;
}

struct Case {
    float centre, gain, q;
};
const Case kCases[] = {{50, 12, 0}, {30, -8, 50}, {0, 10, 100}, {100, 6, 20}, {73.6f, 24, 75}};

TEST(AM_EQBandShapes, PeakLowShelfAndBandPassMatchTheFormulasPointByPoint) {
    const int n = 101;
    for (const Case& c : kCases) {
        struct Shape {
            void (AM_EQBandShapes::*op)(AM_Point*, int, float, float, float) const;
            std::vector<float> expected;
        };
        const Shape shapes[] = {{&AM_EQBandShapes::peak, peakReference(n, 100, c.centre, c.gain, c.q)},
                                {&AM_EQBandShapes::lowShelf, lowShelfReference(n, 100, c.centre, c.gain, c.q)},
                                {&AM_EQBandShapes::bandPass, bandPassReference(n, 100, c.centre, c.gain, c.q)}};
        for (const Shape& shape : shapes) {
            std::vector<AM_Point> row(n);
            (fixedBand().*shape.op)(row.data(), n, c.centre, c.gain, c.q);
            for (int i = 0; i < n; ++i)
                ASSERT_NEAR(row[static_cast<std::size_t>(i)].y, shape.expected[static_cast<std::size_t>(i)], 2e-3f)
                    << "point " << i << " centre " << c.centre << " q " << c.q;
        }
    }
}

TEST(AM_EQBandShapes, HighShelfIsTheLowShelfCountedFromTheRight) {
    const int n = 101;
    for (const Case& c : kCases) {
        std::vector<AM_Point> high(n);
        fixedBand().highShelf(high.data(), n, c.centre, c.gain, c.q);
        // The flat part of the high shelf starts e points from the right end.
        const float k = 1.0f / ((0.01f * c.q) * (0.01f * c.q) * 5.0f + 1.0f);
        const int e = std::clamp(100 - static_cast<int>(0.15f * 100 * k + c.centre + 5.0f), 0, n);
        for (int j = 0; j < e; ++j) EXPECT_FLOAT_EQ(high[static_cast<std::size_t>(n - 1 - j)].y, -c.gain);
        const int w = static_cast<int>(0.8f * 100 * k + 5.0f);
        for (int j = e; j < std::min(n, e + w); ++j) {
            const float t = 1.0f - static_cast<float>(j - e) / static_cast<float>(w);
            EXPECT_NEAR(high[static_cast<std::size_t>(n - 1 - j)].y, -s((t * t + 2 * t) * kPi / 3 - kPi / 2) * c.gain, 2e-3f);
        }
    }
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
        EXPECT_EQ(first, 50 - r.halfWidth) << "q " << r.q;
        EXPECT_EQ(last, 50 + r.halfWidth - 1) << "q " << r.q;
    }
}

TEST(AM_EQBandShapes, LowPassAndItsMirrorTheHighPass) {
    const int n = 101;
    std::vector<AM_Point> low(n), high(n);
    fixedBand().lowPass(low.data(), n, 60, 4, 50);
    const float pass = -(4.0f + 48.0f);
    const int l = 60 + 13 - 30;
    for (int i = 0; i < l; ++i) EXPECT_FLOAT_EQ(low[static_cast<std::size_t>(i)].y, pass);
    EXPECT_FLOAT_EQ(low[static_cast<std::size_t>(60 - 13 + 30)].y, 0.0f) << "from E on unchanged";
    // The high pass with the mirrored centre 100 - 40 = 60 puts position i on point n - i.
    fixedBand().highPass(high.data(), n, 40, 4, 50);
    for (int i = 1; i <= 100; ++i) EXPECT_FLOAT_EQ(high[static_cast<std::size_t>(n - i)].y, low[static_cast<std::size_t>(i)].y);
}

TEST(AM_EQBandShapes, ShortTransitionsDrawOnlyThePassLevel) {
    AM_EQBandShapes tiny;
    tiny.reference = 3; // int(0.3 R) = 0: L = C = E
    std::vector<AM_Point> row(20);
    tiny.lowPass(row.data(), 20, 10, 2, 0);
    for (int i = 0; i < 20; ++i) EXPECT_FLOAT_EQ(row[static_cast<std::size_t>(i)].y, i < 10 ? -50.0f : 0.0f) << i;
}

TEST(AM_EQBandShapes, NoCentreWritesOutsideTheRow) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float centres[] = {-40, -1, 0, 100, 101, 180, 1e9f, -1e9f, nan};
    using Op = void (AM_EQBandShapes::*)(AM_Point*, int, float, float, float) const;
    const Op ops[] = {&AM_EQBandShapes::peak, &AM_EQBandShapes::lowShelf, &AM_EQBandShapes::highShelf,
                      &AM_EQBandShapes::lowPass, &AM_EQBandShapes::highPass, &AM_EQBandShapes::bandPass};
    AM_EQBandShapes wide;
    wide.mirror = AM_EQBandShapes::Mirror::kTruncateDifference;
    wide.xS = 0.5f; // longer peak flanks than the row
    for (const AM_EQBandShapes& family : {fixedBand(), wide})
        for (Op op : ops)
            for (float centre : centres)
                for (float q : {0.0f, 100.0f}) {
                    std::vector<AM_Point> framed(103, AM_Point{7.0f, 7.0f});
                    for (int i = 1; i <= 101; ++i) framed[static_cast<std::size_t>(i)].y = 0.0f;
                    (family.*op)(framed.data() + 1, 101, centre, 10, q);
                    EXPECT_EQ(framed.front().y, 7.0f);
                    EXPECT_EQ(framed.back().y, 7.0f);
                }
}

TEST(AM_EQBandShapes, OverlappingPeaksAddUp) {
    std::vector<AM_Point> a(101), b(101), both(101);
    fixedBand().peak(a.data(), 101, 40, 8, 20);
    fixedBand().peak(b.data(), 101, 55, -5, 10);
    fixedBand().peak(both.data(), 101, 40, 8, 20);
    fixedBand().peak(both.data(), 101, 55, -5, 10);
    for (std::size_t i = 0; i < 101; ++i) EXPECT_FLOAT_EQ(both[i].y, a[i].y + b[i].y);
}

TEST(AM_EQBandShapes, FilterTypeNames) {
    const char* const first[] = {"Low Pass", "High Pass", "Band Pass", "Notch", "Peaking", "Low Shelving",
                                 "High Shelving", "Bell", "Gain", "LP6", "HP6", "Allpass"};
    static_assert(sizeof AM_EQFilterTypeNames == 32 * 32);
    for (int i = 0; i < 32; ++i) EXPECT_STREQ(AM_EQFilterTypeNames[i], i < 12 ? first[i] : "") << i;
}

} // namespace eqbandshapestest
