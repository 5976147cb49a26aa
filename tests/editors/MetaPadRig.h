// The meta editors over the real "PCore" of an engine with eight meta axes of eight targets each,
// beside a module of plain float targets; graphics that paint a flat colour at the opacity they
// are drawn with and remember every draw.
#pragma once

#include "EditorRig.h"
#include "graphics/AM_Graphic.h"

#include <vector>

namespace kmeta {

inline void buildTargets(ktest::TestEngine& e) {
    e.addModule(new ktest::TestModule(&e, "Flt: Filter",
                                      {ktest::floatParam("Cutoff", "Filter Cutoff", 0, 1000, 250),
                                       ktest::floatParam("Pan", "Filter Pan", -50, 50, 0),
                                       ktest::floatParam("Mix", "Filter Mix", 0, 1, 0.5f),
                                       ktest::floatParam("Width", "Filter Width", 0, 100, 50),
                                       ktest::floatParam("Flat", "Filter Flat", 5, 5, 5),
                                       ktest::intParam("Mode", "Filter Mode", 0, 3, 0)}));
}

struct Rig : keditor::EditorRig {
    Rig() : keditor::EditorRig(buildTargets, 8, 8) {}
    float value(const char* module, const char* name) {
        return engine.getParameterValue(id(module, name), false);
    }
    void set(const char* module, const char* name, float v) { vi.view_setParameter(id(module, name), &v); }
    AM_Colour* colour(const char* colourName, std::uint32_t rgba) {
        return viewMan.addNamedColour(colourName, rgba);
    }
};

// A graphic of a flat colour; each draw is remembered with its rectangle and opacity.
class FlatGraphic : public AM_Graphic {
public:
    FlatGraphic(AM_IViewMan* manager, float w, float h, std::uint32_t rgb)
        : AM_Graphic(manager, 0), colour(rgb) {
        setWidth(w), setHeight(h);
    }
    struct Draw {
        AM_Rect rect;
        float opacity;
    };
    void drawFrame(AM_Context& context, const AM_Rect& rect, float, float, float opacity) override {
        draws.push_back({rect, opacity});
        context.setColourRGBA(static_cast<float>(colour >> 16 & 0xff) / 255.0f,
                              static_cast<float>(colour >> 8 & 0xff) / 255.0f,
                              static_cast<float>(colour & 0xff) / 255.0f, opacity);
        context.fillRect(rect);
    }
    std::uint32_t colour;
    std::vector<Draw> draws;
};

// 0xRRGGBB of an opaque pixel.
inline std::uint32_t rgbAt(const AM_Context& c, int x, int y) {
    return c.getPixels()[y * c.getRowLength() + x] & 0xFFFFFFu;
}

} // namespace kmeta
