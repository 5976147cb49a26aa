// The envelope played through the voice circuit's renderer: notes start and release it by the
// circuit's own gate events, each voice on its own state.
#include "synth/Korvane_ADSR.h"

#include "../voices/VoiceRenderRig.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct PlayedEnvelope {
    Korvane_ADSR* env = nullptr;
    ktest::RenderRig rig{48000.0f, [this](AM_VoiceCircuit& vc) {
                             env = new Korvane_ADSR(vc.owner, "ENV1: Env1");
                             // As the product has it: no selector reads it here, the tap does.
                             env->setAlwaysActive(true);
                             vc.add(env);
                         }};
    PlayedEnvelope() {
        rig.tap->watched = {env->firstOutput};
        set(Korvane_ADSR::kAttack, 20);
        set(Korvane_ADSR::kDecay, 20);
        set(Korvane_ADSR::kSustain, 50);
        set(Korvane_ADSR::kRelease, 20);
        rig.tap->runs.clear();
    }
    // Through the engine, and in place at once (smoothed values otherwise ramp over host blocks).
    void set(std::int32_t index, float value) {
        rig.engine.setParameterValue(env->parameterOffset + index, value, false);
        const ParameterInfo* info = env->getParameterInfo(index);
        void* field = env->getParameterPointer(index);
        if (info == nullptr || field == nullptr) return;
        if (info->kind() == AM_ParamKind::kFloat)
            *static_cast<float*>(field) = value;
        else
            *static_cast<std::int32_t*>(field) = static_cast<std::int32_t>(value);
        std::int32_t i = index;
        float v = value, extra = 0.0f;
        env->parameterChanged(i, v, extra);
    }
    // The envelope's last value in voice v's latest run.
    float level(std::int32_t v) const {
        const auto& values = rig.tap->lastRunOf(v).values[0];
        return values.empty() ? 0.0f : values.back();
    }
    float peakOf(std::int32_t v) const {
        float peak = 0.0f;
        for (const auto& run : rig.tap->runs)
            if (run.voice == v)
                for (float x : run.values[0])
                    peak = std::max(peak, x);
        return peak;
    }
};

TEST(Korvane_ADSRVoiceCircuit, ANoteRisesToSustainAndItsReleaseFallsToSilence) {
    PlayedEnvelope p;
    p.rig.on(0, 60);
    p.rig.chunks(3000); // 1 s of 64-frame chunks
    ASSERT_FALSE(p.rig.tap->runs.empty());
    const std::int32_t v = p.rig.tap->runs.back().voice;
    EXPECT_GT(p.peakOf(v), 0.9f);
    EXPECT_NEAR(p.level(v), 0.5f, 0.02f);
    p.rig.off(0, 60);
    p.rig.chunks(3000);
    EXPECT_LT(p.level(v), 1e-3f);
}

TEST(Korvane_ADSRVoiceCircuit, TwoNotesEachRunTheirOwnEnvelope) {
    PlayedEnvelope p;
    p.rig.on(0, 60);
    p.rig.chunks(3000);
    const std::int32_t first = p.rig.tap->runs.back().voice;
    p.rig.tap->runs.clear();
    p.rig.on(0, 67);
    p.rig.chunk();
    std::int32_t second = -1;
    for (const auto& run : p.rig.tap->runs)
        if (run.voice != first) second = run.voice;
    ASSERT_GE(second, 0);
    // The new note starts from the bottom of its attack while the held one stays at sustain.
    EXPECT_LT(p.level(second), 0.3f);
    EXPECT_NEAR(p.level(first), 0.5f, 0.02f);
    p.rig.off(0, 60);
    p.rig.chunks(3000);
    EXPECT_LT(p.level(first), 1e-3f);
    EXPECT_NEAR(p.level(second), 0.5f, 0.02f);
}

} // namespace
