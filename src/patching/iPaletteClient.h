// What a control implements to fill a palette (AM_View_Palette) with cells: the spline editor's
// tool box and the colour view's colour list are clients.
//
// The contract:
// - The client owns `items` and `names` and fills them (typically in its constructor) before it
//   is connected. Item `group` g refers to names[g].
// - While a palette is connected (`palette` set), the palette holds pointers into `items`: the
//   client must not add, remove or move items then. To change the set, disconnect, change it and
//   connect again; the palette rebuilds its list from the client in its first slot.
// - updateItems brings the states of the items up to date in place (visible, enabled, selected,
//   foldShown, value, minimum, maximum, label, spans, icon, drag fields) whenever the palette lays
//   out. After changing states on its own, the client calls palette->setupItems() and asks the
//   palette to redraw.
// - itemClicked hears every user choice on a cell: Button and Toggle the new selected state (1 or
//   0), Choice the chosen index, Choice and Integer wheel or drag steps the new value, a fold-out
//   choice 1.
// Destroying a client disconnects it from its palette. Editor thread only.
#pragma once

#include "patching/AM_PaletteItem.h"

#include <cstdint>
#include <string>
#include <vector>

class AM_View_Palette;

class iPaletteClient {
public:
    iPaletteClient() = default;
    iPaletteClient(const iPaletteClient&) = delete;
    iPaletteClient& operator=(const iPaletteClient&) = delete;
    // Disconnects from the palette, which then drops its pointers into the items.
    virtual ~iPaletteClient();

    // The palette writes a "client" script line only for clients that answer true.
    virtual bool isSavedAsClient() const { return true; }
    virtual void updateItems() = 0;
    // updateItems, then the items.
    virtual std::vector<PaletteItem>& rebuildItems();
    virtual void itemClicked(int32_t identifier, int32_t value) = 0;
    // Not called by the palette: the client's own menus may ask it.
    virtual bool isItemEnabled(int32_t identifier, int32_t value) {
        (void)identifier, (void)value;
        return true;
    }
    virtual const std::vector<std::string>& getNames() { return names; }
    virtual AM_View_Palette* getPalette() const { return palette; }
    // The name the palette writes and lists the client under; the control's name for controls.
    virtual const char* getClientName() const;

protected:
    friend class AM_View_Palette;
    AM_View_Palette* palette = nullptr; // set and cleared by AM_View_Palette::connectClient
    std::vector<PaletteItem> items;
    std::vector<std::string> names;
};
