// The crossfade and the distance strategies of curve morphing.
#include "foundation/AM_Log.h"
#include "spline/UnoSplineMorph.h"

#include <algorithm>
#include <cmath>

namespace UnoSpline {

namespace {

// Matches curves either by giving both the same x positions or by pairing each interior point with
// its nearest counterpart. The crossfade keeps its matched copies and blends them index by index,
// so its match must run before its morph. The distance strategies share matchByDistance, which
// calls the virtual distance, and leave the morphing to the base class.
constexpr float kXWeight = 3.14f;
// The search below starts from this distance; when no point is nearer, index 0 is returned.
constexpr float kFarAway = 1000.0f;

Vec2 crossfadeLerp(Vec2 s, Vec2 t, float amount) {
    return {s.x + (t.x - s.x) * amount, s.y + (t.y - s.y) * amount};
}

} // namespace

void Crossfade_Morph::match() {
    if (!startMatch()) {
        SourceMatched.numPoints = 0;
        TargetMatched.numPoints = 0;
        return;
    }
    SourceMatched.copyFrom(*source);
    TargetMatched.copyFrom(*target);
    int first = 0, last = -1;
    // Each copy gets the other curve's x positions; an x it already has adds nothing.
    if (source->activeRange(first, last))
        for (int i = first; i <= last; ++i)
            TargetMatched.insertPointAtX(source->points[i].XY.x);
    if (target->activeRange(first, last))
        for (int i = first; i <= last; ++i)
            SourceMatched.insertPointAtX(target->points[i].XY.x);
    // A vertical jump in one curve is two points at one x: the other curve gets a twin point there.
    for (int i = 0; i + 1 < SourceMatched.numPoints && i + 1 < TargetMatched.numPoints; ++i) {
        if (SourceMatched.points[i + 1].XY.x == TargetMatched.points[i + 1].XY.x) continue;
        if (SourceMatched.points[i].XY.x == SourceMatched.points[i + 1].XY.x)
            TargetMatched.insertPoint(TargetMatched.points[i], i);
        else if (TargetMatched.points[i].XY.x == TargetMatched.points[i + 1].XY.x)
            SourceMatched.insertPoint(SourceMatched.points[i], i);
        else
            AM_printMessage("this should not of happened! SourceMatched[ i ].x() != TargetMatched[ i ].x()");
    }
    // The blend does not read these pairs; morph only takes a count above zero as the sign of a
    // completed match.
    addInterConnect(0, 0);
    addInterConnect(source->numPoints - 1, target->numPoints - 1);
}

void Crossfade_Morph::morph(float amount, Array& out) {
    if (numInterConnects == 0) {
        UNO_Morph::morph(amount, out);
        return;
    }
    out.copyFrom(SourceMatched);
    // The matched copies hold the same count unless a curve was full; the surplus stays as it is.
    const int n = std::min(SourceMatched.numPoints, TargetMatched.numPoints);
    for (int i = 0; i < n; ++i) {
        const Point& s = SourceMatched.points[i];
        const Point& t = TargetMatched.points[i];
        Point& p = out.points[i];
        p.XY = crossfadeLerp(s.XY, t.XY, amount);
        p.IV = crossfadeLerp(s.IV, t.IV, amount);
        p.OV = crossfadeLerp(s.OV, t.OV, amount);
    }
}

float ClosestX_Morph::distance(Vec2 a, Vec2 b) const {
    return std::fabs(a.x - b.x);
}

float ClosestXY_Morph::distance(Vec2 a, Vec2 b) const {
    // An x gap of 0.1 weighs as much as a y gap of 0.314.
    const float dx = kXWeight * (a.x - b.x), dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

void ClosestX_Morph::match() {
    matchByDistance();
}

void ClosestX_Morph::matchByDistance() {
    if (!startMatch()) return;
    // The distances below are measured on movedSource, a copy of the source, so its indices are
    // valid for the pairs.
    applyMorphVectors();
    const Array& moved = movedSource;
    Array& t = *target;
    // Selected serves as the already-paired mark, so bits from before must go first.
    for (int j = 0; j < t.numPoints; ++j)
        t.points[j].flags &= kClearSelectionMask;
    auto nearest = [this](Vec2 p, const Array& in) {
        float best = kFarAway;
        int found = 0;
        for (int k = 0; k < in.numPoints; ++k) {
            const float d = distance(p, in.points[k].XY);
            // On equal distances the lower index wins.
            if (d < best) {
                best = d;
                found = k;
            }
        }
        return found;
    };
    addInterConnect(0, 0);
    for (int i = 1; i < moved.numPoints - 1; ++i) {
        const int j = nearest(moved.points[i].XY, t);
        addInterConnect(i, j);
        t.points[j].flags |= Selected;
    }
    // Target points that no source point chose look for a partner themselves, so they too appear
    // in the morph.
    for (int j = 1; j < t.numPoints - 1; ++j) {
        if (t.points[j].has(Selected)) continue;
        addInterConnect(nearest(t.points[j].XY, moved), j);
    }
    addInterConnect(moved.numPoints - 1, t.numPoints - 1);
    assignRoles();
}

} // namespace UnoSpline
