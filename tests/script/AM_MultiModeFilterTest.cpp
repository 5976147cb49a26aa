/*
 * Checks a filter in two stages, first how its settings become coefficients and then what it does
 * to a signal. Coefficients come either from note, Q and decibels through setFromPitch or directly
 * from g, Q and amplitude through setCoefficients, and process then turns one input sample into
 * one output sample. The filter carries state from sample to sample, so a test either takes a new
 * filter for each signal or calls reset in between. Expected values come from closed formulas
 * where there are some, and from a stored table for the full set of modes.
 */
#include "script/AM_MultiModeFilter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

// Peak output over the last quarter of n samples of the input sequence.
template <typename Input> float settledPeak(AM_MultiModeFilter& f, Input input, int n = 20000) {
    float peak = 0.0f;
    for (int i = 0; i < n; ++i) {
        const float y = f.process(input(i));
        // With the default of 20000 samples only those from 15000 on count, by which time the
        // start-up transient has died away. The filter keeps its state afterwards, so a caller
        // that measures again must reset it first.
        if (i >= n * 3 / 4) peak = std::max(peak, std::fabs(y));
    }
    return peak;
}

} // namespace

TEST(AM_MultiModeFilter, ZeroDecibelsGiveExactlyUnity) {
    // Whole exponents must be exact, as 0 dB depends on it, while fractions may be slightly off.
    // Extreme inputs must stay finite and above zero instead of overflowing or vanishing.
    EXPECT_EQ(AM_MultiModeFilter::fastPow2(0.0f), 1.0f);
    EXPECT_EQ(AM_MultiModeFilter::fastPow2(3.0f), 8.0f);
    EXPECT_NEAR(AM_MultiModeFilter::fastPow2(0.5f), std::sqrt(2.0f), 1e-4f);
    EXPECT_NEAR(AM_MultiModeFilter::fastPow2(-7.25f), std::exp2(-7.25f), 1e-6f);
    EXPECT_TRUE(std::isfinite(AM_MultiModeFilter::fastPow2(1e9f)));
    EXPECT_GT(AM_MultiModeFilter::fastPow2(-1e9f), 0.0f);

    AM_MultiModeFilter f;
    const float note = 60, q = 0.707f, db = 0;
    f.setFromPitch(AM_MultiModeFilter::LowPass, &note, &q, &db);
    EXPECT_EQ(f.m2, 1.0f);
    // A bell of gain 1 passes the input unchanged, sample for sample.
    f.setFromPitch(AM_MultiModeFilter::Bell, &note, &q, &db);
    for (int i = 0; i < 64; ++i) {
        const float x = std::sin(0.3f * static_cast<float>(i)) + 0.25f;
        EXPECT_EQ(f.process(x), x);
    }
}

TEST(AM_MultiModeFilter, NoteMapsToTheTangentOfTheFrequency) {
    AM_MultiModeFilter f;
    const float note69 = 69, q = 1, db = 0;
    f.setFromPitch(AM_MultiModeFilter::LowPass, &note69, &q, &db);
    // The exact value is tan(pi * 440 / 44100) = 0.031355. No sample rate has been set yet, so
    // this also shows that a new filter starts out at 44100 Hz, since 48000 Hz would give about
    // 0.0288.
    EXPECT_NEAR(f.g, 0.03136f, 0.00005f);
    for (float sampleRate : {44100.0f, 48000.0f}) {
        f.setSampleRate(sampleRate);
        EXPECT_FLOAT_EQ(f.inverseSampleRate, 1.0f / sampleRate);
        for (int note = 20; note <= 120; note += 5) {
            // Equal temperament with note 69 at 440 Hz, so note 120 is 440 * 2^(51 / 12), about
            // 8372 Hz. The approximation is judged by its ratio to the exact tangent, which allows
            // the same 0.4 percent at low and high notes.
            const double hz = 440.0 * std::exp2((note - 69) / 12.0);
            const double exact = std::tan(kPi * hz / sampleRate);
            const double approx = AM_MultiModeFilter::pitchToG(f.pitchOffset + note);
            EXPECT_NEAR(approx / exact, 1.0, 0.004) << sampleRate << " Hz, note " << note;
        }
    }
    // The sample rate enters as a shift in semitones added to the note. Returning from 48000 Hz
    // has to give 12 again, so the offset must be derived afresh from the rate and not adjusted
    // step by step.
    f.setSampleRate(44100.0f);
    EXPECT_FLOAT_EQ(f.pitchOffset, 12.0f);
}

