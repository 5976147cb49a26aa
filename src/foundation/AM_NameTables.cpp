// Lookups in the preferences' value-name lists: the MIDI controller choices built at load, finding a
// name among slots, the gamma index and the UI scale for a size name.
#include "foundation/AM_NameTables.h"

#include "foundation/AM_MidiControllerNames.h"

#include <cstring>

const AM_NameSlot AM_PrefYesNoNames[2] = {"NO", "YES"};
const AM_NameSlot AM_PrefScrollNames[2] = {"standard", "inverted"};
const AM_NameSlot AM_PrefSmoothingNames[3] = {"OFF", "LIGHT", "SMOOTH"};
const AM_NameSlot AM_PrefClipperNames[4] = {"Bypass", "Hard", "Medium", "Soft"};
const AM_NameSlot AM_PrefClipThresholdNames[4] = {"-6 dB", "0 dB", "6 dB", "12 dB"};
const AM_NameSlot AM_PrefAutoNames[3] = {"never", "on load", "if empty"};
const AM_NameSlot AM_PrefThreadCountNames[7] = {"2", "3", "4", "5", "6", "7", "8"};
const AM_NameSlot AM_PrefUISizeNames[14] = {"70%",  "80%",  "90%",  "100%", "110%", "120%", "130%",
                                            "140%", "150%", "160%", "170%", "180%", "190%", "200%"};
const AM_NameSlot AM_PrefGammaNames[6] = {"brighter", "bright", "neutral", "dark", "darker", ""};

const AM_NameSlotArray& AM_MidiControllerChoices() {
    static const AM_NameSlotArray choices = [] {
        AM_NameSlotArray built;
        AM_buildMidiControllerChoices(built);
        return built;
    }();
    return choices;
}

namespace {
// Builds the choice list while the library loads, before any thread can ask for it.
[[maybe_unused]] const bool choicesBuiltAtLoad = (AM_MidiControllerChoices(), true);
} // namespace

int32_t AM_findNameSlot(const AM_NameSlot* first, int32_t count, const char* text) {
    if (!first || !text) return -1;
    for (int32_t i = 0; i < count; ++i)
        if (std::strcmp(first[i], text) == 0) return i;
    return -1;
}

int32_t AM_findGammaIndex(const char* text) {
    if (!text) return -1;
    for (int32_t i = 0; AM_PrefGammaNames[i][0] != '\0'; ++i)
        if (std::strcmp(AM_PrefGammaNames[i], text) == 0) return i;
    return -1;
}

float AM_uiScaleForName(const char* text) {
    int32_t i = AM_findNameSlot(AM_PrefUISizeNames, 14, text);
    // Computed in tenths so that "200%" gives exactly 2.0.
    return i < 0 ? 0.0f : static_cast<float>(7 + i) / 10.0f;
}
