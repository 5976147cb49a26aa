#include "engine/AM_BlockKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Puts the best path back however a test ends.
struct PathScope {
    ~PathScope() { AM_BlockKernels::use(best); }
    AM_BlockPath best = AM_BlockKernels::current();
};

std::uint32_t bitsOf(float x) {
    std::uint32_t b;
    std::memcpy(&b, &x, 4);
    return b;
}

bool sameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), sizeof(float) * a.size()) == 0);
}

// Samples with every kind of value the kernels treat apart, in random order.
std::vector<float> mixedRow(std::mt19937& rng, std::size_t n) {
    const float specials[] = {0.0f,
                              -0.0f,
                              std::numeric_limits<float>::denorm_min(),
                              -1e-40f,
                              std::numeric_limits<float>::quiet_NaN(),
                              -std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::max(),
                              1e-30f};
    std::uniform_real_distribution<float> any(-2.0f, 2.0f);
    std::vector<float> row(n);
    for (float& x : row)
        x = rng() % 4 == 0 ? specials[rng() % 8] : any(rng);
    return row;
}

struct Written {
    std::vector<float> w0, w1, left, right, meterLanes;
    std::uint32_t bitsL = 0, bitsR = 0;
};

// Every kernel on copies of the same rows.
Written runKernels(const std::vector<float>& a, const std::vector<float>& b, const std::vector<float>& gains,
                   int count, int kernel) {
    Written out{a, b, std::vector<float>(a.size(), 7.0f), std::vector<float>(a.size(), 7.0f), {}};
    switch (kernel) {
    case 0:
        AM_BlockKernels::writeStereo(out.w0.data(), out.w1.data(), gains[0], out.left.data(),
                                     out.right.data(), count, out.bitsL, out.bitsR);
        break;
    case 1:
        AM_BlockKernels::writeStereoRamp(out.w0.data(), out.w1.data(), gains.data(), out.left.data(),
                                         out.right.data(), count, out.bitsL, out.bitsR);
        break;
    case 2:
        AM_BlockKernels::writeMono(out.w0.data(), out.w1.data(), gains[0], out.left.data(), count, out.bitsL);
        break;
    case 3:
        AM_BlockKernels::writeMonoRamp(out.w0.data(), out.w1.data(), gains.data(), out.left.data(), count,
                                       out.bitsL);
        break;
    case 4:
        AM_BlockKernels::clear(out.w0.data() + 1, count);
        break;
    case 5:
        AM_BlockKernels::copy(out.w0.data() + 1, b.data() + 2, count);
        break;
    case 6: {
        float lane[AM_BlockKernels::kMeterSegments][4], squares[AM_BlockKernels::kMeterSegments][4];
        AM_BlockKernels::meterSegments(a.data(), count / 24, std::abs(b[0]) * 0.5f, lane, squares);
        out.meterLanes.assign(&lane[0][0], &lane[0][0] + 24);
        out.meterLanes.insert(out.meterLanes.end(), &squares[0][0], &squares[0][0] + 24);
        break;
    }
    default: { // a channel's whole scan (the peaks' decays as a meter's), and two side by side
        float peak[2][4], sum[2][4];
        const float decay = std::pow(0.997f, static_cast<float>(count / 24));
        const float lastDecay = std::pow(0.997f, static_cast<float>(count / 4 - 5 * (count / 24)));
        if (kernel == 7)
            AM_BlockKernels::meterChannel(a.data(), count / 4, std::abs(b[0]), decay, lastDecay, peak[0],
                                          sum[0]);
        else
            AM_BlockKernels::meterPair(a.data(), b.data(), count / 4, std::abs(b[0]), std::abs(a[1]), decay,
                                       lastDecay, peak, sum);
        out.meterLanes.assign(&peak[0][0], &peak[0][0] + (kernel == 7 ? 4 : 8));
        out.meterLanes.insert(out.meterLanes.end(), &sum[0][0], &sum[0][0] + (kernel == 7 ? 4 : 8));
    }
    }
    return out;
}

} // namespace

