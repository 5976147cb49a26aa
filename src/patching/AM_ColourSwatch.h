// The icon of a colour cell in the colour view's palette: a square of the fill colour over a
// checkerboard (so transparency shows), outlined. Owned by the colour view.
#pragma once

#include "graphics/AM_RoundRect.h"

class AM_Colour;

class AM_ColourSwatch : public AM_RoundRect {
public:
    explicit AM_ColourSwatch(AM_IViewMan* owner = nullptr);
    const char* getTypeName() const override { return "colour swatch"; }

    using AM_RoundRect::drawFrame;
    // The overrides are not used: the swatch draws its own colours.
    void drawFrame(AM_Context& context, const AM_Rect& rect, float position, float degrees, float opacity,
                   AM_Colour* first, AM_Colour* second) override;

    AM_Colour* fill = nullptr;          // not owned
    AM_Colour* outline = nullptr;       // not owned
    float outlineFactor = 1.0f / 25.0f; // outline width = factor × 25
    float sizePercent = 70.0f;          // of the smaller side of the cell
    float topOffsetPercent = 5.0f;      // of the cell height
};
