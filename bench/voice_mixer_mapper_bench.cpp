// The modulation mapper's tap-map rebuild (staircase, one forward transform, nine band-limited
// tables and the copy into the live block) in microseconds, and the voice mixer per voice and
// frame.
#include "voices/AM_ModMapper.h"
#include "voices/AM_SimpleVoiceMixer.h"

#include "support/VoiceModuleRig.h"

#include <benchmark/benchmark.h>

namespace {

void BM_ModMapperTapMapRebuild(benchmark::State& state) {
    ktest::VoiceModuleRig rig(48000.0f, 1);
    AM_ModMapper& mapper = rig.add<AM_ModMapper>("MMap1: MMap1");
    mapper.allocateTapMaps();
    rig.engage();
    float sign = 1.0f;
    for (auto _ : state) {
        // A change of one step, as a drawn edit makes it; the next call rebuilds.
        mapper.params()->steps[5] = 0.5f * sign;
        sign = -sign;
        std::int32_t index = AM_ModMapper::kSteps;
        float value = 0.0f, extra = 0.0f;
        mapper.parameterChanged(index, value, extra);
        rig.run(mapper, 0);
        benchmark::DoNotOptimize(mapper.getTapMap()[1000]);
    }
    state.SetLabel("one rebuild per iteration");
}
BENCHMARK(BM_ModMapperTapMapRebuild)->Unit(benchmark::kMicrosecond);

void BM_SimpleVoiceMixer(benchmark::State& state) {
    const std::int32_t voices = 8;
    ktest::VoiceModuleRig rig(48000.0f, voices);
    AM_SimpleVoiceMixer& vca1 = rig.add<AM_SimpleVoiceMixer>("VCA1: VoiceMix1");
    AM_SimpleVoiceMixer& vca2 = rig.add<AM_SimpleVoiceMixer>("VCA2: VoiceMix2");
    vca2.linkTo(1, &vca1);
    rig.engage();
    AM_CircuitContext& c = rig.ctx();
    c.selectorSources[0] = 3;
    c.selectorSourceCount = 1;
    for (std::int32_t i = 0; i < 16; ++i)
        c.modWindows[3][i] = 0.5f + 0.01f * static_cast<float>(i);
    c.modActivity[3] = 1;
    rig.setParam(vca1, AM_SimpleVoiceMixer::kPan, -20);
    rig.setParam(vca2, AM_SimpleVoiceMixer::kPan, 35);
    for (std::int32_t v = 0; v < voices; ++v)
        rig.gate(v, 1);
    for (auto _ : state) {
        for (std::int32_t v = 0; v < voices; ++v) {
            for (std::int32_t k = 0; k < 64; ++k)
                c.work[2][k] = c.work[3][k] = 0.25f;
            for (AM_SimpleVoiceMixer* m : {&vca1, &vca2}) {
                AM_RunRecord record = rig.recordFor(*m, v);
                record.inputChannel = 2;
                std::int32_t start = 0, length = 4;
                record.routine(start, length, record, c);
            }
        }
        benchmark::ClobberMemory();
    }
    // Both mixers of a voice over 64 frames.
    state.counters["time_per_voice_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * voices * 64.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SimpleVoiceMixer);

} // namespace
