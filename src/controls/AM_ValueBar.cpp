#include "controls/AM_ValueBar.h"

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
