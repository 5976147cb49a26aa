// Tools that transform the selected run a point press finds: scale, clone (multiply), rotate
// cyclically, warp and pinch.
#pragma once

#include "splineedit/Abstract_UNO_Edit.h"

class UNO_SelectionProcessorTool : public Abstract_UNO_Edit {
public:
    bool restoresSnapshot() const override { return true; }
    bool snapsOnDrag() const override { return true; }
    // Finds the run the pressed point starts, ends or lies in; inactive for First and Last.
    void setPoint(int index) override;
    bool mouseDown(UnoSpline::Vec2 position) override;
    bool mouseDrag(UnoSpline::Vec2 position) override;
    bool mouseUp(UnoSpline::Vec2) override { return true; }
    virtual void apply(UnoSpline::Vec2) {}

    int rangeFrom() const { return startsRun ? pressedPoint : leftEnd; }
    int rangeTo() const { return endsRun ? pressedPoint : rightEnd; }

    float pressX = 0, pressY = 0;
    int pressedPoint = -1, leftEnd = -1, rightEnd = -1;
    int active = 0;
    bool startsRun = false, endsRun = false, inside = false;

protected:
    bool validIndex(int i) const { return curve && i >= 0 && i < curve->numPoints; }
    // Both range ends exist and are selected; logs the refusal otherwise.
    bool rangeEndsSelected(int l, int r) const;
};

class UNO_ScaleTool : public UNO_SelectionProcessorTool {
public:
    const char* getHelp(int hitKind, std::string& cursorName) override;
    bool obeysAxisConstraint() const override { return true; }
    void apply(UnoSpline::Vec2 position) override;
};

class UNO_MultiplyTool : public UNO_SelectionProcessorTool {
public:
    const char* getHelp(int hitKind, std::string& cursorName) override;
    void apply(UnoSpline::Vec2 position) override;
};

class UNO_RotateTool : public UNO_SelectionProcessorTool {
public:
    const char* getHelp(int hitKind, std::string& cursorName) override;
    void apply(UnoSpline::Vec2 position) override;
};

class UNO_WarpTool : public UNO_SelectionProcessorTool {
public:
    const char* getHelp(int hitKind, std::string& cursorName) override;
    bool obeysAxisConstraint() const override { return true; }
    void apply(UnoSpline::Vec2 position) override;

    // u s / ((2u - 1) s + (1 - u)): warp(u, 0.5) = u, and 0 and 1 stay.
    static double warp(double u, double s);
    // The s with warp(from, s) = to, bounded to the search interval.
    static double solve(double from, double to);
};

class UNO_PinchTool : public UNO_SelectionProcessorTool {
public:
    bool dragDelta(float dx, float dy) override;
};
