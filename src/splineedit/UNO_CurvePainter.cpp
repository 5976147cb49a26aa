// Painting a curve through its mapping: grid lines, segments coloured by selection state, points
// and the handles of selected points.
#include "splineedit/UNO_CurveController.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Context.h"
#include "spline/AM_BezierSegment.h"

#include <algorithm>
#include <cmath>
#include <memory>

using UnoSpline::Vec2;

namespace {

// Draws a curve in three separate passes, each taking a mapping that turns curve coordinates into
// screen coordinates. The segment and point passes work on a private copy of the curve and a view
// pointed at that copy, so indices and geometry come from the same points. Both skip what lies
// outside the visible x range. A missing curve ends a pass early.
AM_Point onScreen(Vec2 p) {
    return {p.x, p.y};
}

// The visible x range of the mapping in curve coordinates.
void visibleRange(const CurveViewMapping& m, float& low, float& high) {
    // The range is held as fractions of the curve's length: 0.25 to 0.75 of a length of 4 gives x
    // from 1 to 3. Without a curve both ends are 0.
    const float length = m.curve ? m.curve->getLength() : 0.0f;
    low = m.rangeLow * length, high = m.rangeHigh * length;
}

} // namespace

void CurvePainter::drawGrid(AM_Context& context, const CurveViewMapping& m,
                            const Abstract_UNO_Grid* grid) const {
    if (!gridColour) {
        AM_printMessage("no Grid Colour set");
        return;
    }
    if (!grid || !m.curve) return;
    context.setColour(gridColour);
    const int columns = grid->columnCountTo(m.curve->getLength()) - 1;
    for (int i = 0; i <= columns; ++i) {
        const float x = m.toScreen({grid->columnX(i), 0}).x;
        // Columns are counted over the whole curve length, so those that a zoomed view puts
        // outside the area are dropped here.
        if (x < m.x || x > m.x + m.width) continue;
        context.drawLine({x, m.y}, {x, m.y + m.height}, 1.0f);
    }
    for (int i = 0; i < grid->rowLineCount(); ++i) {
        const float y = m.toScreen({0, grid->rowY(i)}).y;
        context.drawLine({m.x, y}, {m.x + m.width, y}, 1.0f);
    }
}

void CurvePainter::drawSegments(AM_Context& context, const CurveViewMapping& m, int currentStart,
                                int currentEnd) const {
    if (!m.curve || m.curve->numPoints < 2) return;
    auto copy = std::make_unique<UnoSpline::Array>();
    copy->copyFrom(*m.curve);
    CurveViewMapping view = m;
    view.curve = copy.get();
    const UnoSpline::Array& c = *copy;
    float low, high;
    visibleRange(view, low, high);
    std::vector<AM_BezierSegment> pending;
    // No segment has state -1, so the first visible one sets its colour.
    int state = -1;
    // Strokes the gathered segments in the colour set at that moment, so it has to run before the
    // next setColour, and once more after the loop for the last run.
    auto flush = [&] {
        if (!pending.empty()) context.strokeCurveClipped(pending, lineWidth, false);
        pending.clear();
    };
    for (int k = 0; k + 1 < c.numPoints; ++k) {
        const float x0 = c.points[k].XY.x, x1 = c.points[k + 1].XY.x;
        // With a range of 1 to 3, a segment from 0 to 2 stays because it overlaps, and one from 4
        // to 5 goes. Taking max and min also covers points stored in descending x.
        if (std::max(x0, x1) < low || std::min(x0, x1) > high) continue;
        int s = 0;
        if (showSelection) {
            if (k == currentStart && k + 1 == currentEnd)
                s = 2;
            else if (c.points[k].has(UnoSpline::Selected) && c.points[k + 1].has(UnoSpline::Selected))
                s = 1;
        }
        if (s != state) {
            flush();
            state = s;
            context.setColour(s == 2 ? currentSegmentColour : s == 1 ? selectedSegmentColour : segmentColour);
        }
        pending.push_back(view.segmentToView(k, k + 1));
    }
    flush();
}

void CurvePainter::drawPoints(AM_Context& context, const CurveViewMapping& m) const {
    if (!showPoints || !m.curve) return;
    auto copy = std::make_unique<UnoSpline::Array>();
    copy->copyFrom(*m.curve);
    // Sorting happens on the copy, so painting leaves the order of the caller's points alone.
    copy->sortPoints(2);
    CurveViewMapping view = m;
    view.curve = copy.get();
    const UnoSpline::Array& c = *copy;
    float low, high;
    visibleRange(view, low, high);
    for (int i = 0; i < c.numPoints; ++i) {
        const UnoSpline::Point& p = c.points[i];
        if (p.XY.x < low || p.XY.x > high) continue;
        const bool selected = p.has(UnoSpline::Selected);
        const AM_Point at = onScreen(view.toScreen(p.XY));
        if (showHandles && handleColour && selected) {
            context.setColour(handleColour);
            auto handle = [&](const AM_BezierSegment& s, AM_Point control) {
                // A segment that is level or vertical in the view gets no handle.
                if (s.x3 - s.x0 == 0.0f || s.y3 - s.y0 == 0.0f) return;
                const AM_Point line[2] = {at, control};
                context.strokePolyline(line, 2, lineWidth * 0.5f, false);
                context.strokeCircle(control, pointRadius, 1.0f);
            };
            if (i > 0) {
                const AM_BezierSegment s = view.segmentToView(i - 1, i);
                handle(s, {s.x2, s.y2});
            }
            if (i + 1 < c.numPoints) {
                const AM_BezierSegment s = view.segmentToView(i, i + 1);
                handle(s, {s.x1, s.y1});
            }
        }
        context.setColour(showSelection && selected ? selectedPointColour : pointColour);
        context.fillCircle(at, pointRadius);
    }
}
