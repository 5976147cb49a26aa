// Painting a patch cable as thin strokes, shaded strands or a filled outline lit as a tube, on the
// GUI thread or into the cache painter's own context.
#include "patching/AM_WirePainter.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_CurvePath.h"
#include "graphics/AM_StrokeGeometry.h"
#include "patching/AM_WirePath.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {

// AM_paintWire picks one of three ways to draw a cable from the look's weight: one polyline for
// line and hair, parallel shaded strands for slim and thick, and a filled stroke outline for
// natural. The outline way can also be called directly with a WireShader, which works out each
// pixel's colour from its distance to the path. Nothing is kept between calls: points and look
// come in as arguments, and outlines are built in a stack array with this many points.
constexpr int kWireOutlineRoom = 2000;

struct WireRGBA {
    float r, g, b, a;
};

WireRGBA mixWire(const WireRGBA& from, const WireRGBA& to, float t) {
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t, from.b + (to.b - from.b) * t,
            from.a + (to.a - from.a) * t};
}

// Inner points use the vector from the previous to the next point. At the ends the missing
// neighbour is mirrored through the end point, which comes to twice the end segment. It reads a
// neighbour even at index 0, so the path needs at least two points.
AM_Point crossSectionDirection(const AM_Point* p, int count, int i) {
    if (i == 0) return {2.0f * (p[1].x - p[0].x), 2.0f * (p[1].y - p[0].y)};
    const AM_Point next =
        i == count - 1 ? AM_Point{2.0f * p[i].x - p[i - 1].x, 2.0f * p[i].y - p[i - 1].y} : p[i + 1];
    return {next.x - p[i - 1].x, next.y - p[i - 1].y};
}

// C and D: the two ends of the cross-section at point i.
void crossSection(const AM_Point* p, int count, int i, float half, AM_Point& c, AM_Point& d) {
    const AM_Point v = crossSectionDirection(p, count, i);
    const float len = std::hypot(v.x, v.y);
    // Coinciding neighbours give length 0; the zero direction then puts c and d on the point
    // itself instead of dividing by zero.
    const float ux = len > 0.0f ? v.x / len : 0.0f, uy = len > 0.0f ? v.y / len : 0.0f;
    // The direction is turned by a right angle: for direction (1, 0) and half 3.5, c is 3.5 above
    // p in y value and d 3.5 below.
    c = {p[i].x - half * uy, p[i].y + half * ux};
    d = {p[i].x + half * uy, p[i].y - half * ux};
}

void paintStrands(AM_Context& context, const AM_Point* p, int count, int first, int last, int strands,
                  const WireRGBA& base, const WireRGBA& edge, float strandWidth) {
    // Strands lie one unit apart, since a bundle of n strands is n units wide.
    const float half = static_cast<float>(strands) / 2.0f;
    // Sets the context's colour as a side effect, so it must run before the strand's drawing call.
    // With 7 strands, strand 3 has t = 0.5 and gets the pure base colour, while strand 0 has t =
    // 0.07 and is mixed 86% towards the edge colour.
    auto strandColour = [&](int k) {
        const float t = (static_cast<float>(k) + 0.5f) / static_cast<float>(strands);
        const WireRGBA c = mixWire(base, edge, std::fabs(2.0f * t - 1.0f));
        context.setColourRGBA(c.r, c.g, c.b, c.a);
        return t;
    };
    auto caps = [&](int at) {
        for (int k = 0; k < strands; ++k) {
            const float t = strandColour(k);
            context.strokeCircle(p[at], half * t, strandWidth);
        }
    };
    // Caps belong to the real cable ends; a range cut down to the dirty rectangle starts or stops
    // in mid-cable and gets none there.
    if (first == 0) caps(0);
    if (last == count - 1) caps(count - 1);
    AM_Point c0, d0, c1, d1;
    crossSection(p, count, first, half, c0, d0);
    for (int i = first; i < last; ++i) {
        crossSection(p, count, i + 1, half, c1, d1);
        for (int k = 0; k < strands; ++k) {
            const float t = strandColour(k);
            const AM_Point a = {c0.x + (d0.x - c0.x) * t, c0.y + (d0.y - c0.y) * t};
            const AM_Point b = {c1.x + (d1.x - c1.x) * t, c1.y + (d1.y - c1.y) * t};
            context.drawLine(a, b, strandWidth);
        }
        // The next segment starts from the same cross-section this one ended on, so the strands
        // stay joined at bends.
        c0 = c1, d0 = d1;
    }
}

