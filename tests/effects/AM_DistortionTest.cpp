// The distortion measured through the engine: set-up values, filter responses, the shapers, the
// limiter, smoothing without clicks, bounded output and no allocation on the audio thread.
#include "effects/AM_Distortion.h"

#include "GridEffectRig.h"
#include "effects/AM_OnePole.h"
#include "params/ParameterInfo.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <random>
#include <string>

using ktest::GridEffectRig;
using ktest::StereoSignal;

namespace {

// The rig takes a factory rather than a finished effect, because the constructor needs an
// AM_AudioObjectOwner that the tests do not have at hand. The caller of the lambda receives a raw
// pointer from new.
GridEffectRig::Factory distortion() {
    return [](AM_AudioObjectOwner* o) { return new AM_Distortion(o); };
}

// The cast is unchecked, so it holds only for a rig built with distortion(). The reference points
// into the rig and must not outlive it.
AM_Distortion& distortionOf(GridEffectRig& rig) {
    return *static_cast<AM_Distortion*>(rig.effect());
}

// Amplitude, not power: 20 dB is a factor of ten, so -40 dB gives 0.01.
float dbToGain(float db) {
    return std::pow(10.0f, db / 20.0f);
}

// Reference model of the output limiter. The cubic reaches 1.5 * (1 - 1/3) = 1 at z = 1 with zero
// slope, so it meets the clamps without a step or a corner. Near zero its gain is 1.5, which the
// level tests below must count in.
float limiter(float z) {
    if (z > 1.0f) return 1.0f;
    if (z < -1.0f) return -1.0f;
    return 1.5f * (z - z * z * z / 3.0f);
}

// Carries the host rate into the TEST_P cases, which read it through fs().
class DistortionAtRate : public ::testing::TestWithParam<float> {
protected:
    float fs() const { return GetParam(); }
};

} // namespace

// Both rates run the voice at four times the host rate. Tests that need twofold or no oversampling
// are plain TESTs that choose their own rates.
INSTANTIATE_TEST_SUITE_P(Rates, DistortionAtRate, ::testing::Values(44100.0f, 48000.0f));

