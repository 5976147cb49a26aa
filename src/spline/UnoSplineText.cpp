// Curve text: writing a curve as Curve and PX lines, reading it back through the wavetable script
// interpreter, and the debug dump of a curve as code.
#include "spline/UnoSplineArray.h"

#include "foundation/AM_Log.h"
#include "script/AM_WavLoader.h"
#include "spline/UnoSplineScriptCurves.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>

namespace UnoSpline {
namespace {

// Carries curves to text and back, with each float written as its bit pattern so that no decimal
// rounding enters. toText writes a header and the PX lines; fromText runs the text as a script,
// lets ScriptCurves collect the points and keeps the last curve. dumpAsCode only logs readable
// decimals.
std::int32_t patternOf(float f) {
    std::int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// "{:X}" of the pattern as a signed integer: negative ones as "-" and the magnitude.
void appendField(std::string& out, const char* key, const Vec2& v) {
    // 1.0 is written as 3F800000 and -1.0 as -40800000.
    fmt::format_to(std::back_inserter(out), "{} = '{:X}/{:X}' ", key, patternOf(v.x), patternOf(v.y));
}

const char* truth(bool b) {
    return b ? "true" : "false";
}

} // namespace

std::string Array::pointToText(const Point& point) {
    std::string line = "PX ";
    appendField(line, "XY", point.XY);
    // The first point has no segment before it and the last none after, so these handles would
    // shape nothing.
    if (!point.has(First)) appendField(line, "IV", point.IV);
    if (!point.has(Last)) appendField(line, "OV", point.OV);
    if (point.has(HasMorphVector)) appendField(line, "MV", point.MV);
    line += "\n";
    return line;
}

std::string Array::toText(bool selectedOnly) const {
    std::string text = "// tavr Bezier Curve\n// Version 1.0\nCurve = 1\n";
    const int n = std::clamp(numPoints, 0, kMaxPoints);
    bool onlySelected = false;
    // With no point selected, the request for the selection falls back to the whole curve.
    if (selectedOnly)
        for (int i = 0; i < n && !onlySelected; ++i)
            onlySelected = points[i].has(Selected);
    for (int i = 0; i < n; ++i)
        if (!onlySelected || points[i].has(Selected)) text += pointToText(points[i]);
    return text;
}

Array Array::fromText(std::string text) {
    Array result;
    auto builder = std::make_unique<AM_WavLoader>();
    ScriptCurves curves;
    // The interpreter keeps a plain pointer, so curves has to live until the run is over.
    builder->curveBuilder = &curves;
    // Zero means success; any other result returns an empty curve.
    if (builder->runScript(1, AM_WavLoader::kFrameSize, text.c_str(), text.size()) == 0) {
        AM_printMessage("SUCCESS!");
        if (!curves.curves.empty()) result.copyFrom(curves.curves.back());
    }
    return result;
}

void Array::dumpAsCode(const char* curveName) const {
    // A null passed to %s would be undefined.
    const char* n = curveName ? curveName : "";
    const int count = std::clamp(numPoints, 0, kMaxPoints);
    for (int i = 0; i < count; ++i) {
        const Point& p = points[i];
        AM_printMessage("%s[ %d ].set( vec2(%f,%f), vec2(%f,%f), vec2(%f,%f), vec2(%f,%f), %s, %s, %s, %d );",
                        n, i, double(p.XY.x), double(p.XY.y), double(p.IV.x), double(p.IV.y), double(p.OV.x),
                        double(p.OV.y), double(p.MV.x), double(p.MV.y), truth(p.has(First)),
                        truth(p.has(Last)), truth(p.has(HasMorphVector)), int(p.indexUnsorted));
    }
    AM_printMessage("%s.numPoints = %d;", n, numPoints);
}

} // namespace UnoSpline
