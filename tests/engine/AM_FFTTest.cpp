/*
 * Checks the FFT and the spectrum helpers against signals whose transform is known in advance. A
 * size code is the base-two logarithm of the sample count, and the spectrum of n samples is packed
 * into n floats, real parts in the lower half and negated imaginary parts in the upper. Random
 * signals show that the transforms undo each other, while pure tones pin down scale, sign and
 * position. The spectrum tests feed the same packing, made by the transform or by hand, to the
 * magnitude and phase functions.
 */
#include "engine/AM_FFT.h"
#include "engine/AM_Spectrum.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>
#include <random>
#include <vector>

namespace {

std::vector<float> randomSignal(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (float& x : v)
        x = d(rng);
    return v;
}

// Amplitude * f(2 pi k i / n) for a cosine or sine exactly on bin k.
std::vector<float> tone(int n, int bin, float amplitude, bool sine) {
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i) {
        // The leading 2.0 makes the whole product a double, so bin * i is never formed as an int
        // and the division keeps its fraction.
        const double ph = 2.0 * std::numbers::pi * bin * i / n;
        v[i] = amplitude * static_cast<float>(sine ? std::sin(ph) : std::cos(ph));
    }
    return v;
}

} // namespace

TEST(AM_FFT, ForwardThenInverseReturnsTheInputForEverySize) {
    AM_FFT fft;
    for (int code = AM_FFT::kMinSizeCode; code <= AM_FFT::kMaxSizeCode; ++code) {
        SCOPED_TRACE(code);
        const int n = 1 << code;
        // The size code doubles as the seed, so each size gets its own repeatable signal.
        const std::vector<float> input = randomSignal(n, code);
        std::vector<float> spectrum(n), back(n);
        std::vector<float> in = input;
        ASSERT_TRUE(fft.forward(code, in.data(), spectrum.data()));
        EXPECT_EQ(in, input) << "out-of-place forward must not touch its input";
        ASSERT_TRUE(fft.inverse(code, spectrum.data(), back.data()));
        float worst = 0.0f;
        for (int i = 0; i < n; ++i)
            worst = std::max(worst, std::fabs(back[i] - input[i]));
        EXPECT_LT(worst, 2e-5f);
    }
}

TEST(AM_FFT, InPlaceMatchesOutOfPlace) {
    AM_FFT fft;
    const int code = 11, n = 2048;
    std::vector<float> in = randomSignal(n, 7), out(n);
    ASSERT_TRUE(fft.forward(code, in.data(), out.data()));
    std::vector<float> inPlace = in;
    ASSERT_TRUE(fft.forward(code, inPlace.data(), nullptr));
    // Compared exactly, without a tolerance: a null output, an output equal to the input and a
    // separate output must all give the same floats.
    EXPECT_EQ(inPlace, out);
    std::vector<float> same = in;
    ASSERT_TRUE(fft.forward(code, same.data(), same.data()));
    EXPECT_EQ(same, out);

    std::vector<float> back(n);
    ASSERT_TRUE(fft.inverse(code, out.data(), back.data()));
    // inPlace holds the spectrum by now, so this call turns it back into samples within the one
    // buffer.
    ASSERT_TRUE(fft.inverse(code, inPlace.data(), nullptr));
    EXPECT_EQ(inPlace, back);
}

