// One four-lane ladder step (all four filters of a voice), with the coefficient from the formula
// and from the calibrated table, at "Good" and "High", in ns per oversampled step; and two voices'
// steps, one after the other or as one pair of chains (Korvane_Ladder::stepPairWithCoefficient),
// in ns per voice and step. Baseline x86-64 build.
#include "../tests/synth/KorvaneFilterKernel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kSteps = 256; // one 64-frame chunk at "High"

// Quality 0 is "Good" and 1 is "High". The kernel, the calibration points and the table's rate all
// derive from this one argument and have to match. The table is built for the direct variant too,
// but outside the timed loop.
void ladder(benchmark::State& state, int quality, bool calibrated) {
    ktest::FilterKernel k(48000.0f, quality);
    std::vector<float> table(Korvane_OscParams::kCutoffTableSize);
    Korvane_CalibrationPoint points[Korvane_FilterCalibration::kPoints + 1];
    Korvane_FilterCalibration::pointsForRate(48000.0f, quality, points);
    // The table belongs to the oversampled rate: 48000 * 2 = 96000 Hz at "Good", 48000 * 4 =
    // 192000 Hz at "High".
    Korvane_Osc::buildCutoffTable(points, 48000.0f * (quality ? 4.0f : 2.0f), table.data());
    std::vector<float> input(kSteps);
    // A sine of amplitude 0.5 that advances 0.05 radians per oversampled step, whatever the
    // quality, so both qualities process identical samples.
    for (int i = 0; i < kSteps; ++i)
        input[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    // One lane per filter. The lanes differ in drive, cutoff and resonance, and the third has no
    // resonance at all. The 16-byte alignment suits four-lane loads.
    alignas(16) float drive[4] = {1.0f, 1.5f, 1.0f, 2.0f};
    alignas(16) float cutoff[4] = {80.0f, 96.0f, 60.0f, 120.0f};
    alignas(16) float resonance[4] = {0.4f, 1.2f, 0.0f, 1.8f};
    AM_FloatingPointGuard guard;
    Korvane_OscVoice& voice = *k.voice;
    for (auto _ : state) {
        for (int i = 0; i < kSteps; ++i) {
            // These two step functions take no input argument; the sample reaches them through the
            // voice, so all four lanes have to be refilled before each step. The refill is part of
            // the measured time.
            for (float& x : voice.filterInput)
                x = input[i];
            // The choice stays the same for a whole run, so the branch weighs equally on both
            // variants.
            if (calibrated)
                Korvane_Ladder::stepCalibrated(drive, cutoff, resonance, voice, table.data());
            else
                Korvane_Ladder::stepDirect(drive, cutoff, resonance, voice);
        }
        // The voice's state carries on from one iteration to the next; only the input starts again
        // at its first sample. Reading one output here keeps the compiler from dropping the work.
        benchmark::DoNotOptimize(voice.sourceValues[Korvane_ModSource::kLowpass1]);
    }
    // The inverted rate gives time per step: 2560 ns for an iteration of 256 steps is shown as 10
    // ns.
    state.counters["ns_per_step"] =
        benchmark::Counter(static_cast<double>(kSteps) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Two voices with their own states, fed the same input, at "Good" with the calibrated coefficient.
void twoVoices(benchmark::State& state, bool paired) {
    using V = Korvane_Vec4;
    // Each kernel has its own voice, so neither variant shares filter memory between the two
    // chains.
    ktest::FilterKernel k[2] = {ktest::FilterKernel(48000.0f, 0), ktest::FilterKernel(48000.0f, 0)};
    std::vector<float> table(Korvane_OscParams::kCutoffTableSize);
    Korvane_CalibrationPoint points[Korvane_FilterCalibration::kPoints + 1];
    Korvane_FilterCalibration::pointsForRate(48000.0f, 0, points);
    // 96000 Hz is the oversampled rate at quality 0, the quality given to both kernels and to the
    // points above.
    Korvane_Osc::buildCutoffTable(points, 96000.0f, table.data());
    std::vector<float> input(kSteps);
    for (int i = 0; i < kSteps; ++i)
        input[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    alignas(16) float cutoff[2][4] = {{80.0f, 96.0f, 60.0f, 120.0f}, {70.0f, 90.0f, 100.0f, 50.0f}};
    const V drive[2] = {V::set(1.0f, 1.5f, 1.0f, 2.0f), V::set(1.2f, 1.0f, 1.0f, 1.5f)};
    const V resonance[2] = {V::set(0.4f, 1.2f, 0.0f, 1.8f), V::set(1.0f, 0.6f, 1.5f, 0.2f)};
    const V resonanceMod[2] = {V::splat(0.0f), V::splat(0.0f)};
    AM_FloatingPointGuard guard;
    // References to the voices are taken once, before timing, so that the loop does not go through
    // the kernels again.
    Korvane_OscVoice &a = *k[0].voice, &b = *k[1].voice;
    for (auto _ : state) {
        for (int i = 0; i < kSteps; ++i) {
            const V x[2] = {V::splat(input[i]), V::splat(-input[i])};
            // Both coefficients are computed before the branch, so the paired and the sequential
            // run do the same lookups and differ only in how the step is carried out.
            const V G[2] = {Korvane_Ladder::calibratedCoefficient(V::load(cutoff[0]), table.data()),
                            Korvane_Ladder::calibratedCoefficient(V::load(cutoff[1]), table.data())};
            if (paired) {
                Korvane_Ladder::stepPairWithCoefficient(G, drive, resonance, x, resonanceMod, a, b);
            } else {
                // The same arguments as in the paired call, split by index. A change to one branch
                // has to be made in the other, or the two figures no longer compare.
                Korvane_Ladder::stepWithCoefficient(G[0], drive[0], resonance[0], x[0], resonanceMod[0], a);
                Korvane_Ladder::stepWithCoefficient(G[1], drive[1], resonance[1], x[1], resonanceMod[1], b);
            }
        }
        benchmark::DoNotOptimize(a.sourceValues[Korvane_ModSource::kLowpass1]);
        benchmark::DoNotOptimize(b.sourceValues[Korvane_ModSource::kLowpass1]);
    }
    // The factor 2 counts both voices, so the figure is per voice and cannot be set beside a time
    // per pair.
    state.counters["ns_per_voice_step"] =
        benchmark::Counter(2.0 * kSteps * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LadderStep_TwoVoices_OneAfterTheOther(benchmark::State& state) {
    twoVoices(state, false);
}
void BM_LadderStep_TwoVoices_Paired(benchmark::State& state) {
    twoVoices(state, true);
}
BENCHMARK(BM_LadderStep_TwoVoices_OneAfterTheOther);
BENCHMARK(BM_LadderStep_TwoVoices_Paired);

void BM_LadderStep_Direct_Good(benchmark::State& state) {
    ladder(state, 0, false);
}
void BM_LadderStep_Direct_High(benchmark::State& state) {
    ladder(state, 1, false);
}
void BM_LadderStep_Calibrated_Good(benchmark::State& state) {
    ladder(state, 0, true);
}
void BM_LadderStep_Calibrated_High(benchmark::State& state) {
    ladder(state, 1, true);
}
// The figures are per step, not per audio frame. "High" takes four steps per frame and "Good" two,
// so 10 ns per step means 40 ns against 20 ns per frame.
BENCHMARK(BM_LadderStep_Direct_Good);
BENCHMARK(BM_LadderStep_Direct_High);
BENCHMARK(BM_LadderStep_Calibrated_Good);
BENCHMARK(BM_LadderStep_Calibrated_High);

} // namespace
