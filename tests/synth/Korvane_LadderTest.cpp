/*
 * Tests the four-stage ladder filter from single steps up to its audible behaviour. FilterKernel
 * holds one voice and steps it, and filterOutputs reads a lane's outputs from that voice's state.
 * Some tests compare a step with worked numbers or with a reference in double precision, others
 * require two voices stepped together to match the same voices stepped alone bit for bit, and the
 * rest measure levels, oscillation and limits over many steps. State stays in the voice from step
 * to step, so a measurement that needs a clean start builds a new kernel.
 */
#include "KorvaneFilterKernel.h"
#include "KorvaneLadderPairCheck.h"
#include "engine/AM_FastMath.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

using ktest::FilterKernel;
using ktest::filterOutputs;

namespace {

constexpr double kTwoPi = 6.283185307179586;
// An amplitude of 0.01 keeps the filter close to linear, so that measured levels can be held
// against the linear response.
constexpr float kMinus40dB = 0.01f;

// The tolerance is relative, 0.2 percent of the wanted value, so a wanted value of zero would
// accept nothing but zero.
void expectNear3(double got, double want, const char* what) {
    EXPECT_NEAR(got, want, 2e-3 * std::fabs(want)) << what;
}

// RMS level in dB of a sine of the given amplitude through one lane's outputs, after a settling
// time. Returns the level of each output relative to the input sine.
struct LadderLevels {
    // The four outputs have passed a different number of stages: lp all four, lp6 one, lp12 two
    // and lp18 three.
    double lp, lp6, lp12, lp18;
};

// Runs a quarter of a second of sine through the filter and measures after the first tenth of a
// second. At 88200 steps a second that is 22050 steps, of which 8820 are dropped and 13230 are
// summed. Lane 0 is read because the lp6, lp12 and lp18 outputs are checked on the first two lanes
// only. The kernel keeps its state afterwards.
LadderLevels ladderSineLevels(FilterKernel& k, float cutoff, float resonance, double hz,
                              float amplitude = kMinus40dB) {
    const double steps = k.steppedRate() * 0.25, settle = k.steppedRate() * 0.1;
    double sum[4] = {};
    for (long i = 0; i < static_cast<long>(steps); ++i) {
        k.step(amplitude * static_cast<float>(std::sin(kTwoPi * hz * i / k.steppedRate())), 1.0f, cutoff,
               resonance);
        // The step above has already run, so the filter settles while its starting transient stays
        // out of the sums.
        if (i < settle) continue;
        const ktest::FilterOutputs o = filterOutputs(*k.voice, 0);
        const double v[4] = {o.lp, o.lp6, o.lp12, o.lp18};
        for (int j = 0; j < 4; ++j)
            sum[j] += v[j] * v[j];
    }
    // Counts the steps that were summed: the loop skips each i below settle, which is settle
    // rounded up when it is not whole.
    const double n = steps - std::ceil(settle);
    const double ref = amplitude / std::sqrt(2.0);
    // Takes the mean square to an RMS value and divides by the RMS of the input sine, its
    // amplitude over the square root of two. An output equal to the input gives 0 dB.
    const auto db = [&](double s) { return 20.0 * std::log10(std::sqrt(s / n) / ref); };
    return {db(sum[0]), db(sum[1]), db(sum[2]), db(sum[3])};
}

// The stages' corner for a cutoff pitch: G = tan(pi f_c / (F fs)) with f = 440 x 2^((c - 69) / 12) = 2 f_c.
double stageCorner(float pitch) {
    return 220.0 * std::pow(2.0, (pitch - 69.0) / 12.0);
}

// A voice stepped as one of a pair holds, bit for bit, the ladder state of the same voice stepped alone.
void expectSameLadderState(const Korvane_OscVoice& p, const Korvane_OscVoice& a) {
    EXPECT_EQ(std::memcmp(p.filterS, a.filterS, sizeof p.filterS), 0);
    EXPECT_EQ(std::memcmp(p.filterY, a.filterY, sizeof p.filterY), 0);
    EXPECT_EQ(std::memcmp(p.sourceValues, a.sourceValues, sizeof p.sourceValues), 0);
}

} // namespace

