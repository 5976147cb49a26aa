#include "engine/AM_ModulationMenu.h"

#include <atomic>

namespace {
std::atomic<AM_ModulationMenuLookup> installed{nullptr};
}

void AM_setModulationMenuLookup(AM_ModulationMenuLookup lookup) { installed.store(lookup, std::memory_order_release); }

const std::vector<std::int32_t>* AM_findModulationMenu(const char* product) {
    const AM_ModulationMenuLookup lookup = installed.load(std::memory_order_acquire);
    return lookup ? lookup(product) : nullptr;
}
