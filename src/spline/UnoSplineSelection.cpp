// Selection on the curve record: the CloseShape twins, selected segments and runs, moving and growing
// the selection, and selecting shapes and points similar to the selected ones.
#include "spline/UnoSplineArray.h"

#include "foundation/AM_Log.h"

#include <cmath>

namespace UnoSpline {

namespace {

// Keeps the selection bits of the curve's points and derives new selections from them. setSelected
// is the entry for one point and carries the change to the other end of a closed shape, while
// applySelection touches a single point. SegmentSelected is derived from Selected by
// markSelectedSegments and is only as fresh as its last run. changeSelection shifts or grows the
// selection, or gathers runs and single points and passes them by unsorted index to the two
// similarity searches, which look up the positions again.
float lengthOf(float x, float y) {
    return std::sqrt(x * x + y * y);
}

// Unit vector from p to q, or false when they are too close to give a direction.
bool directionTo(Vec2 p, Vec2 q, Vec2& out) {
    const float len = lengthOf(q.x - p.x, q.y - p.y);
    // The threshold also keeps the divisions below away from zero. On false, out is left
    // untouched.
    if (len <= 0.001f) return false;
    out = {(q.x - p.x) / len, (q.y - p.y) / len};
    return true;
}

} // namespace

// Setting adds Selected alone; clearing also drops the segment mark, because a segment cannot stay
// selected once its starting point is not.
void Array::applySelection(int index, bool on) {
    if (index < 0 || index >= numPoints) return;
    if (on)
        points[index].flags |= Selected;
    else
        points[index].flags &= kClearSelectionMask;
}

void Array::setSelected(int index, bool on) {
    if (index < 0 || index >= numPoints) return;
    applySelection(index, on);
    // In a closed shape the first and last points stand for the same place, so both must carry the
    // same state. The twin is set through applySelection, which does not call back here.
    if (has(CloseShapeLeft) || has(CloseShapeRight)) {
        if (index == 0)
            applySelection(numPoints - 1, on);
        else if (index == numPoints - 1)
            applySelection(0, on);
    }
}

// A segment's mark sits on its left point. With points 1, 2 and 3 of five selected, points 1 and 2
// are marked and the result is 2. The last point starts no segment, so its mark is not written
// here.
int Array::markSelectedSegments() {
    int count = 0;
    for (int i = 0; i + 1 < numPoints; ++i) {
        if (points[i].has(Selected) && points[i + 1].has(Selected)) {
            points[i].flags |= SegmentSelected;
            ++count;
        } else {
            points[i].flags &= static_cast<std::uint16_t>(~SegmentSelected);
        }
    }
    return count;
}

// The result tells how to read the pairs: true means one pair of positions covering the whole
// curve, false means pairs of unsorted indexes. Pairs are appended, so out keeps what it already
// held. An empty curve counts as all selected and gives (0, -1).
bool Array::collectSelectedRuns(std::vector<std::pair<int, int>>& out) {
    bool all = true;
    for (int i = 0; i < numPoints; ++i)
        all = all && points[i].has(Selected);
    if (markSelectedSegments() == 0 || all) {
        out.emplace_back(0, numPoints - 1);
        return true;
    }
    int first, last;
    activeRange(first, last);
    bool inRun = false;
    int firstId = 0, lastId = 0;
    for (int i = first; i <= last; ++i) {
        const int id = points[i].getIndexUnsorted();
        if (points[i].has(Selected)) {
            if (!inRun) {
                inRun = true;
                firstId = id;
            }
            lastId = id;
        } else if (inRun) {
            inRun = false;
            // Equal ids mean a run of one point, which spans no segment. With points 1, 2 and 4
            // selected and ids equal to positions, only (1, 2) is added.
            if (firstId < lastId) out.emplace_back(firstId, lastId);
        }
    }
    if (inRun && firstId < lastId) out.emplace_back(firstId, lastId);
    return false;
}

void Array::changeSelection(int mode) {
    const int n = numPoints;
    if (n <= 0) return;
    const bool closed = has(CloseShapeLeft) || has(CloseShapeRight);
    int first, last;
    activeRange(first, last);
    switch (mode) {
    case 0:
        // Shifts towards lower indexes. Going upwards, each step writes i - 1 after its old state
        // has been read, so an open curve with 0,1,1,0 becomes 1,1,0,0.
        for (int i = 1; i < n; ++i)
            setSelected(i - 1, points[i].has(Selected));
        applySelection(n - 1, false);
        if (closed) applySelection(0, false);
        break;
    case 1: {
        // Shifts towards higher indexes. The old state has to be kept in previous, since the write
        // destroys what the next point needs: 1,0,1,0 becomes 0,1,0,1.
        bool previous = false;
        for (int i = first; i <= last; ++i) {
            const bool own = points[i].has(Selected);
            applySelection(i, previous);
            previous = own;
        }
        applySelection(0, false);
        if (closed) applySelection(n - 1, false);
        break;
    }
    case 2:
        // Grows by one point to the left: 0,0,1,0 becomes 0,1,1,0. The last point keeps its state.
        for (int i = 1; i < n; ++i)
            setSelected(i - 1, points[i].has(Selected) || points[i - 1].has(Selected));
        break;
    case 3: {
        // Grows by one point to the right. previous takes the state from before the write; reading
        // the new one would spread the selection to the end of the range.
        bool previous = false;
        for (int i = first; i <= last; ++i) {
            const bool own = points[i].has(Selected);
            applySelection(i, own || previous);
            previous = own;
        }
        break;
    }
    case 4: {
        std::vector<int> run;
        std::vector<int> singles;
        bool inRun = false;
        for (int i = first; i <= last; ++i) {
            const Point& p = points[i];
            // The point that ends a run carries no segment mark but still belongs to it: marks on
            // 2 and 3 give the run 2, 3, 4.
            if (inRun) {
                run.push_back(p.getIndexUnsorted());
                if (!p.has(SegmentSelected)) {
                    inRun = false;
                    selectSimilarRuns(run);
                    run.clear();
                }
            } else if (p.has(Selected) && p.has(SegmentSelected)) {
                inRun = true;
                run.assign(1, p.getIndexUnsorted());
            } else if (p.has(Selected)) {
                singles.push_back(p.getIndexUnsorted());
            }
        }
        if (!singles.empty()) selectSimilarPoints(singles);
        break;
    }
    default:
        break;
    }
}

void Array::selectSimilarRuns(const std::vector<int>& runIds) {
    const int length = static_cast<int>(runIds.size());
    if (length < 2) return;
    std::vector<int> run(runIds.size());
    for (int k = 0; k < length; ++k) {
        run[k] = findByIndexUnsorted(runIds[k]);
        if (run[k] < 0) return; // the shape is gone; nothing to compare with
    }
    float polyline = 0.0f;
    for (int k = 1; k < length; ++k) {
        const Vec2 a = points[run[k - 1]].XY, b = points[run[k]].XY;
        polyline += lengthOf(b.x - a.x, b.y - a.y);
    }
    // One percent of the run's mean segment length, so the test scales with the shape: three
    // points over a length of 0.4 allow an error of 0.002.
    const float tolerance = 0.01f * polyline / static_cast<float>(length - 1);
    const Vec2 origin = points[run[0]].XY;
    for (int s = 0; s < numPoints - length; ++s) {
        bool match = true;
        const Vec2 start = points[s].XY;
        for (int k = 1; k < length && match; ++k) {
            const Vec2 ref = points[run[k]].XY;
            const Vec2 cand = points[s + k].XY;
            // Offsets from each candidate's own first point are compared, so a shifted copy
            // matches but a scaled or rotated one does not.
            const float ex = (cand.x - start.x) - (ref.x - origin.x);
            const float ey = (cand.y - start.y) - (ref.y - origin.y);
            match = lengthOf(ex, ey) <= tolerance;
        }
        if (!match) continue;
        AM_printMessage("found similar shape");
        for (int k = 0; k < length; ++k) {
            AM_printMessage("P %d", s + k);
            setSelected(s + k, true);
        }
    }
}

void Array::selectSimilarPoints(const std::vector<int>& ids) {
    for (const int id : ids) {
        const int r = findByIndexUnsorted(id);
        if (r < 0) continue;
        AM_printMessage("index_ref %d", r);
        const Point ref = points[r];
        for (int i = 0; i < numPoints; ++i) {
            Point& p = points[i];
            // Skipping selected points keeps a later reference from clearing what an earlier one
            // matched.
            if (p.has(Selected)) continue;
            AM_printMessage("p %d", i);
            bool similar = true;
            if (!p.has(First) && !ref.has(First) && i > 0 && r > 0) {
                if (lengthOf(p.IV.x - ref.IV.x, p.IV.y - ref.IV.y) > 0.1f) {
                    AM_printMessage("Hier1");
                    similar = false;
                } else {
                    Vec2 a, b;
                    // Neighbours too close to give a direction leave the handle test as the only
                    // one for this side.
                    if (directionTo(ref.XY, points[r - 1].XY, a) && directionTo(p.XY, points[i - 1].XY, b)) {
                        const float diff = lengthOf(a.x - b.x, a.y - b.y);
                        AM_printMessage("Hier2 %f", diff);
                        // The distance between two unit vectors: 0.2 is an angle of about 11.5
                        // degrees.
                        if (diff > 0.2f) similar = false;
                    }
                }
            }
            if (similar && !p.has(Last) && !ref.has(Last) && i + 1 < numPoints && r + 1 < numPoints) {
                if (lengthOf(p.OV.x - ref.OV.x, p.OV.y - ref.OV.y) > 0.1f) {
                    AM_printMessage("Hier3");
                    similar = false;
                } else {
                    Vec2 a, b;
                    if (directionTo(ref.XY, points[r + 1].XY, a) && directionTo(p.XY, points[i + 1].XY, b)) {
                        const float diff = lengthOf(a.x - b.x, a.y - b.y);
                        if (diff > 0.2f) {
                            AM_printMessage("Hier4 %f", diff);
                            similar = false;
                        }
                    }
                }
            }
            if (similar) {
                AM_printMessage("SELECTING %d", i);
                setSelected(i, true);
            } else {
                p.flags &= kClearSelectionMask;
            }
        }
    }
}

} // namespace UnoSpline