// Pins the published parameter table to the memory layout behind it. A change to the order,
// ranges, flags or offsets of the parameters has to be repeated in the rows here.
TEST(AM_Distortion, PublishesNineRecordsWithTheBlockOrderAndValueLists) {
    GridEffectRig rig(distortion(), 48000.0f);
    AM_Distortion& d = distortionOf(rig);
    EXPECT_STREQ(d.name, "Dist1: Distortion");
    struct Row {
        const char* shortName;
        const char* longName;
        std::uint32_t kind;
        float lo, hi, def;
        std::uint32_t flags;
        std::ptrdiff_t offset; // in the parameter block
    };
    // The rows stand in parameter index order, which is not the block order: PostFlt has index 8
    // but sits at byte 4, right after Type, so Input starts at byte 8.
    const Row rows[] = {
        {"Type", "Type", AM_ParamKind::kInteger, 0, 5, 0, 0x4, 0},
        {"Input", "Input", AM_ParamKind::kFloat, -12, 48, 0, 0xf, 8},
        {"Output", "Output", AM_ParamKind::kFloat, -20, 20, 0, 0xf, 12},
        {"PreTilt", "Pre Tilt", AM_ParamKind::kFloat, -20, 20, 0, 0xf, 16},
        {"PstTilt", "Post Tilt", AM_ParamKind::kFloat, -20, 20, 0, 0xf, 20},
        {"CntFreq", "Center Freq", AM_ParamKind::kFloat, 30, 150, 100, 0xf, 24},
        {"Low", "Low", AM_ParamKind::kFloat, -18, 18, 0, 0xf, 28},
        {"High", "High", AM_ParamKind::kFloat, -18, 18, 0, 0xf, 32},
        {"PostFlt", "Post Filter", AM_ParamKind::kInteger, 0, 1, 0, 0x4, 4},
    };
    EXPECT_EQ(d.numParameters, 9);
    // Nine 4-byte values fill the block: the last one, High, starts at byte 32 and ends at 36, so
    // there is no padding and no further field.
    EXPECT_EQ(d.getSharedDataSize(), 36);
    const char* block = static_cast<const char*>(d.getSharedState());
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(rows[i].shortName);
        const ParameterInfo* p = d.getParameterInfo(i);
        ASSERT_NE(p, nullptr);
        EXPECT_STREQ(p->shortName, rows[i].shortName);
        EXPECT_STREQ(p->longName, rows[i].longName);
        EXPECT_STREQ(p->unit, "");
        EXPECT_EQ(p->kind(), rows[i].kind);
        EXPECT_EQ(p->minValue, rows[i].lo);
        EXPECT_EQ(p->maxValue, rows[i].hi);
        EXPECT_EQ(p->defaultValue, rows[i].def);
        EXPECT_EQ(p->flags, rows[i].flags);
        EXPECT_EQ(p->curvation, 0.5f);
        // The char pointers make this difference a count of bytes, comparable with the offset
        // column.
        EXPECT_EQ(static_cast<const char*>(d.getParameterPointer(i)) - block, rows[i].offset);
        // The engine's defaults arrived in the block.
        EXPECT_FLOAT_EQ(rig.get(rows[i].shortName), rows[i].def);
    }
    // An index one past the end or below zero must give null from both lookups instead of a
    // neighbouring record.
    EXPECT_EQ(d.getParameterInfo(9), nullptr);
    EXPECT_EQ(d.getParameterInfo(-1), nullptr);
    EXPECT_EQ(d.getParameterPointer(9), nullptr);
    EXPECT_EQ(d.getParameterPointer(-1), nullptr);

    const AM_NameSlot* names = nullptr;
    ASSERT_EQ(d.getParameterValueNames(0, names), 6);
    const char* types[] = {"Tube Class A", "Tube Class AB", "Tube 2 Stages",
                           "Hard Clip",    "Rectify",       "Foldback"};
    for (int k = 0; k < 6; ++k)
        EXPECT_STREQ(names[k], types[k]);
    ASSERT_EQ(d.getParameterValueNames(8, names), 2);
    EXPECT_STREQ(names[0], "Dual-Band Shelf");
    EXPECT_STREQ(names[1], "Guitar Cab 4x12");
    // A parameter without a value list returns 0 and must also clear the pointer. The check has
    // force because names still points at the post filter's list from the call before.
    EXPECT_EQ(d.getParameterValueNames(1, names), 0);
    EXPECT_EQ(names, nullptr);
}

// The cases sit on both sides of the switching points: below 64 kHz the voice runs at 4x, from 64
// kHz at 2x, and from 128 kHz at the host rate. 63999 and 64000 would show a limit moved by a
// single hertz.
TEST(AM_Distortion, OversamplesByTheHostRateAndPlacesTheTiltCentreByPitch) {
    struct Case {
        float fs;
        float rate;
        float r;
    };
    // The last column is 0.67 + 0.33 * rate / 44100, taken from the oversampled rate. At 44100 the
    // ratio is 4, which gives 0.67 + 1.32 = 1.99.
    for (const Case& c : {Case{44100, 176400, 1.99f}, Case{48000, 192000, 0.67f + 0.33f * 192000 / 44100},
                          Case{63999, 4 * 63999.0f, 0.67f + 0.33f * 4 * 63999 / 44100.0f},
                          Case{64000, 128000, 0.67f + 0.33f * 128000 / 44100},
                          Case{96000, 192000, 0.67f + 0.33f * 192000 / 44100},
                          Case{128000, 128000, 0.67f + 0.33f * 128000 / 44100},
                          Case{192000, 192000, 0.67f + 0.33f * 192000 / 44100}}) {
        SCOPED_TRACE(c.fs);
        GridEffectRig rig(distortion(), c.fs);
        const AM_Distortion::DistortionVoice& v = *distortionOf(rig).voice;
        EXPECT_FLOAT_EQ(v.rate, c.rate);
        EXPECT_NEAR(v.rateFactor, c.r, 1e-5f);
        for (const AM_Distortion::TubeStage& s : v.stages)
            EXPECT_FLOAT_EQ(s.rate, c.rate);
        // The DC filters at 20 r Hz: c = 1 - e^(-2 pi f / rate).
        EXPECT_NEAR(v.onePoles[0].coefficient, 1.0f - std::exp(-2.0f * 3.14159265f * 20.0f * c.r / c.rate),
                    1e-6f);
    }
    // The setting is a pitch in semitones, not a frequency: 69 gives 110 Hz and 12 more doubles
    // it. The default of 100 is 31 semitones higher, 110 * 2^(31/12) = 659.3 Hz.
    EXPECT_NEAR(AM_Distortion::tiltCentre(100.0f), 659.3f, 3.0f);
    EXPECT_NEAR(AM_Distortion::tiltCentre(30.0f), 11.6f, 0.1f);
    EXPECT_NEAR(AM_Distortion::tiltCentre(150.0f), 11840.0f, 60.0f);
    EXPECT_NEAR(AM_Distortion::tiltCentre(69.0f), 110.0f, 0.1f);
}

