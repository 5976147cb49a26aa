// One slot of the patch's modulation table as the circuits apply it: before a circuit runs its
// children it writes base + modulation into the target parameter, and afterwards puts the base
// back unless something else changed the target meanwhile.
#pragma once

#include <cstdint>

struct AM_ModulationSlot {
    // From the patch's modulation table.
    std::int32_t source = 0;    // modulation source index
    std::int32_t targetId = -1; // global id of the target parameter; negative = empty slot
    float depth = 0.0f;         // percent of the target's range
    std::int32_t viaSource = 0; // scaling source; 0 = none
    float viaAmount = 0.0f;     // percent
    // Filled by the engine's rebuild of the modulation tables.
    float* target = nullptr;  // the target parameter's variable
    float base = 0.0f;        // the target's value before the slot was applied
    float written = 0.0f;     // the value the slot wrote
    std::int32_t applied = 0; // 1 while the slot's value is in the target
    float scale = 0.0f;       // (maximum - minimum) x 0.01
    float minimum = 0.0f;
    float maximum = 0.0f;

    // Writes base + scale x depth x (1 - f + f x via) x source into the target, clamped to
    // [minimum, maximum]; f = via amount x 0.01 when a via source is set, else 0. Values are the
    // sources' values at the end of the chunk. Audio thread.
    void apply(float sourceValue, float viaValue);
    // Puts the base back when the target still holds what apply wrote.
    void restore();
};
