// Fuzzes reading curves from SVG text (pasted images, shape files): any bytes give a curve of at
// most 256 finite points in x order, which every morph strategy then pairs with a fixed curve and
// morphs without reading outside either curve.
#include "graphics/AM_View_SVG.h"
#include "spline/UnoSplineArray.h"
#include "spline/UnoSplineMorph.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    UnoSpline::Array curve =
        AM_loadBezierCurvesFromSvg(std::string(reinterpret_cast<const char*>(data), size));
    if (curve.numPoints < 0 || curve.numPoints > UnoSpline::Array::kMaxPoints) std::abort();
    for (int i = 0; i < curve.numPoints; ++i) {
        const UnoSpline::Point& p = curve.points[i];
        for (float v : {p.XY.x, p.XY.y, p.IV.x, p.IV.y, p.OV.x, p.OV.y})
            if (!std::isfinite(v)) std::abort();
        if (i > 0 && p.XY.x < curve.points[i - 1].XY.x) std::abort();
        if (p.getIndexUnsorted() != i) std::abort();
    }
    UnoSpline::Array other;
    for (float x : {0.0f, 0.4f, 1.0f}) {
        UnoSpline::Point p;
        p.XY = {x, x * x};
        other.insertPoint(p, -1);
    }
    UnoSpline::Crossfade_Morph crossfade;
    UnoSpline::PointByPoint_Morph byPoint;
    UnoSpline::ClosestX_Morph byX;
    UnoSpline::ClosestXY_Morph byXY;
    UnoSpline::PeaksAndValleys_Morph peaks;
    UnoSpline::UNO_Morph* strategies[] = {&crossfade, &byPoint, &byX, &byXY, &peaks};
    UnoSpline::Array out;
    for (UnoSpline::UNO_Morph* m : strategies) {
        UnoSpline::Array source = curve, target = other;
        m->setCurvesAndMatch(&source, &target);
        m->morphEased(0.5f, out);
        if (out.numPoints < 0 || out.numPoints > UnoSpline::Array::kMaxPoints) std::abort();
        m->setCurvesAndMatch(&target, &source);
        m->morph(0.25f, out);
        if (out.numPoints < 0 || out.numPoints > UnoSpline::Array::kMaxPoints) std::abort();
    }
    return 0;
}
