// Tools that work on the cells of the grid: drawing horizontal steps, lifting a column and placing
// a shape into the cells between press and pointer.
#pragma once

#include "splineedit/Abstract_UNO_Edit.h"

class UNO_Grid_Based_Tool : public Abstract_UNO_Edit {
public:
    bool obeysAxisConstraint() const override { return true; }
    bool restoresSnapshot() const override { return true; }
    bool mouseDown(UnoSpline::Vec2 position) override;
    bool mouseDrag(UnoSpline::Vec2 position) override;
    bool mouseUp(UnoSpline::Vec2 position) override;
    bool overlayRect(UnoSpline::Box& out) override;
    virtual void apply(UnoSpline::Vec2 position) = 0;
    virtual void setGrid(const Abstract_UNO_Grid* g) { grid = g; }

    // The cells spanned by a and b, within the curve box.
    UnoSpline::Box cellsOf(UnoSpline::Vec2 a, UnoSpline::Vec2 b) const;

    const Abstract_UNO_Grid* grid = nullptr; // not owned
    float pressX = 0, pressY = 0;
    UnoSpline::Box rect;
    UnoSpline::Box curveBox;
    // Set by drag steps only: the press's apply uses the previous gesture's values.
    bool movedDown = false, movedLeft = false;
};

class UNO_Grid_Step_Tool : public UNO_Grid_Based_Tool {
public:
    const char* getHelp(int hitKind, std::string& cursorName) override;
    void apply(UnoSpline::Vec2 position) override;
};

class UNO_Grid_Move_Y_Tool : public UNO_Grid_Based_Tool {
public:
    const char* getHelp(int hitKind, std::string& cursorName) override;
    void apply(UnoSpline::Vec2 position) override;
};

class UNO_Place_A_Shape_Tool : public UNO_Grid_Based_Tool {
public:
    const char* getHelp(int hitKind, std::string& cursorName) override;
    void apply(UnoSpline::Vec2 position) override;

    const UnoSpline::Array* shape = nullptr; // not owned
    bool autoFlip = true;
};

// y becomes 1 - y over the curve's active range.
void UNO_flipRangeY(UnoSpline::Array& curve);
