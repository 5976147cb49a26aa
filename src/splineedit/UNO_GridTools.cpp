// The grid tools: the cells between press and pointer, drawing horizontal steps, lifting a column and
// placing a shape into the cells, with the range flip they share.
#include "splineedit/UNO_GridTools.h"

#include "guibase/AM_IntersectRect.h"

#include <algorithm>
#include <cmath>
#include <memory>

using UnoSpline::Vec2;

namespace {

// Bounds the column scan in cellsOf, so a grid whose lines never reach the position still ends the
// loop.
constexpr int kMaxGridLines = 100000;

UnoSpline::Point straightPoint(float x, float y) {
    UnoSpline::Point p;
    p.XY = {x, y};
    return p;
}

} // namespace

// Mirrors about y = 0.5, so 0.2 becomes 0.8. Only XY.y changes; handles and flags stay as they
// are, and a curve without an active range is left alone.
void UNO_flipRangeY(UnoSpline::Array& curve) {
    int first, last;
    if (!curve.activeRange(first, last)) return;
    for (int i = first; i <= last; ++i)
        curve.points[i].XY.y = 1.0f - curve.points[i].XY.y;
}

// Needs a grid, which the callers check, and the curveBox taken at the press. The two corners may
// come in any order.
UnoSpline::Box UNO_Grid_Based_Tool::cellsOf(Vec2 a, Vec2 b) const {
    const float lowX = std::min(a.x, b.x), highX = std::max(a.x, b.x);
    const float lowY = std::min(a.y, b.y), highY = std::max(a.y, b.y);
    // A position exactly on a line belongs to the cell on its left: with lines at 0, 0.25 and 0.5,
    // x = 0.25 gives column 0 and x = 0.3 gives column 1.
    auto columnOf = [&](float x) {
        int i = 0;
        while (i < kMaxGridLines && grid->columnX(i + 1) < x)
            ++i;
        return i;
    };
    // Five lines bound four rows; a grid with fewer than two lines still counts as one row.
    const int rows = std::max(1, grid->rowLineCount() - 1);
    // Stops at the last row, so a y above the top line still yields a row whose upper line is
    // asked for below.
    auto rowOf = [&](float y) {
        int i = 0;
        while (i < rows - 1 && grid->rowY(i + 1) < y)
            ++i;
        return i;
    };
    const int left = columnOf(lowX), right = columnOf(highX);
    const int bottom = rowOf(lowY), top = rowOf(highY);
    // The far edges come from the line after the last cell, so the cells under both corners are
    // covered whole.
    AM_Rect r{grid->columnX(left), grid->rowY(bottom), grid->columnX(right + 1) - grid->columnX(left),
              grid->rowY(top + 1) - grid->rowY(bottom)};
    AM_intersectRect(r, {curveBox.x, curveBox.y, curveBox.width, curveBox.height});
    // Keeps the rectangle within 0 to 1 vertically: y = 0.75 with height 0.5 is cut to height
    // 0.25.
    r.y = std::clamp(r.y, 0.0f, 1.0f);
    r.height = std::max(0.0f, std::min(r.height, 1.0f - r.y));
    return {r.x, r.y, r.width, r.height};
}

// Ends with apply, so a click without any drag already acts on the cell under the pointer.
bool UNO_Grid_Based_Tool::mouseDown(Vec2 position) {
    pressX = position.x, pressY = position.y;
    if (!curve) return false;
    const UnoSpline::Box bounds = curve->getRangeBounds();
    // Taken once per gesture, so the edits made by apply do not move the limits that cellsOf uses
    // in later drag steps.
    curveBox = {bounds.x, 0.0f, bounds.width, 1.0f};
    // Without a grid the rectangle has a fixed size, and mouseDrag does not change it.
    rect = grid ? cellsOf(position, position) : UnoSpline::Box{position.x, position.y, 30.0f, 30.0f};
    apply(position);
    return true;
}

// The directions and the rectangle must be up to date before apply, which reads them. The
// rectangle is rebuilt from the press each time, so dragging back shrinks it.
bool UNO_Grid_Based_Tool::mouseDrag(Vec2 position) {
    if (!curve) return false;
    movedDown = pressY > position.y;
    movedLeft = pressX > position.x;
    if (grid) rect = cellsOf({pressX, pressY}, position);
    apply(position);
    return true;
}

// An empty rectangle makes overlayRect report nothing to draw.
bool UNO_Grid_Based_Tool::mouseUp(Vec2) {
    rect.width = rect.height = 0;
    return true;
}

bool UNO_Grid_Based_Tool::overlayRect(UnoSpline::Box& out) {
    if (!(rect.width > 0 && rect.height > 0)) return false;
    out = rect;
    return true;
}

// --- step tool

const char* UNO_Grid_Step_Tool::getHelp(int hitKind, std::string& cursorName) {
    if (hitKind != kHitEmpty) return Abstract_UNO_Edit::getHelp(hitKind, cursorName);
    cursorName = "System.PointingHand";
    return "Click & drag: Draw horizontal Lines on Grid";
}

