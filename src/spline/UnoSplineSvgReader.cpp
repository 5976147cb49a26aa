// Cubic SVG paths into curve points.
#include "spline/UnoSplineSvgReader.h"

#include "foundation/AM_Log.h"
#include "spline/AM_BezierSegment.h"
#include "spline/UnoSplineArray.h"

#include <cmath>

namespace UnoSpline {

namespace {

// Turns cubic path segments into curve points, then scales them to the curve's square. A point
// needs its in-handle from the segment before and its out-handle from the one after, so
// addSvgPathPoints holds each point back until the next segment is read and places the last one
// after its loop. Handles are fractions of their box, so normalizeSvgPoints only has to map
// positions.
bool isBreak(const Vec2& p) {
    return p.x == kSvgPathBreak && p.y == kSvgPathBreak;
}

void insertConverted(Array& curve, Vec2 xy, Vec2 in, Vec2 out) {
    Point p;
    p.XY = xy;
    p.IV = in;
    p.OV = out;
    p.MV = {0.0f, 0.0f};
    p.flags = 0;
    curve.insertPoint(p, -1); // a full curve refuses it
}

} // namespace

void addSvgPathPoints(Array& curve, const Vec2* pairs, std::size_t pairCount) {
    if (!pairs || pairCount == 0) return;
    Vec2 pendingIn{0.5f, 0.5f};
    Vec2 pending = pairs[0];
    // Consecutive segments share a pair: seven pairs give k = 0 and 3, so three points.
    for (std::size_t k = 0; k + 3 < pairCount; k += 3) {
        const Vec2 p0 = pairs[k], c1 = pairs[k + 1], c2 = pairs[k + 2], p3 = pairs[k + 3];
        if (isBreak(p0) || isBreak(p3)) {
            AM_printMessage("got an end of path, ignoring");
            continue;
        }
        AM_BezierSegment s{p0.x, p0.y, c1.x, c1.y, c2.x, c2.y, p3.x, p3.y};
        s.normalizeHandles();
        insertConverted(curve, pending, pendingIn, {s.x1, s.y1});
        pendingIn = {s.x2, s.y2};
        pending = p3;
    }
    if (pairCount < 4 && pairCount != 3) return; // no whole segment: nothing to place
    insertConverted(curve, pending, pendingIn, {1.0f / 3.0f, 1.0f / 3.0f});
}

bool normalizeSvgPoints(Array& curve, float height) {
    // Written as a negation so that NaN is refused too.
    if (!(height > 0.0f) || !std::isfinite(height)) return false;
    int first = 0, last = -1;
    if (!curve.activeRange(first, last)) return true;
    // A drawing far smaller than its coordinates would map points past float range.
    for (int i = first; i <= last; ++i) {
        // A separate pass, because failing halfway through the writes would leave the curve partly
        // mapped.
        const Vec2 p = curve.points[i].XY;
        if (!std::isfinite(p.x / height) || !std::isfinite(p.y / height)) return false;
    }
    for (int i = first; i <= last; ++i) {
        Vec2& p = curve.points[i].XY;
        const float x = p.x / height, y = 1.0f - p.y / height;
        AM_printMessage("%f %f -> %f %f", p.x, p.y, x, y);
        p = {x, y};
    }
    return true;
}

} // namespace UnoSpline
