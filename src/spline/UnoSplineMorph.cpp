// The morph base: the pair list and its roles, the in-between curve, the eased amount and the
// morph-vector anchors; the point-by-point strategy.
#include "spline/UnoSplineMorph.h"

#include "foundation/AM_Log.h"
#include "spline/AM_BezierSegment.h"

#include <algorithm>

namespace UnoSpline {

namespace {

// Blends a source curve into a target curve through a list of point pairs. A strategy's match
// calls startMatch, adds its pairs and finishes with assignRoles; morph then reads the pairs and
// roles to build the in-between points. The pairs are plain indices into source and target, so a
// change to either curve calls for a new match. applyMorphVectors works beside this and fills
// movedSource, on which a strategy can measure instead of the source.
Vec2 morphLerp(Vec2 s, Vec2 t, float amount) {
    return {s.x + (t.x - s.x) * amount, s.y + (t.y - s.y) * amount};
}

// Roles of one side: uses[i] counts the pairs using point i, seen[i] those met so far.
void rolesOf(const InterConnect* list, int n, int InterConnect::*index, int InterConnect::*role,
             InterConnect* out) {
    // Totals are needed before the last use can be told from a middle one, hence two passes.
    // Indices 0, 3, 3, 3, 4 become single, first, middle, last, single.
    int uses[Array::kMaxPoints] = {};
    int seen[Array::kMaxPoints] = {};
    auto valid = [](int i) { return i >= 0 && i < Array::kMaxPoints; };
    for (int k = 0; k < n; ++k)
        if (valid(list[k].*index)) ++uses[list[k].*index];
    for (int k = 0; k < n; ++k) {
        const int i = list[k].*index;
        // An index outside the point range keeps the RoleSingle set by addInterConnect.
        if (!valid(i)) continue;
        ++seen[i];
        if (uses[i] == 1)
            out[k].*role = RoleSingle;
        else if (seen[i] == 1)
            out[k].*role = RoleFirst;
        else if (seen[i] == uses[i])
            out[k].*role = RoleLast;
        else
            out[k].*role = RoleMiddle;
    }
}

} // namespace

UNO_Morph::UNO_Morph() {
    movedSource.numPoints = 0;
}

void UNO_Morph::clearInterConnects() {
    numInterConnects = 0;
    overflowLogged = false;
}

bool UNO_Morph::startMatch() {
    // Cleared before the check, so a match that cannot run leaves no pairs from earlier curves.
    clearInterConnects();
    return isReady() && source->numPoints > 0 && target->numPoints > 0;
}

bool UNO_Morph::addInterConnect(int sourceIndex, int targetIndex) {
    if (numInterConnects >= kInterConnectsAlert && numInterConnects < kMaxInterConnects)
        AM_printMessage("ALERT! numInterConnects >= 100: %d", numInterConnects);
    if (numInterConnects >= kMaxInterConnects) {
        // The list is full: the pairs so far serve the morph; the rest are dropped.
        if (!overflowLogged)
            AM_printMessage("%s", "Assert failed at " __FILE__
                                  " line " AM_STRINGIFY(__LINE__) ": \"Message numInterConnects\"");
        overflowLogged = true;
        return false;
    }
    InterConnect& c = interConnects[numInterConnects++];
    c.sourceIndex = sourceIndex;
    c.targetIndex = targetIndex;
    // Slots are reused from match to match, so old roles must be reset here.
    c.sourceRole = RoleSingle;
    c.targetRole = RoleSingle;
    return true;
}

// Call this after the last pair is added, since a further pair could turn a last use into a middle
// one. The two passes write separate role fields.
void UNO_Morph::assignRoles() {
    rolesOf(interConnects, numInterConnects, &InterConnect::sourceIndex, &InterConnect::sourceRole,
            interConnects);
    rolesOf(interConnects, numInterConnects, &InterConnect::targetIndex, &InterConnect::targetRole,
            interConnects);
}

void UNO_Morph::setCurvesAndMatch(Array* sourceCurve, Array* targetCurve) {
    source = sourceCurve;
    target = targetCurve;
    match();
}

// out must be neither source nor target, because it is emptied before they are read. The amounts 0
// and 1 bypass the pairs and need only the one curve they copy.
void UNO_Morph::morph(float amount, Array& out) {
    out.numPoints = 0;
    if (amount == 0.0f) {
        if (source) out.copyFrom(*source);
        return;
    }
    if (amount == 1.0f) {
        if (target) out.copyFrom(*target);
        return;
    }
    if (!isReady()) return;
    for (int k = 0; k < numInterConnects; ++k) {
        const InterConnect& c = interConnects[k];
        if (c.sourceIndex < 0 || c.sourceIndex >= source->numPoints || c.targetIndex < 0 ||
            c.targetIndex >= target->numPoints)
            continue; // a curve changed since the match
        const Point& s = source->points[c.sourceIndex];
        const Point& t = target->points[c.targetIndex];
        // Starting from the source point carries over whatever is not blended below.
        Point p = s;
        p.XY = morphLerp(s.XY, t.XY, amount);
        p.IV = morphLerp(s.IV, t.IV, amount);
        p.OV = morphLerp(s.OV, t.OV, amount);
        // A source point with several partners fans out into several points. The segments between
        // those siblings exist only in the target, so the handles facing a sibling come from
        // there, while the outer handles stay blended.
        switch (c.sourceRole) {
        case RoleFirst:
            p.OV = t.OV;
            break;
        case RoleMiddle:
            p.OV = t.OV, p.IV = t.IV;
            break;
        case RoleLast:
            p.IV = t.IV;
            break;
        default:
            break;
        }
        // The mirrored case: several source points close up into one target point, and the handles
        // between them come from the source. Being second, it wins where both roles set the same
        // handle.
        switch (c.targetRole) {
        case RoleFirst:
            p.OV = s.OV;
            break;
        case RoleMiddle:
            p.OV = s.OV, p.IV = s.IV;
            break;
        case RoleLast:
            p.IV = s.IV;
            break;
        default:
            break;
        }
        out.insertPoint(p, -1);
    }
}

// Solves the ease curve for the parameter at x and returns its y, for which the control heights 0,
// 0, 1, 1 leave only the last two Bernstein terms: t = 0.25 gives 0.140625 + 0.015625 = 0.15625.
// With both eases 0, x and y follow the same polynomial and the amount is x itself, within the
// solver's tolerance.
float UNO_Morph::easedAmount(float x) const {
    const float easeOut = source ? source->morphEaseOut : 0.0f;
    const float easeIn = source ? source->morphEaseIn : 0.0f;
    const AM_BezierSegment s{0.0f, 0.0f, easeOut, 0.0f, 1.0f - easeIn, 1.0f, 1.0f, 1.0f};
    const float t = s.solveT(x, -1.0f, 0.001f);
    return 3.0f * (1.0f - t) * t * t + t * t * t;
}

// Walks the points by x from anchor to anchor, collecting those between. With point 0 at 0 and an
// anchor moved from 0.5 to 0.8 the slope is 1.6, so a point at 0.25 goes to 0.4. The end at 1 then
// gives slope 0.4, and a point at 0.75 goes to 0.9. Only x is spread; y stays.
void UNO_Morph::applyMorphVectors() {
    if (!source) {
        movedSource.numPoints = 0;
        return;
    }
    movedSource.copyFrom(*source);
    const int n = source->numPoints;
    if (n < 2) return;
    int between[Array::kMaxPoints];
    int pending = 0;
    int b = 0;
    bool metAnchor = false;
    int a = 0;
    for (int step = 0; step < n - 1; ++step) {
        a = source->nextByX(a);
        Point& sa = source->points[a];
        // The last point closes the final stretch once another anchor was met; without one nothing
        // needs spreading.
        const bool anchor = sa.has(HasMorphVector) || (sa.has(Last) && metAnchor);
        if (!anchor) {
            between[pending++] = a;
            continue;
        }
        // The last point is pinned to its own position, so the curve's end does not move.
        if (sa.has(Last)) sa.MV = sa.XY;
        const float span = sa.XY.x - source->points[b].XY.x;
        // Points stacked at the anchor's x stay with the earlier anchor.
        const float slope = span != 0.0f ? (sa.MV.x - movedSource.points[b].XY.x) / span : 0.0f;
        for (int k = 0; k < pending; ++k) {
            const int c = between[k];
            movedSource.points[c].XY.x =
                (source->points[c].XY.x - source->points[b].XY.x) * slope + movedSource.points[b].XY.x;
        }
        pending = 0;
        movedSource.points[a].XY = sa.MV;
        b = a;
        metAnchor = true;
    }
}

void PointByPoint_Morph::match() {
    if (!startMatch()) return;
    const bool sourceLonger = source->numPoints >= target->numPoints;
    const int nL = sourceLonger ? source->numPoints : target->numPoints;
    const int nS = sourceLonger ? target->numPoints : source->numPoints;
    for (int i = 0; i < nL; ++i) {
        // With 5 source and 3 target points the pairs are (0,0), (1,1), (2,2), (3,2), (4,2): the
        // surplus gathers on the shorter curve's last point.
        const int j = std::min(i, nS - 1);
        if (!(sourceLonger ? addInterConnect(i, j) : addInterConnect(j, i))) break;
    }
    assignRoles();
}

} // namespace UnoSpline
