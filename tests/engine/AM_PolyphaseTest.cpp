/*
 * Pushes stereo signals through the up- and downsampling filters and checks gain, channel
 * separation, alias and image rejection, and exact repeatability. On the common path, separate
 * left and right inputs become an interleaved high-rate buffer of 2 * factor * frames floats,
 * which is then brought back to two outputs. The filters remember past samples in state objects
 * passed to each call, so a chain must process its blocks in order and an unrelated signal needs a
 * new chain.
 */
#include "engine/AM_Polyphase.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

using namespace AM_Polyphase;

namespace {

// A 16-byte aligned float buffer, zeroed.
class Aligned {
public:
    // Four spare floats leave room for the shift. Floats sit on 4-byte addresses, so the start
    // moves by at most 12 bytes: an address 8 past a 16-byte boundary moves by 8 bytes, or two
    // floats.
    explicit Aligned(size_t n) : raw_(new float[n + 4]()) {
        const auto a = reinterpret_cast<std::uintptr_t>(raw_.get());
        p_ = raw_.get() + ((16 - a % 16) % 16) / sizeof(float);
    }
    float* get() { return p_; }
    float& operator[](size_t i) { return p_[i]; }

private:
    std::unique_ptr<float[]> raw_;
    float* p_ = nullptr;
};

// The up and down paths of one factor with their own stage states, as a module keeps them.
struct Chain {
    explicit Chain(int f) : factor(f) {}
    int factor = 2;
    // A factor of 2 uses only the first state of each array, 4 the first two and 8 all three.
    UpState up[3];
    DownState down[3]; // [0] the lowest-rate stage

    void upsample(float* work, const float* l, const float* r, int n) {
        if (factor == 2)
            upsample2x(work, l, r, n, up[0]);
        else if (factor == 4)
            upsample4x(work, l, r, n, up[0], up[1]);
        else
            upsample8x(work, l, r, n, up[0], up[1], up[2]);
    }
    void downsample(float* l, float* r, float* work, int n) {
        if (factor == 2)
            downsample2x(l, r, work, n, down[0]);
        else if (factor == 4)
            downsample4x(l, r, work, n, down[0], down[1]);
        else
            downsample8x(l, r, work, n, down[0], down[1], down[2]);
    }
};

constexpr int kChunk = 64;

// Runs left/right through up then down in chunks; fills the high-rate signal and the result.
void roundTrip(Chain& c, const std::vector<float>& l, const std::vector<float>& r, std::vector<float>& high,
               std::vector<float>& outL, std::vector<float>& outR) {
    const int n = static_cast<int>(l.size());
    Aligned work(2 * c.factor * kChunk);
    high.assign(2 * c.factor * static_cast<size_t>(n), 0.0f);
    outL.assign(n, 0.0f);
    outR.assign(n, 0.0f);
    for (int i = 0; i < n; i += kChunk) {
        const int len = std::min(kChunk, n - i);
        c.upsample(work.get(), l.data() + i, r.data() + i, len);
        // Copied out before downsampling, which is handed the same buffer writable, so its
        // contents may not survive that call.
        std::copy(work.get(), work.get() + 2 * c.factor * len, high.begin() + 2 * c.factor * i);
        c.downsample(outL.data() + i, outR.data() + i, work.get(), len);
    }
}

std::vector<float> sine(int n, double cyclesPerSample, float amplitude) {
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = amplitude * float(std::sin(2.0 * std::numbers::pi * cyclesPerSample * i));
    return v;
}

// A stride of 2 picks one channel out of an interleaved buffer; n then counts frames, not floats.
double rms(const float* p, int n, int stride = 1) {
    double s = 0;
    for (int i = 0; i < n; ++i)
        s += double(p[i * stride]) * p[i * stride];
    return std::sqrt(s / n);
}

class AM_PolyphaseFactor : public testing::TestWithParam<int> {};

} // namespace

