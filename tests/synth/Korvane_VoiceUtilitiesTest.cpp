// The voice's small sections as the render runs them: noise, sample and hold, quantiser,
// inverters and rectifiers, multiples and lags.
#include "synth/Korvane_VoiceUtilities.h"
#include "KorvaneRenderRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using ktest::KorvaneRenderRig;
namespace M = Korvane_ModSource;
namespace S = Korvane_OscSelector;

namespace {

// Two buffers the tests drive: Map1 and Map2 are imported from them at every control value.
constexpr std::int32_t kMap1Buffer = ktest::kTestBuffer;
// The multiples test claims the following buffer, kTestBuffer + 2, for Ramp1, so a further map
// buffer needs another number.
constexpr std::int32_t kMap2Buffer = ktest::kTestBuffer + 1;

// Only sets where Map1 and Map2 are imported from. A test still has to point a section's selector
// at kMap1 or kMap2 and fill the buffers before it runs a chunk.
void wireMaps(KorvaneRenderRig& r) {
    r.params().modMap1Source = kMap1Buffer;
    r.params().modMap2Source = kMap2Buffer;
}

// Advances s in place, modulo 2^32, then uses its low 23 bits as the mantissa of a float in [2,
// 4); subtracting 3 gives [-1, 1). From s = 0 the state becomes 3811759587, its low bits are
// 3331555, and the result is about -0.2057.
float whiteByHand(std::uint32_t& s) {
    s = static_cast<std::uint32_t>(static_cast<std::uint64_t>(s) * 1645983751u - 483207709u);
    const std::uint32_t bits = (s & 0x7fffffu) | 0x40000000u;
    float f;
    std::memcpy(&f, &bits, 4);
    return f - 3.0f;
}

// Mean bin power (dB) in [lo, hi) Hz of spectra averaged over consecutive 4096-frame blocks.
std::vector<double> octaveDensities(const std::vector<float>& x, double rate,
                                    const std::vector<double>& edges) {
    // Powers are summed over the blocks and not divided by their number or by the window's gain,
    // so only differences between bands carry meaning, not the absolute dB values.
    AM_FFT fft;
    constexpr int kSize = 4096;
    std::vector<double> power(kSize / 2, 0.0);
    std::vector<float> b(kSize);
    // A tail shorter than 4096 frames is dropped, and input shorter than one block leaves every
    // power at 0.
    for (std::size_t at = 0; at + kSize <= x.size(); at += kSize) {
        for (int i = 0; i < kSize; ++i)
            b[i] = x[at + i] * static_cast<float>(0.5 - 0.5 * std::cos(6.283185307179586 * i / kSize));
        // Order 12 means 2^12 = 4096 points, transformed in place. The loop below reads the real
        // part of bin k at b[k] and the imaginary part at b[2048 + k].
        fft.forward(12, b.data(), b.data());
        for (int k = 1; k < kSize / 2; ++k)
            power[k] +=
                static_cast<double>(b[k]) * b[k] + static_cast<double>(b[kSize / 2 + k]) * b[kSize / 2 + k];
    }
    std::vector<double> out;
    for (std::size_t e = 0; e + 1 < edges.size(); ++e) {
        double sum = 0.0;
        int n = 0;
        for (int k = 1; k < kSize / 2; ++k) {
            // At 44100 Hz a bin is about 10.77 Hz wide, so the band from 150 to 300 Hz holds bins
            // 14 to 27.
            const double hz = k * rate / kSize;
            if (hz >= edges[e] && hz < edges[e + 1]) sum += power[k], ++n;
        }
        // Dividing by the bin count gives a density, so wide and narrow bands compare directly. A
        // band without bins divides by 1 and yields minus infinity.
        out.push_back(10.0 * std::log10(sum / std::max(n, 1)));
    }
    return out;
}

} // namespace

// ---------------------------------------------------------------- noise

TEST(Korvane_VoiceNoise, WhiteFollowsTheRecurrenceFromTheSeed) {
    KorvaneRenderRig r(44100.0f, 0);
    r.listenTo(M::kWhite);
    // The generator state is shared outside the voice, so it is seeded right before the chunk to
    // make the sequence known.
    Korvane_Osc::whiteNoiseState(true).store(0x1234567u);
    r.chunk(0, 3);
    std::uint32_t s = 0x1234567u;
    for (int i = 0; i < 48; ++i)
        ASSERT_EQ(r.voice().white[i], whiteByHand(s)) << i;
    // Exactly one draw per frame: an extra draw after the 48 compared samples would show only
    // here.
    EXPECT_EQ(Korvane_Osc::whiteNoiseState(true).load(), s);
    // From the zeroed state as well: the first value of the sequence.
    Korvane_OscVoice voice{};
    // Zero is not a dead state, because the recurrence also subtracts a constant.
    std::atomic<std::uint32_t> zero{0};
    Korvane_VoiceUtilities::fillNoise(voice, zero, 1);
    std::uint32_t z = 0;
    EXPECT_EQ(voice.white[0], whiteByHand(z));
    EXPECT_GE(voice.white[0], -1.0f);
    EXPECT_LT(voice.white[0], 1.0f);
}