// The AVX2 forms give the bits of the baseline ones: the written rows, the flushed work rows, the
// silence bits, the cleared and copied frames, the meter lanes and the meter scans of one channel and of
// two, for any count (also none, and not a multiple of eight).
TEST(AM_BlockKernels, TheAvx2PathGivesTheBaselineBits) {
    if (!AM_BlockKernels::available(AM_BlockPath::kAvx2)) GTEST_SKIP() << "no AVX2 here";
    PathScope scope;
    std::mt19937 rng(11);
    for (const int count : {0, 1, 7, 8, 9, 16, 31, 48, 63, 64})
        for (int kernel = 0; kernel < 9; ++kernel)
            for (int round = 0; round < 4; ++round) {
                SCOPED_TRACE(testing::Message()
                             << "count " << count << " kernel " << kernel << " round " << round);
                // The meter scans count frames of six segments (and up to six groups beyond them);
                // the rows hold up to 64 frames.
                const int frames = kernel >= 6 ? 24 * count + (kernel >= 7 ? 4 * (count % 7) : 0) : count;
                const std::vector<float> a = mixedRow(rng, static_cast<std::size_t>(frames) + 64);
                const std::vector<float> b = mixedRow(rng, static_cast<std::size_t>(frames) + 64);
                std::vector<float> gains(64);
                std::uniform_real_distribution<float> gain(0.0f, 2.0f);
                for (float& g : gains)
                    g = round == 3 ? 1e-38f : gain(rng); // the last round scales into denormals
                ASSERT_TRUE(AM_BlockKernels::use(AM_BlockPath::kBaseline));
                const Written base = runKernels(a, b, gains, frames, kernel);
                ASSERT_TRUE(AM_BlockKernels::use(AM_BlockPath::kAvx2));
                const Written wide = runKernels(a, b, gains, frames, kernel);
                EXPECT_TRUE(sameBits(base.w0, wide.w0));
                EXPECT_TRUE(sameBits(base.w1, wide.w1));
                EXPECT_TRUE(sameBits(base.left, wide.left));
                EXPECT_TRUE(sameBits(base.right, wide.right));
                EXPECT_TRUE(sameBits(base.meterLanes, wide.meterLanes));
                EXPECT_EQ(base.bitsL, wide.bitsL);
                EXPECT_EQ(base.bitsR, wide.bitsR);
                if (kernel == 4 ||
                    kernel == 5) { // exactly the frames asked for: +0, or b's from its third on
                    for (int k = 0; k < frames + 64; ++k) {
                        const bool asked = k >= 1 && k <= frames;
                        const std::uint32_t expected = !asked        ? bitsOf(a[k])
                                                       : kernel == 4 ? 0u
                                                                     : bitsOf(b[k + 1]);
                        ASSERT_EQ(bitsOf(wide.w0[k]), expected) << "frame " << k;
                    }
                }
            }
}

// The chunk silence tests on both paths: rows of +0 with at most one other value, in either row
// at any frame, are silent exactly when that value is a zero (allZero) or when there is none
// (allPositiveZero), and frames beyond count are not looked at.
TEST(AM_BlockKernels, SilenceTestsSeeEveryFrameOnBothPaths) {
    PathScope scope;
    const float others[] = {-0.0f, std::numeric_limits<float>::denorm_min(), 1.0f,
                            std::numeric_limits<float>::quiet_NaN()};
    for (const AM_BlockPath path : {AM_BlockPath::kBaseline, AM_BlockPath::kAvx2}) {
        if (!AM_BlockKernels::use(path)) continue;
        for (const int count : {0, 1, 7, 16, 31, 32, 33, 63, 64})
            for (int at = -1; at <= count; ++at) // -1: no other value; count: just past the end
                for (int row = 0; row < 2; ++row)
                    for (const float other : others) {
                        SCOPED_TRACE(testing::Message()
                                     << "path " << static_cast<int>(path) << " count " << count << " at "
                                     << at << " row " << row << " value " << other);
                        std::vector<float> x(65, 0.0f), y(65, 0.0f);
                        const bool inside = at >= 0 && at < count;
                        if (at >= 0) (row == 0 ? x : y)[static_cast<std::size_t>(at)] = other;
                        const bool zero = !inside || other == 0.0f;
                        const bool positiveZero = !inside || bitsOf(other) == 0;
                        EXPECT_EQ(AM_BlockKernels::allZero(x.data(), y.data(), count), zero);
                        EXPECT_EQ(AM_BlockKernels::allPositiveZero(x.data(), y.data(), count), positiveZero);
                    }
    }
}

// clearUnlessZero, which passes over rows of +0 alone, leaves what clear leaves on both paths: every
// asked frame +0 and the frames around it as they were, whichever stretch holds the one other value
// (a -0 and a denormal too, whose rows are not +0), for counts of whole rows and not.
TEST(AM_BlockKernels, AClearThatPassesOverZeroRowsLeavesWhatAClearLeaves) {
    PathScope scope;
    constexpr int kRow = AM_BlockKernels::kRowFloats;
    const float others[] = {-0.0f, std::numeric_limits<float>::denorm_min(), 1.0f,
                            std::numeric_limits<float>::quiet_NaN()};
    for (const AM_BlockPath path : {AM_BlockPath::kBaseline, AM_BlockPath::kAvx2}) {
        if (!AM_BlockKernels::use(path)) continue;
        for (const int count : {0, 1, 8, kRow - 1, kRow, kRow + 4, 3 * kRow, 3 * kRow + 9})
            for (int at = -1; at <= count; at += at < 2 * kRow ? 1 : 7)
                for (const float other : others) {
                    SCOPED_TRACE(testing::Message() << "path " << static_cast<int>(path) << " count " << count
                                                    << " at " << at << " value " << other);
                    // Frame 0 and the frames past count are a neighbour's: they keep their values.
                    std::vector<float> row(static_cast<std::size_t>(count) + 2, 0.0f);
                    row.front() = 5.0f;
                    row.back() = -3.0f;
                    if (at >= 0) row[static_cast<std::size_t>(at) + 1] = other;
                    const std::vector<float> before = row;
                    AM_BlockKernels::clearUnlessZero(row.data() + 1, count);
                    for (int k = 0; k < count + 2; ++k) {
                        const bool asked = k >= 1 && k <= count;
                        ASSERT_EQ(bitsOf(row[static_cast<std::size_t>(k)]),
                                  asked ? 0u : bitsOf(before[static_cast<std::size_t>(k)]))
                            << "frame " << k;
                    }
                }
    }
}
