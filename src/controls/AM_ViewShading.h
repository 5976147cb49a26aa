// A small ray-traced look for knobs, buttons and panels: AM_ViewPrimitive paints a lit sphere,
// capped cylinder or bevelled box into its context; AM_ViewLight is a point light that the
// primitives of the same container use, with hard or soft shadows cast by the other primitives.
// Both find each other through the lights and primitives registered with the context they paint
// into. Positions are layout units, z towards the viewer; the view looks down the negative z axis.
//
// Threads: editor thread only.
#pragma once

#include "graphics/AM_ContextParticipants.h"
#include "gui/AM_ViewControl.h"

struct AM_Vec3 {
    double x = 0.0, y = 0.0, z = 0.0;
};

class AM_ViewLight;

// The edit-menu forms lights and primitives share.
namespace AM_ViewShadingEdit {
// Own commands (kind 5) are swallowed: from the control's own menu always, from other menus from
// index 50 up.
bool swallowsCommand(int32_t mode, uint32_t item);
// Opened directly: a popup headed by the control's name, then the base items.
void buildEditMenu(AM_ViewControl& control, AM_IViewMan* viewMan, float x, float y);
} // namespace AM_ViewShadingEdit

class AM_ViewPrimitive : public AM_ViewControl, public AM_IViewPrimitive {
public:
    static constexpr const char* kTypeName = "ViewPrimitive";
    enum Shape : int32_t { kSphere = 0, kCylinder = 1, kBox = 2, kSphereToo = 3 };
    enum Cap : int32_t { kDome = 0, kRipples = 1, kFlat = 2 };
    enum ColourSlot : int { kDiffuse = 0, kSpecular, kAmbient, kReflection, kColourCount };
    static constexpr int kPropertyCount = 15;

    AM_ViewPrimitive(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 64.0f, 64.0f});
    ~AM_ViewPrimitive() override;
    const char* getTypeName() const override { return kTypeName; }

    const void* getParameterValuePointer(int n) override;
    void mouseWheel(float x, float y, uint32_t modifiers, float step) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;
    virtual AM_Rect getAreaBounds() const;
    void paint(AM_Context& context) override;
    int listProperties(AM_ViewProperty* out, int capacity) override;

    // The top's normal at the horizontal point (hx, hy).
    virtual AM_Vec3 capNormal(double hx, double hy) const;
    virtual bool intersectCylinder(const AM_Vec3& origin, const AM_Vec3& direction, AM_Vec3* normal,
                                   AM_Vec3& point, double& distance) const;
    virtual bool intersectBox(const AM_Vec3& origin, const AM_Vec3& direction, AM_Vec3* normal,
                              AM_Vec3& point, double& distance) const;
    // By shape. point: the hit, or on a miss the point of closest approach where the shape has
    // one; distance: how far the ray passes inside (negative) or outside the shape.
    virtual bool intersect(const AM_Vec3& origin, const AM_Vec3& direction, AM_Vec3* normal, AM_Vec3& point,
                           double& distance, bool flag) const;
    // Unclamped colour of the point lit by the context's lights.
    virtual AM_Vec3 shade(AM_Context& context, const AM_Vec3& view, const AM_Vec3& point,
                          const AM_Vec3& normal) const;
    // One ray per pixel; one pixel is one layout unit.
    virtual void render(AM_Context& context);
    // A lit sphere at (mx, my) of radius r, in pixels, with 2 x 2 samples per pixel.
    virtual void paintSphere(AM_Context& context, float mx, float my, float r);
    // Resolves the colours and derives the centre, the box limits, the bevel and the exponent.
    void prepare(void* first, void* second) override;

    int32_t baseShape = kCylinder;
    int32_t capStyle = kFlat;
    float extent1 = 0.5f, extent2 = 0.4f;
    float specular = 5.0f, specDepth = 0.3f, ambient = 0.1f, diffuse = 0.6f, reflection = 0.1f;
    float radius = 0.5f, bevel = 0.0f, extrusion = 10.0f;
    bool parentBounds = false; // listed and written; it changes no pixel
    float cx = 0.0f, cy = 0.0f, cz = 0.0f;
    float anisotropyDensity = 0.01f, anisotropyHeight = 2.0f;

    // Derived by prepare.
    float rgba[kColourCount][4] = {};
    double exponent = 0.0;
    double x0 = 0.0, y0 = 0.0, z0 = 0.0, x1 = 0.0, y1 = 0.0, z1 = 0.0;
    double bevelSize = 0.0;

private:
    bool intersectSphere(const AM_Vec3& origin, const AM_Vec3& direction, AM_Vec3* normal, AM_Vec3& point,
                         double& distance) const;
};

class AM_ViewLight : public AM_ViewControl, public AM_IViewLight {
public:
    static constexpr const char* kTypeName = "ViewLight";
    static constexpr int kPropertyCount = 8;

    AM_ViewLight(AM_IViewMan* viewMan, const AM_Rect& rect = {0.0f, 0.0f, 16.0f, 16.0f});
    ~AM_ViewLight() override;
    const char* getTypeName() const override { return kTypeName; }

    virtual AM_Rect getAreaBounds() const;
    int listProperties(AM_ViewProperty* out, int capacity) override;
    bool handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                           void* pointer) override;
    void buildEditMenu(float x, float y, bool open) override;

    // Whether the point is lit; direction (light to point, unit) and intensity when it is.
    virtual bool illuminate(AM_Context& context, const AM_ViewPrimitive* shaded, const AM_Vec3& point,
                            AM_Vec3& direction, double& intensity) const;
    virtual bool illuminateHard(AM_Context& context, const AM_ViewPrimitive* shaded, const AM_Vec3& point,
                                AM_Vec3& direction, double& intensity) const;
    // Four samples around the light, each tested like the hard light.
    virtual bool illuminateArea(AM_Context& context, const AM_ViewPrimitive* shaded, const AM_Vec3& point,
                                AM_Vec3& direction, double& intensity) const;
    virtual double getSoftnessFactor() const { return softnessFactor; }
    virtual double getSpecularity() const { return specularity; }
    // Red, green, blue, alpha.
    virtual const float* getColour() const { return rgba; }
    using AM_ViewControl::getColour;
    void prepare(void* first, void* second) override;
    // From the control's own bounds: x and y squared with their sign around its centre, z likewise.
    AM_Vec3 getPosition() const;

    float x = 0.0f, y = 0.0f, z = 0.0f;
    float fallOff = 1.0f; // listed and written; it changes nothing
    float brightness = 1.0f, specularity = 1.0f, softness = 1.0f, size = 1.0f;
    double softnessFactor = 0.5;
    float rgba[4] = {1.0f, 1.0f, 1.0f, 1.0f};

private:
    bool blockedFrom(AM_Context& context, const AM_ViewPrimitive* shaded, const AM_Vec3& from,
                     const AM_Vec3& point, AM_Vec3& direction) const;
};
