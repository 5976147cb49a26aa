// The meta range editor's strip: background, the slid scale, the axis line, border and centre
// line, the two handles; and which of them lies under a point.
#include "editors/AM_View_MetaRange.h"

#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "params/ParameterInfo.h"

#include <cmath>

// Places a scale graphic so that the target's current value sits on the strip's centre line, and
// draws the strip around it. paint and hitTest both get the scale's place from scaleRect, and
// paint stores the device scale for hitTest, so a press is tested against the rectangle last
// drawn. Both also compute the handle positions with the same inset, which has to stay equal in
// the two.
AM_Rect AM_View_MetaRange::scaleRect(float s) {
    AM_Graphic* g = target ? graphics[bipolar ? kBiPolar : kUniPolar] : nullptr;
    if (!g) return {0.0f, 0.0f, 0.0f, 0.0f};
    if (!(s > 0.0f)) s = 1.0f;
    const float range = target->maxValue - target->minValue;
    const float t = range != 0.0f ? (targetValue - target->minValue) / range : 0.0f;
    const float gw = g->getWidth(), gh = g->getHeight();
    const float left = bounds.x + bounds.width * 0.5f - gw * t, top = bounds.y + (bounds.height - gh) * 0.5f;
    auto snap = [s](float v) { return std::floor(v * s) / s; };
    const float l = snap(left), r = snap(left + gw), u = snap(top), b = snap(top + gh);
    return {l, u, r - l, b - u};
}

// The upper handle is measured from the top edge, the lower from the bottom edge. Distances stay
// squared, so 100 means a reach of 10 units. On a tie the lower handle wins, and a handle in reach
// goes before the scale beneath it.
int AM_View_MetaRange::hitTest(float px, float py) {
    const float W = bounds.width - 7.0f;
    const float ux = bounds.x + 3.5f + W * upper.position(), lx = bounds.x + 3.5f + W * lower.position();
    const float du = (px - ux) * (px - ux) + (py - bounds.y) * (py - bounds.y);
    const float dl =
        (px - lx) * (px - lx) + (py - bounds.y - bounds.height) * (py - bounds.y - bounds.height);
    if (du < dl && du < 100.0f) return kUpperHandle;
    if (dl <= du && dl < 100.0f) return kLowerHandle;
    if (target) {
        const AM_Rect r = scaleRect(lastDeviceScale);
        // An empty rectangle means there is no graphic to hit.
        if (r.width > 0.0f && px >= r.x && px < r.x + r.width && py >= r.y && py < r.y + r.height)
            return kScale;
    }
    return kNone;
}

void AM_View_MetaRange::paint(AM_Context& context) {
    const float x = bounds.x, y = bounds.y, w = bounds.width, h = bounds.height, W = w - 7.0f;
    const float cx = x + w * 0.5f, cy = y + h * 0.5f;
    lastDeviceScale = context.getScale();
    if (colours[kBackground]) {
        context.setColour(colours[kBackground]);
        context.fillRect(bounds);
    }
    if (graphics[kBackgroundGraphic])
        graphics[kBackgroundGraphic]->drawFrame(context, bounds, 0.0f, 0.0f, 1.0f);
    if (target) {
        if (AM_Graphic* scale = graphics[bipolar ? kBiPolar : kUniPolar]) {
            // The scale is wider than the strip and slides: what lies outside stays unpainted.
            context.pushClipRect();
            context.intersectClipRect(bounds);
            scale->drawFrame(context, scaleRect(lastDeviceScale), 0.0f, 0.0f, 1.0f);
            context.popClipRect();
        }
        if (axis && colours[kMetaLine]) {
            const float a = axisValue;
            // The line's length is the axis value times the used share of that side's limit. With
            // a value of 100 and the upper handle at its maximum, it runs 0.5 * W to the right of
            // the centre.
            const float f = a < 0.0f ? (lower.minimum != 0.0f ? lower.value / lower.minimum : 0.0f)
                                     : (upper.maximum != 0.0f ? upper.value / upper.maximum : 0.0f);
            context.setColour(colours[kMetaLine]);
            context.drawLine({cx, cy}, {cx + f * a * 0.005f * W, cy}, 0.8f);
        }
    }
    if (colours[kBorder]) {
        context.setColour(colours[kBorder]);
        context.strokeRect({x + 0.5f, y + 0.5f, w - 1.0f, h - 1.0f}, 0.8f);
        context.drawLine({cx, y + 0.5f}, {cx, y + h - 0.5f}, 0.8f);
    }
    if (colours[kValue]) {
        context.setColour(colours[kValue]);
        // The 3.5 inset is half a handle's base, so at position 0 the triangle's left corner
        // touches the strip's edge.
        const float u = x + 3.5f + W * upper.position(), l = x + 3.5f + W * lower.position();
        const AM_Point up[3] = {{u - 3.5f, y}, {u, cy}, {u + 3.5f, y}};
        const AM_Point down[3] = {{l + 3.5f, y + h}, {l, cy}, {l - 3.5f, y + h}};
        context.fillPolygon(up, 3, nullptr);
        context.fillPolygon(down, 3, nullptr);
    }
}
