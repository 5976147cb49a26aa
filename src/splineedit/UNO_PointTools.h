// The tools that move, select and add points: the point tool, the selection rectangle and band,
// the point-to-point selector, the Bezier handle tool, the point add and split tools and the morph
// vector tool.
#pragma once

#include "splineedit/Abstract_UNO_Edit.h"

// Moves the selection; points the selection is carried over are deleted (and come back when the
// pointer returns within the same gesture, as every step starts from the press snapshot).
class UNO_Point_Tool : public Abstract_UNO_Edit {
public:
    const char* getHelp(int hitKind, std::string& cursorName) override;
    bool obeysAxisConstraint() const override { return true; }
    bool restoresSnapshot() const override { return true; }
    bool snapsOnDrag() const override { return true; }
    void setPoint(int index) override { pointIndex = index; }
    bool mouseDown(UnoSpline::Vec2 position) override;
    bool mouseDrag(UnoSpline::Vec2 position) override;
    bool mouseUp(UnoSpline::Vec2 position) override;

    float pressX = 0, pressY = 0;
    int pointIndex = -1;
    int squeezeMode = 1; // 0 keep order, 1 keep shape, 2 squish
};

class UNO_SelectionRectangle : public Abstract_UNO_Edit {
public:
    const char* getHelp(int hitKind, std::string& cursorName) override;
    bool restoresSnapshot() const override { return true; }
    bool mouseDown(UnoSpline::Vec2 position) override;
    bool mouseDrag(UnoSpline::Vec2 position) override;
    bool mouseUp(UnoSpline::Vec2 position) override;
    bool overlayRect(UnoSpline::Box& out) override;

    float pressX = 0, pressY = 0;
    UnoSpline::Box rect;
    int operation = 0; // 0 select, 1 toggle, 2 deselect
    int bandMode = 1;  // 0 rectangle, 1 horizontal band over the whole height
};

class UNO_P2PSelector : public Abstract_UNO_Edit {
public:
    const char* getHelp(int hitKind, std::string& cursorName) override;
    bool restoresSnapshot() const override { return true; }
    void setPoint(int index) override { startPoint = index; }
    bool mouseDown(UnoSpline::Vec2 position) override;
    bool mouseDrag(UnoSpline::Vec2 position) override;
    bool mouseUp(UnoSpline::Vec2 position) override;
    bool overlayRect(UnoSpline::Box& out) override;

    int startPoint = -1;
    UnoSpline::Box box;
    int operation = 0;
};

class UNO_PointHandle_Tool : public Abstract_UNO_Edit {
public:
    const char* getHelp(int hitKind, std::string& cursorName) override;
    bool obeysAxisConstraint() const override { return true; }
    void setHandle(int index, int handleSide) override { pointIndex = index, side = handleSide; }
    bool mouseDown(UnoSpline::Vec2 position) override;
    bool mouseDrag(UnoSpline::Vec2 position) override;

    float pressX = 0, pressY = 0;
    int pointIndex = -1;
    int side = 0; // 0 in-handle, 1 out-handle
};

class UNO_PointAdd_Tool : public Abstract_UNO_Edit {
public:
    const char* getHelp(int hitKind, std::string& cursorName) override;
    bool obeysAxisConstraint() const override { return true; }
    bool snapsOnDrag() const override { return true; }
    bool mouseDown(UnoSpline::Vec2 position) override;
    bool mouseDrag(UnoSpline::Vec2 position) override;
    bool mouseUp(UnoSpline::Vec2 position) override;

    int newPointIndex = -1;
    float pressX = 0, pressY = 0;
    bool removeOnRelease = false;
};

// Dragging up splits every selected point in two and moves the halves apart.
class UNO_pointSplitTool : public Abstract_UNO_Edit {
public:
    const char* getHelp(int hitKind, std::string& cursorName) override;
    bool restoresSnapshot() const override { return true; }
    bool mouseDown(UnoSpline::Vec2) override { return true; }
    bool dragDelta(float dx, float dy) override;
};

// A click removes a point's morph vector; a drag creates or moves it.
class UNO_MorphVector_Tool : public Abstract_UNO_Edit {
public:
    const char* getHelp(int hitKind, std::string& cursorName) override;
    bool obeysAxisConstraint() const override { return true; }
    void setHandle(int index, int side) override;
    bool mouseDown(UnoSpline::Vec2 position) override;
    bool mouseDrag(UnoSpline::Vec2 position) override;
    bool mouseUp(UnoSpline::Vec2 position) override;
    bool click() override;

    int pointIndex = -1;

private:
    bool valid() const { return curve && pointIndex >= 0 && pointIndex < curve->numPoints; }
    void place(UnoSpline::Vec2 position);
};
