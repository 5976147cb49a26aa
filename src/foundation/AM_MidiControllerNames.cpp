// Names of MIDI controllers, channels, assignment step modes and controller types, built into tables
// while the library loads and only read afterwards.
#include "foundation/AM_MidiControllerNames.h"

#include <cstdio>

namespace {

// The common uses MIDI gives controllers; numbers missing here are named by their number alone.
const char* commonUse(int n) {
    switch (n) {
    case 1:
        return "Mod Wheel";
    case 2:
        return "Breath";
    case 4:
        return "Foot Ctrl";
    case 5:
        return "Portamento";
    case 7:
        return "Volume";
    case 8:
        return "Balance";
    case 9:
        return ""; // written with its blank: "CC 9 "
    case 10:
        return "Pan";
    case 11:
        return "Expression";
    case 12:
        return "Effects 1";
    case 13:
        return "Effects 2";
    case 16:
        return "General 1";
    case 17:
        return "General 2";
    case 18:
        return "General 3";
    case 19:
        return "General 4";
    case 64:
        return "Sustain";
    case 65:
        return "Portamento";
    case 66:
        return "Sostenuto";
    case 67:
        return "Soft Pedal";
    case 68:
        return "Legato";
    case 69:
        return "Hold 2";
    case 80:
        return "General 5";
    case 81:
        return "General 6";
    case 82:
        return "General 7";
    case 83:
        return "General 8";
    case 84:
        return "Portamento";
    default:
        // Null sends AM_buildMidiCCNames on to its numbered Sound and FX patterns or to the bare
        // number; an empty text, as for 9, still counts as a use.
        return nullptr;
    }
}

// Writes n (0..999) in decimal, at least width digits, and returns the position after it.
constexpr int putNumber(char* out, int at, int n, int width) {
    // Digits are gathered from the lowest up, then zeros up to width, and written in reverse: n =
    // 5 with width 2 gathers '5', '0' and writes "05". No terminator is added, so out must already
    // be zeroed.
    char digits[4] = {};
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (count < width)
        digits[count++] = '0';
    while (count > 0)
        out[at++] = digits[--count];
    return at;
}

// Built at compile time, so readers during other files' static initialisation see them filled.
struct NumberNames {
    AM_NameSlot slots[AM_MidiCCNumberNameCount] = {};
    constexpr NumberNames() {
        for (int n = 1; n <= 127; ++n)
            putNumber(slots[n - 1], 0, n, 1);
        // The pairs follow the 127 single numbers: k = 7 fills slot 134 with "07+39", and k = 31
        // fills slot 158, the last one.
        for (int k = 0; k < 32; ++k) {
            int at = putNumber(slots[127 + k], 0, k, 2);
            slots[127 + k][at++] = '+';
            putNumber(slots[127 + k], at, k + 32, 1);
        }
    }
};

struct ChannelNames {
    AM_NameSlot slots[16] = {};
    constexpr ChannelNames() {
        for (int n = 1; n <= 16; ++n)
            putNumber(slots[n - 1], 0, n, 1);
    }
};

constexpr NumberNames numberNames;
constexpr ChannelNames channelNames;

} // namespace

const AM_NameSlot AM_MidiAssignModeNames[AM_MidiAssignModeCount] = {
    "none", "normal",     "integer",       "fine",     "octaves",   "semitone", "selected", "fineSelected",
    "page", "pageUpDown", "pageLeftRight", "pageLeft", "pageRight", "pageUp",   "pageDown"};
// Index 3 must stay the 14-bit type, since AM_midiControllerColumnName tests type == 3 to pick the
// paired names.
const AM_NameSlot AM_MidiCCModeNames[AM_MidiCCModeCount] = {"Encoder127", "Encoder64", "Continuous7bit",
                                                            "Continuous14bit"};
// Both pointers take addresses inside constexpr objects, so they too are set before any dynamic
// initialisation runs.
const AM_NameSlot* const AM_MidiChannelNames = channelNames.slots;
const AM_NameSlot* const AM_MidiCCNumberNames = numberNames.slots;

AM_MidiCCNameList& AM_MidiCCNameList::shared() {
    // A local static is constructed on first use, so the static initialiser in AM_NameTables.cpp
    // can reach it whatever order the files are initialised in.
    static AM_MidiCCNameList list;
    return list;
}

AM_MidiCCNameList::~AM_MidiCCNameList() = default;

void AM_buildMidiCCNames() {
    auto& list = AM_MidiCCNameList::shared().list;
    // A filled list is the sign that the work is done; without this test each call would append
    // the 119 names again.
    if (!list.empty()) return;
    list.reserve(119);
    for (int n = 1; n <= 119; ++n) {
        AM_MidiCCName entry;
        entry.number = n;
        const char* use = commonUse(n);
        // Sound numbers count from 70, so 70 gives "CC 70 Sound 1" and 79 gives "CC 79 Sound 10";
        // the FX depths below count from 91 and give 1 to 5.
        if (!use && n >= 70 && n <= 79) {
            std::snprintf(entry.name, sizeof entry.name, "CC %d Sound %d", n, n - 69);
        } else if (!use && n >= 91 && n <= 95) {
            std::snprintf(entry.name, sizeof entry.name, "CC %d FX%d Depth", n, n - 90);
        } else if (use) {
            std::snprintf(entry.name, sizeof entry.name, "CC %d %s", n, use);
        } else {
            std::snprintf(entry.name, sizeof entry.name, "CC %d", n);
        }
        list.push_back(entry);
    }
}

AM_NameSlotArray AM_getMidiCCNames() {
    AM_buildMidiCCNames();
    AM_NameSlotArray names;
    for (const auto& entry : AM_MidiCCNameList::shared().entries())
        names.append(entry.name);
    return names;
}

AM_NameSlotArray& AM_buildMidiControllerChoices(AM_NameSlotArray& choices) {
    // This only resets the count, so an array that is filled again reuses its storage.
    choices.clear();
    choices.append("None");
    AM_buildMidiCCNames();
    for (const auto& entry : AM_MidiCCNameList::shared().entries())
        choices.append(entry.name);
    return choices;
}

const char* AM_midiControllerColumnName(uint8_t controller, uint8_t type) {
    // This must precede the test for 0, because a 14-bit row on controller 0 shows "00+32".
    if (type == 3 && controller < 32) return AM_MidiCCNumberNames[127 + controller];
    if (controller == 0) return "0";
    // The argument can reach 255, and 128 would otherwise read entry 127, which is the pair
    // "00+32".
    if (controller > 127) return "?";
    return AM_MidiCCNumberNames[controller - 1];
}
