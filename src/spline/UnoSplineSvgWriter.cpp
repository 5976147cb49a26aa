// The curve SVG writer. Numbers are written with fmt ("{}" style), so the text never depends on the
// process locale.
#include "spline/UnoSplineSvgWriter.h"

#include "spline/UnoSplineArray.h"

#include <fmt/format.h>

namespace {

// Builds the SVG text of a curve by walking a marked copy of it once per group. Segments are split
// between two path groups by SegmentSelected, and points between two circle groups by Selected.
// pathData and appendCircleGroup send their coordinates through ScreenMap, which places the curve
// inside the margins and turns y over.
constexpr const char* kCurveColour = "#00FF00";
constexpr const char* kSelectedColour = "#FF8800";
constexpr double kStrokeWidth = 0.5;

// With size 100 and margin 10, inner is 80: curve y = 1 lands at 10, y = 0 at 90, and x = 0.5 at
// 50.
struct ScreenMap {
    double margin, inner;
    double x(float cx) const { return margin + static_cast<double>(cx) * inner; }
    double y(float cy) const { return margin + (1.0 - static_cast<double>(cy)) * inner; }
};

// Straight when vertical, horizontal, or both handles on the diagonal of the segment's box. The
// fractions are recomputed from the control points as floats, so a handle that only rounds onto
// the diagonal is written as a curve.
bool isStraight(const UnoSpline::Point& a, const UnoSpline::Point& b) {
    const float x0 = a.XY.x, y0 = a.XY.y, x3 = b.XY.x, y3 = b.XY.y;
    // This return also keeps the divisions below from a zero dx or dy.
    if (x0 == x3 || y0 == y3) return true;
    const float dx = x3 - x0, dy = y3 - y0;
    // Adding and subtracting x0 is not idle: it brings in the rounding of the control point.
    // Simplifying it would change which segments are written as lines.
    const float u = (dx * a.OV.x + x0 - x0) / dx;
    const float v = (dy * a.OV.y + y0 - y0) / dy;
    const float u2 = (dx * b.IV.x + x0 - x0) / dx;
    const float v2 = (dy * b.IV.y + y0 - y0) / dy;
    return u == v && u2 == v2;
}

// Writes the segments of one group. A move opens each unbroken run, and later segments go on from
// the current position: with four segments and only the second selected, the unselected group gets
// two moves, one before the first segment and one before the third.
std::string pathData(const UnoSpline::Array& c, const ScreenMap& m, bool selectedGroup) {
    std::string d;
    bool inRun = false;
    for (int i = 0; i + 1 < c.numPoints; ++i) {
        const UnoSpline::Point& a = c.points[i];
        const UnoSpline::Point& b = c.points[i + 1];
        if (a.has(UnoSpline::SegmentSelected) != selectedGroup) {
            inRun = false;
            continue;
        }
        if (!inRun) d += fmt::format("M{:.5f},{:.5f}", m.x(a.XY.x), m.y(a.XY.y));
        inRun = true;
        if (isStraight(a, b)) {
            d += fmt::format("L{:.5f},{:.5f}", m.x(b.XY.x), m.y(b.XY.y));
            continue;
        }
        const float dx = b.XY.x - a.XY.x, dy = b.XY.y - a.XY.y;
        const float c1x = a.XY.x + dx * a.OV.x, c1y = a.XY.y + dy * a.OV.y;
        // Both handles are measured from a, so the second control point also starts at a, not at
        // b.
        const float c2x = a.XY.x + dx * b.IV.x, c2y = a.XY.y + dy * b.IV.y;
        d += fmt::format("C{:.5f},{:.5f} {:.5f},{:.5f} {:.5f},{:.5f}", m.x(c1x), m.y(c1y), m.x(c2x), m.y(c2y),
                         m.x(b.XY.x), m.y(b.XY.y));
    }
    return d;
}

// With empty data the group and its path are still written, with an empty d.
void appendPathGroup(std::string& out, const char* id, const char* colour, const std::string& data) {
    out += fmt::format("<g id=\"{}\">\n", id);
    out += fmt::format(
        "\t<path fill=\"none\" stroke=\"{}\" stroke-width=\"{:.2f}\" stroke-miterlimit=\"1\" d=\"", colour,
        kStrokeWidth);
    out += data;
    out += "\"/>\n";
    out += "</g>\n";
}

void appendCircleGroup(std::string& out, const char* id, const char* colour, const UnoSpline::Array& c,
                       const ScreenMap& m, bool selected) {
    out += fmt::format("<g id=\"{}\">\n", id);
    for (int i = 0; i < c.numPoints; ++i) {
        const UnoSpline::Point& p = c.points[i];
        if (p.has(UnoSpline::Selected) != selected) continue;
        out += fmt::format("\t<circle cx=\"{:.5f}\" cy=\"{:.5f}\" r=\"0.5\" stroke=\"none\" fill=\"{}\" />\n",
                           m.x(p.XY.x), m.y(p.XY.y), colour);
    }
    out += "</g>\n";
}

} // namespace

std::string AM_writeBezierCurveSvg(const UnoSpline::Array& curve, double size, double margin,
                                   bool withPoints) {
    UnoSpline::Array c;
    c.copyFrom(curve);
    // Must run before pathData, which sorts the segments by these marks.
    const int selectedSegments = c.markSelectedSegments();
    bool anySelected = false;
    for (int i = 0; i < c.numPoints; ++i)
        anySelected = anySelected || c.points[i].has(UnoSpline::Selected);
    const ScreenMap m{margin, size - 2.0 * margin};

    std::string out = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    out += fmt::format(" <!-- Generator: tavr SVG support in {} -->\n", "Korvane");
    out += "<svg version=\"1.2\" baseProfile=\"tiny\" xmlns=\"http://www.w3.org/2000/svg\" "
           "xmlns:xlink=\"http://www.w3.org/1999/xlink\" x=\"0px\" ";
    out += fmt::format("y=\"0px\" viewBox=\"0 0 {} {}\" overflow=\"visible\" xml:space=\"preserve\">\n", size,
                       size);
    appendPathGroup(out, "Curve", kCurveColour, pathData(c, m, false));
    // With nothing selected the group is written empty, except for a one-point curve. It is left
    // out when points are selected but no two neighbours are.
    if (selectedSegments > 0 || (!anySelected && c.numPoints != 1))
        appendPathGroup(out, "Segments", kSelectedColour, pathData(c, m, true));
    if (withPoints) {
        appendCircleGroup(out, "Points", kCurveColour, c, m, false);
        if (anySelected) appendCircleGroup(out, "Selected", kSelectedColour, c, m, true);
    }
    out += "</svg>\n";
    return out;
}
