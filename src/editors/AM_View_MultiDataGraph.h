// The multi data graph ("MultiDataGraph"): any number of graphs the engine describes in one render
// block, each a list of XY points with a colour and a drawing mode, on linear or logarithmic axes,
// drawn into a path layer that keeps trails in the shared "Graph Mode" styles, masked by an
// optional graphic, over a background whose graphic a "Blur" parameter may soften.
//
// Threads: editor thread only.
#pragma once

#include "editors/AM_DataGraphLayers.h"
#include "editors/AM_RenderData.h"
#include "graphics/AM_Point.h"
#include "gui/AM_FontControl.h"

#include <memory>
#include <string>
#include <vector>

class AM_Graphic;

class AM_View_MultiDataGraph : public AM_FontControl {
public:
    static constexpr const char* kTypeName = "MultiDataGraph";
    enum Port : int { kPortRenderData, kPortRenderConfig, kPortDoUpdate, kPortBlur, kPortCount };
    enum Colour : int { kGraphColour0 = 0, kBackground = 10, kBorder, kMarks, kGrid, kBlur, kColourCount };
    enum Graphic : int { kGraphicBackground, kGraphicAlphaMask };
    static constexpr uint32_t kGroupOwn = 5, kFirstStyleId = 50;

    AM_View_MultiDataGraph(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 128.0f, 128.0f});
    ~AM_View_MultiDataGraph() override;
    const char* getTypeName() const override { return kTypeName; }

    // Maps the graph's points into out (local coordinates); the number mapped.
    virtual int mapPoints(const AM_RenderGraph& graph, std::vector<AM_Point>& out);
    virtual void renderLayer();
    virtual void paintBackground(AM_Context& context);
    virtual void reserved() {}
    virtual bool drawGraphs(AM_Context& layer);

    void connectParameterPort(int port, const ParameterInfo* info) override;
    bool mouseDown(float x, float y, uint32_t modifiers) override;
    void timer() override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void paint(AM_Context& context) override;
    void boundsChanged() override;
    int listProperties(AM_ViewProperty* out, int capacity) override;
    // Float settings from a script are held to their ranges.
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    void listPreferences(std::vector<const AM_ViewPreferenceItem*>& list) override;
    bool isListeningToPreference(const char* preference) const override;
    void notifyPreferenceChanged(const char* preference, const char* value) override;

    std::vector<std::string> styleMenuEntries() const;
    void setLayerScale(float scale) { layerScaleOverride = scale; }
    float layerScale() const;
    AM_Context* getPathLayer() const { return pathLayer.get(); }
    const AM_RenderData& getRenderData() const { return data; }
    // The axes in force: port 1's record, else the block's valid config, else 0..1 linear.
    AM_RenderConfig axes();
    int getRenders() const { return renders; }
    int getFramesDrawn() const { return framesDrawn; }
    static int getStyle() { return styleIndex; }
    static void setStyle(int style) { styleIndex = style; }

    float lineWidthNormal = 1.0f, lineWidthThick = 1.0f;

private:
    bool bound(int port) const { return ports[port].parameter != nullptr; }
    const std::uint8_t* block(int port, std::size_t& bytes);
    std::unique_ptr<AM_Context> makeLayer(int width, int height);
    void treatLayer(AM_Context& layer);

    int countdown = 0, divider = 0;
    int renders = 0, framesDrawn = 0;
    bool haveData = false;
    AM_RenderData data;
    bool lastHadFrame = false, drewOnce = false;
    std::int32_t lastFrame = 0;
    long long lastDrawNanoseconds = 0;
    float layerScaleOverride = 0.0f;
    std::unique_ptr<AM_Context> pathLayer, backgroundLayer, graphicLayer;
    AM_DataGraphLayers::AlphaMask alphaMask;

    static int styleIndex;
};