// At the defaults both tilts and both shelf gains are 0 dB. Each section then has to reduce to its
// direct term, m0 = 1 with nothing added from m1 and m2, so a flat setting leaves the signal as it
// is.
TEST(AM_Distortion, FlatTiltsAndAFlatShelfMakeEverySectionTheIdentity) {
    GridEffectRig rig(distortion(), 44100.0f);
    const AM_Distortion::DistortionVoice& v = *distortionOf(rig).voice;
    for (int s = 0; s < AM_Distortion::DistortionVoice::kSections; ++s) {
        SCOPED_TRACE(s);
        EXPECT_FLOAT_EQ(v.sections[s].m0, 1.0f);
        EXPECT_NEAR(v.sections[s].m1, 0.0f, 1e-7f);
        EXPECT_NEAR(v.sections[s].m2, 0.0f, 1e-7f);
    }
}

TEST(AM_Distortion, FilterTypesMapToSectionModesAndBellsTakeABandwidth) {
    GridEffectRig rig(distortion(), 44100.0f);
    AM_Distortion::DistortionVoice& v = *distortionOf(rig).voice;
    // A is the square root of the linear gain: 6 dB gives 10^0.15 = 1.413, and A * A = 1.995 is
    // the full 6 dB.
    const float A = std::pow(10.0f, 6.0f * 0.025f);
    struct Case {
        std::int32_t type;
        float m0, m2; // the mix that tells the mode apart (m1 depends on k)
    };
    // Types 4 and 6 are the two shelves. m0 + m2 is the gain at the lowest frequencies: 1 + (A * A
    // - 1) = A * A for type 4, which lifts the lows, and A * A + (1 - A * A) = 1 for type 6, which
    // leaves them alone. Type 9 is outside the known types and must give the same m0 and m2 as the
    // bell.
    for (const Case& c : {Case{0, 0, A}, Case{1, 0, 0}, Case{2, A, 0}, Case{3, A, -A}, Case{4, 1, A * A - 1},
                          Case{6, A * A, 1 - A * A}, Case{5, 1, 0}, Case{9, 1, 0}}) {
        SCOPED_TRACE(c.type);
        v.setFilterSection(0, c.type, 1000.0f, 0.6f, 6.0f);
        EXPECT_NEAR(v.sections[0].m0, c.m0, 1e-5f);
        EXPECT_NEAR(v.sections[0].m2, c.m2, 1e-5f);
        // With m0 and m2 both zero a silent section would pass too, so this type also needs its m1
        // checked.
        if (c.type == 1) {
            EXPECT_NEAR(v.sections[0].m1, A, 1e-5f);
        }
    }
    // Bells: k = 1 / (A Q) with Q = 1 / (0.30559716 b).
    for (auto [b, q] : {std::pair{0.6f, 5.45f}, std::pair{0.13f, 25.2f}, std::pair{0.12f, 27.3f}}) {
        // A gain of 0 dB makes A = 1, so 1 / k is Q itself. For b = 0.6 that is 1 / (0.30559716 *
        // 0.6) = 5.45.
        v.setFilterSection(0, 5, 1000.0f, b, 0.0f);
        EXPECT_NEAR(1.0f / v.sections[0].k, q, 0.05f) << b;
    }
    // g = tan(pi f / rate) at the oversampled rate (shelves move g by sqrt(A); a bell does not).
    v.setFilterSection(0, 5, 1000.0f, 1.0f, 3.0f);
    EXPECT_NEAR(v.sections[0].g, std::tan(3.14159265f * 1000.0f / 176400.0f), 1e-6f);
}

