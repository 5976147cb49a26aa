// One cycle of an oscillator's raw wave for the editor's picture, rendered by the voice's own
// oscillator set-up and step on a voice of its own.
#include "synth/Korvane_OscCycle.h"

#include "engine/AM_CircuitContext.h"
#include "engine/AM_FloatingPointGuard.h"
#include "engine/AM_GraphBlock.h"
#include "synth/Korvane_OscCore.h"

#include <algorithm>
#include <atomic>
#include <memory>

namespace Korvane_OscCycle {

void render(const Korvane_OscParams& block, int lane, const float* table, float out[kPoints]) {
    std::fill(out, out + kPoints, 0.0f);
    if (lane < 0 || lane >= 4 || !table) return;
    AM_FloatingPointGuard guard; // the step's contract
    // The picture shows the wave as set: the oscillators' values and tables, no source moving it.
    Korvane_OscParams settings{};
    AM_GraphBlock::copyValues(&block, &settings, Korvane_OscVoice::kOscParamBytes);
    settings.tapMap1 = std::atomic_ref<const float*>(const_cast<const float*&>(block.tapMap1))
                           .load(std::memory_order_relaxed);
    settings.tapMap2 = std::atomic_ref<const float*>(const_cast<const float*&>(block.tapMap2))
                           .load(std::memory_order_relaxed);
    auto voice = std::make_unique<Korvane_OscVoice>();
    auto context = std::make_unique<AM_CircuitContext>();
    voice->needsInit = 1; // the ramps start on their targets
    constexpr float kRate = 48000.0f;
    Korvane_OscCore::setUp(*voice, settings, *context, 0, 1, 1, kRate, table);
    const Korvane_OscCore::Selectors sel = Korvane_OscCore::selectorsOf(settings, *voice);
    // The step adds the increment before it reads: step k lands on phase k / kPoints.
    const float increment = 1.0f / static_cast<float>(kPoints);
    std::fill(std::begin(voice->phaseAccumulator), std::end(voice->phaseAccumulator), -increment);
    const Korvane_Vec4 stepIncrement = Korvane_Vec4::splat(increment);
    for (int k = 0; k < kPoints; ++k) {
        Korvane_Vec4 raw, level;
        Korvane_OscCore::stepOutputs(*voice, sel, stepIncrement, raw, level);
        alignas(16) float lanes[4];
        raw.store(lanes);
        out[k] = lanes[lane];
    }
}

} // namespace Korvane_OscCycle
