// The snapshot dial: a ring of steps, each holding its own values of a list of snapshot parameters;
// turning or clicking the ring selects a step and points the parameters at its values, with interpolation.
#include "controls/AM_View_SnapshotDial.h"

#include "controls/AM_ControlFrame.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_ViewControlUndo.h"
#include "gui/AM_ViewModuleRecord.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string_view>

namespace {

const int32_t kSnapFloatTypes[] = {static_cast<int32_t>(AM_ParamKind::kFloat)};
const int32_t kSnapMeterTypes[] = {static_cast<int32_t>(AM_ParamKind::kMeter)};
const AM_ViewPortDescriptor kSnapPorts[2] = {{0, "SnapshotDial Value", 1, kSnapFloatTypes},
                                             {1, "Snapshot Meter", 1, kSnapMeterTypes}};
constexpr char kSnapColourNames[3][32] = {"Background", "Border", "Value"};
// The order matters, since paint fetches the graphics by index, 0 to 6.
constexpr char kSnapGraphicNames[7][32] = {
    "SnapshotDialBackground", "SnapshotDialValue", "SelectCirc", "DialCirc",
    "DialHighlite",           "DialDownlite",      "DialMeter"};
// A menu item packs its action into the high 16 bits and this command into the low 16. "Copy" is
// therefore (30 << 16) | 5.
constexpr uint32_t kSnapCommand = 5;
constexpr uint32_t kSnapAutoSelect = 1, kSnapCopy = 30, kSnapPaste = 31, kSnapLeft = 20, kSnapRight = 21;
// Actions of the edit menu. They share numbers with the context actions above, for example 1 for
// both AutoSelect and Add, so handleEditCommand must look at the mode first. Alias items use 3
// plus the list index and therefore have to stay last.
constexpr uint32_t kSnapAdd = 1, kSnapRemove = 2, kSnapAliasFirst = 3;
constexpr size_t kSnapNamePart = 15;

int32_t snapRound(float x) {
    return static_cast<int32_t>(std::floor(x + 0.5f));
}

} // namespace

AM_View_SnapshotDial::AM_View_SnapshotDial(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 2, kSnapPorts, 0, nullptr, 3, kSnapColourNames, 7, kSnapGraphicNames, true);
    setFactory(&AM_createControl<AM_View_SnapshotDial>);
    // An id of -1 marks an unset entry in both lists; later loops test for it.
    std::fill(std::begin(snapshotParam), std::end(snapshotParam), -1);
    std::fill(std::begin(aliasParam), std::end(aliasParam), -1);
    setInstanceName(kTypeName);
}

void AM_View_SnapshotDial::connectParameterPort(int port, const ParameterInfo* info) {
    // The bound parameter's maximum is the number of steps. Unbinding passes no info and leaves
    // the last count in place.
    if (port == 0 && info) stepCount = info->maxValue;
    AM_ViewControl::connectParameterPort(port, info);
}

void AM_View_SnapshotDial::setPortValue(int32_t n, const void* v) {
    if (v) std::memcpy(n == 0 ? &value : &meterValue, v, sizeof(float));
    AM_ViewControl::setPortValue(n, v);
}

// Returns a count that is safe to divide by. Unlike stepAt and paint, which fall back to 8
// locally, it stores the fallback in stepCount.
float AM_View_SnapshotDial::steps() {
    if (stepCount == 0.0f) {
        AM_printMessage("numSnapSots == 0");
        stepCount = 8.0f;
    }
    return stepCount;
}

// The distance from a parameter to its alias is the id distance between neighbouring steps:
// parameter 10 with alias 14 gives 10 + 4 * 3 = 22 for step 3. Without an alias (-1) step 1
// already lands on -1, so just step 0 resolves. The result 0 means "no parameter", and callers
// skip it. The product is formed in 64 bits so that ids from a script can't overflow it.
int32_t AM_View_SnapshotDial::stepParameter(int i, int32_t k) {
    if (i < 0 || i >= kMaxParams || snapshotParam[i] <= 0) return 0;
    const int64_t id = snapshotParam[i] + static_cast<int64_t>(aliasParam[i] - snapshotParam[i]) * k;
    // Ids come from the script: a step beyond the plug-in's parameters has none.
    AM_View_Interface* vi = getViewInterface();
    if (!vi || id < 0 || id >= vi->getNumParameters(false)) return 0;
    return static_cast<int32_t>(id);
}

