// The curve fitter's handle search and split loop.
#include "spline/CurveFitter.h"

#include "foundation/AM_Log.h"

#include <algorithm>
#include <cmath>

namespace {

float clampUnit(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

} // namespace

// Each round tunes a segment, measures every sample against the whole curve and inserts the worst
// one as a new point. The cached segment carries the result of each lookup between these steps.
void CurveFitter::createCurve(int targetCount, float tolerance) {
    if (samples.size() < 2) return; // no ends to fit between
    // The count includes both ends: 12 samples give 4 points, 5 samples give 5 / 3 = 1, raised to
    // 2.
    if (targetCount == 0) targetCount = std::max(2, static_cast<int>(samples.size() / 3));
    if (curve.numPoints != 2) {
        curve = UnoSpline::Array{};
        UnoSpline::Point first, last;
        first.XY = samples.front();
        last.XY = samples.back();
        // Both controls start in the middle of the box, which makes the first curve a straight
        // line.
        first.IV = first.OV = last.IV = last.OV = {0.5f, 0.5f};
        first.flags = UnoSpline::First;
        last.flags = UnoSpline::Last;
        last.indexUnsorted = 1;
        curve.points[0] = first;
        curve.points[1] = last;
        curve.numPoints = 2;
    }
    locateSegment(curve.points[0].XY.x);
    int toTune = 0;
    int worst = -1;
    float worstDistance = 0.0f;
    for (;;) {
        optimizeSegment(toTune, tolerance);
        // Tested after tuning, so the left half of the last split is still fitted before the
        // return.
        if (curve.numPoints >= targetCount) return;
        worst = -1;
        worstDistance = 0.0f;
        int worstSegment = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const float d = sampleDistance(samples[i]);
            if (d > worstDistance) {
                worstDistance = d;
                worst = static_cast<int>(i);
                // sampleDistance has just left the cache on the segment it measured, so
                // segmentStart must be read before the next sample moves it.
                worstSegment = segmentStart;
            }
        }
        if (worst < 0 || !(worstDistance > tolerance)) break;
        UnoSpline::Point added;
        added.XY = samples[static_cast<std::size_t>(worst)];
        if (curve.insertPoint(added, worstSegment) < 0) break; // full: the curve cannot grow further
        // The right half is tuned here and the left half at the top of the next round. They write
        // different handles of the new point, OV and IV, so neither undoes the other.
        optimizeSegment(worstSegment + 1, tolerance);
        toTune = worstSegment;
    }
    AM_printMessage("createCurve ends with %d / %.5f", worst, worstDistance);
}

// The step stays while passes improve and shrinks by a third when one does not: 0.1, 0.0667,
// 0.0444 and so on. The initial previous of -1 makes the first pass measure the untuned error.
float CurveFitter::optimizeSegment(int index, float tolerance) {
    float step = 0.1f;
    float previous = -1.0f;
    float error = 0.0f;
    for (int i = 0; i < maxIterations; ++i) {
        error = fitHandles(index, step, previous);
        // Exact equality works because fitHandles hands previousError back unchanged when no
        // candidate beats it.
        if (error == previous) {
            step *= 0.6666667f;
            if (step < 1e-14f) break;
        }
        previous = error;
        if (error < tolerance) break;
    }
    return error;
}

// An index without a following point reports error 0. Otherwise previousError must be the error of
// the handles as they stand, or negative to have it measured here.
float CurveFitter::fitHandles(int index, float step, float previousError) {
    if (index < 0 || index + 1 >= curve.numPoints) return 0.0f;
    UnoSpline::Point& a = curve.points[index];
    UnoSpline::Point& b = curve.points[index + 1];
    segment = AM_BezierSegment::fromPoints(a, b);
    segmentStart = index;
    segmentEnd = index + 1;
    float best = previousError < 0.0f ? segmentError() : previousError;
    // Copies, because the loop below writes a.OV and b.IV while the candidates must stay centred
    // on the starting handles. The in-handle is mirrored so that both are measured from their own
    // end point.
    const UnoSpline::Vec2 o = a.OV;
    const UnoSpline::Vec2 in{1.0f - b.IV.x, 1.0f - b.IV.y};
    // Four diagonal moves and the unmoved centre, each clamped to the box: 0.95 with step 0.1
    // gives 0.85 and 1.0.
    auto candidates = [step](UnoSpline::Vec2 c, UnoSpline::Vec2* out) {
        const float dx[5] = {-step, -step, step, step, 0.0f};
        const float dy[5] = {-step, step, -step, step, 0.0f};
        for (int k = 0; k < 5; ++k)
            out[k] = {clampUnit(c.x + dx[k]), clampUnit(c.y + dy[k])};
    };
    std::size_t first, last;
    spanOfSegment(first, last); // the same for every candidate: the end points stay
    UnoSpline::Vec2 outs[5], ins[5];
    candidates(o, outs);
    candidates(in, ins);
    const UnoSpline::Vec2 p0 = a.XY, d{b.XY.x - a.XY.x, b.XY.y - a.XY.y};
    for (const UnoSpline::Vec2& co : outs) {
        for (const UnoSpline::Vec2& ci : ins) {
            // Only the controls change per candidate; errorOver reads them through the cached
            // segment.
            segment.x1 = p0.x + d.x * co.x;
            segment.y1 = p0.y + d.y * co.y;
            segment.x2 = p0.x + d.x * (1.0f - ci.x);
            segment.y2 = p0.y + d.y * (1.0f - ci.y);
            const float e = errorOver(first, last);
            if (e < best) {
                best = e;
                a.OV = co;
                b.IV = {1.0f - ci.x, 1.0f - ci.y};
            }
        }
    }
    // Leave the cache on the segment as tuned, not on the last candidate tried.
    segment = AM_BezierSegment::fromPoints(a, b);
    return best;
}