// The row is 2 plus the number of trailing zeros of c + 1, capped at 10. For c = 7, c + 1 = 8 has
// three trailing zeros, which gives row 5.
TEST(Korvane_VoiceNoise, PinkRowsFollowTheTrailingZeroSchedule) {
    int counts[11] = {};
    const int start[] = {2, 3, 2, 4, 2, 3, 2, 5};
    for (std::uint32_t c = 0; c < 8; ++c)
        EXPECT_EQ(Korvane_VoiceUtilities::pinkRow(c), start[c]);
    for (std::uint32_t c = 0; c < 1024; ++c) {
        // Starting 256 counts below the wrap puts 0xFFFFFFFF at c = 255. There c + 1 becomes 0,
        // and the row must still be 10.
        const int row = Korvane_VoiceUtilities::pinkRow(c + 0xFFFFFF00u); // the counter wraps freely
        ASSERT_GE(row, 2);
        ASSERT_LE(row, 10);
        ++counts[row];
        if (row == 10) {
            EXPECT_EQ((c + 0xFFFFFF00u) & 255u, 255u);
        }
    }
    // Row 10 collects every run of eight or more trailing zeros, so it comes up as often as row 9:
    // 1024 / 256 = 4 times each.
    EXPECT_EQ(counts[10], 4);  // once per 256 frames
    EXPECT_EQ(counts[2], 512); // every other frame
    EXPECT_EQ(counts[9], 4);
}

TEST(Korvane_VoiceNoise, PinkIsDarkerThanWhite) {
    Korvane_OscVoice voice{};
    std::atomic<std::uint32_t> state{99};
    std::vector<float> white, pink;
    // 2048 chunks of 64 frames make 131072 samples, which is 32 whole blocks for the averaged
    // spectra.
    for (int chunk = 0; chunk < 2048; ++chunk) {
        Korvane_VoiceUtilities::fillNoise(voice, state, 64);
        white.insert(white.end(), voice.white, voice.white + 64);
        pink.insert(pink.end(), voice.pink, voice.pink + 64);
    }
    const std::vector<double> edges = {150, 300, 600, 1200, 2400, 4800, 9600, 19200};
    const std::vector<double> w = octaveDensities(white, 44100.0, edges);
    const std::vector<double> p = octaveDensities(pink, 44100.0, edges);
    for (std::size_t i = 1; i < p.size(); ++i) {
        // Ideal pink noise loses about 3 dB of density per octave; asking for more than 1 dB
        // leaves room for the scatter of the estimate and the steps of the row scheme.
        EXPECT_LT(p[i], p[i - 1] - 1.0) << "pink octave " << i;
        EXPECT_NEAR(w[i], w[0], 1.5) << "white octave " << i;
    }
    for (float x : pink)
        ASSERT_TRUE(std::isfinite(x));
}

TEST(Korvane_VoiceNoise, RenderHoldsEachFramesNoiseForItsSteps) {
    KorvaneRenderRig r(48000.0f, 1);
    r.params().selectors[S::kCVSource1] = M::kWhite;
    r.params().selectors[S::kCVSource2] = M::kPink;
    // Two control values of 16 frames each, so the last frame rendered is number 31.
    r.chunk(0, 2);
    // After the chunk's last step the sources hold its last frame.
    EXPECT_EQ(r.voice().sourceValues[M::kWhite], r.voice().white[31]);
    EXPECT_EQ(r.voice().sourceValues[M::kPink], r.voice().pink[31]);
    EXPECT_EQ(r.cv(0, 7), r.voice().white[31]);
}

// ---------------------------------------------------------------- sample and hold, quantiser

