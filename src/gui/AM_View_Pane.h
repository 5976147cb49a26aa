// The container control: every group of controls in a layout script hangs below a pane. A pane has
// up to 32 named layers (pages), of which one is current; a child is shown only while a layer of its
// mask is current. The current layer can follow a plug-in parameter through the "LayerMem" port.
//
// Drawing (AM_View_PaneDraw.cpp): background and highlight, an optional offscreen buffer kept as a
// cache, the subtree's blend mode, surface children that change how the siblings after them are
// composited, and Z layers that lift a pane above the rest of the editor.
//
// Files: AM_View_Pane.cpp (construction, layers, visibility, messages, script lines),
// AM_View_PaneInput.cpp (mouse), AM_View_PaneDraw.cpp (drawing).
//
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewControl.h"
#include "guibase/AM_ViewProperty.h"

class AM_View_Pane : public AM_ViewControl {
public:
    static constexpr int kMaxLayers = 32;
    static constexpr int kLayerNameSize = 32;
    static constexpr int kNoHighlight = 32;
    static constexpr int kPropertyCount = 10;
    static constexpr int kColourBackground = 0, kColourBorder = 1, kColourHighlight = 2, kColourTint = 3;
    // Kind-word bits of the children that take part in offscreen drawing.
    static constexpr uint32_t kStateSurface = 0x2000;
    static constexpr uint32_t kStateFilter = 0x4000;
    static constexpr uint32_t kStateShading = 0x8000;
    // Messages the pane answers besides the base's.
    static constexpr int32_t kMsgLayerChanged = 45;
    static constexpr int32_t kMsgEmbed = 59;
    static constexpr int32_t kMsgSelectByName = 78;

    AM_View_Pane(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 200.0f, 200.0f});
    ~AM_View_Pane() override;

    // "CollPane" and "RoundedPane"; a plain "Pane" is AM_createControl<AM_View_Pane>.
    static AM_GuiObject* createCollapsible(AM_IViewMan* viewMan);
    static AM_GuiObject* createRounded(AM_IViewMan* viewMan);

    const char* getTypeName() const override { return collapsible ? "CollPane" : "Pane"; }

    // ---- own operations ----
    virtual void makeCollapsible();
    virtual void addOffScreenContext();
    // Cuts the text to 31 bytes; applies the layer again when it is the current one.
    virtual void setLayerName(int layer, const char* text);
    // Makes a layer current (outside 0..count-1: layer 0), collapsing or expanding a collapsible pane.
    void applyLayer(int index);

    // ---- control operations ----
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override;
    void connectParameterPort(int port, const ParameterInfo* info) override;
    void notifyAncestor(AM_ViewControl* origin, int32_t kind, void* data) override;
    void setPortValue(int32_t n, const void* value) override;
    void setGraphic(AM_Graphic* graphic, int n) override;
    void onDoubleClick(float x, float y, uint32_t modifiers) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseDrag(float x, float y, uint32_t modifiers) override;
    void mouseUp(float x, float y, uint32_t modifiers) override;
    void timer() override;
    void setVisible(bool visible, uint32_t layerMask, bool withSiblings) override;
    AM_ViewControl* getControlInPoint(float px, float py, bool log, AM_ViewControl* best) override;
    void addChild(AM_ViewControl* child, uint32_t layerMask, bool relative) override;
    using AM_ViewControl::addChild;
    AM_ViewControl* cloneChildren(bool withSiblings, AM_ViewControl* newParent, float dx, float dy) override;
    void selectLayer(int layer) override;
    const char* getLayerName(int layer) const override;
    // On a pane that already has 32 layers nothing changes and the log says so.
    void createLayer() override;
    void writeControlLine(std::FILE* file) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    // ---- menus (AM_View_PaneMenus.cpp) ----
    // The window's standard menu (GUI files, sizes, antialiasing, gamma) at the point; context 0.
    virtual void showStandardMenu(float x, float y, uint32_t flags);
    void buildEditMenu(float x, float y, bool open) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    // Names every descendant pane name + two letters of its type + a running number.
    void enumerateChildren();
    // Every descendant moved and sized to whole units; near-square ones made square.
    void integerizeChildren();

    // ---- overlay panes (AM_View_PaneOverlays.cpp) ----
    // "PresetBrowserOVL", "TagPane" and "GeneralLinkOVL", one flag each in state, in that order.
    static constexpr int kOverlayPaneCount = 3;
    static const char* const kOverlayPaneNames[kOverlayPaneCount];
    // hide: each overlay that is shown is hidden and its flag set. Otherwise each overlay whose
    // flag is set and that is still hidden is shown again; overlays the user opened meanwhile, or
    // that were closed before, stay as they are.
    static void hideOverlayPanes(bool (&state)[kOverlayPaneCount], bool hide, AM_IViewMan* viewMan);

    // ---- drawing (AM_View_PaneDraw.cpp) ----
    void paint(AM_Context& context) override;
    void paintEditMarks(AM_Context& context) override;
    void paintInZLayer(AM_Context& context) override;
    bool coversRect(const AM_Rect& rect) const override;
    void paintTree(AM_Context& context, const AM_Rect& dirty, bool drawSelf, bool drawMarks,
                   bool withSiblings) override;
    AM_Context* getOffScreenContext() override { return offscreen; }
    void boundsChanged() override;

    // ---- state ----
    int getHighlightLayer() const { return highlightLayer; }
    bool isCollapsible() const { return collapsible; }
    bool isCollapsed() const { return collapsed; }
    bool isCacheValid() const { return cacheValid; }
    // The "un-cache" command: the next drawing rebuilds the buffer.
    void invalidateCache() { cacheValid = false; }
    bool isHideOnInit() const { return hideOnInit; }
    bool isRackMember() const { return rackMember; }
    bool isMovable() const { return movable; }
    int32_t getBlendMode() const { return blendMode; }

    float radius = 12.0f;
    float inset = 0.0f;
    int32_t blendMode = 1;
    bool movable = false;
    bool hideOnInit = false;
    bool aboveOverlays = false;
    bool rackMember = false;
    bool clickThrough = false;
    bool useOffscreen = false;
    bool keepCached = true;
    bool filtersOnBackground = true;
    bool disableStandardMenu = false;

protected:
    // Step 2 of applyLayer: collapse or expand by the name of layer index.
    void applyCollapseRule(int index);
    // Message 100 from child: switch so that it is shown, unless the current control would vanish.
    void revealChild(AM_ViewControl* child);
    void handleSelectByName(bool on, const char* text);
    void drawComposited(AM_Context& context, const AM_Rect& dirty, bool drawMarks);
    // Registers the light and primitive children with the offscreen context and logs each.
    void registerShadingChildren();
    void reorderInRack(float y);

    char layerNames[kMaxLayers][kLayerNameSize] = {};
    int highlightLayer = kNoHighlight;
    AM_Context* offscreen = nullptr;
    bool collapsible = false;
    bool collapsed = false;
    bool clickForwarded = false;
    bool cacheValid = false;
    uint8_t registeredZLayer = 0;
    bool forcedPaint = false;
    bool layerPortIsMeter = false;
    bool meterLayerValid = false;
    int lastMeterLayer = 0;
    AM_Graphic* layerGraphics[kMaxLayers] = {};
};
