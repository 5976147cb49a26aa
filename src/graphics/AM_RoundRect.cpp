// The rounded rectangle shape: its border and radius parameters, script lines, the corner and
// border sizes held to the rectangle, and the fill and border drawing.
#include "graphics/AM_RoundRect.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_STD_Print.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_ShapeOutlines.h"
#include "graphics/AM_ShapePaint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Scales two 0..1 fractions, border and radius, into layout units and draws a filled, bordered
// rectangle from them. The fractions are changed by nudges or script lines and written back as
// script lines; the unit sizes are not stored but worked out by cornerAndBorder for the rectangle
// of each drawFrame call. drawFrame then takes one of two paths: a polygon outline when the corner
// is at least one unit, or plain rectangle calls when it is smaller.
AM_RoundRect::AM_RoundRect(AM_IViewMan* owner, int32_t theme) : AM_Shape(owner, theme) {
    char text[40];
    AM_STD::sprintv(text, "%s %d", "Rounded Rect", instanceNumber);
    setName(text);
}

const char* AM_RoundRect::getParamName(int i) {
    switch (i) {
    case kBorder:
        return "border";
    case kRadius:
        return "radius";
    default:
        return "none";
    }
}

// An index that is neither parameter still publishes the bare key and tells the controls, but
// changes no value. Example: border 0.1 with delta 5 becomes 0.15.
void AM_RoundRect::nudgeParam(int i, float delta) {
    float* field = i == kBorder ? &border : i == kRadius ? &radius : nullptr;
    if (!field) {
        publishOwnReadout("RRParam", nullptr, 0.0f);
        return;
    }
    *field = std::clamp(*field + 0.01f * delta, 0.0f, 1.0f);
    publishOwnReadout("RRParam", getParamName(i), *field);
}

void AM_RoundRect::readProperty(const char* propertyName, int32_t id, const char* value) {
    AM_Shape::readProperty(propertyName, id, value);
    if (!propertyName) return;
    if (std::strcmp(propertyName, "border") == 0)
        scanValue(value, border);
    else if (std::strcmp(propertyName, "radius") == 0)
        scanValue(value, radius);
}

void AM_RoundRect::writeGraphicLines(std::FILE* stream) {
    if (!stream) return;
    AM_Shape::writeGraphicLines(stream);
    writeValueLine(stream, "border", 0, border);
    writeValueLine(stream, "radius", 0, radius);
}

void AM_RoundRect::cornerAndBorder(const AM_Rect& rect, float& r, float& b) const {
    auto limit = [&](float v) {
        if (2.0f * v > rect.height) v = rect.height / 2.0f;
        if (2.0f * v > rect.width) v = rect.width / 2.0f;
        return v;
    };
    r = limit(radius * 100.0f);
    b = limit(border * 25.0f);
}

void AM_RoundRect::drawFrame(AM_Context& context, const AM_Rect& rect, float, float, float opacity,
                             AM_Colour* background, AM_Colour* frame) {
    float r = 0.0f, b = 0.0f;
    cornerAndBorder(rect, r, b);
    if (background) AM_printMessage("inBG != nullptr");
    AM_Colour* fill = background ? background : colours[0];
    AM_Colour* line = frame ? frame : colours[1];
    if (fill && opacity > 0.0f && opacity < 1.0f) AM_printMessage("making a copy of BG");
    AM_ShapePaint fillPaint(context, fill, opacity);
    AM_ShapePaint linePaint(context, line, opacity);
    // The truncation makes this a test for r >= 1. A corner from 1 up to 2 still comes this way,
    // though the outline builder then returns four square corners.
    if (AM_truncClamped(r, 0, 1) != 0) {
        // Moving the outline in by half the border, and shrinking the radius by the same amount,
        // lets a stroke centred on it end at the rectangle. With b = 4 the outline starts at x + 2
        // and is 4 narrower.
        const AM_Rect inner = {rect.x + b / 2.0f, rect.y + b / 2.0f, rect.width - b, rect.height - b};
        // The builder takes no capacity. It writes at most 4 x 63 = 252 points, so this size must
        // grow if its limit per corner does.
        AM_Point points[256];
        const int n = AM_makeRoundRectOutline(points, inner, r - b / 2.0f);
        fillPaint.fill(points, n);
        if (linePaint.colour() && b > 0.0f) {
            linePaint.select();
            context.strokePolyline(points, n, b, true);
        }
        return;
    }
    if (fillPaint.colour()) {
        fillPaint.select();
        // Here the fill starts inside the whole border, while the stroke runs along the border's
        // middle. With b = 4 the fill begins at x + 4 and the stroke covers x to x + 4.
        context.fillRect({rect.x + b, rect.y + b, rect.width - 2.0f * b, rect.height - 2.0f * b});
    }
    if (linePaint.colour() && b > 0.0f) {
        linePaint.select();
        context.strokeRect({rect.x + b / 2.0f, rect.y + b / 2.0f, rect.width - b, rect.height - b}, b);
    }
}
