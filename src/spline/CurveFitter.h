// Fits a curve of cubic segments to sample points (a freehand stroke, a dense curve to simplify):
// one segment from the first to the last sample, its handles tuned by a shrinking local search, then
// split at the worst-fitting sample until the curve is close enough or has the wanted point count.
#pragma once

#include "spline/AM_BezierSegment.h"
#include "spline/UnoSplineArray.h"

#include <vector>

class CurveFitter {
public:
    std::vector<UnoSpline::Vec2> samples; // in x order; the first and last become the curve's ends
    UnoSpline::Array curve;               // the result
    AM_BezierSegment segment;             // the segment last looked up or tuned
    int segmentStart = -1;
    int segmentEnd = -1;
    int maxIterations = 100; // search passes per segment

    // targetCount 0 means max(2, samples / 3). Fewer than two samples leave the curve as it is; a
    // curve that already holds two points is refined as it stands.
    void createCurve(int targetCount, float tolerance);
    // Tunes the handles of the segment from point index to index + 1; its final error.
    float optimizeSegment(int index, float tolerance);
    // One search pass over 5 x 5 handle candidates at distance step; the best error found.
    float fitHandles(int index, float step, float previousError);
    // Root-mean-square y distance of the samples within the cached segment's x span; 0 when none.
    float segmentError() const;
    // Caches the first segment that contains x (extended over a vertical run at x); false when none.
    bool locateSegment(float x);
    // y distance of a sample from the curve (to the y interval of a vertical segment).
    float sampleDistance(UnoSpline::Vec2 sample);

private:
    // The samples [first, last) that may lie within the cached segment's x span.
    void spanOfSegment(std::size_t& first, std::size_t& last) const;
    float errorOver(std::size_t first, std::size_t last) const;
};
