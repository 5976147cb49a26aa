// Names of MIDI controllers, channels, assignment step modes and controller types. The tables are
// filled while the library loads and only read afterwards, so no lock guards them.
#pragma once

#include "foundation/AM_NameSlot.h"
#include "foundation/AM_NameSlotArray.h"

#include <cstdint>
#include <vector>

struct AM_MidiCCName {
    int32_t number = 0;
    char name[32] = {};
};

// The process-wide controller names: controllers 1 to 119 in ascending order (no 0, no 120-127).
class AM_MidiCCNameList {
public:
    static AM_MidiCCNameList& shared();
    ~AM_MidiCCNameList();

    const std::vector<AM_MidiCCName>& entries() const { return list; }

private:
    friend void AM_buildMidiCCNames();
    std::vector<AM_MidiCCName> list;
};

// Fills the shared list when it is empty; later calls change nothing. Takes no lock: the first call
// happens while the library loads.
void AM_buildMidiCCNames();
// One 32-byte slot per controller name, entry i naming controller i + 1.
AM_NameSlotArray AM_getMidiCCNames();
// Empties choices, then "None" and every controller name: entry k names controller k (1..119).
AM_NameSlotArray& AM_buildMidiControllerChoices(AM_NameSlotArray& choices);

// Step modes of assignments, indexed by mode code: "none" ... "fineSelected" (0-7), "page" ...
// "pageDown" (8-14).
constexpr int32_t AM_MidiAssignModeCount = 15;
extern const AM_NameSlot AM_MidiAssignModeNames[AM_MidiAssignModeCount];
// Controller types, indexed by type code.
constexpr int32_t AM_MidiCCModeCount = 4;
extern const AM_NameSlot AM_MidiCCModeNames[AM_MidiCCModeCount];
// "1" to "16"; entry n - 1 names channel n.
extern const AM_NameSlot* const AM_MidiChannelNames;
// "1" to "127" (entries 0-126), then the 14-bit pairs "00+32" ... "31+63" (entries 127-158).
constexpr int32_t AM_MidiCCNumberNameCount = 159;
extern const AM_NameSlot* const AM_MidiCCNumberNames;

// The text the editor's controller column shows for a row: the 14-bit pair for a 14-bit row on
// controllers 0-31, else the number. Controller 0 has no table entry and is shown as "0".
const char* AM_midiControllerColumnName(uint8_t controller, uint8_t type);
