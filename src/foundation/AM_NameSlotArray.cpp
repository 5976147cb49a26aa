// A growable array of 32-byte name slots: copying and appending a text cut to fit.
#include "foundation/AM_NameSlotArray.h"

#include <cstring>

AM_NameSlotArray::AM_NameSlotArray(const AM_NameSlotArray& other) {
    *this = other;
}

AM_NameSlotArray& AM_NameSlotArray::operator=(const AM_NameSlotArray& other) {
    // Without this test the reset below would discard the very slots that are to be copied.
    if (this == &other) return *this;
    slots.reset(other.used ? new AM_NameSlot[other.used] : nullptr);
    if (other.used) std::memcpy(slots.get(), other.slots.get(), sizeof(AM_NameSlot) * other.used);
    // The copy is allocated to fit exactly, so its next append grows it.
    used = capacity = other.used;
    return *this;
}

void AM_NameSlotArray::append(const char* text) {
    if (used == capacity) {
        // Capacity runs 16, 32, 64, 128, so the 120 controller choices take four allocations.
        int32_t grown = capacity ? capacity * 2 : 16;
        std::unique_ptr<AM_NameSlot[]> bigger(new AM_NameSlot[grown]);
        if (used) std::memcpy(bigger.get(), slots.get(), sizeof(AM_NameSlot) * used);
        slots = std::move(bigger);
        capacity = grown;
    }
    AM_fillNameSlot(slots[used], text);
    ++used;
}
