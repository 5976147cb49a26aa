// The curves a wavetable script's Curve and PX lines build, as curves of the model.
#pragma once

#include "script/AM_ScriptCurveBuilder.h"
#include "spline/UnoSplineArray.h"

#include <vector>

namespace UnoSpline {

class ScriptCurves : public AM_ScriptCurveBuilder {
public:
    void beginCurve() override;
    void addPoint(const AM_ScriptCurvePoint& point) override;

    std::vector<Array> curves;
};

} // namespace UnoSpline