// Callers move values as single floats, so kinds above kMeter and unknown ids are turned away
// here.
bool AM_View_SnapshotDial::numeric(int32_t id) {
    AM_View_Interface* vi = getViewInterface();
    const ParameterInfo* info = vi ? vi->getParameterInfo(id, false) : nullptr;
    return info && AM_ParamKind::kindOf(info->type) <= AM_ParamKind::kMeter;
}

// ---------------------------------------------------------------- ring and steps

bool AM_View_SnapshotDial::onRing(float x, float y) const {
    const float dx = x - (bounds.x + bounds.width / 2.0f), dy = y - (bounds.y + bounds.height / 2.0f);
    // The ring starts at 65% of the half width, 32.5 pixels from the centre for a width of 100. It
    // has no outer limit, so the corners of the bounds belong to it.
    return std::sqrt(dx * dx + dy * dy) > 0.65f * bounds.width / 2.0f;
}

int32_t AM_View_SnapshotDial::stepAt(float x, float y) const {
    const float n = stepCount != 0.0f ? stepCount : 8.0f;
    const float dx = x - (bounds.x + bounds.width / 2.0f), dy = y - (bounds.y + bounds.height / 2.0f);
    // Swapping the arguments and negating dy puts zero at the top and lets the angle grow
    // clockwise. The left half comes out negative and is shifted up by a full turn, so t runs from
    // 0 to 1.
    float t = std::atan2(dx, -dy) / (2.0f * std::numbers::pi_v<float>);
    if (t < 0.0f) t += 1.0f;
    const int32_t count = std::max(snapRound(n), 1);
    // Rounds to the nearest step, and the modulo joins the last half step to step 0. With 8 steps,
    // t = 0.25 (right) gives 2, while t = 0.97 gives 7.76, rounded to 8, and so 0.
    return snapRound(t * n) % count;
}

// Choosing a step copies no values. Each listed parameter is sent an id offset instead, which is 0
// for step 0 and step times the alias distance otherwise.
void AM_View_SnapshotDial::retarget() {
    AM_View_Interface* vi = getViewInterface();
    const int32_t total = vi ? vi->getNumParameters(false) : 0;
    for (int i = 0; i < paramCount && i < kMaxParams; ++i) {
        if (snapshotParam[i] < 0) continue;
        const int64_t o = static_cast<int64_t>(aliasParam[i] - snapshotParam[i]) * selectedStep;
        // Checked while still in 64 bits, before the offset is narrowed. An entry whose offset is
        // negative, as without an alias beyond step 0, or which would pass the last parameter gets
        // no message and keeps its previous offset.
        if (o < 0 || snapshotParam[i] + o >= total) continue;
        int32_t offset = static_cast<int32_t>(o);
        sendToHost(kStateIsControl, kMsgParameterOffset, snapshotParam[i], &offset);
    }
}

void AM_View_SnapshotDial::select(int32_t step) {
    if (step == selectedStep) return;
    // Must be set before retarget, which reads it to compute the offsets.
    selectedStep = step;
    retarget();
    invalidate();
}

// Takes a dial position in units where kTurn is one full turn, wraps it and turns it into a step
// value. With 8 steps, three quarters of a turn give 6.
void AM_View_SnapshotDial::turn(float f) {
    const float n = steps();
    while (f > kTurn)
        f -= kTurn;
    while (f < 0.0f)
        f += kTurn;
    float v = f / kTurn * n;
    // The nearest step is chosen, again with wrap-around: 7.6 of 8 rounds to 8 and selects 0. The
    // port still receives the unrounded value, so the dial itself moves smoothly.
    if (autoSelect) select(snapRound(v) % std::max(snapRound(n), 1));
    setPortValueFromNormalized(0, &v);
}

// ---------------------------------------------------------------- pointer