// The room variable goes in as the array's capacity and comes back as the number of outline
// points; callers treat 0 or less as nothing to draw.
int buildWireOutline(const AM_Point* points, int count, float width, AM_Point* out) {
    int room = kWireOutlineRoom;
    AM_strokeOutline(points, count, width * 0.5f, out, &room);
    return room;
}

} // namespace

void WireShader::shade(const float position[2], AM_Colour& colour) const {
    const AM_Point p = {position[0], position[1]};
    // Room for two candidate segments of two points each; the loop below keeps the vector of the
    // closer one.
    AM_Point seg[4];
    int segments = 0;
    AM_nearestPointOnPath(p, points, count, seg, &segments);
    float dist = 0.0f, nx = 0.0f, ny = 0.0f;
    bool found = false;
    for (int s = 0; s < segments; ++s) {
        float v[2];
        AM_vectorToSegment(p, seg[2 * s + 1], seg[2 * s], v);
        const float d = std::hypot(v[0], v[1]);
        if (!found || d < dist) dist = d, nx = v[0], ny = v[1], found = true;
    }
    float lx = p.x - 500.0f, ly = p.y - 1240.0f;
    const float ll = std::hypot(lx, ly);
    if (ll > 0.0f) lx /= ll, ly /= ll;
    if (nx + ny == 0.0f) nx = lx, ny = ly;
    const float nl = std::hypot(nx, ny);
    if (nl > 0.0f) nx /= nl, ny /= nl;
    // Half the length of the sum of two unit vectors: 1 when they agree, 0.71 at a right angle, 0
    // when they are opposite.
    const float h = std::hypot((nx + lx) * 0.5f, (ny + ly) * 0.5f);
    // t is 1 on the centre line and falls to 0 at the radius and beyond. A radius of 0 skips the
    // division.
    const float t = radius > 0.0f ? std::clamp(1.0f - std::min(dist, radius) / radius, 0.0f, 1.0f) : 0.0f;
    constexpr float pi = std::numbers::pi_v<float>;
    const float diffuse = std::sin(t * pi / 2.0f);
    // The cosine is cut at 0 before the even power, which would otherwise turn negative values
    // into bright areas.
    const float gloss = std::pow(std::max(std::cos((1.0f - t) * pi * (1.0f - h)), 0.0f), 6.0f);
    // On the centre line gloss is 1, so the spot is h cubed and survives the cut below only from h
    // of about 0.77 upwards. The cut gives the spot a hard edge.
    float spot = std::pow(gloss, 6.0f) * h * h * h;
    if (spot < 0.45f) spot = 0.0f;
    const float ambient = shading.ambientLightOffset;
    // The lit part is squeezed into what ambient leaves free, so the result stays between ambient
    // and 1. With the default shading the centre line gets 0.7 * 0.95 + 0.05 = 0.715.
    const float shade =
        std::min((gloss * shading.lightNShadow + diffuse * shading.roundness) * (1.0f - ambient),
                 1.0f - ambient) +
        ambient;
    // Added equally to red, green and blue, so the spot tends to white whatever the cable's
    // colour.
    const float highlight = 0.4f * spot * shading.highLight;
    colour.setRGBAf(std::min(shade * colour.getRed() + highlight, 1.0f),
                    std::min(shade * colour.getGreen() + highlight, 1.0f),
                    std::min(shade * colour.getBlue() + highlight, 1.0f), colour.getAlpha());
}

