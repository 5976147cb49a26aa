// The sagging path of a patch cable between two jack centres and the rectangles around it.
#pragma once

#include "foundation/AM_DropEffect.h"
#include "graphics/AM_Point.h"

// Writes at most 64 points (room for 64 needed) and returns how many are left after the path is
// reduced. With equal y the second end starts the path.
int AM_computeWirePath(AM_Point* out, const AM_Point& first, const AM_Point& second);
// The same before the reduction (16..64 points).
int AM_sampleWirePath(AM_Point* out, const AM_Point& first, const AM_Point& second);

// floor of the minimum corner, ceil of the extent; an empty path gives an empty rectangle.
AM_Rect AM_pathBounds(const AM_Point* points, int count);
// The bounds grown by 8 on every side: what a cable invalidates and caches.
AM_Rect AM_cableRect(const AM_Point* points, int count);

// The segments near the rectangle (within 20 units), widened by one on each side. False when none.
bool AM_pathRangeInRect(const AM_Rect& rect, const AM_Point* points, int count, int* first, int* last);

// Whether the path passes within range of p, its first and last segment left out.
bool AM_pathPassesNear(const AM_Point* points, int count, const AM_Point& p, float range);
