// Small helpers shared by the rotary controls: reading a float from a port, rounding to hundredths,
// drawing a graphic in a blend mode, and the table of a parameter's value names.
#include "controls/AM_RotaryShared.h"

#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"

#include <cmath>
#include <cstring>

float AM_readPortFloat(const void* value) {
    float v = 0.0f;
    if (value) std::memcpy(&v, value, sizeof v);
    return v;
}

float AM_roundToHundredth(float v) {
    const float r = std::round(std::fabs(v) * 100.0f) * 0.01f;
    return v < 0.0f ? -r : r;
}

void AM_drawGraphicInMode(AM_Context& context, AM_Graphic* graphic, const AM_Rect& rect, float position,
                          int32_t mode) {
    if (!graphic) return;
    const int32_t saved = context.getBlendMode();
    if (mode > 0) context.setBlendMode(mode);
    graphic->draw(context, rect, position);
    context.setBlendMode(saved);
}

void AM_fillValueNames(AM_View_Interface* vi, const ParameterInfo& info, float minimum, int count,
                       AM_ValueNameTable& out) {
    out.build(vi, info, minimum, count);
}

const char* AM_valueName(const AM_ValueNameTable& table, int index) {
    return table.at(index);
}
