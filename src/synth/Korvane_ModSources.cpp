// The product's list of per-voice modulation sources: their names and their positions in the voice's
// source values.
#include "synth/Korvane_ModSources.h"

#include <array>

namespace {

// Holds the source names in list order and copies them once into fixed-size slots for the
// selectors. A name's position is the value a selector stores, so "Lag1A" must stay at 24 to match
// kLag; reordering would change what stored selectors mean. The array size is fixed, so a surplus
// name fails to compile, but a dropped one leaves a null pointer at the end. "n/a" occurs at 71
// and 75, so a name does not always identify one position.
constexpr const char* kSourceListNames[Korvane_ModSource::kListSize] = {
    "none",          "Current",       "Pink",       "White",      "Osc1 raw wave", "Osc2 raw wave",
    "Osc3 raw wave", "Osc4 raw wave", "Osc1",       "Osc2",       "Osc3",          "Osc4",
    "Lowpass1",      "Highpass1",     "Lowpass2",   "Highpass2",  "Multiple1",     "Multiple2",
    "Multiple3",     "Multiple4",     "Inverter1",  "Inverter2",  "Rectifier1",    "Rectifier2",
    "Lag1A",         "Lag1B",         "Lag2A",      "Lag2B",      "Seq4",          "Seq8",
    "Seq12",         "Seq16",         "ADSR1",      "ADSR2",      "ADSR3",         "ADSR4",
    "ModWheel",      "PitchWheel",    "Velocity",   "Key1",       "Pressure",      "Breath",
    "Gate",          "XPress",        "BP1",        "BP2",        "LP6_1",         "LP6_2",
    "LP12_1",        "LP12_2",        "LP18_1",     "LP18_2",     "LFO1 Tri",      "LFO2 Tri",
    "Quantiser1",    "S&H1",          "LFO1 Sqr",   "LFO2 Sqr",   "LFO1 Rnd",      "LFO2 Rnd",
    "Filter3 LP",    "Filter4 LP",    "Filter3 HP", "Filter4 HP", "Filter3 BP",    "Filter4 BP",
    "Map1",          "Map2",          "Ramp1",      "Ramp2",      "Key2",          "n/a",
    "Random",        "Alternate",     "StackIndex", "n/a",
};

struct SourceNames {
    std::array<AM_NameSlot, Korvane_ModSource::kListSize> slots{};
    SourceNames() {
        for (std::size_t i = 0; i < slots.size(); ++i)
            AM_fillNameSlot(slots[i], kSourceListNames[i]);
    }
};

} // namespace

const AM_NameSlot* Korvane_ModSource::names() {
    // Filled on the first call and kept until the program ends, so callers may hold the pointer.
    static const SourceNames list;
    return list.slots.data();
}
