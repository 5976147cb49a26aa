// Stages, tail and fade-in of the preset fade.
#include "engine/AM_PresetFade.h"

#include "foundation/AM_Log.h"

#include <algorithm>

// Blocks at gain 1 pass untouched; others are scaled and mixed with the tail in place. The atomics
// carry gain and stage to the next block, so a stage entered here shapes the output one block
// later.
void AM_PresetFade::putAtRest() {
    set(1.0f, presetFade_FadeIn);
    fadeTailCaptured = false;
    std::fill(fadeTail, fadeTail + kChannels, 0.0f);
    std::fill(lastOutputSample, lastOutputSample + kChannels, 0.0f);
}

bool AM_PresetFade::apply(float* const* outputs, int outputCount, int frames) {
    const int channels = std::clamp(outputCount, 0, kChannels);
    float gain = presetFadeGain.load(std::memory_order_relaxed);
    std::int32_t stage = PresetFadeStage.load(std::memory_order_relaxed);
    bool resetNow = false;
    // Captured once per fade; recapturing each block would restart the decay.
    if (gain == 0.0f && !fadeTailCaptured) {
        std::copy(lastOutputSample, lastOutputSample + channels, fadeTail);
        fadeTailCaptured = true;
    }
    if (gain != 1.0f) {
        float step = 0.0f;
        if (stage == presetFade_FadeIn) {
            fadeTailCaptured = false;
            // The second bound lands the gain on 1 at the block's end: from 0.9 over 512 frames
            // the step is about 0.000195, not 0.0005.
            step = frames > 0 ? std::min(kMaxStep, (1.0f - gain) / static_cast<float>(frames)) : 0.0f;
        }
        float reached = gain;
        for (int c = 0; c < channels && outputs[c] != nullptr; ++c) {
            // A mono host hands one buffer as both channels: fade it once.
            if (c > 0 && outputs[c] == outputs[c - 1]) continue;
            float g = gain;
            float tail = fadeTail[c];
            float* x = outputs[c];
            for (int k = 0; k < frames; ++k) {
                g += step;
                tail *= kTailDecay;
                x[k] = g * x[k] + tail;
            }
            fadeTail[c] = tail;
            reached = g;
        }
        // Without a buffer the gain still advances, so the fade can finish.
        if (channels == 0 || outputs[0] == nullptr)
            reached = gain + step * static_cast<float>(std::max(frames, 0));
        // Rounded sums may stop just short of 1, and only exactly 1 skips the fade.
        gain = reached > 0.99999f ? 1.0f : reached;
        // Loading stays put until endLoad.
        if (stage >= presetFade_FadeOut && stage <= presetFade_Settle) {
            ++stage;
            resetNow = stage == presetFade_Reset;
        }
        set(gain, static_cast<AM_PresetFadeStage>(stage));
    }
    if (gain == 1.0f && stage != presetFade_FadeIn) {
        AM_printMessage("PresetFadeStage != presetFade_FadeIn: %d", stage);
        putAtRest();
    }
    // Taken after fading, so the next tail continues from the level actually output.
    for (int c = 0; c < channels && outputs[c] != nullptr; ++c)
        lastOutputSample[c] = frames > 0 ? outputs[c][frames - 1] : lastOutputSample[c];
    return resetNow;
}
