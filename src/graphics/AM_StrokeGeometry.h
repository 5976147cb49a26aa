// Straight-line geometry behind the strokes: line crossings, the distance vector to a segment and
// the two outline builders that turn a polyline into a fillable polygon.
#pragma once

#include "graphics/AM_Point.h"

// Crossing of the line through a and b with the line through c and d, written to out.
// 0: parallel or collinear (out = (0, 0), or the midpoint of a and b when collinear);
// 1: the crossing lies within both segments; 2: it lies outside at least one of them.
int AM_segmentIntersection(const AM_Point& a, const AM_Point& b, const AM_Point& c, const AM_Point& d,
                           AM_Point& out);

// out = p minus the point of segment a-b nearest to p (a degenerate segment counts as a).
void AM_vectorToSegment(const AM_Point& p, const AM_Point& a, const AM_Point& b, float out[2]);

// The process-wide outline buffer the strokes build into (GUI thread only). It holds at least
// 16384 points and grows for long outlines.
AM_Point* AM_outlineBuffer();
int AM_outlineBufferSize();

// Builds the outline of the polyline at half width halfWidth into the outline buffer: flat ends,
// mitred joins up to 120 degrees of turn and bevels beyond; a closed polyline (first point equal to
// the last) becomes a ring of two contours. The points are only read. On entry *capacity is the
// room the caller asks for (the buffer grows to what the outline needs), on return the outline's
// point count. The fourth argument is not used.
void AM_outlinePolyline(const AM_Point* points, int count, float halfWidth, int unused, int* capacity);

// One closed contour of 2 * count + 6 points around the polyline with rounded (three-segment) ends
// and per-point normals. A capacity below that logs "too many points in outline path!" and gives 0.
void AM_strokeOutline(const AM_Point* points, int count, float halfWidth, AM_Point* out, int* capacity);
