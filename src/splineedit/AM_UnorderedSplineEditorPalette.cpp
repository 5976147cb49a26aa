// The curve editor's palette: its groups and items, their states by mode, the codes a click runs,
// the icons made from curves, and the periodic check of guides and shape files.
#include "splineedit/AM_UnorderedSplineEditor.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_View_SVG.h"
#include "guibase/AM_IViewMan.h"
#include "patching/AM_View_Palette.h"
#include "spline/UnoSplineSvgWriter.h"
#include "splineedit/UNO_Curve_EditController.h"
#include "splineedit/UNO_Curve_MorphController.h"
#include "splineedit/UNO_Shapes_EditController.h"
#include "splineedit/UNO_ToolCode.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

namespace TC = ToolCode;

// Group numbers stored in each row and copied to PaletteItem::group. They index
// kUnoPaletteGroupNames, so a new group must be placed at the same position in both lists.
enum UnoPaletteGroup : int32_t {
    kUnoGlobal,
    kUnoMain,
    kUnoGuides,
    kUnoShapes,
    kUnoOptions,
    kUnoTools,
    kUnoManipulate,
    kUnoActions,
    kUnoCopy,
    kUnoSelection,
    kUnoTransition,
    kUnoProperties
};
// One name per UnoPaletteGroup value, in the same order. The array has kGroupCount entries, so a
// group without a name here would leave a null pointer for buildPalette to copy into names.
const char* const kUnoPaletteGroupNames[AM_UnorderedSplineEditor::kGroupCount] = {
    "Global",     "Main",    "Guides", "Shapes",    "Options",    "Tools",
    "Manipulate", "Actions", "Copy",   "Selection", "Transition", "Properties"};

// Value names end with an empty string, so the last usable index here is 2, the maximum in the
// SqueezeTrimStop row. The order runs opposite to squeezeMode: value 0, "Squish", is mode 2, and
// value 2, "Keep Order", is mode 0.
constexpr char kUnoSqueezeNames[4][PaletteItem::kValueNameSize] = {"Squish", "Keep Shape", "Keep Order", ""};
// Five names for the values 0 to 4 of the CurvatureSelect row, then the empty end entry.
constexpr char kUnoCurvatureNames[6][PaletteItem::kValueNameSize] = {"L",      "S",      "Lpointy",
                                                                     "Lsharp", "Ssharp", ""};
constexpr char kUnoMorphTypeNames[6][PaletteItem::kValueNameSize] = {
    "Crossfade", "Point B yPoint", "Closest X", "Closest X & Y", "Peaks & Valleys", ""};

// One palette item in table form. The members after group have defaults, so a plain button needs
// four values and a slider or choice adds its range, start value and names. The name tables are
// pointed to, not copied, so they must have static lifetime.
struct UnoItemRow {
    int code;
    const char* label; // nullptr: the code's name
    int kind;
    int group;
    int minimum = 0, maximum = 0, value = 0;
    const char (*valueNames)[PaletteItem::kValueNameSize] = nullptr;
};

