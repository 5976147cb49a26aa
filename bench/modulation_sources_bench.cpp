// One voice's modulation sources as the product runs them: four envelopes, two LFOs and two
// ramps over 64-frame chunks. Reported per control value per module.
#include "effects/AM_Lfo.h"
#include "effects/Zelk_Ramp.h"
#include "synth/Korvane_ADSR.h"

#include "support/VoiceModuleRig.h"

#include <benchmark/benchmark.h>

namespace {

// Runs eight modules of one voice together, with looping, rate modulation, swing and ramp clocking
// switched on so that their cost is included. The modules are added before engage, and the
// parameters and the gate are set after it. Each pass runs the modules for one chunk and advances
// the rig. A pass counts as 16 x 8 = 128 values, and the inverted rate counter turns that into
// time per value.
const AM_NameSlot kNames[6] = {"Gate", "Loop", "LFO1", "LFO2", "ModSeq1", "ModSeq2"};

void BM_VoiceModulationSources(benchmark::State& state) {
    ktest::VoiceModuleRig rig(48000.0f, 1);
    Korvane_ADSR* envs[4] = {&rig.add<Korvane_ADSR>("ENV1: Env1"), &rig.add<Korvane_ADSR>("ENV2: Env2"),
                             &rig.add<Korvane_ADSR>("ENV3: Env3"), &rig.add<Korvane_ADSR>("ENV4: Env4")};
    // The envelopes share one name table, and the count passed must match its length.
    for (Korvane_ADSR* e : envs)
        e->setTriggerSourceNames(kNames, 6);
    AM_Lfo& lfo1 = rig.add<AM_Lfo>("LFO1: LFO1");
    AM_Lfo& lfo2 = rig.add<AM_Lfo>("LFO2: LFO2");
    for (AM_Lfo* l : {&lfo1, &lfo2}) {
        l->setFadeCurve(1);
        l->setDelayScale(2.5f);
    }
    Zelk_Ramp& ramp1 = rig.add<Zelk_Ramp>("Ramp1: Ramp1");
    Zelk_Ramp& ramp2 = rig.add<Zelk_Ramp>("Ramp2: Ramp2");
    rig.engage();
    rig.setParam(*envs[1], Korvane_ADSR::kTrigger, 1); // loop
    rig.setParam(*envs[2], Korvane_ADSR::kFallRise, -30);
    // Makes the first LFO the rate source of the fourth envelope, so one module depends on
    // another's output; kRateMod below sets the amount.
    rig.setParam(*envs[3], Korvane_ADSR::kRateModSource,
                 static_cast<float>(ktest::VoiceModuleRig::sourceOf(lfo1)));
    rig.setParam(*envs[3], Korvane_ADSR::kRateMod, 50);
    rig.setParam(lfo2, AM_Lfo::kSync, -3);
    rig.setParam(lfo2, AM_Lfo::kSwing, 40);
    rig.setParam(ramp2, Zelk_Ramp::kClockMode, 1);
    rig.setParam(ramp2, Zelk_Ramp::kRest, 20);
    (void)ramp1;
    rig.gate(0, 1, 0.8f);
    for (auto _ : state) {
        rig.runAll(0);
        rig.advance();
        benchmark::ClobberMemory();
    }
    // 16 control values per chunk for each of the 8 modules.
    state.counters["time_per_value_per_module"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 16.0 * 8.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_VoiceModulationSources);

} // namespace