// Probes three octaves to either side of the centre, about 5274 Hz and 82 Hz for fc = 659.3 Hz.
// There a tilt of 10 dB has nearly reached its full lift and cut, hence 9.7 rather than 10.
TEST_P(DistortionAtRate, PostTiltLiftsAboveTheCentreAndCutsBelowIt) {
    const float fc = AM_Distortion::tiltCentre(100.0f);
    // Builds a new rig for each measurement, so no filter state passes from one tone to the next.
    auto level = [&](float tilt, float frequency) {
        GridEffectRig rig(distortion(), fs());
        rig.set("Type", AM_Distortion::HardClip, true);
        // The sum is 0 dB of input gain. The level of 0.01 comes from the sine and keeps the hard
        // clip and the limiter in their linear range, so the tone shows the filters alone.
        rig.set("Input", -40.0f + 40.0f, true); // the sine itself is at -40 dBFS
        rig.set("PstTilt", tilt, true);
        const StereoSignal out =
            rig.run(ktest::bothSides(ktest::sine(16384, frequency, fs(), dbToGain(-40.0f))));
        return ktest::toneDb(out.left, frequency, fs(), 8192);
    };
    // Subtracting the level with a flat tilt at the same frequency cancels the fixed gains and
    // whatever the resampling does there.
    const double high = level(10.0f, 8.0f * fc) - level(0.0f, 8.0f * fc);
    const double low = level(10.0f, fc / 8.0f) - level(0.0f, fc / 8.0f);
    EXPECT_NEAR(high, 9.7, 0.4);
    EXPECT_NEAR(low, -9.7, 0.4);
}

// Compares the two post filters with the same quiet tone, so their difference in level is the
// cabinet's own response at 500 Hz.
TEST_P(DistortionAtRate, GuitarCabinetIsAboutSixDecibelsBelowTheFlatShelfAt500Hz) {
    auto level = [&](int post) {
        GridEffectRig rig(distortion(), fs());
        rig.set("Type", AM_Distortion::HardClip, true);
        rig.set("PostFlt", static_cast<float>(post), true);
        const StereoSignal out =
            rig.run(ktest::bothSides(ktest::sine(16384, 500.0f, fs(), dbToGain(-40.0f))));
        return ktest::toneDb(out.right, 500.0f, fs(), 8192);
    };
    const double shelf = level(AM_Distortion::DualBandShelf);
    // 0.6942 is the gain ahead of the limiter and 1.5 the limiter's slope at zero: together 1.041,
    // or +0.35 dB, so about -39.65 dB is expected.
    EXPECT_NEAR(shelf, -40.0 + 20.0 * std::log10(1.5 * 0.6942), 0.2); // the limiter's small-signal gain
    EXPECT_NEAR(level(AM_Distortion::GuitarCab) - shelf, -6.0, 1.0);
}

TEST(AM_Distortion, PostFilterValuesOutsideTheListRunNoPostFilter) {
    // A binary state or a modulation may leave any number in the block: it must not reach past
    // the band table, and it filters nothing.
    const StereoSignal in = ktest::bothSides(ktest::sine(4096, 3000.0f, 44100.0f, 0.05f));
    // The reference keeps the default post filter with Low and High at 0 dB, where the shelf is
    // the identity. It therefore stands for having no post filter at all.
    GridEffectRig flat(distortion(), 44100.0f);
    flat.set("Type", AM_Distortion::HardClip, true);
    const StereoSignal reference = flat.run(in);
    // 2 is the first value past the list, -1 lies below it, and 1 << 30 would reach far outside a
    // table if it were used as an index.
    for (std::int32_t odd : {2, 7, -1, 1 << 30}) {
        GridEffectRig rig(distortion(), 44100.0f);
        rig.set("Type", AM_Distortion::HardClip, true);
        // Both shelves at +18 dB make a wrongly applied shelf plain to see. With the flat defaults
        // it would match the reference and the test would prove nothing.
        rig.set("Low", 18.0f, true);
        rig.set("High", 18.0f, true);
        *static_cast<std::int32_t*>(distortionOf(rig).getParameterPointer(AM_Distortion::kPostFilter)) = odd;
        const StereoSignal out = rig.run(in);
        for (std::size_t k = 0; k < in.frames(); ++k)
            ASSERT_NEAR(out.left[k], reference.left[k], 1e-6f) << odd << " at " << k;
    }
}