bool AM_View_SnapshotDial::mouseDown(float x, float y, uint32_t modifiers) {
    const bool right = (modifiers & kRightButton) != 0;
    if (onRing(x, y)) {
        if (!right) {
            // A ring click changes the selected step but not the dial's value; a double click sets
            // the value too.
            select(stepAt(x, y));
            return false;
        }
        // Remembered for handleEditCommand, because the menu items carry the action but not the
        // step.
        clickedStep = stepAt(x, y);
        if (!viewMan) return false;
        viewMan->createMainMenu(this, x, y, 0);
        viewMan->addMenuItem(0, (kSnapCopy << 16) | kSnapCommand, "Copy", nullptr, 0);
        if (scrapbookFilled) viewMan->addMenuItem(0, (kSnapPaste << 16) | kSnapCommand, "Paste", nullptr, 0);
        // Interpolation needs two different ends, so both items are left out when the selected
        // step itself was clicked.
        if (clickedStep != selectedStep) {
            otherStep = clickedStep;
            viewMan->addMenuItem(0, (kSnapLeft << 16) | kSnapCommand, "Interpolate <-", nullptr, 0);
            viewMan->addMenuItem(0, (kSnapRight << 16) | kSnapCommand, "Interpolate ->", nullptr, 0);
        }
        return viewMan->showPopupMenu();
    }
    if (right) {
        if (!viewMan) return false;
        viewMan->createMainMenu(this, x, y, 0);
        // The two flag values tell the switched-on state from the off state, as they do for the
        // current alias in the edit menu.
        viewMan->addMenuItem(0, (kSnapAutoSelect << 16) | kSnapCommand, "AutoSelect", nullptr,
                             autoSelect ? 0x60000u : 0x20000u);
        addMidiLearnMenu(0);
        buildAssignMenu(0);
        return viewMan->showPopupMenu();
    }
    // The drag measures from the previous event, so the press has to supply the first position.
    lastY = y;
    sendPortValue(0, &value);
    return true;
}

void AM_View_SnapshotDial::mouseDrag(float x, float y, uint32_t modifiers) {
    (void)x, (void)modifiers;
    const float d = lastY - y;
    lastY = y;
    const float n = steps();
    // Converts the stored value back to turn units, adds the movement since the last event and
    // lets turn wrap it. One pixel up is one unit of kTurn. Calling steps() first rules out a
    // division by zero.
    turn(kTurn / n * value + d);
}

