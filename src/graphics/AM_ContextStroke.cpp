// Strokes, outlines and the basic shapes of the drawing context, all built as point lists and
// filled with the polygon fill.
#include "graphics/AM_Context.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_StrokeGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

inline bool samePoint(const AM_Point& a, const AM_Point& b) {
    return a.x == b.x && a.y == b.y;
}

// Sine by its Taylor polynomial, accurate on 0..pi/2.
inline float polySine(float t) {
    const float t2 = t * t;
    // Horner form of t - t^3/6 + t^5/120 - t^7/5040 + t^9/362880.
    return t *
           (1.0f + t2 * (-0.16666667f + t2 * (0.008333334f + t2 * (-0.0001984127f + t2 * 0.0000027557319f))));
}

// Into the context's reserved points: no allocation.
void rectanglePoints(std::vector<AM_Point>& out, const AM_Rect& r) {
    // The starting corner is repeated at the end, so the outline is already closed and callers
    // pass 5 points.
    out.assign({{r.x, r.y},
                {r.x, r.y + r.height},
                {r.x + r.width, r.y + r.height},
                {r.x + r.width, r.y},
                {r.x, r.y}});
}

} // namespace

// Thins the path in place and returns the new count. The write index kept never passes the read
// index i, so no point is overwritten before it has been read.
int AM_Context::optimizePath(AM_Point* p, int n, float minDistance, float minDeviation) {
    if (!p || n <= 0) return 0;
    if (n <= 2) return (n == 2 && samePoint(p[0], p[1])) ? 1 : n;
    AM_Point last = p[0];
    int kept = 1;
    const float minDistance2 = minDistance * minDistance;
    // The last point is kept below in any case, so the loop never looks past it.
    for (int i = 1; i < n - 1;) {
        // This only logs. Comparisons with NaN are false, so the distance test below does not keep
        // such a point.
        if (std::isnan(p[i].x) || std::isnan(p[i].y)) AM_printMessage("optimizePath %d is NaN", i);
        // A path that comes back to L with its last point is a closed triangle, not a spike.
        if (i < n - 3 && samePoint(p[i + 2], last)) {
            // Drops the detour together with the return to L: L, A, B, L, C becomes L, C.
            i += 3;
            continue;
        }
        // A spike out and straight back: L, A, L, C becomes L, C.
        if (samePoint(p[i + 1], last)) {
            i += 2;
            continue;
        }
        const float dx = p[i].x - last.x, dy = p[i].y - last.y;
        float v[2];
        AM_vectorToSegment(p[i], last, p[i + 1], v);
        // A point stays if it is at least minDistance from the last kept point and at least
        // minDeviation off the segment from there to the next point. The middle one of (0,0),
        // (5,0), (10,0) deviates by 0 and goes.
        if (dx * dx + dy * dy >= minDistance2 && std::sqrt(v[0] * v[0] + v[1] * v[1]) >= minDeviation) {
            p[kept++] = p[i];
            last = p[i];
        }
        ++i;
    }
    if (samePoint(p[n - 1], p[kept - 1])) return kept;
    p[kept] = p[n - 1];
    return kept + 1;
}

int AM_Context::strokePolyline(const AM_Point* points, int count, float width, bool closed) {
    if (!points || count <= 0) return 0;
    // Works on a copy because optimizePath overwrites its input. The shapes below pass
    // sharedPoints, so the copy needs a vector of its own.
    strokePoints.assign(points, points + count);
    if (closed && !samePoint(strokePoints.back(), strokePoints.front()))
        strokePoints.push_back(strokePoints.front());
    const int cleaned =
        optimizePath(strokePoints.data(), static_cast<int>(strokePoints.size()), 0.3f, 0.005f);
    if (cleaned < 2) return cleaned;
    // Goes in holding the buffer size and is read afterwards as the number of outline points.
    int outlineCount = AM_outlineBufferSize();
    AM_outlinePolyline(strokePoints.data(), cleaned, width * 0.5f, 0, &outlineCount);
    if (outlineCount > 10000) AM_printMessage("optNumPoints %d -> outlinePoints %d", cleaned, outlineCount);
    if (outlineCount <= 0) return 0;
    return fillPolygon(AM_outlineBuffer(), outlineCount, nullptr);
}

// strokePolyline takes its colour from the context, so paintColour is exchanged for the call and
// put back afterwards. The colour is used through the pointer and must outlive the call.
int AM_Context::strokePolylineWithColour(const AM_Point* points, int count, float width, bool closed,
                                         AM_Colour* colour) {
    AM_Colour* previous = paintColour;
    paintColour = colour;
    const int result = strokePolyline(points, count, width, closed);
    paintColour = previous;
    return result;
}

// Equal ends draw nothing: optimizePath merges them into one point and strokePolyline stops there.
void AM_Context::drawLine(const AM_Point& a, const AM_Point& b, float width) {
    sharedPoints.assign({a, b});
    strokePolyline(sharedPoints.data(), 2, width, false);
}

void AM_Context::strokeRect(const AM_Rect& r, float w) {
    const bool gradient = paintColour && paintColour->isGradient();
    // A side shorter than the stroke width leaves no hole in the middle, so the outer bounds are
    // filled instead. A 10 by 1 rectangle with w = 2 becomes a filled 12 by 3 one, moved by -1 in
    // x and y.
    if (r.width < w || r.height < w) {
        const float g = w * 0.5f;
        rectanglePoints(sharedPoints, {r.x - g, r.y - g, r.width + w, r.height + w});
        if (gradient)
            fillPolygonWithColour(sharedPoints.data(), 5, paintColour);
        else
            fillPolygon(sharedPoints.data(), 5, nullptr);
        return;
    }
    rectanglePoints(sharedPoints, r);
    if (gradient)
        strokePolylineWithColour(sharedPoints.data(), 5, w, true, paintColour);
    else
        strokePolyline(sharedPoints.data(), 5, w, true);
}

