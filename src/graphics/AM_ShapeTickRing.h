// A ring of tick marks from minAngle to maxAngle (degrees, clockwise from up): numTicks major
// ticks with numDivs division ticks between neighbours, as quadrilaterals (shape 0) or dots
// (shape 1), coloured along the colour's gradient from the first tick to the last.
#pragma once

#include "graphics/AM_Shape.h"

#include <vector>

class AM_ShapeTickRing : public AM_Shape {
public:
    struct Tick {
        std::vector<AM_Point> points; // empty for an unknown shape
        float position = 0.0f;        // along the gradient, 0..1
        bool major = false;
    };

    AM_ShapeTickRing(AM_IViewMan* owner, int32_t theme);

    const char* getTypeName() const override { return "tick ring"; }
    int getColourCount() const override { return 1; }
    int listProperties(AM_ViewProperty* out, int capacity) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;

    using AM_Shape::drawFrame;
    void drawFrame(AM_Context& context, const AM_Rect& rect, float position, float degrees, float opacity,
                   AM_Colour* first, AM_Colour* second) override;

    // The ticks the drawing fills, in order from minAngle. With a single step (n = 0) the one tick
    // sits at minAngle with position 0.
    void computeTicks(const AM_Rect& rect, std::vector<Tick>& out) const;

    float minAngle = -150.0f;
    float maxAngle = 150.0f;
    float numTicks = 5.0f;
    float numDivs = 0.0f;
    float innerRadius = 50.0f;
    float outerRadius = 70.0f;
    float tickWidth = 2.0f;
    float divWidth = 1.0f;
    float divLen = 0.0f;
    float shape = 0.0f;

private:
    std::vector<Tick> ticks; // reused between draws
};