// The items in the order they are added.
std::vector<UnoItemRow> unoPaletteRows() {
    // The table is built in pieces because some stretches are runs of codes better added by a
    // loop. A row's place sets the order within items, while its group is a separate value, so
    // rows of one group need not be neighbours.
    std::vector<UnoItemRow> rows = {
        {TC::Listen, nullptr, 3, kUnoGlobal},
        {TC::Help, nullptr, 3, kUnoGlobal},
        {TC::Spacer, "----", 8, kUnoGlobal},
        {TC::Shapes, nullptr, 4, kUnoMain},
        {TC::Edit, nullptr, 4, kUnoMain},
        {TC::Morph, nullptr, 4, kUnoMain},
        {TC::PreviousCurve, nullptr, 4, kUnoMain},
        {TC::NextCurve, nullptr, 4, kUnoMain},
        {TC::GX, "Grid X", 7, kUnoGuides, 4, 32, 16},
        {TC::GY, "Grid Y", 7, kUnoGuides, 2, 24, 4},
        {TC::GridSnapXY, nullptr, 3, kUnoGuides},
        {TC::GridSnapX, nullptr, 3, kUnoGuides},
        {TC::GridSnapY, nullptr, 3, kUnoGuides},
        {TC::SqueezeTrimStop, nullptr, 5, kUnoGuides, 0, 2, 0, kUnoSqueezeNames},
        {TC::GuidesOff, nullptr, 4, kUnoGuides},
        {TC::Guide1, nullptr, 4, kUnoGuides},
        {TC::Guide2, nullptr, 4, kUnoGuides},
        {TC::Guide3, nullptr, 4, kUnoGuides},
        {TC::ShapeFlipX, nullptr, 3, kUnoGuides},
        {TC::ShapeFlipY, nullptr, 3, kUnoGuides},
        {TC::ShapeAutoFlip, nullptr, 3, kUnoGuides},
    };
    // Depends on the codes from Shape01 to Shape12 being consecutive. syncGuidesAndShapes counts
    // up from Shape01 in the same way to pair shapes with items.
    for (int c = TC::Shape01; c <= TC::Shape12; ++c)
        rows.push_back({c, nullptr, 4, kUnoShapes});
    const std::vector<UnoItemRow> rest = {
        {TC::GridMoveY, nullptr, 4, kUnoShapes},
        {TC::GridStep, nullptr, 4, kUnoShapes},
        {TC::CurvatureSelect, nullptr, 5, kUnoOptions, 0, 4, 0, kUnoCurvatureNames},
        {TC::MoveXY, nullptr, 4, kUnoOptions},
        {TC::MoveX, nullptr, 4, kUnoOptions},
        {TC::MoveY, nullptr, 4, kUnoOptions},
        {TC::MorphVector, nullptr, 4, kUnoOptions},
        {TC::Select, nullptr, 4, kUnoOptions},
        {TC::HSelect, nullptr, 4, kUnoOptions},
        {TC::Handles, nullptr, 3, kUnoOptions},
        {TC::ArrowTool, nullptr, 4, kUnoTools},
        {TC::AddPoints, nullptr, 4, kUnoTools},
        {TC::PointSplit, nullptr, 4, kUnoTools},
        {TC::Paint, nullptr, 4, kUnoTools},
        {TC::Copy, nullptr, 6, kUnoCopy},
        {TC::CopySVG, nullptr, 6, kUnoCopy},
        {TC::Paste, nullptr, 6, kUnoCopy},
    };
    rows.insert(rows.end(), rest.begin(), rest.end());
    for (int c = TC::Scale; c <= TC::Pinch; ++c)
        rows.push_back({c, nullptr, 4, kUnoManipulate});
    // These codes are listed one by one because their order here is the palette order, whatever
    // their numeric values are.
    for (int c : {TC::FlipX, TC::FlipY, TC::SinOMatic, TC::Simplify, TC::SmoothHandles, TC::LineUp,
                  TC::DistributeX, TC::CleanUp, TC::ForceGrid})
        rows.push_back({c, nullptr, 6, kUnoActions});
    rows.push_back({TC::CloseShapeLeft, nullptr, 3, kUnoProperties});
    rows.push_back({TC::CloseShapeRight, nullptr, 3, kUnoProperties});
    rows.push_back({TC::Delete, nullptr, 6, kUnoActions});
    for (int c = TC::SelectSimilar; c <= TC::MoveSelectionLeft; ++c)
        rows.push_back({c, nullptr, 6, kUnoSelection});
    rows.push_back({TC::CurveToGuide, nullptr, 2, kUnoActions});
    rows.push_back({TC::GuideToCurve, nullptr, 2, kUnoActions});
    for (int c = TC::MaxTo; c <= TC::PrintTo; ++c)
        rows.push_back({c, nullptr, 6, kUnoActions});
    // The maximum 4 must stay one below the number of names, since index 5 of kUnoMorphTypeNames
    // is the empty end entry.
    rows.push_back({TC::MorphType, nullptr, 5, kUnoTransition, 0, 4, 0, kUnoMorphTypeNames});
    rows.push_back({TC::MorphEaseOut, "Ease Out", 7, kUnoTransition, 0, 100, 0});
    rows.push_back({TC::MorphEaseIn, "Ease In", 7, kUnoTransition, 0, 100, 0});
    rows.push_back({TC::Nothing, nullptr, 4, kUnoGlobal});
    return rows;
}

// A set of alternatives shown as one cell: the head, its members, and the one shown.
struct UnoFoldSet {
    // The shown code may be the head or one of the members: the Select set has Select as its head
    // but shows HSelect first.
    int head;
    std::vector<int> members;
    int shown;
};

} // namespace

// Returns the first item with this code, or null when there is none. The pointer refers into
// items, so it must not be kept across buildPalette, which clears and refills that vector.
PaletteItem* AM_UnorderedSplineEditor::findItem(int code) {
    for (PaletteItem& item : items)
        if (item.identifier == code) return &item;
    return nullptr;
}

