// The product's modulation menu: the engine's sources grouped for the source menus of jacks and
// displays and for MIDI controllers that move a source selector.
#pragma once

#include "engine/AM_ModulationMenu.h"

// The items in menu order: "default", then groups of source indices parted by "-".
const AM_ModulationMenuTexts& Korvane_modulationMenu();
// Installs the menu as the engine's lookup for the product "Korvane". Safe to call again.
void Korvane_installModulationMenu();
