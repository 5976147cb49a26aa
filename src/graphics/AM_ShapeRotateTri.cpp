// The turning arrowhead shape: its properties, its three-point outline at a position, and its fill.
#include "graphics/AM_ShapeRotateTri.h"

#include "graphics/AM_Context.h"
#include "graphics/AM_ShapePaint.h"

#include <cmath>
#include <numbers>

// Places a triangle whose tip travels round the centre of a rectangle as the position runs, and
// fills it in one colour. makeOutline works from the public fields afresh on each call, so a
// changed field shows in the next frame. drawFrame paints through makeOutline too, so a caller
// asking for the outline gets the form that is drawn.
AM_ShapeRotateTri::AM_ShapeRotateTri(AM_IViewMan* owner, int32_t theme) : AM_Shape(owner, theme) {}

int AM_ShapeRotateTri::listProperties(AM_ViewProperty* out, int capacity) {
    // Each listed default is the construction value, so a value equal to it needs no line.
    const AM_ViewProperty own[] = {
        AM_ViewProperty::makeFloat("minAngle", &minAngle, -360.0f, 360.0f, -150.0f, 1.0f),
        AM_ViewProperty::makeFloat("maxAngle", &maxAngle, -360.0f, 360.0f, 150.0f, 1.0f),
        AM_ViewProperty::makeFloat("innerRadius", &innerRadius, 0.0f, 100.0f, 50.0f, 1.0f),
        AM_ViewProperty::makeFloat("outerRadius", &outerRadius, 0.0f, 100.0f, 70.0f, 1.0f),
        AM_ViewProperty::makeFloat("arrowAngle", &arrowAngle, 1.0f, 120.0f, 60.0f, 1.0f),
    };
    int n = 0;
    for (const AM_ViewProperty& p : own)
        if (n < capacity) out[n++] = p;
    return n;
}

void AM_ShapeRotateTri::readProperty(const char* propertyName, int32_t id, const char* value) {
    readPropertyWithinRanges(propertyName, id, value);
}

int AM_ShapeRotateTri::makeOutline(AM_Point* points, const AM_Rect& rect, float x, int, int capacity) {
    if (!points || capacity < 3) return 0;
    constexpr float toRadians = std::numbers::pi_v<float> / 180.0f;
    // Taking off 90 turns clockwise-from-up into the angle cos and sin expect with y downward: at
    // the defaults x = 0.5 gives 0, then -90 degrees, and the tip sits straight above the centre.
    const float b = (minAngle + (maxAngle - minAngle) * x - 90.0f) * toRadians;
    const float d = rect.width / 2.0f;
    const AM_Point centre = {rect.x + d, rect.y + rect.height / 2.0f};
    const float tipDistance = d * outerRadius / 100.0f;
    // The length of the slanted sides, measured from the tip: a width of 100 at the defaults gives
    // 35 - 25 = 10. An innerRadius above outerRadius makes it negative, and the arrowhead points
    // at the centre.
    const float backLength = tipDistance - d * innerRadius / 100.0f;
    const float h = arrowAngle / 2.0f * toRadians;
    const AM_Point tip = {centre.x + std::cos(b) * tipDistance, centre.y + std::sin(b) * tipDistance};
    points[0] = {tip.x - std::cos(b - h) * backLength, tip.y - std::sin(b - h) * backLength};
    points[1] = tip;
    points[2] = {tip.x - std::cos(b + h) * backLength, tip.y - std::sin(b + h) * backLength};
    if (capacity > 3) points[3] = points[2];
    return 3;
}

void AM_ShapeRotateTri::drawFrame(AM_Context& context, const AM_Rect& rect, float position, float,
                                  float opacity, AM_Colour* first, AM_Colour*) {
    AM_ShapePaint paint(context, first ? first : colours[0], opacity);
    AM_Point points[4];
    // Without a paint colour the count is 0, and fill returns before it reads the unset points.
    paint.fill(points, paint.colour() ? makeOutline(points, rect, position, 0, 4) : 0);
}
