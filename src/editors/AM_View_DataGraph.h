// The data graph ("DataGraph"): a read-only display of engine data polled on the GUI timer: an
// analyser spectrum with its scale, an oscilloscope trace, up to four data rows or a cloud of XY
// points. The point path is drawn into a private layer that keeps fading trails in the "glow",
// "fire" and "wind" styles, is masked by an optional graphic and composited over the background.
//
// Files: AM_View_DataGraph.cpp (ports, path building, refresh, menus, paste, scope sources),
// AM_View_DataGraphPaint.cpp (layer treatment and painting).
// Threads: editor thread only.
#pragma once

#include "editors/AM_DataGraphLayers.h"
#include "editors/AM_DataGraphPaste.h"
#include "editors/AM_DataGraphPath.h"
#include "editors/AM_DataGraphRefresh.h"
#include "editors/AM_DataGraphSet.h"
#include "editors/AM_DataGraphSpectrum.h"
#include "gui/AM_FontControl.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class AM_Graphic;

class AM_View_DataGraph : public AM_FontControl {
public:
    static constexpr const char* kTypeName = "DataGraph";
    enum GraphType : int32_t {
        GraphType_NoGraph = 0,
        GraphType_HorizontalPath = 1,
        GraphType_ScopeMinMax = 2,
        GraphType_AnalyserSpectrum2048 = 3,
        GraphType_PointCloud = 4
    };
    enum Port : int {
        kPortDataSet,
        kPortScope,
        kPortDoUpdate,
        kPortSpectrum,
        kPortBlur,
        kPortMeterOn,
        kPortPoints,
        kPortMeterOff,
        kPortScopeSource1,
        kPortWheel = 12,
        kPortCount
    };
    enum Colour : int {
        kBackground,
        kBorder,
        kValue,
        kValue2,
        kMarks,
        kGrid,
        kValue3,
        kValue4,
        kColourCount
    };
    enum Graphic : int { kGraphicBackground, kGraphicAlphaMask };
    static constexpr uint32_t kGroupOwn = 5, kFirstStyleId = 50, kPasteId = 100;
    static constexpr int kScopeSources = 4;

    AM_View_DataGraph(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 128.0f, 128.0f});
    ~AM_View_DataGraph() override;
    const char* getTypeName() const override { return kTypeName; }

    virtual void selectScopeSource(int index);
    virtual void buildScopePath();
    virtual void buildSpectrumPath();
    virtual void buildHorizontalPath();
    virtual void buildPointCloud();
    virtual float dbToY(float db);
    virtual void calculatePath();
    virtual void renderGraphLayer(bool recalculate);
    virtual void fillRows(AM_Context& context);
    virtual void strokeRows(AM_Context& context);
    virtual void paintSpectrumScale(AM_Context& context);
    virtual void readGraphModePreference();

    void connectParameterPort(int port, const ParameterInfo* info) override;
    // One private cell for every port: the graph reads its blocks itself.
    const void* getParameterValuePointer(int n) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    void timer() override;
    // Its timer has nothing to do while it is hidden; shown, it catches up at once.
    bool needsTimerWhileHidden() const override { return false; }
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    bool canAssignModule(int32_t kind, const char* sourceName, const int32_t* indexRecord) override;
    void handleMidiLearnMessage(int32_t kind, const char* sourceName, const int32_t* indexRecord) override;
    void paint(AM_Context& context) override;
    void boundsChanged() override;
    int listProperties(AM_ViewProperty* out, int capacity) override;
    // Float settings from a script are held to their ranges.
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    void listPreferences(std::vector<const AM_ViewPreferenceItem*>& list) override;
    bool isListeningToPreference(const char* preference) const override;
    void notifyPreferenceChanged(const char* preference, const char* value) override;

    // Pasted numbers (command 100 reads them from the clipboard); three or more replace port 0's
    // block until another button is pressed.
    void pasteText(std::string_view text);
    bool hasPastedSet() const { return pasted.has_value(); }

    // The style menu's entries (texts in order; the current one checked).
    std::vector<std::string> styleMenuEntries() const;
    // The scale the layers are made at; 0 follows the manager's GUI scale.
    void setLayerScale(float scale) { layerScaleOverride = scale; }
    float layerScale() const;

    GraphType getGraphType() const { return graphType; }
    const AM_DataGraphPath& getPath() const { return path; }
    const AM_DataGraphSpectrum& getSpectrum() const { return spectrum; }
    AM_Context* getPathLayer() const { return pathLayer.get(); }
    bool isPathEmpty() const { return refresh.pathEmpty; }
    int getRedraws() const { return redraws; }
    int getOnIndex() const { return onIndex; }
    int getOffIndex() const { return offIndex; }
    float getOnValue() const { return onValue; }
    float getOffValue() const { return offValue; }
    const std::vector<std::string>& getScopeSourceNames() const { return scopeSourceNames; }
    static int getStyle() { return styleIndex; }
    static void setStyle(int style) { styleIndex = style; }
    // Whether the flag colours of the trails apply (this product's name is on their list).
    static constexpr bool kProductFlag = true;

    // Inspector properties.
    float minDb = -24.0f, rangeDb = 48.0f;
    float lineWidthGraph = 1.0f, lineWidthNormal = 1.0f, lineWidthThick = 1.0f;
    int32_t redrawsBeforeStandby = 5, polygonLine = 0, labelPosition = 0;
    float polyXoff = 0.0f, polyYoff = 1.2f, averageFactor = 7.0f, xResolution = 0.1f, hexagonClip = 0.0f;

private:
    bool bound(int port) const { return ports[port].parameter != nullptr; }
    // The engine's block behind a port and its size (the parameter's maximum); null when unbound.
    const std::uint8_t* block(int port, std::size_t& bytes);
    float portFloat(int port);
    float normalisedMeter(int port);
    // A builder found no parameter behind the graph type: logged (rarely) and the path stays empty.
    void missingParameter(const char* text);
    void treatLayer(AM_Context& layer);
    void drawPolyline(AM_Context& context, int first, int last, float width);
    AM_Colour* rowColour(int row) const;
    void storeStyle(int style);
    std::unique_ptr<AM_Context> makeLayer(int width, int height);

    GraphType graphType = GraphType_NoGraph;
    AM_DataGraphPath path;
    AM_DataGraphSpectrum spectrum;
    AM_DataGraphRefresh refresh;
    AM_DataGraphPaste paste;
    std::optional<AM_DataGraphSet> pasted;
    float levelTable[256] = {};
    float onValue = 0.0f, offValue = 0.0f;
    int onIndex = 0, offIndex = 0;
    int redraws = 0;
    int roundRobin = 0;
    float layerScaleOverride = 0.0f;
    float dummyCell = 0.0f;
    std::vector<std::string> scopeSourceNames;
    std::unique_ptr<AM_Context> pathLayer;
    AM_DataGraphLayers::AlphaMask alphaMask;

    static int styleIndex;
    static long long longestPaint[5];
};
