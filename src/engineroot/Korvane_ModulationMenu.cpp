// The product's modulation menu items (engine source indices grouped by kind) and the install of the
// lookup that answers them for "Korvane".
#include "engineroot/Korvane_ModulationMenu.h"

#include <cstring>

namespace {

// Source indices of the engine's list: 0 none, 1 ModWhl, 2 PitchW, 3 CtrlA, 4 CtrlB, 5 Gate,
// 6 Velocity, 7 Pressure, 8 KeyFollow, 9 KeyFollow2, 10 Alternate, 11 Random, 12 StackVoice,
// 13..16 Env1..4, 17..20 LFO1 Tri/Sqr/Rnd/Sine, 21..24 LFO2 Tri/Sqr/Rnd/Sine, 25..26 Ramp1..2,
// 27..28 MMap1..2, 29..30 CV1..2.
constexpr const char* kItems[] = {
    "default", "-",                                           //
    "1",       "2",  "3",  "4",  "7",  "-",                   // performance controllers
    "5",       "6",  "8",  "9",  "-",                         // per-note values
    "13",      "14", "15", "16", "-",                         // envelopes
    "17",      "18", "19", "20", "21", "22", "23", "24", "-", // LFOs
    "25",      "26", "27", "28", "-",                         // ramps and mappers
    "29",      "30", "-",                                     // CV
    "10",      "11", "12",                                    // voice values
};

const std::vector<std::int32_t>* lookup(const char* product) {
    static const std::vector<std::int32_t> sources = AM_modulationMenuSources(Korvane_modulationMenu());
    return product && std::strcmp(product, "Korvane") == 0 ? &sources : nullptr;
}

} // namespace

const AM_ModulationMenuTexts& Korvane_modulationMenu() {
    static const AM_ModulationMenuTexts menu{kItems,
                                             static_cast<std::int32_t>(sizeof kItems / sizeof kItems[0])};
    return menu;
}

void Korvane_installModulationMenu() {
    AM_setModulationMenuLookup(&lookup);
}