TEST(AM_Distortion, HardClipAndFoldbackFollowTheirCurvesAtTheHostRateAbove128kHz) {
    // At 1x nothing but the DC filter and the limiter stands between the shaper and the output.
    const float fs = 128000.0f;
    // The peak of 3 drives both shapers past their knee: the hard clip flattens at 1, while the
    // foldback reaches 1 at s = 1 and has come back down to 2 * 3 / 10 = 0.6 at the crest.
    const std::vector<float> x = ktest::sine(8192, 700.0f, fs, 3.0f);
    for (int type : {AM_Distortion::HardClip, AM_Distortion::Foldback}) {
        SCOPED_TRACE(type);
        GridEffectRig rig(distortion(), fs);
        rig.set("Type", static_cast<float>(type), true);
        const StereoSignal out = rig.run(ktest::bothSides(x));
        // A second copy of the voice's DC filter, at 20 * 1.628 = 32.6 Hz for this rate. It keeps
        // state, so it has to see each input sample once and in order, before the shaper is
        // applied.
        AM_OnePole dc;
        dc.setFrequency(20.0f * (0.67f + 0.33f * fs / 44100.0f), fs);
        double worst = 0.0;
        // The output lags the input by kLatency frames. The loop ends that much early so that the
        // shifted index stays inside the output.
        for (std::size_t k = 0; k + GridEffectRig::kLatency < x.size(); ++k) {
            const float s = dc.highpass(x[k]);
            const float shaped = type == AM_Distortion::HardClip ? std::fmax(-1.0f, std::fmin(1.0f, s))
                                                                 : 2.0f * s / (s * s + 1.0f);
            worst = std::fmax(worst,
                              std::fabs(out.left[k + GridEffectRig::kLatency] - limiter(shaped * 0.6942f)));
        }
        EXPECT_LT(worst, 1e-4);
        // Both curves top out at 1, the hard clip on its flat and the foldback where s crosses 1,
        // so one expected peak serves both types.
        EXPECT_NEAR(ktest::peak(out.left), 1.5 * (0.6942 - 0.6942 * 0.6942 * 0.6942 / 3.0), 1e-3);
    }
}

TEST_P(DistortionAtRate, HardClipAtUnityGainsTurnsFullScaleIntoTheLimitersCeiling) {
    GridEffectRig rig(distortion(), fs());
    rig.set("Type", AM_Distortion::HardClip, true);
    const StereoSignal out = rig.run(ktest::bothSides(ktest::sine(8192, 1000.0f, fs(), 1.0f)));
    // In numbers: 0.6942 cubed is 0.3346, a third of it is 0.1115, and 1.5 * (0.6942 - 0.1115) =
    // 0.874. The clip itself changes nothing, as the sine just touches 1.
    const float expected = 1.5f * (0.6942f - 0.6942f * 0.6942f * 0.6942f / 3.0f);
    EXPECT_NEAR(expected, 0.874f, 0.001f);
    EXPECT_NEAR(ktest::peak(out.left, 2048), expected, 0.01f);
    EXPECT_NEAR(ktest::peak(out.right, 2048), expected, 0.01f);
}

// The tube stage idles on a bias far from zero. If it started from zero instead, the bias would
// have to settle first and silence would come out as a thump.
TEST_P(DistortionAtRate, SilenceThroughTubeClassAStaysNearZeroFromItsRestingPoint) {
    GridEffectRig rig(distortion(), fs());
    rig.set("Type", AM_Distortion::TubeClassA, true);
    rig.reset();
    // Read before any audio runs, because s refers to the live stage and the run below moves its
    // state.
    const AM_Distortion::TubeStage& s = distortionOf(rig).voice->stages[0];
    EXPECT_NEAR(s.biasFilter.state, -337.25f, 1.0f);
    const StereoSignal out = rig.silence(static_cast<int>(fs()));
    // The peak limit leaves room for a small settling movement at the start; the RMS limit is far
    // stricter about what remains.
    EXPECT_LT(ktest::peak(out.left), 0.02);
    EXPECT_LT(ktest::rmsDb(out.left, out.frames() / 2), -60.0);
    EXPECT_TRUE(ktest::allFinite(out.left));
}

