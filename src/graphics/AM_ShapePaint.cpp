// The scoped paint colour of one filled area of a shape at an opacity, through a temporary copy of the
// colour below full opacity.
#include "graphics/AM_ShapePaint.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"

AM_ShapePaint::AM_ShapePaint(AM_Context& target, AM_Colour* colour, float opacity) : context(target) {
    if (!colour || !(opacity > 0.0f)) return;
    if (opacity >= 1.0f) {
        use = colour;
        return;
    }
    copy = std::make_unique<AM_Colour>(*colour, nullptr);
    copy->scaleAlpha(opacity);
    use = copy.get();
}

void AM_ShapePaint::select() {
    if (copy)
        context.setHeldColour(use);
    else
        context.setColour(use);
}

void AM_ShapePaint::fill(const AM_Point* points, int count) {
    if (!use || count <= 0) return;
    select();
    context.fillPolygon(points, count, nullptr);
}

AM_ShapePaint::~AM_ShapePaint() {
    if (copy) context.setColour(nullptr);
}
