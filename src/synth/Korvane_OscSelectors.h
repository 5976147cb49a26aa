// The oscillators' selectors of a block, made safe once per block, and which of the step's parts
// the block needs at all. Apart from Korvane_OscCore.h so that the voice state can keep them.
#pragma once

#include <cstdint>

namespace Korvane_OscCore {

// A modulation whose four selectors read "none" adds nothing, fractals all off leave the phase as
// it is, records alike in both halves need no blend, ramps standing still need no step.
struct Selectors {
    std::int32_t phaseMod[4], freqMod[4], pdMod[4], volumeMod[4], fractalMod[4];
    bool anyPhaseMod, anyFreqMod, anyPdMod, anyVolumeMod, anyFractal, anyBlend, anyWindow, rampsMove;
    // The step reads no entry of sourceValues but "none" (always 0): the oscillators depend on no
    // other section and can run ahead of the rest of the step.
    bool readsNoSource;
    // A shape that holds for the whole block: no blend, no PD modulation, PDValue standing still.
    // Its breakpoints b0, b1, b2 and slopes (rising, falling) per lane.
    bool fixedShape;
    // Each step moves the accumulators as two steps of "High" (accumulatorFactor) and reads its
    // wave between them: at "Good" the phases land on those of "High" bit for bit, not a rounding
    // apart that grows over a note, and at the instants that line up with "High" once the
    // voice's frames leave a frame late (the render's delayOneFrame).
    bool accumulateTwice;
    alignas(16) float shape[5][4];
};

} // namespace Korvane_OscCore
