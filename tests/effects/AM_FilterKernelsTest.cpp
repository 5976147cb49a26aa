// The one-pole and biquad kernels measured on their responses: clamps, cut-off levels, the
// band-pass peak and the all-pass's flat magnitude.
#include "effects/AM_Biquad.h"
#include "effects/AM_OnePole.h"

#include "GridEffectRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Steady level in dB of a sine of frequency f (amplitude 1) through a step function.
template <typename Step> double responseDb(Step step, float f, float fs) {
    const std::size_t n = static_cast<std::size_t>(fs); // a second: the transients are gone
    const std::vector<float> x = ktest::sine(n, f, fs, 1.0f);
    std::vector<float> y(n);
    // Runs the samples in order, since the kernel behind step keeps its state between calls. That
    // state also carries over from one measurement to the next unless the caller resets it.
    for (std::size_t k = 0; k < n; ++k)
        y[k] = step(x[k]);
    return ktest::toneDb(y, f, fs, n / 2);
}

} // namespace

TEST(AM_OnePole, StartsAtOneThousandHertzAndClampsRateAndFrequency) {
    AM_OnePole p;
    // The rest state is a tiny value rather than zero, and reset() must restore exactly this
    // number.
    EXPECT_EQ(p.state, 1e-10f);
    EXPECT_NEAR(p.coefficient, 1.0f - std::exp(-2.0f * 3.14159265f * 1000.0f / 44100.0f), 1e-7f);
    struct Case {
        float f, fs, expectedF, expectedFs;
    };
    // The rate is clamped to 1 to 768000 first, and the frequency then to half of the clamped
    // rate. So 100 Hz at a rate of 0 becomes 0.5 Hz at 1, and 30000 Hz at 48000 becomes 24000.
    for (const Case& c :
         {Case{100.0f, 0.0f, 0.5f, 1.0f}, Case{1e6f, 1e6f, 384000.0f, 768000.0f},
          Case{0.0f, 48000.0f, 1e-4f, 48000.0f}, Case{30000.0f, 48000.0f, 24000.0f, 48000.0f}}) {
        p.setFrequency(c.f, c.fs);
        EXPECT_NEAR(p.coefficient, 1.0f - std::exp(-2.0f * 3.14159265f * c.expectedF / c.expectedFs), 1e-7f)
            << c.f;
    }
    // Moves the state off its rest value, so that the check after reset() means something.
    p.lowpass(1.0f);
    p.reset();
    EXPECT_EQ(p.state, 1e-10f);
}

TEST(AM_OnePole, LowPassIsThreeDecibelsDownNearItsFrequencyAndTheHighPassIsTheRest) {
    for (float fs : {44100.0f, 48000.0f}) {
        AM_OnePole p;
        p.setFrequency(500.0f, fs);
        EXPECT_NEAR(responseDb([&](float x) { return p.lowpass(x); }, 10.0f, fs), 0.0, 0.01);
        EXPECT_NEAR(responseDb([&](float x) { return p.lowpass(x); }, 500.0f, fs), -3.0, 0.2);
        // Ten times the cut-off: a single pole falls 20 dB per decade.
        EXPECT_NEAR(responseDb([&](float x) { return p.lowpass(x); }, 5000.0f, fs), -20.0, 1.0);
        p.reset();
        // 5 Hz lies two decades below the cut-off, so about -40 dB is expected. The high-pass
        // shares state and coefficient with the low-pass, hence the reset before it.
        EXPECT_LT(responseDb([&](float x) { return p.highpass(x); }, 5.0f, fs), -39.0);
        EXPECT_NEAR(responseDb([&](float x) { return p.highpass(x); }, 10000.0f, fs), 0.0, 0.5);
    }
}

TEST(AM_Biquad, ClampsRateFrequencyAndQBeforeComputing) {
    AM_Biquad b;
    EXPECT_EQ(b.rate, 44100.0f);
    b.set(AM_Biquad::BandPass, 1e6f, 0.0f, 1000.0f);
    EXPECT_EQ(b.rate, 11025.0f);
    EXPECT_FLOAT_EQ(b.inverseRate, 1.0f / 11025.0f);
    // The limit follows the clamped rate: just under half of 11025, not half of the 1000 asked
    // for.
    EXPECT_FLOAT_EQ(b.frequency, 0.4999999f * 11025.0f);
    EXPECT_EQ(b.q, 1e-5f);
    b.set(AM_Biquad::AllPass, -5.0f, 2.0f, 1e7f);
    EXPECT_EQ(b.rate, 768000.0f);
    EXPECT_EQ(b.frequency, 1e-6f);
    EXPECT_TRUE(std::isfinite(b.b0) && std::isfinite(b.a1) && std::isfinite(b.a2));
    // An unknown type passes nothing.
    b.set(42, 1000.0f, 1.0f, 48000.0f);
    EXPECT_EQ(b.b0, 0.0f);
    EXPECT_EQ(b.a1, 1.0f);
    // This filter has processed nothing so far, so its history cannot add to the output.
    EXPECT_EQ(b.process(1.0f), 0.0f);
}

TEST(AM_Biquad, BandPassPeaksAtItsCentreWithGainQAndAllPassKeepsEveryLevel) {
    for (float fs : {44100.0f, 48000.0f}) {
        SCOPED_TRACE(fs);
        AM_Biquad bp;
        bp.set(AM_Biquad::BandPass, 1000.0f, 2.0f, fs);
        // Constant skirt gain: the peak is Q (here +6 dB), an octave off it falls away.
        EXPECT_NEAR(responseDb([&](float x) { return bp.process(x); }, 1000.0f, fs), 20.0 * std::log10(2.0),
                    0.1);
        bp.reset();
        // A decade below the centre the response is close to -20 dB, well under the limit.
        EXPECT_LT(responseDb([&](float x) { return bp.process(x); }, 100.0f, fs), -10.0);
        AM_Biquad ap;
        ap.set(AM_Biquad::AllPass, 4800.0f, 0.76f, fs);
        for (float f : {50.0f, 1000.0f, 4800.0f, 15000.0f}) {
            // Clears the tail of the previous tone, which would otherwise leak into the next
            // measurement.
            ap.reset();
            EXPECT_NEAR(responseDb([&](float x) { return ap.process(x); }, f, fs), 0.0, 0.05) << f;
        }
    }
}
