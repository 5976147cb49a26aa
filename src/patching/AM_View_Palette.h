// The palette: a grid of small cells (icon, label, value) in titled groups, laid out to the
// control's width, animated, and turning clicks, wheel turns and drags on a cell into calls on its
// client (iPaletteClient). It does not know what the cells mean.
//
// How the parts fit. Up to 8 clients can be connected; only the one in the first slot supplies the
// items and hears the item calls, the others are only listed and saved. The palette keeps pointers
// into that client's items and drops them whenever a client disconnects or dies, so that the next
// layout rebuilds the list from whatever client is first then. A PaletteSatellite is a client that
// shows one group of another palette. Cell settings edited in the layout editor are saved as item
// lines and come back as customisations applied at the next layout.
//
// Files: AM_View_Palette.cpp (construction, clients, satellites, script), AM_View_PaletteLayout.cpp
// (setupItems, animation), AM_View_PalettePaint.cpp (painting), AM_View_PaletteInput.cpp (pointer,
// menus, edit menu). Editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"
#include "patching/AM_PaletteItem.h"

#include <cstdint>
#include <memory>
#include <vector>

class iPaletteClient;
class PaletteSatellite;

class AM_View_Palette : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "Palette";
    static constexpr int kClientSlots = 8;
    static constexpr int32_t kZLayerPriority = 101;
    static constexpr float kDragSize = 32.0f, kDragAcceptedSize = 40.0f;
    // Edit-menu command families: 5 the palette's own entries, 16 the client list.
    static constexpr uint32_t kCommandOwn = 5, kCommandClient = 16;
    // Entries of family 5: the high 16 bits are one of these bases plus an index.
    static constexpr uint32_t kOwnLabel = 0x100, kOwnAlign = 0x200, kOwnSpanColumns = 0x300,
                              kOwnSpanRows = 0x400, kOwnShowGroup = 0x500, kOwnMoveGroup = 0x600;
    enum ColourSlot : int {
        kBackground = 0,
        kBorder,
        kHeaderBack,
        kCellBack,
        kCellBackSelect,
        kHeaderText,
        kCellText,
        kCellTextSelect
    };
    enum GraphicSlot : int { kGraphicBackground = 0, kGraphicArrowDown = 10 };

    // The inspector settings, in list order.
    struct Settings {
        bool vertical = true; // saved, read by no layout rule
        bool showHeadings = true;
        float headingHeight = 20.0f, headingFontSize = 12.0f, menuFontSize = 10.0f, labelFontSize = 8.0f;
        float labelInsetX = 4.0f, labelInsetY = 4.0f, integerFontSize = 12.0f, integerLabelOffset = 10.0f;
        int32_t defaultSpanX = 1, defaultSpanY = 1;
        float cellWidth = 20.0f, cellHeight = 20.0f, arrowSize = 10.0f, marginX = 2.0f, marginY = 1.0f;
        float unselectedIconAlpha = 50.0f;
        char graphicsPrefix[33] = "Palette_";
    };

    explicit AM_View_Palette(AM_IViewMan* manager, const AM_Rect& rect = {0.0f, 0.0f, 24.0f, 103.0f});
    ~AM_View_Palette() override;
    const char* getTypeName() const override { return kTypeName; }

    // ---- clients and satellites ----
    // Connect (on) takes the first free slot, moving the client off another palette; off clears
    // every slot holding it. Either drops the item list when the first slot was involved.
    static void connectClient(AM_View_Palette* palette, iPaletteClient* client, bool on);
    // Shows group of this palette in target through a new satellite; a second one is refused.
    void moveGroupToPalette(int32_t group, AM_View_Palette* target);
    // A client's destructor: forget it everywhere in this palette.
    void clientGone(iPaletteClient* client);
    iPaletteClient* getClient(int slot) const {
        return slot >= 0 && slot < kClientSlots ? clients[slot] : nullptr;
    }
    int findClientSlot(const iPaletteClient* client) const;
    const std::vector<std::unique_ptr<PaletteSatellite>>& getSatellites() const { return satellites; }

    // ---- layout and animation ----
    // Collects the items from the first client (or refreshes the ones held) and lays them out.
    void setupItems();
    // One animation step; true when anything moved or faded.
    bool animate();
    void timer() override;
    const std::vector<PaletteItem*>& getItems() const { return items; }
    PaletteItem* findItem(int32_t identifier) const;
    uint32_t getGroupMask() const { return groupMask; }
    void setGroupMask(uint32_t mask) { groupMask = mask; }
    int columnCount() const;
    Settings& settings() { return config; }

    // ---- pointer ----
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    bool mouseEntered(float x, float y) override;
    void mouseMoved(float x, float y) override;
    void mouseExited() override;
    // The index in getItems() of the item drawn at the point; -1 when none.
    int hitTest(float x, float y) const;
    const AM_Rect& getDragRect() const { return dragRect; }
    bool isDragImageShown() const { return dragImageShown; }
    PaletteItem* getHoveredItem() const { return hovered; }

    // ---- edit mode ----
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;

    // ---- drawing ----
    void paint(AM_Context& context) override;
    // The drag image while the palette is in the z-layer list.
    void paintInZLayer(AM_Context& context) override;
    // While the drag image is shown the z-layer pass paints and repaints its rectangle, which may
    // lie far outside the palette.
    void copyBounds(AM_Rect* out) const override {
        if (out) *out = dragImageShown ? dragRect : bounds;
    }
    int32_t getZLayer() const override { return kZLayerPriority; }

    // ---- script ----
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;
    // Customisations read from the script, keyed by identifier.
    const std::vector<PaletteItem>& getCustomisations() const { return customisations; }
    bool areCustomisationsPending() const { return customisationsPending; }

private:
    friend class PaletteSatellite;
    // Forgets every pointer into the first client's items.
    void dropItems();
    void disconnectSlots(iPaletteClient* client);
    void buildItemList();
    void applyCustomisation(PaletteItem& item, const PaletteItem& custom) const;
    PaletteItem& customisationFor(int32_t identifier);
    std::vector<PaletteItem*> collectFoldSet(int index) const;
    void showChoiceMenu(int index, float x, float y);
    void showFoldMenu(int index, float x, float y);
    void startOrEndDragImage(bool show);
    iPaletteClient* firstClient() const { return clients[0]; }
    void paintHeading(AM_Context& context, const PaletteItem& item);
    void paintCell(AM_Context& context, PaletteItem& item);
    AM_Colour* textColour(bool selected) const;

    Settings config;
    iPaletteClient* clients[kClientSlots] = {};
    std::vector<PaletteItem*> items;
    std::vector<std::unique_ptr<PaletteItem>> groupHeads;
    std::vector<PaletteItem> customisations;
    bool customisationsPending = false;
    std::vector<std::unique_ptr<PaletteSatellite>> satellites;
    uint32_t groupMask = 0xffffffffu;
    bool laidOut = false;
    AM_Rect layoutBounds;
    PaletteItem* hovered = nullptr;
    int armed = -1;
    float pressPointX = 0.0f, pressPointY = 0.0f, lastPointerY = 0.0f;
    bool dragArmed = false, dragImageShown = false;
    AM_Rect dragRect;
    int32_t moveGroup = -1;
};
