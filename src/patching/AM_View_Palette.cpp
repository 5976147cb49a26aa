// The palette control's setup and clients: connecting and dropping clients, moving a group to another
// palette, finding items and the saved per-item customisations; layout, paint and input are apart.
#include "patching/AM_View_Palette.h"

#include "foundation/AM_Log.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_ViewProperty.h"
#include "patching/AM_PaletteSatellite.h"
#include "patching/iPaletteClient.h"

#include <cstdio>
#include <cstring>

namespace {

// Connects a palette to the clients that supply its items and keeps both ends of each link in
// step: the slot in clients and the client's own palette pointer. The item list points into the
// first client's items, so disconnecting a client or filling slot 0 drops the list and everything
// derived from it. Groups can be shown in another palette through satellites, which this palette
// owns. Saved scripts restore clients, satellites and per-item settings by name; the item settings
// are kept by identifier in customisations, apart from the items themselves.
constexpr char kPaletteColours[8][32] = {"Background",     "Border",     "HeaderBack", "CellBack",
                                         "CellBackSelect", "HeaderText", "CellText",   "CellTextSelect"};
// "CellSelectMiddl" is the slot's name as saved scripts spell it (15 characters).
constexpr char kPaletteGraphics[11][32] = {
    "PaletteBackground", "GroupLeft",      "GroupMiddle",     "GroupRight",      "CellLeft", "CellMiddle",
    "CellRight",         "CellSelectLeft", "CellSelectMiddl", "CellSelectRight", "ArrowDown"};

const char* paletteNameOf(const AM_View_Palette* palette) {
    return palette ? palette->getName() : "NULL";
}

} // namespace

AM_View_Palette::AM_View_Palette(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
    // The 8 and 11 are the lengths of the two name tables above and must change together with
    // them.
    setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 8, kPaletteColours, 11, kPaletteGraphics, true);
    setInstanceName(kTypeName);
    setFactory(&AM_createControl<AM_View_Palette>);
}

AM_View_Palette::~AM_View_Palette() {
    // Clients can outlive the palette, so their pointers back to it are cleared here. A client
    // that already names another palette keeps that pointer.
    for (iPaletteClient*& client : clients) {
        if (!client) continue;
        AM_printMessage("disConnect!");
        if (client->palette == this) {
            AM_printMessage("Palette %s -> NULL", name);
            client->palette = nullptr;
        }
        client = nullptr;
    }
    items.clear();
    hovered = nullptr;
    // Each satellite disconnects from the palette that shows it, which drops its pointers.
    satellites.clear();
    if (viewMan) viewMan->removeFromZLayers(this);
}

// ---------------------------------------------------------------- clients

int AM_View_Palette::findClientSlot(const iPaletteClient* client) const {
    // A null client must not match, or it would be found in the first empty slot.
    for (int i = 0; i < kClientSlots; ++i)
        if (client && clients[i] == client) return i;
    return -1;
}

// Resets all state tied to the current list: the hovered pointer, the armed index and a drag image
// still on show would otherwise refer to items that are gone. Clearing laidOut marks the layout as
// out of date.
void AM_View_Palette::dropItems() {
    items.clear();
    groupHeads.clear();
    hovered = nullptr;
    armed = -1;
    dragArmed = false;
    if (dragImageShown) startOrEndDragImage(false);
    laidOut = false;
}

// client must not be null, because null equals an empty slot and the match is dereferenced. The
// loop goes through all slots instead of stopping at the first match. Repainting is left to the
// callers.
void AM_View_Palette::disconnectSlots(iPaletteClient* client) {
    for (int i = 0; i < kClientSlots; ++i) {
        if (clients[i] != client) continue;
        AM_printMessage("disConnect!");
        if (client->palette == this) {
            AM_printMessage("Palette %s -> NULL", name);
            client->palette = nullptr;
        }
        clients[i] = nullptr;
        // The list points into the first client's items: it must go with any change of clients.
        dropItems();
    }
}

