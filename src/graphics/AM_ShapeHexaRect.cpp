// The hexagon-ended rectangle shape: its property, outline, ray intersection and fill.
#include "graphics/AM_ShapeHexaRect.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_ShapeOutlines.h"
#include "graphics/AM_ShapePaint.h"

#include <algorithm>

// Draws a rectangle with pointed or clipped ends whose only parameter is hexOut. listProperties
// exposes that field, and the base class does the naming, nudging and range checks through it.
// drawFrame fills the polygon that makeOutline arranges from AM_hexaRectGeometry, while
// intersectRay hands controls a separate outline that depends only on its arguments.
AM_ShapeHexaRect::AM_ShapeHexaRect(AM_IViewMan* owner, int32_t theme) : AM_Shape(owner, theme) {}

int AM_ShapeHexaRect::listProperties(AM_ViewProperty* out, int capacity) {
    if (capacity < 1) return 0;
    out[0] = AM_ViewProperty::makeFloat("hexOut", &hexOut, 0.0f, 50.0f, 0.0f, 1.0f);
    return 1;
}

// The base method alone would not hold hexOut to the range given in listProperties.
void AM_ShapeHexaRect::readProperty(const char* propertyName, int32_t id, const char* value) {
    readPropertyWithinRanges(propertyName, id, value);
}

int AM_ShapeHexaRect::makeOutline(AM_Point* points, const AM_Rect& rect, float, int, int capacity) {
    const AM_HexaRectGeometry g = AM_hexaRectGeometry(rect, hexOut, true);
    // Both orders are built, but only the one chosen by g.hexagon may be used: for a hexagon the
    // upper and lower side points are not computed.
    AM_Point six[] = {g.topLeft, g.topRight, g.right, g.bottomRight, g.bottomLeft, g.left, g.topLeft};
    AM_Point eight[] = {g.topLeft,    g.topRight,  g.rightUpper, g.rightLower, g.bottomRight,
                        g.bottomLeft, g.leftLower, g.leftUpper,  g.topLeft};
    const AM_Point* form = g.hexagon ? six : eight;
    const int count = g.hexagon ? 6 : 8;
    if (!points || capacity < count) return 0;
    // The closing point is copied when there is room but not counted. A hexagon with capacity 10
    // writes 7 points and returns 6; with capacity 6 it writes 6.
    std::copy(form, form + std::min(count + 1, capacity), points);
    return count;
}

int AM_ShapeHexaRect::intersectRay(std::vector<AM_Point>& list, float percent, const AM_Rect& rect) {
    return AM_makeHexaRectOutline(list, percent, rect);
}

void AM_ShapeHexaRect::drawFrame(AM_Context& context, const AM_Rect& rect, float position, float,
                                 float opacity, AM_Colour* first, AM_Colour*) {
    AM_ShapePaint paint(context, first ? first : colours[0], opacity);
    if (!paint.colour()) return;
    // Room for the largest form, eight points and the closing one.
    AM_Point points[10];
    AM_printMessage("%s: %f %f %f %f", "painting AM_ShapeHexaRect", rect.x, rect.y, rect.width, rect.height);
    paint.fill(points, makeOutline(points, rect, position, 0, 10));
}