TEST(Korvane_VoiceSampleHold, TakesAValueOnRisingTriggersOnly) {
    // One rig serves all rows: each row depends on the trigger level and the held value the row
    // before it left behind.
    KorvaneRenderRig r(44100.0f, 0);
    wireMaps(r);
    r.params().selectors[S::kSampleHoldTrg1] = M::kMap1;
    r.params().selectors[S::kSampleHoldSrc1] = M::kMap2;
    r.listenTo(M::kSampleHold1);
    struct Row {
        float trigger, source, held;
    };
    const Row rows[] = {
        {0.0f, 0.1f, 0.0f}, // never triggered
        {1.0f, 0.3f, 0.3f}, // rising
        {1.0f, 0.7f, 0.3f}, // stays above 0: no new sample
        {0.0f, 0.8f, 0.3f}, // falls
        {0.5f, 0.9f, 0.9f}, // rises again
        {-1.0f, 0.2f, 0.9f}, {0.01f, -0.4f, -0.4f},
    };
    for (const Row& row : rows) {
        // The trigger is constant over a chunk, so an edge can only fall at the start of a row.
        r.fill(kMap1Buffer, row.trigger);
        r.fill(kMap2Buffer, row.source);
        r.chunk();
        EXPECT_FLOAT_EQ(r.voice().sourceValues[M::kSampleHold1], row.held)
            << row.trigger << " " << row.source;
    }
}

// The output is round(in * q) / q. With q = 4, 0.4 becomes 1.6, rounds to 2 and gives 0.5; with q
// = 1, the half at 0.5 goes up to 1.
TEST(Korvane_VoiceQuantiser, RoundsToTheNearestStep) {
    struct Row {
        float q, in, out;
    };
    const Row rows[] = {{4, 0.3f, 0.25f}, {4, 0.4f, 0.5f},     {4, -0.3f, -0.25f}, {1, 0.49f, 0.0f},
                        {1, 0.5f, 1.0f},  {50, 0.013f, 0.02f}, {0, 0.3f, 0.0f} /* below the range: 1 */};
    for (const Row& row : rows) {
        KorvaneRenderRig r(44100.0f, 0);
        wireMaps(r);
        r.params().quantiser1 = row.q;
        r.params().selectors[S::kQuantiser1Src] = M::kMap1;
        r.listenTo(M::kQuantiser1);
        r.fill(kMap1Buffer, row.in);
        r.chunk();
        EXPECT_FLOAT_EQ(r.voice().sourceValues[M::kQuantiser1], row.out) << row.q << " " << row.in;
    }
}

// The two inputs have opposite signs, so the rectifier is seen both flipping a negative value and
// passing a positive one. All values are exact in binary, which allows EXPECT_EQ.
TEST(Korvane_VoiceInverters, FlipAndRectify) {
    KorvaneRenderRig r(44100.0f, 0);
    wireMaps(r);
    Korvane_OscParams& p = r.params();
    p.selectors[S::kInverterSource1] = M::kMap1;
    p.selectors[S::kInverterSource2] = M::kMap2;
    p.selectors[S::kRectifierSource1] = M::kMap1;
    p.selectors[S::kRectifierSource2] = M::kMap2;
    r.listenTo(M::kInverter);
    r.fill(kMap1Buffer, -0.25f);
    r.fill(kMap2Buffer, 0.75f);
    r.chunk();
    const float* v = r.voice().sourceValues;
    EXPECT_EQ(v[M::kInverter], 0.25f);
    EXPECT_EQ(v[M::kInverter + 1], -0.75f);
    EXPECT_EQ(v[M::kRectifier], 0.25f);
    EXPECT_EQ(v[M::kRectifier + 1], 0.75f);
}

// ---------------------------------------------------------------- multiples

