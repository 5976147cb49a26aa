// A cubic Bezier segment in absolute coordinates, and the maths the curve editor does on it:
// solving t for an x, evaluating y at an x, splitting, and turning controls into handle fractions.
#pragma once

#include "spline/UnoSplinePoint.h"

struct AM_BezierSegment {
    float x0 = 0, y0 = 0; // P0
    float x1 = 0, y1 = 0; // C1
    float x2 = 0, y2 = 0; // C2
    float x3 = 0, y3 = 0; // P3

    // The segment from a to b with a's out-handle and b's in-handle.
    static AM_BezierSegment fromPoints(const UnoSpline::Point& a, const UnoSpline::Point& b);

    // Controls become fractions of the box P0..P3, clamped to 0..1; an axis of zero extent gives 0.5.
    void normalizeHandles();

    // Newton solve of X(t) = x in double precision. Exactly 0 at x0 and 1 at x3; t0 <= 0 starts from
    // the linear guess; a step out of 0..1 restarts at 0.1 or 0.9; at most 100 steps.
    double solveTForX(double x, double t0, double tolerance) const;
    // Single precision: t0 == -1 starts from the linear guess, steps are clamped to 0..1, at most 20
    // steps, no shortcut at the ends.
    float solveT(float x, float t0, float tolerance) const;

    float evaluateYAtX(float x) const;
    // The same with a start guess for t (<= 0: the linear guess); t comes back solved. Walking x
    // upwards with the last t converges in fewer steps.
    float evaluateYAtX(float x, double& t) const;
    UnoSpline::Vec2 pointAt(float t) const;
    UnoSpline::Vec2 pointAtX(float x) const;
    float yAt(float t) const;

    // de Casteljau at t; the two halves trace the whole.
    void split(float t, AM_BezierSegment& left, AM_BezierSegment& right) const;
};
