// Edits of the curve record that keep or splice shapes: adding a point without changing the shape,
// clearing and cropping an x interval, merging and pasting curves, and the upper or lower envelope of
// two curves.
#include "spline/UnoSplineArray.h"

#include "foundation/AM_Log.h"
#include "spline/AM_BezierSegment.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace UnoSpline {

namespace {

// Splices curve records in place by adding points on the curve and then deleting, copying or
// inserting around them. insertPointAtX is the base: clearInside and cropTo use it to fix the
// borders of an interval before points are dropped. merge lays another curve into an interval
// emptied that way, and replaceSelection and combineWith prepare the slices they hand to merge.
// The edits work directly on points and numPoints, and the searches by x expect the points to
// stand in ascending x.
constexpr Vec2 kThirdOut{1.0f / 3.0f, 1.0f / 3.0f};
constexpr Vec2 kThirdIn{2.0f / 3.0f, 2.0f / 3.0f};

// Crossings are searched with at most this many samples, whatever the x extent.
constexpr double kMaxCombineSamples = 1000000.0;

} // namespace

// Finds a segment whose ends lie strictly on either side of x and splits its Bezier there, so the
// two halves trace the old shape. False means that nothing changed: the curve is full, x is
// already the x of a point, or x lies outside the curve.
bool Array::insertPointAtX(float x) {
    if (numPoints >= kMaxPoints) return false; // the handles below must not change without the point
    for (int k = 0; k + 1 < numPoints; ++k) {
        Point& a = points[k];
        const Point& b = points[k + 1];
        if (x == a.XY.x) return false;
        if (!(a.XY.x < x && x < b.XY.x)) continue;
        const AM_BezierSegment s = AM_BezierSegment::fromPoints(a, b);
        // Straight when the box is flat or both handles lie on its diagonal: fresh thirds keep it so.
        const bool straight = s.x0 == s.x3 || s.y0 == s.y3 || (a.OV.x == a.OV.y && b.IV.x == b.IV.y);
        const float t = static_cast<float>(s.solveTForX(x, -1.0, 1e-10));
        AM_BezierSegment left, right;
        s.split(t, left, right);
        left.normalizeHandles();
        right.normalizeHandles();
        // The outer handles of the two halves replace those of the existing neighbours, the inner
        // ones go to the new point. The neighbours are written before insertPoint, while k and k +
        // 1 still name them.
        a.OV = {left.x1, left.y1};
        points[k + 1].IV = {right.x2, right.y2};
        Point added;
        added.XY = {x, left.y3};
        added.IV = {left.x2, left.y2};
        added.OV = {right.x1, right.y1};
        const int at = insertPoint(added, k);
        // With the new point in between, the old segment ends stand at at - 1 and at + 1.
        if (straight && at >= 1 && at + 1 < numPoints) {
            points[at - 1].OV = kThirdOut;
            points[at].OV = kThirdOut;
            points[at].IV = kThirdIn;
            points[at + 1].IV = kThirdIn;
        }
        return true;
    }
    return false;
}

// Leaves one point at a, one at b and none between. Of points stacked at a the first stays, of
// those at b the last, so the curve outside keeps its connection. With x values 0, 0.2, 0.2, 0.5,
// 0.8, 0.8, 1 and the interval 0.2..0.8, the first 0.2 and the second 0.8 remain between 0 and 1.
void Array::clearInside(float a, float b) {
    bool seenA = false, seenB = false;
    // Marks left from earlier work would be deleted along with the new ones.
    for (int i = 0; i < numPoints; ++i)
        points[i].flags &= static_cast<std::uint16_t>(~RemoveMark);
    for (int i = 0; i < numPoints; ++i) {
        const float x = points[i].XY.x;
        if (x == a && !seenA) {
            seenA = true;
        } else if (x == b) {
            // A later point at b takes over, so the one before it is marked after all.
            if (seenB && i > 0) points[i - 1].flags |= RemoveMark;
            seenB = true;
        } else if (a <= x && x <= b) {
            points[i].flags |= RemoveMark;
        }
    }
    // Missing borders are added before the deletion: the split must see the original segments, or
    // the shape outside the interval would change.
    if (!seenA) insertPointAtX(a);
    if (!seenB) insertPointAtX(b);
    deleteMarked();
}

