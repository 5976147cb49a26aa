// A rectangle whose ends are cut to hexagon points: the cut at each end is hexOut percent of the
// width, its edges at 30 degrees from the vertical. Slot 0 fills.
#pragma once

#include "graphics/AM_Shape.h"

#include <vector>

class AM_ShapeHexaRect : public AM_Shape {
public:
    AM_ShapeHexaRect(AM_IViewMan* owner, int32_t theme);

    const char* getTypeName() const override { return "hexarect"; }
    int getColourCount() const override { return 1; }
    int listProperties(AM_ViewProperty* out, int capacity) override;
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    // TL, TR, W, BR, BL, V (6), or TL, TR, right-upper, right-lower, BR, BL, left-lower, left-upper
    // (8), and TL once more when there is room; 0 when capacity is below the count.
    int makeOutline(AM_Point* points, const AM_Rect& rect, float position, int flags, int capacity) override;

    using AM_Shape::drawFrame;
    // first replaces the fill (slot 0).
    void drawFrame(AM_Context& context, const AM_Rect& rect, float position, float degrees, float opacity,
                   AM_Colour* first, AM_Colour* second) override;

    // The outline controls clip to (AM_makeHexaRectOutline): appended to list, rectangle inset by 1.
    static int intersectRay(std::vector<AM_Point>& list, float percent, const AM_Rect& rect);

    float hexOut = 0.0f;
};