TEST_P(AM_PolyphaseFactor, DcPassesUpAndDownAtUnitGain) {
    Chain c{GetParam()};
    const int n = 1024;
    std::vector<float> l(n, 1.0f), r(n, -0.5f), high, outL, outR;
    roundTrip(c, l, r, high, outL, outR);
    const int f = c.factor;
    // Only the last 64 frames are checked, after 960 frames for the filters to settle. The two
    // levels differ in size and sign, so swapped channels fail as well.
    for (int i = (n - 64) * f; i < n * f; ++i) {
        ASSERT_NEAR(high[2 * i], 1.0f, 1e-5f) << "high-rate frame " << i;
        ASSERT_NEAR(high[2 * i + 1], -0.5f, 1e-5f) << "high-rate frame " << i;
    }
    for (int i = n - 64; i < n; ++i) {
        ASSERT_NEAR(outL[i], 1.0f, 1e-5f) << "frame " << i;
        ASSERT_NEAR(outR[i], -0.5f, 1e-5f) << "frame " << i;
    }
}

TEST_P(AM_PolyphaseFactor, ChannelsNeverMix) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    const int n = 300;
    std::vector<float> noise(n), zero(n, 0.0f);
    for (float& x : noise)
        x = d(rng);
    for (bool leftCarries : {true, false}) {
        SCOPED_TRACE(leftCarries ? "left" : "right");
        Chain c{GetParam()};
        std::vector<float> high, outL, outR;
        roundTrip(c, leftCarries ? noise : zero, leftCarries ? zero : noise, high, outL, outR);
        const int quiet = leftCarries ? 1 : 0;
        for (size_t i = quiet; i < high.size(); i += 2)
            ASSERT_EQ(high[i], 0.0f) << i;
        const std::vector<float>& silent = leftCarries ? outR : outL;
        const std::vector<float>& loud = leftCarries ? outL : outR;
        EXPECT_EQ(silent, zero);
        // Guards against a pass by total silence, which would satisfy the checks for exact zeros.
        EXPECT_GT(rms(loud.data(), n), 0.1);
    }
}

TEST_P(AM_PolyphaseFactor, SilenceStaysSilence) {
    Chain c{GetParam()};
    const int n = 256;
    std::vector<float> zero(n, 0.0f), high, outL, outR;
    roundTrip(c, zero, zero, high, outL, outR);
    EXPECT_EQ(high, std::vector<float>(high.size(), 0.0f));
    EXPECT_EQ(outL, zero);
    EXPECT_EQ(outR, zero);
}

TEST_P(AM_PolyphaseFactor, LowSineSurvivesUpThenDownAtUnchangedAmplitude) {
    for (double rate : {44100.0, 48000.0}) {
        SCOPED_TRACE(rate);
        Chain c{GetParam()};
        // The first 2048 frames are left out of both levels, so the filters' start does not count.
        // The 0.01 dB allowed below is about 0.12 percent of amplitude.
        const int n = 8192, settle = 2048;
        std::vector<float> l = sine(n, 1000.0 / rate, 0.8f), r = sine(n, 440.0 / rate, 0.5f);
        std::vector<float> high, outL, outR;
        roundTrip(c, l, r, high, outL, outR);
        const double dbL =
            20 * std::log10(rms(outL.data() + settle, n - settle) / rms(l.data() + settle, n - settle));
        const double dbR =
            20 * std::log10(rms(outR.data() + settle, n - settle) / rms(r.data() + settle, n - settle));
        EXPECT_NEAR(dbL, 0.0, 0.01);
        EXPECT_NEAR(dbR, 0.0, 0.01);
        // The high-rate signal is the same sine too.
        const int f = c.factor;
        // Low-rate frame settle is high-rate frame settle * f, and two floats per frame put it at
        // 2 * settle * f. The stride of 2 then reads the left channel alone.
        const double dbHigh = 20 * std::log10(rms(high.data() + 2 * settle * f, (n - settle) * f, 2) /
                                              rms(l.data() + settle, n - settle));
        EXPECT_NEAR(dbHigh, 0.0, 0.01);
    }
}