void UNO_Grid_Step_Tool::apply(Vec2 position) {
    if (!curve || !grid) return;
    UnoSpline::Array& c = *curve;
    // Passing the pointer's y for both corners narrows the rectangle to the pointer's own row,
    // while the columns still run from the press to the pointer.
    rect = cellsOf({pressX, position.y}, position);
    if (!(rect.width > 0)) return;
    const float top = rect.y + rect.height, bottom = rect.y;
    // Picks the nearer line of the row, the upper one on a tie: in a row from 0.25 to 0.5, y = 0.4
    // gives 0.5.
    const float level = std::fabs(position.y - top) <= std::fabs(position.y - bottom) ? top : bottom;
    const float left = rect.x, right = rect.x + rect.width;
    c.clearInside(left, right);
    int at = -1;
    // The comparison is exact. Without a point right on the left border the step has nothing to
    // attach to, and the method returns below.
    for (int i = 0; i < c.numPoints && at < 0; ++i)
        if (c.points[i].XY.x == left) at = i;
    if (at < 0) return;
    // Both inserts go behind the same point, so the right end comes first and the left end then
    // slips in before it. From (0.25, 0.2) with level 0.75 and right 0.5 this gives a jump to
    // (0.25, 0.75) and a line to (0.5, 0.75).
    if (!(at + 1 < c.numPoints && c.points[at + 1].XY.y == level))
        c.insertPoint(straightPoint(right, level), at);
    if (c.points[at].XY.y != level) c.insertPoint(straightPoint(left, level), at);
    c.sortPoints(1);
}

// --- column move tool

const char* UNO_Grid_Move_Y_Tool::getHelp(int hitKind, std::string& cursorName) {
    if (hitKind != kHitEmpty) return Abstract_UNO_Edit::getHelp(hitKind, cursorName);
    cursorName = "System.PointingHand";
    return "Click & drag: Move everything inside Grid Column up or down";
}

// Pins points at both column borders, moves everything between them, then puts back copies of the
// unmoved border points so that the curve outside the column keeps its shape.
void UNO_Grid_Move_Y_Tool::apply(Vec2 position) {
    rect.y = 0.0f, rect.height = 1.0f;
    if (!curve || curve->numPoints <= 0) return;
    const float d = position.y - pressY;
    // The press itself has d = 0, so a mere click inserts no border points.
    if (d == 0.0f) return;
    UnoSpline::Array& c = *curve;
    const float left = rect.x, right = rect.x + rect.width;
    // At the curve's own start or end nothing lies outside the column, so no border point is
    // inserted or put back there.
    const bool leftIsStart = !(left > c.points[0].XY.x);
    const bool rightIsEnd = !(right < c.points[c.numPoints - 1].XY.x);
    if (!leftIsStart) c.insertPointAtX(left);
    if (!rightIsEnd) c.insertPointAtX(right);
    c.sortPoints(1);
    int t = -1, u = -1;
    bool secondLeft = false, secondRight = false;
    UnoSpline::Point leftPoint, rightPoint;
    // Copies the first point on each border before the move. A second point on the same border is
    // noted, and then no copy is put back on that side.
    for (int i = 0; i < c.numPoints; ++i) {
        const float x = c.points[i].XY.x;
        if (x == left) {
            if (t < 0)
                t = c.points[i].getIndexUnsorted(), leftPoint = c.points[i];
            else
                secondLeft = true;
        }
        if (x == right) {
            if (u < 0)
                u = c.points[i].getIndexUnsorted(), rightPoint = c.points[i];
            else
                secondRight = true;
        }
    }
    if (t < 0 || u < 0) return;
    // Replaces the whole selection. It relies on the point numbers running in curve order, which
    // is why the points are sorted after the border inserts.
    for (int i = 0; i < c.numPoints; ++i) {
        const int id = c.points[i].getIndexUnsorted();
        c.setSelected(i, id >= t && id <= u);
    }
    c.moveSelected(0.0f, d, 2);
    // The copies may carry a selection from before the tool ran; the points put back must not be
    // selected.
    leftPoint.flags &= UnoSpline::kClearSelectionMask;
    rightPoint.flags &= UnoSpline::kClearSelectionMask;
    // The right border goes first: an insert at the left would shift the points behind it, and u
    // would no longer name the right border.
    if (!secondRight && !rightIsEnd) c.insertPoint(rightPoint, u);
    if (!secondLeft && !leftIsStart && t != 0) c.insertPoint(leftPoint, t - 1);
}

// --- shape placing

const char* UNO_Place_A_Shape_Tool::getHelp(int hitKind, std::string& cursorName) {
    if (hitKind != kHitEmpty) return Abstract_UNO_Edit::getHelp(hitKind, cursorName);
    cursorName = "System.PointingHand";
    return "Click & drag: Place selected Shape into Grid Cells.";
}

// Works on a copy, so the chosen shape is never altered by flipping or scaling.
void UNO_Place_A_Shape_Tool::apply(Vec2) {
    if (!curve || !shape || shape->numPoints <= 0 || !(rect.width > 0 && rect.height > 0)) return;
    auto placed = std::make_unique<UnoSpline::Array>();
    UnoSpline::Array& s = placed->copyFrom(*shape);
    // Turns the shape to follow the drag: one starting at 0.2 is flipped to start at 0.8 when the
    // pointer moves down. A start at exactly 0.5 is not flipped vertically.
    if (autoFlip) {
        const float firstY = s.points[0].XY.y;
        if ((movedDown && firstY < 0.5f) || (!movedDown && firstY > 0.5f)) UNO_flipRangeY(s);
        if (movedLeft) s.flipRangeX();
    }
    const UnoSpline::Box box = s.getRangeBounds();
    int first, last;
    s.activeRange(first, last);
    // A box without width or height gets the factor 0 instead of a division by zero, so a flat
    // shape lands on the lower edge of the rectangle.
    const float fx = box.width == 0.0f ? 0.0f : rect.width / box.width;
    const float fy = box.height == 0.0f ? 0.0f : rect.height / box.height;
    for (int i = first; i <= last; ++i) {
        UnoSpline::Vec2& p = s.points[i].XY;
        // With box.x = 0, box.width = 2, rect.x = 0.5 and rect.width = 0.25, fx is 0.125 and x = 1
        // lands at 0.625.
        p = {(p.x - box.x) * fx + rect.x, (p.y - box.y) * fy + rect.y};
    }
    curve->merge(s, true);
}
