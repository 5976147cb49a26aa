// The controllers' shared press dispatch, drag and release, grid snapping, palette codes and hover help.
#include "splineedit/UNO_CurveController.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Context.h"
#include "guibase/AM_IViewMan.h"
#include "splineedit/UNO_ToolCode.h"

#include <algorithm>
#include <cmath>

AM_Colour* UNO_curveColourOf(AM_IViewMan* viewMan, const CurveColourSet* set, int slot, const char* name) {
    // A null entry counts as no colour, so a partly filled set still falls back to the name, and
    // the range check keeps a slot outside the set from indexing it.
    if (set && slot >= 0 && slot < kColourSlotCount && (*set)[static_cast<std::size_t>(slot)])
        return (*set)[static_cast<std::size_t>(slot)];
    return viewMan ? viewMan->findColour(name) : nullptr;
}

using UnoSpline::Vec2;

int UNO_Curve_BaseController::sortAndMarkSegments(UnoSpline::Array& curve) {
    // Segment marks sit on the point that starts the segment, so the points must be in their final
    // order before marking.
    curve.sortPoints(1);
    return curve.markSelectedSegments();
}

// The press handlers call this once the selection is settled and before the tool's own mouseDown.
// The snapshot therefore holds the press's selection but none of the tool's edits, which is the
// state mouseDrag goes back to.
void UNO_Curve_BaseController::makeCurrent(Abstract_UNO_Edit* tool, CurveViewMapping& mapping) {
    currentTool = tool;
    tool->curve = mapping.curve;
    if (tool->restoresSnapshot() && mapping.curve) snapshot->copyFrom(*mapping.curve);
}

// Gives the raw position back when there is no grid, no mapping with a curve or both snap axes are
// off. It reads currentMapping, so that must be set first, as mouseDown does.
Vec2 UNO_Curve_BaseController::snapped(Vec2 raw) const {
    if (!(snapX || snapY) || !grid || !currentMapping || !currentMapping->curve) return raw;
    const Vec2 candidate = grid->snap(raw, snapX, snapY);
    // Distances are compared in pixels so that the grid captures equally at any zoom. With the 5
    // pixel limit, a candidate 4 pixels away in x and 7 in y gives its x, while y stays raw.
    const Vec2 rawOnScreen = currentMapping->toScreen(raw),
               candidateOnScreen = currentMapping->toScreen(candidate);
    Vec2 out = raw;
    if (snapX && std::fabs(candidateOnScreen.x - rawOnScreen.x) <= kSnapPixels) out.x = candidate.x;
    if (snapY && std::fabs(candidateOnScreen.y - rawOnScreen.y) <= kSnapPixels) out.y = candidate.y;
    return out;
}

// Remembers where the context press fell and what it hit, for a function code chosen afterwards.
// The hit is kept apart from pressHit, which mouseUp clears. It adds no codes and returns false.
bool UNO_Curve_BaseController::contextPress(Vec2 point, std::vector<int>&) {
    pressX = point.x, pressY = point.y;
    ToolBinding binding;
    CurveViewMapping* mapping = activeMapping(point, binding);
    contextHit = mapping ? mapping->hitTest(point) : CurveHit{};
    if (mapping) currentMapping = mapping;
    return false;
}

