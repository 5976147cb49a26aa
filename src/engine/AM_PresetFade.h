// The click-free switch between sounds. The thread that applies a state sets the gain to 0 and the
// stage to presetFade_Loading (while it applies) or presetFade_FadeOut (when done); every block then
// ends in apply: the output is silent except a decaying copy of its last sample, the stages step
// FadeOut -> Reset (the module tree is reset) -> Settle -> FadeIn, and the new sound fades in by at
// most 0.0005 per frame, so over at least 2000 frames.
//
// Threads: beginLoad/endLoad from the state thread (plain relaxed stores of gain and stage, no lock);
// everything else on the audio thread at the end of a block.
#pragma once

#include <atomic>
#include <cstdint>

enum AM_PresetFadeStage : std::int32_t {
    presetFade_Loading = 0,
    presetFade_FadeOut = 1,
    presetFade_Reset = 2,
    presetFade_Settle = 3,
    presetFade_FadeIn = 4,
};

class AM_PresetFade {
public:
    static constexpr int kChannels = 16;
    static constexpr float kMaxStep = 0.0005f; // per frame
    static constexpr float kTailDecay = 0.99f; // per frame

    AM_PresetFade() = default;
    AM_PresetFade(const AM_PresetFade&) = delete;
    AM_PresetFade& operator=(const AM_PresetFade&) = delete;

    // State thread: before and after applying a state.
    void beginLoad() { set(0.0f, presetFade_Loading); }
    void endLoad() { set(0.0f, presetFade_FadeOut); }
    // First block: at rest, nothing remembered.
    void putAtRest();

    // End of every block, after the output is written. outputs[c] for c < outputCount (stops at the
    // first null). Returns true when the caller must reset the module tree now (entering Reset).
    bool apply(float* const* outputs, int outputCount, int frames);

    float gain() const { return presetFadeGain.load(std::memory_order_relaxed); }
    AM_PresetFadeStage stage() const {
        return static_cast<AM_PresetFadeStage>(PresetFadeStage.load(std::memory_order_relaxed));
    }
    bool rendersShortChunks() const { return stage() < presetFade_FadeIn; }

    std::atomic<float> presetFadeGain{1.0f};
    std::atomic<std::int32_t> PresetFadeStage{presetFade_FadeIn};
    bool fadeTailCaptured = false;
    float fadeTail[kChannels] = {};
    float lastOutputSample[kChannels] = {};

private:
    void set(float g, AM_PresetFadeStage s) {
        presetFadeGain.store(g, std::memory_order_relaxed);
        PresetFadeStage.store(s, std::memory_order_relaxed);
    }
};