// Follows a unit input from a zero state at 88200 steps a second. Pitch 105 means f = 3520 Hz, so
// G = tan(0.5 x 3520 pi / 88200) = tan(0.06269) = 0.06277. From zero, each later stage passes on G
// / (1 + G) = 0.05906 of the one before: 0.05786 x 0.05906 = 0.003417, and so on down to y4.
TEST(Korvane_Ladder, WorkedStepAtGood44100Reproduces) {
    FilterKernel k(44100.0f, 0, 2);
    EXPECT_NEAR(k.voice->feedbackCoefficient, 0.998222f, 1e-6);
    k.step(1.0f, 1.0f, 105.0f, 0.0f);
    EXPECT_NEAR(k.voice->ladderCoefficient, 0.06277f, 1e-5);
    // The same input, cutoff and resonance reach the four lanes, so one set of numbers must hold
    // for each of them.
    for (int lane = 0; lane < 4; ++lane) {
        SCOPED_TRACE(lane);
        expectNear3(k.voice->filterY[0][lane], 0.05786, "y1");
        expectNear3(k.voice->filterY[1][lane], 0.003417, "y2");
        expectNear3(k.voice->filterY[2][lane], 0.0002018, "y3");
        expectNear3(k.voice->filterY[3][lane], 0.00001192, "y4");
        expectNear3(filterOutputs(*k.voice, lane).hp, -0.4167, "high-pass");
        // The band-pass equals y1 - y2 here: 0.05786 - 0.003417 = 0.05444. The low-pass below is
        // simply y4.
        expectNear3(filterOutputs(*k.voice, lane).bp, 0.05444, "band-pass");
        expectNear3(filterOutputs(*k.voice, lane).lp, 0.00001192, "low-pass");
    }
    expectNear3(filterOutputs(*k.voice, 1).lp6, 0.05786, "6 dB");
    // The second step starts from the state left by the first, so it also checks that the
    // integrators were updated and not just the outputs.
    k.step(1.0f, 1.0f, 105.0f, 0.0f);
    expectNear3(k.voice->filterY[0][2], 0.1667, "second y1");
    expectNear3(k.voice->filterY[3][2], 0.0001016, "second y4");

    // A new kernel, since the resonant numbers too are worked from a zero state. Resonance 25 on
    // the parameter's scale of 0..100 becomes 0.5 in the kernel, and 100 becomes 2.
    FilterKernel resonant(44100.0f, 0, 2);
    resonant.step(1.0f, 1.0f, 105.0f, 25.0f * 0.02f);
    expectNear3(resonant.voice->filterY[0][0], 0.08465, "resonant y1");
    expectNear3(filterOutputs(*resonant.voice, 0).hp, -0.5105, "resonant high-pass");
}

// Loads random states into the voice and the same ones into a scalar reference in double
// precision, steps both once and compares. States are drawn again for each trial, so rounding
// errors cannot build up from one trial to the next, and a failure belongs to that single step.
TEST(Korvane_Ladder, EveryLaneFollowsTheFormulasFromRandomStates) {
    std::mt19937 random(26);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    FilterKernel k(48000.0f, 1, 1);
    Korvane_Osc osc(nullptr);
    std::vector<float> table(Korvane_OscParams::kCutoffTableSize);
    Korvane_CalibrationPoint points[Korvane_FilterCalibration::kPoints + 1];
    ASSERT_TRUE(Korvane_FilterCalibration::pointsForRate(48000.0f, 1, points));
    // The table is built for the stepped rate, not the sample rate: 48000 Hz at quality 1 runs
    // four steps a sample, hence 192000.
    Korvane_Osc::buildCutoffTable(points, 192000.0f, table.data());
    double worst = 0.0;
    for (int trial = 0; trial < 400; ++trial) {
        // Odd trials take the coefficient from the table and even ones from the formula, so each
        // kind gets 200 trials.
        const bool calibrated = trial % 2 == 1;
        ktest::reference::Lane lanes[4];
        float drive[4], cutoff[4], resonance[4];
        for (int lane = 0; lane < 4; ++lane) {
            for (int i = 0; i < 4; ++i)
                lanes[lane].y[i] = k.voice->filterY[i][lane] = 0.5f * unit(random);
            for (int i = 0; i < 6; ++i)
                lanes[lane].s[i] = k.voice->filterS[i][lane] = 0.5f * unit(random);
            k.voice->filterInput[lane] = 2.0f * unit(random);
            // Only lanes 0 and 1 have resonance modulation. With resonance between 0 and 2 and
            // modulation between -0.5 and 0.5, the sum can fall below zero, so that case is
            // compared as well.
            k.voice->resonanceMod[lane] = lane < 2 ? 0.5f * unit(random) : 0.0f;
            drive[lane] = AM_math::fastDbToGain(24.0f * unit(random));
            cutoff[lane] = 90.0f + 70.0f * unit(random);
            resonance[lane] = 1.0f + unit(random);
        }
        const float white = unit(random);
        k.voice->sourceValues[Korvane_ModSource::kWhite] = white;
        {
            // The inner scope ends the guard right after the step, so the reference and the checks
            // run outside it.
            AM_FloatingPointGuard guard;
            if (calibrated)
                Korvane_Osc::ladderStepCalibrated(drive, cutoff, resonance, *k.voice, table.data());
            else
                Korvane_Osc::ladderStep(drive, cutoff, resonance, *k.voice);
        }
        for (int lane = 0; lane < 4; ++lane) {
            SCOPED_TRACE(testing::Message() << "trial " << trial << " lane " << lane);
            const double G = calibrated ? ktest::reference::calibratedG(cutoff[lane], table.data())
                                        : ktest::reference::directG(cutoff[lane], k.voice->cutoffConstants);
            ktest::reference::Lane& want = lanes[lane];
            ktest::reference::step(want, G, drive[lane], resonance[lane] + k.voice->resonanceMod[lane],
                                   k.voice->filterInput[lane], white, k.voice->feedbackCoefficient);
            const auto check = [&](double got, double ref, const char* what) {
                // Dividing by 1 + |ref| makes the limit absolute for small values and relative for
                // large ones. With ref = 0.1 a difference of 0.0022 is allowed, while a purely
                // relative limit would fail on values close to zero.
                const double error = std::fabs(got - ref) / (1.0 + std::fabs(ref));
                worst = std::max(worst, error);
                EXPECT_LT(error, 2e-3) << what << " got " << got << " want " << ref;
            };
            for (int i = 0; i < 4; ++i)
                check(k.voice->filterY[i][lane], want.y[i], "y");
            for (int i = 0; i < 6; ++i)
                check(k.voice->filterS[i][lane], want.s[i], "s");
            const ktest::FilterOutputs o = filterOutputs(*k.voice, lane);
            check(o.lp, want.lp, "low-pass");
            check(o.hp, want.hp, "high-pass");
            check(o.bp, want.bp, "band-pass");
            // The outputs of fewer stages are compared for the first two lanes only.
            if (lane < 2) {
                check(o.lp6, want.lp6, "6 dB");
                check(o.lp12, want.lp12, "12 dB");
                check(o.lp18, want.lp18, "18 dB");
            }
        }
    }
    // Puts the largest error into the test report, which shows how much room is left below the
    // limit even when the test passes.
    RecordProperty("worst_relative_error", std::to_string(worst));
}

