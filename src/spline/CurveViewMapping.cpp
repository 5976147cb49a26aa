// Curve-to-screen mapping and the hit tests of the curve editors.
#include "spline/CurveViewMapping.h"

#include <algorithm>
#include <cmath>

namespace {

float distanceBetween(UnoSpline::Vec2 a, UnoSpline::Vec2 b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

float CurveViewMapping::length() const {
    return curve ? curve->getLength() : 0.0f;
}

// The range limits are fractions of the curve's length. With length 4, range 0.5 to 1, width 200
// and x = 10, a curve x of 3 is 0.75 of the length and lands at 110. Screen y runs downwards, so
// curve y 1 is the top edge.
UnoSpline::Vec2 CurveViewMapping::toScreen(UnoSpline::Vec2 c) const {
    const float l = length();
    return {(c.x / l - rangeLow) * width / (rangeHigh - rangeLow) + x, (1.0f - c.y) * height + y};
}

// Undoes toScreen step by step; a change to one formula needs the same change in the other.
UnoSpline::Vec2 CurveViewMapping::toCurve(UnoSpline::Vec2 p) const {
    const float l = length();
    return {((p.x - x) / width * (rangeHigh - rangeLow) + rangeLow) * l, 1.0f - (p.y - y) / height};
}

bool CurveViewMapping::contains(UnoSpline::Vec2 p) const {
    return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height;
}

// The mapping only scales and shifts each axis, so mapping the four control points maps the whole
// curve. The curve pointer must be set.
AM_BezierSegment CurveViewMapping::segmentToView(int i, int j) const {
    AM_BezierSegment s = AM_BezierSegment::fromPoints(curve->points[i], curve->points[j]);
    const UnoSpline::Vec2 p0 = toScreen({s.x0, s.y0}), c1 = toScreen({s.x1, s.y1});
    const UnoSpline::Vec2 c2 = toScreen({s.x2, s.y2}), p3 = toScreen({s.x3, s.y3});
    return {p0.x, p0.y, c1.x, c1.y, c2.x, c2.y, p3.x, p3.y};
}

// Only handles of selected points count; side is 0 for an in-handle and 1 for an out-handle. Both
// loops share best, so an out-handle wins only when strictly nearer than every in-handle found.
int CurveViewMapping::hitHandle(UnoSpline::Vec2 p, int& side) const {
    side = -1;
    if (!curve) return -1;
    const UnoSpline::Array& c = *curve;
    int found = -1;
    float best = kPointRadius;
    for (int i = 1; i < c.numPoints; ++i) {
        if (!c.points[i].has(UnoSpline::Selected)) continue;
        // Neighbours are looked up by x because the points need not be stored in x order.
        const AM_BezierSegment s = segmentToView(c.previousByX(i), i);
        const float d = distanceBetween(p, {s.x2, s.y2});
        if (d < best) {
            best = d;
            found = i;
            side = 0;
        }
    }
    for (int i = 0; i + 1 < c.numPoints; ++i) {
        if (!c.points[i].has(UnoSpline::Selected)) continue;
        const AM_BezierSegment s = segmentToView(i, c.nextByX(i));
        const float d = distanceBetween(p, {s.x1, s.y1});
        if (d < best) {
            best = d;
            found = i;
            side = 1;
        }
    }
    if (found < 0) side = -1;
    return found;
}

// start, end and t are written only on a hit, so a caller must reset them itself after false.
bool CurveViewMapping::hitSegment(UnoSpline::Vec2 p, int& start, int& end, float& t) const {
    if (!curve || !contains(p)) return false;
    // Neighbours in the sorted copy are the real segment ends; getIndexUnsorted turns them back
    // into indices for the caller.
    UnoSpline::Array sorted;
    sorted.copyFrom(*curve);
    sorted.sortPoints(2);
    CurveViewMapping view = *this;
    view.curve = &sorted;
    float best = kSegmentDistance;
    // Both tests below and all segments compete for the same best distance, so the nearest
    // candidate wins whichever test found it.
    auto consider = [&](int k, UnoSpline::Vec2 q, float atT) {
        const float d = distanceBetween(p, q);
        if (d < best) {
            best = d;
            start = sorted.points[k].getIndexUnsorted();
            end = sorted.points[k + 1].getIndexUnsorted();
            t = atT;
        }
    };
    for (int k = 0; k + 1 < sorted.numPoints; ++k) {
        const AM_BezierSegment s = view.segmentToView(k, k + 1);
        const float left = std::min(s.x0, s.x3), w = std::fabs(s.x3 - s.x0);
        // The padding gives a flat segment a box 10 high, which could otherwise only be met on its
        // exact y.
        const float top = std::min(s.y0, s.y3) - 5.0f, h = std::fabs(s.y3 - s.y0) + 10.0f;
        if (p.x >= left && p.x <= left + w && p.y >= top && p.y <= top + h)
            consider(k, s.pointAtX(p.x), s.solveT(p.x, -1.0f, 0.001f));
        // The extra 3 on each side lets a vertical segment of zero width be reached. Flat ones are
        // left out, as y says nothing about t there.
        if (s.y0 != s.y3 && p.x >= left - 3.0f && p.x <= left + w + 3.0f && p.y >= top - 3.0f &&
            p.y <= top + h + 3.0f) {
            // Steep segments: find t for p's y by bisection, y running from y0 at 0 to y3 at 1.
            const bool rising = s.y3 > s.y0;
            float lo = 0.0f, hi = 1.0f, m = 0.5f;
            for (int pass = 0; pass < 10; ++pass) {
                for (int i = 0; i < 5; ++i) {
                    m = (lo + hi) / 2.0f;
                    // On a segment falling from 100 to 0 with p.y = 30, a middle y of 50 is not
                    // below 30, which equals rising = false, so lo moves up towards the lower
                    // values.
                    if ((s.yAt(m) < p.y) == rising)
                        lo = m;
                    else
                        hi = m;
                }
                if (s.yAt(m) == p.y) break;
            }
            consider(k, s.pointAt(m), m);
        }
    }
    return best < kSegmentDistance;
}

// The tests are independent, so one position can report a point, a handle and a segment together.
// A position outside the view hits nothing, even close to a point at its edge.
CurveHit CurveViewMapping::hitTest(UnoSpline::Vec2 p) const {
    CurveHit hit;
    hit.nothingHit = true;
    if (!curve || !contains(p)) return hit;
    const UnoSpline::Array& c = *curve;
    float best = kPointRadius;
    for (int i = 0; i < c.numPoints; ++i) {
        const float d = distanceBetween(p, toScreen(c.points[i].XY));
        if (d < best) {
            best = d;
            hit.pointIndex = i;
        }
    }
    int side = 0;
    hit.handlePoint = hitHandle(p, side);
    hit.handleSide = hit.handlePoint >= 0 ? side : 0;
    if (!hitSegment(p, hit.segmentStart, hit.segmentEnd, hit.segmentT)) {
        // segmentHit is derived from segmentStart below, so a miss must leave it negative.
        hit.segmentStart = hit.segmentEnd = -1;
        hit.segmentT = 0.0f;
    }
    // Reset so that morph vectors are measured against the full radius and not against the nearest
    // point's distance.
    best = kPointRadius;
    for (int i = 0; i < c.numPoints; ++i) {
        if (!c.points[i].has(UnoSpline::HasMorphVector)) continue;
        const float d = distanceBetween(p, toScreen(c.points[i].MV));
        if (d < best) {
            best = d;
            hit.morphVectorPoint = i;
        }
    }
    hit.pointHit = hit.pointIndex >= 0;
    hit.handleHit = hit.handlePoint >= 0;
    hit.segmentHit = hit.segmentStart >= 0;
    hit.morphVectorHit = hit.morphVectorPoint >= 0;
    return hit;
}
