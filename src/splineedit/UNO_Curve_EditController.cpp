// The curve editor's edit mode: the edit curve and its guides, the tools it registers, the context
// menu codes, painting and the function codes it runs.
#include "splineedit/UNO_Curve_EditController.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_View_SVG.h"
#include "guibase/AM_IViewMan.h"
#include "presetfile/AM_FileKind.h"
#include "spline/UnoSplineSvgWriter.h"
#include "splineedit/UNO_CurveFunctions.h"
#include "splineedit/UNO_ToolCode.h"

using UnoSpline::Array;
using UnoSpline::Vec2;

namespace {

// Holds the state of the edit mode and turns it into tool bindings, menu codes, palette checks and
// drawing. The first attach registers the tools; selectCode then changes the guide, snap and
// handle state that activeMapping, paint and updatePaletteStates work from. Two flags steer the
// guides: guideChosen shows a guide as the other curve, and guideActive in addition makes it the
// one being edited. The guide operations look up the other curve when they run, so they follow the
// latest choice.
AM_Colour* colourOf(AM_IViewMan* viewMan, const CurveColourSet* set, int slot, const char* name) {
    return UNO_curveColourOf(viewMan, set, slot, name);
}

} // namespace

void UNO_Curve_EditController::attach(AM_IViewMan* manager, const CurveColourSet* set) {
    viewMan = manager;
    normalColour = colourOf(manager, set, kColourLine, "green");
    guideColours[0] = colourOf(manager, set, kColourGuideCurve1, "blue");
    guideColours[1] = colourOf(manager, set, kColourGuideCurve2, "yellow");
    guideColours[2] = colourOf(manager, set, kColourGuideCurve3, "red");
    AM_Colour* const selectedSegment = colourOf(manager, set, kColourLineSelect, "orange");
    CurvePainter& p = mainPainter;
    // The guide colours must be filled in before this line. Testing the guide state keeps the
    // active guide's colour when attach runs again with another colour set.
    p.segmentColour = guideActive && guideChosen ? guideColours[guideIndex] : normalColour;
    p.selectedSegmentColour = selectedSegment;
    p.currentSegmentColour = colourOf(manager, set, kColourLineHilite, "white");
    p.lineWidth = lineWidth;
    p.pointColour = colourOf(manager, set, kColourDot, "green");
    p.spareColour = selectedSegment;
    p.selectedPointColour = colourOf(manager, set, kColourDotSelect, "orange");
    p.handleColour = colourOf(manager, set, kColourKnots, "trans white");
    p.gridColour = colourOf(manager, set, kColourGrid, "grey");
    p.pointRadius = pointRadius;
    p.showPoints = p.showSelection = true;
    p.showHandles = showHandles;
    AM_Colour* const companion = colourOf(manager, set, kColourLineShadow, "grey");
    CurvePainter& q = companionPainter;
    // One colour everywhere and no selection display make the companion a plain shadow, whatever
    // is selected in it.
    q.segmentColour = q.selectedSegmentColour = q.currentSegmentColour = q.pointColour = q.spareColour =
        companion;
    q.selectedPointColour = q.handleColour = q.gridColour = companion;
    q.lineWidth = 2.0f, q.pointRadius = 3.0f;
    q.showPoints = q.showSelection = q.showHandles = false;
    // Colours are refreshed on each attach, but tools are registered once, so a later attach keeps
    // the selected tool and the segment tool chosen through CurvatureSelect.
    if (!initialised) {
        registerTools();
        selectCode(ToolCode::ArrowTool, 1);
        initialised = true;
    }
}

// While a guide is active the other curve is the edit curve, otherwise it is the guide. The result
// is also nullptr when both are the same array, so an operation does not read and write one curve
// at once.
Array* UNO_Curve_EditController::companionOf(const Array& current) {
    if (!guideChosen) return nullptr;
    Array* other = guideActive ? editMapping.curve : companionMapping.curve;
    return other == &current ? nullptr : other;
}