TEST_P(AM_PolyphaseFactor, DownsamplingRejectsWhatWouldAlias) {
    // A tone at 0.7 of the output rate would fold to 0.3; the decimators must remove it.
    Chain c{GetParam()};
    const int f = c.factor, n = 2048;
    // Generated directly at the high rate: at factor 4 the tone makes 0.175 cycles per high-rate
    // frame, hence 0.7 per output frame. No upsampler is involved, so the rejection measured is
    // the decimators' own.
    const std::vector<float> tone = sine(n * f, 0.7 / f, 1.0f);
    Aligned work(2 * f * static_cast<size_t>(n));
    for (int i = 0; i < n * f; ++i)
        work[2 * i] = work[2 * i + 1] = tone[i];
    std::vector<float> outL(n), outR(n);
    c.downsample(outL.data(), outR.data(), work.get(), n);
    const double db = 20 * std::log10(rms(outL.data() + 512, n - 512) / rms(tone.data(), n * f));
    EXPECT_LT(db, -90.0);
    EXPECT_EQ(outL, outR);
}

TEST_P(AM_PolyphaseFactor, SplittingIntoBlocksChangesNothing) {
    const int n = 600;
    std::vector<float> l = sine(n, 0.01, 0.9f), r = sine(n, 0.037, 0.4f);
    const int f = GetParam();
    auto run = [&](int block, std::vector<float>& high, std::vector<float>& outL, std::vector<float>& outR) {
        // Each run gets a new chain, so the runs start from equal states. Within a run the state
        // alone carries the signal across block borders, and the results must match exactly, not
        // just closely.
        Chain c{f};
        Aligned work(2 * f * static_cast<size_t>(n));
        high.assign(2 * f * static_cast<size_t>(n), 0.0f);
        outL.assign(n, 0.0f);
        outR.assign(n, 0.0f);
        for (int i = 0; i < n; i += block) {
            const int len = std::min(block, n - i);
            c.upsample(work.get(), l.data() + i, r.data() + i, len);
            std::copy(work.get(), work.get() + 2 * f * len, high.begin() + 2 * f * i);
            c.downsample(outL.data() + i, outR.data() + i, work.get(), len);
        }
    };
    std::vector<float> h1, l1, r1;
    run(n, h1, l1, r1);
    for (int block : {1, 3, 16, 64}) {
        SCOPED_TRACE(block);
        std::vector<float> h2, l2, r2;
        run(block, h2, l2, r2);
        EXPECT_EQ(h1, h2);
        EXPECT_EQ(l1, l2);
        EXPECT_EQ(r1, r2);
    }
}

INSTANTIATE_TEST_SUITE_P(Factors, AM_PolyphaseFactor, testing::Values(2, 4, 8),
                         [](const testing::TestParamInfo<int>& i) { return "x" + std::to_string(i.param); });

TEST(AM_Polyphase, UpsamplingRejectsTheImage) {
    // A tone exactly on bin k of 2048 low-rate frames lands on bin k of 4096 high-rate frames;
    // its image sits on bin 2048 - k.
    const int n = 2048, k = 600;
    std::vector<float> l = sine(4 * n, double(k) / n, 1.0f);
    UpState st;
    Aligned work(4 * 4 * static_cast<size_t>(n));
    upsample2x(work.get(), l.data(), l.data(), 4 * n, st);
    // The last 4096 high-rate frames, in steady state: measure the two bins by correlation.
    auto level = [&](int bin) {
        double re = 0, im = 0;
        // The call wrote 8n high-rate frames; the last 2n start at frame 6n = 12288, which is
        // float 24576 of the interleaved buffer.
        const size_t first = 2 * (8 * static_cast<size_t>(n) - 2 * n);
        for (int i = 0; i < 2 * n; ++i) {
            // Both bins, 600 and 1448, make whole numbers of cycles in the 4096-frame window, so
            // neither leaks into the other's sum.
            const double ph = 2.0 * std::numbers::pi * bin * i / (2.0 * n);
            re += work[first + 2 * i] * std::cos(ph);
            im += work[first + 2 * i] * std::sin(ph);
        }
        // A sine of amplitude A correlates to A * N / 2 over N frames, so the factor 2 / N gives
        // back A.
        return 2.0 * std::hypot(re, im) / (2.0 * n);
    };
    EXPECT_NEAR(level(k), 1.0, 1e-3);
    EXPECT_LT(20 * std::log10(level(n - k)), -50.0);
}

