// A client that shows one group of a master palette inside a second palette. It keeps copies of
// the master's items of that group (made when attached) whose visible, enabled and selected states
// follow the master's at every layout; its clicks go to the master's first client under the
// master's identifiers. Owned by the master palette; not a control. Editor thread only.
#pragma once

#include "patching/iPaletteClient.h"

#include <cstdint>

class PaletteSatellite : public iPaletteClient {
public:
    PaletteSatellite() = default;
    ~PaletteSatellite() override = default;

    bool isSavedAsClient() const override { return false; }
    void updateItems() override;
    void itemClicked(int32_t identifier, int32_t value) override;
    const char* getClientName() const override { return name; }

    // Copies group g of master's items and connects to target.
    void attach(AM_View_Palette* master, int32_t group, const char* groupName, AM_View_Palette* target);

    AM_View_Palette* getMaster() const { return master; }
    int32_t getGroup() const { return group; }
    const std::vector<PaletteItem>& getOwnItems() const { return items; }

private:
    AM_View_Palette* master = nullptr; // owns this satellite
    int32_t group = -1;
    char name[32] = {};
};