// Returns true when a tool has taken the press. The refusing paths set currentTool to null, so the
// drags and the release that follow do nothing to the curve.
bool UNO_Curve_BaseController::mouseDown(Vec2 point, bool addToSelection, bool rightButton) {
    pressX = point.x, pressY = point.y;
    segmentHighlighted = false;
    ToolBinding binding;
    currentMapping = activeMapping(point, binding);
    if (!currentMapping || !currentMapping->curve) {
        currentTool = nullptr;
        return false;
    }
    CurveViewMapping& m = *currentMapping;
    UnoSpline::Array& curve = *m.curve;
    pressHit = m.hitTest(point);
    sortAndMarkSegments(curve);
    // An area starting at x 100 and 300 wide takes presses from 80 to 420, so points lying on its
    // edge can be grabbed from just outside.
    if (point.x < m.x - kPressMargin || point.x > m.x + m.width + kPressMargin ||
        point.y < m.y - kPressMargin || point.y > m.y + m.height + kPressMargin) {
        currentTool = nullptr;
        return false;
    }
    const Vec2 raw = m.toCurve(point);
    const Vec2 snap = snapped(raw);
    // Each tool decides whether its press lands on the grid. Handle and morph vector presses below
    // bypass this and take the raw position.
    auto pressPosition = [&](Abstract_UNO_Edit* tool) { return tool->snapsOnPress() ? snap : raw; };

    if (binding.handleTool && pressHit.handleHit) {
        makeCurrent(binding.handleTool, m);
        binding.handleTool->setHandle(pressHit.handlePoint, pressHit.handleSide);
        binding.handleTool->mouseDown(raw);
        return true;
    }
    if (binding.morphVectorTool && !rightButton) {
        // Without a hit on a vector, the point under the pointer stands in for it. An index
        // outside the curve falls through to the cases below.
        const int index = pressHit.morphVectorHit ? pressHit.morphVectorPoint : pressHit.pointIndex;
        if (index >= 0 && index < curve.numPoints) {
            const UnoSpline::Point& p = curve.points[index];
            // A refused press leaves no tool current, so no drag reaches the last gesture's tool.
            if (p.has(UnoSpline::First) || p.has(UnoSpline::Last)) {
                currentTool = nullptr;
                return false;
            }
            makeCurrent(binding.morphVectorTool, m);
            binding.morphVectorTool->setHandle(index, 2);
            binding.morphVectorTool->mouseDown(raw);
            return true;
        }
    }
    if (binding.pointTool && pressHit.pointHit && pressHit.pointIndex < curve.numPoints) {
        const int h = pressHit.pointIndex;
        const bool selected = curve.points[h].has(UnoSpline::Selected);
        // An adding press on a selected point takes it out of the selection and starts no gesture.
        if (selected && addToSelection) {
            curve.setSelected(h, false);
            currentTool = nullptr;
            return false;
        }
        // A press on a point that is already selected leaves the other selected points alone, so
        // the group can be dragged together.
        if (!selected && !addToSelection) UNO_Selection::deselectAll(curve);
        curve.setSelected(h, true);
        makeCurrent(binding.pointTool, m);
        binding.pointTool->setPoint(h);
        binding.pointTool->mouseDown(pressPosition(binding.pointTool));
        return true;
    }
    // A segment press does not touch the selection here; the tool receives both end points and the
    // position between them.
    if (binding.segmentTool && pressHit.segmentHit) {
        makeCurrent(binding.segmentTool, m);
        binding.segmentTool->setSegment(pressHit.segmentStart, pressHit.segmentEnd, pressHit.segmentT);
        binding.segmentTool->mouseDown(pressPosition(binding.segmentTool));
        segmentHighlighted = true;
        return true;
    }
    if (binding.backgroundTool) {
        if (!addToSelection) UNO_Selection::deselectAll(curve);
        makeCurrent(binding.backgroundTool, m);
        binding.backgroundTool->mouseDown(pressPosition(binding.backgroundTool));
        return true;
    }
    currentTool = nullptr;
    return false;
}

// Pins a locked axis to its press coordinate and zeroes its travel, so tools working from either
// one stay on the axis. After a press at x 120 with allowX off, a pointer at 150 is reported as
// 120 with dx 0. Callers must have checked currentTool; dx and dy may be null.
Vec2 UNO_Curve_BaseController::constrained(Vec2 point, float* dx, float* dy) const {
    if (!currentTool->obeysAxisConstraint()) return point;
    if (!allowX) {
        point.x = pressX;
        if (dx) *dx = 0;
    }
    if (!allowY) {
        point.y = pressY;
        if (dy) *dy = 0;
    }
    return point;
}

void UNO_Curve_BaseController::mouseDrag(Vec2 point, float dx, float dy) {
    if (!currentTool || !currentMapping || !currentMapping->curve) return;
    point = constrained(point, &dx, &dy);
    UnoSpline::Array& curve = *currentMapping->curve;
    // The position and travel count from the press, so a restoring tool must start from the press
    // state each time. Otherwise moves of 10 and then 12 pixels would add up to 22 instead of
    // ending at 12.
    if (currentTool->restoresSnapshot()) curve.copyFrom(*snapshot);
    const Vec2 raw = currentMapping->toCurve(point);
    const bool snaps = currentTool->snapsOnPress() || currentTool->snapsOnDrag();
    currentTool->mouseDrag(snaps ? snapped(raw) : raw);
    currentTool->dragDelta(dx, dy);
    curve.sanitize();
}

void UNO_Curve_BaseController::mouseUp(Vec2 point, bool dragged) {
    if (currentTool && currentMapping && currentMapping->curve) {
        UnoSpline::Array& curve = *currentMapping->curve;
        // A press without a drag is first offered as a click; mouseUp reaches the tool only if it
        // declines or a drag took place. currentTool stays set afterwards.
        if (!dragged && currentTool->click()) {
            curve.sanitize();
        } else {
            currentTool->mouseUp(currentMapping->toCurve(constrained(point, nullptr, nullptr)));
            curve.sanitize();
        }
    }
    pressHit.clear();
}

