// The installed lookup of a product's modulation menu, and the parse of menu item texts into source
// indices (-1 for separators and "default").
#include "engine/AM_ModulationMenu.h"

#include <atomic>

namespace {
std::atomic<AM_ModulationMenuLookup> installed{nullptr};
}

void AM_setModulationMenuLookup(AM_ModulationMenuLookup lookup) {
    installed.store(lookup, std::memory_order_release);
}

const std::vector<std::int32_t>* AM_findModulationMenu(const char* product) {
    const AM_ModulationMenuLookup lookup = installed.load(std::memory_order_acquire);
    return lookup ? lookup(product) : nullptr;
}

std::int32_t AM_modulationMenuSource(const char* item) {
    if (!item || *item < '0' || *item > '9') return -1;
    std::int32_t value = 0;
    for (const char* c = item; *c; ++c) {
        if (*c < '0' || *c > '9' || value > 100000) return -1;
        value = value * 10 + (*c - '0');
    }
    return value;
}

std::vector<std::int32_t> AM_modulationMenuSources(const AM_ModulationMenuTexts& menu) {
    std::vector<std::int32_t> out;
    for (std::int32_t i = 0; menu.items && i < menu.count; ++i)
        out.push_back(AM_modulationMenuSource(menu.items[i]));
    return out;
}