void paintWireUsingFillPath(AM_Context& context, const AM_Point* points, int count, const AM_Colour* colour,
                            bool useShader, float thickness, const AM_WireLook& look) {
    if (count <= 1) {
        AM_printMessage("paintWireUsingFillPath with just %d points", count);
        return;
    }
    // Transparency comes from the look alone here; the alpha of the passed colour is not used.
    const float alpha = look.alpha();
    const float r = colour ? colour->getRed() : 0.5f, g = colour ? colour->getGreen() : 0.5f,
                b = colour ? colour->getBlue() : 0.5f;
    std::array<AM_Point, kWireOutlineRoom> outline;
    int n = buildWireOutline(points, count, thickness * 0.94f, outline.data());
    if (n <= 0) return;
    if (useShader) {
        context.setColourRGBA(r, g, b, alpha);
        WireShader shader(points, count, thickness * 0.94f, look.shading);
        context.fillPolygon(outline.data(), n, &shader);
        return;
    }
    // Without the shader, three layers imitate the tube, and their order matters because each
    // covers the one before: a dark body, a brighter and narrower core shifted by half a unit,
    // then a nearly black rim. The outline array is rebuilt for each layer.
    context.setColourRGBA(r * 0.4f, g * 0.4f, b * 0.4f, alpha);
    context.fillPolygon(outline.data(), n, nullptr);
    n = buildWireOutline(points, count, thickness * 0.4f, outline.data());
    if (n > 0) {
        for (int i = 0; i < n; ++i)
            outline[i].x -= 0.5f, outline[i].y -= 0.5f;
        context.setColourRGBA(r * 0.8f, g * 0.8f, b * 0.8f, alpha);
        context.fillPolygon(outline.data(), n, nullptr);
    }
    n = buildWireOutline(points, count, thickness * 0.9f, outline.data());
    if (n > 0) {
        for (int i = 0; i < n; ++i)
            outline[i].x += 0.2f;
        context.setColourRGBA(r * 0.08f, g * 0.08f, b * 0.08f, alpha * 0.8f);
        context.strokePolyline(outline.data(), n, thickness * 0.13f, true);
    }
}

void AM_paintWire(AM_Context& context, const AM_Rect& dirty, const AM_Point* points, int count,
                  const AM_Colour* colour, const AM_WireLook& look) {
    int first = 0, last = 0;
    if (!points || count < 2 || !AM_pathRangeInRect(dirty, points, count, &first, &last)) return;
    // A range of fewer than five segments is widened to the whole cable: first 3 and last 7 differ
    // by 4, so everything is painted.
    if (last - first < 5) first = 0, last = count - 1;
    if (look.weight == kWireNatural) {
        paintWireUsingFillPath(context, points, count, colour, false, 3.0f, look);
        return;
    }
    WireRGBA base =
        colour ? WireRGBA{colour->getRed(), colour->getGreen(), colour->getBlue(), colour->getAlpha()}
               : WireRGBA{128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1.0f};
    WireRGBA edge = {0.0f, 0.0f, 0.0f, 1.0f};
    float strandWidth = 2.0f;
    // A see-through look replaces the colour's own alpha. Strands are then one unit wide, matching
    // their spacing, because overlapping translucent strands would add up to a denser colour.
    if (look.transparency != kWireSolid) {
        base.a = edge.a = look.alpha();
        strandWidth = 1.0f;
    }
    if (look.weight == kWireLine || look.weight == kWireHair) {
        // The square root raises an alpha below 1, so a hairline stays visible: 0.2 becomes about
        // 0.45.
        if (look.weight == kWireHair) base.a = std::sqrt(base.a);
        context.setColourRGBA(base.r, base.g, base.b, base.a);
        context.strokePolyline(points, count, look.weight == kWireLine ? 3.0f : 1.0f, false);
        return;
    }
    // The strand counts equal the thickness values AM_wireThickness gives for these two weights.
    paintStrands(context, points, count, first, last, look.weight == kWireThick ? 9 : 7, base, edge,
                 strandWidth);
}
