// The transform tools on the selected run a press finds: scale, clone (multiply), cyclic rotation,
// warp and pinch.
#include "splineedit/UNO_TransformTools.h"

#include "foundation/AM_Log.h"

#include <algorithm>
#include <cmath>
#include <memory>

using UnoSpline::Vec2;

namespace {

bool selectedAt(const UnoSpline::Array& c, int i) {
    return c.points[i].has(UnoSpline::Selected);
}

// Points first..last of the curve as a fresh curve, renumbered.
std::unique_ptr<UnoSpline::Array> copyOfRange(const UnoSpline::Array& c, int first, int last) {
    // The points are taken by index, so the curve has to be in x order for this to be a stretch of
    // it.
    auto out = std::make_unique<UnoSpline::Array>();
    for (int i = first; i <= last; ++i)
        out->points[out->numPoints++] = c.points[i];
    out->renumber();
    return out;
}

} // namespace

// Finds the stretch around the pressed point and whether that point lies at an edge of the
// selected run. With points 0 to 6 and 2, 3 and 4 selected, pressing 2 gives ends 0 and 4 with
// startsRun, pressing 3 gives 2 and 4 with inside, and pressing 4 gives 2 and 6 with endsRun. An
// unselected point gets just its two neighbours.
void UNO_SelectionProcessorTool::setPoint(int h) {
    pressedPoint = h;
    startsRun = endsRun = inside = false;
    active = 0;
    if (!validIndex(h)) return;
    const UnoSpline::Array& c = *curve;
    // The curve's end points lack a neighbour on one side, so pressing them leaves the tool
    // inactive.
    if (c.points[h].has(UnoSpline::First) || c.points[h].has(UnoSpline::Last)) return;
    int r = c.nextByX(h), l = c.previousByX(h);
    const bool rSelected = selectedAt(c, r), lSelected = selectedAt(c, l);
    if (selectedAt(c, h)) {
        if (rSelected) {
            AM_printMessage("right side within Selection");
            // This walk tests the next point and so stops on the last selected one. The walk in
            // the other branch tests r itself and stops on the first selected point or the curve's
            // end.
            while (!c.points[r].has(UnoSpline::Last) && selectedAt(c, c.nextByX(r))) {
                r = c.nextByX(r);
                AM_printMessage("RightBoundaryIndex %d", r);
            }
        } else {
            AM_printMessage("right side not Selection");
            while (!c.points[r].has(UnoSpline::Last) && !selectedAt(c, r)) {
                r = c.nextByX(r);
                AM_printMessage("RightBoundaryIndex %d", r);
            }
        }
        if (lSelected) {
            AM_printMessage("left side within Selection");
            while (l > 0 && selectedAt(c, c.previousByX(l))) {
                l = c.previousByX(l);
                AM_printMessage("LeftBoundaryIndex %d", l);
            }
        } else {
            AM_printMessage("left side not Selection");
            while (l > 0 && !selectedAt(c, l)) {
                l = c.previousByX(l);
                AM_printMessage("LeftBoundaryIndex %d", l);
            }
        }
    }
    leftEnd = l, rightEnd = r;
    active = 1;
    // Equal neighbours mean both selected or neither, so a selected point standing alone counts as
    // inside too.
    if (lSelected == rSelected) {
        inside = true;
    } else {
        startsRun = rSelected;
        endsRun = lSelected;
    }
}

// setPoint must have run before, as it decides the result. Travel is measured from the pressed
// point's own place, not from the pointer, which may have hit a little beside it.
bool UNO_SelectionProcessorTool::mouseDown(Vec2 position) {
    Vec2 p = position;
    if (validIndex(pressedPoint)) p = curve->points[pressedPoint].XY;
    pressX = p.x, pressY = p.y;
    return active != 0;
}

bool UNO_SelectionProcessorTool::mouseDrag(Vec2 position) {
    if (!active || !curve) return false;
    // The drag counts as handled even when apply finds nothing to change.
    apply(position);
    return true;
}

bool UNO_SelectionProcessorTool::rangeEndsSelected(int l, int r) const {
    if (validIndex(l) && validIndex(r) && selectedAt(*curve, l) && selectedAt(*curve, r)) return true;
    AM_printMessage("!workSpline->isSelected( leftPoint ) || !workSpline->isSelected( rightPoint )");
    return false;
}