// Adds border points first, so that the curve ends on its own shape at a and b, then compacts the
// points within a..b to the front. A border outside the curve adds nothing, and that end stays
// where it was.
void Array::cropTo(float a, float b) {
    insertPointAtX(a);
    insertPointAtX(b);
    int out = 0;
    for (int i = 0; i < numPoints; ++i) {
        Point p = points[i];
        if (p.XY.x < a || p.XY.x > b) continue;
        p.XY.x = std::clamp(p.XY.x, a, b);
        points[out++] = p;
    }
    numPoints = out;
    sanitize();
}

void Array::merge(const Array& other, bool keepEnds) {
    if (numPoints <= 0 || other.numPoints <= 0) return;
    // The source points are marked Selected in a copy, so other stays unchanged.
    Array source;
    source.copyFrom(other);
    for (int i = 0; i < source.numPoints; ++i)
        source.points[i].flags |= Selected;
    const float a = source.points[0].XY.x, e = source.points[source.numPoints - 1].XY.x;
    const float c = points[0].XY.x, d = points[numPoints - 1].XY.x;
    // Without a common x there is no place to splice, and this curve stays as it is.
    if (a > d || c > e) return;
    // The left extension needs a free slot; a full curve is merged without it.
    if (a < c && numPoints < kMaxPoints) {
        // The shift leaves the old first point in slot 0 as well. Moved to a, it forms a flat
        // lead-in, so that the curve reaches the source's start; cropTo(c, d) cuts it off again at
        // the end.
        std::memmove(static_cast<void*>(&points[1]), &points[0],
                     sizeof(Point) * static_cast<std::size_t>(numPoints));
        points[0].XY.x = a;
        ++numPoints;
    }
    // f is the index of the point the source is to follow, -1 when nothing stands before it.
    int f = -1;
    if (keepEnds) {
        clearInside(a, e);
        for (int i = 0; i < numPoints; ++i)
            if (points[i].XY.x <= a) f = i;
    } else {
        // Here the border points go too, and the source's own ends take their place.
        int out = 0;
        for (int i = 0; i < numPoints; ++i)
            if (!(a <= points[i].XY.x && points[i].XY.x <= e)) points[out++] = points[i];
        numPoints = out;
        for (int i = 0; i < numPoints; ++i)
            if (points[i].XY.x < a) f = i;
    }
    if (f >= 0) setSelected(f, false);
    if (f + 1 < numPoints) setSelected(f + 1, false);
    for (int i = 0; i < source.numPoints; ++i)
        if (insertPoint(source.points[i], f + i) < 0) break;
    // Whatever the source adds beyond the old extent is cut, so a source over -0.2..0.5 leaves a
    // curve over 0..1 with that same range.
    cropTo(c, d);
}

void Array::replaceSelection(const Array& other) {
    std::vector<std::pair<int, int>> runs;
    if (collectSelectedRuns(runs)) {
        // With either curve empty there is no pair of x ranges to fit, so the copy is taken
        // unscaled.
        if (numPoints <= 0 || other.numPoints <= 0) {
            copyFrom(other);
        } else {
            const float startX = points[0].XY.x, endX = points[numPoints - 1].XY.x;
            const float newStartX = other.points[0].XY.x, newEndX = other.points[other.numPoints - 1].XY.x;
            AM_printMessage("startX %f endX %f newStartX %f newEndX %f", startX, endX, newStartX, newEndX);
            copyFrom(other);
            if (newStartX != startX || newEndX != endX) rescaleX(0, startX, numPoints - 1, endX);
            AM_printMessage("-> startX %f endX %f newStartX %f newEndX %f", startX, endX, points[0].XY.x,
                            points[numPoints - 1].XY.x);
        }
    } else if (other.numPoints > 0) {
        // From the right: a merge renumbers the points after its run, never the ones before it.
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            // The runs hold unsorted indices, which are looked up afresh for each run because
            // merges move the points.
            const int from = findByIndexUnsorted(run->first);
            const int to = findByIndexUnsorted(run->second);
            if (from < 0 || to < 0) continue;
            Array slice;
            slice.copyFrom(other);
            const float srcStart = slice.points[0].XY.x, srcEnd = slice.points[slice.numPoints - 1].XY.x;
            const float dstStart = points[from].XY.x, dstEnd = points[to].XY.x;
            // Maps the slice linearly onto the run: a source over 0..1 laid on 0.4..0.6 puts its
            // point at 0.25 to 0.45. A source without width is left unscaled, as the division
            // needs a range.
            if (srcStart != srcEnd)
                for (int i = 0; i < slice.numPoints; ++i)
                    slice.points[i].XY.x = dstStart + (slice.points[i].XY.x - srcStart) *
                                                          (dstEnd - dstStart) / (srcEnd - srcStart);
            merge(slice, true);
        }
    }
    sanitize();
    sortPoints(1);
}

