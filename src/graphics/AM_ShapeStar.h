// A regular polygon or star: numEdges corners on the circle of half the width, rounded by
// cornerRadius (percent of that radius) and with edges bowed inward by edgeBow, turned from
// minAngle to maxAngle with the position. Slot 0 fills, slot 1 strokes an outline of width outline.
#pragma once

#include "graphics/AM_Shape.h"

class AM_ShapeStar : public AM_Shape {
public:
    enum Param : int { kMinAngle = 0, kMaxAngle, kNumEdges, kCornerRadius, kEdgeBow, kOutline, kParamCount };
    // The drawing's point buffer.
    static constexpr int kMaxPoints = 600;

    // Named "Star Shape n".
    AM_ShapeStar(AM_IViewMan* owner, int32_t theme);

    const char* getTypeName() const override { return "star shape"; }
    int getColourCount() const override { return 2; }
    // No inspector entries at all, not even the graphic adjustments.
    int listProperties(AM_ViewProperty* out, int capacity) override;
    int getParamCount() override { return kParamCount; }
    // "minAngle", "maxAngle", "numEdges", "cornerRadius", "edgeBow", "outline"; "none" otherwise.
    const char* getParamName(int i) override;
    // +1 per step within each parameter's range; the readout key is "RRParam".
    void nudgeParam(int i, float delta) override;
    // The six lines ("outlineWidth" for outline); values are held to the nudge ranges.
    void readProperty(const char* propertyName, int32_t id, const char* value) override;
    void writeGraphicLines(std::FILE* stream) override;
    // The drawn outline; 0 when numEdges exceeds capacity or the points do not fit below it.
    int makeOutline(AM_Point* points, const AM_Rect& rect, float position, int flags, int capacity) override;

    using AM_Shape::drawFrame;
    // first replaces the fill (slot 0).
    void drawFrame(AM_Context& context, const AM_Rect& rect, float position, float degrees, float opacity,
                   AM_Colour* first, AM_Colour* second) override;

    // Low and high end of parameter i's range.
    static void paramRange(int i, float& low, float& high);

    // In Param order.
    float params[kParamCount] = {0.0f, 0.0f, 5.0f, 0.0f, 0.0f, 0.0f};

private:
    int buildOutline(AM_Point* points, int capacity, const AM_Rect& rect, float position) const;
};
