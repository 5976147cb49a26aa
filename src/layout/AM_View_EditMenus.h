// The edit-mode value field of the inspector: one field that edits an integer, a colour slot, a
// colour component, a graphic slot, a parameter port, a text, a layer or a property of another
// control (its owner). The layout editor's inspector panes and the colour editor's component
// sliders are built from these fields and bind them at run time.
//
// Fields point at their owners and targets without owning them. An owner that announces its end
// (message 38) unbinds every field bound to it; an unbound field draws its frame and does nothing.
//
// Files: AM_View_EditMenus.cpp (binding, text, applying, timer, messages, script lines),
// AM_View_EditMenusInput.cpp (clicks, drags, wheel, menus and their commands, palette drops),
// AM_View_EditMenusPaint.cpp (painting).
// Threads: editor thread only.
#pragma once

#include "gui/AM_IEditField.h"
#include "gui/AM_ViewControl.h"
#include "gui/iInternalPaletteDrag.h"
#include "guibase/AM_ViewProperty.h"

class AM_Colour;

class AM_View_EditMenus : public AM_ViewControl, public iInternalPaletteDrag, public AM_IEditField {
public:
    static constexpr const char* kTypeName = "EditMenus";
    // The component a colour-component field edits.
    enum ColourComponent : int {
        kComponentRed = 0,
        kComponentGreen,
        kComponentBlue,
        kComponentAlpha,
        kComponentLocation, // 0..1 shown as 0..255
        kComponentHue,      // 0..360
        kComponentSaturation,
        kComponentValue
    };
    // What the field is bound to (5 is not used).
    enum Mode : int {
        k_EditmenuMode_Integer = 0,
        k_EditmenuMode_ColourSlot = 1,
        k_EditmenuMode_GraphicSlot = 2,
        k_EditmenuMode_ParameterPort = 3,
        k_EditmenuMode_Text = 4,
        k_EditmenuMode_ColourComponent = 6,
        k_EditmenuMode_Layer = 7,
        k_EditmenuMode_Property = 8,
    };
    static constexpr int kModeColourComponent = k_EditmenuMode_ColourComponent;
    // Owner message after every apply: sender the field, pointer the integer target.
    static constexpr int32_t kMsgFieldApplied = 109;
    // Menu commands.
    static constexpr uint32_t kCmdControlSpecific =
        5; // AM_EditMenuCmd_ControlSpecific: copy 1, paste 2, iterate 1
    static constexpr uint32_t kCmdValueName = 27;
    static constexpr int kTextSize = 64;
    static constexpr int kValueNameSize = 32;