TEST(AM_MultiModeFilter, QSetsTheDampingAndTheBellUsesGainTimesQ) {
    AM_MultiModeFilter f;
    const float g = 0.1f, q = 4.0f, a = 2.0f;
    f.setCoefficients(AM_MultiModeFilter::LowPass, &g, &q, &a);
    // Damping is 1 / Q, here 1 / 4, which makes a1 = 1 / (1 + 0.1 * 0.35), about 0.966. The bell
    // divides by amplitude times Q instead, 1 / (2 * 4).
    EXPECT_FLOAT_EQ(f.k, 0.25f);
    EXPECT_FLOAT_EQ(f.a1, 1.0f / (1.0f + 0.1f * (0.1f + 0.25f)));
    EXPECT_FLOAT_EQ(f.a2, 0.1f * f.a1);
    EXPECT_FLOAT_EQ(f.a3, 0.1f * f.a2);
    f.setCoefficients(AM_MultiModeFilter::Bell, &g, &q, &a);
    EXPECT_FLOAT_EQ(f.k, 1.0f / 8.0f);
    // An unknown mode keeps the mix and damping and only takes g.
    const float g2 = 0.2f;
    f.setCoefficients(42, &g2, &q, &a);
    EXPECT_FLOAT_EQ(f.k, 1.0f / 8.0f);
    EXPECT_FLOAT_EQ(f.g, 0.2f);
    EXPECT_FLOAT_EQ(f.a1, 1.0f / (1.0f + 0.2f * (0.2f + 0.125f)));
}

// Each response measured as a listener would: settled level at DC, at Nyquist, and at the cutoff.
TEST(AM_MultiModeFilter, ResponsesHaveTheirGainsAtDcNyquistAndCutoff) {
    const float db = 6.0f, q = 2.0f;
    // Decibels are divided by 40 and not 20, so A is the square root of the full gain: 6 dB gives
    // 1.4125, and A * A is 1.995. A shelf therefore reaches A * A on its raised side and passes
    // through A at the cutoff, half way in decibels.
    const float A = std::pow(10.0f, db / 40.0f);
    const float g = 0.05f; // cutoff at atan(g) / pi of the sample rate
    // The angle per sample at which tan(w / 2) equals g, about 0.1 for g = 0.05, so the sine below
    // sits exactly on the cutoff.
    const double w = 2.0 * std::atan(static_cast<double>(g));
    struct Case {
        int mode;
        float dc, nyquist, cutoff;
    };
    const Case cases[] = {
        {AM_MultiModeFilter::LowPass, A, 0, A * q},  {AM_MultiModeFilter::BandPass, 0, 0, A * q},
        {AM_MultiModeFilter::HighPass, 0, A, A * q}, {AM_MultiModeFilter::Notch, A, A, 0},
        {AM_MultiModeFilter::Peak, A, A, 2 * A * q}, // high pass minus low pass
        {AM_MultiModeFilter::LowShelf, A * A, 1, A}, {AM_MultiModeFilter::HighShelf, 1, A * A, A},
        {AM_MultiModeFilter::Bell, 1, 1, A * A},     {AM_MultiModeFilter::GainOnly, A, A, A},
        {AM_MultiModeFilter::AllPass, A, A, A},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        AM_MultiModeFilter f;
        float gg = g;
        float aa = A;
        f.setCoefficients(c.mode, &gg, &q, &aa);
        EXPECT_NEAR(settledPeak(f, [](int) { return 1.0f; }), c.dc, 1e-3f);
        f.reset();
        // Alternating 1 and -1 is the highest frequency a sampled signal can hold.
        EXPECT_NEAR(settledPeak(f, [](int i) { return (i & 1) ? -1.0f : 1.0f; }), c.nyquist, 1e-3f);
        f.reset();
        // The tolerance is one percent of the expected level but at least 0.01, because a notch
        // expects 0 and would otherwise allow no error at all.
        EXPECT_NEAR(settledPeak(f, [w](int i) { return static_cast<float>(std::sin(w * i)); }), c.cutoff,
                    0.01f * std::max(1.0f, c.cutoff));
    }
}

