// The curve editor's morph mode: source and target in two halves, picking and dragging their points,
// the morphed curve at the dragged amount, and the lines that pair the points.
#include "splineedit/UNO_Curve_MorphController.h"

#include "graphics/AM_Context.h"
#include "guibase/AM_IViewMan.h"
#include "splineedit/UNO_ToolCode.h"

#include <algorithm>
#include <cmath>

using UnoSpline::Array;
using UnoSpline::Vec2;

namespace {

// Shows a source curve above a target curve and, over them, the curve morphed between the two.
// setView places the three mappings and hands both curves to all the morph strategies; paint picks
// one by the source's morph type, matches the points and fills the result. The strategy in use is
// set only in paint, so updateMorph and drawInterconnects do nothing before the first paint with
// both curves. Morph type and easing are stored in the source curve, and the amount in the
// controller.
void paintAllIn(CurvePainter& p, AM_Colour* c) {
    p.segmentColour = p.selectedSegmentColour = p.currentSegmentColour = p.pointColour = p.spareColour = c;
    p.selectedPointColour = p.handleColour = c;
}

} // namespace

// Returns the address of a member, so the result is not null and belongs to the controller. Type 4
// and values outside 0 to 4 give peaksAndValleys.
UnoSpline::UNO_Morph* UNO_Curve_MorphController::strategyFor(int morphType) {
    switch (morphType) {
    case 0:
        return &crossfade;
    case 1:
        return &pointByPoint;
    case 2:
        return &closestX;
    case 3:
        return &closestXY;
    default:
        return &peaksAndValleys;
    }
}

void UNO_Curve_MorphController::attach(AM_IViewMan* manager, const CurveColourSet* set) {
    // The skin's set first: source and target as shadow curves, the result as the line with its
    // morph vectors; the named colours where the set has none.
    paintAllIn(sourcePainter, UNO_curveColourOf(manager, set, kColourLineShadow, "grey"));
    sourcePainter.lineWidth = 2.0f, sourcePainter.pointRadius = 3.0f;
    // This sets all the result colours at once, so the more specific colours for dots and morph
    // vectors must come after it.
    paintAllIn(resultPainter, UNO_curveColourOf(manager, set, kColourLine, "green"));
    resultPainter.pointColour = UNO_curveColourOf(manager, set, kColourDot, "green");
    resultPainter.spareColour = resultPainter.selectedPointColour =
        UNO_curveColourOf(manager, set, kColourMorphVectors, "green");
    resultPainter.lineWidth = 1.0f, resultPainter.pointRadius = 2.0f;
    AM_Colour* const grid = UNO_curveColourOf(manager, set, kColourGrid, "grey");
    for (CurvePainter* p : {&sourcePainter, &resultPainter}) {
        p->showPoints = p->showSelection = true;
        p->showHandles = false;
        p->gridColour = grid;
    }
    // Tools are bound on the first attach only. The bindings made here have a point tool, null
    // without standardTools, and MorphVector alone also gets the morph vector tool.
    if (!initialised) {
        Abstract_UNO_Edit* point = standardTools ? &standardTools->pointTool : nullptr;
        for (int code : {ToolCode::MoveXY, ToolCode::MoveX, ToolCode::MoveY, ToolCode::MorphVector})
            bindings[code].pointTool = point;
        bindings[ToolCode::MorphVector].morphVectorTool = &morphVectorTool;
        selectCode(ToolCode::MorphVector, 1);
        initialised = true;
    }
}

