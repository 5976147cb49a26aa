// A growable array of 32-byte name slots, handed out like the constant lists: first slot and count.
#pragma once

#include "foundation/AM_NameSlot.h"

#include <cstdint>
#include <memory>

class AM_NameSlotArray {
public:
    AM_NameSlotArray() = default;
    AM_NameSlotArray(const AM_NameSlotArray& other);
    AM_NameSlotArray& operator=(const AM_NameSlotArray& other);
    AM_NameSlotArray(AM_NameSlotArray&&) noexcept = default;
    AM_NameSlotArray& operator=(AM_NameSlotArray&&) noexcept = default;

    void clear() { used = 0; }
    // Appends text cut to 31 characters.
    void append(const char* text);

    int32_t count() const { return used; }
    // nullptr while empty.
    const AM_NameSlot* first() const { return used ? slots.get() : nullptr; }
    // Entry i, 0 <= i < count().
    const char* operator[](int32_t i) const { return slots[i]; }

private:
    std::unique_ptr<AM_NameSlot[]> slots;
    int32_t used = 0;
    int32_t capacity = 0;
};
