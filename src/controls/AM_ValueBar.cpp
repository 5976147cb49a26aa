// Geometry shared by the bar controls: the bar drawn from zero to a value, and a handle graphic placed
// along a vertical or horizontal track.
#include "controls/AM_ValueBar.h"

#include "graphics/AM_Graphic.h"

#include <cmath>

AM_Rect AM_zeroBasedBar(const AM_Rect& inner, float f, float minimum, float span, bool vertical) {
    if (span == 0.0f) return {inner.x, inner.y, 0.0f, 0.0f};
    if (vertical) {
        const float height = std::fabs(f / span) * inner.height;
        float top = inner.y + inner.height + inner.height * minimum / span;
        if (f > 0.0f) top -= height;
        return {inner.x, top, inner.width, height};
    }
    const float width = std::fabs(f / span) * inner.width;
    float left = inner.x - inner.width * minimum / span;
    if (f < 0.0f) left -= width;
    return {left, inner.y, width, inner.height};
}

void AM_drawHandleGraphic(AM_Context& context, AM_Graphic* handle, const AM_Rect& r, float p, bool vertical) {
    if (!handle || !(handle->getWidth() > 0.0f) || !(handle->getHeight() > 0.0f)) return;
    if (vertical) {
        const float h = handle->getHeight() * r.width / handle->getWidth();
        handle->draw(context, {r.x, r.y + (r.height - h) * (1.0f - p), r.width, h}, p);
    } else {
        const float w = handle->getWidth() * r.height / handle->getHeight();
        handle->draw(context, {r.x + (r.width - w) * p, r.y, w, r.height}, p);
    }
}
