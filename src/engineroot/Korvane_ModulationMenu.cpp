#include "engineroot/Korvane_ModulationMenu.h"

#include <cstring>

namespace {

// Source indices of the engine's list: 0 none, 1 ModWhl, 2 PitchW, 3 Breath, 4 Xpress, 5 Gate,
// 6 Velocity, 7 Pressure, 8 KeyFollow, 9 KeyFollow2, 10 Alternate, 11 Random, 12 StackVoice,
// 13..16 Env1..4, 17..19 LFO1 Tri/Sqr/Rnd, 20..22 LFO2 Tri/Sqr/Rnd, 23..24 Ramp1..2,
// 25..26 MMap1..2, 27..28 CV1..2.
constexpr const char* kItems[] = {
    "default", "-",                                     //
    "1", "2", "3", "4", "7", "-",                       // performance controllers
    "5", "6", "8", "9", "-",                            // per-note values
    "13", "14", "15", "16", "-",                        // envelopes
    "17", "18", "19", "20", "21", "22", "-",            // LFOs
    "23", "24", "25", "26", "-",                        // ramps and mappers
    "27", "28", "-",                                    // CV
    "10", "11", "12",                                   // voice values
};

const std::vector<std::int32_t>* lookup(const char* product) {
    static const std::vector<std::int32_t> sources = AM_modulationMenuSources(Korvane_modulationMenu());
    return product && std::strcmp(product, "Korvane") == 0 ? &sources : nullptr;
}

} // namespace

const AM_ModulationMenuTexts& Korvane_modulationMenu() {
    static const AM_ModulationMenuTexts menu{kItems, static_cast<std::int32_t>(sizeof kItems / sizeof kItems[0])};
    return menu;
}

void Korvane_installModulationMenu() { AM_setModulationMenuLookup(&lookup); }
