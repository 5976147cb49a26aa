// Tools that work on the pressed segment: the shaped segment tools give it one of a family of Bezier
// shapes chosen by a vertical drag (one shape parameter p), the cut tool splits it keeping its shape.
#pragma once

#include "splineedit/Abstract_UNO_Edit.h"

class UNO_Segment_Standard_Tool : public Abstract_UNO_Edit {
public:
    bool restoresSnapshot() const override { return true; }
    void setSegment(int startIndex, int endIndex, float) override { start = startIndex, end = endIndex; }
    bool mouseDown(UnoSpline::Vec2 position) override;
    bool dragDelta(float dx, float dy) override;
    bool click() override;

    // The shape parameter the pressed segment's handles show.
    virtual float parameterOf(UnoSpline::Vec2 ov, UnoSpline::Vec2 iv) const = 0;
    // The handles of p (clamped to the tool's range).
    virtual void handlesOf(float p, UnoSpline::Vec2& ov, UnoSpline::Vec2& iv) const = 0;

    int start = -1, end = -1;
    float p = 0;

protected:
    bool valid() const;
    bool rising() const;
    // The handles go to the pressed segment, or to every selected segment when both its ends are selected.
    void writeHandles(UnoSpline::Vec2 ov, UnoSpline::Vec2 iv);
};

class UNO_Segment_L_Tool : public UNO_Segment_Standard_Tool {
public:
    const char* getHelp(int hitKind, std::string& cursorName) override;
    float parameterOf(UnoSpline::Vec2 ov, UnoSpline::Vec2 iv) const override;
    void handlesOf(float p, UnoSpline::Vec2& ov, UnoSpline::Vec2& iv) const override;
};

class UNO_Segment_Lpointy_Tool : public UNO_Segment_Standard_Tool {
public:
    const char* getHelp(int hitKind, std::string& cursorName) override;
    float parameterOf(UnoSpline::Vec2 ov, UnoSpline::Vec2 iv) const override;
    void handlesOf(float p, UnoSpline::Vec2& ov, UnoSpline::Vec2& iv) const override;
};

class UNO_Segment_Lsharp_Tool : public UNO_Segment_Standard_Tool {
public:
    const char* getHelp(int hitKind, std::string& cursorName) override;
    float parameterOf(UnoSpline::Vec2 ov, UnoSpline::Vec2 iv) const override;
    void handlesOf(float p, UnoSpline::Vec2& ov, UnoSpline::Vec2& iv) const override;
};

class UNO_Segment_Ssharp_Tool : public UNO_Segment_Standard_Tool {
public:
    const char* getHelp(int hitKind, std::string& cursorName) override;
    float parameterOf(UnoSpline::Vec2 ov, UnoSpline::Vec2 iv) const override;
    void handlesOf(float p, UnoSpline::Vec2& ov, UnoSpline::Vec2& iv) const override;
};

// p is clamped only while dragging.
class UNO_Segment_S_Tool : public UNO_Segment_Standard_Tool {
public:
    const char* getHelp(int hitKind, std::string& cursorName) override;
    bool dragDelta(float dx, float dy) override;
    float parameterOf(UnoSpline::Vec2 ov, UnoSpline::Vec2 iv) const override;
    void handlesOf(float p, UnoSpline::Vec2& ov, UnoSpline::Vec2& iv) const override;
};

// Both handles at one point (qx, qy), moved by the drag in x and y.
class UNO_Segment_Q_Tool : public UNO_Segment_Standard_Tool {
public:
    const char* getHelp(int hitKind, std::string& cursorName) override;
    bool mouseDown(UnoSpline::Vec2 position) override;
    bool dragDelta(float dx, float dy) override;
    float parameterOf(UnoSpline::Vec2 ov, UnoSpline::Vec2 iv) const override;
    void handlesOf(float p, UnoSpline::Vec2& ov, UnoSpline::Vec2& iv) const override;

    float qx = 0.5f, qy = 0.5f;
};

class UNO_Segment_Cut_Tool : public Abstract_UNO_Edit {
public:
    const char* getHelp(int hitKind, std::string& cursorName) override;
    bool snapsOnPress() const override { return true; }
    void setSegment(int startIndex, int endIndex, float at) override {
        start = startIndex, end = endIndex, t = at;
    }
    bool mouseDown(UnoSpline::Vec2 position) override;

    int start = -1, end = -1;
    float t = 0;
};
