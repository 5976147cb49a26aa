// The older curve editor view: mapping between curve and screen, picking, dragging and re-inserting
// points and control points, deleting the selection from its menu, and painting the curve.
#include "splineedit/AM_SplineWaveEditor.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_IViewMan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// Shows and edits a curve stored as a row of cubic segments, where an inner point exists twice, as
// the end of one segment and the start of the next, and both copies must move together. mouseDown
// picks with hitTest, updates the selection and then saves pressCopy. A point drag restarts from
// that copy on each move and runs moveSelection, which shifts a point in place or, when it passes
// a neighbour, takes it out with mergeAt and puts it back with reinsertAt. Painting and picking
// share curveToScreen.
const int32_t kSplineWaveDataTypes[] = {0};
const AM_ViewPortDescriptor kSplineWavePorts[2] = {{0, "Spline", 1, kSplineWaveDataTypes},
                                                   {1, "ZoomX", 1, kSplineWaveDataTypes}};
constexpr char kSplineWaveColourNames[8][32] = {"Background", "Border", "Grid",       "Loop",
                                                "Line",       "Dot",    "LineSelect", "DotSelect"};
constexpr char kSplineWaveGraphicNames[1][32] = {"GSwitchBackground"};
// Positions in kSplineWaveColourNames, which getColour is called with; the two must be changed
// together.
enum : int {
    kSplineWaveBackground = 0,
    kSplineWaveBorder = 1,
    kSplineWaveLine = 4,
    kSplineWaveDot = 5,
    kSplineWaveDotSelect = 7
};
constexpr uint32_t kSplineWaveEditMode = 16;

float splineWaveDistance(const AM_Point& a, const AM_Point& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

} // namespace

AM_SplineWaveEditor::AM_SplineWaveEditor(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 2, kSplineWavePorts, 0, nullptr, 8, kSplineWaveColourNames, 1,
                            kSplineWaveGraphicNames, false);
    setFactory(&AM_createControl<AM_SplineWaveEditor>);
    setInstanceName(kTypeName);
    // drawCurve flushes the buffer when it reaches this size, so it never has to grow while
    // painting.
    polyline.reserve(kPolylinePoints);

    work.x0 = 0, work.y0 = 0, work.x1 = 0, work.y1 = 1, work.x2 = 0, work.y2 = 1, work.x3 = 1, work.y3 = 0;
    // The solver's convergence, for the log.
    for (const float x : {0.0f, 0.1f, 0.5f, 0.7f, 0.999f}) {
        const float t = work.solveTAt(x, 0.0f);
        AM_printMessage("testT %f in %d", t, 20);
    }
    float t = 0.0f;
    for (int i = 0; i < 100; ++i) {
        const float x = static_cast<float>(i) / 99.0f, from = t;
        // Each solve starts from the previous answer, the way drawCurve walks along a segment.
        t = work.solveTAt(x, t);
        AM_printMessage("X %f -> %f in %d, from %f", x, t, 20, from);
    }
    work.setHandleMode(SplineSegment::kFree);
    Splines.insertCurve(work);
    for (int i = 0; i < 3; ++i)
        Splines.insertSegments(work);
}

AM_SplineWaveEditor::~AM_SplineWaveEditor() = default;

// ---------------------------------------------------------------- mapping

AM_Rect AM_SplineWaveEditor::drawArea() const {
    // Ten pixels stay free on every side, and bottomMargin more below. Both mappings and hitTest
    // use this rectangle, so what is drawn and what is picked agree.
    return {bounds.x + 10.0f, bounds.y + 10.0f, bounds.width - 20.0f, bounds.height - 20.0f - bottomMargin};
}

// Maps x as a share of the curve's length seen through the view window. With length 2, view 0 to 1
// and an area starting at 10 and 200 wide, x = 1 gives 0.5 * 200 + 10 = 110. y = 1 is the top
// edge. viewEnd must differ from viewStart.
AM_Point AM_SplineWaveEditor::curveToScreen(const AM_Point& p, float length) const {
    const AM_Rect a = drawArea();
    const float l = length > 0.0f ? length : 1.0f;
    return {(p.x / l - viewStart) * a.width / (viewEnd - viewStart) + a.x, (1.0f - p.y) * a.height + a.y};
}

