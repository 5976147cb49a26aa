// The drawing context's curve operations, on local point lists.
#include "graphics/AM_Context.h"

#include "graphics/AM_CurvePath.h"

namespace {

// Drops the points beyond an edge of the clip, keeping one point outside on each side of every
// excursion so that the stroke still reaches the edge. outside(p) tells a point beyond the edge.
template <typename Outside> void dropBeyond(std::vector<AM_Point>& points, Outside outside) {
    std::vector<AM_Point> kept;
    kept.reserve(points.size());
    bool lastKeptInside = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const AM_Point& p = points[i];
        const bool separator = AM_isSeparator(p);
        const bool inside = !separator && !outside(p);
        const bool nextInside =
            i + 1 < points.size() && !AM_isSeparator(points[i + 1]) && !outside(points[i + 1]);
        if (inside || separator || lastKeptInside || nextInside) {
            kept.push_back(p);
            lastKeptInside = inside;
        }
    }
    points.swap(kept);
}

} // namespace

void AM_Context::strokeCurveClipped(const std::vector<AM_BezierSegment>& segments, float width, bool closed) {
    std::vector<AM_Point> points;
    AM_flattenBezierPath(points, segments);
    const float left = clipRect.x;
    const float right = clipRect.x + clipRect.width;
    dropBeyond(points, [left](const AM_Point& p) { return p.x < left; });
    dropBeyond(points, [right](const AM_Point& p) { return p.x > right; });
    AM_reducePoints(points, 0.125f, 0);
    strokePolylines(points, width, closed);
}

void AM_Context::fillCurve(const std::vector<AM_BezierSegment>& segments) {
    std::vector<AM_Point> points;
    AM_flattenBezierPath(points, segments);
    AM_reducePoints(points, 0.125f, 0);
    fillPoints(points);
}
