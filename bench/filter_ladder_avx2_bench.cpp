// Two voices' ladder steps in the AVX2 + FMA build of the kernels (the render's instruction set
// where the processor has it): one voice after the other, or as one pair of chains in eight-lane
// registers (Korvane_Ladder::stepPairWithCoefficient), in ns per voice and oversampled step at
// "Good" 48 kHz, calibrated coefficient. The baseline build's figures are in filter_ladder_bench.
#include "engine/AM_FloatingPointGuard.h"
#include "synth/Korvane_FilterCalibration.h"
#include "synth/Korvane_Osc.h"
#include "synth/Korvane_OscParams.h"
#include "synth/Korvane_OscRenderPath.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Steps per call of steps() and also the length of the input; the counter below multiplies by it.
// At two steps per frame this is 128 frames.
constexpr int kSteps = 256;

struct TwoVoices {
    std::unique_ptr<Korvane_OscVoice> voice[2] = {std::make_unique<Korvane_OscVoice>(),
                                                  std::make_unique<Korvane_OscVoice>()};
    std::vector<float> table = std::vector<float>(Korvane_OscParams::kCutoffTableSize);
    float input[kSteps];
    TwoVoices() {
        Korvane_OscParams block{};
        for (auto& v : voice)
            Korvane_Osc::startFilters(*v, block, 48000.0f);
        Korvane_CalibrationPoint points[Korvane_FilterCalibration::kPoints + 1];
        // Quality 0 goes with a table built for 96000 Hz, twice the 48000 Hz host rate. The two
        // calls have to agree on this, as the table is built from these points.
        Korvane_FilterCalibration::pointsForRate(48000.0f, 0, points);
        Korvane_Osc::buildCutoffTable(points, 96000.0f, table.data());
        for (int i = 0; i < kSteps; ++i)
            input[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    }
};

} // namespace

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#define KORVANE_SIMD_AVX2_FMA 1
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#include "synth/Korvane_Ladder.h"

namespace {

// Kept out of line so that no AVX2 instruction ends up in twoVoices, which has to run on
// processors without them to reach its availability check.
[[gnu::noinline]] void steps(TwoVoices& t, bool paired) {
    using V = Korvane_Vec4;
    // One row per voice, one value per filter. A row is 16 bytes, so aligning the array aligns
    // both rows for the four-lane loads.
    alignas(16) static const float cutoff[2][4] = {{80.0f, 96.0f, 60.0f, 120.0f},
                                                   {70.0f, 90.0f, 100.0f, 50.0f}};
    const V drive[2] = {V::set(1.0f, 1.5f, 1.0f, 2.0f), V::set(1.2f, 1.0f, 1.0f, 1.5f)};
    const V resonance[2] = {V::set(0.4f, 1.2f, 0.0f, 1.8f), V::set(1.0f, 0.6f, 1.5f, 0.2f)};
    const V resonanceMod[2] = {V::splat(0.0f), V::splat(0.0f)};
    Korvane_OscVoice &a = *t.voice[0], &b = *t.voice[1];
    for (int i = 0; i < kSteps; ++i) {
        // The second voice gets the inverted input, so the two voices run through different
        // signals.
        const V x[2] = {V::splat(t.input[i]), V::splat(-t.input[i])};
        // The coefficients are looked up again at every step although the cutoffs are constant.
        // Both variants pay for this, so the difference between them comes from the ladder step,
        // while the absolute figures include the lookup.
        const V G[2] = {Korvane_Ladder::calibratedCoefficient(V::load(cutoff[0]), t.table.data()),
                        Korvane_Ladder::calibratedCoefficient(V::load(cutoff[1]), t.table.data())};
        if (paired) {
            Korvane_Ladder::stepPairWithCoefficient(G, drive, resonance, x, resonanceMod, a, b);
        } else {
            Korvane_Ladder::stepWithCoefficient(G[0], drive[0], resonance[0], x[0], resonanceMod[0], a);
            Korvane_Ladder::stepWithCoefficient(G[1], drive[1], resonance[1], x[1], resonanceMod[1], b);
        }
    }
}

} // namespace
#pragma GCC pop_options
// Defined only where the AVX2 section was compiled. twoVoices tests it, so the benchmarks are
// registered in every build and report themselves as skipped elsewhere.
#define KORVANE_LADDER_AVX2_BUILT 1
#endif

namespace {

void twoVoices(benchmark::State& state, bool paired) {
#if defined(KORVANE_LADDER_AVX2_BUILT)
    // Having the code in the build does not mean that the processor can run it. The check has to
    // come before the first call of steps(), and after SkipWithError the function returns without
    // entering the timing loop.
    if (!Korvane_OscRenderPath::available(Korvane_RenderPath::kAvx2Fma)) {
        state.SkipWithError("instruction set not available");
        return;
    }
    TwoVoices t;
    AM_FloatingPointGuard guard;
    for (auto _ : state) {
        steps(t, paired);
        benchmark::DoNotOptimize(t.voice[0]->sourceValues[Korvane_ModSource::kLowpass1]);
        benchmark::DoNotOptimize(t.voice[1]->sourceValues[Korvane_ModSource::kLowpass1]);
    }
    // A rate counter divides the count by the elapsed time, and kInvert turns that into time per
    // unit. An iteration makes 2 * 256 = 512 voice steps, so 5120 ns per iteration is shown as 10
    // ns.
    state.counters["ns_per_voice_step"] =
        benchmark::Counter(2.0 * kSteps * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
#else
    (void)paired;
    state.SkipWithError("not built for this processor family");
#endif
}

void BM_LadderStepAvx2_TwoVoices_OneAfterTheOther(benchmark::State& state) {
    twoVoices(state, false);
}
void BM_LadderStepAvx2_TwoVoices_Paired(benchmark::State& state) {
    twoVoices(state, true);
}
BENCHMARK(BM_LadderStepAvx2_TwoVoices_OneAfterTheOther);
BENCHMARK(BM_LadderStepAvx2_TwoVoices_Paired);

} // namespace