// The inverse of curveToScreen. The result is not clamped, so a mouse outside the area gives
// values outside the curve. An area without width yields viewStart, one without height y = 0.
AM_Point AM_SplineWaveEditor::screenToCurve(const AM_Point& p, float length) const {
    const AM_Rect a = drawArea();
    const float l = length > 0.0f ? length : 1.0f;
    const float fx = a.width != 0.0f ? (p.x - a.x) * (viewEnd - viewStart) / a.width + viewStart : viewStart;
    const float fy = a.height != 0.0f ? 1.0f - (p.y - a.y) / a.height : 0.0f;
    return {fx * l, fy};
}

// ---------------------------------------------------------------- selection

bool AM_SplineWaveEditor::anyPointSelected() const {
    // n segments have n + 1 points. Point 0 is asked for by its start bit, any other by the end
    // bit of the segment before it. A negative start skips the loop.
    const int s = Splines.curveStart(curveIndex), n = Splines.getNumSegments(curveIndex);
    for (int p = 0; s >= 0 && p <= n; ++p)
        if (Splines.isPointSelected(curveIndex, p,
                                    p == 0 ? SplineSegment::kStartSelected : SplineSegment::kEndSelected))
            return true;
    return false;
}

// Clears the segments of all curves, not only those of curveIndex.
void AM_SplineWaveEditor::clearSelection() {
    for (SplineSegment& seg : Splines.segments)
        seg.selection = 0;
}

// An inner point is marked in both segments that share it: with three segments, point 1 sets the
// end bit of segment 0 and the start bit of segment 1. Points 0 and n touch one segment each.
void AM_SplineWaveEditor::setPointSelected(int point, bool on) {
    const int s = Splines.curveStart(curveIndex), n = Splines.getNumSegments(curveIndex);
    if (s < 0 || point < 0 || point > n) return;
    auto mark = [on](SplineSegment& seg, uint8_t bit) {
        seg.selection = static_cast<uint8_t>(on ? seg.selection | bit : seg.selection & ~bit);
    };
    if (point > 0)
        mark(Splines.segments[static_cast<std::size_t>(s + point - 1)], SplineSegment::kEndSelected);
    if (point < n) mark(Splines.segments[static_cast<std::size_t>(s + point)], SplineSegment::kStartSelected);
}

// ---------------------------------------------------------------- moving

void AM_SplineWaveEditor::mergeAt(int start, int point) {
    // Takes an inner point out by stretching the segment after it back over the one before: A-B
    // and B-C become A-C, with the first control from A-B and the second from B-C. point must lie
    // between 1 and n - 1. The record is closed last because before and after refer into the same
    // array.
    SplineSegment& before = Splines.segments[static_cast<std::size_t>(start + point - 1)];
    SplineSegment& after = Splines.segments[static_cast<std::size_t>(start + point)];
    after.x0 = before.x0, after.y0 = before.y0, after.x1 = before.x1, after.y1 = before.y1;
    // Only the bits of the two outer ends survive; those of the removed point go with it.
    after.selection = static_cast<uint8_t>((after.selection & SplineSegment::kEndSelected) |
                                           (before.selection & SplineSegment::kStartSelected));
    Splines.closeRecord(start + point - 1);
}