TEST(AM_FFT, PackedLayoutHoldsRealPartsThenNegatedImaginaryParts) {
    AM_FFT fft;
    const int n = 1024, h = n / 2;
    struct Case {
        const char* what;
        std::vector<float> signal;
        int index; // the one element that is not 0
        float expected;
    };
    std::vector<float> dc(n, 0.25f);
    std::vector<float> nyquist(n);
    for (int i = 0; i < n; ++i)
        nyquist[i] = (i % 2 ? -0.5f : 0.5f);
    // The expected values follow a scale of 2/n. DC sums to 1024 * 0.25 = 256, giving 0.5; the
    // cosine correlates to 0.75 * 512 = 384, giving 0.75; the alternating signal sums to 512,
    // giving 1, stored negated. Nyquist can use element N/2 because bin 0 of a real signal has no
    // imaginary part.
    const Case cases[] = {
        {"cosine on bin 10 -> real part", tone(n, 10, 0.75f, false), 10, 0.75f},
        {"sine on bin 10 -> element N/2 + 10 = -Im", tone(n, 10, 0.75f, true), h + 10, 0.75f},
        {"sine on bin 1", tone(n, 1, 1.0f, true), h + 1, 1.0f},
        {"DC 0.25 -> element 0 = 2 x DC", dc, 0, 0.5f},
        {"Nyquist 0.5 -> element N/2 negated", nyquist, h, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> in = c.signal, out(n);
        ASSERT_TRUE(fft.forward(10, in.data(), out.data()));
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(out[i], i == c.index ? c.expected : 0.0f, 1e-5f) << "element " << i;
        // And the way back rebuilds the signal from the packed element alone.
        std::vector<float> back(n);
        ASSERT_TRUE(fft.inverse(10, out.data(), back.data()));
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(back[i], c.signal[i], 1e-5f) << "sample " << i;
    }
}

TEST(AM_FFT, UnitSineOnOneBinHasMagnitudeOne) {
    AM_FFT fft;
    std::vector<float> s = tone(1024, 10, 1.0f, true);
    ASSERT_TRUE(fft.forward(10, s.data(), nullptr));
    AM_math::magnitudeSpectrum(s.data(), 1024);
    EXPECT_NEAR(s[10], 1.0f, 1e-5f);
    for (int k = 0; k < 512; ++k)
        if (k != 10) {
            EXPECT_NEAR(s[k], 0.0f, 1e-5f) << "bin " << k;
        }
}

TEST(AM_FFT, SizeCodesOutsideTheRangeWriteNothing) {
    AM_FFT fft;
    for (int code : {-1, 0, 7, 15, 31}) {
        SCOPED_TRACE(code);
        // Input and output get different fill values, so a refused call that wrote to either
        // buffer, or copied one to the other, would show.
        std::vector<float> in(256, 1.0f), out(256, 3.0f);
        EXPECT_FALSE(fft.forward(code, in.data(), out.data()));
        EXPECT_FALSE(fft.inverse(code, in.data(), out.data()));
        EXPECT_EQ(out, std::vector<float>(256, 3.0f));
        EXPECT_EQ(in, std::vector<float>(256, 1.0f));
    }
}

TEST(AM_FFT, ScratchBuffersAreSeparateAlignedAndWritable) {
    AM_FFT fft;
    float* a = fft.scratch(0);
    float* b = fft.scratch(1);
    ASSERT_NE(a, b);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u);
    const int floats = AM_FFT::kScratchBytes / int(sizeof(float));
    for (int i = 0; i < floats; ++i)
        a[i] = 1.0f, b[i] = 2.0f;
    EXPECT_EQ(a[floats - 1], 1.0f);
}

// Bin 5 holds 3 and -4, so its magnitude is sqrt(9 + 16) = 5. Taking element 128 for the imaginary
// part of bin 0 would give about 3.04 instead of 0.5.
TEST(AM_Spectrum, MagnitudeSpectrumTakesTheAbsoluteDcValue) {
    std::vector<float> d(256, 0.0f);
    d[0] = -0.5f;
    d[128] = 3.0f; // Nyquist: must not leak into bin 0
    d[5] = 3.0f;
    d[128 + 5] = -4.0f;
    AM_math::magnitudeSpectrum(d.data(), 256);
    EXPECT_FLOAT_EQ(d[0], 0.5f);
    EXPECT_FLOAT_EQ(d[5], 5.0f);
    EXPECT_FLOAT_EQ(d[1], 0.0f);
    EXPECT_FLOAT_EQ(d[128], 0.0f);
}

TEST(AM_Spectrum, MagnitudePhaseRoundTripsExceptTheNyquistValue) {
    AM_FFT fft;
    std::vector<float> d = randomSignal(2048, 3);
    ASSERT_TRUE(fft.forward(11, d.data(), nullptr));
    // Both halves of bin 20 are zeroed, since an angle has no natural value there; the phase must
    // come out as exactly 0.
    d[20] = 0.0f; // one empty bin
    d[1024 + 20] = 0.0f;
    std::vector<float> mag(1024), phase(1024), back(2048);
    AM_math::magnitudePhase1024(mag.data(), phase.data(), d.data());
    EXPECT_EQ(phase[20], 0.0f);
    EXPECT_EQ(mag[0], std::fabs(d[0]));
    AM_math::polarToComplex1024(back.data(), mag.data(), phase.data());
    // The 1024 magnitudes and phases have no place for the Nyquist value, so it returns as 0 and
    // the loop below skips it.
    EXPECT_EQ(back[1024], 0.0f);
    for (int i = 0; i < 2048; ++i)
        if (i != 1024) {
            ASSERT_NEAR(back[i], d[i], 1e-6f) << "element " << i;
        }
}

TEST(AM_Spectrum, DcPhaseFollowsTheSignOfTheDcValue) {
    for (float dc : {-0.75f, 0.75f, 0.0f}) {
        SCOPED_TRACE(dc);
        std::vector<float> d(2048, 0.0f), mag(1024), phase(1024), back(2048);
        d[0] = dc;
        d[1024] = 0.3f; // a Nyquist value must not turn the DC phase
        AM_math::magnitudePhase1024(mag.data(), phase.data(), d.data());
        // The magnitude loses the sign of DC, so the phase carries it: -0.75 becomes 0.75 at -pi/2
        // and must return as -0.75. Zero counts as positive.
        EXPECT_FLOAT_EQ(phase[0], dc < 0 ? -1.5707964f : 1.5707964f);
        AM_math::polarToComplex1024(back.data(), mag.data(), phase.data());
        EXPECT_NEAR(back[0], dc, 1e-7f);
    }
}
