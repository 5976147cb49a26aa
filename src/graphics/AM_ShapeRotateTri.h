// An arrowhead that turns with the position from minAngle to maxAngle (degrees, clockwise from
// up), its tip at outerRadius and its back at innerRadius percent of half the width.
#pragma once

#include "graphics/AM_Shape.h"

class AM_ShapeRotateTri : public AM_Shape {
public:
    AM_ShapeRotateTri(AM_IViewMan* owner, int32_t theme);

    const char* getTypeName() const override { return "rotate tri"; }
    int getColourCount() const override { return 1; }
    int listProperties(AM_ViewProperty* out, int capacity) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    // Back corner, tip, back corner (a fourth entry repeats the last when there is room): 3, or 0
    // when capacity is below 3.
    int makeOutline(AM_Point* points, const AM_Rect& rect, float position, int flags, int capacity) override;

    using AM_Shape::drawFrame;
    void drawFrame(AM_Context& context, const AM_Rect& rect, float position, float degrees, float opacity,
                   AM_Colour* first, AM_Colour* second) override;

    float minAngle = -150.0f;
    float maxAngle = 150.0f;
    float innerRadius = 50.0f;
    float outerRadius = 70.0f;
    float arrowAngle = 60.0f;
};
