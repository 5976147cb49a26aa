// What a wavetable script's Curve and PX lines hand on. The curve model lives in a layer above the
// interpreter, so that layer implements this and gives it to the builder; without one the lines
// are read and dropped.
#pragma once

struct AM_ScriptCurvePoint {
    // Each field as the line gave it; a field the line left out keeps the curve model's default.
    float XY[2] = {0.0f, 0.0f};
    float IV[2] = {0.0f, 0.0f};
    float OV[2] = {0.0f, 0.0f};
    float MV[2] = {0.0f, 0.0f};
    bool hasXY = false, hasIV = false, hasOV = false, hasMV = false;
};

class AM_ScriptCurveBuilder {
public:
    virtual ~AM_ScriptCurveBuilder() = default;
    virtual void beginCurve() = 0;
    // A point of the curve begun last; before any Curve line there is none, and the point is dropped.
    virtual void addPoint(const AM_ScriptCurvePoint& point) = 0;
};
