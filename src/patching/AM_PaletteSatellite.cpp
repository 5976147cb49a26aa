// A client that shows one group of a master palette inside a second palette: copying the group's
// items, following the master's states at each layout and passing clicks back to the master.
#include "patching/AM_PaletteSatellite.h"

#include "foundation/AM_Log.h"
#include "patching/AM_View_Palette.h"

#include <cstdio>

void PaletteSatellite::attach(AM_View_Palette* masterPalette, int32_t groupIndex, const char* groupName,
                              AM_View_Palette* target) {
    master = masterPalette;
    group = groupIndex;
    std::snprintf(name, sizeof name, "%s", groupName ? groupName : "");
    // The copies are made once; the client must not grow the list while a palette points into it.
    items.clear();
    const std::vector<PaletteItem*> masterItems = master->getItems();
    for (const PaletteItem* item : masterItems)
        if (item->group == group && item->kind != PaletteItem::kGroupHead) {
            items.push_back(*item);
            items.back().group = 0;
            items.back().icon = item->icon;
        }
    names.clear();
    names.emplace_back(name);
    AM_View_Palette::connectClient(target, this, true);
}

void PaletteSatellite::updateItems() {
    if (!master) return;
    if (iPaletteClient* client = master->getClient(0)) client->updateItems();
    for (PaletteItem& own : items) {
        const PaletteItem* counterpart = master->findItem(own.identifier);
        if (!counterpart) continue;
        AM_printMessage("Updating %s with %s", own.label, counterpart->label);
        own.visible = counterpart->visible;
        own.enabled = counterpart->enabled;
        own.selected = counterpart->selected;
    }
}

void PaletteSatellite::itemClicked(int32_t identifier, int32_t value) {
    if (master)
        if (iPaletteClient* client = master->getClient(0)) client->itemClicked(identifier, value);
    if (palette) {
        palette->setupItems();
        palette->invalidate();
    }
}