// Fills the tables that map a code to its tools. The bindings hold plain pointers to this
// controller's own tool members and to those of standardTools, so both must outlive the tables.
// Without standardTools the shared point, rectangle and point-to-point entries are null.
void UNO_Curve_EditController::registerTools() {
    namespace TC = ToolCode;
    namespace F = UNO_CurveFunctions;
    Abstract_UNO_Edit* point = standardTools ? &standardTools->pointTool : nullptr;
    Abstract_UNO_Edit* rect = standardTools ? &standardTools->selectionRectangle : nullptr;
    Abstract_UNO_Edit* p2p = standardTools ? &standardTools->pointToPoint : nullptr;
    bindings[TC::Select] = {p2p, nullptr, rect};
    bindings[TC::HSelect] = {p2p, nullptr, rect};
    // The three move codes share one binding; nothing in it tells the axes apart.
    for (int code : {TC::MoveXY, TC::MoveX, TC::MoveY})
        bindings[code] = {point, nullptr, rect};
    bindings[TC::ArrowTool] = {point, &lTool, rect};
    bindings[TC::AddPoints] = {point, &cutTool, &addTool};
    bindings[TC::Paint] = {&paintTool, nullptr, &paintTool};
    bindings[TC::L] = {point, &lTool, rect};
    bindings[TC::S] = {point, &sTool, rect};
    bindings[TC::Lsharp] = {point, &lSharpTool, rect};
    bindings[TC::Lpointy] = {point, &lPointyTool, rect};
    bindings[TC::Ssharp] = {point, &sSharpTool, rect};
    bindings[TC::Scale] = {&scaleTool, nullptr, rect};
    bindings[TC::Warp] = {&warpTool, &warpTool, rect};
    bindings[TC::Multiply] = {&multiplyTool, &multiplyTool, rect};
    bindings[TC::Rotate] = {&rotateTool, &rotateTool, rect};
    bindings[TC::PointSplit] = {&splitTool, nullptr, rect};

    // Stores one action under its code and replaces an earlier one with the same code. Leaving out
    // the last argument passes an empty test.
    auto add = [&](int code, int mode, UNO_Function_Tool::Action action, UNO_Function_Tool::Test test = {}) {
        functionTools[code] = std::make_unique<UNO_Function_Tool>(mode, std::move(action), std::move(test));
    };
    add(TC::SelectAll, 0, F::selectAll);
    add(TC::InvertSelection, 0, F::invertSelection);
    add(TC::Delete, 1, F::deleteSelected);
    add(TC::FlipY, 1, F::flipY);
    add(TC::FlipX, 2, F::flipX);
    add(TC::SelectSimilar, 0, F::selectSimilar);
    add(TC::ExpandSelectionLeft, 0, F::expandSelectionLeft);
    add(TC::ExpandSelectionRight, 0, F::expandSelectionRight);
    add(TC::MoveSelectionLeft, 0, F::moveSelectionLeft);
    add(TC::MoveSelectionRight, 0, F::moveSelectionRight);
    add(TC::SinOMatic, 0, F::sinOMatic);
    add(TC::CleanUp, 0, F::cleanUp);
    add(TC::LineUp, 0, F::lineUp);
    add(TC::DistributeX, 0, F::distributeX);
    add(TC::Simplify, 0, F::simplify);
    // The lambda captures the controller, not the clipboard, so the clipboard may be set after
    // registration. Without one the text is still logged.
    add(TC::Copy, 0, [this](Array& c) {
        AM_printMessage("Copy!");
        const std::string text = c.toText(true);
        // The text goes in as an argument, not as the format, so a percent sign in it is printed
        // as it is.
        AM_printMessage("%s", text.c_str());
        if (clipboard) clipboard->copy(AM_FileKind::TqmScript, text);
    });
    add(TC::CopySVG, 0, [this](Array& c) {
        AM_printMessage("Copy SVG!");
        const std::string svg = AM_writeBezierCurveSvg(c, 36, 7.0, true);
        AM_printMessage("%s", svg.c_str());
        if (clipboard) clipboard->copy(AM_FileKind::SvgImage, svg);
    });
    add(
        TC::Paste, 0,
        [this](Array& c) {
            AM_printMessage("Paste!");
            if (!clipboard) return;
            if (const UnoSpline::ClipboardEntries* content = clipboard->pasteContent())
                UnoSpline::pasteCurve(*content, c, AM_loadBezierCurvesFromSvg);
        },
        [this](Array&) {
            // The test asks the clipboard afresh and holds only if at least one entry can be
            // pasted. The action fetches the content again and checks it itself, since it may have
            // changed in between.
            AM_printMessage("Paste!");
            const UnoSpline::ClipboardEntries* content = clipboard ? clipboard->pasteContent() : nullptr;
            return content && UnoSpline::countPasteableEntries(*content) > 0;
        });
    using Guided = void (*)(const Array&, Array&);
    auto guided = [&](int code, Guided f) {
        // The function pointer is captured by value because the action runs long after guided has
        // returned. The curve passed in is only read; the one from companionOf is changed, and
        // without one nothing happens.
        add(code, 0, [this, f](Array& c) {
            if (Array* other = companionOf(c)) f(c, *other);
        });
    };
    guided(TC::MaxTo, F::maxTo);
    guided(TC::MinTo, F::minTo);
    guided(TC::ScaleBelow, F::scaleBelow);
    guided(TC::ScaleAbove, F::scaleAbove);
    guided(TC::PrintTo, F::printTo);
    guided(TC::CutAbove, F::cutAbove);
    guided(TC::CutBelow, F::cutBelow);
}

