// A menu or palette action run on the curve as a tool: the controller sets the target point (the
// point or segment start under the pointer at the right-button press) and presses it. Mode 0 runs
// the action once, mode 1 on the target even when it is not selected, mode 2 once per selected run.
#pragma once

#include "splineedit/Abstract_UNO_Edit.h"

#include <functional>

class iUNO_FunctionTool : public Abstract_UNO_Edit {
public:
    virtual void runAction() = 0;
    virtual bool testEnabled() = 0;
};

class UNO_Function_Tool : public iUNO_FunctionTool {
public:
    using Action = std::function<void(UnoSpline::Array&)>;
    using Test = std::function<bool(UnoSpline::Array&)>;

    UNO_Function_Tool(int toolMode, Action toolAction, Test availability = {})
        : mode(toolMode), action(std::move(toolAction)), test(std::move(availability)) {}

    bool obeysAxisConstraint() const override { return true; }
    bool restoresSnapshot() const override { return true; }
    void setPoint(int index) override;
    // A point under the pointer stays the target: a point also lies on the segment before it, whose
    // start is another point.
    void setSegment(int startIndex, int endIndex, float) override;
    bool mouseDown(UnoSpline::Vec2 position) override;
    bool isEnabled() override { return testEnabled(); }
    void runAction() override;
    bool testEnabled() override;

    int targetPoint = -1;
    int secondIndex = -1;
    int mode = 0;
    Action action;
    Test test;
};
