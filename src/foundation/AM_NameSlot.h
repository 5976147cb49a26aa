// Value-name lists: contiguous arrays of fixed 32-byte name slots (at most 31 characters and a
// zero), handed out as first slot and count. Lists carry no end marker; the count is the bound.
#pragma once

#include <cstddef>

constexpr int kNameSlotSize = 32;
using AM_NameSlot = char[kNameSlotSize];

// Copies at most 31 characters of text into the slot; the slot is always terminated.
void AM_fillNameSlot(AM_NameSlot& slot, const char* text);