TEST(AM_Polyphase, InPlaceUpsamplingMatchesTheTwoInputForm) {
    const int n = 100;
    std::vector<float> l = sine(n, 0.02, 0.7f), r = sine(n, 0.05, 0.3f);
    Aligned a(4 * n), b(4 * n);
    // The low-rate frames fill the first half of the buffer, 2n of 4n floats, and the call spreads
    // them over the whole of it.
    for (int i = 0; i < n; ++i)
        b[2 * i] = l[i], b[2 * i + 1] = r[i];
    UpState sa, sb;
    upsample2x(a.get(), l.data(), r.data(), n, sa);
    upsample2xInPlace(b.get(), n, sb);
    for (int i = 0; i < 4 * n; ++i)
        ASSERT_EQ(a[i], b[i]) << i;
}

TEST(AM_Polyphase, HalfbandDecimateIsDownsample2xBeforeItsScaling) {
    const int n = 128;
    std::vector<float> s = sine(4 * n, 0.03, 0.9f);
    Aligned a(4 * n), b(4 * n);
    for (int i = 0; i < 4 * n; ++i)
        a[i] = b[i] = s[i];
    DownState sa, sb;
    halfbandDecimate(a.get(), n, sa);
    std::vector<float> l(n), r(n);
    downsample2x(l.data(), r.data(), b.get(), n, sb);
    // Decimated frame i stays at floats 4i and 4i + 1, the place of every second input frame, so
    // frame 3 is at 12 and 13. downsample2x packs the frames and halves them.
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(a[4 * i] * 0.5f, l[i]) << i;
        ASSERT_EQ(a[4 * i + 1] * 0.5f, r[i]) << i;
    }
}

TEST(AM_Polyphase, CoefficientTablesAreBitExact) {
    const uint32_t up[2][2] = {{0x3DF74267, 0x3EC7DD8D}, {0x3F29C79C, 0x3F640A9B}};
    const uint32_t down[6][2] = {{0x3D163F58, 0x3E0BD324}, {0x3E8C9C89, 0x3ED8A5A0},
                                 {0x3F0FA42F, 0x3F2D7344}, {0x3F450DCD, 0x3F570302},
                                 {0x3F646B34, 0x3F6E7989}, {0x3F764BD4, 0x3F7CE189}};
    // Compared as bit patterns, so a difference in the last place fails too. The section counts
    // come from the header while the tables above have two and six rows; a larger count needs more
    // rows here, or the loops read past them.
    for (int s = 0; s < kInterpolatorSections; ++s)
        for (int b = 0; b < 2; ++b)
            EXPECT_EQ(std::bit_cast<uint32_t>(kInterpolatorCoefficients[s][b]), up[s][b]);
    for (int s = 0; s < kDecimatorSections; ++s)
        for (int b = 0; b < 2; ++b)
            EXPECT_EQ(std::bit_cast<uint32_t>(kDecimatorCoefficients[s][b]), down[s][b]);
}

#ifdef NDEBUG
TEST(AM_Polyphase, MisalignedWorkBufferRendersLikeAnAlignedOneAndNeverThrows) {
    // The signal's 32 floats are 8 output frames times two channels times factor 2. shifted + 1
    // lies 4 bytes past a 16-byte boundary, and the larger buffer leaves room for that offset.
    Aligned aligned(64), shifted(68);
    for (int i = 0; i < 32; ++i)
        aligned[i] = shifted[i + 1] = std::sin(0.3f * static_cast<float>(i));
    float l1[8], r1[8], l2[8], r2[8];
    DownState a, b;
    downsample2x(l1, r1, aligned.get(), 8, a);
    EXPECT_NO_THROW(downsample2x(l2, r2, shifted.get() + 1, 8, b));
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(l1[i], l2[i]) << i;
        EXPECT_EQ(r1[i], r2[i]) << i;
    }
}
#endif
