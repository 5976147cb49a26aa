// A ring segment that moves with the position from a minimum state (start angle, arc, inner and
// outer radius) to a maximum state, its colour mixed along slots 0, 1 and 2; slot 3 draws a
// pointer line at the segment's end. Angles in degrees clockwise from up; radii as fractions of
// the smaller side.
#pragma once

#include "graphics/AM_Shape.h"

class AM_ShapeCirc : public AM_Shape {
public:
    enum Param : int {
        kMinAngleStart = 0,
        kMinAngleArc,
        kMinRadiusInner,
        kMinRadiusOuter,
        kMaxAngleStart,
        kMaxAngleArc,
        kMaxRadiusInner,
        kMaxRadiusOuter,
        kParamCount
    };

    // Named "Circ n"; slots 0..8 from the manager's "defaultCirc1" .. "defaultCirc9".
    AM_ShapeCirc(AM_IViewMan* owner, int32_t theme);

    const char* getTypeName() const override { return "circ"; }
    int getColourCount() const override { return 9; }
    int getParamCount() override { return kParamCount; }
    // "AS0", "AE0", "RI0", "RO0", "AS1", "AE1", "RI1", "RO1"; "huh?" otherwise.
    const char* getParamName(int i) override;
    // The readout shows the long name ("minAngleStart: -125.00") under the key "CircParam".
    void nudgeParam(int i, float delta) override;
    // "angles" ids 0..3 and "radius" ids 0..3 besides the shape's own lines.
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    void writeGraphicLines(std::FILE* stream) override;

    using AM_Shape::drawFrame;
    void drawFrame(AM_Context& context, const AM_Rect& rect, float position, float degrees, float opacity,
                   AM_Colour* first, AM_Colour* second) override;

    static const char* longParamName(int i);

    // In Param order.
    float params[kParamCount] = {-135.0f, 1.0f, 0.4f, 0.4f, -135.0f, 270.0f, 0.45f, 0.45f};
    float centreX = 0.5f, centreY = 0.5f;
};
