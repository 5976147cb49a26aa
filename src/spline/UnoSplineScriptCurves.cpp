// Turning the points of a wavetable script's Curve and PX lines into curves of the spline model.
#include "spline/UnoSplineScriptCurves.h"

namespace UnoSpline {

void ScriptCurves::beginCurve() {
    curves.emplace_back();
}

void ScriptCurves::addPoint(const AM_ScriptCurvePoint& in) {
    if (curves.empty()) return;
    Point p;
    if (in.hasXY) p.XY = {in.XY[0], in.XY[1]};
    if (in.hasIV) p.IV = {in.IV[0], in.IV[1]};
    if (in.hasOV) p.OV = {in.OV[0], in.OV[1]};
    if (in.hasMV) {
        p.MV = {in.MV[0], in.MV[1]};
        p.flags |= HasMorphVector; // what the writer wrote MV for
    }
    curves.back().insertPoint(p, -1);
}

} // namespace UnoSpline