// Rebuilds names and items from the tables. Visible, enabled and selected states are not decided
// here; updateItems sets them later from the mode and the current controller.
void AM_UnorderedSplineEditor::buildPalette() {
    names.assign(std::begin(kUnoPaletteGroupNames), std::end(kUnoPaletteGroupNames));
    items.clear();
    for (const UnoItemRow& row : unoPaletteRows()) {
        PaletteItem item;
        item.identifier = row.code;
        item.group = row.group;
        item.kind = row.kind;
        item.setLabel(row.label ? row.label : ToolCode::name(row.code));
        item.minimum = row.minimum, item.maximum = row.maximum, item.value = row.value;
        item.valueNames = row.valueNames;
        items.push_back(item);
    }
    // Folding is applied once all rows are in items, because findItem has to see them and a later
    // push_back could move an item it had returned.
    const UnoFoldSet folds[] = {{TC::GridSnapXY, {TC::GridSnapX, TC::GridSnapY}, TC::GridSnapXY},
                                {TC::GuidesOff, {TC::Guide1, TC::Guide2, TC::Guide3}, TC::GuidesOff},
                                {TC::MoveXY, {TC::MoveX, TC::MoveY}, TC::MoveXY},
                                {TC::Select, {TC::HSelect}, TC::HSelect}};
    for (const UnoFoldSet& set : folds) {
        // The results of findItem are used unchecked in this loop, so every code named in a fold
        // set must have a row in unoPaletteRows.
        findItem(set.head)->foldHead = true;
        for (int m : set.members)
            findItem(m)->foldMember = true;
        findItem(set.shown)->foldShown = true;
    }
}

void AM_UnorderedSplineEditor::refreshPalette() {
    if (!palette) return;
    palette->setupItems();
    palette->invalidate();
}

// Makes a controller current and gives it the view area, both curves and the visible range before
// anything asks it for a code. Its current tool is queued rather than run: the next
// syncGuidesAndShapes passes it to itemClicked with value 1. The controller must not be null.
void AM_UnorderedSplineEditor::selectController(Abstract_UNO_EditController* controller) {
    currentController = controller;
    controller->setView(curveArea(), editCurve.get(), morphTarget.get(), rangeLow, rangeHigh);
    pendingToolCode = controller->currentCode();
    pendingToolClick = true;
    invalidate();
}

// Runs one palette code. Mode, navigation, grid and switch codes are handled here, the rest go to
// the current controller. A code outside 0 to kLastCode changes nothing but still refreshes the
// palette.
void AM_UnorderedSplineEditor::itemClicked(int32_t code, int32_t value) {
    if (code >= 0 && code <= ToolCode::kLastCode) {
        switch (code) {
        case TC::Edit:
            selectController(editController.get());
            break;
        case TC::Shapes:
            selectController(shapesController.get());
            break;
        case TC::Morph:
            // Morphing needs a following curve as its target. With 4 curves the indices 0 to 2
            // qualify; at index 3 the test is 4 < 4 and the click does nothing. updateItems
            // disables the item by the same test.
            if (editCurveIndex + 1 < descriptor.curveCount) {
                editCurve->dumpAsCode("EditCurve");
                morphTarget->dumpAsCode("MorphTarget");
                selectController(morphController.get());
            }
            break;
        case TC::PreviousCurve: {
            const int p = previousPosition(editCurveIndex);
            AM_printMessage("ToolCode::PreviousCurve: %d", p);
            // A negative position means there is no curve before this one, so the editor stays
            // where it is.
            if (p >= 0) navigate(p, true);
            break;
        }
        case TC::NextCurve: {
            const int n = nextPosition(editCurveIndex);
            AM_printMessage("ToolCode::NextCurve: %d", n);
            if (n >= 0) {
                if (currentController == morphController.get()) {
                    // In morph mode the curve after the new one is needed too. If 2 follows 1 and
                    // nothing follows 2, the editor stays on 1; in the other modes it would move
                    // to 2.
                    const int after = nextPosition(n);
                    AM_printMessage("ToolCode::NextCurve: NextNext %d", after);
                    if (after >= 0) navigate(n, true); // a morph target must remain
                } else {
                    navigate(n, true);
                }
            }
            break;
        }
        case TC::GX:
        case TC::GY: {
            // Also from a descriptor: the item shows the divisions in use.
            int& divisions = code == TC::GX ? grid.columns : grid.rows;
            // The lower bound of 1 keeps the grid from having zero divisions, so a value of 0
            // gives 1. The clamped number is written back to the item, which then shows what the
            // grid uses and not what was asked for.
            divisions = std::clamp<int32_t>(value, 1, kMaxGridDivisions);
            if (PaletteItem* item = findItem(code)) item->value = divisions;
            invalidate();
            break;
        }
        case TC::SqueezeTrimStop:
            // Turns the displayed choice into the point tool's mode: 0 gives 2, 1 gives 1, any
            // other value gives 0. updateItems holds the inverse, so the two must be changed
            // together.
            standardTools->pointTool.squeezeMode = value == 0 ? 2 : value == 1 ? 1 : 0;
            invalidate();
            break;
        case TC::Help:
            showHelp = value != 0;
            invalidate();
            break;
        case TC::Listen: {
            preListen = value != 0;
            const float normalised = preListen ? 1.0f : 0.0f;
            sendBlock(SplinePort_PreListenSwitch, &normalised);
            invalidate();
            break;
        }
        case TC::Select:
        case TC::HSelect:
            // The band mode is set before the controller sees the code and stays set even if
            // selectCode returns false. Unlike the default case, no curves are sent, as choosing a
            // selection tool edits no curve.
            standardTools->selectionRectangle.bandMode = code == TC::Select ? 0 : 1;
            if (currentController && currentController->selectCode(code, value)) invalidate();
            break;
        default:
            // Curves go out when the controller reports that it acted on the code; a refused code
            // causes neither a send nor a repaint.
            if (currentController && currentController->selectCode(code, value)) {
                sendCurves();
                invalidate();
            }
            break;
        }
    }
    refreshPalette();
}

