// The tick ring shape: its properties, the placement of major and division ticks along the arc, and
// their drawing as quadrilaterals or dots coloured along the gradient.
#include "graphics/AM_ShapeTickRing.h"

#include "graphics/AM_Context.h"
#include "graphics/AM_ShapeOutlines.h"
#include "graphics/AM_ShapePaint.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Spreads ticks evenly along an arc and fills each one as its own polygon, coloured by where it
// falls on the gradient. computeTicks does the geometry and drawFrame paints the result. The
// member list goes back into computeTicks at each draw so that its entries and their point storage
// are reused; computeTicks therefore has to clear and trim what it finds there.
AM_ShapeTickRing::AM_ShapeTickRing(AM_IViewMan* owner, int32_t theme) : AM_Shape(owner, theme) {
    char text[32];
    std::snprintf(text, sizeof text, "Tick Ring %d", static_cast<int>(instanceNumber));
    setName(text);
}

int AM_ShapeTickRing::listProperties(AM_ViewProperty* out, int capacity) {
    // Each listed default is the construction value, so a value equal to it needs no line.
    const AM_ViewProperty own[] = {
        AM_ViewProperty::makeFloat("minAngle", &minAngle, -360.0f, 360.0f, -150.0f, 1.0f),
        AM_ViewProperty::makeFloat("maxAngle", &maxAngle, -360.0f, 360.0f, 150.0f, 1.0f),
        AM_ViewProperty::makeFloat("numTicks", &numTicks, 2.0f, 100.0f, 5.0f, 1.0f),
        AM_ViewProperty::makeFloat("numDivs", &numDivs, 0.0f, 10.0f, 0.0f, 1.0f),
        AM_ViewProperty::makeFloat("innerRadius", &innerRadius, 0.0f, 100.0f, 50.0f, 1.0f),
        AM_ViewProperty::makeFloat("outerRadius", &outerRadius, 0.0f, 100.0f, 70.0f, 1.0f),
        AM_ViewProperty::makeFloat("tickWidth", &tickWidth, 0.1f, 10.0f, 2.0f, 0.1f),
        AM_ViewProperty::makeFloat("divWidth", &divWidth, 1.0f, 100.0f, 1.0f, 1.0f),
        AM_ViewProperty::makeFloat("divLen", &divLen, 0.0f, 100.0f, 0.0f, 1.0f),
        AM_ViewProperty::makeFloat("shape", &shape, 0.0f, 1.0f, 0.0f, 1.0f),
    };
    int n = 0;
    for (const AM_ViewProperty& p : own)
        if (n < capacity) out[n++] = p;
    return n;
}

void AM_ShapeTickRing::readProperty(const char* propertyName, int32_t id, const char* value) {
    readPropertyWithinRanges(propertyName, id, value);
}

void AM_ShapeTickRing::computeTicks(const AM_Rect& rect, std::vector<Tick>& out) const {
    std::size_t used = 0;
    const float b = rect.width / 2.0f;
    const AM_Point centre = {rect.x + b, rect.y + rect.height / 2.0f};
    // Counts are held to what a script may set, so a field set by hand cannot make millions.
    const int c = AM_truncClamped(numDivs, 0, 1000) + 1;
    // n counts the steps, one fewer than the ticks. With 5 ticks and 3 divisions c = 4 and n = 16,
    // so 17 ticks are made and every fourth is major.
    const int n = c * (AM_truncClamped(numTicks, -1000, 1000) - 1);
    // numTicks of 1 leaves n = 0 and a single tick; 0 or less makes n negative, and the list comes
    // out empty.
    if (n + 1 > 0) {
        const float step = n > 0 ? (maxAngle - minAngle) / static_cast<float>(n) : 0.0f;
        const float inner = b * innerRadius / 100.0f;
        // Values from 2 up become 2 and values from -1 down become -1, so an unknown shape still
        // yields ticks, but without points.
        const int form = AM_truncClamped(shape, -1, 2);
        for (int i = 0; i <= n; ++i) {
            if (used == out.size()) out.emplace_back();
            Tick& tick = out[used++];
            tick.points.clear();
            tick.major = i % c == 0;
            tick.position = n > 0 ? static_cast<float>(i) / static_cast<float>(n) : 0.0f;
            const float angle = minAngle + static_cast<float>(i) * step;
            // The distance of the far end from the centre for quadrilaterals, the dot's own radius
            // for dots. With b = 50, outerRadius 70 gives 35, and a division tick with divLen 80
            // gets 0.8 x 35 = 28.
            const float outer =
                tick.major ? b * outerRadius / 100.0f : (divLen / 100.0f) * outerRadius * b / 100.0f;
            const float width =
                tick.major ? b * tickWidth / 100.0f : (divWidth / 100.0f) * b * tickWidth / 100.0f;
            if (form == 0) {
                const AM_Point P = AM_pointAtClockAngle(centre, angle, inner),
                               Q = AM_pointAtClockAngle(centre, angle, outer);
                // A quarter turn on from the tick's direction points across it: at angle 0 the
                // tick is upright, dx is width / 2 and dy about 0.
                const float a = (angle + 90.0f) * std::numbers::pi_v<float> / 180.0f;
                const float dx = std::sin(a) * width / 2.0f, dy = -std::cos(a) * width / 2.0f;
                tick.points = {
                    {P.x + dx, P.y + dy}, {P.x - dx, P.y - dy}, {Q.x - dx, Q.y - dy}, {Q.x + dx, Q.y + dy}};
            } else if (form == 1) {
                const AM_Point at = AM_pointAtClockAngle(centre, angle, inner);
                // Bigger dots get more corners: radius 4 gives 8, and from radius 15 on it stays
                // at 30.
                const int k = AM_truncClamped(2.0f * outer, 5, 30);
                for (int j = 0; j < k; ++j)
                    tick.points.push_back(AM_pointAtClockAngle(
                        at, static_cast<float>(j) * 360.0f / static_cast<float>(k), outer));
            }
        }
    }
    // Ticks left over from a longer earlier list are cut off here.
    out.resize(used);
}

void AM_ShapeTickRing::drawFrame(AM_Context& context, const AM_Rect& rect, float, float, float opacity,
                                 AM_Colour* first, AM_Colour*) {
    if (opacity == 0.0f) return;
    computeTicks(rect, ticks);
    AM_ShapePaint paint(context, first ? first : colours[0], opacity);
    if (!paint.colour()) return;
    for (const Tick& tick : ticks) {
        if (tick.points.empty()) continue;
        // The paint colour already carries the opacity. paint must outlive the loop, since this
        // colour may be the copy it owns.
        context.setColourFromGradient(paint.colour(), tick.position, 1.0f);
        context.fillPolygon(tick.points.data(), static_cast<int>(tick.points.size()), nullptr);
    }
}
