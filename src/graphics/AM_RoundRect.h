// A rectangle with rounded corners: slot 0 fills it, slot 1 strokes its border. border x 25 is the
// border width and radius x 100 the corner radius in layout units, each held to half the
// rectangle's height and width.
#pragma once

#include "graphics/AM_Shape.h"

class AM_RoundRect : public AM_Shape {
public:
    enum Param : int { kBorder = 0, kRadius, kParamCount };

    // Named "Rounded Rect n".
    AM_RoundRect(AM_IViewMan* owner, int32_t theme);

    const char* getTypeName() const override { return "rounded rect"; }
    int getColourCount() const override { return 2; }
    int getParamCount() override { return kParamCount; }
    // "border", "radius"; "none" otherwise.
    const char* getParamName(int i) override;
    // +0.01 per step within 0..1; the readout key is "RRParam".
    void nudgeParam(int i, float delta) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    void writeGraphicLines(std::FILE* stream) override;

    using AM_Shape::drawFrame;
    // first replaces the background (slot 0), second the border (slot 1).
    void drawFrame(AM_Context& context, const AM_Rect& rect, float position, float degrees, float opacity,
                   AM_Colour* first, AM_Colour* second) override;

    // Corner radius and border width in layout units for the rectangle.
    void cornerAndBorder(const AM_Rect& rect, float& radiusUnits, float& borderUnits) const;

    float border = 0.1f;
    float radius = 0.1f;
};
