// The edit mode: the edit curve and up to three guides, edited with the point, selection, segment,
// transform and function tools; a guide can be made the curve the tools edit, and the guide
// operations (MaxTo ... CutBelow) shape the other curve by the current one.
#pragma once

#include "splineedit/UNO_CurveClipboard.h"
#include "splineedit/UNO_CurveController.h"
#include "splineedit/UNO_PaintTool.h"
#include "splineedit/UNO_SegmentTools.h"
#include "splineedit/UNO_TransformTools.h"

class UNO_Curve_EditController : public UNO_Curve_BaseController {
public:
    // Colour slots: segments Line, selected segments LineSelect, the current segment LineHilite,
    // points Dot, selected points DotSelect, handles Knots, grid Grid, the companion curve
    // LineShadow, guides GuideCurve1..3; a missing slot falls back to the named colour.
    void attach(AM_IViewMan* viewMan, const CurveColourSet* colours) override;
    void setView(const AM_Rect& area, UnoSpline::Array* curve, UnoSpline::Array* unused, float rangeLow,
                 float rangeHigh) override;
    CurveViewMapping* activeMapping(UnoSpline::Vec2 point, ToolBinding& binding) override;
    bool contextPress(UnoSpline::Vec2 point, std::vector<int>& codes) override;
    void paint(AM_Context& context) override;
    bool selectCode(int code, int value) override;
    void updatePaletteStates(std::vector<CurvePaletteItem>& items) override;
    UnoSpline::Array* getCurrentAudibleCurve() override { return editMapping.curve; }

    // The curve the tools edit: the guide while a guide is active, else the edit curve.
    UnoSpline::Array* currentCurve() {
        return guideActive && guideChosen ? companionMapping.curve : editMapping.curve;
    }

    AM_IViewMan* viewMan = nullptr;
    UNO_CurveClipboard* clipboard = nullptr; // set by the editor
    CurveViewMapping editMapping;
    CurveViewMapping companionMapping;
    std::vector<UnoSpline::Array*> guides;
    CurvePainter mainPainter;
    CurvePainter companionPainter;
    AM_Colour* normalColour = nullptr;
    AM_Colour* guideColours[3] = {nullptr, nullptr, nullptr};

    UNO_Paint_Tool paintTool;
    UNO_PointHandle_Tool handleTool;
    UNO_Segment_L_Tool lTool;
    UNO_Segment_Lpointy_Tool lPointyTool;
    UNO_Segment_Lsharp_Tool lSharpTool;
    UNO_Segment_Ssharp_Tool sSharpTool;
    UNO_Segment_S_Tool sTool;
    UNO_Segment_Q_Tool qTool;
    UNO_Segment_Cut_Tool cutTool;
    UNO_PointAdd_Tool addTool;
    UNO_ScaleTool scaleTool;
    UNO_WarpTool warpTool;
    UNO_MultiplyTool multiplyTool;
    UNO_RotateTool rotateTool;
    UNO_PinchTool pinchTool;
    UNO_pointSplitTool splitTool;

    bool showHandles = false;
    bool guideChosen = false;
    bool guideActive = false;
    int guideIndex = 0;
    float lineWidth = 2.0f;
    float pointRadius = 3.0f;

private:
    void registerTools();
    // The other curve of a guide operation, or nullptr while no guide is chosen.
    UnoSpline::Array* companionOf(const UnoSpline::Array& current);
};
