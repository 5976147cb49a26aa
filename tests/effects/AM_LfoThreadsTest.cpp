// Voices rendered on two threads at once: LFO gate messages for one voice or every voice, the
// envelopes they trigger, and the engine's shared random pair.
#include "effects/AM_Lfo.h"
#include "synth/Korvane_ADSR.h"

#include "support/VoiceModuleRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <thread>
#include <vector>

TEST(AM_LfoThreads, TwoThreadRenderSharesMessagesAndRandomWordsSafely) {
    static const AM_NameSlot names[6] = {"Gate", "Loop", "LFO1", "LFO2", "ModSeq1", "ModSeq2"};
    ktest::VoiceModuleRig rig(48000.0f, 2);
    Korvane_ADSR& env1 = rig.add<Korvane_ADSR>("ENV1: Env1");
    Korvane_ADSR& env2 = rig.add<Korvane_ADSR>("ENV2: Env2");
    env1.setTriggerSourceNames(names, 6);
    env2.setTriggerSourceNames(names, 6);
    AM_Lfo& single = rig.add<AM_Lfo>("LFO1: LFO1");
    AM_Lfo& perVoice = rig.add<AM_Lfo>("LFO2: LFO2");
    rig.engage();
    // LFO1 shares one cycle and reports its gate to every voice; LFO2 runs per voice.
    rig.setParam(single, AM_Lfo::kRestart, AM_Lfo::kSingleRestart);
    rig.setParam(single, AM_Lfo::kSync, -3);
    rig.setParam(perVoice, AM_Lfo::kRestart, AM_Lfo::kGateRestart);
    rig.setParam(perVoice, AM_Lfo::kSync, 0);
    rig.setParam(perVoice, AM_Lfo::kRate, 5); // fast: random draws at every cycle
    rig.setParam(env1, Korvane_ADSR::kTrigger, 2);
    rig.setParam(env2, Korvane_ADSR::kTrigger, 3);
    single.receiveMessage(nullptr, 82, 0, nullptr);
    rig.gate(0, 1, 1.0f);
    rig.gate(1, 1, 1.0f);

    // Each worker has its own copy of the context, as voice clusters do.
    auto contexts = std::vector<std::unique_ptr<AM_CircuitContext>>();
    for (int k = 0; k < 2; ++k)
        contexts.push_back(std::make_unique<AM_CircuitContext>(rig.ctx()));
    const std::int32_t rnd = ktest::VoiceModuleRig::sourceOf(perVoice, 2);
    std::vector<float> drawn[2];
    auto render = [&](int voice) {
        AM_CircuitContext& c = *contexts[voice];
        for (int chunk = 0; chunk < 4000; ++chunk) {
            if (voice == 0) rig.run(single, 0, 0, 4, c); // renders the shared cycle: messages to voice -1
            rig.run(perVoice, voice, 0, 4, c);
            rig.run(env1, voice, 0, 4, c);
            rig.run(env2, voice, 0, 4, c);
            drawn[voice].push_back(c.modWindows[rnd][15]);
            c.unitCounter += 4;
        }
    };
    std::thread a(render, 0), b(render, 1);
    a.join();
    b.join();
    for (int voice = 0; voice < 2; ++voice) {
        for (float v : drawn[voice])
            ASSERT_TRUE(std::isfinite(v));
        const std::int32_t out = ktest::VoiceModuleRig::sourceOf(env1);
        for (float v : contexts[voice]->modWindows[out])
            ASSERT_TRUE(std::isfinite(v));
    }
    // The random wave kept moving on both voices: many distinct held values.
    EXPECT_GT(std::set<float>(drawn[0].begin(), drawn[0].end()).size(), 20u);
    EXPECT_GT(std::set<float>(drawn[1].begin(), drawn[1].end()).size(), 20u);
}
