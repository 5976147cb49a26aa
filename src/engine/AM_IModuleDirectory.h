// What the effect grid asks of the engine's module records and of the parameter manager. The
// engine root implements it; without one, the grid answers from its own children and skips the
// modulation-usage rebuild.
#pragma once

#include "params/AM_AudioObject.h"

#include <cstdint>

class AM_IModuleDirectory {
public:
    virtual ~AM_IModuleDirectory() = default;
    // The module row of a module index; false when there is none. A row with rowMark 1 holds
    // alternative names, zero-separated and ended by an empty one.
    virtual bool getModuleInfo(std::int32_t moduleIndex, AM_ModuleRow& out) = 0;
    // The row of the module with this short name (or one of its alternative names).
    virtual bool findModuleInfo(const char* shortName, AM_ModuleRow& out) = 0;
    // The parameter manager rebuilds its modulation usage bits.
    virtual void recomputeModUsage(bool resetUnused) = 0;
};