void UNO_Curve_MorphController::setView(const AM_Rect& area, Array* source, Array* target, float rangeLow,
                                        float rangeHigh) {
    // The selection is cleared in the caller's own curves; either may be null.
    for (Array* c : {source, target})
        if (c)
            for (int i = 0; i < c->numPoints; ++i)
                c->points[i].flags &= UnoSpline::kClearSelectionMask;
    // Each strategy receives the curves, not just the current one, so a later change of morph type
    // finds its strategy already set up.
    for (UnoSpline::UNO_Morph* m :
         {static_cast<UnoSpline::UNO_Morph*>(&crossfade), static_cast<UnoSpline::UNO_Morph*>(&pointByPoint),
          static_cast<UnoSpline::UNO_Morph*>(&closestXY), static_cast<UnoSpline::UNO_Morph*>(&closestX),
          static_cast<UnoSpline::UNO_Morph*>(&peaksAndValleys)})
        m->setCurvesAndMatch(source, target);
    // The halves are separated by a gap of 10. With a height of 210 at y 0, h is 100, the source
    // starts at 0, the target at 110, and the result at 55 for an amount of 0.5.
    const float h = area.height * 0.5f - 5.0f;
    auto place = [&](CurveViewMapping& m, float y, Array* curve) {
        m.x = area.x, m.y = y, m.width = area.width, m.height = h;
        m.rangeLow = rangeLow, m.rangeHigh = rangeHigh;
        m.curve = curve;
    };
    place(sourceMapping, area.y, source);
    place(targetMapping, area.y + h + 10.0f, target);
    place(resultMapping, area.y + (h + 10.0f) * amount, result.get());
    setGrid(nullptr);
}

CurveViewMapping* UNO_Curve_MorphController::activeMapping(Vec2 point, ToolBinding& binding) {
    ToolBinding bound;
    auto it = bindings.find(currentCodeValue);
    if (it != bindings.end()) bound = it->second;
    // The gap between the halves counts as source: in a layout with the target at 110, a press at
    // 105 still goes to the source.
    if (point.y < targetMapping.y) {
        binding = bound;
        return &sourceMapping;
    }
    // The target gets only the point tool, so morph vectors can be pulled from source points
    // alone.
    binding = ToolBinding{};
    binding.pointTool = bound.pointTool;
    return &targetMapping;
}

// Returns true whatever the base call returns, so a press that finds no tool is reported like any
// other, and a drag after it can change the amount.
bool UNO_Curve_MorphController::mouseDown(Vec2 point, bool addToSelection, bool rightButton) {
    UNO_Curve_BaseController::mouseDown(point, addToSelection, rightButton);
    return true;
}

void UNO_Curve_MorphController::mouseDrag(Vec2 point, float dx, float dy) {
    if (!currentTool) {
        // The amount comes from dy alone and does not add to the earlier value: 0.25 gives 0.75,
        // and -0.5 gives 1.5, which is clamped to 1.
        amount = std::clamp(1.0f - dy, 0.0f, 1.0f);
        return;
    }
    UNO_Curve_BaseController::mouseDrag(point, dx, dy);
}

void UNO_Curve_MorphController::updateMorph(float value) {
    // If no strategy is chosen or it is not ready, the result keeps its earlier points.
    if (current && current->isReady()) current->morph(value, *result);
}

void UNO_Curve_MorphController::drawInterconnects(AM_Context& context) {
    if (!current || !sourceMapping.curve || !targetMapping.curve) return;
    const Array& source = *sourceMapping.curve;
    const Array& target = *targetMapping.curve;
    context.setColourHex(kInterconnectColour);
    const bool straight = source.morphEaseIn == 0.0f && source.morphEaseOut == 0.0f;
    for (int k = 0; k < current->getNumInterConnects(); ++k) {
        const UnoSpline::InterConnect& ic = current->getInterConnect(k);
        // A pair with an index outside either curve is skipped, so no point beyond numPoints is
        // read.
        if (ic.sourceIndex < 0 || ic.sourceIndex >= source.numPoints || ic.targetIndex < 0 ||
            ic.targetIndex >= target.numPoints)
            continue;
        const Vec2 s = sourceMapping.toScreen(source.points[ic.sourceIndex].XY);
        const Vec2 t = targetMapping.toScreen(target.points[ic.targetIndex].XY);
        // Easing bends the line sideways, so without easing, or with both ends at the same x, a
        // single straight line is enough.
        if (straight || s.x == t.x) {
            context.drawLine({s.x, s.y}, {t.x, t.y}, 1.0f);
            continue;
        }
        // One point for every two units of horizontal distance: 40 gives 20, 2 is raised to 3 and
        // 200 is cut to 62. The lower limit also keeps n - 1 from being zero in the next line.
        const int n = std::clamp(static_cast<int>(std::fabs(s.x - t.x) * 0.5f), 3, 62);
        const float step = 1.0f / static_cast<float>(n - 1);
        // The target's height is taken as if it lay in the source half, so the loop can treat the
        // way between the halves and the change in height separately.
        const float targetInSource = sourceMapping.toScreen(target.points[ic.targetIndex].XY).y;
        std::vector<AM_Point> line(static_cast<std::size_t>(n));
        for (int j = 0; j < n; ++j) {
            const float e = current->easedAmount(static_cast<float>(j) * step);
            // The way down to the target half grows evenly, while x and the change in height
            // follow the easing. With halves 110 apart, s.y 20, targetInSource 60 and an eased
            // amount of 0.25 at the midpoint, y is 55 + 20 + 10 = 85.
            line[j] = {s.x + e * (t.x - s.x),
                       static_cast<float>(j) * step * (targetMapping.y - sourceMapping.y) + s.y +
                           e * (targetInSource - s.y)};
        }
        context.strokePolyline(line.data(), n, 1.0f, false);
    }
}