void Array::combineWith(const Array& other, bool upper) {
    if (numPoints <= 0 || other.numPoints <= 0) return;
    const bool highest = !upper;
    auto difference = [&](double x) {
        const float fx = static_cast<float>(x);
        return evaluateAtX(fx, highest) - other.evaluateAtX(fx, highest);
    };
    const double s = std::max(points[0].XY.x, other.points[0].XY.x);
    const double e = std::max(points[numPoints - 1].XY.x, other.points[other.numPoints - 1].XY.x);
    const double span = (e - s) * 1000000.0;
    // One sample per millionth of x up to the cap: a range of 0.5 gives 500000 samples, a range of
    // 4 gives 1000000. An empty or negative range gives none.
    const int n = span > 0.0 ? static_cast<int>(std::min(std::trunc(span), kMaxCombineSamples)) : 0;

    // Halves the bracket between a sample above and one below; either may be the left one. It
    // stops at an exact zero, when no double lies between the ends, or after 100 rounds.
    auto bisect = [&](double aboveEnd, double belowEnd) {
        double m = aboveEnd;
        for (int i = 0; i < 100; ++i) {
            AM_printMessage("testing %.7f %.7f", aboveEnd, belowEnd);
            m = (aboveEnd + belowEnd) / 2.0;
            const float diff = difference(m);
            AM_printMessage("center x %.12f y %.12f", m, diff);
            if (diff == 0.0f || m == aboveEnd || m == belowEnd) break;
            if (diff < 0.0f)
                belowEnd = m;
            else
                aboveEnd = m;
        }
        return m;
    };

    std::vector<double> crossings;
    const bool startsAbove = difference(s) > 0.0f;
    bool above = startsAbove;
    double lastAbove = s, lastBelow = s;
    for (int i = 1; i < n; ++i) {
        const double x = s + (e - s) * static_cast<double>(i) / static_cast<double>(n);
        const float d = difference(x);
        // Differences between the two thresholds keep the last state, so curves that merely touch
        // or coincide for a while do not produce a string of crossings.
        if (d > 1e-10f) {
            lastAbove = x;
            if (!above) {
                crossings.push_back(bisect(x, lastBelow));
                above = true;
            }
        } else if (d < -1e-9f) {
            lastBelow = x;
            if (above) {
                crossings.push_back(bisect(lastAbove, x));
                above = false;
            }
        }
    }
    AM_printMessage("number of crossings: %d, starts above? %d", static_cast<int>(crossings.size()),
                    startsAbove ? 1 : 0);
    for (const double c : crossings)
        AM_printMessage("%.7f", c);
    if (crossings.empty()) return;

    std::vector<float> bounds;
    for (const double c : crossings)
        bounds.push_back(static_cast<float>(c));
    const float thisEnd = points[numPoints - 1].XY.x;
    // The stretch after the last crossing is a piece of its own, up to this curve's end.
    if (thisEnd > bounds.back()) bounds.push_back(thisEnd);
    float previous = static_cast<float>(s);
    for (const float c : bounds) {
        const float m = (previous + c) / 2.0f;
        if (m == 0.0f) continue;
        // The midpoint decides for the whole piece. With upper set, 0.7 against 0.4 keeps this
        // curve and 0.3 against 0.4 takes the other; on a tie upper takes the other and lower
        // keeps this one.
        if ((evaluateAtX(m, highest) > other.evaluateAtX(m, highest)) != upper) {
            Array slice;
            slice.copyFrom(other);
            slice.cropTo(previous, c);
            merge(slice, true);
            sortPoints(1);
        }
        previous = c;
    }
}

} // namespace UnoSpline