bool AM_UnorderedSplineEditor::isItemEnabled(int32_t code, int32_t value) {
    // Codes in these ranges are decided by the controller's prepareCode, and are disabled while
    // there is no controller. The rest, such as 9 to 12 or 15, count as enabled without asking.
    const bool asked = code == 0 || (code >= 6 && code <= 8) || code == 13 || code == 14 ||
                       (code >= 16 && code <= 22) || (code >= 25 && code <= ToolCode::kLastCode);
    if (!asked) return true;
    return currentController && currentController->prepareCode(code, value);
}

// Works in two passes. The first sets what the editor itself knows, such as mode and navigation,
// and hides the rest. The second lets the current controller adjust a copy of the states and
// writes the result back.
void AM_UnorderedSplineEditor::updateItems() {
    const bool editMode = currentController == editController.get();
    const bool morphAllowed = editCurveIndex + 1 < descriptor.curveCount;
    for (PaletteItem& item : items) {
        const int code = item.identifier;
        auto set = [&](bool shown, bool enabled, bool checked) {
            item.visible = shown, item.enabled = enabled, item.selected = checked;
        };
        if (code > ToolCode::kLastCode || code < 0) {
            AM_printMessage("NOT recognized: %X", code);
            continue;
        }
        switch (code) {
        case TC::Edit:
            set(true, true, editMode);
            break;
        case TC::Shapes:
            set(true, true, currentController == shapesController.get());
            break;
        case TC::Morph:
            set(true, morphAllowed, morphAllowed && currentController == morphController.get());
            break;
        // Navigation items are set from the same position lookups that itemClicked uses. Passing
        // item.selected back in leaves the checked state unchanged.
        case TC::PreviousCurve:
            set(true, previousPosition(editCurveIndex) >= 0, item.selected);
            break;
        case TC::NextCurve:
            set(true, nextPosition(editCurveIndex) >= 0, item.selected);
            break;
        // Just the upper limit is refreshed here: the smaller of the descriptor's maximum and
        // kMaxGridDivisions, so the slider does not offer more than itemClicked accepts.
        case TC::GX:
            item.maximum =
                static_cast<int32_t>(std::min<std::uint32_t>(descriptor.gridXMaximum, kMaxGridDivisions));
            break;
        case TC::SqueezeTrimStop: {
            set(editMode, editMode, item.selected);
            const int mode = standardTools->pointTool.squeezeMode;
            // The inverse of the mapping in itemClicked, so mode 2 shows as value 0, "Squish".
            item.value = mode == 0 ? 2 : mode == 1 ? 1 : 0;
            break;
        }
        case TC::Help:
            set(true, true, showHelp);
            break;
        case TC::Listen:
            set(true, true, preListen);
            break;
        // Everything else starts hidden and disabled. The second pass shows it again if the
        // controller claims the code.
        default:
            set(false, false, false);
            break;
        }
    }
    if (!currentController) return;
    // One state per item in the same order. The results are copied back by index, so the
    // controller must neither reorder the vector nor change its length.
    std::vector<CurvePaletteItem> states;
    states.reserve(items.size());
    for (const PaletteItem& item : items)
        states.push_back({item.identifier, item.enabled, false, false, item.selected, item.value});
    currentController->updatePaletteStates(states);
    for (std::size_t i = 0; i < items.size(); ++i) {
        PaletteItem& item = items[i];
        const CurvePaletteItem& s = states[i];
        if (item.identifier > ToolCode::kLastCode) continue;
        // What the controller reports as one of its codes is shown.
        if (s.enabled && !item.enabled) item.visible = true;
        // Visibility has to be settled before the next line, because the test above compares the
        // controller's answer with the enabled flag left by the first pass.
        if (s.selectable || s.push) item.visible = true;
        item.enabled = s.enabled;
        item.selected = s.checked;
        item.value = s.value;
    }
}

