// setParam from another thread, and processChunk with 64 ramps running, per chunk.
#include "foundation/AM_ObjectHost.h"
#include "params/AM_AudioObject.h"
#include "params/AM_ParaMan.h"
#include "params/AM_ProcessContext.h"
#include "params/AM_RandomState.h"
#include "params/ParaManHarness.h"
#include "params/ParameterInfo.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// 64 smoothed float parameters in a parameter block of its own.
class RampModule : public AM_AudioObject {
public:
    RampModule() : AM_AudioObject(nullptr, "Ramp: Ramps") {
        numParameters = 64;
        for (int i = 0; i < 64; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "R%d", i);
            records[i] = ParameterInfo(name, name, AM_ParamKind::kFloat, 0, 100, 0, "");
            records[i].flags = AM_ParamFlag::kSmoothed;
        }
    }
    // The module asks for no voice or shared data. Its values live in variables, which
    // getParameterPointer hands out by index.
    std::int32_t getVoiceDataSize() override { return 0; }
    std::int32_t getSharedDataSize() override { return 0; }
    // The index must lie in 0 to 63, the range that numParameters announces.
    const ParameterInfo* getParameterInfo(std::int32_t i) override { return &records[i]; }
    void* getParameterPointer(std::int32_t i) override { return &variables[i]; }
    ParameterInfo records[64];
    float variables[64] = {};
};

// The manager with one module of 64 ramps, settled after a first chunk.
struct Rig {
    Rig() : module(new RampModule()), rig(0, 0, {module}) { rig.manager->processChunk(); }
    // The order of these members matters: module is passed to rig's constructor, and manager is
    // read from rig, so each must be initialised before the next.
    RampModule* module;
    ktest::ParaManRig rig;
    AM_ParaMan* manager = rig.manager;
};

void BM_ProcessChunk64Ramps(benchmark::State& state) {
    Rig rig;
    const std::int32_t first = rig.module->parameterOffset;
    float target = 100.0f;
    int chunk = 0;
    for (auto _ : state) {
        if (chunk++ % 40 == 0) {
            // Restart all 64 before any of them lands, so 64 ramps are always running.
            state.PauseTiming();
            target = target == 100.0f ? 0.0f : 100.0f;
            for (int i = 0; i < 64; ++i)
                rig.manager->setParam(first + i, target, 48000.0f, false);
            state.ResumeTiming();
        }
        rig.manager->processChunk();
        benchmark::DoNotOptimize(rig.module->variables[0]);
    }
    // Read after the loop, so the report shows how many ramps were still active at the end.
    state.counters["ramps"] = static_cast<double>(rig.manager->getTable()->activeRampCount);
}
BENCHMARK(BM_ProcessChunk64Ramps);

// The second thread calls processChunk without a pause while this one times setParam, so the
// figure includes any contention between them.
void BM_SetParamFromHostThreadWhileAudioRuns(benchmark::State& state) {
    Rig rig;
    const std::int32_t first = rig.module->parameterOffset;
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        // Relaxed order is enough because the flag carries no other data; join does the
        // synchronising.
        while (!stop.load(std::memory_order_relaxed))
            rig.manager->processChunk();
    });
    int i = 0;
    for (auto _ : state) {
        // Cycles through the 64 parameters with values 0 to 99, inside their range: i = 130 sets
        // the third parameter to 30.
        rig.manager->setParam(first + (i & 63), static_cast<float>(i % 100), 48000.0f, false);
        ++i;
    }
    stop.store(true);
    // The thread uses rig, so it must have ended before rig is destroyed; destroying a std::thread
    // that is still joinable would also terminate the program.
    audio.join();
}
// Wall-clock time also counts any time setParam spends blocked, which CPU time would miss.
BENCHMARK(BM_SetParamFromHostThreadWhileAudioRuns)->UseRealTime();

} // namespace
