// The slider, fader box, meter and control link tests: the editor rig over a module of float,
// integer, meter and block parameters, a container whose layers can be switched, and a graphic
// that remembers the frame position of every draw.
#pragma once

#include "editors/EditorRig.h"
#include "graphics/AM_Graphic.h"
#include "support/LogCapture.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace kslider {

// The module of the rig being built; meters are set through its variables.
inline keditor::BlockModule* sliderModule = nullptr;

inline void buildSliderModule(ktest::TestEngine& e) {
    e.addModule(
        sliderModule = new keditor::BlockModule(
            &e, "Sld: Sliders",
            {ktest::floatParam("Level", "Level", 0, 1, 0.5f), ktest::floatParam("Wide", "Wide", 0, 300, 0),
             ktest::floatParam("Bip", "Bipolar", -1, 1, 0), ktest::intParam("Steps", "Steps", 0, 3, 0),
             ktest::intParam("Two", "Two", 0, 1, 0),
             ParameterInfo("Feed", "Feed", AM_ParamKind::kMeter, 0, 1, 0, ""),
             ParameterInfo("Snap", "Snap", AM_ParamKind::kComplex, 0, 392, 0, ""),
             ktest::floatParam("Big", "Big", 0, 10, 2), ktest::intParam("Huge", "Huge", 0, 9999, 0),
             ParameterInfo("Feed2", "Feed2", AM_ParamKind::kMeter, -1, 1, 0, ""),
             ParameterInfo("Multi", "Multi", AM_ParamKind::kComplexFloatBlock, 0, 12, 0, ""),
             ParameterInfo("Surr", "Surr", AM_ParamKind::kComplexFloatBlock, 0, 8, 0, ""),
             ktest::floatParam("Hid", "Hidden", 0, 1, 0, AM_ParamFlag::kHidden),
             ParameterInfo("Pos", "Position", AM_ParamKind::kMeter, 0, 3, 0, ""),
             ktest::floatParam("Depth", "Depth", -10, 10, 1)}));
}

// A container of n layers that switches to the layer it is asked for.
class LayerPane : public kvc::TestControl {
public:
    LayerPane(AM_IViewMan* manager, int layers) : kvc::TestControl(manager, {0, 0, 50, 50}, true) {
        setLayerCountValue(layers);
    }
    void selectLayer(int layer) override { setCurrentLayerIndex(layer); }
};

// Remembers the rectangle and frame position of every draw; paints nothing.
class FrameGraphic : public AM_Graphic {
public:
    FrameGraphic(AM_IViewMan* manager, float w, float h) : AM_Graphic(manager, 0) {
        setWidth(w), setHeight(h);
    }
    void drawFrame(AM_Context&, const AM_Rect& rect, float value, float, float) override {
        rects.push_back(rect);
        positions.push_back(value);
    }
    std::vector<AM_Rect> rects;
    std::vector<float> positions;
};

struct Rig : keditor::EditorRig {
    Rig() : keditor::EditorRig(buildSliderModule) {}
    float value(const char* name) { return engine.getParameterValue(id("Sld", name), false); }
    void set(const char* name, float v) {
        const std::int32_t i = id("Sld", name);
        engine.setParameterValue(i, v, false);
        vi.extern_setParameter(i, vi.getParameterValue(i), false);
    }
    const ParameterInfo* p(const char* name) { return param("Sld", name); }
    // A meter reading of the engine (meters take no parameter writes).
    void meter(const char* name, float v) { sliderModule->setVariable(p(name)->parameterIndex, v); }
};

// What a control writes as its CONTROL line (with its extra lines) and its PROPERTY lines.
inline std::string scriptText(AM_ViewControl& control) {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* stream = open_memstream(&text, &size);
    control.writeControlLine(stream);
    control.writeProperties(stream);
    std::fclose(stream);
    std::string all(text, size);
    std::free(text);
    return all;
}

// 0xRRGGBB of the pixel at (x, y).
inline std::uint32_t rgb(const AM_Context& c, int x, int y) {
    return c.getPixels()[y * c.getRowLength() + x] & 0xFFFFFFu;
}

} // namespace kslider
