// Curve morphing: turning a source curve into a target curve by an amount 0..1.
//
// A strategy pairs the points of the two curves (match); morph then builds one in-between point
// per pair, interpolating position and handles, and inserts them by x. Five strategies, chosen by
// the source curve's morphType (0..4): crossfade (both curves get each other's x positions), point
// by point, closest x, closest x and y, peaks and valleys (the default). The morph controller keeps
// one object of each, shows the pairs and draws the morph at the chosen amount.
//
// A point used by several pairs carries a role (first, middle, last) so that the in-between points
// born from it take their handles from the partner. The pair list holds at most 256 pairs; a
// strategy that would make more stops there and logs it once. Matching before both curves are set,
// or with an empty curve, builds no pairs. GUI thread only.
#pragma once

#include "spline/UnoSplineArray.h"

#include <vector>

namespace UnoSpline {

// How often a point is used by the pair list: 0 by exactly one pair; otherwise 1 for the first of
// its pairs, 2 for those between, 3 for the last (in list order).
enum MorphRole : int { RoleSingle = 0, RoleFirst = 1, RoleMiddle = 2, RoleLast = 3 };

struct InterConnect {
    int sourceIndex = 0;
    int targetIndex = 0;
    int sourceRole = RoleSingle;
    int targetRole = RoleSingle;
};

class UNO_Morph {
public:
    static constexpr int kMaxInterConnects = 256;
    // Pair counts from here on are logged as they grow.
    static constexpr int kInterConnectsAlert = 200;

    UNO_Morph();
    virtual ~UNO_Morph() = default;

    // Rebuilds the pairs from the attached curves.
    virtual void match() = 0;
    // out gets the curve at amount: a copy of the source at exactly 0, of the target at exactly 1,
    // else one in-between point per pair (an empty curve without pairs).
    virtual void morph(float amount, Array& out);
    virtual Array* getSource() const { return source; }
    virtual Array* getTarget() const { return target; }
    virtual bool isReady() const { return source != nullptr && target != nullptr; }
    // Matching may change both curves: the source's Last point's morph vector, the target's Selected
    // bits (closest x, closest xy), the first x of both (peaks and valleys).
    virtual void setCurvesAndMatch(Array* sourceCurve, Array* targetCurve);
    // The amount through the source's ease curve: a cubic from (0, 0) to (1, 1) with controls
    // (morphEaseOut, 0) and (1 - morphEaseIn, 1).
    virtual float easedAmount(float x) const;
    virtual void morphEased(float x, Array& out) { morph(easedAmount(x), out); }
    // movedSource := the source with its morph-vector points standing at their morph vectors and
    // the points between two such anchors spread in x by the anchor's slope. Point 0 never moves.
    virtual void applyMorphVectors();

    const Array& getMovedSource() const { return movedSource; }
    int getNumInterConnects() const { return numInterConnects; }
    const InterConnect& getInterConnect(int i) const { return interConnects[i]; }

    // The curves at amount 0 and 1 (not owned).
    Array* source = nullptr;
    Array* target = nullptr;

protected:
    // Empties the list; true when both curves are set and hold points, so pairs can be built.
    bool startMatch();
    // False, with the overflow logged once per match, when the list is full.
    bool addInterConnect(int sourceIndex, int targetIndex);
    // Fills in the roles from how often each point index is used.
    void assignRoles();
    void clearInterConnects();

    Array movedSource;
    int numInterConnects = 0;
    InterConnect interConnects[kMaxInterConnects];

private:
    bool overflowLogged = false;
};

// Both curves get each other's x positions; point i morphs into point i.
class Crossfade_Morph : public UNO_Morph {
public:
    void match() override;
    // Interpolates the matched copies point by point; amounts 0 and 1 are not special.
    void morph(float amount, Array& out) override;

    Array SourceMatched;
    Array TargetMatched;
};

// Point i of the longer curve with point min(i, n - 1) of the shorter.
class PointByPoint_Morph : public UNO_Morph {
public:
    void match() override;
};

// Each interior point with the nearest point of the other curve (the source standing at its morph
// vectors). Target points already paired are left Selected, which the controller shows.
class ClosestX_Morph : public UNO_Morph {
public:
    void match() override;

protected:
    virtual float distance(Vec2 a, Vec2 b) const;
    void matchByDistance();
};

// The same, the x difference weighted by 3.14 against y.
class ClosestXY_Morph : public ClosestX_Morph {
protected:
    float distance(Vec2 a, Vec2 b) const override;
};

// Pairs the curves' maxima and minima, walking between them in even steps.
class PeaksAndValleys_Morph : public UNO_Morph {
public:
    // A run of points at an extreme value: first where it was reached, last before the curve turned.
    struct Extremum {
        int first = 0;
        int last = 0;
        float value = 0.0f;
        bool isPeak = false;
    };

    void match() override;

    // The extrema of a curve's y values, the curve taken as cyclic. Never empty for a curve with
    // points: at least a peak and a valley.
    static std::vector<Extremum> extremaOf(const Array& curve);
    // Removes the extremum that matters least (one record at an end, or an inside one merged with
    // its neighbours).
    static void reduce(std::vector<Extremum>& list);
    static int countPeaks(const std::vector<Extremum>& list);

    // Walks the cursor to (a, b) in even rounded steps, adding a pair at each step.
    void connectTo(int a, int b);
    // The cursor starts at (0, 0) with each match.
    void resetCursor() { cursorA = cursorB = 0.0f; }

private:
    float cursorA = 0.0f;
    float cursorB = 0.0f;
};

} // namespace UnoSpline
