// The voice module's render of one voice, in ns per output frame: the default patch and a fully
// busy voice (four oscillators with FM, phase distortion and fractals, four resonant filters fed
// by them, multiples, lags, the sequencer), at "Good" and "High", 44.1 and 48 kHz. The share of a
// core is ns per frame x sample rate / 1e9: at 48 kHz 0.5 % of a core is 104 ns per frame.
#include "../tests/synth/KorvaneRenderRig.h"

#include "engine/AM_FloatingPointGuard.h"

#include <benchmark/benchmark.h>

namespace {

namespace M = Korvane_ModSource;
namespace S = Korvane_OscSelector;

void busyPatch(ktest::KorvaneRenderRig& r) {
    Korvane_OscParams& p = r.params();
    for (int j = 0; j < 4; ++j) {
        p.tune[j] = static_cast<float>(7 * j);
        p.volume[j] = 60.0f;
        p.pdWave1[j] = j;
        p.pdWave2[j] = 5 + (j % 3);
        p.pdValue[j] = 40.0f + 10.0f * j;
        p.selectors[S::kPDModSrc + j] = M::kLfo1Tri;
        p.pdModDepth[j] = 30.0f;
        p.selectors[S::kFreqModSrc + j] = M::kOsc + ((j + 1) & 3);
        p.freqModDepth[j] = 20.0f;
        p.freqModRes[j] = 2;
        p.selectors[S::kPhaseModSrc + j] = M::kLowpass1;
        p.phaseModDepth[j] = 25.0f;
        p.phaseModRes[j] = static_cast<std::int32_t>(j % 3);
        p.fractalType[j] = 1 + (j % 3);
        p.fractalValue[j] = 0.5f;
        p.selectors[S::kFilterInput + j] = M::kOsc + j;
        p.selectors[S::kFilterInputB + j] = M::kMultiple + j;
        p.cutoff[j] = 70.0f + 10.0f * j;
        p.resonance[j] = 60.0f;
        p.filterInputGain[j] = 6.0f;
        p.selectors[S::kMultInput1 + j] = M::kOsc + j;
        p.selectors[S::kMultInputRM + j] = M::kOsc + ((j + 2) & 3);
        p.selectors[S::kMultInput3 + j] = M::kLag + j;
    }
    p.selectors[S::kFilterFreqModSrc1] = M::kLag;
    p.selectors[S::kFilterFreqModSrc1 + 1] = M::kAdsr;
    p.filterFreqModDepth1[0] = 24.0f;
    p.filterFreqModDepth1[1] = 24.0f;
    p.selectors[S::kResCVSrc] = M::kLfo1Tri;
    p.resModDepth[0] = 20.0f;
    for (int l = 0; l < 4; ++l) p.selectors[S::kLagInput + l] = M::kOsc + l;
    p.lagTime[0][0] = p.lagTime[0][1] = 2.0f;
    p.lagTime[1][0] = p.lagTime[1][1] = 4.0f;
    p.selectors[S::kOutputSource1] = M::kLowpass1;
    p.selectors[S::kOutputSource1B] = M::kLowpass2;
    p.selectors[S::kOutputSource2] = M::kFilter3LP;
    p.selectors[S::kOutputSource2B] = M::kFilter3LP + 1;
    p.selectors[S::kSampleHoldSrc1] = M::kWhite;
    p.selectors[S::kSampleHoldTrg1] = M::kLfo1Sqr;
    p.selectors[S::kQuantiser1Src] = M::kMultiple;
    p.quantiser1 = 8.0f;
    for (int i = 0; i < 16; ++i) r.context().modWindows[ktest::kLfoBuffer][i] = 0.3f * std::sin(0.4f * i);
}

void renderVoice(benchmark::State& state, float rate, std::int32_t quality, bool busy) {
    ktest::KorvaneRenderRig r(rate, quality);
    if (busy) busyPatch(r);
    AM_RunRecord record = r.recordFor(0);
    AM_CircuitContext& context = r.context();
    AM_FloatingPointGuard guard;
    for (int k = 0; k < 16; ++k) {
        std::int32_t s = 0, n = 4;
        record.routine(s, n, record, context);
    }
    for (auto _ : state) {
        std::int32_t s = 0, n = 4;
        record.routine(s, n, record, context);
        benchmark::DoNotOptimize(context.work[0][63]);
    }
    state.counters["ns_per_frame"] = benchmark::Counter(64.0 * static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core_percent"] = benchmark::Counter(
        64.0 * static_cast<double>(state.iterations()) / (100.0 * rate), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_OscRender_Default_Good_48k(benchmark::State& s) { renderVoice(s, 48000.0f, 0, false); }
void BM_OscRender_Default_High_48k(benchmark::State& s) { renderVoice(s, 48000.0f, 1, false); }
void BM_OscRender_Busy_Good_44k(benchmark::State& s) { renderVoice(s, 44100.0f, 0, true); }
void BM_OscRender_Busy_High_44k(benchmark::State& s) { renderVoice(s, 44100.0f, 1, true); }
void BM_OscRender_Busy_Good_48k(benchmark::State& s) { renderVoice(s, 48000.0f, 0, true); }
void BM_OscRender_Busy_High_48k(benchmark::State& s) { renderVoice(s, 48000.0f, 1, true); }
BENCHMARK(BM_OscRender_Default_Good_48k);
BENCHMARK(BM_OscRender_Default_High_48k);
BENCHMARK(BM_OscRender_Busy_Good_44k);
BENCHMARK(BM_OscRender_Busy_High_44k);
BENCHMARK(BM_OscRender_Busy_Good_48k);
BENCHMARK(BM_OscRender_Busy_High_48k);

} // namespace
