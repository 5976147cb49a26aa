// The constant lists of musical time: note-value names (plain, dotted, triplet, whole-note multiples),
// the LFO's list with its leading seconds, each note value's rate, and the bar-count names.
#include "params/AM_SyncLists.h"

// Entry i pairs with entry i of AM_SyncNoteRates, so both lists must be reordered or extended
// together.
const AM_NameSlot AM_SyncNoteNames[kSyncNoteCount] = {
    "1/64",     "1/32",    "1/16",    "1/8",     "1/4",       "1/2",      "1/1",      "1/32 dot",
    "1/16 dot", "1/8 dot", "1/4 dot", "1/2 dot", "1/16 trip", "1/8 trip", "1/4 trip", "1/2 trip",
    "1/1 trip", "2/1",     "3/1",     "4/1",     "5/1",       "6/1",      "7/1",      "8/1",
};

// The three time bases shift the note values by 3: with a minimum of -3, value 4 reads entry 7,
// "1/4". A value from 0 up therefore indexes AM_SyncNoteRates directly, while -3..-1 have no rate
// there.
const AM_NameSlot AM_SyncTimeNoteNames[kSyncTimeNoteCount] = {
    "0.1s",     "1s",       "10s",      "1/64",    "1/32",    "1/16",    "1/8",       "1/4",      "1/2",
    "1/1",      "1/32 dot", "1/16 dot", "1/8 dot", "1/4 dot", "1/2 dot", "1/16 trip", "1/8 trip", "1/4 trip",
    "1/2 trip", "1/1 trip", "2/1",      "3/1",     "4/1",     "5/1",     "6/1",       "7/1",      "8/1",
};

// A dot makes a note 1.5 times as long, a triplet 2/3 as long: "1/8 dot" lasts 0.75 quarter notes,
// hence 4/3, and "1/4 trip" lasts 2/3, hence 1.5.
const double AM_SyncNoteRates[kSyncNoteCount] = {
    16.0, 8.0, 4.0, 2.0,  1.0,   0.5,   0.25,       16.0 / 3.0, 8.0 / 3.0, 4.0 / 3.0,  2.0 / 3.0,  1.0 / 3.0,
    6.0,  3.0, 1.5, 0.75, 0.375, 0.125, 1.0 / 12.0, 0.0625,     0.05,      1.0 / 24.0, 1.0 / 28.0, 0.03125,
};

const AM_NameSlot AM_SyncBarNames[kSyncBarCount] = {
    "off",     "each bar", "2 bars",  "3 bars",  "4 bars",  "5 bars",  "6 bars",  "7 bars",  "8 bars",
    "9 bars",  "10 bars",  "11 bars", "12 bars", "13 bars", "14 bars", "15 bars", "16 bars", "17 bars",
    "18 bars", "19 bars",  "20 bars", "21 bars", "22 bars", "23 bars", "24 bars", "25 bars", "26 bars",
    "27 bars", "28 bars",  "29 bars", "30 bars", "31 bars", "32 bars",
};
