// A ray-traced primitive (sphere, cylinder or box) shaded by the view lights, with a reflection map:
// the ray intersections, the shading, the rendering over its footprint, and its properties.
#include "controls/AM_ViewShading.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_BlendMode.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "gui/AM_View_Pane.h"
#include "guibase/AM_CreateControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr char kPrimitiveColours[AM_ViewPrimitive::kColourCount][32] = {"Diffuse", "Specular", "Ambient",
                                                                        "Reflection"};
constexpr char kPrimitiveGraphics[2][32] = {"Shape", "ReflectionMap"};

AM_Vec3 shadeAdd(const AM_Vec3& a, const AM_Vec3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
AM_Vec3 shadeSub(const AM_Vec3& a, const AM_Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
AM_Vec3 shadeMul(const AM_Vec3& a, double k) {
    return {a.x * k, a.y * k, a.z * k};
}
double shadeDot(const AM_Vec3& a, const AM_Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double shadeLength(const AM_Vec3& a) {
    return std::sqrt(shadeDot(a, a));
}
// Leaves a zero vector as it is instead of dividing by its length.
AM_Vec3 shadeNormalised(const AM_Vec3& a) {
    const double l = shadeLength(a);
    return l > 0.0 ? shadeMul(a, 1.0 / l) : a;
}

// A missing colour becomes opaque white. paintSphere() relies on this, since it reads the colour
// slots directly and does not use the fallbacks of prepare().
void shadeCopyColour(float out[4], const AM_Colour* colour) {
    if (!colour) {
        out[0] = out[1] = out[2] = out[3] = 1.0f;
        return;
    }
    out[0] = colour->getRed(), out[1] = colour->getGreen(), out[2] = colour->getBlue(),
    out[3] = colour->getAlpha();
}

// Clamps before scaling, because the light sum from shade() can exceed 1, then rounds to nearest:
// 0.5 gives 128.
int shadeByte(double c) {
    return static_cast<int>(std::clamp(c, 0.0, 1.0) * 255.0 + 0.5);
}

} // namespace

AM_ViewPrimitive::AM_ViewPrimitive(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(AM_View_Pane::kStateShading, 0, nullptr, 0, nullptr, kColourCount,
                            kPrimitiveColours, 2, kPrimitiveGraphics, false);
    setInstanceName(kTypeName);
    setFactory(&AM_createControl<AM_ViewPrimitive>);
}

AM_ViewPrimitive::~AM_ViewPrimitive() = default;

const void* AM_ViewPrimitive::getParameterValuePointer(int n) {
    (void)n;
    return nullptr;
}

// The empty override keeps the base class's wheel handling from running on a primitive.
void AM_ViewPrimitive::mouseWheel(float, float, uint32_t, float) {}

bool AM_ViewPrimitive::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                         void* pointer) {
    // Returns before the base class sees a swallowed command; the same test serves the light, so
    // both controls block the same items.
    if (AM_ViewShadingEdit::swallowsCommand(mode, item)) return true;
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

// With open set, the shared helper opens the menu and adds the base entries itself. Without it,
// the base entries are added to a menu that someone else has opened.
void AM_ViewPrimitive::buildEditMenu(float x, float y, bool open) {
    if (open)
        AM_ViewShadingEdit::buildEditMenu(*this, viewMan, x, y);
    else
        AM_ViewControl::buildEditMenu(x, y, false);
}

AM_Rect AM_ViewPrimitive::getAreaBounds() const {
    if (const AM_ViewControl* up = getParentControl()) return up->getBounds();
    return bounds;
}

void AM_ViewPrimitive::paint(AM_Context& context) {
    render(context);
}

// Derives the colours, geometry and exponent that the intersection and shading methods read. It
// must run after a change of bounds, colours or properties and before the next ray, or rays meet
// the old shape.
void AM_ViewPrimitive::prepare(void*, void*) {
    AM_Colour* white = viewMan ? viewMan->findColour("white") : nullptr;
    AM_Colour* diffuseColour = colours[kDiffuse] ? colours[kDiffuse] : white;
    shadeCopyColour(rgba[kDiffuse], diffuseColour);
    // An empty specular, ambient or reflection slot takes the diffuse colour, so setting the
    // diffuse colour alone tints the whole primitive.
    for (int slot : {static_cast<int>(kSpecular), static_cast<int>(kAmbient), static_cast<int>(kReflection)})
        shadeCopyColour(rgba[slot], colours[slot] ? colours[slot] : diffuseColour);
    const AM_Rect& b = bounds;
    cx = b.x + b.width / 2.0f;
    cy = b.y + b.height / 2.0f;
    // The extrusion is the height of the top face of a cylinder or box, whose base lies at z 0,
    // but the height of the centre of a sphere.
    cz = extrusion;
    // The extents are half-sizes as a fraction of the bounds: with width 100, extent1 0.5 reaches
    // 50 either side of the centre and so fills the width.
    x0 = cx - b.width * extent1, x1 = cx + b.width * extent1;
    y0 = cy - b.height * extent2, y1 = cy + b.height * extent2;
    z0 = 0.0, z1 = extrusion;
    bevelSize = b.width * 0.2 * bevel;
    // The specular setting is scaled and squared, so it acts strongly at the high end: 50 gives 20
    // squared, 400, while 5 gives 4.
    exponent = (specular * 0.4) * (specular * 0.4);
}

// Bends the normal of a flat cap so that it shades like a dome or like ripples; the geometry
// itself stays flat. Other cap styles, and points outside the dome's radius, get the straight-up
// normal.
AM_Vec3 AM_ViewPrimitive::capNormal(double hx, double hy) const {
    const double dx = cx - hx, dy = cy - hy;
    if (capStyle == kDome) {
        const double rd = static_cast<double>(radius) * bounds.width;
        const double r2 = dx * dx + dy * dy;
        // The three parts already have unit length: with rd 50 and a hit 30 from the centre, the
        // horizontal part is 0.6 and z is 0.8.
        if (rd > 0.0 && r2 <= rd * rd) return {dx / rd, dy / rd, std::sqrt(rd * rd - r2) / rd};
    } else if (capStyle == kRipples) {
        const double r = std::sqrt(dx * dx + dy * dy);
        // The centre itself: the limit of the ripple normal there.
        if (r == 0.0) return {0.0, 0.0, 1.0};
        // Distance times density is the phase of the wave. The sine sets the sideways tilt and the
        // cosine the upward part, so a larger anisotropyHeight makes the rings look flatter.
        const double s = std::sin(r * anisotropyDensity), c = std::cos(r * anisotropyDensity);
        return shadeNormalised({dx / r * s, dy / r * s, (c + 1.0) * anisotropyHeight});
    }
    return {0.0, 0.0, 1.0};
}

// Finds the point of the ray's line closest to the centre and compares its distance with the
// radius. The clearance is negative inside, and on a miss the closest point is still returned,
// which the light's soft shadow uses.
bool AM_ViewPrimitive::intersectSphere(const AM_Vec3& o, const AM_Vec3& d, AM_Vec3* normal, AM_Vec3& point,
                                       double& distance) const {
    const AM_Vec3 centre{cx, cy, cz};
    const double r = static_cast<double>(radius) * bounds.width;
    const double dd = shadeDot(d, d);
    const double t = dd > 0.0 ? shadeDot(shadeSub(centre, o), d) / dd : 0.0;
    const AM_Vec3 closest = shadeAdd(o, shadeMul(d, t));
    const double b = shadeLength(shadeSub(closest, centre));
    distance = b - r;
    point = closest;
    if (b > r) return false;
    // Steps back from the closest point by half the chord to reach the near surface: radius 5 and
    // closest distance 3 give a step of 4. Normalising the direction here makes the step a true
    // length.
    point = shadeSub(closest, shadeMul(shadeNormalised(d), std::sqrt(r * r - b * b)));
    if (normal) *normal = shadeNormalised(shadeSub(point, centre));
    return true;
}

// Treats the cylinder as a vertical axis from z 0 to cz with two end discs. Straight-down rays
// take a short path, near-horizontal ones are tested against the wall, and the rest against the
// discs and then the wall. Directions are expected to have unit length.
bool AM_ViewPrimitive::intersectCylinder(const AM_Vec3& o, const AM_Vec3& d, AM_Vec3* normal, AM_Vec3& point,
                                         double& distance) const {
    const double r = static_cast<double>(extent2) * bounds.width;
    const AM_Vec3 top{cx, cy, cz}, bottom{cx, cy, 0.0};
    auto cross = [&o, &d](double planeZ, double& t, AM_Vec3& p) {
        // A ray this flat would meet the plane extremely far away or not at all, so it counts as
        // crossing only if it starts exactly in the plane.
        if (std::fabs(d.z) >= 0.001) {
            t = (planeZ - o.z) / d.z;
            p = shadeAdd(o, shadeMul(d, t));
            return true;
        }
        if (o.z == planeZ) {
            t = 0.0;
            p = o;
            return true;
        }
        return false;
    };
    double t = 0.0;
    AM_Vec3 p1;
    const bool crossesTop = cross(cz, t, p1);
    auto horizontal = [](const AM_Vec3& p, const AM_Vec3& axis) {
        return std::sqrt((p.x - axis.x) * (p.x - axis.x) + (p.y - axis.y) * (p.y - axis.y));
    };
    // This is the path of the rays cast by render(), and the one exit that writes the normal.
    // Callers therefore need to give the normal a starting value, as render() does.
    if (crossesTop && d.x == 0.0 && d.y == 0.0 && d.z == -1.0) {
        const double rr = horizontal(p1, top);
        if (rr < r) {
            point = p1;
            distance = rr - r;
            if (normal) *normal = capNormal(p1.x, p1.y);
            return true;
        }
    }
    // Closest approach between the ray and the axis line.
    const AM_Vec3 w0 = shadeSub(o, top);
    // The axis direction is (0, 0, 1), which reduces the usual line-to-line formula to these
    // terms. s runs along the ray; u runs along the axis from the top, so the body covers u from
    // -cz to 0. den nears zero as the ray turns parallel to the axis.
    const double a = shadeDot(d, d), b = d.z, dw = shadeDot(d, w0), e = w0.z, den = a - b * b;
    double s = 0.0, u = 0.0;
    if (den >= 0.001) {
        s = (b * e - dw) / den;
        u = (a * e - b * dw) / den;
    } else {
        // For a parallel ray the division above would blow up. Any point of the ray is equally
        // near the axis, so s stays 0 and u takes the height of the origin.
        u = b > 1.0 ? dw / b : e;
    }
    const AM_Vec3 apart = shadeSub(shadeAdd(w0, shadeMul(d, s)), AM_Vec3{0.0, 0.0, u});
    const double dist = shadeLength(apart);
    const double approach = dist - r;
    point = shadeAdd(o, shadeMul(d, s));
    if (!crossesTop) {
        if (-cz <= u && u <= 0.0) {
            distance = approach;
            if (dist < r) {
                // Moves back from the closest approach to the near side of the wall, by the half
                // chord in the ray's horizontal section.
                point = shadeSub(shadeAdd(o, shadeMul(d, s)), shadeMul(d, std::sqrt(r * r - dist * dist)));
                return true;
            }
            return false;
        }
        distance = u < -cz ? std::max(-(cz + u), dist) : std::max(-u, dist);
        return false;
    }
    double t2 = 0.0;
    AM_Vec3 p2;
    cross(0.0, t2, p2);
    // A descending ray can enter through the top disc, a rising one through the bottom disc, so
    // the sign of d.z picks the disc to test.
    if (horizontal(p1, top) <= r && d.z < 0.0) {
        point = p1;
        distance = approach;
        // If the closest approach to the axis lies before the disc is reached, it is outside the
        // body, so the depth is measured at the disc instead: a hit 3 from the axis with radius 5
        // gives -2.
        if (s < t && approach != 0.0) distance = shadeLength(shadeSub(p1, top)) - r;
        return true;
    }
    if (horizontal(p2, bottom) <= r && d.z > 0.0) {
        point = p2;
        distance = approach;
        if (s < t2 && approach != 0.0) distance = shadeLength(shadeSub(p2, bottom)) - r;
        return true;
    }
    // Neither disc was entered, yet the ray comes within the radius between the two planes, so it
    // pierces the wall. The point stays at the closest approach to the axis, inside the body.
    if (s > std::min(t, t2) && s < std::max(t, t2) && dist < r) {
        distance = approach;
        return true;
    }
    // Larger than the 1000 that the light's illuminate() starts from, so this miss does not dim
    // the light.
    distance = 10000.0;
    return false;
}

// Reports -100 for a hit and 100 for a miss rather than a measured clearance. At light size 2
// these divide by 4 and clamp to full shadow and full light, so box shadows have hard edges there.
bool AM_ViewPrimitive::intersectBox(const AM_Vec3& o, const AM_Vec3& d, AM_Vec3* normal, AM_Vec3& point,
                                    double& distance) const {
    if (d.z == -1.0) {
        if (o.x > x0 && o.x < x1 && o.y > y0 && o.y < y1) {
            point = {o.x, o.y, static_cast<double>(extrusion)};
            distance = -100.0;
            if (normal) {
                AM_Vec3 n = capNormal(o.x, o.y);
                const double e = bevelSize;
                // Within the bevel the normal leans outward in proportion to the distance from the
                // edge: with a bevel of 2 and a point 0.5 from the left side, z is 0.25 and x is
                // -0.75. The y edges multiply z, so corners combine both slopes. A bevel of 0
                // fails these tests, since the point lies strictly inside, and nothing is divided
                // by it.
                if (o.x - x0 < e) n.z = (o.x - x0) / e, n.x = n.z - 1.0;
                if (x1 - o.x < e) n.z = (x1 - o.x) / e, n.x = 1.0 - n.z;
                if (o.y - y0 < e) n.z *= (o.y - y0) / e, n.y = (o.y - y0) / e - 1.0;
                if (y1 - o.y < e) n.z *= (y1 - o.y) / e, n.y = 1.0 - (y1 - o.y) / e;
                *normal = n.z != 1.0 ? shadeNormalised(n) : n;
            }
            return true;
        }
        point = o;
        distance = 100.0;
        return false;
    }
    // Turns the ray into a segment of 4000 direction lengths; a box farther away than that is not
    // hit.
    const AM_Vec3 end = shadeAdd(o, shadeMul(d, 4000.0));
    const double lo[3] = {x0, y0, z0}, hi[3] = {x1, y1, z1};
    const double a[3] = {o.x, o.y, o.z}, b[3] = {end.x, end.y, end.z};
    // On a miss, the point of the segment nearest the box's centre.
    const AM_Vec3 centre{(x0 + x1) / 2.0, (y0 + y1) / 2.0, (z0 + z1) / 2.0};
    const double dd = shadeDot(d, d);
    // Clamped at zero so that the point does not fall behind the origin; the light compares its
    // distance when looking for obstructions.
    point = shadeAdd(o, shadeMul(d, dd > 0.0 ? std::max(0.0, shadeDot(shadeSub(centre, o), d) / dd) : 0.0));
    distance = 100.0;
    // Both ends beyond the same side means the segment cannot touch the box, which settles many
    // misses cheaply.
    for (int k = 0; k < 3; ++k)
        if ((a[k] < lo[k] && b[k] < lo[k]) || (a[k] > hi[k] && b[k] > hi[k])) return false;
    if (a[0] > lo[0] && a[0] < hi[0] && a[1] > lo[1] && a[1] < hi[1] && a[2] > lo[2] && a[2] < hi[2]) {
        point = o;
        distance = -100.0;
        return true;
    }
    // On each axis, tests the one face the ray could enter by: the upper when it travels
    // downwards, the lower otherwise. A ray from outside enters a convex box through one face, so
    // the first match is the answer. Axes without movement are skipped, as they would divide by
    // zero.
    for (int k : {2, 0, 1}) {
        if (b[k] == a[k]) continue;
        const bool upper = b[k] < a[k];
        const double plane = upper ? hi[k] : lo[k];
        const double t = (plane - a[k]) / (b[k] - a[k]);
        if (t < 0.0 || t > 1.0) continue;
        double p[3];
        for (int m = 0; m < 3; ++m)
            p[m] = a[m] + (b[m] - a[m]) * t;
        bool inside = true;
        for (int m = 0; m < 3; ++m)
            if (m != k && !(p[m] > lo[m] && p[m] < hi[m])) inside = false;
        if (!inside) continue;
        point = {p[0], p[1], p[2]};
        distance = -100.0;
        if (normal) {
            double n[3] = {0.0, 0.0, 0.0};
            n[k] = upper ? 1.0 : -1.0;
            *normal = {n[0], n[1], n[2]};
        }
        return true;
    }
    return false;
}

// A baseShape other than cylinder or box is treated as a sphere. The shape methods share one
// contract: point and distance are filled in on a miss as well, and the normal may be null.
bool AM_ViewPrimitive::intersect(const AM_Vec3& origin, const AM_Vec3& direction, AM_Vec3* normal,
                                 AM_Vec3& point, double& distance, bool flag) const {
    (void)flag;
    if (baseShape == kCylinder) return intersectCylinder(origin, direction, normal, point, distance);
    if (baseShape == kBox) return intersectBox(origin, direction, normal, point, distance);
    return intersectSphere(origin, direction, normal, point, distance);
}

// Starts from the ambient term, which needs no light, and adds a diffuse and a specular part per
// light that reaches the point. The sum is left unclamped; shadeByte() limits it.
AM_Vec3 AM_ViewPrimitive::shade(AM_Context& context, const AM_Vec3& view, const AM_Vec3& point,
                                const AM_Vec3& normal) const {
    const float* amb = rgba[kAmbient];
    const float* dif = rgba[kDiffuse];
    const float* spe = rgba[kSpecular];
    AM_Vec3 c{ambient * amb[0], ambient * amb[1], ambient * amb[2]};
    for (int i = 0; i < context.getLightCount(); ++i) {
        const auto* light = dynamic_cast<const AM_ViewLight*>(context.getLight(i));
        if (!light) continue;
        AM_Vec3 l;
        double intensity = 0.0;
        if (!light->illuminate(context, this, point, l, intensity)) continue;
        const float* lc = light->getColour();
        const double lit = intensity * lc[3];
        // The light direction runs from the light to the surface, so a lit face has a negative dot
        // product and the sign is turned. The specular term does the same, as the view direction
        // also points into the scene.
        const double d = -shadeDot(normal, l) * dif[3] * diffuse;
        if (d > 0.0) {
            const double k = d * diffuse * lit;
            c = shadeAdd(c, {k * lc[0] * dif[0], k * lc[1] * dif[1], k * lc[2] * dif[2]});
        }
        const AM_Vec3 h = shadeNormalised(shadeAdd(l, view));
        const double s = -shadeDot(normal, h);
        if (s > 0.0) {
            const double k =
                light->getSpecularity() * std::pow(s, light->getSoftnessFactor() * exponent) * lit * spe[3];
            c = shadeAdd(c, {k * lc[0] * spe[0], k * lc[1] * spe[1], k * lc[2] * spe[2]});
        }
    }
    return c;
}

// Casts one vertical ray per pixel of the footprint and blends the shaded colour into the
// offscreen buffer. Without a pixel buffer it logs a message and draws nothing.
void AM_ViewPrimitive::render(AM_Context& context) {
    uint32_t* pixels = context.getPixels();
    if (!pixels) {
        AM_printMessage("but not offscreen...");
        return;
    }
    // Painted without a pane registering it, the derived values are made here.
    bool registered = false;
    for (int k = 0; k < context.getPrimitiveCount() && !registered; ++k)
        registered = context.getPrimitive(k) == this;
    if (!registered) prepare(nullptr, nullptr);
    const int ox = static_cast<int>(context.getOriginX()), oy = static_cast<int>(context.getOriginY());
    const int w = context.getWidth(), h = context.getHeight(), row = context.getRowLength();
    // Must be exactly this vector, because the cylinder and box recognise their straight-down path
    // by exact comparison.
    const AM_Vec3 down{0.0, 0.0, -1.0};
    // Straight-down rays meet the shape only over its footprint: the other pixels would stay anyway.
    double left = x0, right = x1, top = y0, bottom = y1;
    if (baseShape != kBox) {
        const double r = static_cast<double>(baseShape == kCylinder ? extent2 : radius) * bounds.width;
        left = cx - r, right = cx + r, top = cy - r, bottom = cy + r;
    }
    // Converts the footprint to pixels by adding the origin, with a pixel of margin for rounding,
    // and clips to the buffer: left edge 30 and origin 10 start at column 39. A footprint outside
    // the buffer leaves an empty range.
    const int j0 = std::max(0, static_cast<int>(std::floor(left)) + ox - 1);
    const int j1 = std::min(w - 1, static_cast<int>(std::ceil(right)) + ox + 1);
    const int i0 = std::max(0, static_cast<int>(std::floor(top)) + oy - 1);
    const int i1 = std::min(h - 1, static_cast<int>(std::ceil(bottom)) + oy + 1);
    for (int i = i0; i <= i1; ++i)
        for (int j = j0; j <= j1; ++j) {
            AM_Vec3 normal{0.0, 0.0, 1.0}, point;
            double distance = 0.0;
            if (!intersect({static_cast<double>(j - ox), static_cast<double>(i - oy), 1000.0}, down, &normal,
                           point, distance, true))
                continue;
            const AM_Vec3 c = shade(context, down, point, normal);
            // Packs opaque ARGB: the colour (1, 0.5, 0) becomes 0xFFFF8000.
            const uint32_t source = 0xFF000000u | static_cast<uint32_t>(shadeByte(c.x)) << 16 |
                                    static_cast<uint32_t>(shadeByte(c.y)) << 8 |
                                    static_cast<uint32_t>(shadeByte(c.z));
            // Steps by the row length, not the width, since a row in memory may be longer than the
            // visible part.
            AM_blendPixel(&pixels[static_cast<std::size_t>(i) * static_cast<std::size_t>(row) +
                                  static_cast<std::size_t>(j)],
                          source, AM_BlendMode::kNormal);
        }
}

// Paints a smooth-edged sphere at pixel position mx, my, without the ray methods or the values of
// prepare(). Lights are gathered once up front, and no shadow rays are cast.
void AM_ViewPrimitive::paintSphere(AM_Context& context, float mx, float my, float r) {
    uint32_t* pixels = context.getPixels();
    if (!pixels) {
        AM_printMessage("but not offscreen...");
        return;
    }
    struct SphereLight {
        AM_Vec3 direction;
        double intensity;
        float colour[4];
    };
    SphereLight lights[AM_Context::kMaxLights];
    int lightCount = 0;
    for (int i = 0; i < context.getLightCount() && lightCount < AM_Context::kMaxLights; ++i) {
        const auto* light = dynamic_cast<const AM_ViewLight*>(context.getLight(i));
        if (!light) continue;
        SphereLight& s = lights[lightCount++];
        const double lx = light->x, ly = light->y, lz = light->z;
        // Cubing the settings keeps their sign and stretches their range, 3 becoming 27. One
        // direction per light, taken from the sphere's centre, serves all its pixels.
        s.direction = shadeNormalised({lx * lx * lx - mx, ly * ly * ly - my, lz * lz * lz});
        const float* lc = light->getColour();
        for (int k = 0; k < 4; ++k)
            s.colour[k] = lc[k];
        s.intensity = light->brightness * lc[3];
        AM_printMessage("light %d %f %f %f x %f", lightCount - 1, s.direction.x, s.direction.y, s.direction.z,
                        s.intensity);
    }
    float dif[4], spe[4], amb[4];
    shadeCopyColour(dif, colours[kDiffuse]);
    shadeCopyColour(spe, colours[kSpecular]);
    shadeCopyColour(amb, colours[kAmbient]);
    const double k = (specular * 0.4) * (specular * 0.4);
    const int w = context.getWidth(), h = context.getHeight(), row = context.getRowLength();
    const int left = std::max(0, static_cast<int>(std::floor(mx - r - 1.0f)));
    const int right = std::min(w - 1, static_cast<int>(std::ceil(mx + r + 1.0f)));
    const int top = std::max(0, static_cast<int>(std::floor(my - r - 1.0f)));
    const int bottom = std::min(h - 1, static_cast<int>(std::ceil(my + r + 1.0f)));
    const double rr = static_cast<double>(r) * r;
    for (int i = top; i <= bottom; ++i)
        for (int j = left; j <= right; ++j) {
            const double px = j - mx, py = i - my;
            // The extra pixel of radius matters: samples lie up to about 0.71 from the pixel's
            // corner, so a pixel whose corner is just outside may still be partly covered.
            if (px * px + py * py > (r + 1.0) * (r + 1.0)) continue;
            AM_Vec3 diffuseSum;
            double specularSum = 0.0;
            int count = 0;
            for (int sample = 0; sample < 4; ++sample) {
                // The two bits of the sample number choose half-pixel steps in x and y, giving a 2
                // by 2 grid. Samples outside the circle are dropped, which also keeps the root for
                // the normal real.
                const double sx = j + (sample & 1) * 0.5, sy = i + (sample >> 1) * 0.5;
                const double d2 = (sx - mx) * (sx - mx) + (sy - my) * (sy - my);
                if (d2 > rr) continue;
                ++count;
                const AM_Vec3 n = shadeNormalised({mx - sx, my - sy, -std::sqrt(rr - d2)});
                for (int l = 0; l < lightCount; ++l) {
                    const SphereLight& s = lights[l];
                    const double nl = std::max(0.0, shadeDot(n, s.direction));
                    diffuseSum = shadeAdd(diffuseSum, shadeMul(AM_Vec3{s.colour[0], s.colour[1], s.colour[2]},
                                                               s.intensity * nl));
                    const AM_Vec3 half = shadeNormalised(shadeAdd(s.direction, {0.0, 0.0, -1.0}));
                    specularSum += s.intensity * std::pow(std::clamp(shadeDot(n, half), 0.0, 1.0), k);
                }
            }
            // No sample inside: nothing covers the pixel.
            if (count == 0) continue;
            // Divides by the samples inside, not by four, so an edge pixel keeps its full colour
            // and the partial coverage goes into the alpha alone.
            const double spec = specularSum * specDepth / count;
            const double channel[3] = {diffuseSum.x, diffuseSum.y, diffuseSum.z};
            const double a = std::clamp(count * 255.0 * 0.25, 0.0, 255.0);
            const int a8 = static_cast<int>(a + 0.5);
            uint32_t& pixel = pixels[static_cast<std::size_t>(i) * static_cast<std::size_t>(row) +
                                     static_cast<std::size_t>(j)];
            uint32_t out = 0;
            for (int ch = 0; ch < 3; ++ch) {
                const double colour = std::clamp(
                    spe[ch] * spec + dif[ch] * diffuse * channel[ch] / count + ambient * amb[ch], 0.0, 1.0);
                const int shift = 16 - 8 * ch;
                const int c = static_cast<int>((pixel >> shift) & 0xFFu);
                // Adds the covered share of the colour to the rest of the old pixel, using a shift
                // by 8 in place of a division by 255. With two samples a8 is 128: white over white
                // gives 128 + 127 = 255. With four samples nothing of the old pixel remains.
                const int v = static_cast<int>(colour * a + 0.5) + ((c * (255 - a8) + 127) >> 8);
                out |= static_cast<uint32_t>(v & 0xFF) << shift;
            }
            const int A = static_cast<int>(pixel >> 24);
            out |= static_cast<uint32_t>((a8 + ((A * (255 - a8) + 127) >> 8)) & 0xFF) << 24;
            pixel = out;
        }
}

int AM_ViewPrimitive::listProperties(AM_ViewProperty* out, int capacity) {
    const AM_ViewProperty all[kPropertyCount] = {
        AM_ViewProperty::makeFloat("specular", &specular, 0.0f, 100.0f, 50.0f, 1.0f),
        AM_ViewProperty::makeFloat("specDepth", &specDepth, 0.0f, 1.0f, 0.1f, 0.01f),
        AM_ViewProperty::makeFloat("ambient", &ambient, 0.0f, 1.0f, 0.8f, 0.01f),
        AM_ViewProperty::makeFloat("diffuse", &diffuse, 0.0f, 1.0f, 0.1f, 0.01f),
        AM_ViewProperty::makeFloat("reflection", &reflection, 0.0f, 1.0f, 0.0f, 0.01f),
        AM_ViewProperty::makeInt("baseShape", &baseShape, 0.0f, 3.0f, 0.0f),
        AM_ViewProperty::makeInt("capStyle", &capStyle, 0.0f, 2.0f, 0.0f),
        AM_ViewProperty::makeFloat("radius", &radius, 0.2f, 10.0f, 1.0f, 0.1f),
        AM_ViewProperty::makeFloat("bevel", &bevel, 0.0f, 1.0f, 0.1f, 0.01f),
        AM_ViewProperty::makeFloat("extrusion", &extrusion, 0.0f, 100.0f, 10.0f, 1.0f),
        AM_ViewProperty::makeFloat("extent1", &extent1, 0.1f, 1.0f, 0.5f, 0.01f),
        AM_ViewProperty::makeFloat("extent2", &extent2, 0.1f, 1.0f, 0.4f, 0.01f),
        AM_ViewProperty::makeOnOff("parent bounds", &parentBounds, true),
        AM_ViewProperty::makeFloat("anisotropy_density", &anisotropyDensity, 0.1f, 4.0f, 1.0f, 0.01f),
        AM_ViewProperty::makeFloat("anisotropy_height", &anisotropyHeight, 0.0f, 2.0f, 1.0f, 0.01f)};
    // Copies no more records than the caller has room for, in the fixed order of the table.
    const int n = std::min(capacity, kPropertyCount);
    for (int i = 0; i < n && out; ++i)
        out[i] = all[i];
    return out ? n : 0;
}