// Both mappings get the same area and range, so the guide and the edit curve lie over each other
// at one scale. Only the edit curve is replaced; the companion keeps the guide picked in
// selectCode.
void UNO_Curve_EditController::setView(const AM_Rect& area, Array* curve, Array*, float rangeLow,
                                       float rangeHigh) {
    for (CurveViewMapping* m : {&editMapping, &companionMapping}) {
        m->x = area.x, m->y = area.y, m->width = area.width, m->height = area.height;
        m->rangeLow = rangeLow, m->rangeHigh = rangeHigh;
    }
    editMapping.curve = curve;
}

CurveViewMapping* UNO_Curve_EditController::activeMapping(Vec2, ToolBinding& binding) {
    // A code without a binding leaves the caller's binding as it was, apart from the handle tool.
    auto it = bindings.find(currentCodeValue);
    if (it != bindings.end()) binding = it->second;
    // This must follow the copy above, which would overwrite it. Hidden handles get no tool, so
    // they cannot be picked through this binding.
    binding.handleTool = showHandles ? &handleTool : nullptr;
    return guideActive && guideChosen ? &companionMapping : &editMapping;
}

bool UNO_Curve_EditController::contextPress(Vec2 point, std::vector<int>& codes) {
    UNO_Curve_BaseController::contextPress(point, codes);
    Array* current = currentCurve();
    // The current curve is the guide while one is active, so the sorting and the selection count
    // below apply to that guide and not to the edit curve.
    if (current) sortAndMarkSegments(*current);
    namespace TC = ToolCode;
    // The guide operations need a second curve, so they are offered only while a guide is chosen.
    // The first code depends on which of the two is being edited.
    if (guideChosen)
        codes.insert(codes.end(),
                     {guideActive ? TC::GuideToCurve : TC::CurveToGuide, TC::MaxTo, TC::MinTo, TC::ScaleBelow,
                      TC::ScaleAbove, TC::CutAbove, TC::CutBelow, TC::PrintTo, TC::Spacer});
    codes.insert(codes.end(),
                 {TC::Copy, TC::CopySVG, TC::Paste, TC::Spacer, TC::FlipX, TC::FlipY, TC::Simplify,
                  TC::SinOMatic, TC::LineUp, TC::DistributeX, TC::CleanUp, TC::Spacer, TC::SelectAll});
    // These codes act on a selection and appear only when at least one point is selected;
    // SelectAll above is offered without one.
    if (current && UNO_Selection::selectedCount(*current) > 0)
        codes.insert(codes.end(), {TC::SelectSimilar, TC::InvertSelection, TC::Spacer, TC::MoveSelectionLeft,
                                   TC::MoveSelectionRight, TC::ExpandSelectionLeft, TC::ExpandSelectionRight,
                                   TC::Spacer, TC::Delete});
    return true;
}

// Later drawing covers earlier drawing: the companion goes underneath, then grid, segments and
// points of the current curve, and the overlay on top.
void UNO_Curve_EditController::paint(AM_Context& context) {
    CurveViewMapping& current = guideActive && guideChosen ? companionMapping : editMapping;
    if (guideChosen) {
        CurveViewMapping& other = guideActive ? editMapping : companionMapping;
        companionPainter.drawSegments(context, other, -1, -1);
    }
    mainPainter.drawGrid(context, current, grid);
    // Without a highlighted segment both indices are -1. Segment indices start at 0, so
    // drawSegments then finds no match.
    const bool highlight = segmentHighlighted && pressHit.segmentHit;
    mainPainter.drawSegments(context, current, highlight ? pressHit.segmentStart : -1,
                             highlight ? pressHit.segmentEnd : -1);
    mainPainter.drawPoints(context, current);
    paintOverlay(context);
}

