// The circuit context's per-chunk work: marking the modulation windows unwritten, and applying and
// restoring a row of modulation slots around a circuit's children.
#include "engine/AM_CircuitContext.h"

void AM_CircuitContext::markWindowsUnwritten() {
    for (auto& window : modWindows)
        for (float& v : window)
            v = kUnwrittenMarker;
}

void AM_CircuitContext::applySlots(std::int32_t row, std::int32_t start, std::int32_t length) {
    if (row < 0 || row >= kMaxCircuits) return;
    SlotRow& r = applyTable[row];
    const std::int32_t n = r.count < kMaxSlotsPerRow ? r.count : kMaxSlotsPerRow;
    for (std::int32_t i = 0; i < n; ++i) {
        AM_ModulationSlot* slot = r.slots[i];
        if (!slot || slot->targetId < 0) continue;
        slot->apply(endOfChunkValue(slot->source, start, length),
                    endOfChunkValue(slot->viaSource, start, length));
    }
}

void AM_CircuitContext::restoreSlots(std::int32_t row) {
    if (row < 0 || row >= kMaxCircuits) return;
    SlotRow& r = restoreTable[row];
    const std::int32_t n = r.count < kMaxSlotsPerRow ? r.count : kMaxSlotsPerRow;
    for (std::int32_t i = n - 1; i >= 0; --i)
        if (AM_ModulationSlot* slot = r.slots[i]) slot->restore();
}