// The square of a constant is a constant, and the square of a sine is a constant plus a tone at
// twice the frequency. So a steady input must fade away, while 200 Hz must come out as 400 Hz.
TEST_P(DistortionAtRate, RectifyRemovesTheDirectCurrentOfItsSquare) {
    GridEffectRig rig(distortion(), fs());
    rig.set("Type", AM_Distortion::Rectify, true);
    const std::size_t n = static_cast<std::size_t>(fs());
    // A steady input decays to nothing.
    const StereoSignal steady = rig.run(StereoSignal(n, 0.5f));
    EXPECT_LT(ktest::rmsDb(steady.left, n / 2), -60.0);
    // A sine keeps its doubled tone but no DC.
    const StereoSignal tone = rig.run(ktest::bothSides(ktest::sine(n, 200.0f, fs(), 0.5f)));
    double mean = 0.0;
    // The second half lasts half a second, which holds 100 whole cycles of 200 Hz. The tone and
    // its harmonics sum to almost nothing, so the mean shows just the remaining DC. The first half
    // is left out while the filter settles from the steady input before it.
    for (std::size_t k = n / 2; k < n; ++k)
        mean += tone.left[k];
    mean /= static_cast<double>(n / 2);
    EXPECT_LT(std::fabs(mean), 1e-3);
    EXPECT_GT(ktest::toneDb(tone.left, 400.0f, fs(), n / 2), -12.0);
}

// 192 kHz runs at the host rate, so no decimator follows the limiter and the bound can be exactly
// 1.0, the value the limiter clamps to.
TEST(AM_Distortion, TheLimiterCapsEveryTypeAtFullScaleWithoutOversampling) {
    // At 1x the limiter's output is the module's output: loud noise with any type and drive
    // never passes full scale.
    std::mt19937 rng(7);
    // Peaks of 4 with 48 dB of drive, a factor of about 251, bring values near 1000 to the
    // shapers.
    std::uniform_real_distribution<float> noise(-4.0f, 4.0f);
    StereoSignal loud(12800);
    for (std::size_t k = 0; k < loud.frames(); ++k) {
        loud.left[k] = noise(rng);
        loud.right[k] = noise(rng);
    }
    // One rig serves all the types and drives, so each case also starts from the filter state that
    // the case before left behind.
    GridEffectRig rig(distortion(), 192000.0f);
    for (int type = 0; type < 6; ++type) {
        for (float input : {0.0f, 24.0f, 48.0f}) {
            rig.set("Type", static_cast<float>(type), true);
            rig.set("Input", input, true);
            rig.set("Output", 20.0f, true);
            const StereoSignal out = rig.run(loud);
            ASSERT_TRUE(ktest::allFinite(out.left) && ktest::allFinite(out.right)) << type << " " << input;
            EXPECT_LE(ktest::peak(out.left), 1.0) << type << " " << input;
            EXPECT_LE(ktest::peak(out.right), 1.0) << type << " " << input;
        }
    }
}

// The bound of 2.0 leaves a margin over the 1.7 that ringing can reach. Output stands at its
// maximum of 20 dB in all cases, so the limiter is driven hard as well.
TEST_P(DistortionAtRate, EveryTypeStaysBoundedUpToFortyEightDecibelsOfDrive) {
    // Oversampled, only the decimator's ringing on the limited edges adds to full scale: a square
    // of full scale leaves the half-band decimators at up to about 1.7 at a random edge phase.
    GridEffectRig rig(distortion(), fs());
    for (int type = 0; type < 6; ++type) {
        for (float input : {0.0f, 24.0f, 48.0f}) {
            rig.set("Type", static_cast<float>(type), true);
            rig.set("Input", input, true);
            rig.set("Output", 20.0f, true);
            for (float f : {100.0f, 1000.0f, 5000.0f}) {
                const StereoSignal out = rig.run(ktest::bothSides(ktest::sine(8192, f, fs(), 1.0f)));
                ASSERT_TRUE(ktest::allFinite(out.left)) << type << " " << input << " " << f;
                EXPECT_LE(ktest::peak(out.left, 2048), 2.0) << type << " " << input << " " << f;
            }
        }
    }
}