TEST(Korvane_VoiceMultiple, MixesRingModulatesAndClamps) {
    // Inputs 1 and 2 are summed and scaled by gain12 percent, 3 and 4 by gain34 percent, and the
    // total is limited to ±10. The "two sums" row gives 0.5 * 1.6 - 0.25 * 0.2 = 0.75.
    struct Row {
        const char* name;
        std::int32_t in1, in2, rm, in3, in4;
        float gain12, gain34, map1, map2;
        float out;
    };
    // With an RM source the gains become modulation depths: the first pair is scaled by 1 - d + d
    // * rv, the second by 1 - d * rv. That gives 0.72 * 0.6 - 0.79 * 0.2 = 0.274.
    const float a = 0.6f, b = -0.2f, rv = 0.3f;
    const Row rows[] = {
        {"all none", 0, 0, 0, 0, 0, 100, 100, 0, 0, 0.0f},
        {"Current at 100", M::kCurrent, 0, 0, 0, 0, 100, 100, 0, 0, 1.0f},
        {"fed with 50 clamps", M::kMap1, 0, 0, 0, 0, 100, 100, 50, 0, 10.0f},
        {"fed with -50 clamps", M::kMap1, M::kMap1, 0, 0, 0, 100, 100, -25, 0, -10.0f},
        {"two sums", M::kMap1, M::kCurrent, 0, M::kMap2, 0, 50, 25, a, b, 0.5f * (a + 1.0f) + 0.25f * b},
        {"ring modulated", M::kMap1, 0, M::kRamp1, M::kMap2, 0, 40, 70, a, b,
         (1.0f - 0.4f + 0.4f * rv) * a + (1.0f - 0.7f * rv) * b},
    };
    for (const Row& row : rows) {
        KorvaneRenderRig r(44100.0f, 0);
        wireMaps(r);
        Korvane_OscParams& p = r.params();
        // The offset 2 picks the same multiple in the selectors, the gains and the output; all of
        // them have to move together.
        p.selectors[S::kMultInput1 + 2] = row.in1;
        p.selectors[S::kMultInput2 + 2] = row.in2;
        p.selectors[S::kMultInputRM + 2] = row.rm;
        p.selectors[S::kMultInput3 + 2] = row.in3;
        p.selectors[S::kMultInput4 + 2] = row.in4;
        p.gain12[2] = row.gain12;
        p.gain34[2] = row.gain34;
        r.listenTo(M::kMultiple + 2);
        // The RM value: Ramp1, imported from a buffer the test fills.
        p.ramp1Source = ktest::kTestBuffer + 2;
        r.fill(kMap1Buffer, row.map1);
        r.fill(kMap2Buffer, row.map2);
        r.fill(ktest::kTestBuffer + 2, rv);
        r.chunk(0, 1);
        const float expected = row.out;
        EXPECT_NEAR(r.voice().sourceValues[M::kMultiple + 2], expected, 2e-5f) << row.name;
    }
}

// ---------------------------------------------------------------- lags

class Korvane_VoiceLag : public testing::TestWithParam<std::int32_t> {};

// The distance left after time t is 0.01^(t / T), so 1 percent remains at T = 0.07 s, around chunk
// 48 of the 120 checked.
TEST_P(Korvane_VoiceLag, CoversNinetyNinePercentOfAStepInItsTime) {
    const float rate = 44100.0f;
    KorvaneRenderRig r(rate, GetParam());
    wireMaps(r);
    Korvane_OscParams& p = r.params();
    p.selectors[S::kLagInput + 3] = M::kMap1; // Lag2B
    r.listenTo(M::kLag + 3);
    p.lagTime[1][0] = 3.0f; // 2^3 - 1 = 7 hundredths
    p.lagTime[1][1] = 3.0f;
    // A chunk at 0 first settles the lag, so the step starts from a known value and time.
    r.fill(kMap1Buffer, 0.0f);
    r.chunk();
    r.fill(kMap1Buffer, 1.0f);
    const double T = 0.07;
    for (int k = 1; k <= 120; ++k) {
        r.chunk();
        const double t = k * 64.0 / rate;
        const double expected = 1.0 - std::pow(0.01, t / T);
        ASSERT_NEAR(r.voice().sourceValues[M::kLag + 3], expected, 2e-3) << t;
    }
}

TEST_P(Korvane_VoiceLag, AttackZeroFollowsARiseAtOnceWhileReleaseSlews) {
    KorvaneRenderRig r(48000.0f, GetParam());
    wireMaps(r);
    Korvane_OscParams& p = r.params();
    p.selectors[S::kLagInput] = M::kMap1;
    p.selectors[S::kLagInput + 1] = M::kMap1;
    r.listenTo(M::kLag);
    // A lag time of 0 means 2^0 - 1 = 0 hundredths, so the rise must arrive exactly. Release 4
    // means 15 hundredths. Both lanes of the lag share this pair of times.
    p.lagTime[0][0] = 0.0f;
    p.lagTime[0][1] = 4.0f;
    r.fill(kMap1Buffer, 0.8f);
    r.chunk(0, 1);
    EXPECT_EQ(r.voice().sourceValues[M::kLag], 0.8f);
    EXPECT_EQ(r.voice().sourceValues[M::kLag + 1], 0.8f);
    r.fill(kMap1Buffer, 0.0f);
    r.chunk(1, 3);
    const float falling = r.voice().sourceValues[M::kLag];
    // Even a full millisecond of release leaves 0.8 * 0.01^(0.001 / 0.15), about 0.776, so the
    // value must have moved but stay well above 0.7.
    EXPECT_GT(falling, 0.7f);
    EXPECT_LT(falling, 0.8f);
    // Lag 2's lanes are not wired: they stay at 0.
    EXPECT_EQ(r.voice().sourceValues[M::kLag + 2], 0.0f);
}

INSTANTIATE_TEST_SUITE_P(Qualities, Korvane_VoiceLag, testing::Values(0, 1));
