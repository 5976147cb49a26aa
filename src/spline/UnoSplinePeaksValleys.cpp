// The peaks-and-valleys strategy: the extrema of both curves, reduced to the same number of peaks,
// are paired in order, and the cursor walks from pair to pair in even steps.
#include "foundation/AM_Log.h"
#include "spline/UnoSplineMorph.h"

#include <algorithm>
#include <cmath>

namespace UnoSpline {

namespace {

using Extremum = PeaksAndValleys_Morph::Extremum;

// Scores above this are never the best: a search starting from it finds none.
constexpr float kScoreStart = 100.0f;

// Halves go up, so 0.5 becomes 1 and 1.5 becomes 2.
float roundCursor(float v) {
    return std::floor(v + 0.5f);
}

// Measures how far an extremum stands out from the mean of its neighbours, the list taken as
// cyclic. A peak of 0.9 between 0.2 and 0.4 scores 0.6; a small score marks a ripple.
float extremumScore(const std::vector<Extremum>& list, int k) {
    const int n = static_cast<int>(list.size());
    const float before = list[static_cast<std::size_t>((k + n - 1) % n)].value;
    const float after = list[static_cast<std::size_t>((k + 1) % n)].value;
    return std::fabs(list[static_cast<std::size_t>(k)].value - (before + after) / 2.0f);
}

void removeExtremum(std::vector<Extremum>& list, int k) {
    const int n = static_cast<int>(list.size());
    // An end record has a neighbour on one side only, so it goes alone and the alternation of
    // peaks and valleys holds.
    if (k == 0 || k == n - 1) {
        list.erase(list.begin() + k);
        return;
    }
    Extremum& before = list[static_cast<std::size_t>(k - 1)];
    const Extremum& after = list[static_cast<std::size_t>(k + 1)];
    // The neighbours of a peak are valleys and keep the lower value; those of a valley the higher.
    before.value = list[static_cast<std::size_t>(k)].isPeak ? std::min(before.value, after.value)
                                                            : std::max(before.value, after.value);
    // The record before now spans both neighbours. Removing a peak of 0.5 between valleys 0.2 and
    // 0.1 leaves one valley of 0.1, from the first one's start to the second one's end.
    before.last = after.last;
    list.erase(list.begin() + k, list.begin() + k + 2);
}

} // namespace

// Follows rises and falls, closing a peak when y drops and a valley when it climbs. Equal values
// change nothing, so a plateau runs up to i - 1. For y 0, 1, 1, 0 this yields a peak over points
// 1..2 and a valley at point 3.
std::vector<Extremum> PeaksAndValleys_Morph::extremaOf(const Array& curve) {
    std::vector<Extremum> list;
    const int n = curve.numPoints;
    if (n <= 0) return list;
    // Starting from the last point's y makes the curve cyclic, so the first point is judged as a
    // rise or fall too.
    float prev = curve.points[n - 1].XY.y;
    // These starts lie outside the usual y range and stand for no open run.
    float runMin = 10.0f, runMax = -10.0f;
    int minAt = -1, maxAt = -1;
    bool rising = false;
    for (int i = 0; i <= n; ++i) {
        // The extra round past the end jumps against the current direction, which closes the run
        // still open.
        const float g = i < n ? curve.points[i].XY.y : (rising ? -9.0f : 9.0f);
        if (g < prev) {
            if (g < runMax) {
                list.push_back({maxAt, i - 1, runMax, true});
                runMax = -10.0f;
            }
            if (g < runMin) runMin = g, minAt = i;
            rising = false;
        } else if (g > prev) {
            if (g > runMin) {
                list.push_back({minAt, i - 1, runMin, false});
                runMin = 10.0f;
            }
            if (g > runMax) runMax = g, maxAt = i;
            rising = true;
        }
        prev = g;
    }
    // Values beyond the run starts (y far outside 0..1) can close a run that never began: its
    // indices are kept on the curve.
    for (Extremum& e : list) {
        e.first = std::clamp(e.first, 0, n - 1);
        e.last = std::clamp(e.last, e.first, n - 1);
    }
    // A flat curve closes no run; it gets a peak at its first point and a valley at its last.
    if (list.empty()) list.push_back({0, 0, curve.points[0].XY.y, true});
    if (list.size() == 1) list.push_back({n - 1, n - 1, curve.points[n - 1].XY.y, false});
    return list;
}

int PeaksAndValleys_Morph::countPeaks(const std::vector<Extremum>& list) {
    int peaks = 0;
    for (const Extremum& e : list)
        peaks += e.isPeak ? 1 : 0;
    return peaks;
}

// Finds the weakest peak and the weakest valley and removes one of them. If just one of the two
// lies inside the list, that one goes, whatever the scores; otherwise the lower score decides, a
// tie going to the valley. The list shrinks with each call, which lets the loops in match end.
void PeaksAndValleys_Morph::reduce(std::vector<Extremum>& list) {
    const int n = static_cast<int>(list.size());
    if (n == 0) return;
    int peak = -1, valley = -1;
    float peakScore = kScoreStart, valleyScore = kScoreStart;
    for (int k = 0; k < n; ++k) {
        const float s = extremumScore(list, k);
        if (list[static_cast<std::size_t>(k)].isPeak) {
            if (s < peakScore) peakScore = s, peak = k;
        } else if (s < valleyScore) {
            valleyScore = s, valley = k;
        }
    }
    auto atEnd = [n](int k) { return k == 0 || k == n - 1; };
    auto inside = [n](int k) { return k > 0 && k < n - 1; };
    int remove;
    if (peak >= 0 && atEnd(peak) && valley >= 0 && inside(valley))
        remove = valley;
    else if (peak >= 0 && inside(peak) && valley >= 0 && atEnd(valley))
        remove = peak;
    else if (peak >= 0 && (valley < 0 || peakScore < valleyScore))
        remove = peak;
    else if (valley >= 0)
        remove = valley;
    else
        remove = n - 1; // no score below the start (values far outside 0..1): still shrink
    removeExtremum(list, remove);
}

// The longer distance sets the number of steps, and the other index advances by fractions. From
// (0,0) to (4,2) the pairs are (1,1), (2,1), (3,2), (4,2). When neither index has to advance, no
// pair is added.
void PeaksAndValleys_Morph::connectTo(int a, int b) {
    const int da = a - static_cast<int>(roundCursor(cursorA));
    const int db = b - static_cast<int>(roundCursor(cursorB));
    const int steps = std::max(da, db);
    for (int k = 0; k < steps; ++k) {
        cursorA += static_cast<float>(da) / static_cast<float>(steps);
        cursorB += static_cast<float>(db) / static_cast<float>(steps);
        if (!addInterConnect(static_cast<int>(roundCursor(cursorA)), static_cast<int>(roundCursor(cursorB))))
            break;
    }
    // Set exactly, so that the rounding errors of the summed fractions do not reach the next walk.
    cursorA = static_cast<float>(a);
    cursorB = static_cast<float>(b);
}

void PeaksAndValleys_Morph::match() {
    resetCursor();
    if (!startMatch()) return;
    Array& u = *source;
    Array& l = *target;
    if (l.points[0].XY.x != 0.0f) {
        AM_printMessage("L[0].x() is %.7f", l.points[0].XY.x);
        l.points[0].XY.x = 0.0f;
    }
    if (u.points[0].XY.x != 0.0f) {
        AM_printMessage("U[0].x() is %.7f", u.points[0].XY.x);
        u.points[0].XY.x = 0.0f;
    }
    std::vector<Extremum> s = extremaOf(u);
    std::vector<Extremum> t = extremaOf(l);
    // An inside removal takes a peak and a valley together, an end removal only one record, so
    // this may need several rounds per peak.
    while (countPeaks(t) < countPeaks(s))
        reduce(s);
    while (countPeaks(s) < countPeaks(t))
        reduce(t);
    // The curve that opens with a valley loses it, so that both lists start with a peak and like
    // is paired with like.
    if (!s.empty() && !t.empty() && s[0].isPeak != t[0].isPeak) {
        if (!s[0].isPeak) s.erase(s.begin());
        if (!t[0].isPeak) t.erase(t.begin());
    }
    const int n = u.numPoints, m = l.numPoints;
    // The shorter list is filled up with records at its curve's last point, so the loop below can
    // index both alike.
    while (s.size() < t.size())
        s.push_back({n - 1, n - 1, u.points[n - 1].XY.y, false});
    while (t.size() < s.size())
        t.push_back({m - 1, m - 1, l.points[m - 1].XY.y, false});
    // connectTo adds pairs only for steps away from the cursor, so the starting pair must be added
    // here.
    addInterConnect(0, 0);
    for (std::size_t k = 0; k < s.size(); ++k) {
        connectTo(s[k].first, t[k].first);
        // A second walk covers the plateau, pairing its points even when only one of the curves
        // has one there.
        if (s[k].last != s[k].first || t[k].last != t[k].first) connectTo(s[k].last, t[k].last);
    }
    // The points after the last extremum are still unpaired; this walk takes both curves to their
    // ends.
    connectTo(n - 1, m - 1);
    assignRoles();
}

} // namespace UnoSpline