int AM_SplineWaveEditor::reinsertAt(int start, float newX, float newY, const AM_Point& incoming,
                                    const AM_Point& outgoing, bool rightward) {
    const int n = Splines.getNumSegments(curveIndex);
    // The walk starts at the curve's end opposite to the move and stops at the outermost segment
    // at the latest, so j is valid for a curve that has segments.
    int j = rightward ? 0 : n - 1;
    // Walk in the move's direction to the segment holding newX.
    if (rightward) {
        while (j < n - 1 && Splines.segments[static_cast<std::size_t>(start + j)].x3 < newX)
            ++j;
        if (j > 0 && j == n - 1) {
            // The walk reached the curve's last segment: the diagnostics of that case.
            if (!(newX > Splines.getCurve(curveIndex))) AM_printMessage("newX should be > curveLength");
            AM_printMessage("what about Splines.endIsFixed()?");
            if (!(Splines.segments[static_cast<std::size_t>(start + j - 1)].flags &
                  SplineSegment::kEndOfCurve))
                AM_printMessage("why !segments[ seg - 1 ].isEndOfCurve()?");
        }
    } else {
        while (j > 0 && Splines.segments[static_cast<std::size_t>(start + j)].x0 > newX)
            --j;
    }
    // A copy, because openRecord below changes the array that holds the segment.
    const SplineSegment seg = Splines.segments[static_cast<std::size_t>(start + j)];
    SplineSegment left, right;
    // The segment is split where it crosses newX, which gives both halves handles that follow the
    // old shape. Then the joint and its two handles are replaced by those of the moved point.
    seg.splitAt(seg.solveTAt(newX, 0.0f), left, right);
    left.x3 = newX, left.y3 = newY, left.x2 = incoming.x, left.y2 = incoming.y;
    right.x0 = newX, right.y0 = newY, right.x1 = outgoing.x, right.y1 = outgoing.y;
    // The left half now has a segment after it, so it cannot end the curve.
    left.flags = static_cast<uint8_t>(left.flags & ~SplineSegment::kEndOfCurve);
    // The outer bits come from the old segment. The new point is marked selected on both sides,
    // since only selected points are moved this way.
    left.selection =
        static_cast<uint8_t>((seg.selection & SplineSegment::kStartSelected) | SplineSegment::kEndSelected);
    right.selection =
        static_cast<uint8_t>((seg.selection & SplineSegment::kEndSelected) | SplineSegment::kStartSelected);
    left.clampY(), left.applyHandleMode();
    right.clampY(), right.applyHandleMode();
    Splines.openRecord(start + j);
    Splines.segments[static_cast<std::size_t>(start + j)] = left;
    Splines.segments[static_cast<std::size_t>(start + j + 1)] = right;
    // The left half is segment j, and its end is point j + 1.
    return j + 1;
}