// ---------------------------------------------------------------- icons, guides and shapes

void AM_UnorderedSplineEditor::makeIcon(const UnoSpline::Array& curve, int code, int colourSlot) {
    const std::string document = AM_writeBezierCurveSvg(curve, 20.0, 2.0, false);
    PaletteItem* item = findItem(code);
    if (!item) return;
    AM_printMessage("making Icon for %s", item->label);
    AM_View_SVG* icon = nullptr;
    // Looks for the item's icon among the views owned here. On a match that view is reparsed in
    // place; otherwise, with no icon yet or one from elsewhere, a new view is created and kept
    // alive in icons.
    for (const auto& own : icons)
        if (own.get() == item->icon) icon = own.get();
    if (!icon) {
        icons.push_back(std::make_unique<AM_View_SVG>(document, viewMan));
        icon = icons.back().get();
        item->icon = icon;
        icon->readProperty("flexRatio", 0, "1.0");
    } else {
        icon->parseText(document);
        icon->reload(false);
    }
    icon->setColour(0, getColour(colourSlot));
    icon->sendToHost(2048, 54, 0, icon);
}

// The periodic check: sends guides that changed, loads shape files once, makes icons where needed
// and then runs a tool code queued by selectController. The palette is refreshed if any of this
// changed something.
void AM_UnorderedSplineEditor::syncGuidesAndShapes() {
    bool changed = false;
    // k is added to the first guide's item code, colour slot and port alike, so each of these
    // three series must stay consecutive and in the same order.
    for (int k = 0; k < 3; ++k) {
        if (!guideCurves[k]->differsFrom(*sentGuides[k])) continue;
        makeIcon(*guideCurves[k], TC::Guide1 + k, kColourGuideCurve1 + k);
        // Remembers what was sent. Without this copy the guide would differ on every check and be
        // sent again each time.
        sentGuides[k]->copyFrom(*guideCurves[k]);
        sendBlock(SplinePort_Guide1 + k, guideCurves[k]);
        changed = true;
    }
    int code = TC::Shape01, file = 1;
    for (UnoSpline::Array& shape : shapesController->shapes) {
        if (loadShapeFiles) {
            char fileName[32];
            std::snprintf(fileName, sizeof fileName, "Curve_Shape%d.svg", file);
            // A file that is missing, or a graphic that is not an SVG view, gives null here and
            // the built-in shape stays. A loaded curve is fitted to the unit square.
            if (auto* svg = dynamic_cast<AM_View_SVG*>(viewMan ? viewMan->getGraphic(fileName) : nullptr)) {
                AM_printMessage("internal Shape %d overwritten by %s", file, fileName);
                shape = svg->toBezierCurves();
                shape.dumpAsCode("Before Fit");
                shape.fitRangeTo({0.0f, 0.0f, 1.0f, 1.0f});
                shape.dumpAsCode("After Fit");
            }
            ++file;
        }
        const PaletteItem* item = findItem(code);
        // Runs after the file step, so a shape's first icon already shows the loaded curve. Later
        // icons are remade when shapesChanged is set.
        if (code <= ToolCode::kLastCode && item && (!item->icon || shapesController->shapesChanged)) {
            makeIcon(shape, code, kColourLine);
            changed = true;
        }
        ++code;
    }
    // file passes 1 once a shape has been tried, so the files are looked up in one round. With an
    // empty shape list the request stays pending for a later check.
    if (file > 1) loadShapeFiles = false;
    shapesController->shapesChanged = false;
    if (pendingToolClick) {
        // Cleared before the click runs, because itemClicked can reach selectController, which
        // queues a new code. Clearing it afterwards would lose that request.
        pendingToolClick = false;
        itemClicked(pendingToolCode, 1);
    } else if (!changed) {
        return;
    }
    refreshPalette();
}
