// The shapes mode: built-in shapes placed into grid cells, columns lifted and steps drawn with the
// grid tools.
#pragma once

#include "splineedit/UNO_CurveController.h"
#include "splineedit/UNO_GridTools.h"

class UNO_Shapes_EditController : public UNO_Curve_BaseController {
public:
    static constexpr int kBuiltInShapes = 12;

    void attach(AM_IViewMan* viewMan, const CurveColourSet* colours) override;
    void setView(const AM_Rect& area, UnoSpline::Array* curve, UnoSpline::Array* unused, float rangeLow,
                 float rangeHigh) override;
    CurveViewMapping* activeMapping(UnoSpline::Vec2 point, ToolBinding& binding) override;
    bool contextPress(UnoSpline::Vec2 point, std::vector<int>& codes) override;
    void paint(AM_Context& context) override;
    bool selectCode(int code, int value) override;
    void updatePaletteStates(std::vector<CurvePaletteItem>& items) override;
    UnoSpline::Array* getCurrentAudibleCurve() override { return mapping.curve; }

    // The built-in shapes in list order, read from their curve texts (each of 5 to 12 after its mirror's
    // source).
    static std::vector<UnoSpline::Array> builtInShapes();

    AM_IViewMan* viewMan = nullptr;
    CurveViewMapping mapping;
    CurvePainter painter;
    UNO_Place_A_Shape_Tool placeTool;
    UNO_Grid_Move_Y_Tool moveYTool;
    UNO_Grid_Step_Tool stepTool;
    const UnoSpline::Array* shapeToPlace = nullptr;
    bool flipX = false, flipY = false;
    bool shapesChanged = false;
    std::vector<UnoSpline::Array> shapes;
    float lineWidth = 2.0f;
    float pointRadius = 3.0f;
};