void AM_View_Palette::clientGone(iPaletteClient* client) {
    disconnectSlots(client);
    invalidate();
}

void AM_View_Palette::connectClient(AM_View_Palette* palette, iPaletteClient* client, bool on) {
    if (!palette || !client) return;
    // Dropping the client first keeps it from taking two slots and lets a full palette reconnect
    // one of its own. A client in slot 1 moves to slot 0 if that is free.
    palette->disconnectSlots(client);
    if (!on) {
        palette->invalidate();
        return;
    }
    int slot = -1;
    for (int i = 0; i < kClientSlots && slot < 0; ++i)
        if (!palette->clients[i]) slot = i;
    // With all slots taken the call ends before the client's link to another palette is touched,
    // so that link stays intact.
    if (slot < 0) return;
    if (client->palette)
        AM_printMessage("inConnect! %s", paletteNameOf(palette));
    else
        AM_printMessage("inConnect nullptr");
    // The old palette must let go before client->palette is overwritten, since that field is the
    // only way used here to find it.
    if (AM_View_Palette* other = client->palette; other && other != palette) {
        AM_printMessage("disconnecting %s", other->getName());
        other->disconnectSlots(client);
        other->invalidate();
    }
    client->palette = palette;
    palette->clients[slot] = client;
    // A new first client supplies the list; a later one changes nothing but is laid out alike.
    if (slot == 0) palette->dropItems();
    palette->setupItems();
    palette->invalidate();
}

// ---------------------------------------------------------------- satellites

void AM_View_Palette::moveGroupToPalette(int32_t group, AM_View_Palette* target) {
    // A group can have one satellite at most; a second request is logged and ignored.
    for (const auto& satellite : satellites)
        if (satellite->getGroup() == group) {
            AM_printMessage("Group already satellited");
            return;
        }
    const PaletteItem* heading = nullptr;
    for (const PaletteItem* item : items)
        if (item->kind == PaletteItem::kGroupHead && item->group == group) heading = item;
    // The heading must already be in items, so a call made before the list has been set up does
    // nothing.
    if (!heading || !target) return;
    satellites.push_back(std::make_unique<PaletteSatellite>());
    // The satellite is attached only once satellites owns it, and it takes its title from the
    // group's heading.
    satellites.back()->attach(this, group, heading->label, target);
}

PaletteItem* AM_View_Palette::findItem(int32_t identifier) const {
    // Group headings share the list with the cells but are passed over, so a heading's identifier
    // can never be returned as an item.
    for (PaletteItem* item : items)
        if (item->kind != PaletteItem::kGroupHead && item->identifier == identifier) return item;
    return nullptr;
}

// ---------------------------------------------------------------- settings and script