TEST(AM_Distortion, RandomParameterSetsWithLoudNoiseStayFinite) {
    std::mt19937 rng(1234);
    // All draws come from one generator with a fixed seed, which makes a failure repeatable. One
    // more draw anywhere would change all the values after it.
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    for (float fs : {44100.0f, 48000.0f, 96000.0f}) {
        GridEffectRig rig(distortion(), fs);
        AM_Distortion& d = distortionOf(rig);
        for (int set = 0; set < 4; ++set) {
            for (int i = 0; i < AM_Distortion::kParameterCount; ++i) {
                const ParameterInfo* p = d.getParameterInfo(i);
                float v = uniform(p->minValue, p->maxValue);
                // Integer parameters are rounded to a value in their list. The bounds are whole
                // numbers, so rounding cannot leave the range, though the two end values come up
                // half as often as those between.
                if (p->kind() == AM_ParamKind::kInteger) v = std::round(v);
                rig.set(p->shortName, v, true);
            }
            StereoSignal in(static_cast<std::size_t>(fs)); // a second each
            for (std::size_t k = 0; k < in.frames(); ++k) {
                in.left[k] = uniform(-8.0f, 8.0f);
                in.right[k] = uniform(-8.0f, 8.0f);
            }
            const StereoSignal out = rig.run(in);
            ASSERT_TRUE(ktest::allFinite(out.left) && ktest::allFinite(out.right)) << fs << " set " << set;
            // Beyond the limiter only the decimator's gain for a worst-case signal (under 3).
            EXPECT_LE(ktest::peak(out.left), 3.0);
        }
    }
}

TEST_P(DistortionAtRate, SmoothedParameterChangesMakeNoClick) {
    struct Change {
        const char* name;
        float from, to;
    };
    // The largest step between samples while the parameter manager ramps, relative to the
    // steady signal's before and after; immediate shows what an unsmoothed jump would do.
    auto stepRatio = [&](const Change& c, bool immediate) {
        GridEffectRig rig(distortion(), fs());
        rig.set("Type", AM_Distortion::TubeClassA, true);
        rig.set(c.name, c.from, true);
        // A quarter of a second holds exactly 55 cycles of 220 Hz. The three runs therefore join
        // without a jump in phase; another length or frequency could put a step at the joins that
        // would be taken for a click.
        const std::size_t n = static_cast<std::size_t>(fs() / 4);
        const StereoSignal tone = ktest::bothSides(ktest::sine(n, 220.0f, fs(), 0.3f));
        const StereoSignal before = rig.run(tone);
        rig.set(c.name, c.to, immediate); // smoothed: 50 chunks, about 70 ms
        const StereoSignal during = rig.run(tone);
        const StereoSignal after = rig.run(tone);
        // The larger of the two steady steps is the yardstick. Output going from -20 to 6 dB makes
        // the normal steps about 20 times larger, and measuring against the quieter side alone
        // would call that growth a click.
        const double steady =
            std::fmax(ktest::largestStep(before.left, n / 2), ktest::largestStep(after.left, n / 2));
        return ktest::largestStep(during.left) / steady;
    };
    for (const Change& c : {Change{"Output", -20.0f, 6.0f}, Change{"Input", -12.0f, 12.0f},
                            Change{"PreTilt", -20.0f, 20.0f}, Change{"PstTilt", 20.0f, -20.0f},
                            Change{"CntFreq", 30.0f, 150.0f}, Change{"High", -18.0f, 18.0f}}) {
        // Set-up follows the ramp chunk by chunk: small steps at chunk edges, never a click.
        EXPECT_LE(stepRatio(c, false), 1.25) << c.name;
    }
    // Counter-check: the same change made at once must exceed the limit clearly, which shows that
    // the measure can detect a click at all.
    EXPECT_GT(stepRatio(Change{"Output", -20.0f, 6.0f}, true), 2.0);
}

