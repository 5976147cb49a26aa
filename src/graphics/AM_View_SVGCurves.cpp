// SVG shapes into curves: which paths of a document become curve points.
#include "foundation/AM_Log.h"
#include "graphics/AM_View_SVG.h"
#include "spline/UnoSplineArray.h"
#include "spline/UnoSplineSvgReader.h"

#include <cstring>
#include <vector>

namespace {

// Pasted text may hold a million points: only the first ones are echoed, so one paste cannot use
// up the log's message budget.
constexpr int kLoggedPairs = 1000;

// Appends one path to the curve, so repeated calls on the same curve gather several paths. Only
// the coordinates are passed on; the closed and clockwise flags stay behind.
void convertSvgPath(UnoSpline::Array& curve, const AM_View_SVG::Path& path) {
    std::vector<UnoSpline::Vec2> pairs;
    pairs.reserve(path.points.size());
    for (const AM_Point& p : path.points)
        pairs.push_back({p.x, p.y});
    UnoSpline::addSvgPathPoints(curve, pairs.data(), pairs.size());
}

bool isCurveGroup(const char* name) {
    return std::strcmp(name, "Curve") == 0 || std::strcmp(name, "Segments") == 0;
}

} // namespace

// Picks the paths first, then maps and sorts the gathered points once, so points from different
// shapes share one scale and one order.
UnoSpline::Array AM_View_SVG::toBezierCurves() const {
    UnoSpline::Array curve;
    if (!records.empty()) {
        bool converted = false;
        if (isCurveGroup(records[0].name) && !records[0].paths.empty()) {
            convertSvgPath(curve, records[0].paths[0]);
            converted = true;
        }
        // This test comes before the merge, so a second shape named "Segments" rules the merge out
        // even when it has no path.
        if (records.size() >= 2 && std::strcmp(records[1].name, "Segments") == 0) {
            if (!records[1].paths.empty()) convertSvgPath(curve, records[1].paths[0]);
        } else if (!converted) {
            // Also reached when the first shape is named "Curve" or "Segments" but has no path.
            for (const Record& r : records)
                for (const Path& p : r.paths)
                    convertSvgPath(curve, p);
        }
    }
    if (!UnoSpline::normalizeSvgPoints(curve, getHeight())) {
        if (curve.numPoints > 0)
            AM_printMessage("WARNING: SVG curve does not fit its drawing's height %f, no curve read",
                            getHeight());
        // Drops the points before sorting, so a failed mapping returns an empty curve and not a
        // half-mapped one. An already empty curve ends here without a warning.
        curve.numPoints = 0;
    }
    curve.sortPoints(1);
    return curve;
}

UnoSpline::Array AM_loadBezierCurvesFromSvg(std::string svgText) {
    const AM_View_SVG shape(svgText);
    svgText.clear();
    // The shape itself has logged each shape with its path count.
    int logged = 0, unlogged = 0;
    for (int k = 0; k < shape.shapeCount(); ++k) {
        const AM_View_SVG::Record& r = shape.shape(k);
        for (const AM_View_SVG::Path& p : r.paths) {
            AM_printMessage("Path with %d points", static_cast<int>(p.points.size()));
            for (const AM_Point& q : p.points) {
                // The budget runs across all paths: with paths of 700 and 600 points, the second
                // logs 300 pairs and the other 300 are only counted.
                if (logged < kLoggedPairs) {
                    AM_printMessage("%f %f", q.x, q.y);
                    ++logged;
                } else {
                    ++unlogged;
                }
            }
        }
    }
    if (unlogged > 0) AM_printMessage("... %d more pairs not logged", unlogged);
    return shape.toBezierCurves();
}