int AM_View_Palette::listProperties(AM_ViewProperty* out, int capacity) {
    // All or nothing: exactly 19 entries are written below, so this number must grow with each
    // entry added.
    if (capacity < 19) return 0;
    Settings& s = config;
    int n = 0;
    // The entries hold addresses of fields in config, so they must not be used after the palette
    // is gone.
    out[n++] = AM_ViewProperty::makeOnOff("Vertical", &s.vertical, true);
    out[n++] = AM_ViewProperty::makeOnOff("Show Headings", &s.showHeadings, true);
    out[n++] = AM_ViewProperty::makeFloat("Heading Height", &s.headingHeight, 10.0f, 30.0f, 20.0f, 1.0f);
    out[n++] = AM_ViewProperty::makeFloat("Heading Font Size", &s.headingFontSize, 6.0f, 20.0f, 12.0f, 1.0f);
    out[n++] = AM_ViewProperty::makeFloat("Menu Font Size", &s.menuFontSize, 6.0f, 20.0f, 10.0f, 1.0f);
    out[n++] = AM_ViewProperty::makeFloat("Label Font Size", &s.labelFontSize, 6.0f, 20.0f, 8.0f, 1.0f);
    out[n++] = AM_ViewProperty::makeFloat("Label Inset X", &s.labelInsetX, 0.0f, 20.0f, 4.0f, 1.0f);
    out[n++] = AM_ViewProperty::makeFloat("Label Inset Y", &s.labelInsetY, 0.0f, 20.0f, 4.0f, 1.0f);
    out[n++] = AM_ViewProperty::makeFloat("Integer Font Size", &s.integerFontSize, 6.0f, 20.0f, 12.0f, 1.0f);
    out[n++] =
        AM_ViewProperty::makeFloat("Integer Label Offset", &s.integerLabelOffset, 0.0f, 20.0f, 10.0f, 1.0f);
    out[n++] = AM_ViewProperty::makeInt("Default Cell Span X", &s.defaultSpanX, 1.0f, 8.0f, 1.0f);
    out[n++] = AM_ViewProperty::makeInt("Default Cell Span Y", &s.defaultSpanY, 1.0f, 8.0f, 1.0f);
    out[n++] = AM_ViewProperty::makeFloat("Cell Width", &s.cellWidth, 10.0f, 50.0f, 20.0f, 1.0f);
    out[n++] = AM_ViewProperty::makeFloat("Cell Height", &s.cellHeight, 10.0f, 50.0f, 20.0f, 1.0f);
    out[n++] = AM_ViewProperty::makeFloat("Arrow Size", &s.arrowSize, 5.0f, 50.0f, 10.0f, 1.0f);
    out[n++] = AM_ViewProperty::makeFloat("Margin X", &s.marginX, 0.0f, 5.0f, 2.0f, 0.1f);
    out[n++] = AM_ViewProperty::makeFloat("Margin Y", &s.marginY, 0.0f, 5.0f, 1.0f, 0.1f);
    out[n++] = AM_ViewProperty::makeFloat("Unselected Icon Alpha", &s.unselectedIconAlpha, 0.0f, 100.0f,
                                          50.0f, 1.0f);
    out[n++] = AM_ViewProperty::makeText("GraphicsPrefix", s.graphicsPrefix, sizeof s.graphicsPrefix);
    return n;
}

void AM_View_Palette::writeProperties(std::FILE* file) {
    AM_ViewControl::writeProperties(file);
    if (!file) return;
    // The slot number is written as the id, but readProperty() ignores it and takes the first free
    // slot. Saved clients from slots 0 and 2 come back to an empty palette in slots 0 and 1.
    for (int n = 0; n < kClientSlots; ++n)
        if (clients[n] && clients[n]->isSavedAsClient())
            std::fprintf(file, "\nPROPERTY control='%s' name='client' id='%d' value='%s'", name, n,
                         clients[n]->getClientName());
    // Here the id is the group and the value names the palette showing it, which is how
    // readProperty() hands them to moveGroupToPalette().
    for (const auto& satellite : satellites)
        if (AM_View_Palette* shown = satellite->getPalette())
            std::fprintf(file, "\nPROPERTY control='%s' name='satellite' id='%d' value='%s'", name,
                         static_cast<int>(satellite->getGroup()), shown->getName());
    using namespace AM_PaletteItemNames;
    auto nameIn = [](const char* const* table, int count, int32_t v) {
        return v >= 0 && v < count ? table[v] : "Default";
    };
    // 0 is the default and is not written, so a script holds only what differs from it. A value
    // outside its name table is written as "Default".
    for (const PaletteItem* item : items) {
        const int id = static_cast<int>(item->identifier);
        if (item->column != 0)
            std::fprintf(file, "\nPROPERTY control='%s' name='column' id='%d' value='%s'", name, id,
                         nameIn(kDimensions, kDimensionCount, item->column));
        if (item->row != 0)
            std::fprintf(file, "\nPROPERTY control='%s' name='row' id='%d' value='%s'", name, id,
                         nameIn(kDimensions, kDimensionCount, item->row));
        if (item->showLabel != 0)
            std::fprintf(file, "\nPROPERTY control='%s' name='showLabel' id='%d' value='%s'", name, id,
                         nameIn(kLabelPlaces, kLabelPlaceCount, item->showLabel));
        if (item->valueAlign != 0)
            std::fprintf(file, "\nPROPERTY control='%s' name='valueAlign' id='%d' value='%s'", name, id,
                         nameIn(kAligns, kAlignCount, item->valueAlign));
    }
}