// Two voices stepped as one pair come out bit for bit as each stepped alone, on both instruction
// sets, with either coefficient: states, stage outputs and every output in the list.
TEST(Korvane_Ladder, TwoVoicesSteppedAsAPairMatchTheirStepsAlone) {
    // The seed is fixed, so both instruction sets and both kinds of coefficient get the same 600
    // steps and a failure can be repeated.
    std::mt19937 random(75);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> table(Korvane_OscParams::kCutoffTableSize);
    Korvane_CalibrationPoint points[Korvane_FilterCalibration::kPoints + 1];
    ASSERT_TRUE(Korvane_FilterCalibration::pointsForRate(48000.0f, 0, points));
    // Quality 0 runs two steps a sample, so the table is for 2 x 48000 = 96000 steps a second.
    Korvane_Osc::buildCutoffTable(points, 96000.0f, table.data());
    std::vector<ktest::LadderPairStep> steps(600);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        ktest::LadderPairStep& st = steps[i];
        for (int v = 0; v < 2; ++v) {
            // The first voice loud and resonant, the second quiet: lanes that saturate and lanes that do not.
            const float level = v == 0 ? 3.0f : 0.05f;
            for (int lane = 0; lane < 4; ++lane) {
                st.drive[v][lane] = AM_math::fastDbToGain(12.0f * unit(random));
                st.cutoff[v][lane] = 90.0f + 60.0f * unit(random);
                st.resonance[v][lane] = v == 0 ? 1.5f + 0.5f * unit(random) : 0.5f + 0.5f * unit(random);
                // The factor lane + 1 + 3v gives the first voice 1 to 4 times the base rate and
                // the second 4 to 7 times. Different signals in the lanes make a swapped lane or
                // voice show up.
                st.input[v][lane] =
                    level * std::sin(0.03f * static_cast<float>(i) * static_cast<float>(lane + 1 + 3 * v));
                st.resonanceMod[v][lane] = lane < 2 ? 0.3f * unit(random) : 0.0f;
            }
            st.white[v] = unit(random);
        }
    }
    using Runner = bool (*)(const ktest::LadderPairStep*, int, const float*, Korvane_OscVoice* const[2],
                            Korvane_OscVoice* const[2]);
    // Has the same signature as the AVX2 entry point so that one loop can drive both. It captures
    // nothing, which lets it convert to a plain function pointer, and it returns true because the
    // baseline build can run wherever the test does.
    const Runner baseline = [](const ktest::LadderPairStep* s, int n, const float* t,
                               Korvane_OscVoice* const p[2], Korvane_OscVoice* const a[2]) {
        ktest::runLadderPairs(s, n, t, p, a);
        return true;
    };
    const struct {
        const char* path;
        Runner run;
    } paths[] = {{"baseline", baseline}, {"AVX2 + FMA", ktest::runLadderPairsAvx2Fma}};
    for (const auto& path : paths)
        for (const bool calibrated : {false, true}) {
            SCOPED_TRACE(testing::Message() << path.path << (calibrated ? ", calibrated" : ", formula"));
            // Four fresh kernels for each combination: the run leaves its state in the voices, and
            // the paired and alone copies must start out equal. The two voices also differ in
            // their last constructor argument, so each copy has to repeat its partner's.
            FilterKernel first(48000.0f, 0, 2), second(48000.0f, 0, 1), firstAlone(48000.0f, 0, 2),
                secondAlone(48000.0f, 0, 1);
            Korvane_OscVoice* const paired[2] = {first.voice.get(), second.voice.get()};
            Korvane_OscVoice* const alone[2] = {firstAlone.voice.get(), secondAlone.voice.get()};
            bool ran = false;
            {
                AM_FloatingPointGuard guard;
                // A null table asks for the formula coefficient, so one runner serves both kinds.
                ran = path.run(steps.data(), static_cast<int>(steps.size()),
                               calibrated ? table.data() : nullptr, paired, alone);
            }
            if (!ran) continue; // the processor lacks the instructions
            for (int v = 0; v < 2; ++v) {
                SCOPED_TRACE(v == 0 ? "first voice" : "second voice");
                const Korvane_OscVoice &p = *paired[v], &a = *alone[v];
                expectSameLadderState(p, a);
                EXPECT_EQ(std::memcmp(&p.ladderCoefficient, &a.ladderCoefficient, sizeof p.ladderCoefficient),
                          0);
                // Two silent filters would match trivially; some output from the last stage shows
                // that the comparison means something.
                EXPECT_GT(std::fabs(p.filterY[3][0]) + std::fabs(p.filterY[3][3]), 0.0f) << "the filters run";
            }
        }
}