// --- scale

const char* UNO_ScaleTool::getHelp(int hitKind, std::string& cursorName) {
    if (hitKind != kHitPoint) return Abstract_UNO_Edit::getHelp(hitKind, cursorName);
    cursorName = "System.PointingHand";
    return "Click & drag: Scale selected Segments using leftmost, rightmost, highest and lowest points.";
}

void UNO_ScaleTool::apply(Vec2 position) {
    const int l = rangeFrom(), r = rangeTo();
    if (!rangeEndsSelected(l, r) || !validIndex(pressedPoint)) return;
    UnoSpline::Array& c = *curve;
    float top = 0.0f, bottom = 1.0f;
    for (int i = l; i <= r; ++i)
        top = std::max(top, c.points[i].XY.y), bottom = std::min(bottom, c.points[i].XY.y);
    const float pressedY = c.points[pressedPoint].XY.y;
    // A flat range has no height to divide by. Otherwise only a press on the highest or lowest
    // point scales y, with the opposite extreme fixed: for 0.2 to 0.8 with the top dragged to 0.5,
    // a point at 0.5 goes to 0.35.
    if (top != bottom) {
        if (pressedY == top) {
            const float target = std::clamp(position.y, bottom, 1.0f);
            for (int i = l; i <= r; ++i) {
                float& y = c.points[i].XY.y;
                y = (y - bottom) * (target - bottom) / (top - bottom) + bottom;
            }
        } else if (pressedY == bottom) {
            const float target = std::clamp(position.y, 0.0f, top);
            for (int i = l; i <= r; ++i) {
                float& y = c.points[i].XY.y;
                y = top - (top - y) * (top - target) / (top - bottom);
            }
        }
    }
    if (!startsRun && !endsRun) return;
    const float first = c.points[0].XY.x, last = c.points[c.numPoints - 1].XY.x;
    const float d = std::clamp(position.x, first, last) - pressX;
    const float xl = c.points[l].XY.x, xr = c.points[r].XY.x, w = xr - xl;
    if (w == 0.0f) return;
    float newStart = 0, newWidth = 0;
    // Narrowing stays within the run's own x range, so the points are rescaled in place, down to
    // zero width at most.
    if (startsRun && d >= 0) {
        c.rescaleX(l, xl + std::min(w, d), r, xr);
        return;
    }
    if (endsRun && d <= 0) {
        c.rescaleX(l, xl, r, xr + std::max(-w, d));
        return;
    }
    if (startsRun) {
        newStart = xl + d, newWidth = w - d;
        AM_printMessage("newXWidth %f newXStart %f", newWidth, newStart);
    } else {
        newStart = xl, newWidth = w + d;
    }
    // Widening reaches over the neighbouring points, so a stretched copy is merged in. It is taken
    // after the vertical step and carries the new heights. With a run from 0.4 to 0.6 and d -0.1,
    // the start is 0.3 and the width 0.3, so 0.5 goes to 0.45.
    auto grown = copyOfRange(c, l, r);
    UnoSpline::Array& g = *grown;
    // Both are read before the loop, which overwrites the end points they come from.
    const float from = g.points[0].XY.x, span = g.points[g.numPoints - 1].XY.x - from;
    for (int i = 0; i < g.numPoints; ++i) {
        float& x = g.points[i].XY.x;
        x = span == 0.0f ? newStart : newStart + (x - from) * newWidth / span;
        AM_printMessage("%f", x);
    }
    c.merge(g, false);
}

// --- multiply

const char* UNO_MultiplyTool::getHelp(int hitKind, std::string& cursorName) {
    if (hitKind != kHitPoint) return Abstract_UNO_Edit::getHelp(hitKind, cursorName);
    cursorName = "System.ResizeLeftRight";
    return "Click & drag horizontally: Clone selection.";
}