    explicit AM_View_EditMenus(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 64.0f, 12.0f});
    ~AM_View_EditMenus() override;
    const char* getTypeName() const override { return kTypeName; }

    // ---- binding: each bind replaces mode and target completely ----
    // Integer properties go on as bindInteger, texts as bindText; the rest is property mode.
    void bindProperty(AM_ViewControl* owner, const AM_ViewProperty& descriptor) override;
    // valueNames: maximum - minimum + 1 names of kValueNameSize bytes, or nullptr.
    void bindInteger(AM_ViewControl* owner, const char* label, int32_t* target,
                     const char (*valueNames)[kValueNameSize], int minimum, int maximum) override;
    void bindColourSlot(AM_ViewControl* owner, int slot) override;
    // Makes the field edit one component of colour for owner; a null colour leaves the field in
    // the colour-component mode with nothing to edit.
    void bindColourComponent(AM_ViewControl* owner, AM_Colour* colour, int component);
    void bindGraphicSlot(AM_ViewControl* owner, int slot) override;
    void bindParameterPort(AM_ViewControl* owner, int port) override;
    virtual void bindLayer(AM_ViewControl* pane, int layer);
    // capacity: the buffer's size in bytes, NUL included.
    void bindText(AM_ViewControl* owner, char* buffer, int capacity, const char* label) override;
    // Forgets owner and targets; the field keeps its mode but edits nothing.
    void unbind() override;

    // Rebuilds the shown text from the target.
    virtual void updateText();
    // Clamps the value and writes it to the target, then tells the owner (message 109).
    virtual void applyValue();
    // One item per value name, minimum..maximum; answers the item number of the current value.
    virtual int32_t addValueNameItems(int32_t menu);

    // ---- control operations ----
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    void timer() override;
    bool handleEditCommand(float x, float y, int32_t menuType, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    void afterClone() override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    // Copies iterate, the alignments, the font size and the text offset.
    void copySettingsTo(AM_View_EditMenus& clone) const;

    // ---- palette drops: only a colour-slot field takes a "Colour" ----
    bool acceptsPaletteDrag(const char* itemKind) const;
    void dropPaletteItem(void* item, const char* itemKind);
    bool acceptsDrop(float x, float y, const char* dragKind) override;
    void drop(float x, float y, void* dragData, const char* dragKind) override;

    // ---- the process-wide colour clipboard of the component fields ----
    static bool hasCopiedColour();
    static void forgetCopiedColour();

    // ---- state ----
    int getMode() const { return mode; }
    AM_ViewControl* getOwner() const { return owner; }
    using AM_ViewControl::getColour;
    AM_Colour* getColour() const { return colour; }
    int getComponent() const { return component; }
    int getIndex() const { return index; }
    int getValue() const { return value; }
    using AM_ViewControl::getValue;
    void setValue(int v) { value = v; }
    int getMinimum() const { return minimum; }
    int getMaximum() const { return maximum; }
    const char* getShownText() const { return shownText; }
    bool getIterate() const { return iterate; }
    const AM_ViewProperty& getProperty() const { return property; }
    float getFontSize() const { return fontSize; }
    void setFontSize(float size) { fontSize = size; }

private:
    // Common start of every bind: the new mode and owner, every target cleared.
    void beginBind(int newMode, AM_ViewControl* newOwner, int newIndex);
    // The timer's work without the visibility test (also run once after a menu closed).
    void timerStep();
    // The component's place 0..range from the colour: round(255 x c), hue truncated degrees.
    int componentFromColour() const;
    float readComponent() const { return colour ? readComponentOf(*colour, component) : 0.0f; }
    void writeComponent(float v) {
        if (colour) writeComponentOf(*colour, component, v);
    }
    static float readComponentOf(const AM_Colour& c, int kind);
    static void writeComponentOf(AM_Colour& c, int kind, float v);
    int componentRange() const { return component == kComponentHue ? 360 : 255; }
    bool isHsvComponent() const { return component >= kComponentHue && component <= kComponentValue; }
    bool hasValueNames() const { return valueNames != nullptr && valueNameCount > 0; }
    // The name shown for the value; nullptr outside minimum..maximum.
    const char* valueNameFor(int v) const;
    void openColourMenu(float x, float y);
    void openGraphicMenu(float x, float y);
    void openParameterMenu(float x, float y);
    void openValueNameMenu(float x, float y);
    void openCopyPasteMenu(float x, float y);
    void paintComponent(AM_Context& context, uint32_t paintColour);
    void setLabel(const char* label);

    int mode = k_EditmenuMode_Integer;
    AM_ViewControl* owner = nullptr; // not owned; cleared by its message 38
    int index = 0;
    const void* cachedReference = nullptr; // the colour, graphic or parameter last shown
    AM_Colour* colour = nullptr;           // component mode: the edited colour, not owned
    int value = 0;
    int minimum = 0, maximum = 16;
    const char (*valueNames)[kValueNameSize] = nullptr;
    int valueNameCount = 0; // names readable from valueNames
    int32_t* integerTarget = nullptr;
    char* textTarget = nullptr;
    int textCapacity = kTextSize;
    int component = 0;
    bool hsv = false;
    float pressPointX = 0.0f, pressPointY = 0.0f;
    char shownText[kTextSize] = {};
    bool iterate = false;
    float fontSize = 9.0f;
    int textAlignment = 1, verticalAlignment = 1;
    float verticalTextOffset = -2.0f;
    AM_ViewProperty property;
};