// The render's filter step for two voices at once (their own selectors, FM, resonance modulation
// and FilterLink) comes out as each voice's own, on both instruction sets, with either coefficient.
TEST(Korvane_Ladder, TwoVoicesFilterStepsAsAPairMatchTheirStepsAlone) {
    namespace M = Korvane_ModSource;
    namespace S = Korvane_OscSelector;
    // Works like the test before it, but goes through the whole filter step, which also gathers
    // the inputs and modulation from each voice's sources. That is why parameter blocks are passed
    // here and more of the voice is compared afterwards.
    std::mt19937 random(76);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> table(Korvane_OscParams::kCutoffTableSize);
    Korvane_CalibrationPoint points[Korvane_FilterCalibration::kPoints + 1];
    ASSERT_TRUE(Korvane_FilterCalibration::pointsForRate(48000.0f, 0, points));
    Korvane_Osc::buildCutoffTable(points, 96000.0f, table.data());
    std::vector<ktest::LadderPairStep> steps(400);
    for (std::size_t i = 0; i < steps.size(); ++i)
        for (int v = 0; v < 2; ++v) {
            ktest::LadderPairStep& st = steps[i];
            for (int lane = 0; lane < 4; ++lane) {
                st.drive[v][lane] = 1.0f + 0.5f * unit(random);
                st.cutoff[v][lane] = 80.0f + 40.0f * unit(random);
                st.resonance[v][lane] = 1.0f + 0.5f * unit(random);
                st.input[v][lane] = (v == 0 ? 2.0f : 0.1f) *
                                    std::sin(0.05f * static_cast<float>(i) * static_cast<float>(lane + 1));
                st.resonanceMod[v][lane] = unit(random);
            }
            st.white[v] = unit(random);
        }
    using Runner = bool (*)(const ktest::LadderPairStep*, int, bool, const Korvane_OscParams* const[2],
                            Korvane_OscVoice* const[2], Korvane_OscVoice* const[2]);
    const Runner baseline = [](const ktest::LadderPairStep* s, int n, bool calibrated,
                               const Korvane_OscParams* const b[2], Korvane_OscVoice* const p[2],
                               Korvane_OscVoice* const a[2]) {
        if (calibrated)
            ktest::runFilterStepPairs<true>(s, n, b, p, a);
        else
            ktest::runFilterStepPairs<false>(s, n, b, p, a);
        return true;
    };
    const struct {
        const char* path;
        Runner run;
    } paths[] = {{"baseline", baseline}, {"AVX2 + FMA", ktest::runFilterStepPairsAvx2Fma}};
    for (const auto& path : paths)
        for (const bool calibrated : {false, true}) {
            SCOPED_TRACE(testing::Message() << path.path << (calibrated ? ", calibrated" : ", formula"));
            FilterKernel first(48000.0f, 0, 2), second(48000.0f, 0, 1), firstAlone(48000.0f, 0, 2),
                secondAlone(48000.0f, 0, 1);
            // The first voice reads its inputs straight, FM and resonance CV, FilterLink "+"; the
            // second crosses its inputs over, with FilterLink "split".
            for (int v = 0; v < 2; ++v) {
                // Only the blocks of first and second are set up, because the runner receives just
                // these two. The alone kernels contribute their voices, not their blocks.
                Korvane_OscParams& b = *(v == 0 ? first : second).block;
                b.cutoffTable = table.data();
                b.filterLink = v == 0 ? 1 : 2;
                for (int lane = 0; lane < 4; ++lane) {
                    // The second voice reads the oscillators in reverse, lane 0 from the fourth
                    // and lane 3 from the first, and adds each lane's own oscillator through
                    // InputB. A pair that used one voice's selectors for both would then differ
                    // from the voices alone.
                    b.selectors[S::kFilterInput + lane] = M::kOsc + (v == 0 ? lane : 3 - lane);
                    b.selectors[S::kFilterInputB + lane] = v == 0 ? M::kNone : M::kOsc + lane;
                }
                // Frequency modulation sources and resonance modulation are set for the first two
                // lanes only.
                for (int lane = 0; lane < 2; ++lane) {
                    b.selectors[S::kFilterFreqModSrc1 + lane] = M::kOscRaw + lane;
                    b.selectors[S::kFilterFreqModSrc2 + lane] = M::kOsc + 2 + lane;
                    b.selectors[S::kResCVSrc + lane] = M::kOscRaw + 2 + lane;
                    // Opposite signs push the resonance of the two voices in different directions
                    // for the same source value.
                    b.resModDepth[lane] = v == 0 ? 30.0f : -20.0f;
                }
                // These depths are held in the voice rather than the block, so they must be
                // written to the paired copy and the alone copy alike; otherwise the two would
                // start from different data.
                for (FilterKernel* k : {v == 0 ? &first : &second, v == 0 ? &firstAlone : &secondAlone})
                    for (int lane = 0; lane < 4; ++lane) {
                        k->voice->filterFmDepth1.value[lane] = 6.0f;
                        k->voice->filterFmDepth2.value[lane] = v == 0 ? -4.0f : 12.0f;
                    }
            }
            const Korvane_OscParams* const blocks[2] = {first.block.get(), second.block.get()};
            Korvane_OscVoice* const paired[2] = {first.voice.get(), second.voice.get()};
            Korvane_OscVoice* const alone[2] = {firstAlone.voice.get(), secondAlone.voice.get()};
            bool ran = false;
            {
                AM_FloatingPointGuard guard;
                ran =
                    path.run(steps.data(), static_cast<int>(steps.size()), calibrated, blocks, paired, alone);
            }
            if (!ran) continue; // the processor lacks the instructions
            for (int v = 0; v < 2; ++v) {
                SCOPED_TRACE(v == 0 ? "first voice" : "second voice");
                const Korvane_OscVoice &p = *paired[v], &a = *alone[v];
                expectSameLadderState(p, a);
                // These values are worked out before the ladder runs. Comparing them as well tells
                // a wrong input or modulation apart from a wrong ladder step.
                EXPECT_EQ(std::memcmp(p.filterInput, a.filterInput, sizeof p.filterInput), 0);
                EXPECT_EQ(std::memcmp(p.resonanceMod, a.resonanceMod, sizeof p.resonanceMod), 0);
                EXPECT_EQ(std::memcmp(p.filterFm, a.filterFm, sizeof p.filterFm), 0);
                EXPECT_EQ(p.latestFilter1Pitch, a.latestFilter1Pitch);
                EXPECT_GT(std::fabs(p.filterY[3][1]) + std::fabs(p.filterY[3][2]), 0.0f) << "the filters run";
            }
        }
}