// Hands the remembered context hit to a function tool. If both a morph vector and a handle were
// hit, the vector is passed. The curve is null when there is no mapping.
void UNO_Curve_BaseController::prepareFunctionTool(UNO_Function_Tool& tool) {
    tool.curve = currentMapping ? currentMapping->curve : nullptr;
    tool.setPoint(contextHit.pointIndex);
    tool.setSegment(contextHit.segmentStart, contextHit.segmentEnd, contextHit.segmentT);
    if (contextHit.morphVectorHit)
        tool.setHandle(contextHit.morphVectorPoint, 2);
    else if (contextHit.handleHit)
        tool.setHandle(contextHit.handlePoint, contextHit.handleSide);
}

bool UNO_Curve_BaseController::selectCode(int code, int value) {
    // Codes beyond the tool range are accepted without effect.
    if (code > ToolCode::kLastCode) return true;
    if (bindings.count(code)) {
        if (value != 0) currentCodeValue = code;
        // These flags drive constrained: MoveX leaves x free and pins y to the press. Other bound
        // codes keep the flags as they were.
        if (code == ToolCode::MoveXY) allowX = allowY = true;
        if (code == ToolCode::MoveX) allowX = true, allowY = false;
        if (code == ToolCode::MoveY) allowX = false, allowY = true;
    }
    auto f = functionTools.find(code);
    if (f != functionTools.end() && value != 0) {
        // A function can be chosen before any press has set a mapping, so one is looked up at the
        // last press position. The binding is required by the call but not used.
        if (!currentMapping) {
            ToolBinding unused;
            currentMapping = activeMapping({pressX, pressY}, unused);
        }
        prepareFunctionTool(*f->second);
        if (currentMapping && currentMapping->curve)
            f->second->mouseDown(currentMapping->toCurve({pressX, pressY}));
    }
    return true;
}

// With apply set, a bound code is selected, whereas a function tool is just loaded with the
// context hit and asked whether it is enabled; running it is left to selectCode. With apply 0
// nothing changes and the answer is true.
bool UNO_Curve_BaseController::prepareCode(int code, int apply) {
    if (bindings.count(code)) {
        if (apply) selectCode(code, apply);
        return true;
    }
    auto f = functionTools.find(code);
    if (f != functionTools.end() && apply) {
        if (!currentMapping) {
            ToolBinding unused;
            currentMapping = activeMapping({pressX, pressY}, unused);
        }
        prepareFunctionTool(*f->second);
        return f->second->isEnabled();
    }
    return true;
}

void UNO_Curve_BaseController::updatePaletteStates(std::vector<CurvePaletteItem>& items) {
    for (CurvePaletteItem& item : items) {
        if (item.identifier > ToolCode::kLastCode) continue;
        // Bound codes show as tools with the current one checked, function codes as push commands.
        // A code found in neither map keeps the state it came with.
        if (bindings.count(item.identifier)) {
            item.enabled = item.selectable = true;
            item.push = false;
            item.checked = item.identifier == currentCodeValue;
        } else if (functionTools.count(item.identifier)) {
            item.enabled = item.push = true;
            item.selectable = item.checked = false;
        }
    }
}

// Tests the targets in the same order as mouseDown, without setting currentMapping or currentTool
// itself. The returned list is a member that the next call clears.
const std::vector<HelpEntry>& UNO_Curve_BaseController::collectHelp(Vec2 point) {
    helpEntries.clear();
    ToolBinding b;
    CurveViewMapping* mapping = activeMapping(point, b);
    if (!mapping) return helpEntries;
    const CurveHit hit = mapping->hitTest(point);
    Abstract_UNO_Edit* tool = nullptr;
    int kind = 0, action = 0;
    if (b.handleTool && hit.handleHit)
        tool = b.handleTool, kind = kHitHandle, action = 9;
    else if (b.morphVectorTool && hit.morphVectorHit)
        tool = b.morphVectorTool, kind = kHitMorphVector, action = 10;
    else if (b.pointTool && hit.pointHit)
        tool = b.pointTool, kind = kHitPoint, action = 7;
    else if (b.segmentTool && hit.segmentHit)
        tool = b.segmentTool, kind = kHitSegment, action = 8;
    else if (b.backgroundTool)
        tool = b.backgroundTool, kind = kHitEmpty, action = 13;
    if (!tool) return helpEntries;
    std::string cursor;
    if (const char* text = tool->getHelp(kind, cursor)) helpEntries.push_back({text, action, cursor});
    return helpEntries;
}

void UNO_Curve_BaseController::paintOverlay(AM_Context& context) const {
    UnoSpline::Box r;
    if (!currentTool || !currentMapping || !currentMapping->curve || !currentTool->overlayRect(r)) return;
    // The two corners can swap order on screen, depending on how the axes run, so the rectangle is
    // rebuilt from minimum and absolute size.
    const Vec2 a = currentMapping->toScreen({r.x, r.y}),
               b = currentMapping->toScreen({r.x + r.width, r.y + r.height});
    context.setColourHex(kOverlayColour);
    context.fillRect({std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)});
}