bool UNO_Curve_EditController::selectCode(int code, int value) {
    UNO_Curve_BaseController::selectCode(code, value);
    namespace TC = ToolCode;
    const bool on = value > 0;
    switch (code) {
    case TC::GridSnapXY:
        snapX = snapY = on;
        break;
    // Selecting one axis switches the other off, so a value of 0 here leaves both off.
    case TC::GridSnapX:
        snapX = on, snapY = false;
        break;
    case TC::GridSnapY:
        snapX = false, snapY = on;
        break;
    case TC::GuidesOff:
        mainPainter.segmentColour = normalColour;
        guideChosen = guideActive = false;
        break;
    case TC::Guide1:
    case TC::Guide2:
    case TC::Guide3: {
        // The index relies on the three guide codes being consecutive: Guide2 gives 1 and picks
        // guides[1]. A value above 0 edits that guide, while 0 only shows it beside the edit
        // curve. An absent or null guide leaves the earlier choice in place.
        const int i = code - TC::Guide1;
        if (static_cast<int>(guides.size()) > i && guides[i]) {
            companionMapping.curve = guides[i];
            guideIndex = i;
            guideActive = on;
            guideChosen = true;
        }
        mainPainter.segmentColour = guideActive ? guideColours[guideIndex] : normalColour;
        break;
    }
    case TC::Handles:
        showHandles = on;
        mainPainter.showHandles = on;
        break;
    case TC::CurvatureSelect: {
        // The value is an index into this table, so its order is part of the code's meaning. Only
        // the arrow tool's binding changes: 0 gives the L tool it was registered with, 3 the
        // Lsharp tool, and values outside 0 to 4 are ignored.
        Abstract_UNO_Edit* const tools[5] = {&lTool, &sTool, &lPointyTool, &lSharpTool, &sSharpTool};
        auto it = bindings.find(TC::ArrowTool);
        if (value >= 0 && value <= 4 && it != bindings.end()) it->second.segmentTool = tools[value];
        break;
    }
    case TC::CloseShapeLeft:
    case TC::CloseShapeRight:
        if (Array* c = editMapping.curve) {
            const std::uint32_t mine =
                code == TC::CloseShapeLeft ? UnoSpline::CloseShapeLeft : UnoSpline::CloseShapeRight;
            const std::uint32_t other =
                mine == UnoSpline::CloseShapeLeft ? UnoSpline::CloseShapeRight : UnoSpline::CloseShapeLeft;
            // At most one side stays set: switching left on also clears right, and switching
            // either off clears both. The flags belong to the edit curve even while a guide is
            // active.
            c->curveFlags = on ? ((c->curveFlags | mine) & ~other) : (c->curveFlags & ~mine & ~other);
        }
        break;
    default:
        break;
    }
    return true;
}

// Runs after the base version and overrides its result for the codes listed here; items with other
// codes keep what the base gave them.
void UNO_Curve_EditController::updatePaletteStates(std::vector<CurvePaletteItem>& items) {
    UNO_Curve_BaseController::updatePaletteStates(items);
    namespace TC = ToolCode;
    const Array* edit = editMapping.curve;
    for (CurvePaletteItem& item : items) {
        const int code = item.identifier;
        bool known = true;
        bool checked = false;
        switch (code) {
        case TC::GridSnapXY:
            checked = snapX && snapY;
            break;
        case TC::GridSnapX:
            checked = snapX && !snapY;
            break;
        case TC::GridSnapY:
            checked = snapY && !snapX;
            break;
        case TC::GX:
        case TC::GY:
            item.enabled = true;
            // This continues the loop over the items, not the switch, so the checked and
            // selectable states stay untouched.
            continue;
        case TC::GuidesOff:
            checked = guideChosen;
            break;
        case TC::Guide1:
        case TC::Guide2:
        case TC::Guide3:
            // A guide that is shown but not edited stays unchecked, because guideActive is false
            // then.
            checked = guideActive && guideIndex == code - TC::Guide1;
            break;
        case TC::Handles:
            checked = showHandles;
            break;
        case TC::CurvatureSelect:
            checked = currentCodeValue == TC::ArrowTool;
            break;
        case TC::CloseShapeLeft:
            checked = edit && (edit->curveFlags & UnoSpline::CloseShapeLeft);
            break;
        case TC::CloseShapeRight:
            checked = edit && (edit->curveFlags & UnoSpline::CloseShapeRight);
            break;
        default:
            known = false;
            break;
        }
        if (!known) continue;
        item.enabled = item.selectable = true;
        item.checked = checked;
    }
}