void AM_View_SnapshotDial::mouseWheel(float x, float y, uint32_t modifiers, float step) {
    (void)x, (void)y;
    // One undo step covers a whole wheel gesture; endParameterGesture clears the flag for the next
    // one.
    if (ports[0].parameter && viewMan && !wheelUndoOpen) {
        viewMan->addPendingUndo(
            new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", ports[0].parameter, this));
        wheelUndoOpen = true;
    }
    const float n = steps();
    // A wheel step of 1 moves by one snapshot, for example from 3 to 4. With Shift it moves by one
    // turn unit instead, for finer setting.
    turn(kTurn / n * value + ((modifiers & kShift) ? step : step * kTurn / n));
}

void AM_View_SnapshotDial::endParameterGesture() {
    AM_ViewControl::endParameterGesture();
    wheelUndoOpen = false;
}

void AM_View_SnapshotDial::onDoubleClick(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    // Through the port: the record follows whatever parameter port 0 holds when it is captured.
    if (ports[0].parameter && viewMan)
        viewMan->addPendingUndo(new AM_ViewControl_ParameterUndoPort(viewMan, 0, this));
    if (!onRing(x, y)) return;
    float v = static_cast<float>(stepAt(x, y));
    setPortValueFromNormalized(0, &v);
}

void AM_View_SnapshotDial::timer() {
    if (!ports[1].parameter) return;
    const void* current = AM_ViewControl::getParameterValuePointer(1);
    if (!current) return;
    float v = 0.0f;
    std::memcpy(&v, current, sizeof v);
    // Differences up to 0.01 are ignored, so small meter flutter doesn't trigger updates. The
    // comparison is with the last value taken over, so slow drift still gets through once it adds
    // up.
    if (std::fabs(v - meterValue) > 0.01f) setPortValue(1, &v);
}

// ---------------------------------------------------------------- snapshot parameters

void AM_View_SnapshotDial::addSnapshotParameter(int32_t id) {
    // A full list ignores further parameters without notice. Duplicates aren't checked, and the
    // alias stays unset until setAlias is called.
    if (paramCount >= kMaxParams) return;
    snapshotParam[paramCount] = id;
    aliasParam[paramCount] = -1;
    ++paramCount;
}

void AM_View_SnapshotDial::removeSnapshotParameter(int32_t id) {
    for (int i = 0; i < paramCount; ++i) {
        if (snapshotParam[i] != id) continue;
        // The last entry fills the gap, so the list stays dense but its order can change.
        // Parameter and alias move together because they share an index.
        --paramCount;
        snapshotParam[i] = snapshotParam[paramCount], aliasParam[i] = aliasParam[paramCount];
        snapshotParam[paramCount] = aliasParam[paramCount] = -1;
        return;
    }
}

void AM_View_SnapshotDial::setAlias(int i, int32_t id) {
    if (i >= 0 && i < paramCount) aliasParam[i] = id;
}

void AM_View_SnapshotDial::interpolate(int32_t from, int32_t to) {
    const int32_t count = std::max(snapRound(stepCount), 1);
    // Interpolation runs clockwise. An end below the start is moved up by one round: from 6 to 1
    // of 8 becomes 6 to 9, which fills steps 7 and 0 with factors 1/3 and 2/3.
    if (to < from) to += count;
    // Equal or neighbouring ends have no step between them.
    if (to - from <= 1) {
        AM_printMessage("two adjacent steps, nothing to interpolate");
        return;
    }
    AM_View_Interface* vi = getViewInterface();
    if (!vi) return;
    auto current = [vi](int32_t id) {
        float v = 0.0f;
        if (const void* p = vi->getParameterValue(id)) std::memcpy(&v, p, sizeof v);
        return v;
    };
    for (int32_t s = from + 1; s < to; ++s) {
        const float f = static_cast<float>(s - from) / static_cast<float>(to - from);
        AM_printMessage("interpolating for step %d with factor %f", static_cast<int>(s % count),
                        static_cast<double>(f));
        for (int i = 0; i < paramCount; ++i) {
            // The modulo brings steps past the end of the ring back to real ones, such as 8 to 0.
            const int32_t p = stepParameter(i, s % count), a = stepParameter(i, from % count),
                          b = stepParameter(i, to % count);
            // An entry is skipped when its target or either end has no parameter at that step; the
            // other entries are still filled.
            if (p == 0 || !numeric(p) || a == 0 || b == 0) continue;
            if (viewMan)
                viewMan->addPendingUndo(new AM_ViewControl_ParameterUndo(
                    viewMan, "Change Parameter", vi->getParameterInfo(p, false), this));
            // Linear between the ends: 0.2 and 0.8 with a factor of 1/3 give 0.4. The ends
            // themselves are not written, so they stay fixed throughout the loop.
            float v = current(a) + (current(b) - current(a)) * f;
            vi->view_setParameter(p, &v);
        }
    }
}

bool AM_View_SnapshotDial::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                             void* pointer) {
    const uint32_t high = item >> 16;
    // Items with another command word belong to the base class.
    if (!chosen || (item & 0xFFFFu) != kSnapCommand)
        return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
    AM_View_Interface* vi = getViewInterface();
    // Edit menu items carry their parameter in the pointer. Without one, the item falls through to
    // the base class.
    if (mode == kEditMenuContext) {
        const auto* info = static_cast<const ParameterInfo*>(pointer);
        if (high == kSnapAdd && info)
            addSnapshotParameter(static_cast<int32_t>(info->ParamID));
        else if (high == kSnapRemove && info)
            removeSnapshotParameter(static_cast<int32_t>(info->ParamID));
        else if (high >= kSnapAliasFirst && info)
            setAlias(static_cast<int>(high - kSnapAliasFirst), static_cast<int32_t>(info->ParamID));
        else
            return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
        return true;
    }
    switch (high) {
    case kSnapAutoSelect:
        autoSelect = autoSelect ? 0 : 1;
        return true;
    case kSnapCopy:
        AM_printMessage("copy Snapshotdial");
        // Scrapbook slots follow the list index, not the parameter id, which is what lets a copy
        // from one step be pasted into another. The loop ends at the first unset entry.
        for (int i = 0; i < paramCount && snapshotParam[i] >= 0 && vi; ++i) {
            const int32_t p = stepParameter(i, clickedStep);
            if (p == 0 || !numeric(p)) continue;
            const void* v = vi->getParameterValue(p);
            if (!v) continue;
            std::memcpy(&scrapbook[i], v, sizeof(float));
            AM_printMessage("scrapBook[ %d ] = %f", i, static_cast<double>(scrapbook[i]));
            // Set once a value has really been stored; "Paste" is offered from then on.
            scrapbookFilled = true;
        }
        return true;
    case kSnapPaste:
        AM_printMessage("paste Snapshotdial");
        for (int i = 0; i < paramCount && snapshotParam[i] >= 0 && vi; ++i) {
            // The step comes from the right click that opened this menu, so it can differ from the
            // copied one.
            const int32_t p = stepParameter(i, clickedStep);
            if (p == 0 || !numeric(p)) continue;
            if (viewMan)
                viewMan->addPendingUndo(new AM_ViewControl_ParameterUndo(
                    viewMan, "Change Parameter", vi->getParameterInfo(p, false), this));
            AM_printMessage("setting %d to %f", static_cast<int>(p), static_cast<double>(scrapbook[i]));
            float v = scrapbook[i];
            vi->view_setParameter(p, &v);
        }
        // Called once after the loop, when the pending records of all pasted parameters have been
        // added.
        if (viewMan) viewMan->addUndo();
        return true;
    case kSnapLeft:
    case kSnapRight: {
        const bool left = high == kSnapLeft;
        // Swapping the ends picks the side of the ring to fill, since interpolate runs clockwise.
        // With 8 steps, selected 2 and clicked 6, "<-" fills 3, 4 and 5, while "->" fills 7, 0 and
        // 1.
        const int32_t from = left ? selectedStep : otherStep, to = left ? otherStep : selectedStep;
        AM_printMessage(left ? "interpolate Snapshotdial counter clockwise %d - %d"
                             : "interpolate Snapshotdial clockwise %d - %d",
                        static_cast<int>(from), static_cast<int>(to));
        interpolate(from, to);
        if (viewMan) viewMan->addUndo();
        return true;
    }
    default:
        return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
    }
}

