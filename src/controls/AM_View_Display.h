// The display: the text selector of integer parameters. It shows the value's name and changes it
// through a value menu, a vertical drag, clicks that step through the values, or the wheel. Bound
// to a parameter reference (a modulation-matrix target) it picks the target from a menu grouped by
// module, or by a beam dragged onto the control of the wanted parameter. Port 1 can drive a
// meter-style graphic; a client pane follows the value as a page selector.
//
// Threads: editor thread only. The beam's target and rectangle are shared by all displays.
#pragma once

#include "graphics/AM_Point.h"
#include "gui/AM_FontControl.h"

#include <string>
#include <vector>

class AM_View_Display : public AM_FontControl {
public:
    static constexpr const char* kTypeName = "Display";
    static constexpr uint32_t kKindValue = 27, kKindCommand = 5, kKindAttachPane = 16;
    static constexpr uint32_t kUnassignId = 0xffff001bu;
    static constexpr float kNoValue = -10000.0f;
    static constexpr int kMaxCompanionParameters = 7;
    static constexpr int kMaxCompanionItems = 100;
    static constexpr uint32_t kMatrixBits = 0x30000u;
    enum DragMode : int32_t { kAuto = 0, kForceDrag = 1, kForceMenu = 2 };
    // One entry of a named value list; a negative value is not selectable.
    struct ValueEntry {
        int32_t value;
        std::string text;
    };

    AM_View_Display(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 64.0f, 12.0f});
    ~AM_View_Display() override;
    const char* getTypeName() const override { return kTypeName; }
    bool isMidiLearnable() const override { return true; } // the MIDI-learn overlay takes it

    // ---- own operations ----
    // Adds the value items to menu; answers the menu position of the checked item (-1 none).
    virtual int32_t buildValueMenu(int32_t menu);
    virtual bool isModMatrixTarget();
    virtual bool addCompanionMenus(int32_t menu);
    virtual void resetCompanions();
    virtual void showTargetMenu(float x, float y);
    virtual void updateBeamRect(bool reset);
    virtual void paintBeamLine(AM_Context& context, const AM_Point& from, const AM_Point& to);
    virtual void paintBeamEnd(AM_Context& context, const AM_Point& at);
    // The value of a named value (kind 0 with a name, kind 4 with a parameter); kNoValue for none.
    float resolveNamedValue(int32_t kind, const char* sourceName, const ParameterInfo* parameter);

    // The text the display shows for a value of port 0.
    std::string valueText(float v);
    // The list a value menu and the wheel walk instead of the value names.
    void setValueList(std::vector<ValueEntry> entries) {
        valueList = std::move(entries);
        hasValueList = true;
    }
    // The value list for kind 0 (when the display has one); nullptr for any other kind.
    const std::vector<ValueEntry>* getValueList(int32_t kind) const {
        return kind == 0 && hasValueList ? &valueList : nullptr;
    }

    // ---- control operations ----
    void connectParameterPort(int port, const ParameterInfo* info) override;
    void setPortValue(int32_t port, const void* value) override;
    void setPortValueFromNormalized(int n, const void* value) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    // Commits the wheel's one undo step.
    void endParameterGesture() override;
    bool mouseEntered(float x, float y) override;
    void timer() override;
    bool needsTimerWhileHidden() const override { return false; }
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    bool acceptsModuleSelection(int32_t kind, const char* sourceName, const int32_t* indexRecord) override;
    void handleMidiLearnMessage(int32_t kind, const char* sourceName, const int32_t* indexRecord) override;
    const ParameterInfo* findPortForParameter(int32_t kind, const char* sourceName,
                                              const int32_t* indexRecord) override;
    void paint(AM_Context& context) override;
    // The value's text as the display shows it (empty when it shows a graphic or nothing).
    const char* getText() const override { return shownText.c_str(); }
    void paintInZLayer(AM_Context& context) override;
    // Where the beam is drawn: the beam rectangle shared by all displays.
    void copyBounds(AM_Rect* out) const override {
        if (out) *out = beamRect;
    }
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;
    void copyFontSettingsTo(AM_FontControl* other) override;

    // ---- state ----
    bool isIterate() const { return iterate; }
    void setIterate(bool on) { iterate = on; }
    bool isDragging() const { return dragging; }
    bool isBeamDragging() const { return beamDrag; }
    int32_t getDragMode() const { return dragMode; }
    void setDragMode(int32_t mode) { dragMode = mode; }
    void setNormedMouseTravel(int32_t percent) { normedMouseTravel = percent; }
    void setMenuUpsideDown(bool on) { menuUpsideDown = on; }
    void setSortMenu(bool on) { sortMenu = on; }
    void setInvisibleDefault(bool on) { invisibleDefault = on; }
    float getMin() const { return minValue; }
    float getMax() const { return maxValue; }
    float getCurrentValue() const { return value; }
    AM_ViewControl* getClientPane() const { return clientPane; }
    void setClientPane(AM_ViewControl* pane) { clientPane = pane; }
    static AM_ViewControl* getBeamTarget() { return beamTarget; }
    static const AM_Rect& getBeamRect() { return beamRect; }
    const std::vector<std::string>& getValueNameCells() const { return valueNames; }

private:
    const ParameterInfo* own() const { return ports[0].parameter; }
    bool isReference() const;
    bool isIntegerParameter() const;
    bool enabledByMask(int32_t v) const;
    void setOwnValue(float v);
    void postInfo();
    // The menu at the pointer with the value items, or the MIDI-learn items after them.
    void openValueMenu(float x, float y, bool withLearnItems);
    int32_t addItem(int32_t menu, uint32_t id, const char* text, const void* pointer, bool checked);
    void addSeparator(int32_t menu);
    // The parameters that follow the bound one within its module, up to a reference.
    std::vector<const ParameterInfo*> followingParameters();
    void selectClientPage(int32_t page);
    AM_ViewControl* beamCandidateAt(float x, float y);
    // The product's "ModulationMenu" as the value list of a wide source selector.
    void takeModulationMenu(const ParameterInfo& info);
    // Iterate drags hand the value to a matching display under the pointer.
    void paintValueAt(float x, float y);

    bool dragging = false;
    bool iterate = false;
    bool invisibleDefault = false;
    bool beamDrag = false;
    bool menuUpsideDown = false;
    bool sortMenu = false;
    bool onOffFeedback = false;
    int32_t dragMode = kAuto;
    float minValue = 0.0f, maxValue = 16.0f, defaultValue = 0.0f;
    float value = 0.0f;
    std::string shownText;
    std::vector<std::string> valueNames;
    std::vector<ValueEntry> valueList;
    bool hasValueList = false;
    bool valueListFromMenu = false; // the list is the product's modulation menu
    float meterValue = 0.0f, meterMin = 0.0f, meterMax = 0.0f;
    AM_ViewControl* clientPane = nullptr;
    AM_Point pointer, beamStart;
    int32_t normedMouseTravel = 0;
    int32_t inactiveValue = 0;
    int32_t menuItemCount = 0;

    static AM_ViewControl* beamTarget;
    static AM_Rect beamRect;
};