void UNO_Curve_MorphController::paint(AM_Context& context) {
    if (!sourceMapping.curve || !targetMapping.curve) return;
    current = strategyFor(sourceMapping.curve->morphType);
    // Matching runs on each paint because points may have been dragged since the last one. It has
    // to come before the connecting lines and the morph, which use the strategy.
    current->match();
    sourcePainter.drawSegments(context, sourceMapping, -1, -1);
    sourcePainter.drawSegments(context, targetMapping, -1, -1);
    drawInterconnects(context);
    sourcePainter.drawPoints(context, sourceMapping);
    sourcePainter.drawPoints(context, targetMapping);
    // The result is filled here, before its segments and points are drawn, so it shows the current
    // amount.
    updateMorph(amount);
    resultPainter.drawSegments(context, resultMapping, -1, -1);
    resultPainter.drawPoints(context, resultMapping);
    const Array& source = *sourceMapping.curve;
    for (int i = 0; i < source.numPoints; ++i) {
        const UnoSpline::Point& p = source.points[i];
        if (!p.has(UnoSpline::HasMorphVector)) continue;
        // MV goes through the same mapping as the point, so it is a position in curve coordinates
        // and not an offset from the point.
        const Vec2 a = sourceMapping.toScreen(p.XY), b = sourceMapping.toScreen(p.MV);
        context.setColour(resultPainter.spareColour);
        context.drawLine({a.x, a.y}, {b.x, b.y}, 1.0f);
        context.setColour(resultPainter.selectedPointColour);
        context.fillCircle({b.x, b.y}, resultPainter.pointRadius);
    }
}

bool UNO_Curve_MorphController::selectCode(int code, int value) {
    UNO_Curve_BaseController::selectCode(code, value);
    Array* source = sourceMapping.curve;
    // Without a source there is nowhere to store the settings, and only the base call has had an
    // effect.
    if (!source) return true;
    if (code == ToolCode::MorphType && value >= 0 && value <= 4) source->morphType = value;
    // Easing arrives in hundredths: 25 is stored as 0.25.
    if (code == ToolCode::MorphEaseOut) source->morphEaseOut = static_cast<float>(value) / 100.0f;
    if (code == ToolCode::MorphEaseIn) source->morphEaseIn = static_cast<float>(value) / 100.0f;
    return true;
}

void UNO_Curve_MorphController::updatePaletteStates(std::vector<CurvePaletteItem>& items) {
    UNO_Curve_BaseController::updatePaletteStates(items);
    const Array* source = sourceMapping.curve;
    if (!source) return;
    for (CurvePaletteItem& item : items) {
        if (item.identifier == ToolCode::MorphType) item.value = source->morphType;
        if (item.identifier == ToolCode::MorphEaseOut)
            item.value = static_cast<int>(std::lround(source->morphEaseOut * 100.0f));
        if (item.identifier == ToolCode::MorphEaseIn)
            item.value = static_cast<int>(std::lround(source->morphEaseIn * 100.0f));
    }
}