void UNO_MultiplyTool::apply(Vec2 position) {
    const int l = rangeFrom(), r = rangeTo();
    if (!rangeEndsSelected(l, r)) return;
    AM_printMessage("leftPoint %d rightPoint %d", l, r);
    UnoSpline::Array& c = *curve;
    const float d = position.x - pressX;
    if (d < 0 && l == 0) return;
    const float w = c.points[r].XY.x - c.points[l].XY.x;
    // A range of no width has no repeat length.
    if (!(w > 0.0f) || std::fabs(d) < w) return;
    // The clone is taken before the first merge, while l and r still fit the curve. It is
    // deselected so that the copies do not join the selection.
    auto clone = copyOfRange(c, l, r);
    UNO_Selection::deselectAll(*clone);
    // Only whole widths count: w 0.1 and d 0.35 give three copies. The clone moves on by one more
    // width each round, so the copies lie end to end.
    const int repeats = static_cast<int>(std::fabs(d) / w);
    AM_printMessage("numRepeats %d", repeats);
    const float step = d < 0 ? -w : w;
    for (int k = 0; k < repeats; ++k) {
        for (int i = 0; i < clone->numPoints; ++i)
            clone->points[i].XY.x += step;
        c.merge(*clone, true);
    }
    c.sortPoints(1);
}

// --- rotate

const char* UNO_RotateTool::getHelp(int hitKind, std::string& cursorName) {
    if (hitKind != kHitPoint) return Abstract_UNO_Edit::getHelp(hitKind, cursorName);
    cursorName = "System.ResizeLeftRight";
    return "Click & drag horizontally: Rotate selection (all if unselected).";
}

void UNO_RotateTool::apply(Vec2 position) {
    const int l = rangeFrom(), r = rangeTo();
    if (!validIndex(l) || !validIndex(r) || r < l) return;
    UnoSpline::Array& c = *curve;
    // Unselected ends are only logged here, and the rotation goes on.
    if (!selectedAt(c, l) || !selectedAt(c, r))
        AM_printMessage("!workSpline->isSelected( leftPoint ) || !workSpline->isSelected( rightPoint )");
    const double xl = c.points[l].XY.x, xr = c.points[r].XY.x, period = xr - xl;
    // Ends sharing one x leave no period to wrap the travel into.
    if (!(period > 0.0)) return;
    double s = static_cast<double>(position.x) - pressX;
    // Brings the travel into the range above -period and up to 0, so the shift is to the left or
    // none: with period 0.4, a travel of 0.1 becomes -0.3 and one of -0.5 becomes -0.1.
    s -= period * std::ceil(s / period);
    // A travel of whole periods (within rounding) turns nothing.
    if (s <= -period || std::fabs(s + period) < 1e-6 * period) s = 0.0;
    if (std::fabs(s) < 1e-6 * period) return;
    const int count = r - l + 1;
    // The run is doubled below and must fit the fixed point array.
    if (2 * count > UnoSpline::Array::kMaxPoints) return;
    auto rotated = copyOfRange(c, l, r);
    UnoSpline::Array& q = *rotated;
    for (int i = 0; i < count; ++i)
        q.points[i].XY.x = static_cast<float>(q.points[i].XY.x + s);
    const float extent = q.getLength();
    // A second copy to the right fills the gap left by the shift. For a run from 0.2 to 0.6 and s
    // -0.3, the copies cover -0.1 to 0.3 and 0.3 to 0.7, and the crop keeps 0.2 to 0.6.
    for (int i = 0; i < count; ++i) {
        q.points[count + i] = q.points[i];
        q.points[count + i].XY.x += extent;
    }
    q.numPoints = 2 * count;
    q.renumber();
    q.cropTo(static_cast<float>(xl), static_cast<float>(xr));
    UNO_Selection::selectAll(q);
    c.merge(q, true);
    c.sortPoints(1);
}

// --- warp

const char* UNO_WarpTool::getHelp(int hitKind, std::string& cursorName) {
    if (hitKind != kHitPoint) return Abstract_UNO_Edit::getHelp(hitKind, cursorName);
    cursorName = "System.PointingHand";
    return "Click & drag: Warp selection (all if unselected).";
}

// Keeps 0 and 1 in place, moves 0.5 to s and leaves u unchanged at s 0.5. For s between 0 and 1
// the denominator equals u * s + (1 - u) * (1 - s), which is positive for u in 0 to 1, and the
// order of the points is kept.
double UNO_WarpTool::warp(double u, double s) {
    return u * s / ((2.0 * u - 1.0) * s + (1.0 - u));
}

