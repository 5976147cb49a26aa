// Rectangle intersection for clip rectangles and dirty regions.
#pragma once

#include "foundation/AM_DropEffect.h"

// Replaces r by its intersection with other. When the two do not overlap (touching edges count as
// overlapping) r keeps its x and y and gets width and height 0.
void AM_intersectRect(AM_Rect& r, const AM_Rect& other);
