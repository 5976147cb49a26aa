// The colour and gradient editor of the layout editor: shows one named colour of the theme (the
// edit colour), feeds its components to sliders, offers a palette of all theme colours to pick
// from (as that palette's client), creates, duplicates and renames colours and gradients, and
// hands a chosen colour back to the control that asked for it (messages 107 and 108).
//
// Edits change the view manager's shared AM_Colour objects in place, so every control using a
// colour shows the change at its next paint. In main-editor mode the view also lays out its editor:
// one square per gradient stop, five value fields per stop and the colour palette beside them.
//
// Files: AM_View_ColourView.cpp (construction, palette items, messages, painting, script),
// AM_View_ColourViewEditor.cpp (selection, sliders, the palette, menus). Editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"
#include "patching/iPaletteClient.h"

#include <cstdint>
#include <memory>
#include <vector>

class AM_ColourSwatch;
namespace AM_Menu {
class Menu;
}

class AM_View_ColourView : public AM_ViewControl, public iPaletteClient {
public:
    static constexpr const char* kTypeName = "ColourView";
    static constexpr int32_t kFirstColourItem = 100, kColourCells = 256, kFilterCount = 7;
    static constexpr int32_t kMsgColourOffer = 57, kMsgSelectColour = 107;
    static constexpr int kMaxStopRows = 16, kSlidersPerStop = 5;
    // Command families: 5 the view's own edit entries, 18 a colour offered by message 57.
    static constexpr uint32_t kCommandMainEditor = 5u | (1u << 16), kCommandOfferedColour = 18;
    enum Filter : int32_t { kEditable = 0, kFull, kAlpha, kSingle, kGradient, kMini, kLabels };
    enum Port : int { kPortRed = 0, kPortGreen, kPortBlue, kPortAlpha };

    explicit AM_View_ColourView(AM_IViewMan* manager, const AM_Rect& rect = {0.0f, 0.0f, 100.0f, 100.0f});
    ~AM_View_ColourView() override;
    const char* getTypeName() const override { return kTypeName; }

    // ---- palette client ----
    void updateItems() override;
    void itemClicked(int32_t identifier, int32_t value) override;

    // ---- control ----
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void listenerValueChanged(int n, const void* value) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;

    // ---- editing ----
    // None makes a new opaque black colour of the view manager first.
    void setEditColour(AM_Colour* colour);
    // The colour becomes the edit colour: label, HSV, sliders, palette, the other views, the listener.
    void selectColour(AM_Colour* colour);
    // The same without refreshing the palette (a choice from the view's own menu).
    void adoptColour(AM_Colour* colour);
    void updateSliders();
    void createColourPalette(float x, float y, float w, float h);
    // The colour menu the view opens on a press.
    AM_Menu::Menu buildColourMenu();
    // The checkable "MainEditor" entry.
    void addMenuOptions(AM_Menu::Menu& menu);

    AM_Colour* getEditColour() const { return editColour; }
    bool isHsvMode() const { return hsvMode; }
    bool isMainEditor() const { return mainEditor; }
    void setMainEditor(bool on) { mainEditor = on; }
    bool getFilter(int32_t f) const { return f >= 0 && f < kFilterCount ? filters[f] : false; }
    AM_ViewControl* getColourListener() const { return listener; }
    int32_t getListenerSlot() const { return listenerSlot; }

private:
    enum class Selecting { kFull, kNoPalette };
    void select(AM_Colour* colour, Selecting how);
    void recomputeHsv(AM_Colour* colour);
    void publishColourHint();
    bool redPortConnected() const { return getExtPortConnection(kPortRed) != nullptr; }
    AM_Colour* colourAfter(AM_Colour* colour, int direction);
    static bool mayEdit(const AM_Colour* colour);

    AM_Colour* editColour = nullptr; // the view manager's
    AM_ViewControl* listener = nullptr;
    int32_t listenerSlot = 0;
    bool hsvMode = false;
    bool mainEditor = false;
    // Editable, Full, Alpha, Single, Gradient, Mini (big cells off), Labels.
    bool filters[kFilterCount] = {false, false, false, false, false, false, true};
    std::vector<std::unique_ptr<AM_ColourSwatch>> swatches; // one per colour cell, made on first use
    char renameBuffer[33] = {};
    AM_Colour* renamed = nullptr;
};
