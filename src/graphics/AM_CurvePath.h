// Geometry on cubic Bezier paths and point lists: flattening, bridging gaps, clipping against a
// convex polygon, a cubic solver, Douglas-Peucker reduction and nearest-point queries. A segment
// whose start point is the separator stands for a separator.
#pragma once

#include "graphics/AM_Point.h"
#include "spline/AM_BezierSegment.h"

#include <vector>

using AM_BezierPath = std::vector<AM_BezierSegment>;

// A segment is straight when both control points lie on its chord.
bool AM_isStraightSegment(const AM_BezierSegment& s);

// Appends the path as points: straight segments by their ends, curves by 5 to 256 points (0.3 per
// unit of chord); separators are copied.
void AM_flattenBezierPath(std::vector<AM_Point>& out, const AM_BezierPath& segments);

// Inserts a straight segment wherever a segment does not start where the one before ended.
void AM_bridgeCurveGaps(AM_BezierPath& segments);

// Keeps the parts of the path on the inner side of every edge of the convex polygon.
void AM_clipCurveToPolygon(AM_BezierPath& segments, const std::vector<AM_Point>& polygon);

// Real roots of a x^3 + b x^2 + c x + d = 0 (falling back to the quadratic and linear forms when
// the leading coefficients are below 0.001). Returns how many it wrote.
int AM_solveCubic(float a, float b, float c, float d, float roots[3]);

// Douglas-Peucker in place: keeps the points of first..last that deviate by tol or more; the kept
// points end up from position *count on, the last at *count.
void AM_reducePath(AM_Point* points, float tol, int first, int last, int* count);
// The same from first to the end; the list shrinks to the kept points.
void AM_reducePoints(std::vector<AM_Point>& points, float tol, int first);

// The two segments meeting at the path's point nearest to p (far end, then that point), or the one
// segment at an end. A null or empty path is logged and gives *count = 0.
void AM_nearestPointOnPath(const AM_Point& p, const AM_Point* points, int n, AM_Point out[4], int* count);
