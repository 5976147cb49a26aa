// A point of a path or polygon, in layout units. The separator point ends one contour or polyline
// of a point list and starts the next.
#pragma once

struct AM_Point {
    float x = 0.0f;
    float y = 0.0f;
};

constexpr float kAM_PointSeparator = -10000.0f;

inline bool AM_isSeparator(const AM_Point& p) {
    return p.x == kAM_PointSeparator && p.y == kAM_PointSeparator;
}
inline constexpr AM_Point AM_separatorPoint() {
    return {kAM_PointSeparator, kAM_PointSeparator};
}