void AM_SplineWaveEditor::moveSelection(float dx, float dy) {
    const int s = Splines.curveStart(curveIndex);
    if (s < 0) return;
    const float length = Splines.getCurve(curveIndex);
    const bool rightward = dx > 0.0f;
    if (Splines.isPointSelected(curveIndex, 0, SplineSegment::kStartSelected)) {
        SplineSegment& first = Splines.segments[static_cast<std::size_t>(s)];
        // The start point keeps x = 0 and only follows dy, within 0 to 1.
        first.y0 = std::clamp(first.y0 + dy, 0.0f, 1.0f);
        first.x0 = 0.0f;
        if (rightward) {
            first.y1 += dy;
            first.clampY();
            first.applyHandleMode();
        }
    }
    int n = Splines.getNumSegments(curveIndex);
    // The end keeps the curve's length: it only follows dy.
    if (Splines.isPointSelected(curveIndex, n, SplineSegment::kEndSelected)) {
        SplineSegment& last = Splines.segments[static_cast<std::size_t>(s + n - 1)];
        last.y3 += dy, last.y2 += dy;
        last.clampY();
        last.applyHandleMode();
    }
    // The inner points are gathered first, because moving them can remove or renumber points.
    std::vector<int> pending;
    for (int p = 1; p < n; ++p)
        if (Splines.isPointSelected(curveIndex, p, SplineSegment::kEndSelected)) pending.push_back(p);
    // The point furthest along the move goes first, so selected points do not run into each other.
    // With points at 0.3 and 0.4 and dx = 0.2, the second goes to 0.6 and the first then fits at
    // 0.5; in the other order the first would jump over the second.
    if (rightward) std::reverse(pending.begin(), pending.end());
    for (std::size_t i = 0; i < pending.size(); ++i) {
        const int p = pending[i];
        // Read again for each point, since an earlier merge may have shortened the curve.
        n = Splines.getNumSegments(curveIndex);
        if (p < 1 || p >= n) continue;
        SplineSegment& ending = Splines.segments[static_cast<std::size_t>(s + p - 1)];
        SplineSegment& starting = Splines.segments[static_cast<std::size_t>(s + p)];
        const float newX = ending.x3 + dx, newY = ending.y3 + dy;
        int landed = -1;
        // A point dragged past either end of the curve is taken out: with length 1, a point at 0.9
        // moved by 0.2 reaches 1.1 and is merged away. It returns when the mouse does, as each
        // drag step starts from pressCopy.
        if (newX < 0.0f || newX > length) {
            if (newX < 0.0f) AM_printMessage("newX < 0.f %f", newX);
            // Only the neighbour in the move's direction can be passed. Landing exactly on its x
            // still counts as staying in place.
            mergeAt(s, p);
        } else if (rightward ? newX <= starting.x3 : newX >= ending.x0) {
            // Both copies of the point move, and both handles go along by the same amount, so the
            // bend around the point is kept before clamping.
            ending.x3 = newX, ending.y3 = newY, ending.x2 += dx, ending.y2 += dy;
            starting.x0 = newX, starting.y0 = newY, starting.x1 += dx, starting.y1 += dy;
            ending.clampY(), ending.applyHandleMode();
            starting.clampY(), starting.applyHandleMode();
            continue;
        } else {
            // Taken before mergeAt, which overwrites the fields that ending and starting refer to.
            const AM_Point incoming{ending.x2 + dx, ending.y2 + dy},
                outgoing{starting.x1 + dx, starting.y1 + dy};
            mergeAt(s, p);
            landed = reinsertAt(s, newX, newY, incoming, outgoing, rightward);
        }
        // Keep the numbers of the points still to move.
        for (std::size_t k = i + 1; k < pending.size(); ++k) {
            // Removing p lowers the numbers above it, and putting it back raises those from landed
            // on. If point 2 moves left and lands as 1, a waiting 4 becomes 3 and then 4 again; if
            // 2 is merged away, it stays 3.
            if (pending[k] > p) --pending[k];
            if (landed >= 0 && pending[k] >= landed) ++pending[k];
        }
    }
}

// ---------------------------------------------------------------- input

int AM_SplineWaveEditor::hitTest(const AM_Point& point) {
    const AM_Rect a = drawArea();
    if (point.x < a.x - 5.0f || point.y < a.y - 5.0f || point.x > a.x + a.width + 5.0f ||
        point.y > a.y + a.height + 5.0f) {
        AM_printMessage("rectWithPoints.pointInside(inPoint)");
        return kDragNone;
    }
    const int s = Splines.curveStart(curveIndex), n = Splines.getNumSegments(curveIndex);
    const float length = Splines.getCurve(curveIndex);
    // The picking radius in screen pixels, independent of the zoom.
    float best = 10.0f;
    int mode = kDragNone;
    for (int j = 0; s >= 0 && j < n; ++j) {
        const SplineSegment& seg = Splines.segments[static_cast<std::size_t>(s + j)];
        const auto consider = [&](float x, float y, int m, bool orEqual) {
            const float d = splineWaveDistance(curveToScreen({x, y}, length), point);
            // End points must be strictly nearer to win, while handles also win a tie, so a handle
            // lying exactly on its point can still be grabbed. hitSegmentIndex changes only on a
            // hit.
            if (d < best || (orEqual && d == best)) best = d, mode = m, hitSegmentIndex = j;
        };
        consider(seg.x0, seg.y0, kDragCurveStart, false);
        consider(seg.x3, seg.y3, kDragPoint, false);
        // Handles can be picked under the same condition as drawPoints shows them.
        if (seg.handleMode() >= SplineSegment::kFree) {
            consider(seg.x1, seg.y1, kDragControl1, true);
            consider(seg.x2, seg.y2, kDragControl2, true);
        }
    }
    // The start of a later segment is the end of the one before, so it is reported as that
    // segment's point. kDragCurveStart is left for the first point of the curve.
    if (mode == kDragCurveStart && hitSegmentIndex > 0) mode = kDragPoint, --hitSegmentIndex;
    AM_printMessage("nextDraggingMode %d", mode);
    return mode;
}