TEST(Korvane_Ladder, DirectCoefficientIsTheTangentOfTheHalfAngleUpToItsLimit) {
    // Builds a kernel just for its cutoffConstants, which depend on rate and quality, and reads
    // one lane of the result, since the four hold the same pitch.
    const auto G = [](float rate, int quality, float pitch) {
        FilterKernel k(rate, quality);
        return Korvane_Ladder::directCoefficient(Korvane_Vec4::splat(pitch), k.voice->cutoffConstants)
            .lane(0);
    };
    // 440 Hz at F x fs = 88200: tan(0.5 x 440 pi / 88200).
    EXPECT_NEAR(G(44100.0f, 0, 69.0f), std::tan(0.5 * 440.0 * 3.14159265358979 / 88200.0), 2e-6);
    EXPECT_NEAR(G(44100.0f, 0, 69.0f), std::tan(0.00784), 1e-5);
    // The coefficient stops growing at a half angle of 0.395. At 88200 steps a second that is
    // reached at f = 0.395 x 2 x 88200 / pi, about 22180 Hz, or pitch 136.87, so 136.7 must lie
    // below the limit and 137 on it.
    const float limit = static_cast<float>(ktest::reference::tanSeries(0.395));
    // At 384000 steps a second the half angle for pitch 150 is only about 0.194, so the highest
    // setting stays below the limit and the coefficient still rises from 149 to 150.
    EXPECT_LT(G(96000.0f, 1, 150.0f), limit * 0.999f);
    EXPECT_GT(G(96000.0f, 1, 150.0f), G(96000.0f, 1, 149.0f));
    EXPECT_LT(G(44100.0f, 0, 136.7f), limit);
    EXPECT_FLOAT_EQ(G(44100.0f, 0, 137.0f), limit);
    EXPECT_FLOAT_EQ(G(44100.0f, 0, 150.0f), limit);
    // Far below zero the filter closes; far outside any range, and not a number, stay finite.
    EXPECT_LT(G(44100.0f, 0, -150.0f), 1e-5f);
    for (float pitch : {-1e6f, -3000.0f, 3000.0f, 1e9f, NAN, INFINITY, -INFINITY}) {
        const float g = G(48000.0f, 1, pitch);
        // A NaN fails both comparisons, so this line also proves that the result is a number.
        EXPECT_TRUE(g >= 0.0f && g <= limit) << pitch << " gives " << g;
    }
}

