// The value-name lists of the preferences: the texts a preference may take, in menu order. They are
// also the vocabulary stored in the preference file. Filled before any preference record exists and
// only read afterwards, so readers on any thread use them without locks.
#pragma once

#include "foundation/AM_NameSlot.h"
#include "foundation/AM_NameSlotArray.h"

#include <cstdint>

extern const AM_NameSlot AM_PrefYesNoNames[2];
extern const AM_NameSlot AM_PrefScrollNames[2];
extern const AM_NameSlot AM_PrefSmoothingNames[3];
extern const AM_NameSlot AM_PrefClipperNames[4];
extern const AM_NameSlot AM_PrefClipThresholdNames[4];
extern const AM_NameSlot AM_PrefAutoNames[3];
extern const AM_NameSlot AM_PrefThreadCountNames[7]; // entry i is i + 2 threads
extern const AM_NameSlot AM_PrefUISizeNames[14];     // entry i is the scale 0.7 + 0.1 i
extern const AM_NameSlot AM_PrefGammaNames[6];       // five names, then an empty end slot
constexpr int32_t AM_PrefGammaNameCount = 5;

// "None", then the MIDI controller names 1 to 119 in controller order (120 entries). Built on first
// use (at latest when the library loads), read-only afterwards.
const AM_NameSlotArray& AM_MidiControllerChoices();

// Position of the first entry equal to text among count slots; -1 when none.
int32_t AM_findNameSlot(const AM_NameSlot* first, int32_t count, const char* text);
// Walks AM_PrefGammaNames up to its empty slot; -1 when text is none of the names.
int32_t AM_findGammaIndex(const char* text);
// The editor scale of an AM_PrefUISizeNames text ("100%" = 1.0); 0 when the text is none of them.
float AM_uiScaleForName(const char* text);
