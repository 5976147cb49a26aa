// The product's modulation menu: the source indices a source selector offers, in menu order, from
// the name table "ModulationMenu" of the product. The editor's name tables supply it; until one
// is installed there is no menu and MIDI controllers move selectors over their plain range.
#pragma once

#include <cstdint>
#include <vector>

// Returns the menu of product, nullptr when there is none. Any thread; the table is read-only.
using AM_ModulationMenuLookup = const std::vector<std::int32_t>* (*)(const char* product);

void AM_setModulationMenuLookup(AM_ModulationMenuLookup lookup);
const std::vector<std::int32_t>* AM_findModulationMenu(const char* product);
