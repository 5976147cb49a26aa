// The light of the shaded views: its position and area, whether a primitive is lit from it (hard or
// area light, with shadows from other primitives), its properties and the shared edit menu.
#include "controls/AM_ViewShading.h"

#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_View_Pane.h"
#include "guibase/AM_CreateControl.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr char kLightColours[1][32] = {"Light"};

AM_Vec3 lightSub(const AM_Vec3& a, const AM_Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double lightDot(const AM_Vec3& a, const AM_Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
// A zero vector has no direction and comes back unchanged, which avoids dividing by zero when two
// points coincide.
AM_Vec3 lightNormalised(const AM_Vec3& a) {
    const double l = std::sqrt(lightDot(a, a));
    return l > 0.0 ? AM_Vec3{a.x / l, a.y / l, a.z / l} : a;
}

} // namespace

AM_ViewLight::AM_ViewLight(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(AM_View_Pane::kStateShading, 0, nullptr, 0, nullptr, 1, kLightColours, 0, nullptr,
                            false);
    setInstanceName(kTypeName);
    setFactory(&AM_createControl<AM_ViewLight>);
}

AM_ViewLight::~AM_ViewLight() = default;

namespace AM_ViewShadingEdit {

// The low 16 bits of the item hold the command and the high 16 bits an index. Command 5 is
// swallowed for any index in mode 0, and from index 50 up in other modes: 0x00320005 (index 50) is
// swallowed in any mode, 0x00310005 (index 49) in mode 0 alone.
bool swallowsCommand(int32_t mode, uint32_t item) {
    return (item & 0xffffu) == 5u && (mode == 0 || (item >> 16) >= 50u);
}

void buildEditMenu(AM_ViewControl& control, AM_IViewMan* viewMan, float x, float y) {
    if (!viewMan || !viewMan->isEditMode()) return;
    AM_openEditMenu(control, x, y);
    // The qualified call bypasses the control's own override and adds the base entries directly to
    // the menu just opened.
    control.AM_ViewControl::buildEditMenu(x, y, false);
    viewMan->showPopupMenu();
}

} // namespace AM_ViewShadingEdit

bool AM_ViewLight::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                     void* pointer) {
    if (AM_ViewShadingEdit::swallowsCommand(mode, item)) return true;
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

void AM_ViewLight::buildEditMenu(float x, float y, bool open) {
    if (open)
        AM_ViewShadingEdit::buildEditMenu(*this, viewMan, x, y);
    else
        AM_ViewControl::buildEditMenu(x, y, false);
}

AM_Rect AM_ViewLight::getAreaBounds() const {
    if (const AM_ViewControl* up = getParentControl()) return up->getBounds();
    return bounds;
}

// Caches what shade() reads through the getters, so it has to run again after a colour or softness
// change. An empty colour slot falls back to the view manager's white, then to plain 1.0 values.
void AM_ViewLight::prepare(void*, void*) {
    const AM_Colour* colour = colours[0] ? colours[0] : (viewMan ? viewMan->findColour("white") : nullptr);
    if (colour)
        rgba[0] = colour->getRed(), rgba[1] = colour->getGreen(), rgba[2] = colour->getBlue(),
        rgba[3] = colour->getAlpha();
    else
        rgba[0] = rgba[1] = rgba[2] = rgba[3] = 1.0f;
    // Halves for each unit of softness: 0 gives 1, 1 gives 0.5, 3 gives 0.125. The primitive
    // multiplies its specular exponent by this, so a softer light makes a broader highlight.
    softnessFactor = std::pow(2.0, -static_cast<double>(softness));
}

// Squares x, y and z but keeps their signs, so a small setting moves the light finely and a large
// one far: 10 becomes 100, -10 becomes -100. x and y count from the centre of the bounds, z from
// zero.
AM_Vec3 AM_ViewLight::getPosition() const {
    return {std::fabs(x) * x + bounds.x + bounds.width / 2.0,
            std::fabs(y) * y + bounds.y + bounds.height / 2.0, static_cast<double>(std::fabs(z) * z)};
}

// Casts a ray from the light towards the point and looks for another primitive hit before it. The
// shaded primitive is skipped, so it cannot shadow itself. The direction is written before the
// search and is therefore set whatever the result.
bool AM_ViewLight::blockedFrom(AM_Context& context, const AM_ViewPrimitive* shaded, const AM_Vec3& from,
                               const AM_Vec3& point, AM_Vec3& direction) const {
    const AM_Vec3 v = lightSub(point, from);
    const double reach = lightDot(v, v);
    direction = lightNormalised(v);
    for (int i = 0; i < context.getPrimitiveCount(); ++i) {
        const auto* other = dynamic_cast<const AM_ViewPrimitive*>(context.getPrimitive(i));
        if (!other || other == shaded) continue;
        AM_Vec3 hit;
        double distance = 0.0;
        if (!other->intersect(from, direction, nullptr, hit, distance, false)) continue;
        const AM_Vec3 d = lightSub(hit, from);
        // Both sides are squared lengths, so no root is needed. A hit beyond the point casts no
        // shadow on it.
        if (lightDot(d, d) < reach) return true;
    }
    return false;
}

bool AM_ViewLight::illuminateHard(AM_Context& context, const AM_ViewPrimitive* shaded, const AM_Vec3& point,
                                  AM_Vec3& direction, double& intensity) const {
    if (blockedFrom(context, shaded, getPosition(), point, direction)) return false;
    intensity = brightness;
    return true;
}

// Samples the four corners of a square around the light, size squared away on x and y: size 3 puts
// them 9 units off. The direction is the normalised sum over the unblocked corners; if none is
// left, both outputs stay unwritten.
bool AM_ViewLight::illuminateArea(AM_Context& context, const AM_ViewPrimitive* shaded, const AM_Vec3& point,
                                  AM_Vec3& direction, double& intensity) const {
    const AM_Vec3 p = getPosition();
    const double spread = static_cast<double>(size) * size;
    const double offsets[4][2] = {{-1.0, -1.0}, {1.0, -1.0}, {1.0, 1.0}, {-1.0, 1.0}};
    AM_Vec3 sum;
    int lit = 0;
    for (const auto& o : offsets) {
        AM_Vec3 d;
        if (blockedFrom(context, shaded, {p.x + spread * o[0], p.y + spread * o[1], p.z}, point, d)) continue;
        ++lit;
        sum = {sum.x + d.x, sum.y + d.y, sum.z + d.z};
    }
    const double d = brightness * lit;
    if (d == 0.0) return false;
    direction = lightNormalised(sum);
    // A quarter per corner: three visible corners at brightness 1 give 0.75.
    intensity = d * 0.25;
    return true;
}

// Size 1 gives hard shadows. Other sizes estimate a soft edge from a single ray, using how closely
// it passes the nearest obstructing shape.
bool AM_ViewLight::illuminate(AM_Context& context, const AM_ViewPrimitive* shaded, const AM_Vec3& point,
                              AM_Vec3& direction, double& intensity) const {
    if (size == 1.0f) return illuminateHard(context, shaded, point, direction, intensity);
    const AM_Vec3 p = getPosition();
    const AM_Vec3 v = lightSub(point, p);
    const double f = lightDot(v, v);
    direction = lightNormalised(v);
    double b = 1000.0, t = f;
    for (int i = 0; i < context.getPrimitiveCount(); ++i) {
        const auto* other = dynamic_cast<const AM_ViewPrimitive*>(context.getPrimitive(i));
        if (!other || other == shaded) continue;
        AM_Vec3 closest;
        double distance = 0.0;
        // The result is ignored on purpose: on a miss, the closest point and the clearance are
        // still filled in, and a near miss is what dims the light at a shadow's edge.
        other->intersect(p, direction, nullptr, closest, distance, false);
        const AM_Vec3 d = lightSub(closest, p);
        const double reach = lightDot(d, d);
        if (reach < f && distance < b) b = distance, t = reach;
    }
    const double spread = static_cast<double>(size) * size;
    // With size 2 (spread 4), clearance 1, f 200 and t 100, u is 1 / 4 * 2 = 0.5 and the light
    // keeps 0.75 of its brightness. At -1 the point is dark, and the function returns false.
    const double u = t > 0.0 ? std::clamp(b / spread * f / t, -1.0, 1.0) : 1.0;
    intensity = (u + 1.0) * brightness * 0.5;
    return intensity != 0.0;
}

int AM_ViewLight::listProperties(AM_ViewProperty* out, int capacity) {
    const AM_ViewProperty all[kPropertyCount] = {
        AM_ViewProperty::makeFloat("x", &x, -100.0f, 100.0f, 0.0f, 1.0f),
        AM_ViewProperty::makeFloat("y", &y, -100.0f, 100.0f, 0.0f, 1.0f),
        AM_ViewProperty::makeFloat("z", &z, -100.0f, 100.0f, 0.0f, 1.0f),
        AM_ViewProperty::makeFloat("brightness", &brightness, 0.0f, 100.0f, 1.0f, 0.01f),
        AM_ViewProperty::makeFloat("fallOff", &fallOff, 0.0f, 1.0f, 1.0f, 0.01f),
        AM_ViewProperty::makeFloat("specularity", &specularity, 0.0f, 1.0f, 1.0f, 0.01f),
        AM_ViewProperty::makeFloat("softness", &softness, 0.0f, 10.0f, 1.0f, 0.01f),
        AM_ViewProperty::makeFloat("size", &size, 1.0f, 100.0f, 1.0f, 0.01f)};
    const int n = std::min(capacity, kPropertyCount);
    for (int i = 0; i < n && out; ++i)
        out[i] = all[i];
    // Without an output array the result is 0, so a null call cannot be used to ask for the count.
    return out ? n : 0;
}
