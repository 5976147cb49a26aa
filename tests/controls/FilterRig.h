// Offscreen contexts and pixel helpers for the filter, noise, scene and shading control tests,
// over the pane tests' editor (a window-level manager with a top pane).
#pragma once

#include "graphics/AM_Context.h"
#include "gui/PaneRig.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kfilter {

using Pixels = std::vector<uint32_t>;

inline std::unique_ptr<AM_Context> makeContext(kpane::PaneEditor& e, int w, int h) {
    return std::unique_ptr<AM_Context>(e.manager->createContext(w, h));
}

inline uint32_t& px(AM_Context& c, int x, int y) {
    return c.getPixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(c.getRowLength()) +
                         static_cast<std::size_t>(x)];
}

inline Pixels copyOf(const AM_Context& c) {
    return Pixels(c.getPixels(), c.getPixels() + static_cast<std::size_t>(c.getRowLength()) * c.getHeight());
}

inline void load(AM_Context& c, const Pixels& p) {
    std::copy(p.begin(), p.end(), c.getPixels());
}

inline void fillRect(AM_Context& c, int x0, int y0, int w, int h, uint32_t pixel) {
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            px(c, x, y) = pixel;
}

// A varied premultiplied pattern: colours never above alpha.
inline void fillPattern(AM_Context& c) {
    for (int y = 0; y < c.getHeight(); ++y)
        for (int x = 0; x < c.getWidth(); ++x) {
            const uint32_t a = 128u + static_cast<uint32_t>((x * 37 + y * 11) % 128);
            const uint32_t r = a * static_cast<uint32_t>(x + 1) / static_cast<uint32_t>(c.getWidth() + 1);
            const uint32_t g = a * static_cast<uint32_t>(y + 1) / static_cast<uint32_t>(c.getHeight() + 1);
            const uint32_t b = a / 3u;
            px(c, x, y) = a << 24 | r << 16 | g << 8 | b;
        }
}

inline int channel(uint32_t pixel, int shift) {
    return static_cast<int>((pixel >> shift) & 0xFFu);
}

} // namespace kfilter

#include "graphics/AM_Graphic.h"

#include <string>

namespace kfilter {

// A graphic that fills its rectangle with one colour at the given opacity and records each draw.
class SolidGraphic : public AM_Graphic {
public:
    SolidGraphic(AM_IViewMan* owner, const char* graphicName, uint32_t rgba, float w, float h)
        : AM_Graphic(owner, 0), colour(rgba) {
        setName(graphicName);
        width = w;
        height = h;
    }
    const char* getTypeName() const override { return "solid"; }
    void drawFrame(AM_Context& context, const AM_Rect& rect, float, float, float opacity) override {
        draws.push_back({rect, opacity});
        context.setColourRGBA(((colour >> 24) & 0xFF) / 255.0f, ((colour >> 16) & 0xFF) / 255.0f,
                              ((colour >> 8) & 0xFF) / 255.0f, (colour & 0xFF) / 255.0f * opacity);
        context.fillRect(rect);
    }
    struct Draw {
        AM_Rect rect;
        float opacity;
    };
    std::vector<Draw> draws;
    uint32_t colour;
};

} // namespace kfilter
