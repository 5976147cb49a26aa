// The shared vocabulary of musical time: value names of tempo-synced parameters and the rate of
// each note value. Constant data, read without locks from every thread.
//
// An integer parameter offering a list maps its value v to entry v - minValue.
#pragma once

#include "foundation/AM_NameSlot.h"

constexpr int kSyncNoteCount = 24;
constexpr int kSyncTimeNoteCount = 27; // three free time bases, then the 24 note values
constexpr int kSyncBarCount = 33;      // "off", "each bar", 2..32 bars

// Order: seven plain values short to long, five dotted, five triplets, the whole-note multiples.
extern const AM_NameSlot AM_SyncNoteNames[kSyncNoteCount];
// "0.1s", "1s", "10s", then AM_SyncNoteNames; the LFO's "Sync" range -3..23 maps onto it.
extern const AM_NameSlot AM_SyncTimeNoteNames[kSyncTimeNoteCount];
// Cycles per quarter note of each entry of AM_SyncNoteNames (1 / length in quarter notes).
// In cycles per second: rate x tempo / 60, tempo in quarter notes per minute.
extern const double AM_SyncNoteRates[kSyncNoteCount];
// Entry n stands for n bars; offered by no menu of this product.
extern const AM_NameSlot AM_SyncBarNames[kSyncBarCount];
