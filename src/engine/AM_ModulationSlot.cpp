// Applying one modulation slot (base plus source times depth and via, kept in range) and putting the
// target's base value back afterwards.
#include "engine/AM_ModulationSlot.h"

void AM_ModulationSlot::apply(float sourceValue, float viaValue) {
    if (!target) return;
    base = *target;
    const float f = viaSource != 0 ? viaAmount * 0.01f : 0.0f;
    float value = base + scale * depth * (1.0f - f + f * viaValue) * sourceValue;
    // Maximum first, then the minimum, so a range given upside down ends on the minimum.
    if (value > maximum) value = maximum;
    if (value < minimum) value = minimum;
    *target = value;
    written = value;
    applied = 1;
}

void AM_ModulationSlot::restore() {
    if (!target) return;
    if (applied == 1 && *target == written) *target = base;
    applied = 0;
}
