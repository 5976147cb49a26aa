// The point, selection, handle, add, split and morph vector tools.
#include "splineedit/UNO_PointTools.h"

#include "foundation/AM_Log.h"
#include "spline/AM_BezierSegment.h"

#include <algorithm>
#include <cmath>

using UnoSpline::Vec2;

namespace {

const char* const kPointingHand = "System.PointingHand";

bool isSelected(const UnoSpline::Array& c, int i) {
    return c.points[i].has(UnoSpline::Selected);
}

// Points exactly on the border count as inside.
bool inside(const UnoSpline::Box& r, Vec2 p) {
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

// The tools close their rectangle by zeroing its size, which makes this return false and leave out
// untouched.
bool showWhileOpen(const UnoSpline::Box& r, UnoSpline::Box& out) {
    if (!(r.width > 0 && r.height > 0)) return false;
    out = r;
    return true;
}

} // namespace

// --- point tool

const char* UNO_Point_Tool::getHelp(int hitKind, std::string& cursorName) {
    if (hitKind != kHitPoint) return Abstract_UNO_Edit::getHelp(hitKind, cursorName);
    cursorName = kPointingHand;
    return "Click & drag: Move points (multiple if selected).";
}

bool UNO_Point_Tool::mouseDown(Vec2 position) {
    Vec2 p = position;
    if (curve && pointIndex >= 0 && pointIndex < curve->numPoints) p = curve->points[pointIndex].XY;
    pressX = p.x, pressY = p.y;
    return true;
}

// The vector runs from the press to the pointer, not from the previous step, so each call carries
// the whole movement.
bool UNO_Point_Tool::mouseDrag(Vec2 position) {
    if (!curve) return false;
    const float vx = position.x - pressX, vy = position.y - pressY;
    if (vx == 0.0f && vy == 0.0f) return false;
    AM_printMessage("Vector X %f", vx);
    UnoSpline::Array& c = *curve;
    c.moveSelected(vx, vy, squeezeMode);
    // Unselected points now lying within a selected run were carried over: they go.
    bool inRun = false;
    // Each selected point decides through its SegmentSelected flag whether the unselected points
    // behind it belong to a run. They are only marked here, because removing them would shift the
    // indices during the walk.
    for (int i = 0; i < c.numPoints; ++i) {
        UnoSpline::Point& p = c.points[i];
        p.flags &= static_cast<std::uint16_t>(~UnoSpline::RemoveMark);
        if (p.has(UnoSpline::Selected)) {
            inRun = p.has(UnoSpline::SegmentSelected);
        } else if (inRun) {
            p.flags |= UnoSpline::RemoveMark;
        }
    }
    // Goes from the back so that a removal does not shift the points still to be checked.
    for (int i = c.numPoints - 1; i >= 0; --i)
        if (c.points[i].has(UnoSpline::RemoveMark)) c.removePoint(i);
    c.renumber();
    if (c.numPoints > 0) AM_printMessage("Last %f", c.points[c.numPoints - 1].XY.x);
    return true;
}

// Forgets the point, so that the next press is not anchored to it unless it is set again.
bool UNO_Point_Tool::mouseUp(Vec2) {
    pointIndex = -1;
    return false;
}

// --- selection rectangle

const char* UNO_SelectionRectangle::getHelp(int hitKind, std::string& cursorName) {
    if (hitKind != kHitEmpty) return Abstract_UNO_Edit::getHelp(hitKind, cursorName);
    if (bandMode == 0) {
        cursorName = "System.Crosshair";
        return "Click & drag: Select points in rectangle. With Shift: Add more points. Click only: Deselect "
               "all.";
    }
    cursorName = "System.ResizeLeftRight";
    return "Click & drag: Select points horizontally. With Shift: Add more points. Click only: Deselect all.";
}

bool UNO_SelectionRectangle::mouseDown(Vec2 position) {
    pressX = position.x;
    // In band mode 1 the rectangle spans y from 0 to 1, so the selection depends on x alone.
    pressY = bandMode == 1 ? 0.0f : position.y;
    rect = {pressX, pressY, 0, 0};
    return true;
}

// Works for drags in any direction: a press at x = 0.6 and the pointer at 0.2 give x = 0.2 and
// width 0.4.
bool UNO_SelectionRectangle::mouseDrag(Vec2 position) {
    const float x2 = position.x, y2 = bandMode == 1 ? 1.0f : position.y;
    rect = {std::min(pressX, x2), std::min(pressY, y2), std::fabs(x2 - pressX), std::fabs(y2 - pressY)};
    // A rectangle without area selects nothing, so a purely horizontal or vertical drag in the
    // free mode has no effect yet.
    if (!curve || !(rect.width > 0) || !(rect.height > 0)) return false;
    // Applies the operation to the points inside at every drag step; points outside are not
    // touched here.
    for (int i = 0; i < curve->numPoints; ++i)
        if (inside(rect, curve->points[i].XY)) UNO_Selection::apply(*curve, i, operation);
    return true;
}

bool UNO_SelectionRectangle::mouseUp(Vec2) {
    rect.width = rect.height = 0;
    return true;
}

bool UNO_SelectionRectangle::overlayRect(UnoSpline::Box& out) {
    return showWhileOpen(rect, out);
}

// --- point-to-point selector

const char* UNO_P2PSelector::getHelp(int hitKind, std::string& cursorName) {
    if (hitKind != kHitEmpty) return Abstract_UNO_Edit::getHelp(hitKind, cursorName);
    cursorName = kPointingHand;
    return "Click & drag: Select from point to point. With Shift: Add more points. Click only: Deselect all.";
}

// Starts the box at the press without a size; mouseDrag widens it around the points it selects.
bool UNO_P2PSelector::mouseDown(Vec2 position) {
    box = {position.x, position.y, 0, 0};
    return true;
}

// Finds the point nearest to the pointer and applies the operation to every point between it and
// startPoint, both included. The box only grows during a drag, even when the pointer comes back.
bool UNO_P2PSelector::mouseDrag(Vec2 position) {
    AM_printMessage("inCurveCoordinates %f %f", position.x, position.y);
    if (!curve) return false;
    UnoSpline::Array& c = *curve;
    int nearest = -1;
    float best = 100.0f;
    for (int i = 0; i < c.numPoints; ++i) {
        // Horizontal distance counts three times: a point 0.1 away in x measures 0.3 and loses to
        // one 0.2 away in y.
        const float dx = 3.0f * (c.points[i].XY.x - position.x), dy = c.points[i].XY.y - position.y;
        const float d = std::sqrt(dx * dx + dy * dy);
        if (d < best) best = d, nearest = i;
    }
    // Covers a missing or outdated start point, and a pointer still closest to the start, where
    // there is no span to select yet.
    if (nearest < 0 || startPoint < 0 || startPoint >= c.numPoints || nearest == startPoint) return true;
    const int lo = std::min(nearest, startPoint), hi = std::max(nearest, startPoint);
    for (int i = lo; i <= hi; ++i) {
        UNO_Selection::apply(c, i, operation);
        // The operation may leave a point unselected, and such points must not widen the box.
        if (!isSelected(c, i)) continue;
        const Vec2 p = c.points[i].XY;
        // The far edges are worked out before x and y move, since the size is relative to them: x
        // = 0.4 with width 0.2 and a point at 0.1 keeps the right edge at 0.6 and gives width 0.5.
        // Moving x first would put that edge at 0.3.
        const float right = std::max(box.x + box.width, p.x), top = std::max(box.y + box.height, p.y);
        box.x = std::min(box.x, p.x), box.y = std::min(box.y, p.y);
        box.width = right - box.x, box.height = top - box.y;
    }
    return true;
}

bool UNO_P2PSelector::mouseUp(Vec2) {
    box.width = box.height = 0;
    return true;
}

bool UNO_P2PSelector::overlayRect(UnoSpline::Box& out) {
    return showWhileOpen(box, out);
}

// --- handle tool

const char* UNO_PointHandle_Tool::getHelp(int hitKind, std::string& cursorName) {
    if (hitKind != kHitPoint) return Abstract_UNO_Edit::getHelp(hitKind, cursorName);
    cursorName = kPointingHand;
    return "Click & drag: Move bezier handle to change curvature.";
}

bool UNO_PointHandle_Tool::mouseDown(Vec2 position) {
    pressX = position.x, pressY = position.y;
    return true;
}

// Builds the segment the handle belongs to, puts its control point at the pointer and stores the
// normalized result in the point.
bool UNO_PointHandle_Tool::mouseDrag(Vec2 position) {
    if (!curve || pointIndex < 0 || pointIndex >= curve->numPoints) return false;
    UnoSpline::Array& c = *curve;
    UnoSpline::Point& p = c.points[pointIndex];
    // Side 1 is the outgoing handle, shaping the segment to the next point; any other value is the
    // incoming one, shaping the segment from the previous point.
    if (side == 1) {
        AM_BezierSegment s = AM_BezierSegment::fromPoints(p, c.points[c.nextByX(pointIndex)]);
        s.x1 = position.x, s.y1 = position.y;
        // The pointer position has to be normalized before it is stored in OV. The call covers
        // both handles of the segment, but only the dragged one is written back.
        s.normalizeHandles();
        p.OV = {s.x1, s.y1};
    } else {
        AM_BezierSegment s = AM_BezierSegment::fromPoints(c.points[c.previousByX(pointIndex)], p);
        s.x2 = position.x, s.y2 = position.y;
        s.normalizeHandles();
        p.IV = {s.x2, s.y2};
    }
    return true;
}

// --- add tool

const char* UNO_PointAdd_Tool::getHelp(int hitKind, std::string& cursorName) {
    if (hitKind != kHitEmpty) return Abstract_UNO_Edit::getHelp(hitKind, cursorName);
    return "Click & drag: Add new points.";
}

// Makes the new point the only selected one, because mouseDrag and mouseUp find it by its
// selection and not by newPointIndex.
bool UNO_PointAdd_Tool::mouseDown(Vec2 position) {
    // A release outside the curve area of an earlier gesture must not delete this point.
    removeOnRelease = false;
    pressX = position.x, pressY = position.y;
    if (!curve) return false;
    UnoSpline::Array& c = *curve;
    AM_printMessage("%s", c.toText(false).c_str());
    UnoSpline::Point added;
    added.XY = position;
    added.IV = added.OV = {0.5f, 0.5f};
    newPointIndex = c.insertPoint(added, -1);
    AM_printMessage("%s", c.toText(false).c_str());
    // A negative index means that no point was inserted; the existing selection is then kept.
    if (newPointIndex >= 0) {
        UNO_Selection::deselectAll(c);
        c.setSelected(newPointIndex, true);
    }
    return true;
}

bool UNO_PointAdd_Tool::mouseDrag(Vec2 position) {
    // Recomputed at each step, so dragging the point back into 0 to 1 cancels the removal.
    removeOnRelease = position.y < 0.0f || position.y > 1.0f;
    if (!curve || curve->numPoints <= 0) return false;
    UnoSpline::Array& c = *curve;
    for (int i = 0; i < c.numPoints; ++i) {
        if (!isSelected(c, i)) continue;
        // x is held between 0 and the last point, but y follows the pointer even outside 0 to 1,
        // where the release deletes the point.
        c.points[i].XY = {std::min(std::max(position.x, 0.0f), c.points[c.numPoints - 1].XY.x), position.y};
        // The point may have passed a neighbour, so the order is restored and its index can
        // change.
        c.sortPoints(1);
        return true;
    }
    return false;
}

// Removes the first selected point, which is the one mouseDrag moves, and stops there because the
// removal shifts the indices.
bool UNO_PointAdd_Tool::mouseUp(Vec2) {
    if (!removeOnRelease || !curve) return false;
    for (int i = 0; i < curve->numPoints; ++i) {
        if (!isSelected(*curve, i)) continue;
        curve->removePoint(i);
        break;
    }
    curve->sortPoints(1);
    return true;
}

// --- split tool

const char* UNO_pointSplitTool::getHelp(int hitKind, std::string& cursorName) {
    if (hitKind != kHitEmpty) return Abstract_UNO_Edit::getHelp(hitKind, cursorName);
    return "Click & drag up: Split point in two and then move them apart horizontally";
}

// Acts on upward movement only. Every selected point that has room beside it is split into itself
// and a copy, and the distance between the two grows with dy.
bool UNO_pointSplitTool::dragDelta(float, float dy) {
    if (dy < 0.0f || !curve) return false;
    UnoSpline::Array& c = *curve;
    for (int j = 0; j < c.numPoints; ++j) {
        if (!isSelected(c, j)) continue;
        const int last = c.numPoints - 1;
        // n and f are the nearest selected points on either side, or the curve's ends where there
        // is none; they limit how far the halves may move.
        int n = 0;
        if (j >= 2)
            for (int k = j - 1; k >= 0; --k)
                if (isSelected(c, k)) {
                    n = k;
                    break;
                }
        int f = last;
        for (int k = j + 1; k <= last; ++k)
            if (isSelected(c, k)) {
                f = k;
                break;
            }
        const float xj = c.points[j].XY.x;
        float gapLeft = xj - c.points[n].XY.x, gapRight = c.points[f].XY.x - xj;
        // A selected neighbour is split too and moves towards this point, so each of the two may
        // use only half of the gap.
        if (isSelected(c, n)) gapLeft *= 0.5f;
        if (isSelected(c, f)) gapRight *= 0.5f;
        // With no room on either side the halves would stay on top of each other, so the point is
        // not split.
        if (gapLeft == 0.0f && gapRight == 0.0f) continue;
        // Each side is limited on its own: dy = 0.5 gives a move of 0.05, and with gaps of 0.02
        // and 0.3 the left half gets 0.02 and the right half 0.05.
        const float move = 0.1f * dy;
        const float left = std::min(move, gapLeft), right = std::min(move, gapRight);
        // Copied before the stretching, so the right half keeps the original height and handles.
        // For a point at 0.5 and right = 0.05 it is placed at 0.55.
        UnoSpline::Point copy = c.points[j];
        c.stretchAboutPivot(n, 0.0f, j, -left);
        c.stretchAboutPivot(j + 1, right, f - 1, 0.0f);
        copy.XY.x = xj + right;
        if (c.insertPoint(copy, j) == j + 1) ++j; // the copy is not split again
    }
    return true;
}

// --- morph vector tool

const char* UNO_MorphVector_Tool::getHelp(int hitKind, std::string& cursorName) {
    if (hitKind == kHitPoint) {
        cursorName = kPointingHand;
        return "Click: Add or delete MorphVector. Right-click & drag: Move point.";
    }
    if (hitKind == kHitMorphVector) {
        cursorName = kPointingHand;
        return "Click: Move MorphVector.";
    }
    return Abstract_UNO_Edit::getHelp(hitKind, cursorName);
}

// Marks the point as having a morph vector as soon as it is picked, before place gives the vector
// a position. The side is only logged.
void UNO_MorphVector_Tool::setHandle(int index, int side) {
    AM_printMessage("UNO_MorphVector_Tool setHandle %d %d", index, side);
    pointIndex = index;
    if (valid()) curve->points[pointIndex].flags |= UnoSpline::HasMorphVector;
}

// Needs valid() to hold, which the callers check. On a curve of length 2, a pointer at (2.5, -0.1)
// puts the vector at (2, 0).
void UNO_MorphVector_Tool::place(Vec2 position) {
    UnoSpline::Point& p = curve->points[pointIndex];
    p.flags |= UnoSpline::HasMorphVector;
    p.MV = {std::clamp(position.x, 0.0f, curve->getLength()), std::clamp(position.y, 0.0f, 1.0f)};
}

bool UNO_MorphVector_Tool::mouseDown(Vec2 position) {
    AM_printMessage("UNO_MorphVector_Tool MouseDown");
    if (!valid()) return false;
    place(position);
    return true;
}

bool UNO_MorphVector_Tool::mouseDrag(Vec2 position) {
    AM_printMessage("UNO_MorphVector_Tool MouseDrag");
    if (!valid()) return false;
    place(position);
    return true;
}

// A vector released exactly on its own point is removed again; the comparison has no tolerance, so
// the slightest offset keeps it.
bool UNO_MorphVector_Tool::mouseUp(Vec2) {
    if (!valid()) return false;
    UnoSpline::Point& p = curve->points[pointIndex];
    if (p.MV.x != p.XY.x || p.MV.y != p.XY.y) return false;
    p.flags &= static_cast<std::uint16_t>(~UnoSpline::HasMorphVector);
    return true;
}

// Removes the vector wherever it points. Only the flag is cleared; MV keeps its last position.
bool UNO_MorphVector_Tool::click() {
    if (!valid()) return false;
    curve->points[pointIndex].flags &= static_cast<std::uint16_t>(~UnoSpline::HasMorphVector);
    return true;
}