// Finds the s that carries from to to by halving a bracket below 0.5 for a move down or above it
// for a move up. A target beyond the bracket's reach gets the nearer end of it.
double UNO_WarpTool::solve(double from, double to) {
    double lo = from > to ? 0.00001 : 0.5, hi = from > to ? 0.5 : 0.9999;
    const double vLo = warp(from, lo), vHi = warp(from, hi);
    if (to > std::max(vLo, vHi)) return vLo > vHi ? lo : hi;
    if (to < std::min(vLo, vHi)) return vLo < vHi ? lo : hi;
    double mid = 0.5 * (lo + hi);
    for (int i = 0; i < 50; ++i) {
        mid = 0.5 * (lo + hi);
        if ((warp(from, mid) < to) == (vLo < vHi))
            lo = mid;
        else
            hi = mid;
    }
    return mid;
}

void UNO_WarpTool::apply(Vec2 position) {
    const int l = leftEnd, r = rightEnd;
    if (!validIndex(l) || !validIndex(r) || r < l) return;
    UnoSpline::Array& c = *curve;
    // Values of exactly 0 or 1 are kept out because no s can move them, so solve would have
    // nothing to work with.
    const double a = std::clamp(std::clamp(static_cast<double>(position.y), 0.0, 1.0), 0.00001, 0.99999);
    const double b = std::clamp(static_cast<double>(pressY), 0.00001, 0.99999);
    if (a != b) {
        const double s = solve(b, a);
        AM_printMessage("Sy %f", s);
        if (s != 0.5)
            for (int i = l; i <= r; ++i)
                c.points[i].XY.y = static_cast<float>(warp(c.points[i].XY.y, s));
    }
    if (!active) return;
    const double xl = c.points[l].XY.x, xr = c.points[r].XY.x, w = xr - xl;
    if (!(w > 0.0)) return;
    const double g =
        std::clamp((std::min(xr, std::max(static_cast<double>(position.x), xl)) - xl) / w, 0.0001, 0.9999);
    // Both places become fractions of the width, so the end points stay put. In a run from 0.2 to
    // 0.6, pressing at 0.4 and dragging to 0.5 gives h 0.5, g 0.75 and s 0.75, which takes a point
    // at 0.3 to 0.4.
    const double h = std::clamp((pressX - xl) / w, 0.0001, 0.9999);
    if (g == h) return;
    const double s = solve(h, g);
    AM_printMessage("warpvalue %f", s);
    if (s == 0.5) return;
    for (int i = l; i <= r; ++i) {
        float& x = c.points[i].XY.x;
        x = static_cast<float>(warp((x - xl) / w, s) * w + xl);
    }
}

// --- pinch

bool UNO_PinchTool::dragDelta(float, float dy) {
    const int l = rangeFrom(), r = rangeTo();
    if (!active || !validIndex(l) || !validIndex(r) || r < l || !validIndex(pressedPoint)) return false;
    UnoSpline::Array& c = *curve;
    const Vec2 pivot = c.points[pressedPoint].XY;
    // The reach on each side of the pivot is measured in a pass of its own, because the next loop
    // changes the heights. A side without points stays 0 and is kept from being a divisor.
    float left = 0, right = 0, below = 0, above = 0;
    for (int i = l; i <= r; ++i) {
        const Vec2 p = c.points[i].XY;
        left = std::max(left, pivot.x - p.x), right = std::max(right, p.x - pivot.x);
        below = std::max(below, pivot.y - p.y), above = std::max(above, p.y - pivot.y);
    }
    for (int i = l; i <= r; ++i) {
        UnoSpline::Vec2& p = c.points[i].XY;
        if (p.y == pivot.y) continue;
        const float vertical = p.y < pivot.y ? below : above;
        const float v = vertical > 0 ? std::fabs(p.y - pivot.y) / vertical : 0.0f;
        if (v == 0.0f) continue;
        const float horizontal = p.x < pivot.x ? left : right;
        const float h = (p.x == pivot.x || horizontal == 0.0f) ? 0.0f : std::fabs(p.x - pivot.x) / horizontal;
        // The pull fades to nothing at the farthest point on each side and is strongest above or
        // below the pivot. With the pivot at (0.5, 0.5) and dy 0.5, the highest point at (0.5,
        // 0.9) goes to 0.7; a negative dy pushes it away.
        p.y = p.y + (1 - h) * dy * v * (pivot.y - p.y);
    }
    return true;
}