void AM_View_SnapshotDial::buildEditMenu(float x, float y, bool open) {
    if (!viewMan || !viewMan->isEditMode()) return;
    if (open) AM_openEditMenu(*this, x, y);
    // The base class adds its items to the menu already open. Passing false keeps it from opening
    // or showing one itself.
    AM_ViewControl::buildEditMenu(x, y, false);
    viewMan->addMenuItem(0, 0, "-", nullptr, 0x80000u);
    AM_View_Interface* vi = getViewInterface();
    if (vi) {
        const int32_t add = viewMan->addSubMenu(0, "Add SnapShotParam");
        const int32_t total = vi->getNumParameters(false);
        int32_t module = -1, sub = -1;
        for (int32_t i = 0; i < total; ++i) {
            const ParameterInfo* info = vi->getParameterInfo(i, false);
            if (!info || (info->flags & 0x100u)) continue;
            // A new sub-menu starts whenever the module differs from that of the last listed
            // parameter. A module whose parameters aren't consecutive would therefore appear more
            // than once.
            if (info->moduleIndex != module || sub < 0) {
                module = info->moduleIndex;
                const AM_ViewModuleRecord* record = vi->getModuleRecord(module);
                sub = viewMan->addSubMenu(add, record ? record->longName : "?");
            }
            viewMan->addMenuItem(sub, (kSnapAdd << 16) | kSnapCommand, info->longName,
                                 const_cast<ParameterInfo*>(info), 0);
        }
        if (paramCount > 0) {
            const int32_t remove = viewMan->addSubMenu(0, "Remove SnapShotParam");
            const int32_t alias = viewMan->addSubMenu(0, "Set AliasParam");
            for (int i = 0; i < paramCount; ++i) {
                ParameterInfo* info =
                    snapshotParam[i] >= 0 ? vi->getParameterInfo(snapshotParam[i], false) : nullptr;
                if (!info) continue;
                viewMan->addMenuItem(remove, (kSnapRemove << 16) | kSnapCommand, info->longName, info, 0);
                const int32_t choices = viewMan->addSubMenu(alias, info->longName);
                // Offers the parameter itself and up to 31 ids above it, so an alias chosen here
                // gives a distance of 0 to 31. A distance of 0 makes the steps share one
                // parameter.
                for (int32_t id = snapshotParam[i]; id <= snapshotParam[i] + 31 && id < total; ++id)
                    if (ParameterInfo* candidate = vi->getParameterInfo(id, false))
                        viewMan->addMenuItem(
                            choices, ((kSnapAliasFirst + static_cast<uint32_t>(i)) << 16) | kSnapCommand,
                            candidate->longName, candidate, id == aliasParam[i] ? 0x60000u : 0x20000u);
            }
        }
    }
    if (open) viewMan->showPopupMenu();
}

// ---------------------------------------------------------------- paint and script

