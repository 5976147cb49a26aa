// The tab bar of the editor: one segment per layer of a reference pane, switching up to eight
// client panes to the same layer together. Bound to an integer parameter it keeps the page in the
// plug-in's state; unbound, or bound with minimum and default -1, it can remember a default view
// in the preferences (section: its name, key "default", value: a layer name). Without client
// panes but bound, it is a plain segmented value selector showing the value texts.
//
// The client panes are not owned: a pane that goes away (message 38) leaves the table.
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_ValueNameTable.h"
#include "gui/AM_ViewControl.h"

#include <vector>

class AM_View_LayerSelector : public AM_ViewControl {
public:
    static constexpr const char* kTypeName = "LayerSelector";
    static constexpr int kMaxClientPanes = 8;
    static constexpr int kColourBackground = 0, kColourBorder = 1, kColourText = 2,
                         kColourBackgroundHilite = 3, kColourTextHilite = 4;
    static constexpr int kGraphicBackground = 0, kGraphicForeground = 1;

    AM_View_LayerSelector(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 200.0f, 16.0f});
    ~AM_View_LayerSelector() override = default;

    const char* getTypeName() const override { return kTypeName; }

    // ---- own operations ----
    // Selects the reference pane's first layer of that name through the port; false without one.
    virtual bool selectLayerByName(const char* text);
    // index 1..7 while a reference pane exists: put straight there. nullptr clears the table; a
    // pane already present is removed; otherwise it takes the first empty entry and follows the
    // bound value.
    virtual void setClientPane(AM_ViewControl* pane, int index);
    virtual bool isThroughMidiLearn() const { return throughMidiLearn; }

    // ---- control operations ----
    void connectParameterPort(int port, const ParameterInfo* info) override;
    void setPortValue(int32_t n, const void* value) override;
    // Page tabs show their pages' names: no typed value, keys or hover tip of the page number.
    bool takesTypedValue() override;
    void paint(AM_Context& context) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void buildEditMenu(float x, float y, bool open) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void writeProperties(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    // ---- state ----
    AM_ViewControl* getClientPane(int i) const {
        return i >= 0 && i < kMaxClientPanes ? clientPanes[i] : nullptr;
    }
    bool isStoredDefaultMode() const { return storedDefaultMode; }
    float getMinimum() const { return minimum; }
    float getMaximum() const { return maximum; }
    // Value texts of a range of at most AM_ValueNameTable::kMaxEntries values; none above.
    int getValueNameCount() const { return valueNames.size(); }
    const char* getValueName(int i) const { return valueNames.at(i); }
    // The segment under a position along the bar (from the bar's start), or -1 (reference pane).
    int segmentAt(float position, float length) const;

    bool skipSelected = false;
    bool vertical = false;
    bool scrolling = false;
    bool throughMidiLearn = false;
    bool alwaysSyncToPrefs = false;

private:
    bool boundToRealParameter() const { return ports[0].parameter && !storedDefaultMode; }
    void switchClientPanes(int layer);
    // Switches the panes and, when bound, sends the layer to the port.
    void chooseLayer(int layer);
    void storeDefaultView();
    void paintSegments(AM_Context& context, const AM_Rect& box);

    float minimum = 0.0f;
    float maximum = 16.0f;
    float defaultValue = 0.0f;
    float value = 0.0f;
    bool storedDefaultMode = false;
    AM_ValueNameTable valueNames;
    AM_ViewControl* clientPanes[kMaxClientPanes] = {};
};
