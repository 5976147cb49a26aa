// The multi-stage envelope record: clearing and sanitising it, its mode word (edit mode and snaps),
// inserting and removing points, and a segment's curve as Bézier points and as a polynomial.
#include "editors/AM_MSEGEnvelope.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Keeps an envelope record usable as points 0 to numSegments with a loop inside them, and turns a
// segment's two shape values into a drawable cubic. Data from outside should pass through sanitize
// first, since the editing methods index the points by the stored counts. For drawing,
// AM_msegSegmentBezier yields four control points, which fromBezier converts for evaluation.
float finiteOrZero(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

} // namespace

MSEGEnvelope::MSEGEnvelope() {
    for (int i = 0; i < kMaxSegments; ++i)
        points[i] = {static_cast<float>(i), 0.0f, 0.0f, -0.3f};
    points[kMaxSegments] = {};
}

// This leaves numSegments at 0, below the range sanitize enforces.
void MSEGEnvelope::clear() {
    std::memset(static_cast<void*>(this), 0, sizeof *this);
}

void MSEGEnvelope::sanitize() {
    // The order matters: each limit relies on the count clamped before it.
    numSegments = std::clamp<int32_t>(numSegments, 1, kMaxSegments);
    loopStart = std::clamp<int32_t>(loopStart, 0, numSegments);
    loopEnd = std::clamp<int32_t>(loopEnd, loopStart, numSegments);
    for (MSEGPoint& p : points) {
        p.x = finiteOrZero(p.x);
        p.level = finiteOrZero(p.level);
        p.shapeA = finiteOrZero(p.shapeA);
        p.shapeB = finiteOrZero(p.shapeB);
    }
}

int32_t MSEGEnvelope::encodeMode(int editMode, float timeSnap, float levelSnap) {
    // Fractions of the snaps are dropped. Edit mode 1 with snaps 16 and 8 gives 1 + 4096 + 524288
    // = 528385.
    return editMode + 256 * static_cast<int32_t>(timeSnap) + 65536 * static_cast<int32_t>(levelSnap);
}

void MSEGEnvelope::decodeMode(int32_t word, int& editMode, float& timeSnap, float& levelSnap) {
    editMode = std::min(word & 7, 2);
    timeSnap = static_cast<float>((word >> 8) & 0x7f);
    levelSnap = static_cast<float>((word >> 16) & 0x7f);
}

bool MSEGEnvelope::insertPoint(float t, float v) {
    if (numSegments >= kMaxSegments) return false;
    t = std::clamp(t, 0.0f, kMaxTime);
    v = std::clamp(v, 0.0f, 1.0f);
    const int n = numSegments;
    // The new point goes before the first one that is strictly later, so it follows points at the
    // same time. The search starts at 1, which keeps point 0 first.
    int j = n + 1;
    for (int i = 1; i <= n; ++i)
        if (points[i].x > t) {
            j = i;
            break;
        }
    // Copying from the end keeps points from being overwritten before they have moved.
    for (int i = n; i >= j; --i)
        points[i + 1] = points[i];
    points[j] = points[j - 1];
    points[j].x = t;
    points[j].level = v;
    // The loop stays on its points: with loop 4..12, inserting at 8 gives 4..13 and inserting at 4
    // gives 5..13.
    if (loopStart >= j) ++loopStart;
    if (loopEnd >= j) ++loopEnd;
    ++numSegments;
    return true;
}

bool MSEGEnvelope::removePoint(int k) {
    const int n = numSegments;
    if (k <= 0 || k > n || n < 2) return false;
    const MSEGPoint removed = points[k];
    for (int i = k; i < n; ++i)
        points[i] = points[i + 1];
    // The removed point is parked just past the new last point.
    points[n] = removed;
    // Removing the loop start moves the start to the following point: loop 4..12 without point 4
    // becomes 4..11. The later lines keep the start from passing the end.
    if (k < loopStart) --loopStart;
    if (k <= loopEnd) --loopEnd;
    loopEnd = std::max(loopEnd, 0);
    loopStart = std::min(loopStart, loopEnd);
    --numSegments;
    return true;
}

void AM_msegSegmentBezier(AM_Point p0, AM_Point p3, float a, float b, AM_Point out[4]) {
    // Handles at the thirds make a straight line, the result when a and b are both 0.
    const AM_Point t1{p0.x + 0.33333f * (p3.x - p0.x), p0.y + 0.33333f * (p3.y - p0.y)};
    const AM_Point t2{p0.x + 0.66667f * (p3.x - p0.x), p0.y + 0.66667f * (p3.y - p0.y)};
    const AM_Point lateCorner{p3.x, p0.y};  // (x1, y0)
    const AM_Point earlyCorner{p0.x, p3.y}; // (x0, y1)
    auto pull = [](AM_Point from, AM_Point to, float k) {
        return AM_Point{from.x + k * (to.x - from.x), from.y + k * (to.y - from.y)};
    };
    AM_Point c1, c2;
    // Opposite corners give the S-curve, a shared corner the bend. A positive b pulls both handles
    // toward (x1, y0), so the level changes late.
    if (std::fabs(a) > std::fabs(b)) {
        const float k = std::fabs(a);
        c1 = pull(t1, a >= 0 ? earlyCorner : lateCorner, k);
        c2 = pull(t2, a >= 0 ? lateCorner : earlyCorner, k);
    } else {
        const AM_Point corner = b >= 0 ? lateCorner : earlyCorner;
        const float k = std::fabs(b);
        c1 = pull(t1, corner, k);
        c2 = pull(t2, corner, k);
    }
    out[0] = p0, out[1] = c1, out[2] = c2, out[3] = p3;
}

AM_MSEGPolynomial AM_MSEGPolynomial::fromBezier(const AM_Point c[4]) {
    AM_MSEGPolynomial p;
    p.x0 = c[0].x, p.y0 = c[0].y;
    p.cx = 3.0f * (c[1].x - c[0].x);
    p.bx = 3.0f * (c[2].x - c[1].x) - p.cx;
    p.ax = (c[3].x - c[0].x) - p.cx - p.bx;
    p.cy = 3.0f * (c[1].y - c[0].y);
    p.by = 3.0f * (c[2].y - c[1].y) - p.cy;
    p.ay = (c[3].y - c[0].y) - p.cy - p.by;
    return p;
}