// Keeps one entry per identifier, so separate script lines for the column and row of one item end
// up in the same entry. Use the returned reference at once, as a later call may add to the list.
PaletteItem& AM_View_Palette::customisationFor(int32_t identifier) {
    for (PaletteItem& c : customisations)
        if (c.identifier == identifier) return c;
    customisations.emplace_back();
    customisations.back().identifier = identifier;
    customisations.back().iconPhase = 1.0f;
    return customisations.back();
}

void AM_View_Palette::readProperty(const char* propertyName, int32_t id, const char* value) {
    using namespace AM_PaletteItemNames;
    if (!propertyName) return;
    const auto* root = viewMan ? viewMan->getRootControl() : nullptr;
    if (std::strcmp(propertyName, "client") == 0 && value && root) {
        // The name is searched from the root control down, so the client must already exist when
        // its line is read. A successful connection returns early and does not reach the base
        // class.
        if (AM_GuiObject* found = AM_GuiObject::findDescendantByName(const_cast<AM_Tree*>(root), value)) {
            if (auto* client = dynamic_cast<iPaletteClient*>(found)) {
                connectClient(this, client, true);
                return;
            }
            AM_printMessage("NULL -> iPaletteClient* client = dynamic_cast<iPaletteClient*>( inClient );");
        }
    } else if (std::strcmp(propertyName, "satellite") == 0 && value && root) {
        if (AM_GuiObject* found = AM_GuiObject::findDescendantByName(const_cast<AM_Tree*>(root), value)) {
            if (auto* target = dynamic_cast<AM_View_Palette*>(found)) {
                // Needs the group's heading in items, so the client lines must come before the
                // satellite lines. writeProperties() keeps that order, and connectClient() sets
                // the items up in between.
                moveGroupToPalette(id, target);
                return;
            }
            AM_printMessage(
                "NULL -> AM_View_Palette* satellite = dynamic_cast<AM_View_Palette*>( inSatellite )");
        }
    } else if (std::strcmp(propertyName, "column") == 0) {
        const int k = find(kDimensions, kDimensionCount, value);
        // A name missing from the table gives a negative index and leaves any earlier setting as
        // it was.
        if (k >= 0) {
            customisationFor(id).column = k;
            customisationsPending = true;
        }
    } else if (std::strcmp(propertyName, "row") == 0) {
        const int k = find(kDimensions, kDimensionCount, value);
        if (k >= 0) {
            AM_printMessage("PaletteItem::Dimension %d %s", k, value);
            customisationFor(id).row = k;
            customisationsPending = true;
        } else {
            AM_printMessage("%s not a PaletteItem::Dimension", value ? value : "");
        }
    } else if (std::strcmp(propertyName, "showLabel") == 0) {
        const int k = find(kLabelPlaces, kLabelPlaceCount, value);
        if (k >= 0) {
            customisationFor(id).showLabel = k;
            customisationsPending = true;
        }
    } else if (std::strcmp(propertyName, "valueAlign") == 0) {
        const int k = find(kAligns, kAlignCount, value);
        if (k >= 0) {
            customisationFor(id).valueAlign = k;
            customisationsPending = true;
        }
    }
    // Item settings arrive here too after being stored, as do clients and satellites whose name
    // led to no usable control.
    AM_ViewControl::readProperty(propertyName, id, value);
}