bool AM_SplineWaveEditor::mouseDown(float x, float y, uint32_t modifiers) {
    if (modifiers & 2u) {
        if (!viewMan) return true;
        const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
        if (anyPointSelected()) viewMan->addMenuItem(menu, kDeleteSelected, "delete selected", nullptr, 0);
        viewMan->showPopupMenu();
        return true;
    }
    const bool shift = (modifiers & 1u) != 0;
    draggingMode = hitTest({x, y});
    if (draggingMode == kDragNone) return true;
    if (draggingMode == kDragCurveStart || draggingMode == kDragPoint) {
        // Turns the hit segment into a point number: the end of segment 2 is point 3.
        const int point = draggingMode == kDragCurveStart ? 0 : hitSegmentIndex + 1;
        const uint8_t mask = point == 0 ? SplineSegment::kStartSelected : SplineSegment::kEndSelected;
        // Pressing a point that is already selected keeps the whole selection, so a group can be
        // dragged by any of its points. With shift held the press toggles that one point.
        if (!Splines.isPointSelected(curveIndex, point, mask)) {
            if (!shift) clearSelection();
            setPointSelected(point, true);
        } else if (shift)
            setPointSelected(point, false);
    } else if (!shift)
        clearSelection();
    const int s = Splines.curveStart(curveIndex), n = Splines.getNumSegments(curveIndex);
    for (int j = 0; s >= 0 && j < n; ++j) {
        const uint8_t sel = Splines.segments[static_cast<std::size_t>(s + j)].selection;
        if (sel & SplineSegment::kStartSelected) AM_printMessage("Seg %d - start", j);
        if (sel & SplineSegment::kEndSelected) AM_printMessage("Seg %d - end", j);
    }
    // Kept in curve units, so that the drag distance can be added to the points directly.
    pressPoint = screenToCurve({x, y}, Splines.getCurve(curveIndex));
    // Taken after the selection has changed: drags restore this copy, and an earlier one would
    // bring the old selection back.
    pressCopy = Splines;
    invalidate();
    return true;
}

void AM_SplineWaveEditor::mouseDrag(float x, float y, uint32_t) {
    const int s = pressCopy.curveStart(curveIndex), n = pressCopy.getNumSegments(curveIndex);
    if (s < 0 || draggingMode == kDragNone) return;
    const float length = pressCopy.getCurve(curveIndex);
    const AM_Point in = screenToCurve({x, y}, length);
    if (draggingMode == kDragCurveStart && hitSegmentIndex >= 0 && hitSegmentIndex < n) {
        // Built from the press copy, so repeated moves do not add up.
        SplineSegment seg = pressCopy.segments[static_cast<std::size_t>(s + hitSegmentIndex)];
        if (seg.x0 != 0.0f) AM_printMessage("dragStartPoint work.x != 0.f");
        AM_printMessage("inCurve.y %f", in.y);
        seg.moveStartTo(0.0f, std::clamp(in.y, 0.0f, 1.0f));
        Splines.segments[static_cast<std::size_t>(s + hitSegmentIndex)] = seg;
    } else if (draggingMode == kDragPoint) {
        // The distance is measured from the press, so it has to be applied to the state at the
        // press. Moves to 0.1 and then 0.2 shift the points by 0.2, not 0.3, and points merged
        // away on the way come back.
        Splines = pressCopy;
        const float dx = in.x - pressPoint.x, dy = in.y - pressPoint.y;
        if (dx != 0.0f || dy != 0.0f) moveSelection(dx, dy);
    } else if ((draggingMode == kDragControl1 || draggingMode == kDragControl2) && hitSegmentIndex >= 0 &&
               hitSegmentIndex < n) {
        SplineSegment& seg = Splines.segments[static_cast<std::size_t>(s + hitSegmentIndex)];
        // A handle goes straight to the mouse, so the live segment can be changed. It stays within
        // the x range of its segment; the max keeps the upper bound from falling below the lower,
        // which std::clamp requires.
        const float cx = std::clamp(in.x, seg.x0, std::max(seg.x0, seg.x3)),
                    cy = std::clamp(in.y, 0.0f, 1.0f);
        if (draggingMode == kDragControl1)
            seg.x1 = cx, seg.y1 = cy;
        else
            seg.x2 = cx, seg.y2 = cy;
    }
    invalidate();
}

