// The curve editor's function codes: selection changes, flips, simplification, sine shaping, lining up
// and spreading points, and the operations that shape a guide by the current curve.
#include "splineedit/UNO_CurveFunctions.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_StrokeGeometry.h"
#include "spline/AM_BezierSegment.h"
#include "spline/CurveFitter.h"
#include "splineedit/Abstract_UNO_Edit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

using UnoSpline::Array;
using UnoSpline::Point;
using UnoSpline::Vec2;

namespace UNO_CurveFunctions {
namespace {

bool isSel(const Array& c, int i) {
    return c.points[i].has(UnoSpline::Selected);
}

// With fewer than minSelected selected points the action works on all of them.
template <typename F> void withTemporaryAll(Array& c, int minSelected, F&& f) {
    // Afterwards the selection is empty, not restored: with one point selected and a minimum of 2,
    // the action covers the whole curve and leaves nothing selected. The closing loop reads
    // numPoints afresh because f may add or remove points.
    const bool all = UNO_Selection::selectedCount(c) < minSelected;
    if (all) {
        for (int i = 0; i < c.numPoints; ++i)
            c.setSelected(i, true);
        c.markSelectedSegments();
    }
    f();
    if (all) {
        for (int i = 0; i < c.numPoints; ++i)
            c.setSelected(i, false);
        c.markSelectedSegments();
    }
}

// Handles are stored as fractions of their segment's width and height, so equal x and y put the
// control point on the straight line between the end points.
bool onDiagonal(Vec2 h) {
    return std::fabs(h.x - h.y) < 0.001f;
}

// The current curve's segments that count for a companion operation.
template <typename F> void forCountingSegments(const Array& current, F&& f) {
    // Without a selection each segment counts. Otherwise the marks decide, so they must be up to
    // date; a selected point with no marked segment leaves nothing to count.
    const bool anySelected = UNO_Selection::selectedCount(current) > 0;
    for (int j = 0; j + 1 < current.numPoints; ++j)
        if (!anySelected || current.points[j].has(UnoSpline::SegmentSelected)) f(j);
}

// For each companion point in its active range, reads the height v of the current curve at the
// same x and lets change rewrite the point's y from it. The point's x and handles stay, and so
// does a point whose x no counting segment covers.
template <typename F> void shapeCompanion(const Array& current, Array& companion, F&& change) {
    int first, last;
    if (!companion.activeRange(first, last)) return;
    for (int i = first; i <= last; ++i) {
        Point& q = companion.points[i];
        forCountingSegments(current, [&](int j) {
            const Point& a = current.points[j];
            const Point& b = current.points[j + 1];
            if (q.XY.x < std::min(a.XY.x, b.XY.x) || q.XY.x > std::max(a.XY.x, b.XY.x)) return;
            const AM_BezierSegment s = AM_BezierSegment::fromPoints(a, b);
            const float v = s.yAt(s.solveT(q.XY.x, -1.0f, 0.001f));
            change(q.XY.y, v);
        });
    }
}

// The second control point of the segment ending at point i (from the last point when i is 0, shifted
// back by the extent).
Vec2 secondControlInto(const Array& c, int i, float extent) {
    const int n = c.numPoints;
    Point prev = c.points[(i - 1 + n) % n];
    if (i == 0) prev.XY.x -= extent;
    const Point& p = c.points[i];
    // The fraction is measured from the previous point: from (0,0) to (2,1), an IV of (0.5,1)
    // gives the control point (1,1).
    return {prev.XY.x + p.IV.x * (p.XY.x - prev.XY.x), prev.XY.y + p.IV.y * (p.XY.y - prev.XY.y)};
}

// The mirror case for the segment leaving point j. After the last point comes the first one, moved
// on by the extent; next is a copy, so the curve itself is not changed.
Vec2 firstControlOut(const Array& c, int j, float extent) {
    const int n = c.numPoints;
    Point next = c.points[(j + 1) % n];
    if (j == n - 1) next.XY.x += extent;
    const Point& p = c.points[j];
    return {p.XY.x + p.OV.x * (next.XY.x - p.XY.x), p.XY.y + p.OV.y * (next.XY.y - p.XY.y)};
}

Vec2 handleOf(const AM_BezierSegment& s, bool first) {
    // Works on a copy because sine goes on splitting the segment in curve units, while OV and IV
    // need fractions.
    AM_BezierSegment n = s;
    n.normalizeHandles();
    return first ? Vec2{n.x1, n.y1} : Vec2{n.x2, n.y2};
}

// Joins neighbouring marked segments that rise or fall together into one run and replaces the run
// by a single bezier from its first to its last point. The points between are moved onto that
// bezier at equal x steps. Flat and unmarked segments are skipped.
void sine(Array& c) {
    c.markSelectedSegments();
    const int n = c.numPoints;
    if (n < 2) return;
    const float extent = c.getLength();
    // About 0.363 and 0.637. With heights 0 and 1 they give control points that leave and arrive
    // horizontally, close to half a sine wave.
    const float easeStart = 1.0f - 2.0f / std::numbers::pi_v<float>,
                easeEnd = 2.0f / std::numbers::pi_v<float>;
    for (int i = 0; i < n - 1;) {
        if (!c.points[i].has(UnoSpline::SegmentSelected) || c.points[i].XY.y == c.points[i + 1].XY.y) {
            ++i;
            continue;
        }
        const bool up = c.points[i + 1].XY.y > c.points[i].XY.y;
        // Point 0 takes the last point as its predecessor, so the curve is treated as a loop.
        const float yPrev = c.points[(i - 1 + n) % n].XY.y, y0 = c.points[i].XY.y;
        const bool downBefore = yPrev > y0, steadyBefore = yPrev == y0;
        AM_printMessage("up %d downz1 %d steadyz1 %d", up ? 1 : 0, downBefore ? 1 : 0, steadyBefore ? 1 : 0);
        // The start is made horizontal where the curve turns or comes in flat. If it already went
        // the same way, the incoming slope is carried on instead.
        const bool smoothStart = steadyBefore || (up ? downBefore : !downBefore);
        int j = i + 1;
        bool endAtTurn = false;
        while (true) {
            // Heights 0, 0.3, 1, 0.4, all selected, give a run from point 0 to 2, ended by the
            // fall to 0.4. This wrapped comparison comes before the last-point test, so the last
            // point also gets a horizontal end when the step back to the first height goes the
            // other way.
            const int next = (j + 1) % n;
            const float dy = c.points[next].XY.y - c.points[j].XY.y;
            const bool sameWay = up ? dy > 0 : dy < 0;
            if (!sameWay) {
                endAtTurn = true;
                AM_printMessage("dir != up: %d", j);
                break;
            }
            if (j == n - 1) break;
            if (!isSel(c, next)) {
                AM_printMessage("not selected: %d", j);
                break;
            }
            j = next;
        }
        AM_printMessage("Smooth: %d %d", i, j);
        const Vec2 p0 = c.points[i].XY, p3 = c.points[j].XY;
        const float w = p3.x - p0.x, h = p3.y - p0.y;
        Vec2 g{easeStart, 0.0f};
        // Only w needs the zero test: the heights in a run strictly rise or strictly fall, so h
        // cannot be 0.
        if (!smoothStart && w != 0) {
            const Vec2 c2 = secondControlInto(c, i, extent);
            // Mirrors the incoming control point through p0 to keep the tangent continuous. With
            // p0 (0,0), w 2, h 1 and c2 (-1,-0.25), g becomes (0.5,0.25). The cap at length 1
            // keeps a long neighbour from throwing the handle too far.
            g = {(2 * p0.x - c2.x - p0.x) / w, (2 * p0.y - c2.y - p0.y) / h};
            const float len = std::hypot(g.x, g.y);
            if (len > 1.0f) g = {g.x / len, g.y / len};
        }
        Vec2 e{easeEnd, 1.0f};
        if (!endAtTurn && w != 0) {
            const Vec2 c1 = firstControlOut(c, j, extent);
            // The same mirroring at p3, still measured from p0, which is why the length cap below
            // counts from (1,1).
            e = {(2 * p3.x - c1.x - p0.x) / w, (2 * p3.y - c1.y - p0.y) / h};
            const float dx = e.x - 1.0f, dyy = e.y - 1.0f, len = std::hypot(dx, dyy);
            if (len > 1.0f) e = {1.0f + dx / len, 1.0f + dyy / len};
        }
        const int k = j - i;
        AM_printMessage("numSegments: %d", k);
        // A single segment has no inner points to move, so setting its two handles is enough.
        if (k == 1) {
            c.points[i].OV = g;
            c.points[j].IV = e;
        } else {
            AM_BezierSegment rest{p0.x,           p0.y,           p0.x + g.x * w, p0.y + g.y * h,
                                  p0.x + e.x * w, p0.y + e.y * h, p3.x,           p3.y};
            for (int m = 1; m < k; ++m) {
                // A run of three segments from x 0 to 0.9 is cut at 0.3 and 0.6. These are
                // positions on the curve, so they stay valid while rest shrinks from the left.
                const float x = p0.x + w * static_cast<float>(m) / static_cast<float>(k);
                AM_printMessage("current %d sinEnd %d", i + m, j);
                const float t = static_cast<float>(rest.solveTForX(x, -1.0, 1e-9));
                AM_BezierSegment left, right;
                rest.split(t, left, right);
                c.points[i + m - 1].OV = handleOf(left, true);
                c.points[i + m].IV = handleOf(left, false);
                c.points[i + m].XY = {left.x3, left.y3};
                rest = right;
            }
            AM_printMessage("current p %f/%f sinEnd p %f/%f", rest.x0, rest.y0, rest.x3, rest.y3);
            // The loop sets handles for the pieces it cuts off; what remains is the last segment
            // and gets its handles here.
            c.points[j - 1].OV = handleOf(rest, true);
            c.points[j].IV = handleOf(rest, false);
        }
        // The next run may start at this run's end, where it reads the heights and handles just
        // written. Since j is at least i + 1, the walk always moves on.
        i = j;
    }
}

} // namespace

void selectAll(Array& c) {
    for (int i = 0; i < c.numPoints; ++i)
        c.setSelected(i, true);
}

void invertSelection(Array& c) {
    int first, last;
    // Unlike selectAll, this stays within the active range and does nothing when there is none.
    if (!c.activeRange(first, last)) return;
    for (int i = first; i <= last; ++i) {
        Point& p = c.points[i];
        if (p.has(UnoSpline::Selected))
            p.flags &= UnoSpline::kClearSelectionMask;
        else
            p.flags |= UnoSpline::Selected;
    }
}

void deleteSelected(Array& c) {
    int first, last;
    if (!c.activeRange(first, last)) return;
    // Goes backwards so that a removal does not shift the points still to be visited. The points
    // flagged First and Last stay even when selected.
    for (int i = last; i >= first; --i) {
        const Point& p = c.points[i];
        if (p.has(UnoSpline::Selected) && !p.has(UnoSpline::First) && !p.has(UnoSpline::Last))
            c.removePoint(i);
    }
}

void flipY(Array& c) {
    withTemporaryAll(c, 1, [&] {
        int first, last;
        if (!c.activeRange(first, last)) return;
        // A height of 0.2 becomes 0.8. The handles are fractions of their segments, so they follow
        // the moved points without being changed.
        for (int i = first; i <= last; ++i)
            if (isSel(c, i)) c.points[i].XY.y = 1.0f - c.points[i].XY.y;
    });
}

void flipX(Array& c) {
    c.flipRangeX();
}
void selectSimilar(Array& c) {
    c.changeSelection(4);
}
void moveSelectionLeft(Array& c) {
    c.changeSelection(0);
}
void moveSelectionRight(Array& c) {
    c.changeSelection(1);
}
void expandSelectionLeft(Array& c) {
    c.changeSelection(2);
}
void expandSelectionRight(Array& c) {
    c.changeSelection(3);
}

void sinOMatic(Array& c) {
    // A segment needs two end points, so with fewer than two selected the whole curve is shaped.
    withTemporaryAll(c, 2, [&] { sine(c); });
}

// Removes inner points that add nothing to the shape, whether selected or not. Going backwards,
// each point is compared with neighbours that are still there, so a straight row shrinks to its
// two ends.
void cleanUp(Array& c) {
    for (int i = c.numPoints - 2; i >= 1; --i) {
        const Point &a = c.points[i - 1], &p = c.points[i], &b = c.points[i + 1];
        bool remove = false;
        // All four handles on the two segments must lie on their chords; then both are straight,
        // and the point can go if it is within 0.001 of the line joining its neighbours.
        if (onDiagonal(a.OV) && onDiagonal(p.IV) && onDiagonal(p.OV) && onDiagonal(b.IV)) {
            float v[2];
            AM_vectorToSegment({p.XY.x, p.XY.y}, {a.XY.x, a.XY.y}, {b.XY.x, b.XY.y}, v);
            remove = std::hypot(v[0], v[1]) < 0.001f;
        }
        // Between equal heights the handles have no vertical effect, so the curve is flat there
        // whatever they hold.
        if (!remove) remove = p.XY.y == a.XY.y && p.XY.y == b.XY.y;
        if (remove) c.removePoint(i);
    }
}

// Moves the selected points vertically onto the line through the first and last of them: (0,0),
// (0.5,0.9), (1,1) puts the middle one at 0.5. Their x stays.
void lineUp(Array& c) {
    withTemporaryAll(c, 2, [&] {
        int first, last;
        if (!c.activeRange(first, last)) return;
        int a = -1, b = -1;
        for (int i = first; i <= last; ++i)
            if (isSel(c, i)) {
                if (a < 0) a = i;
                b = i;
            }
        if (a < 0) return;
        const Vec2 p0 = c.points[a].XY, p1 = c.points[b].XY;
        // Both ends at one x give no slope to divide by, so nothing is moved.
        if (p1.x == p0.x) return;
        const float slope = (p1.y - p0.y) / (p1.x - p0.x);
        for (int i = first; i <= last; ++i) {
            Vec2& p = c.points[i].XY;
            if (!isSel(c, i) || (p.x == p0.x && p.y == p0.y) || (p.x == p1.x && p.y == p1.y)) continue;
            p.y = slope * (p.x - p0.x) + p0.y;
        }
    });
}

void distributeX(Array& c) {
    withTemporaryAll(c, 2, [&] {
        int first, last;
        if (!c.activeRange(first, last)) return;
        float f = 0, g = 0, previous = 0;
        int n = 0;
        bool any = false;
        for (int i = first; i <= last; ++i) {
            if (!isSel(c, i)) continue;
            const float x = c.points[i].XY.x;
            // Points sharing an x count once, so a vertical step stays together. For x 0, 0.1,
            // 0.1, 1 there are three positions and a step of 0.5, giving 0, 0.5, 0.5, 1.
            if (!any || x != previous) ++n;
            if (!any) f = x;
            g = x, previous = x, any = true;
        }
        if (!any || g == f || n < 2) return;
        const float step = (g - f) / static_cast<float>(n - 1);
        float v = f;
        bool started = false;
        for (int i = first; i <= last; ++i) {
            if (!isSel(c, i)) continue;
            float& x = c.points[i].XY.x;
            if (started && x != previous) v += step;
            // The old x must be kept before it is overwritten, because the next point is compared
            // with the old positions.
            previous = x, started = true;
            // Points at the far end are left as they are, so rounding in the summed steps cannot
            // move them.
            if (x != g) x = v;
        }
    });
}

void simplify(Array& c) {
    withTemporaryAll(c, 1, [&] {
        c.markSelectedSegments();
        struct Run {
            std::vector<Vec2> samples;
            int points = 0;
        };
        // Samples of all runs are gathered before anything is merged, because merging changes the
        // curve these indices refer to.
        std::vector<Run> runs;
        bool inRun = false;
        for (int j = 0; j + 1 < c.numPoints; ++j) {
            if (!c.points[j].has(UnoSpline::SegmentSelected)) {
                inRun = false;
                continue;
            }
            if (!inRun) runs.push_back({{}, 1});
            const AM_BezierSegment s = AM_BezierSegment::fromPoints(c.points[j], c.points[j + 1]);
            // A run's first segment gives 20 samples, later ones 19, since their start repeats the
            // previous end. Two joined segments give 39 samples and three points.
            for (int k = inRun ? 1 : 0; k < 20; ++k)
                runs.back().samples.push_back(s.pointAt(static_cast<float>(k) / 19.0f));
            ++runs.back().points;
            inRun = true;
        }
        for (Run& run : runs) {
            const int m = run.points;
            if (m <= 2) continue;
            // Up to 8 points one is dropped; beyond that about a third go, so 9 become 6 and 12
            // become 8. Runs of two points are skipped above because they have nothing to spare.
            const int count = m > 8 ? 2 * m / 3 : m - 1;
            // The sort is stable so that samples at the same x keep their order along the curve.
            std::stable_sort(run.samples.begin(), run.samples.end(),
                             [](Vec2 a, Vec2 b) { return a.x < b.x; });
            auto fitter = std::make_unique<CurveFitter>();
            fitter->samples = std::move(run.samples);
            fitter->createCurve(count, 0.005f);
            c.merge(fitter->curve, true);
        }
    });
}

void maxTo(const Array& current, Array& companion) {
    // The current curve acts as a ceiling: where it is at 0.5, a companion height of 0.8 drops to
    // 0.5 and 0.3 stays.
    shapeCompanion(current, companion, [](float& y, float v) { y = std::min(y, v); });
}

void minTo(const Array& current, Array& companion) {
    // The current curve acts as a floor: at 0.5 it lifts 0.3 to 0.5 and leaves 0.8.
    shapeCompanion(current, companion, [](float& y, float v) { y = std::max(y, v); });
}

void scaleBelow(const Array& current, Array& companion) {
    // Scales towards 0: a height of 0.8 under a value of 0.5 becomes 0.4. For heights from 0 to 1
    // and a value in that range, the result does not exceed the value.
    shapeCompanion(current, companion, [](float& y, float v) { y = v * y; });
}

void scaleAbove(const Array& current, Array& companion) {
    // The mirror image, scaling the distance to 1: 0.8 with a value of 0.5 becomes 1 - 0.5 * 0.2 =
    // 0.9.
    shapeCompanion(current, companion, [](float& y, float v) { y = 1 - (1 - v) * (1 - y); });
}

// Copies the current curve's points into the companion, one merge for each unbroken stretch of
// selected points. With points 1, 2 and 4 selected, 1 and 2 go together and 4 by itself; without a
// selection the active range goes as one stretch.
void printTo(const Array& current, Array& companion) {
    int first, last;
    if (!current.activeRange(first, last)) return;
    const bool anySelected = UNO_Selection::selectedCount(current) > 0;
    auto collected = std::make_unique<Array>();
    auto flush = [&] {
        if (collected->numPoints <= 0) return;
        collected->renumber();
        companion.merge(*collected, true);
        collected->numPoints = 0;
    };
    for (int i = first; i <= last; ++i) {
        if (anySelected && !isSel(current, i)) {
            flush();
            continue;
        }
        collected->points[collected->numPoints++] = current.points[i];
    }
    // A stretch reaching the end of the range has no unselected point after it to trigger its
    // merge.
    flush();
}

void cutAbove(const Array& current, Array& companion) {
    companion.combineWith(current, false);
}
void cutBelow(const Array& current, Array& companion) {
    companion.combineWith(current, true);
}

} // namespace UNO_CurveFunctions
