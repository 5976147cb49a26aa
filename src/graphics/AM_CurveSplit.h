// Splitting cubic paths at the edges of a closed polygon, so that a control can keep the curve
// pieces that lie inside an outline (the hexagon clip of the graphical editors) and drop the rest.
#pragma once

#include "graphics/AM_Point.h"
#include "spline/AM_BezierSegment.h"

#include <vector>

// Splits every segment where it crosses an edge of the polygon (closed: the last point joins the
// first). The pieces replace the segment in order along the path and meet exactly at the crossing
// points. Segments that only touch an edge, segments standing for separators (start at the
// separator point) and polygons of fewer than 2 points leave the path as it is. Returns the number
// of splits made.
int AM_splitCurvesAtPolygon(std::vector<AM_BezierSegment>& segments, const std::vector<AM_Point>& polygon);

// Even-odd test of the point against the closed polygon.
bool AM_isInsidePolygon(const AM_Point& p, const std::vector<AM_Point>& polygon);