void AM_View_SnapshotDial::paint(AM_Context& context) {
    const float n = stepCount != 0.0f ? stepCount : 8.0f;
    if (AM_Graphic* g = getGraphic(0)) g->draw(context, bounds, 1.0f);
    AM_paintControlFrame(context, bounds, nullptr, getColour(0), getColour(1));
    const int32_t count = std::max(snapRound(n), 1);
    for (int32_t i = 0; i < count; ++i) {
        const float at = static_cast<float>(i) / n;
        if (AM_Graphic* g = getGraphic(2)) g->draw(context, bounds, at);
        // Drawn for the steps that are not selected; graphic 5 below marks the selected one.
        if (AM_Graphic* g = getGraphic(4); g && i != selectedStep) g->draw(context, bounds, at);
    }
    if (AM_Graphic* g = getGraphic(6)) g->draw(context, bounds, meterValue / n);
    // Divides by n - 1 so that the last step reaches the graphic's full position: step 7 of 8
    // gives 1.0, where the per-step graphics above use 7/8. A single step would divide by zero and
    // uses 0.
    if (AM_Graphic* g = getGraphic(5))
        g->draw(context, bounds, n > 1.0f ? static_cast<float>(selectedStep) / (n - 1.0f) : 0.0f);
    if (AM_Graphic* g = getGraphic(3)) g->draw(context, bounds, value / n);
}

void AM_View_SnapshotDial::writeControlLine(std::FILE* file) {
    AM_ViewControl::writeControlLine(file);
    AM_View_Interface* vi = getViewInterface();
    if (!vi) return;
    // Looks up the module and parameter names of an id. It returns false for an unset or unknown
    // id, and then no line is written.
    auto names = [vi](int32_t id, const char*& module, const char*& parameter) {
        const ParameterInfo* info = id >= 0 ? vi->getParameterInfo(id, false) : nullptr;
        if (!info) return false;
        const AM_ViewModuleRecord* record = vi->getModuleRecord(info->moduleIndex);
        module = record ? record->shortName : "", parameter = info->shortName;
        return true;
    };
    for (int i = 0; i < paramCount; ++i) {
        const char *module = nullptr, *parameter = nullptr;
        if (names(snapshotParam[i], module, parameter))
            std::fprintf(file, "\nPROPERTY control='%s' name='s_parameter' id='%d' value='%s:%s'", name, i,
                         module, parameter);
        // Entries are written as names, which readProperty looks up again, so a script doesn't
        // depend on parameter ids. An unset alias is left out and reads back as -1 in a new dial.
        if (aliasParam[i] > 0 && names(aliasParam[i], module, parameter))
            std::fprintf(file, "\nPROPERTY control='%s' name='s_offset' id='%d' value='%s:%s'", name, i,
                         module, parameter);
    }
}

void AM_View_SnapshotDial::readProperty(const char* propertyName, int32_t id, const char* text) {
    const std::string_view key = propertyName ? propertyName : "";
    // The id indexes the arrays directly, so it is checked against kMaxParams before use.
    if ((key == "s_parameter" || key == "s_offset") && text && id >= 0 && id < kMaxParams) {
        const char* colon = std::strchr(text, ':');
        // "module:parameter" is split at the first colon. Text without a colon is taken as a
        // parameter name with an empty module.
        const std::string_view module =
            colon ? std::string_view(text, static_cast<size_t>(colon - text)) : std::string_view();
        const std::string_view parameter = colon ? std::string_view(colon + 1) : std::string_view(text);
        // Names longer than 15 characters are ignored rather than cut, since a shortened name
        // could match another parameter. The zero-filled buffers keep room for the terminator.
        if (module.size() <= kSnapNamePart && parameter.size() <= kSnapNamePart) {
            char m[kSnapNamePart + 1] = {}, p[kSnapNamePart + 1] = {};
            module.copy(m, module.size());
            parameter.copy(p, parameter.size());
            AM_View_Interface* vi = getViewInterface();
            const ParameterInfo* info = vi ? vi->findParameterByName(m, p) : nullptr;
            // An unknown name stores -1 but still takes its place in the list, so later entries
            // keep their index.
            const int32_t found = info ? static_cast<int32_t>(info->ParamID) : -1;
            (key == "s_parameter" ? snapshotParam : aliasParam)[id] = found;
            // Lines may come in any order, as the count grows to the highest index seen. Gaps hold
            // -1, which is why the loops over the list test for unset entries.
            paramCount = std::max(paramCount, id + 1);
        }
    }
    AM_ViewControl::readProperty(propertyName, id, text);
}