void AM_Context::fillRect(const AM_Rect& r) {
    if (r.width <= 0.1f || r.height < 0.01f) return;
    rectanglePoints(sharedPoints, r);
    if (paintColour && paintColour->isGradient())
        fillPolygonWithColour(sharedPoints.data(), 5, paintColour);
    else
        fillPolygon(sharedPoints.data(), 5, nullptr);
}

namespace {

// 4k points around the centre, k = trunc(radius) in 1..64, starting straight below it.
void circlePoints(std::vector<AM_Point>& out, const AM_Point& centre, float radius) {
    const float rounded = std::isfinite(radius) ? std::trunc(radius) : 1.0f;
    // A radius of 10.7 gives k = 10, hence 40 points 9 degrees apart. Small radii still get 4
    // points and large ones stop at 256.
    const int k = static_cast<int>(std::clamp(rounded, 1.0f, 64.0f));
    out.resize(static_cast<std::size_t>(4 * k));
    const float halfPi = 1.5707964f;
    const float step = halfPi / static_cast<float>(k);
    float t = 0.0f;
    for (int j = 0; j < k; ++j, t += step) {
        const float s = polySine(t) * radius;
        // This is the cosine, taken as the sine of the complement. At pi/2 the polynomial comes
        // out slightly above 1; folding the excess back keeps the points from lying outside the
        // radius.
        const float c = (1.0f - std::fabs(1.0f - polySine(halfPi - t))) * radius;
        // One quarter is computed and turned three times, so the points run from below through
        // right, above and left. The first point is not repeated, which is why strokeCircle asks
        // for a closed line.
        out[j] = {centre.x + s, centre.y + c};
        out[k + j] = {centre.x + c, centre.y - s};
        out[2 * k + j] = {centre.x - s, centre.y - c};
        out[3 * k + j] = {centre.x - c, centre.y + s};
    }
}

} // namespace

void AM_Context::strokeCircle(const AM_Point& centre, float radius, float width) {
    circlePoints(sharedPoints, centre, radius);
    strokePolyline(sharedPoints.data(), static_cast<int>(sharedPoints.size()), width, true);
}

void AM_Context::fillCircle(const AM_Point& centre, float radius) {
    circlePoints(sharedPoints, centre, radius);
    fillPolygon(sharedPoints.data(), static_cast<int>(sharedPoints.size()), nullptr);
}

// Angles are in degrees with 0 straight above the centre and 90 to its right. The sweep may run
// either way, since step carries the sign of a1 - a0.
void AM_Context::fillArc(const AM_Point& centre, float ri, float ro, float a0, float a1) {
    if (!std::isfinite(a0) || !std::isfinite(a1)) return;
    if (ri < 0.01f && std::fabs(a0 - a1) >= 359.6f) {
        fillCircle(centre, ro);
        return;
    }
    // One point every two degrees on each rim, both rims from end to end of the sweep.
    const float sweep = std::clamp(std::fabs(a1 - a0), 0.0f, 3600.0f);
    // The clamp on sweep limits a rim to 1800 points. A sweep of 90 gives m = 45 and a step of
    // 90/44, so that the last point falls on a1.
    const int m = std::max(2, static_cast<int>(sweep / 2.0f));
    const float step = (a1 - a0) / static_cast<float>(m - 1);
    constexpr float kRadians = 3.14159265f / 180.0f;
    auto at = [&](float degrees, float r) -> AM_Point {
        return {centre.x + std::sin(degrees * kRadians) * r, centre.y - std::cos(degrees * kRadians) * r};
    };
    sharedPoints.clear();
    for (int i = 0; i < m - 1; ++i)
        sharedPoints.push_back(at(a0 + step * static_cast<float>(i), ro));
    sharedPoints.push_back(at(a1, ro));
    sharedPoints.push_back(at(a1, ri));
    // The inner rim is walked backwards, so both rims form a single outline of 2 * m points.
    for (int i = m - 2; i >= 0; --i)
        sharedPoints.push_back(at(a0 + step * static_cast<float>(i), ri));
    fillPolygon(sharedPoints.data(), static_cast<int>(sharedPoints.size()), nullptr);
}

// Strokes each run between separators as a line of its own. The runs are collected in
// sharedPoints, so list must not be that vector: clearing it would empty the input.
void AM_Context::strokePolylines(const std::vector<AM_Point>& list, float width, bool closed) {
    std::vector<AM_Point>& line = sharedPoints;
    line.clear();
    for (const AM_Point& p : list) {
        if (AM_isSeparator(p)) {
            if (!line.empty()) strokePolyline(line.data(), static_cast<int>(line.size()), width, closed);
            line.clear();
            continue;
        }
        line.push_back(p);
    }
    if (!line.empty()) strokePolyline(line.data(), static_cast<int>(line.size()), width, closed);
}

void AM_Context::fillPoints(const std::vector<AM_Point>& list) {
    if (list.empty()) return;
    sharedPoints.assign(list.begin(), list.end());
    fillPolygon(sharedPoints.data(), static_cast<int>(sharedPoints.size()), nullptr);
}
