// The curve half of reading SVG: turning cubic paths, as the SVG reader delivers them (in drawing
// pixels, y down), into curve points. Choosing which shapes of a document to read is the SVG
// graphic's part (AM_View_SVG::toBezierCurves).
#pragma once

#include "spline/UnoSplinePoint.h"

#include <cstddef>

namespace UnoSpline {

struct Array;

// Marks the end of a path inside a point list; segments touching it are skipped.
constexpr float kSvgPathBreak = -10000.0f;

// Adds the points of one path, a start point then three pairs (two controls, the end) per cubic
// segment, to the curve by x. The handles become fractions of each segment's box; the first point's
// in-handle is (0.5, 0.5), the last point's out-handle (1/3, 1/3). Pairs after the last whole
// segment are ignored, except that a path of exactly three pairs gives its first pair as one point.
// Points past the curve's capacity are dropped.
void addSvgPathPoints(Array& curve, const Vec2* pairs, std::size_t pairCount);

// Maps the points of the active range from a drawing of that height (y down) onto the curve's
// square (y up): x' = x / height, y' = 1 - y / height. Returns false, changing nothing, when the
// height is not a positive finite number or a point would map past float range.
bool normalizeSvgPoints(Array& curve, float height);

} // namespace UnoSpline
