// One sound of the factory bank as the generator builds it: where it goes, what the browser shows
// of it, and the parameter settings and effect chain that make it from the start-up sound.
#pragma once

#include <string>
#include <vector>

namespace kbank {

struct FactoryPatch {
    const char* folder;      // category folder under the bank's root
    const char* name;        // file stem
    const char* categories;  // meta "Categories", e.g. "Bass: Sub Bass"
    const char* features;    // meta "Features"
    const char* character;   // meta "Character"
    const char* description; // meta "Description"
    const char* usage;       // meta "Usage"
    std::string settings;    // "Module.Param=value" by module and parameter short name, blank-separated
    const char* effects;     // effect modules in chain order, blank-separated ("" for none)
};

inline constexpr const char* kBankName = "Korvane Factory";
inline constexpr const char* kAuthor = "Korvane";

const std::vector<FactoryPatch>& factoryPatches();

} // namespace kbank