TEST(AM_Distortion, ChunksAllocateNothing) {
    std::int64_t allocations = 0;
    // One rate for each path: 4x, 2x and no oversampling.
    for (float fs : {44100.0f, 96000.0f, 192000.0f}) {
        GridEffectRig rig(distortion(), fs);
        const std::vector<float> in = ktest::sine(4096, 440.0f, fs, 0.8f);
        std::vector<float> outL(in.size()), outR(in.size());
        for (int type = 0; type < 6; ++type) {
            for (int post = 0; post < 2; ++post) {
                rig.set("Type", static_cast<float>(type), true);
                rig.set("PostFlt", static_cast<float>(post), true);
                rig.set("Input", static_cast<float>(type + post)); // a ramp runs during the counted blocks
                // Created after the rig, the output vectors and the parameter changes, so that
                // their allocations stay out of the count and only the block calls fall in its
                // span.
                ktest::AllocationCounter counter;
                for (std::size_t at = 0; at < in.size(); at += 256)
                    rig.block(in.data() + at, in.data() + at, outL.data() + at, outR.data() + at, 256);
                allocations += counter.count();
            }
        }
    }
    EXPECT_EQ(allocations, 0);
}

// Silence into a voice at rest is skipped: bursts, long silences and a parameter change in the
// quiet give the same bits as a voice that runs every chunk. The skip engages where the state
// settles exactly, some five seconds after a burst (class AB and the hard clip; the other shapers
// keep tiny values moving).
TEST(AM_Distortion, SkippedSilenceAtRestChangesNoOutputBit) {
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> noise(-1.5f, 1.5f);
    const float fs = 48000.0f;
    const auto at = [fs](double seconds) { return static_cast<std::size_t>(seconds * fs); };
    // Bursts, then the quiet in which the input gain changes (at 7.5 s), then one more burst.
    StereoSignal first(at(7.5)), second(at(1.0));
    const auto burst = [&](StereoSignal& x, std::size_t from, std::size_t to) {
        for (std::size_t k = from; k < to; ++k) {
            x.left[k] = noise(rng);
            x.right[k] = noise(rng);
        }
    };
    // The quiet from 0.25 s to 6.5 s is longer than the five seconds or so that the state needs to
    // settle, so skipping can begin. The burst at 6.5 s then has to wake the voice correctly.
    burst(first, 0, at(0.25));
    burst(first, at(6.5), at(6.6));
    burst(second, at(0.5), at(0.5) + 3000);
    // Every post filter twice (2: none); the shelf where the skip must engage (its tails settle).
    constexpr int kPostOf[6] = {1, 0, 2, 0, 1, 2};
    for (int type = 0; type < 6; ++type) {
        const int post = kPostOf[type];
        GridEffectRig skipping(distortion(), fs), reference(distortion(), fs);
        // The two rigs differ in this flag alone. The check on the reference's skippedChunks at
        // the end shows that it really ran all its chunks.
        distortionOf(reference).voice->restsOnSilence = false;
        StereoSignal out[2];
        for (int r = 0; r < 2; ++r) {
            GridEffectRig& rig = r == 0 ? skipping : reference;
            rig.set("Type", static_cast<float>(type), true);
            rig.set("PostFlt", static_cast<float>(post), true);
            rig.set("Input", 12.0f, true);
            rig.reset();
            out[r] = rig.run(first);
            rig.set("Input", 6.0f, true); // in the quiet: the silence after must not skip on old values
            const StereoSignal rest = rig.run(second);
            out[r].left.insert(out[r].left.end(), rest.left.begin(), rest.left.end());
            out[r].right.insert(out[r].right.end(), rest.right.begin(), rest.right.end());
        }
        // This must stop the test on failure, since memcmp reads the same number of bytes from
        // both buffers.
        ASSERT_EQ(out[0].frames(), out[1].frames());
        // Compares bits rather than values: an ordinary float comparison would treat 0 and -0 as
        // equal and miss that change.
        EXPECT_EQ(std::memcmp(out[0].left.data(), out[1].left.data(), out[0].frames() * sizeof(float)), 0)
            << "type " << type;
        EXPECT_EQ(std::memcmp(out[0].right.data(), out[1].right.data(), out[0].frames() * sizeof(float)), 0)
            << "type " << type;
        // Without this a voice that never skipped would pass the comparison trivially. The other
        // shapers are left out because their state may never settle exactly.
        if (type == AM_Distortion::TubeClassAB || type == AM_Distortion::HardClip) {
            EXPECT_GT(distortionOf(skipping).voice->skippedChunks, 0u) << "type " << type;
        }
        EXPECT_EQ(distortionOf(reference).voice->skippedChunks, 0u);
    }
}