bool AM_SplineWaveEditor::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                            void* pointer) {
    // The command is in the low 16 bits of item.
    const uint32_t command = item & 0xffffu;
    if (command == kDeleteSelected) {
        for (int p = 0; p <= Splines.getNumSegments(curveIndex);) {
            const uint8_t mask = p == 0 ? SplineSegment::kStartSelected : SplineSegment::kEndSelected;
            // After a removal p stays, because the next point has moved into its number. A point
            // that cannot be removed is stepped over, which keeps the loop from hanging.
            if (Splines.isPointSelected(curveIndex, p, mask) && Splines.removePoint(curveIndex, p)) continue;
            ++p;
        }
        invalidate();
        return true;
    }
    if (command == kSplineWaveEditMode) return true;
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

// ---------------------------------------------------------------- painting

void AM_SplineWaveEditor::paint(AM_Context& context) {
    if (graphicCount > 0)
        if (AM_Graphic* background = getGraphic(0)) background->draw(context, bounds, 1.0f);
    if (AM_Colour* c = getColour(kSplineWaveBackground)) {
        context.setColour(c);
        context.fillRect(bounds);
    }
    if (AM_Colour* c = getColour(kSplineWaveBorder)) {
        context.setColour(c);
        context.strokeRect({bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1.0f, bounds.height - 1.0f},
                           1.0f);
    }
    if (AM_Colour* c = getColour(kSplineWaveLine))
        context.setColour(c);
    else
        context.setColourRGBA(0, 0, 0, 1);
    // The dots are painted after the line so that they lie on top of it.
    drawCurve(0, context);
    if (AM_Colour* c = getColour(kSplineWaveDot))
        context.setColour(c);
    else
        context.setColourRGBA(0, 0.5f, 0, 1);
    drawPoints(0, context);
}

void AM_SplineWaveEditor::drawCurve(int curve, AM_Context& context) {
    const int s = Splines.curveStart(curve), n = Splines.getNumSegments(curve);
    const float length = Splines.getCurve(curve);
    const AM_Rect a = drawArea();
    const float left = a.x, right = a.x + a.width;
    for (int j = 0; s >= 0 && j < n; ++j) {
        const SplineSegment& seg = Splines.segments[static_cast<std::size_t>(s + j)];
        const AM_Point p0 = curveToScreen({seg.x0, seg.y0}, length),
                       p3 = curveToScreen({seg.x3, seg.y3}, length);
        // Segments wholly beside the area are skipped.
        if (p3.x < left || p0.x > right) continue;
        // Too narrow for a pixel column between the ends, so a straight line does; this also
        // covers vertical steps.
        if (p3.x - p0.x <= 1.0f) {
            context.drawLine(p0, p3, lineWidth);
            continue;
        }
        polyline.clear();
        if (p0.x >= left) polyline.push_back(p0);
        float t = 0.0f;
        // One sample for each pixel column between the ends: from 10 to 14 these are 11, 12 and
        // 13, which makes five points with both ends.
        for (float m = 1.0f; p0.x + m < p3.x; m += 1.0f) {
            const float sx = p0.x + m;
            if (sx < left || sx > right) continue;
            // The last t is the starting value for the next column, since neighbouring columns
            // have nearby solutions.
            t = seg.solveTAt(screenToCurve({sx, 0.0f}, length).x, t);
            polyline.push_back({sx, curveToScreen({0.0f, seg.yAt(t)}, length).y});
            // A full buffer is drawn and the line goes on from its last point.
            if (static_cast<int>(polyline.size()) >= kPolylinePoints) {
                context.strokePolyline(polyline.data(), static_cast<int>(polyline.size()), lineWidth, false);
                const AM_Point last = polyline.back();
                polyline.clear();
                polyline.push_back(last);
            }
        }
        // An end outside the area is left out, so the polyline may hold a single point, which
        // gives no line.
        if (p3.x <= right) polyline.push_back(p3);
        if (polyline.size() >= 2)
            context.strokePolyline(polyline.data(), static_cast<int>(polyline.size()), lineWidth, false);
    }
}

void AM_SplineWaveEditor::drawPoints(int curve, AM_Context& context) {
    const int s = Splines.curveStart(curve), n = Splines.getNumSegments(curve);
    const float length = Splines.getCurve(curve);
    const AM_Rect a = drawArea();
    AM_Colour* dot = getColour(kSplineWaveDot);
    AM_Colour* dotSelect = getColour(kSplineWaveDotSelect);
    const auto dotColour = [&](bool selected) {
        if (selected) {
            if (dotSelect)
                context.setColour(dotSelect);
            else
                context.setColourRGBA(1.0f, 0.647f, 0.0f, 1.0f);
        } else if (dot)
            context.setColour(dot);
        else
            context.setColourRGBA(0.0f, 0.5f, 0.0f, 1.0f);
    };
    for (int j = 0; s >= 0 && j < n; ++j) {
        const SplineSegment& seg = Splines.segments[static_cast<std::size_t>(s + j)];
        const AM_Point p0 = curveToScreen({seg.x0, seg.y0}, length),
                       p3 = curveToScreen({seg.x3, seg.y3}, length);
        if (p3.x < a.x || p0.x > a.x + a.width) continue;
        // Handles are drawn only for modes from kFree on, thinner than the curve.
        if (seg.handleMode() >= SplineSegment::kFree) {
            const AM_Point c1 = curveToScreen({seg.x1, seg.y1}, length),
                           c2 = curveToScreen({seg.x2, seg.y2}, length);
            context.drawLine(p0, c1, lineWidth * 0.5f);
            context.drawLine(c2, p3, lineWidth * 0.5f);
            context.strokeCircle(c1, pointRadius, 1.0f);
            context.strokeCircle(c2, pointRadius, 1.0f);
        }
        dotColour((seg.selection & SplineSegment::kStartSelected) != 0);
        context.fillCircle(p0, pointRadius);
        // Each segment paints its start and only the last one its end, so shared points are
        // painted once.
        if (j == n - 1) {
            dotColour((seg.selection & SplineSegment::kEndSelected) != 0);
            context.fillCircle(p3, pointRadius);
        }
        // The next segment's handle lines use the current colour, so a selected dot must not leave
        // its own behind.
        dotColour(false);
    }
}

void AM_SplineWaveEditor::drawSegmentOutline(const SplineSegment& seg, const AM_Rect&, AM_Context& context) {
    const float length = Splines.getCurve(curveIndex);
    // The control polygon: the segment's four points joined by straight lines.
    const AM_Point pts[4] = {curveToScreen({seg.x0, seg.y0}, length), curveToScreen({seg.x1, seg.y1}, length),
                             curveToScreen({seg.x2, seg.y2}, length),
                             curveToScreen({seg.x3, seg.y3}, length)};
    context.strokePolyline(pts, 4, 1.0f, false);
}

void AM_SplineWaveEditor::drawSegmentSampled(const SplineSegment& seg, const AM_Rect&, AM_Context& context) {
    const float length = Splines.getCurve(curveIndex);
    AM_Point pts[33];
    // 32 equal steps of t need 33 points to include both ends. The spacing is even in t, not in x,
    // unlike the columns of drawCurve.
    for (int i = 0; i <= 32; ++i) {
        const UnoSpline::Vec2 v = seg.pointAt(static_cast<float>(i) / 32.0f);
        pts[i] = curveToScreen({v.x, v.y}, length);
    }
    context.strokePolyline(pts, 33, 1.0f, false);
}