TEST(Korvane_Ladder, CalibratedLookupReadsSegmentZeroForAPitchThatIsNotFinite) {
    std::vector<float> table(Korvane_OscParams::kCutoffTableSize);
    // A segment takes four floats, and the last is its constant term. Leaving the other three at
    // zero makes the coefficient the same across a segment, so the result tells which one was
    // read: segment j gives 0.001 x (j + 1).
    for (int j = 0; j < 30; ++j)
        table[4 * j + 3] = 0.001f * static_cast<float>(j + 1); // flat segments
    const auto G = [&](float pitch) {
        return Korvane_Ladder::calibratedCoefficient(Korvane_Vec4::splat(pitch), table.data()).lane(0);
    };
    const auto segment = [&](int j) { return table[static_cast<std::size_t>(4 * j + 3)]; };
    EXPECT_EQ(G(NAN), segment(0));
    EXPECT_EQ(G(INFINITY), segment(0));
    EXPECT_EQ(G(-INFINITY), segment(0));
    EXPECT_EQ(G(-40.0f), segment(0));
    // Segments are 6 semitones wide: 61 / 6 = 10.17 reads segment 10 and 150 / 6 reads 25. A
    // larger finite pitch stays on 25, unlike positive infinity, which goes to segment 0.
    EXPECT_EQ(G(61.0f), segment(10));
    EXPECT_EQ(G(150.0f), segment(25));
    EXPECT_EQ(G(1e30f), segment(25));
}

// Two voices' coefficients made side by side (the two-voice render's) come out, bit for bit, as
// each voice's alone, each from its own table: in every segment, at the range's ends and for
// pitches that are not finite.
TEST(Korvane_Ladder, TwoVoicesCoefficientsSideBySideMatchEachAlone) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> coefficient(0.0f, 2.0f), pitch(-10.0f, 160.0f);
    // Each voice has its own table of random coefficients, so a lookup in the other voice's table
    // or in a neighbouring segment gives different bits.
    std::vector<float> tables[2];
    for (std::vector<float>& t : tables) {
        t.resize(Korvane_OscParams::kCutoffTableSize);
        for (float& x : t)
            x = coefficient(rng);
    }
    const float* const table[2] = {tables[0].data(), tables[1].data()};
    // Besides the values that are not finite, the list has pitches on both sides of the first
    // boundary at 6 and of the top at 150, where rounding could send the two versions to different
    // segments.
    std::vector<float> pitches = {NAN,        INFINITY, -INFINITY, -40.0f,     -0.0f,  0.0f,
                                  5.9999995f, 6.0f,     61.0f,     149.99998f, 150.0f, 1e30f};
    for (int i = 0; i < 400; ++i)
        pitches.push_back(pitch(rng));
    const std::size_t n = pitches.size();
    for (std::size_t i = 0; i < n; ++i) {
        float cutoff[2][4];
        for (int v = 0; v < 2; ++v)
            for (int lane = 0; lane < 4; ++lane)
                cutoff[v][lane] = pitches[(i + static_cast<std::size_t>(5 * v + 3 * lane)) % n];
        float paired[2][4], alone[2][4];
        ktest::runCoefficientPair(cutoff, table, paired, alone);
        EXPECT_EQ(std::memcmp(paired, alone, sizeof paired), 0) << "pitch " << pitches[i];
        // When the processor lacks the instructions this returns false and the comparison is
        // skipped; the arrays then still hold the baseline results.
        if (ktest::runCoefficientPairAvx2Fma(cutoff, table, paired, alone)) {
            EXPECT_EQ(std::memcmp(paired, alone, sizeof paired), 0) << "AVX2 + FMA, pitch " << pitches[i];
        }
    }
}

// The parameter is the sample rate and the quality, so each test below runs at four stepped rates.
class Korvane_LadderRate : public testing::TestWithParam<std::tuple<float, int>> {};

// Measures below, above and at the corner, with a new kernel each time so that no ringing carries
// over. The expected levels are those of one-pole stages in a row.
TEST_P(Korvane_LadderRate, LowPassOutputsFallByTheirOrderAnOctaveAboveTheCorner) {
    const auto [rate, quality] = GetParam();
    const float pitch = 105.0f;
    ASSERT_NEAR(stageCorner(pitch), 1760.0, 1e-9);
    {
        FilterKernel k(rate, quality);
        // At a sixteenth of the corner a stage loses 10 log10(1 + 1/256) = 0.017 dB, so four lose
        // about 0.07 dB, within the 0.1 allowed.
        const LadderLevels below = ladderSineLevels(k, pitch, 0.0f, stageCorner(pitch) / 16.0);
        EXPECT_NEAR(below.lp, 0.0, 0.1);
    }
    {
        FilterKernel k(rate, quality);
        // An octave above the corner a stage loses 10 log10(1 + 4) = 6.99 dB. One to four stages
        // therefore give about -7, -14, -21 and -28 dB, with a tolerance that grows with the
        // number of stages.
        const LadderLevels above = ladderSineLevels(k, pitch, 0.0f, stageCorner(pitch) * 2.0);
        EXPECT_NEAR(above.lp, -28.0, 0.6);
        EXPECT_NEAR(above.lp18, -21.0, 0.5);
        EXPECT_NEAR(above.lp12, -14.0, 0.4);
        EXPECT_NEAR(above.lp6, -7.0, 0.3);
    }
    {
        // At the corner each stage is 3 dB down.
        FilterKernel k(rate, quality);
        const LadderLevels at = ladderSineLevels(k, pitch, 0.0f, stageCorner(pitch));
        EXPECT_NEAR(at.lp6, -3.01, 0.2);
        EXPECT_NEAR(at.lp, -12.04, 0.5);
    }
}

