// The sagging path of a patch cable between two jack centres, its bounding rectangles and the tests
// of whether it crosses a rectangle or passes near a point.
#include "patching/AM_WirePath.h"

#include "graphics/AM_Context.h"
#include "graphics/AM_StrokeGeometry.h"

#include <algorithm>
#include <cmath>

// Turns two end points into a curve hanging towards larger y, and answers questions about a
// finished point array: its bounds, which part lies near a rectangle, whether it passes close to a
// point. AM_computeWirePath samples the curve into the caller's buffer and then has a context
// reduce it in place, so the buffer needs the full 64 points even when fewer are returned. The
// remaining functions just read the array they are given.
int AM_sampleWirePath(AM_Point* out, const AM_Point& first, const AM_Point& second) {
    AM_Point p0 = second, p2 = first;
    // The curve starts at the end with the smaller y, so swapping the arguments gives the same
    // path unless both y are equal.
    if (first.y < second.y) p0 = first, p2 = second;
    const float dx = p2.x - p0.x, dy = p2.y - p0.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    // One point per 10 units within the limits: a length of 300 gives 30 points, one below 170
    // gives 16.
    const int n = std::clamp(static_cast<int>(length * 0.1f), 16, 64);
    const float step = 1.0f / static_cast<float>(n - 1);
    // A cable with both ends at the same x is a straight line without sag. Coinciding ends also
    // land here and give 16 equal points.
    if (p0.x == p2.x) {
        for (int i = 0; i < n; ++i) {
            const float t = static_cast<float>(i) * step;
            out[i] = {p0.x + dx * t, p0.y + dy * t};
        }
        return n;
    }
    // The control point lies 60 beyond the lower end, but at most the cable's length beyond the
    // start, which keeps short cables from sagging too far. From (0, 0) to (30, 40) the length is
    // 50, so its y is 50 and not 100.
    const AM_Point p1 = {(p0.x + p2.x) * 0.5f, std::min(p2.y + 60.0f, p0.y + length)};
    float t = 0.0f;
    for (int i = 0; i < n; ++i, t += step) {
        const float u = 1.0f - t;
        out[i] = {u * u * p0.x + 2.0f * t * u * p1.x + t * t * p2.x,
                  u * u * p0.y + 2.0f * t * u * p1.y + t * t * p2.y};
    }
    return n;
}

int AM_computeWirePath(AM_Point* out, const AM_Point& first, const AM_Point& second) {
    const int n = AM_sampleWirePath(out, first, second);
    // The optimiser keeps no state; one context serves every call on the GUI thread.
    static AM_Context reducer;
    return reducer.optimizePath(out, n, 0.5f, 0.2f);
}

AM_Rect AM_pathBounds(const AM_Point* points, int count) {
    if (!points || count <= 0) return {};
    float minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
    for (int i = 1; i < count; ++i) {
        minX = std::min(minX, points[i].x), maxX = std::max(maxX, points[i].x);
        minY = std::min(minY, points[i].y), maxY = std::max(maxY, points[i].y);
    }
    return {std::floor(minX), std::floor(minY), std::ceil(maxX - minX), std::ceil(maxY - minY)};
}

AM_Rect AM_cableRect(const AM_Point* points, int count) {
    const AM_Rect b = AM_pathBounds(points, count);
    return {b.x - 8.0f, b.y - 8.0f, b.width + 16.0f, b.height + 16.0f};
}

bool AM_pathRangeInRect(const AM_Rect& rect, const AM_Point* points, int count, int* first, int* last) {
    const float left = rect.x - 20.0f, right = rect.x + rect.width + 20.0f;
    const float top = rect.y - 20.0f, bottom = rect.y + rect.height + 20.0f;
    int lo = -1, hi = -1;
    for (int i = 0; i + 1 < count; ++i) {
        const AM_Point& a = points[i];
        const AM_Point& b = points[i + 1];
        // The test compares bounding boxes, so a slanted segment may count although it just misses
        // the corner, but none that touches the rectangle is lost.
        if (std::max(a.x, b.x) < left || std::min(a.x, b.x) > right) continue;
        if (std::max(a.y, b.y) < top || std::min(a.y, b.y) > bottom) continue;
        if (lo < 0) lo = i;
        hi = i;
    }
    // The outputs stay untouched when nothing is near, so callers must check the result first.
    if (lo < 0) return false;
    *first = std::max(lo - 1, 0);
    *last = std::min(hi + 1, count - 1);
    return true;
}

bool AM_pathPassesNear(const AM_Point* points, int count, const AM_Point& p, float range) {
    // Paths of three points or fewer have no inner segment and never match.
    for (int i = 1; i + 2 < count; ++i) {
        float v[2];
        AM_vectorToSegment(p, points[i], points[i + 1], v);
        if (v[0] * v[0] + v[1] * v[1] < range * range) return true;
    }
    return false;
}
