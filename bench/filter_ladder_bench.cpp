// One four-lane ladder step (all four filters of a voice), with the coefficient from the formula
// and from the calibrated table, at "Good" and "High", in ns per oversampled step.
#include "../tests/synth/KorvaneFilterKernel.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kSteps = 256; // one 64-frame chunk at "High"

void ladder(benchmark::State& state, int quality, bool calibrated) {
    ktest::FilterKernel k(48000.0f, quality);
    std::vector<float> table(Korvane_OscParams::kCutoffTableSize);
    Korvane_CalibrationPoint points[Korvane_FilterCalibration::kPoints + 1];
    Korvane_FilterCalibration::pointsForRate(48000.0f, quality, points);
    Korvane_Osc::buildCutoffTable(points, 48000.0f * (quality ? 4.0f : 2.0f), table.data());
    std::vector<float> input(kSteps);
    for (int i = 0; i < kSteps; ++i) input[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    alignas(16) float drive[4] = {1.0f, 1.5f, 1.0f, 2.0f};
    alignas(16) float cutoff[4] = {80.0f, 96.0f, 60.0f, 120.0f};
    alignas(16) float resonance[4] = {0.4f, 1.2f, 0.0f, 1.8f};
    AM_FloatingPointGuard guard;
    Korvane_OscVoice& voice = *k.voice;
    for (auto _ : state) {
        for (int i = 0; i < kSteps; ++i) {
            for (float& x : voice.filterInput) x = input[i];
            if (calibrated) Korvane_Ladder::stepCalibrated(drive, cutoff, resonance, voice, table.data());
            else Korvane_Ladder::stepDirect(drive, cutoff, resonance, voice);
        }
        benchmark::DoNotOptimize(voice.sourceValues[Korvane_ModSource::kLowpass1]);
    }
    state.counters["ns_per_step"] = benchmark::Counter(static_cast<double>(kSteps) * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_LadderStep_Direct_Good(benchmark::State& state) { ladder(state, 0, false); }
void BM_LadderStep_Direct_High(benchmark::State& state) { ladder(state, 1, false); }
void BM_LadderStep_Calibrated_Good(benchmark::State& state) { ladder(state, 0, true); }
void BM_LadderStep_Calibrated_High(benchmark::State& state) { ladder(state, 1, true); }
BENCHMARK(BM_LadderStep_Direct_Good);
BENCHMARK(BM_LadderStep_Direct_High);
BENCHMARK(BM_LadderStep_Calibrated_Good);
BENCHMARK(BM_LadderStep_Calibrated_High);

} // namespace
