// Outline builders shared by the vector shapes and by controls that clip or frame with the same
// forms: the rounded rectangle, the hexagon-ended rectangle and the star with rounded corners and
// bowed edges. Points are layout units; y grows downward.
#pragma once

#include "foundation/AM_DropEffect.h"
#include "graphics/AM_Point.h"

#include <vector>

// The most points AM_makeRoundRectOutline writes (63 per corner).
constexpr int kAM_RoundRectOutlineMax = 252;

// trunc(v) held to lo..hi; lo for a value that is not a number. Counts and sizes from float
// parameters go through it, so no value can overflow a conversion or a buffer.
int AM_truncClamped(float v, int lo, int hi);

// The point at degrees clockwise from straight up and distance r from the centre.
AM_Point AM_pointAtClockAngle(const AM_Point& centre, float degrees, float r);

// Clockwise on screen from the left end of the top-left arc, k = trunc(radius) clamped to 2..63
// points per corner; a radius below 2 gives the four corners (x, y), (x, y + h), (x + w, y + h),
// (x + w, y). Returns the count; points holds at least kAM_RoundRectOutlineMax.
int AM_makeRoundRectOutline(AM_Point* points, const AM_Rect& rect, float radius);

// The hexagon-ended rectangle of a cut of percent / 100 x w at each end: the edges leave the cut
// points at 30 degrees from the vertical and meet at V (left) and W (right) on the middle line.
// When V lies left of the rectangle the slanted edges are cut by its sides (the eight-point form).
struct AM_HexaRectGeometry {
    AM_Point topLeft, topRight, bottomLeft, bottomRight;   // the cut points on the top and bottom edges
    AM_Point left, right;                                  // V and W
    bool hexagon = false;                                  // V.x >= rect.x: six points
    AM_Point leftUpper, leftLower, rightUpper, rightLower; // on the sides, eight-point form only
};
// numberedLogs: a failed crossing logs "AM_ShapeHexaRect !vec2RayIntersect" with " 2" to " 5" for
// the four side crossings; otherwise every failure logs the plain text. A failed crossing leaves
// the output of the failed call ((0, 0) for parallel lines).
AM_HexaRectGeometry AM_hexaRectGeometry(const AM_Rect& rect, float percent, bool numberedLogs);

// Appends the hexagon-ended outline of the rectangle inset by 1 on every side: TL, V, BL, BR, W, TR
// (6), or left-upper, left-lower, BL, BR, right-lower, right-upper, TR, TL (8). Returns the count
// appended; 0 (nothing appended) for a percentage of 0 or less.
int AM_makeHexaRectOutline(std::vector<AM_Point>& list, float percent, const AM_Rect& rect);

// A regular N-gon through the corner directions u + angle (u = i x 2 pi / N) at distance radius
// from the centre, its corners rounded by arcs of cornerRadius and, with bow > 1, its edges bowed
// inward. At most capacity points are written; returns the count (0 for N <= 0).
int AM_makeStarOutline(AM_Point* points, int capacity, AM_Point centre, float radius, float cornerRadius,
                       float bow, float angle, int corners);
