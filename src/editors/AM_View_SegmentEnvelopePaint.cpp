// Painting of the segment envelope editor: background (optionally a hexagon), segment lines,
// curves clipped to the hexagon, the hovered segment's tools and the edit-mode outline.
#include "editors/AM_View_SegmentEnvelope.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_CurveSplit.h"
#include "graphics/AM_Graphic.h"
#include "graphics/AM_ShapeOutlines.h"

#include <algorithm>
#include <vector>

namespace amSegmentEnvelope {

// Rectangles that merely share an edge don't meet, as all comparisons are strict.
bool meets(const AM_Rect& a, const AM_Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// Keeps the pieces of the path whose middle lies inside the outline; where pieces were dropped
// between kept ones a separator keeps the stroke from bridging the gap.
void clipToOutline(std::vector<AM_BezierSegment>& path, const std::vector<AM_Point>& outline) {
    // Splitting at the outline first leaves pieces that don't cross it, which is why testing the
    // middle of each piece is enough to judge the whole piece.
    AM_splitCurvesAtPolygon(path, outline);
    std::vector<AM_BezierSegment> kept;
    bool dropped = false;
    for (const AM_BezierSegment& s : path) {
        const UnoSpline::Vec2 m = s.pointAt(0.5f);
        if (!AM_isInsidePolygon({m.x, m.y}, outline)) {
            dropped = true;
            continue;
        }
        // A separator is needed only between two kept pieces. Inside, outside, inside gives piece,
        // separator, piece; a path that starts outside gets none in front, and one that ends
        // outside gets none behind.
        if (dropped && !kept.empty()) {
            const AM_Point sep = AM_separatorPoint();
            kept.push_back({sep.x, sep.y, sep.x, sep.y, sep.x, sep.y, sep.x, sep.y});
        }
        dropped = false;
        kept.push_back(s);
    }
    path.swap(kept);
}

} // namespace amSegmentEnvelope

void AM_View_SegmentEnvelope::paint(AM_Context& context) {
    using namespace amSegmentEnvelope;
    // A magnifier without a step has no group to lay out, so painting starts it on slot 0 and
    // moves the source's selection there as well.
    if (magnifySource && magnifyStep < 0) {
        AM_printMessage("magnifier opened and drawing without selection");
        magnifySource->selectedSegment = 0;
        setMagnifyStep(magnifySource, 0);
    }
    // Paired with popClipRect at the end; an early return added in between would leave the clip
    // active. The clip matters in a magnifier, where neighbouring segments reach past the bounds.
    context.pushClipRect();
    context.intersectClipRect(bounds);
    applyUsageProfile();
    const float x = bounds.x, y = bounds.y, w = bounds.width, h = bounds.height;
    std::vector<AM_Point> clip;
    if (hexagonClip > 0) AM_makeHexaRectOutline(clip, hexagonClip, bounds);
    if (colours[kBackground]) {
        context.setColour(colours[kBackground]);
        if (hexagonClip > 0) {
            std::vector<AM_Point> outline;
            // The background hexagon is one pixel larger on each side than the outline that clips
            // the curves.
            AM_makeHexaRectOutline(outline, hexagonClip, {x - 1, y - 1, w + 2, h + 2});
            context.fillPolygon(outline.data(), static_cast<int>(outline.size()), nullptr);
        } else {
            context.fillRect(bounds);
        }
    }
    if (colours[kBorder]) {
        context.setColour(colours[kBorder]);
        context.strokeRect({x + 0.5f, y + 0.5f, w - 1, h - 1}, 1);
    }
    if (AM_Graphic* g = graphics[0]) g->draw(context, bounds, 0.0f);

    std::vector<int> slots;
    if (magnifyStep < 0) {
        for (int i = 0; i < SegmentEnvelopeData::kSlots; ++i)
            if (data->isActive(i)) slots.push_back(i);
    } else {
        // The magnifier draws the enlarged slot and the slots at the same position in the groups
        // before and after it: step 8 gives 4, 8 and 12. The enlarged slot is drawn even when
        // inactive, the neighbours only when active.
        for (int i : {magnifyStep - 4, magnifyStep, magnifyStep + 4})
            if (i == magnifyStep || data->isActive(i)) slots.push_back(i);
    }
    for (int i : slots) {
        const AM_Rect r = segmentRect(i);
        if (!meets(r, bounds)) continue;
        if (colours[kSeglineLeft]) {
            context.setColour(colours[kSeglineLeft]);
            context.drawLine({r.x + 0.5f, r.y}, {r.x + 0.5f, r.y + r.height}, 1);
        }
        if (colours[kSeglineRight]) {
            context.setColour(colours[kSeglineRight]);
            context.drawLine({r.x + r.width - 0.5f, r.y}, {r.x + r.width - 0.5f, r.y + r.height}, 1);
        }
        // Hovering highlights a segment only while the pointer is on none of its tools; there the
        // tool's own colour shows the hover instead.
        const bool selected = i == selectedSegment ||
                              (switches.hoverHighlight && hoveredTool == kNoTool && i == hoveredSegment);
        // Without a colour for the selected line the normal one is used. If that is missing too,
        // the segment keeps its edge lines but gets no curve.
        AM_Colour* line = selected && colours[kLineSelected] ? colours[kLineSelected] : colours[kLine];
        if (!line) continue;
        std::vector<AM_BezierSegment> path = data->curve(i);
        // Maps the unit curve into the segment, in a local copy of the path. Value 1 lands one
        // pixel below the top and value 0 one pixel above the bottom (1 and 63 at height 64),
        // which leaves room for the stroke of width 2.
        for (AM_BezierSegment& s : path) {
            auto mapX = [&](float u) { return r.x + r.width * u; };
            auto mapY = [&](float v) { return r.y + r.height - 1 - (r.height - 2) * v; };
            s = {mapX(s.x0), mapY(s.y0), mapX(s.x1), mapY(s.y1),
                 mapX(s.x2), mapY(s.y2), mapX(s.x3), mapY(s.y3)};
        }
        // Must follow the mapping, because the outline is in view coordinates.
        if (hexagonClip > 0) clipToOutline(path, clip);
        context.setColour(line);
        context.strokeCurveClipped(path, 2, false);
    }

    const int hs = hoveredSegment;
    // In a magnifier only the enlarged segment shows tools, matching mouseDown, where a press on
    // another segment just selects it.
    if (hs >= 0 && data->isActive(hs) && (magnifyStep < 0 || hs == magnifyStep)) {
        const AM_Rect r = segmentRect(hs);
        // The result may be null when no tool colour is set; the tool is then left out but can
        // still be hit.
        auto toolColour = [&](int tool) {
            return hoveredTool == tool && colours[kToolSelected] ? colours[kToolSelected] : colours[kTool];
        };
        if (switches.levelHandles) {
            for (int side = 0; side < 2; ++side) {
                AM_Colour* c = toolColour(side == 0 ? kStartLevel : kEndLevel);
                if (!c) continue;
                const float level = side == 0 ? data->startLevel[hs] : data->endLevel[hs];
                // Same position as in hitTestTool, without its tolerance.
                const float yb = r.y + (r.height - handleHeight) * (1 - level);
                const float ex = side == 0 ? r.x : r.x + r.width, dir = side == 0 ? 1.0f : -1.0f;
                // A tag whose tip touches the segment's edge at the exact level, while its body is
                // shifted to stay inside the segment. At height 64 and level 0.5 the tip is at 32
                // and the body spans 27 to 37. dir mirrors the shape for the right edge.
                const AM_Point tag[5] = {{ex, r.y + r.height * (1 - level)},
                                         {ex + dir * handleHeight, yb + handleHeight},
                                         {ex + dir * handleWidth, yb + handleHeight},
                                         {ex + dir * handleWidth, yb},
                                         {ex + dir * handleHeight, yb}};
                context.setColour(c);
                context.fillPolygon(tag, 5, nullptr);
            }
        }
        if (switches.shapeTools) {
            // The same layout as in hitTestTool; if one changes, the other must follow or clicks
            // will miss the drawn squares.
            const float t = toolSize, q = (r.height - 3 * t) / 4, tx = r.x + (r.width - t) / 2;
            for (int k = 0; k < 3; ++k) {
                AM_Colour* c = toolColour(kTypeTool + k);
                if (!c) continue;
                context.setColour(c);
                context.fillRect({tx, r.y + static_cast<float>(k + 1) * q + static_cast<float>(k) * t, t, t});
            }
        }
    }
    if (viewMan && viewMan->isEditMode() && hexagonClip > 0 && clip.size() > 2) {
        context.setColourHex(kEditOutlineColour);
        context.strokePolyline(clip.data(), static_cast<int>(clip.size()), 2, true);
    }
    context.popClipRect();
}
