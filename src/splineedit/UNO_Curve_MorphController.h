// The morph mode: the morph source in the upper half, the target in the lower, the lines pairing
// their points, and the morphed curve at the amount the user drags on empty space.
#pragma once

#include "spline/UnoSplineMorph.h"
#include "splineedit/UNO_CurveController.h"

class UNO_Curve_MorphController : public UNO_Curve_BaseController {
public:
    static constexpr uint32_t kInterconnectColour = 0x00FFFF80;

    void attach(AM_IViewMan* viewMan, const CurveColourSet* colours) override;
    void setView(const AM_Rect& area, UnoSpline::Array* source, UnoSpline::Array* target, float rangeLow,
                 float rangeHigh) override;
    CurveViewMapping* activeMapping(UnoSpline::Vec2 point, ToolBinding& binding) override;
    bool mouseDown(UnoSpline::Vec2 point, bool addToSelection, bool rightButton) override;
    void mouseDrag(UnoSpline::Vec2 point, float dx, float dy) override;
    void paint(AM_Context& context) override;
    bool selectCode(int code, int value) override;
    void updatePaletteStates(std::vector<CurvePaletteItem>& items) override;
    UnoSpline::Array* getCurrentAudibleCurve() override { return result.get(); }
    virtual void drawInterconnects(AM_Context& context);
    virtual void updateMorph(float value);

    // The strategy of the source's morphType (0 crossfade, 1 point by point, 2 closest x, 3 closest
    // x and y, 4 peaks and valleys).
    UnoSpline::UNO_Morph* strategyFor(int morphType);

    CurveViewMapping sourceMapping, targetMapping, resultMapping;
    CurvePainter sourcePainter, resultPainter;
    UnoSpline::Crossfade_Morph crossfade;
    UnoSpline::PointByPoint_Morph pointByPoint;
    UnoSpline::ClosestXY_Morph closestXY;
    UnoSpline::ClosestX_Morph closestX;
    UnoSpline::PeaksAndValleys_Morph peaksAndValleys;
    UnoSpline::UNO_Morph* current = &peaksAndValleys;
    UNO_MorphVector_Tool morphVectorTool;
    std::unique_ptr<UnoSpline::Array> result = std::make_unique<UnoSpline::Array>();
    float amount = 0.0f;
};
