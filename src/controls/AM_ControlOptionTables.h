// The option-name tables of the controls' inspector properties and editor preferences, and the
// preference descriptions built beside them. A table is a run of 32-byte names (each cut to 31
// characters) closed by one empty entry; an option property stores the index of its entry.
#pragma once

#include "gui/AM_ViewPreferenceItem.h"

#include <cstdint>
#include <span>

struct AM_OptionTable {
    const char* usedFor;     // the property or preference that offers it
    const char (*names)[32]; // count names, then the empty end entry
    int32_t count;
};

// Every table, in the order of the list above each control's unit.
std::span<const AM_OptionTable> AM_controlOptionTables();
// The table used for a property or preference; nullptr when none is named so.
const AM_OptionTable* AM_findOptionTable(const char* usedFor);

// A preference description: the item the preference storage is given, and its switch byte.
struct AM_ControlPreferenceDescription {
    AM_ViewPreferenceItem item;
    uint8_t enabled = 1;
};

// "Slider" / "Iterative Mode": default "Off", storage value 0, shared by all sliders.
const AM_ViewPreferenceItem& AM_sliderIterativeModePreference();
// The descriptions of this unit: Iterative Mode, WireWeight, WireTransparency, and the two
// "Graph Mode" ones (all five looks).
std::span<const AM_ControlPreferenceDescription> AM_controlPreferenceDescriptions();
// "Graph Mode" of "DataGraph" or "MultiDataGraph": three looks for a graph without its second
// (DataGraph) or first (MultiDataGraph) port bound, else five. Made once on first request.
const AM_ViewPreferenceItem& AM_graphModePreference(bool multiGraph, bool allLooks);
