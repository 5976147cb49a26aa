// Cubic segment maths of the curve editor.
#include "spline/AM_BezierSegment.h"

#include <cmath>

namespace {

// The f32 restart points, widened as they are.
constexpr double kRestartLow = static_cast<double>(0.1f);
// Widening 0.9f gives a value slightly below 0.9, so a plain double 0.9 here would shift the
// Newton steps that follow a restart.
constexpr double kRestartHigh = static_cast<double>(0.9f);

float clamp01(float v) {
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// Both controls are measured from p0, and the sign of the extent cancels, so a falling axis works
// too: p0 = 10, p3 = 0, c1 = 8 gives -2 / -10 = 0.2.
void normalizeAxis(float p0, float p3, float& c1, float& c2) {
    const float extent = p3 - p0;
    if (extent == 0.0f) {
        c1 = 0.5f;
        c2 = 0.5f;
        return;
    }
    c1 = clamp01((c1 - p0) / extent);
    c2 = clamp01((c2 - p0) / extent);
}

} // namespace

// Both handles are fractions of the box counted from a, b's in-handle included. With a at x 10 and
// b at 30, OV.x 0.25 puts x1 at 15 and IV.x 0.75 puts x2 at 25.
AM_BezierSegment AM_BezierSegment::fromPoints(const UnoSpline::Point& a, const UnoSpline::Point& b) {
    const float dx = b.XY.x - a.XY.x;
    const float dy = b.XY.y - a.XY.y;
    AM_BezierSegment s;
    s.x0 = a.XY.x;
    s.y0 = a.XY.y;
    s.x1 = a.XY.x + dx * a.OV.x;
    s.y1 = a.XY.y + dy * a.OV.y;
    s.x2 = a.XY.x + dx * b.IV.x;
    s.y2 = a.XY.y + dy * b.IV.y;
    s.x3 = b.XY.x;
    s.y3 = b.XY.y;
    return s;
}

// Afterwards the ends are still absolute but the controls are fractions, so the solving,
// evaluating and splitting methods no longer fit this record.
void AM_BezierSegment::normalizeHandles() {
    normalizeAxis(x0, x3, x1, x2);
    normalizeAxis(y0, y3, y1, y2);
}

double AM_BezierSegment::solveTForX(double x, double t0, double tolerance) const {
    // The exact comparison also answers x0 on a segment of zero width before the linear guess
    // would divide by d - a.
    if (x == x0) return 0.0;
    if (x == x3) return 1.0;
    const double a = x0, b = x1, c = x2, d = x3;
    double t = t0 <= 0.0 ? (x - a) / (d - a) : t0;
    auto value = [&](double u) {
        const double v = 1.0 - u;
        return v * v * v * a + 3.0 * v * v * u * b + 3.0 * v * u * u * c + u * u * u * d;
    };
    auto slope = [&](double u) {
        const double v = 1.0 - u;
        return 3.0 * v * v * (b - a) + 6.0 * v * u * (c - b) + 3.0 * u * u * (d - c);
    };
    double f = value(t) - x;
    double df = slope(t);
    for (int step = 0; std::fabs(f) >= tolerance;) {
        t -= f / df;
        // Restarting inside the range avoids the ends, where the slope is zero if a control shares
        // its end point's x; the next step divides by that slope.
        if (t < 0.0)
            t = kRestartLow;
        else if (t > 1.0)
            t = kRestartHigh;
        if (++step >= 100) break;
        f = value(t) - x;
        df = slope(t);
    }
    return t;
}

float AM_BezierSegment::solveT(float x, float t0, float tolerance) const {
    // Only exactly -1 asks for the guess; unlike in solveTForX, a t0 of 0 is a real start value.
    float t = t0 == -1.0f ? (x - x0) / (x3 - x0) : t0;
    auto value = [&](float u) {
        const float v = 1.0f - u;
        return v * v * v * x0 + 3.0f * v * v * u * x1 + 3.0f * v * u * u * x2 + u * u * u * x3;
    };
    auto slope = [&](float u) {
        const float v = 1.0f - u;
        return 3.0f * v * v * (x1 - x0) + 6.0f * v * u * (x2 - x1) + 3.0f * u * u * (x3 - x2);
    };
    float f = value(t) - x;
    float df = slope(t);
    for (int step = 0; std::fabs(f) >= tolerance;) {
        t -= f / df;
        if (t < 0.0f)
            t = 0.0f;
        else if (t > 1.0f)
            t = 1.0f;
        if (++step >= 20) break;
        f = value(t) - x;
        df = slope(t);
    }
    return t;
}

float AM_BezierSegment::evaluateYAtX(float x) const {
    double t = -1.0;
    return evaluateYAtX(x, t);
}

// The tolerance is a distance in x, not in t. The sums stay in double and are narrowed once, at
// the end.
float AM_BezierSegment::evaluateYAtX(float x, double& t) const {
    t = solveTForX(x, t, 1e-10);
    const double v = 1.0 - t;
    return static_cast<float>(v * v * v * y0 + 3.0 * v * v * t * y1 + 3.0 * v * t * t * y2 + t * t * t * y3);
}

float AM_BezierSegment::yAt(float t) const {
    const float v = 1.0f - t;
    return v * v * v * y0 + 3.0f * v * v * t * y1 + 3.0f * v * t * t * y2 + t * t * t * y3;
}

UnoSpline::Vec2 AM_BezierSegment::pointAt(float t) const {
    const float v = 1.0f - t;
    const float b0 = v * v * v, b1 = 3.0f * v * v * t, b2 = 3.0f * v * t * t, b3 = t * t * t;
    return {b0 * x0 + b1 * x1 + b2 * x2 + b3 * x3, b0 * y0 + b1 * y1 + b2 * y2 + b3 * y3};
}

// The point's x is the curve's own x at the solved t, so it can differ slightly from the x asked
// for.
UnoSpline::Vec2 AM_BezierSegment::pointAtX(float x) const {
    return pointAt(solveT(x, -1.0f, 0.001f));
}

// x controls 0, 10, 20, 30 at t = 0.5 give 5, 15, 25, then 10, 20, then 15: left becomes 0, 5, 10,
// 15 and right 15, 20, 25, 30.
void AM_BezierSegment::split(float t, AM_BezierSegment& left, AM_BezierSegment& right) const {
    auto lerp = [t](float a, float b) { return (1.0f - t) * a + t * b; };
    const float x01 = lerp(x0, x1), y01 = lerp(y0, y1);
    const float x12 = lerp(x1, x2), y12 = lerp(y1, y2);
    const float x23 = lerp(x2, x3), y23 = lerp(y2, y3);
    const float x012 = lerp(x01, x12), y012 = lerp(y01, y12);
    const float x123 = lerp(x12, x23), y123 = lerp(y12, y23);
    const float xm = lerp(x012, x123), ym = lerp(y012, y123);
    const AM_BezierSegment whole = *this; // left or right may alias this
    left = {whole.x0, whole.y0, x01, y01, x012, y012, xm, ym};
    right = {xm, ym, x123, y123, x23, y23, whole.x3, whole.y3};
}
