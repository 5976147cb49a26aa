// The voice circuit's chunk renderer: 16 sounding voices with one light child (it reads one voice
// source per frame), and the same circuit with every voice idle, in ns per voice and frame; the
// idle figure is the circuit's own share of each chunk. The sounding case also in chunks of two
// units (host blocks of 32 frames), where each chunk's set-up weighs twice as much per frame.
#include "../tests/voices/VoiceRenderRig.h"

#include <benchmark/benchmark.h>

namespace {

namespace P = AM_VoiceParam;

constexpr std::int32_t kUnits = 4; // one 64-frame chunk: 4 control units of 16 frames

void renderChunks(benchmark::State& state, ktest::RenderRig& rig, double voices,
                  std::int32_t units = kUnits) {
    for (auto _ : state) {
        AM_AudioThread::Scope audio;
        std::int32_t start = 0, n = units;
        AM_VoiceCircuit::processChunk(start, n, *rig.record, rig.context());
        rig.context().unitCounter += units;
        benchmark::DoNotOptimize(rig.tap->sum);
    }
    state.counters["ns_per_voice_frame"] =
        benchmark::Counter(voices * 16.0 * units * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_VoiceRender_SixteenVoices(benchmark::State& state) {
    ktest::RenderRig rig;
    rig.set(P::kVoices, 7); // 16 voices
    for (std::int32_t k = 0; k < 16; ++k)
        rig.on(0, static_cast<float>(48 + k), 100.0f, 16 * (k % 4));
    rig.chunk();
    rig.tap->quiet = true;
    rig.tap->watchedQuiet = rig.b + 3;
    renderChunks(state, rig, 16.0, static_cast<std::int32_t>(state.range(0)));
}
// Chunks of four units, and of two.
BENCHMARK(BM_VoiceRender_SixteenVoices)->Arg(kUnits)->Arg(2);

void BM_VoiceRender_Idle(benchmark::State& state) {
    ktest::RenderRig rig;
    rig.set(P::kVoices, 7);
    rig.tap->quiet = true;
    rig.tap->watchedQuiet = rig.b + 3;
    // Per voice of the 16 the circuit could render, so the two figures compare.
    renderChunks(state, rig, 16.0);
}
BENCHMARK(BM_VoiceRender_Idle);

} // namespace
