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

// A menu as its items' texts, in menu order: a source index in decimal, "-" for a separator or
// "default" for the selector's own default source.
struct AM_ModulationMenuTexts {
    const char* const* items = nullptr;
    std::int32_t count = 0;
};

// The source index of an item: its decimal number; -1 for a separator, "default" or any other text.
std::int32_t AM_modulationMenuSource(const char* item);
// Every item's source index in menu order (-1 where an item names no fixed source).
std::vector<std::int32_t> AM_modulationMenuSources(const AM_ModulationMenuTexts& menu);