float CurveFitter::segmentError() const {
    std::size_t first, last;
    spanOfSegment(first, last);
    return errorOver(first, last);
}

// Samples on either border are included: x values 0, 1, 1, 2, 3 and a span of 1 to 2 give first =
// 1 and last = 4. Unsorted samples yield the whole range, which errorOver filters itself.
void CurveFitter::spanOfSegment(std::size_t& first, std::size_t& last) const {
    first = 0;
    last = samples.size();
    const auto byX = [](const UnoSpline::Vec2& a, const UnoSpline::Vec2& b) { return a.x < b.x; };
    if (!std::is_sorted(samples.begin(), samples.end(), byX)) return;
    first = static_cast<std::size_t>(
        std::lower_bound(samples.begin(), samples.end(), UnoSpline::Vec2{segment.x0, 0}, byX) -
        samples.begin());
    last = static_cast<std::size_t>(
        std::upper_bound(samples.begin(), samples.end(), UnoSpline::Vec2{segment.x3, 0}, byX) -
        samples.begin());
    // A segment running backwards in x can put the upper bound before the lower one; that becomes
    // an empty range.
    if (last < first) last = first;
}

float CurveFitter::errorOver(std::size_t first, std::size_t last) const {
    double sum = 0.0;
    int count = 0;
    // Carried from sample to sample, so each solve starts at the previous t; -1 makes the first
    // one use the linear guess.
    double t = -1.0;
    for (std::size_t i = first; i < last; ++i) {
        const UnoSpline::Vec2& s = samples[i];
        if (s.x < segment.x0 || s.x > segment.x3) continue;
        const double diff = static_cast<double>(s.y) - segment.evaluateYAtX(s.x, t);
        sum += diff * diff;
        ++count;
    }
    return count ? static_cast<float>(std::sqrt(sum / count)) : 0.0f;
}

// Both borders count, so an x on a shared point picks the earlier segment. On failure the cache
// stays as it was.
bool CurveFitter::locateSegment(float x) {
    const UnoSpline::Array& c = curve;
    for (int i = 0; i + 1 < c.numPoints; ++i) {
        if (!(c.points[i].XY.x <= x && x <= c.points[i + 1].XY.x)) continue;
        int end = i + 1;
        // With points at x 0, 5, 5, 8 and x = 5, the segment starts at point 0 and end moves from
        // 1 to 2, so the cached segment joins points 0 and 2.
        while (end + 1 < c.numPoints && c.points[end + 1].XY.x == x)
            ++end;
        segment = AM_BezierSegment::fromPoints(c.points[i], c.points[end]);
        segmentStart = i;
        segmentEnd = end;
        return true;
    }
    return false;
}

float CurveFitter::sampleDistance(UnoSpline::Vec2 sample) {
    // Samples strictly inside the cached segment skip the lookup, which keeps a walk in x order
    // cheap. Border samples always look it up again.
    if (!(segment.x0 < sample.x && sample.x < segment.x3) && !locateSegment(sample.x)) {
        AM_printMessage("Oi, no spline for this!");
        // Distance 0 keeps a sample beyond the curve from being chosen as the worst.
        return 0.0f;
    }
    if (segment.x0 != segment.x3) return std::fabs(segment.evaluateYAtX(sample.x) - sample.y);
    // For a vertical segment from y 2 to 6, a sample at 7 is 1 away and one at 4 is 0 away.
    const float lo = std::min(segment.y0, segment.y3), hi = std::max(segment.y0, segment.y3);
    return sample.y < lo ? lo - sample.y : (sample.y > hi ? sample.y - hi : 0.0f);
}