TEST(AM_MultiModeFilter, LowPassSettlesToItsInputAndHighPassToZero) {
    const float note = 80, q = 0.707f, db = 0;
    AM_MultiModeFilter lp, hp;
    lp.setFromPitch(AM_MultiModeFilter::LowPass, &note, &q, &db);
    hp.setFromPitch(AM_MultiModeFilter::HighPass, &note, &q, &db);
    // Both start away from their targets, so the checks cannot pass without the filters having
    // moved them.
    float l = 0, h = 1;
    for (int i = 0; i < 4000; ++i) {
        l = lp.process(0.75f);
        h = hp.process(0.75f);
    }
    EXPECT_NEAR(l, 0.75f, 1e-5f);
    EXPECT_NEAR(h, 0.0f, 1e-5f);
}

// Golden output of every mode for one fixed input, note 100, Q 2, +6 dB; guards the mix table.
TEST(AM_MultiModeFilter, EveryModeMatchesItsGoldenOutput) {
    // A single impulse, then a short step that changes sign, so that both the decay and the
    // response to a held input show up in eight samples.
    const float in[8] = {1, 0, 0, 0, 0.5f, 0.5f, 0.5f, -0.25f};
    // Rows are indexed by mode number, so renumbering the modes means reordering the rows. Some
    // rows can be checked against others: row 3 is row 0 plus row 2 (0.0451 + 1.2488 = 1.2939),
    // row 4 is row 2 minus row 0, and row 8 is the input times 1.4125, the amplitude for 6 dB.
    const float golden[12][8] = {
        {0.0450975746f, 0.167054474f, 0.29228574f, 0.359150827f, 0.391465157f, 0.436004281f, 0.507575154f,
         0.558673143f},
        {0.237312302f, 0.404448837f, 0.254542619f, 0.0973144844f, 0.0727298185f, 0.161643565f, 0.214976475f,
         0.053911075f},
        {1.24878395f, -0.369278908f, -0.419557035f, -0.407808065f, 0.278438777f, 0.189442754f, 0.0912054777f,
         -0.938763142f},
        {1.29388154f, -0.202224419f, -0.127271309f, -0.0486572422f, 0.669903934f, 0.625447035f, 0.598780632f,
         -0.380089968f},
        {1.20368636f, -0.536333382f, -0.711842775f, -0.766958892f, -0.113026381f, -0.246561527f,
         -0.416369677f, -1.49743629f},
        {1.05285001f, 0.139200136f, 0.193367749f, 0.221813589f, 0.752051413f, 0.804041505f, 0.866419971f,
         0.14227663f},
        {1.89510643f, -0.250557184f, -0.314930856f, -0.311604053f, 0.693256378f, 0.658744454f, 0.603100538f,
         -0.881149888f},
        {1.06067574f, 0.106009841f, 0.0712619275f, 0.0314213075f, 0.522662699f, 0.542342961f, 0.554080129f,
         -0.238200739f},
        {1.41253769f, 0.0f, 0.0f, 0.0f, 0.706268847f, 0.706268847f, 0.706268847f, -0.353134423f},
        {0.282409877f, 0.571503282f, 0.546828389f, 0.456465304f, 0.464194983f, 0.597647846f, 0.722551644f,
         0.612584233f},
        {1.48609626f, 0.0351699442f, -0.165014431f, -0.310493588f, 0.351168603f, 0.351086378f, 0.306181908f,
         -0.884852052f},
        {1.17522538f, -0.404448837f, -0.254542619f, -0.0973144844f, 0.633539021f, 0.544625282f, 0.491292357f,
         -0.407045484f},
    };
    for (int m = 0; m < 12; ++m) {
        SCOPED_TRACE(m);
        AM_MultiModeFilter f;
        const float note = 100, q = 2, db = 6;
        f.setFromPitch(m, &note, &q, &db);
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(f.process(in[i]), golden[m][i], 1e-6f) << "sample " << i;
    }
}
