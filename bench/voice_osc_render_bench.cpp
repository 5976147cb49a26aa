// The voice module's render of one voice, in ns per output frame: the default patch and a fully
// busy voice (four oscillators with FM, phase distortion and fractals, four resonant filters fed
// by them, multiples, lags, the sequencer), at "Good" and "High", 44.1 and 48 kHz. The share of a
// core is ns per frame x sample rate / 1e9: at 48 kHz 0.5 % of a core is 104 ns per frame.
// The plain names run the instruction set chosen at load (AVX2 + FMA where the processor has it),
// the "_Baseline" ones the baseline x86-64 build of the same render. BusyVoices: 1, 8 or 16 busy
// voices each chunk, per voice; BusyVoicePairs and DefaultVoicePairs: the voices two at a time
// through the pair routine.
#include "../tests/synth/KorvaneRenderRig.h"

#include "engine/AM_FloatingPointGuard.h"
#include "synth/Korvane_OscRenderPath.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// patch: 0 the default, 1 busy, 2 busy without its loops (filter 1 into the phase modulation, the
// oscillators' FM ring): the loops make every step wait on the one before.
void renderVoice(benchmark::State& state, float rate, std::int32_t quality, int patch,
                 Korvane_RenderPath path = Korvane_OscRenderPath::best()) {
    if (!Korvane_OscRenderPath::use(path)) {
        state.SkipWithError("instruction set not available");
        return;
    }
    ktest::KorvaneRenderRig r(rate, quality);
    if (patch > 0) ktest::busyVoicePatch(r);
    if (patch == 2) ktest::unloopBusyVoice(r);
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
    state.counters["ns_per_frame"] =
        benchmark::Counter(64.0 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core_percent"] =
        benchmark::Counter(64.0 * static_cast<double>(state.iterations()) / (100.0 * rate),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The path chosen and one record per voice of state.range(0) voices of the rig (busy false: the
// default patch); false, the state skipped, where the path or the voices are not there.
bool prepareVoices(benchmark::State& state, Korvane_RenderPath path, bool busy, ktest::KorvaneRenderRig& r,
                   std::vector<AM_RunRecord>& records) {
    if (!Korvane_OscRenderPath::use(path)) {
        state.SkipWithError("instruction set not available");
        return false;
    }
    const auto voices = static_cast<std::int32_t>(state.range(0));
    if (r.rig.osc->getVoiceCount() < voices) {
        state.SkipWithError("too few voice states");
        return false;
    }
    if (busy) ktest::busyVoicePatch(r);
    for (std::int32_t v = 0; v < voices; ++v)
        records.push_back(r.recordFor(v));
    return true;
}

// Several busy voices sounding, rendered one after another each chunk as the voice circuit renders
// them (each its own state, the same source windows): percent of a core and ns per voice-sample,
// per voice. state.range(0) voices.
void renderBusyVoices(benchmark::State& state, Korvane_RenderPath path = Korvane_OscRenderPath::best(),
                      bool busy = true) {
    ktest::KorvaneRenderRig r(48000.0f, 0);
    std::vector<AM_RunRecord> records;
    if (!prepareVoices(state, path, busy, r, records)) return;
    const auto voices = static_cast<std::int32_t>(records.size());
    AM_CircuitContext& context = r.context();
    AM_FloatingPointGuard guard;
    const auto chunk = [&] {
        for (AM_RunRecord& record : records) {
            std::int32_t s = 0, n = 4;
            record.routine(s, n, record, context);
        }
    };
    for (int k = 0; k < 16; ++k)
        chunk();
    for (auto _ : state) {
        chunk();
        benchmark::DoNotOptimize(context.work[0][63]);
    }
    const double voiceFrames = 64.0 * voices * static_cast<double>(state.iterations());
    state.counters["ns_per_voice_sample"] =
        benchmark::Counter(voiceFrames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core_percent_per_voice"] = benchmark::Counter(
        voiceFrames / (100.0 * 48000.0), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The same voices rendered two at a time through the pair routine, each of a pair in its own
// context (as the voice circuit would hand them over): per voice, as above. busy false: the
// default patch.
void renderVoicePairs(benchmark::State& state, bool busy,
                      Korvane_RenderPath path = Korvane_OscRenderPath::best()) {
    ktest::KorvaneRenderRig r(48000.0f, 0);
    std::vector<AM_RunRecord> records;
    if (!prepareVoices(state, path, busy, r, records)) return;
    const auto voices = static_cast<std::int32_t>(records.size());
    const AM_PairRoutine pair = Korvane_OscRenderPath::pairRoutineOf(r.routine);
    AM_CircuitContext& context = r.context();
    context.currentVoice = voices; // none of them displayed
    const auto second = std::make_unique<AM_CircuitContext>(context);
    AM_FloatingPointGuard guard;
    const auto chunk = [&] {
        for (std::size_t v = 0; v + 1 < records.size(); v += 2) {
            std::int32_t s = 0, n = 4;
            pair(s, n, records[v], context, records[v + 1], *second);
        }
    };
    for (int k = 0; k < 16; ++k)
        chunk();
    for (auto _ : state) {
        chunk();
        benchmark::DoNotOptimize(context.work[0][63]);
        benchmark::DoNotOptimize(second->work[0][63]);
    }
    const double voiceFrames = 64.0 * voices * static_cast<double>(state.iterations());
    state.counters["ns_per_voice_sample"] =
        benchmark::Counter(voiceFrames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["core_percent_per_voice"] = benchmark::Counter(
        voiceFrames / (100.0 * 48000.0), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_OscRender_BusyVoices_Good_48k(benchmark::State& s) {
    renderBusyVoices(s);
}
void BM_OscRender_BusyVoicePairs_Good_48k(benchmark::State& s) {
    renderVoicePairs(s, true);
}
void BM_OscRender_BusyVoicePairs_Good_48k_Baseline(benchmark::State& s) {
    renderVoicePairs(s, true, Korvane_RenderPath::kBaseline);
}
void BM_OscRender_DefaultVoicePairs_Good_48k(benchmark::State& s) {
    renderVoicePairs(s, false);
}
void BM_OscRender_DefaultVoicePairs_Good_48k_Baseline(benchmark::State& s) {
    renderVoicePairs(s, false, Korvane_RenderPath::kBaseline);
}
BENCHMARK(BM_OscRender_BusyVoicePairs_Good_48k)->Arg(2)->Arg(16);
BENCHMARK(BM_OscRender_BusyVoicePairs_Good_48k_Baseline)->Arg(2)->Arg(16);
BENCHMARK(BM_OscRender_DefaultVoicePairs_Good_48k)->Arg(2)->Arg(16);
BENCHMARK(BM_OscRender_DefaultVoicePairs_Good_48k_Baseline)->Arg(2)->Arg(16);
void BM_OscRender_BusyVoices_Good_48k_Baseline(benchmark::State& s) {
    renderBusyVoices(s, Korvane_RenderPath::kBaseline);
}
BENCHMARK(BM_OscRender_BusyVoices_Good_48k)->Arg(1)->Arg(8)->Arg(16);
BENCHMARK(BM_OscRender_BusyVoices_Good_48k_Baseline)->Arg(1)->Arg(8)->Arg(16);
// The default patch's voices one after another, to set beside its pairs.
void BM_OscRender_DefaultVoices_Good_48k(benchmark::State& s) {
    renderBusyVoices(s, Korvane_OscRenderPath::best(), false);
}
void BM_OscRender_DefaultVoices_Good_48k_Baseline(benchmark::State& s) {
    renderBusyVoices(s, Korvane_RenderPath::kBaseline, false);
}
BENCHMARK(BM_OscRender_DefaultVoices_Good_48k)->Arg(16);
BENCHMARK(BM_OscRender_DefaultVoices_Good_48k_Baseline)->Arg(16);

void BM_OscRender_Default_Good_48k(benchmark::State& s) {
    renderVoice(s, 48000.0f, 0, 0);
}
void BM_OscRender_Default_High_48k(benchmark::State& s) {
    renderVoice(s, 48000.0f, 1, 0);
}
void BM_OscRender_Busy_Good_44k(benchmark::State& s) {
    renderVoice(s, 44100.0f, 0, 1);
}
void BM_OscRender_Busy_High_44k(benchmark::State& s) {
    renderVoice(s, 44100.0f, 1, 1);
}
void BM_OscRender_Busy_Good_48k(benchmark::State& s) {
    renderVoice(s, 48000.0f, 0, 1);
}
void BM_OscRender_Busy_High_48k(benchmark::State& s) {
    renderVoice(s, 48000.0f, 1, 1);
}
void BM_OscRender_BusyUnlooped_Good_48k(benchmark::State& s) {
    renderVoice(s, 48000.0f, 0, 2);
}
constexpr Korvane_RenderPath kBaseline = Korvane_RenderPath::kBaseline;
void BM_OscRender_Default_Good_48k_Baseline(benchmark::State& s) {
    renderVoice(s, 48000.0f, 0, 0, kBaseline);
}
void BM_OscRender_Default_High_48k_Baseline(benchmark::State& s) {
    renderVoice(s, 48000.0f, 1, 0, kBaseline);
}
void BM_OscRender_Busy_Good_48k_Baseline(benchmark::State& s) {
    renderVoice(s, 48000.0f, 0, 1, kBaseline);
}
void BM_OscRender_Busy_High_48k_Baseline(benchmark::State& s) {
    renderVoice(s, 48000.0f, 1, 1, kBaseline);
}
BENCHMARK(BM_OscRender_Default_Good_48k);
BENCHMARK(BM_OscRender_Default_High_48k);
BENCHMARK(BM_OscRender_Busy_Good_44k);
BENCHMARK(BM_OscRender_Busy_High_44k);
BENCHMARK(BM_OscRender_Busy_Good_48k);
BENCHMARK(BM_OscRender_Busy_High_48k);
BENCHMARK(BM_OscRender_BusyUnlooped_Good_48k);
BENCHMARK(BM_OscRender_Default_Good_48k_Baseline);
BENCHMARK(BM_OscRender_Default_High_48k_Baseline);
BENCHMARK(BM_OscRender_Busy_Good_48k_Baseline);
BENCHMARK(BM_OscRender_Busy_High_48k_Baseline);

} // namespace