TEST_P(Korvane_LadderRate, ResonanceRaisesTheLevelAtTheCorner) {
    const auto [rate, quality] = GetParam();
    // Low enough for the first pass to succeed whatever its level; from then on each increase in
    // resonance must add more than 4 dB at the corner.
    double previous = -100.0;
    for (float resonance : {0.0f, 20.0f, 40.0f}) {
        FilterKernel k(rate, quality);
        const double level = ladderSineLevels(k, 105.0f, resonance * 0.02f, stageCorner(105.0f)).lp;
        EXPECT_GT(level, previous + 4.0) << resonance;
        previous = level;
    }
    EXPECT_GT(previous, 3.0); // Resonance 40 peaks above the input
}

TEST_P(Korvane_LadderRate, HighResonanceOscillatesAtTheCornerAndModerateResonanceDiesAway) {
    const auto [rate, quality] = GetParam();
    for (float resonance : {45.0f, 100.0f}) {
        FilterKernel k(rate, quality);
        k.voice->sourceValues[Korvane_ModSource::kWhite] =
            1.0f; // the tiny noise offset is the only excitation
        const long steps = static_cast<long>(k.steppedRate()), tail = steps / 4;
        double sum = 0.0;
        int crossings = 0;
        float previous = 0.0f;
        for (long i = 0; i < steps; ++i) {
            k.step(0.0f, 1.0f, 105.0f, resonance * 0.02f);
            const float y = filterOutputs(*k.voice, 3).lp;
            ASSERT_TRUE(std::isfinite(y));
            // Until the tail begins previous stays 0, so the first tail step cannot count as a
            // crossing.
            if (i < steps - tail) continue;
            sum += static_cast<double>(y) * y;
            // Counts upward crossings only, one for each cycle.
            if (previous < 0.0f && y >= 0.0f) ++crossings;
            previous = y;
        }
        // The added 1e-30 keeps the logarithm finite if the output is exactly zero. The level is
        // relative to 1, as there is no input to compare with.
        const double db = 10.0 * std::log10(sum / static_cast<double>(tail) + 1e-30);
        if (resonance < 50.0f) {
            EXPECT_LT(db, -70.0) << "Resonance " << resonance;
        } else {
            EXPECT_GT(db, -20.0);
            EXPECT_LT(db, 0.0);
            // The tail lasts a quarter of a second, so 1760 Hz gives about 440 crossings and one
            // crossing more or less shifts the result by 4 Hz, well inside the 4 percent allowed,
            // which is 70 Hz.
            const double hz = crossings / (static_cast<double>(tail) / k.steppedRate());
            EXPECT_NEAR(hz, stageCorner(105.0f), 0.04 * stageCorner(105.0f));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(RatesAndQualities, Korvane_LadderRate,
                         testing::Combine(testing::Values(44100.0f, 48000.0f), testing::Values(0, 1)),
                         [](const testing::TestParamInfo<std::tuple<float, int>>& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // rate is cut to a whole number, giving names such as 44100Good and
                             // 48000High.
                             return std::to_string(static_cast<int>(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) ? "High" : "Good");
                         });

// The modulation is added before the resonance is limited at zero. With 0.4 - 1 = -0.6 the
// modulated filter must equal the one without resonance exactly, not nearly, and only the two
// lanes that were given modulation are compared.
TEST(Korvane_Ladder, NegativeResonanceAfterModulationActsAsZero) {
    FilterKernel plain(44100.0f, 0), modulated(44100.0f, 0);
    for (int lane = 0; lane < 2; ++lane)
        modulated.voice->resonanceMod[lane] = -1.0f;
    for (int i = 0; i < 500; ++i) {
        const float x = std::sin(0.05f * static_cast<float>(i));
        plain.step(x, 1.0f, 90.0f, 0.0f);
        modulated.step(x, 1.0f, 90.0f, 0.4f); // 0.4 - 1 < 0
        for (int lane = 0; lane < 2; ++lane) {
            ASSERT_EQ(filterOutputs(*plain.voice, lane).lp, filterOutputs(*modulated.voice, lane).lp) << i;
            ASSERT_EQ(filterOutputs(*plain.voice, lane).hp, filterOutputs(*modulated.voice, lane).hp) << i;
        }
    }
}

// Combines the loudest drive with cutoffs far outside the parameter's range, one of them NaN, and
// with resonance up to twice the highest setting. The outputs must stay below 16 for the whole
// run.
TEST(Korvane_Ladder, ExtremeSettingsStayFiniteAndBoundedWithoutDenormals) {
    const float loudest = AM_math::fastDbToGain(24.0f); // InputGain 48
    for (float cutoff : {-3000.0f, -150.0f, 0.0f, 150.0f, 450.0f, 3000.0f, NAN}) {
        for (float resonance : {0.0f, 2.0f, 4.0f}) { // up to Resonance 100 plus full modulation
            SCOPED_TRACE(testing::Message() << "cutoff " << cutoff << " res " << resonance);
            FilterKernel k(48000.0f, 1, 0);
            k.voice->sourceValues[Korvane_ModSource::kWhite] = 1.0f;
            for (int i = 0; i < 20000; ++i) {
                // The square changes sign every 40 steps for the first 10000. The silence after it
                // matters as much: the states then decay towards zero, which is where denormal
                // numbers would appear and slow the processing down.
                const float x =
                    i < 10000 ? ((i / 40) % 2 ? 2.0f : -2.0f) : 0.0f; // a loud square, then silence
                k.step(x, loudest, cutoff, resonance);
                for (int lane = 0; lane < 4; ++lane) {
                    const ktest::FilterOutputs o = filterOutputs(*k.voice, lane);
                    for (float y : {o.lp, o.hp, o.bp, o.lp6, o.lp12, o.lp18}) {
                        ASSERT_TRUE(std::isfinite(y)) << i;
                        ASSERT_LT(std::fabs(y), 16.0f) << i;
                        ASSERT_NE(std::fpclassify(y), FP_SUBNORMAL) << i;
                    }
                    // The integrator states are checked as well, since one could turn denormal
                    // while the outputs computed from it do not.
                    for (const auto& s : k.voice->filterS)
                        ASSERT_NE(std::fpclassify(s[lane]), FP_SUBNORMAL) << i;
                }
            }
        }
    }
}

// A finite input or resonance far beyond any setting (a source that runs away) clips at the ladder's
// limits: every output stays finite and bounded, and a larger excess changes nothing further.
TEST(Korvane_Ladder, HugeFiniteInputsAndResonancesStepAsAtTheirLimits) {
    struct Case {
        // The runs with input 1.0e5 and a larger one match only if both are already clipped, so
        // this value has to stay above the ladder's input limit.
        float input, resonance, sameAs; // sameAs: the input of a run that must match bit for bit
        bool sameResonance;
    };
    const float most = std::numeric_limits<float>::max();
    // Cases with true exceed only the input limit. In {0.5, 1.0e30, 0.5, false} the input is
    // ordinary and the same in both runs, so the resonance limit is tested alone; the last case
    // exceeds both at once.
    const Case cases[] = {
        {1.0e6f, 0.5f, 1.0e5f, true},   {1.0e30f, 0.5f, 1.0e5f, true},   {most, 0.5f, 1.0e5f, true},
        {-most, 0.5f, -1.0e5f, true},   {-1.0e12f, 2.0f, -1.0e5f, true}, {0.5f, 1.0e30f, 0.5f, false},
        {1.0e30f, most, 1.0e5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "input " << c.input << " resonance " << c.resonance);
        FilterKernel huge(48000.0f, 1, 0), limit(48000.0f, 1, 0);
        // Resonance far beyond its clamp: the run to match takes one just above it.
        const float limitResonance = c.sameResonance ? c.resonance : 1.0e3f;
        for (int i = 0; i < 2000; ++i) {
            // Changing sign every 50 steps drives the filter against both the upper and the lower
            // limit.
            const float sign = (i / 50) % 2 ? -1.0f : 1.0f; // a square of the extreme level
            huge.step(sign * c.input, 1.0f, 100.0f, c.resonance);
            limit.step(sign * c.sameAs, 1.0f, 100.0f, limitResonance);
            for (int lane = 0; lane < 4; ++lane) {
                const ktest::FilterOutputs o = filterOutputs(*huge.voice, lane);
                for (float y : {o.lp, o.hp, o.bp, o.lp6, o.lp12, o.lp18}) {
                    ASSERT_TRUE(std::isfinite(y)) << i;
                    // The bound is much wider than the 16 of the test before, because these levels
                    // lie outside any setting; what counts is that there is one.
                    ASSERT_LT(std::fabs(y), 1.0e4f) << i;
                }
            }
            // Compared after each step, so a failure names the first step at which the two runs
            // part.
            ASSERT_EQ(std::memcmp(huge.voice->filterS, limit.voice->filterS, sizeof huge.voice->filterS), 0)
                << i;
        }
    }
}

// The step is meant for audio rendering, where an allocation could block. The kernel and the table
// are made before the counter, so their own allocations are not counted, and both kinds of
// coefficient are run.
TEST(Korvane_Ladder, AStepAllocatesNothing) {
    FilterKernel k(44100.0f, 0);
    std::vector<float> table(Korvane_OscParams::kCutoffTableSize, 0.01f);
    const float d[4] = {1, 1, 1, 1}, c[4] = {60, 70, 80, 90}, r[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    ktest::AllocationCounter counter;
    for (int i = 0; i < 1000; ++i) {
        Korvane_Osc::ladderStep(d, c, r, *k.voice);
        Korvane_Osc::ladderStepCalibrated(d, c, r, *k.voice, table.data());
    }
    EXPECT_EQ(counter.count(), 0);
}
