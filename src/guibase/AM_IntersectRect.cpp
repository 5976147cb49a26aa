// Intersects a rectangle with another in place, for clip rectangles and dirty regions.
#include "guibase/AM_IntersectRect.h"

#include <algorithm>

void AM_intersectRect(AM_Rect& r, const AM_Rect& other) {
    const float right = r.x + r.width, bottom = r.y + r.height;
    const float otherRight = other.x + other.width, otherBottom = other.y + other.height;
    if (right < other.x || otherRight < r.x || bottom < other.y || otherBottom < r.y) {
        r.width = 0.0f;
        r.height = 0.0f;
        return;
    }
    const float left = std::max(r.x, other.x), top = std::max(r.y, other.y);
    r.width = std::min(right, otherRight) - left;
    r.height = std::min(bottom, otherBottom) - top;
    r.x = left;
    r.y = top;
}
