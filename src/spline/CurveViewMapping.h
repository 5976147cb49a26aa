// Where a curve is shown on screen, and what a screen point hits there: a point or a handle within
// 10 pixels, a segment within 3, a morph vector within 10. The controllers route presses by the hit.
#pragma once

#include "spline/AM_BezierSegment.h"
#include "spline/UnoSplineArray.h"

struct CurveHit {
    bool pointHit = false;
    bool handleHit = false;
    bool segmentHit = false;
    bool morphVectorHit = false;
    bool nothingHit = false;
    int pointIndex = -1;   // position
    int handlePoint = -1;  // position
    int handleSide = 0;    // 0 the point's in-handle, 1 its out-handle
    int segmentStart = -1; // indexUnsorted of the segment's points
    int segmentEnd = -1;
    float segmentT = 0.0f;
    int morphVectorPoint = -1; // position

    void clear() { *this = CurveHit{}; }
};

struct CurveViewMapping {
    float x = 0, y = 0, width = 0, height = 0; // the area on screen, pixels
    float rangeHigh = 1, rangeLow = 0;         // visible part of the x extent, fractions 0..1
    UnoSpline::Array* curve = nullptr;         // not owned

    static constexpr float kPointRadius = 10.0f;
    static constexpr float kSegmentDistance = 3.0f;

    UnoSpline::Vec2 toScreen(UnoSpline::Vec2 c) const;
    UnoSpline::Vec2 toCurve(UnoSpline::Vec2 p) const;
    bool contains(UnoSpline::Vec2 p) const;

    // The segment from point i to point j with all four points on screen.
    AM_BezierSegment segmentToView(int i, int j) const;
    // Position of the Selected point whose handle is nearest within 10 px (in-handles first, first
    // found wins ties), -1 when none; side 0 in-handle, 1 out-handle.
    int hitHandle(UnoSpline::Vec2 p, int& side) const;
    // True when a segment passes within 3 px; start and end are the points' indexUnsorted.
    bool hitSegment(UnoSpline::Vec2 p, int& start, int& end, float& t) const;
    // Everything p hits; nothing outside the area. nothingHit is always set.
    CurveHit hitTest(UnoSpline::Vec2 p) const;

private:
    float length() const;
};
