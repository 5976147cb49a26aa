// The rack ("Rack"): a pane that stacks its children from top to bottom, one rack unit (layer) per
// module panel. Only the children of its visible layers take room; the stack scrolls by wheel or
// by dragging the strip on the right when it is taller than the rack, glides children to their
// places on every tick, and can bring a unit into view or to the top when it is selected.
//
// Layer names and the add-layer operation are the pane's: at most 32 units, so a child that asks
// for a new unit when all 32 exist joins the current one (with a log line).
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_View_Pane.h"

class AM_View_Rack : public AM_View_Pane {
public:
    static constexpr const char* kTypeName = "Rack";
    // Messages the rack answers besides the base's.
    static constexpr int32_t kMsgShowLayer = 35;
    static constexpr int32_t kMsgMoveToLayer = 99;
    static constexpr float kIndent = 6.0f, kScrollStrip = 12.0f, kWheelStep = 30.0f, kGlideThreshold = 10.0f;
    static constexpr float kGlideAtRest = 0.35f, kGlideLayerChange = 0.75f, kGlideDirect = 1.0f;
    enum AutoScroll : int32_t { kNoAutoScroll = 0, kAutoScroll = 1, kSelectedOnTop = 2 };
    enum Action : int32_t { kHideLayer = 0, kShowLayer = 1, kSelectLayer = 2 };
    enum Colour { kBackground, kBorder, kScrollBorder, kScrollBar };

    AM_View_Rack(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 200.0f, 400.0f});
    ~AM_View_Rack() override;
    const char* getTypeName() const override { return kTypeName; }

    // ---- own operations ----
    // Places, scrolls and shows or hides the children (every tick while visible).
    virtual void arrange();
    // action: 0 hide the named layer, 1 show it, 2 select it (message 78 and auto scroll).
    virtual void showLayer(const char* layerName, int32_t action);
    // The module's unit: 1 shows, 0 hides, 2 selects it.
    void setModuleState(const char* moduleName, int32_t state) { showLayer(moduleName, state); }
    virtual void setCurrentLayer(int layer);

    // ---- control operations ----
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void connectParameterPort(int port, const ParameterInfo* info) override {
        AM_ViewControl::connectParameterPort(port, info);
    }
    void setPortValue(int32_t n, const void* value) override { AM_ViewControl::setPortValue(n, value); }
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    void onDoubleClick(float, float, uint32_t) override {}
    void timer() override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    void paint(AM_Context& context) override;
    void paintTree(AM_Context& context, const AM_Rect& dirty, bool drawSelf, bool drawMarks,
                   bool withSiblings) override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;
    void addChild(AM_ViewControl* child, uint32_t layerMask, bool relative) override;
    using AM_View_Pane::addChild;
    void selectLayer(int layer) override { setCurrentLayer(layer); }
    void createLayer() override;
    void writeControlLine(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override {
        return AM_ViewControl::listProperties(out, capacity);
    }

    // ---- state ----
    uint32_t getVisibleLayers() const { return visibleLayers; }
    float getScrollOffset() const { return scrollOffset; }
    float getContentHeight() const { return contentHeight; }
    float getGlideFactor() const { return glide; }
    bool fitsInside() const { return fits; }
    int32_t getAutoScrollMode() const { return autoScroll; }
    const char* getSelectedLayerName() const { return selectedLayer; }
    bool allowsSwapping() const { return allowSwapping; }
    // The layer named so among the counted ones, or -1.
    int findLayer(const char* layerName) const;

private:
    void bringIntoView(int layer);
    void clampOffset();
    bool contentTooTall() const { return contentHeight > bounds.height; }

    uint32_t visibleLayers = kAllLayers;
    bool allowSwapping = true;
    bool fits = false;
    float contentHeight = 0.0f;
    float scrollOffset = 0.0f;
    float glide = kGlideLayerChange;
    float pressPointX = 0.0f, pressPointY = 0.0f;
    bool scrollDrag = false;
    int32_t autoScroll = kAutoScroll;
    char selectedLayer[kLayerNameSize] = {};
};
