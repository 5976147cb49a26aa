// A held envelope (its last unit stood in its stage) leaves out its next span while all it reads
// is as it was: its block, velocity, rate and sources. Against the same envelope made to forget
// that it held before every chunk, each chunk's values and state must be the same, bit for bit,
// for two voices that read different sources, as each input changes between chunks.
#include "synth/Korvane_ADSR.h"

#include "params/AM_RelaxedAccess.h"
#include "support/VoiceModuleRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

constexpr std::int32_t kHeldLevelSource = 9;
constexpr std::int32_t kHeldRateSource = 10;

struct HeldEnvelopeRig {
    explicit HeldEnvelopeRig(bool forgets) : forgetsHeld(forgets) {
        env = &rig.add<Korvane_ADSR>("ENV1: Env1");
        rig.engage();
        src = ktest::VoiceModuleRig::sourceOf(*env);
        set(Korvane_ADSR::kAttack, 5.0f);
        set(Korvane_ADSR::kDecay, 8.0f);
        set(Korvane_ADSR::kSustain, 60.0f);
        set(Korvane_ADSR::kVelocity, 50.0f);
        set(Korvane_ADSR::kLevelModSource, kHeldLevelSource);
        set(Korvane_ADSR::kLevelMod, 40.0f);
        set(Korvane_ADSR::kRateModSource, kHeldRateSource);
        set(Korvane_ADSR::kRateMod, 30.0f);
        rig.gate(0, 1, 0.9f);
        rig.gate(1, 1, 0.4f);
    }
    void set(std::int32_t index, float value) { rig.setParam(*env, index, value); }
    // One chunk's span on both voices, each with its own source values; what they leave.
    std::vector<float> chunk(std::int32_t start, std::int32_t length) {
        std::vector<float> out;
        for (std::int32_t v = 0; v < 2; ++v) {
            AM_CircuitContext& c = rig.ctx();
            for (std::int32_t k = 0; k < AM_CircuitContext::kWindowValues; ++k) {
                c.modWindows[kHeldLevelSource][k] = levelIn[v];
                c.modWindows[kHeldRateSource][k] = rateIn[v];
                c.modWindows[src][k] = -7.0f; // what the span must write over
            }
            if (forgetsHeld) env->voiceAt(v)->held = 0;
            rig.run(*env, v, start, length);
            for (std::int32_t k = 4 * start; k < 4 * (start + length); ++k)
                out.push_back(c.modWindows[src][k]);
            const Korvane_ADSRVoice& s = *env->voiceAt(v);
            for (const float x : {s.level, s.lastOutput, s.amplitude, static_cast<float>(s.stage)})
                out.push_back(x);
        }
        rig.advance(length);
        return out;
    }

    ktest::VoiceModuleRig rig{48000.0f, 4};
    Korvane_ADSR* env = nullptr;
    std::int32_t src = 0;
    bool forgetsHeld;
    float levelIn[2] = {0.25f, 0.75f};
    float rateIn[2] = {0.5f, -0.5f};
};

bool heldSameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

} // namespace

TEST(AM_VoiceRenderSharedWork, AHeldEnvelopeSeesEachChangeOfWhatItReadsInTheNextChunk) {
    HeldEnvelopeRig alone(true), held(false);
    using A = Korvane_ADSR;
    const struct {
        const char* what;
        std::function<void(HeldEnvelopeRig&)> change;
    } steps[] = {
        {"rise to the sustain", [](HeldEnvelopeRig&) {}},
        {"the sustain level", [](HeldEnvelopeRig& r) { r.set(A::kSustain, 45.0f); }},
        {"the velocity amount", [](HeldEnvelopeRig& r) { r.set(A::kVelocity, 60.0f); }},
        {"the second voice's level source", [](HeldEnvelopeRig& r) { r.levelIn[1] = 0.5f; }},
        {"the first voice's rate source", [](HeldEnvelopeRig& r) { r.rateIn[0] = 0.9f; }},
        {"the level modulation depth", [](HeldEnvelopeRig& r) { r.set(A::kLevelMod, -20.0f); }},
        {"a velocity written from another thread",
         [](HeldEnvelopeRig& r) { AM_Relaxed::store(r.env->voiceAt(1)->velocity, 0.8f); }},
        {"the sample rate", [](HeldEnvelopeRig& r) { r.rig.setSampleRate(44100.0f); }},
        {"the decay time (the sustain's follow time)", [](HeldEnvelopeRig& r) { r.set(A::kDecay, 20.0f); }},
        {"a fall after the sustain", [](HeldEnvelopeRig& r) { r.set(A::kFallRise, -30.0f); }},
        {"the first voice's release", [](HeldEnvelopeRig& r) { r.rig.gate(0, 0); }},
    };
    const std::int32_t spans[][2] = {{0, 4}, {0, 2}, {2, 2}, {1, 3}, {3, 1}};
    bool leftOut = false;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.change(alone);
        step.change(held);
        for (int k = 0; k < 150; ++k) {
            const std::int32_t* span = spans[k % 5];
            ASSERT_TRUE(heldSameBits(alone.chunk(span[0], span[1]), held.chunk(span[0], span[1])))
                << "chunk " << k;
            leftOut = leftOut || held.env->voiceAt(0)->held != 0;
        }
    }
    EXPECT_TRUE(leftOut) << "no span was left out: the test compared nothing";
}
