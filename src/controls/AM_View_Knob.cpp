// The knob: a modulation client turned by drags (linear, angle or custom scale), wheel and double click,
// with value names, modulation-source choice, context and names menus, and the edit menu.
#include "controls/AM_View_Knob.h"

#include "controls/AM_RotaryShared.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_BlendMode.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_RootView.h"
#include "gui/AM_ViewControlUndo.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_ViewMenuTable.h"
#include "gui/AM_ViewModuleRecord.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_ViewProperty.h"
#include "layout/AM_View_Label.h"
#include "params/AM_ValueToStringObject.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string_view>

namespace amKnob {

// Turns pointer and wheel movement into a parameter value, and lets a second port choose an entry
// from a list of named values. Connecting a parameter copies its range, which sets the drag speed;
// setPortValue keeps the shown value in step with the port. A press records the start point and
// start value, and later drags are computed from those two, not from the previous move. Angle,
// fine, custom-scale and plain drags share dragTo, which the wheel also uses by playing a short
// press and drag. While the menu entry is named "none", a press opens the names menu and the wheel
// does nothing to the value.
const int32_t kValueTypes[] = {static_cast<int32_t>(AM_ParamKind::kFloat),
                               static_cast<int32_t>(AM_ParamKind::kMeta)};
const int32_t kMenuTypes[] = {static_cast<int32_t>(AM_ParamKind::kInteger)};
// The table order is the port number: the value port takes a float or meta parameter, the menu
// port an integer.
const AM_ViewPortDescriptor kPorts[2] = {{0, "Knob Value", 2, kValueTypes}, {1, "Menu", 1, kMenuTypes}};
constexpr char kGraphicNames[3][32] = {"KnobBackground", "KnobForeGround", "KnobForePointer"};
constexpr uint32_t kCheck = AM_ViewMenuItem::kCheckable,
                   kChecked = AM_ViewMenuItem::kCheckable | AM_ViewMenuItem::kChecked;
constexpr uint32_t kSeparator = AM_ViewMenuItem::kSeparator;

// Packs the kind into the low 16 bits and the code into the high 16; code 3 adds 0x30000.
// handleEditCommand takes the two apart the same way.
uint32_t item(uint32_t kind, uint32_t code) {
    return (kind & 0xffffu) | (code << 16);
}

// The step the angle and custom-scale drags snap to.
float angleGrid(float range) {
    // The steps 0.25, 0.5 and 1 keep a ring click on round values: a range of 10 moves in
    // quarters, a range of 127 in whole units.
    return range < 25.0f ? 0.25f : (range < 50.0f ? 0.5f : 1.0f);
}
// Finer than the angle grid for small ranges: 10 gives 0.1, 20 gives 0.2, 40 gives 0.5 and 127
// gives 1.
float scaleGrid(float range) {
    if (range < 11.0f) return 0.1f;
    if (range < 25.0f) return 0.2f;
    if (range < 50.0f) return 0.5f;
    return 1.0f;
}

// Tells whether v is a multiple of grid, with a tolerance because float division seldom comes out
// whole: 0.3 on a grid of 0.1 passes, 0.35 gives 3.5 and fails. A zero grid means no snapping and
// must not be divided by.
bool onGrid(float v, float grid) {
    if (grid == 0.0f) return false;
    const float q = v / grid;
    return std::fabs(q - std::round(q)) < 1e-4f;
}

} // namespace amKnob

// One flag shared by all knobs. That works because mouseDown clears it before a drag begins, so it
// describes the current drag alone.
bool AM_View_Knob::angleMode = false;

AM_View_Knob::AM_View_Knob(AM_IViewMan* manager, const AM_Rect& rect) : AM_View_ModClient(manager, rect) {
    // The counts must match the tables above: two ports and three graphics.
    setupColoursAndGraphics(0, 2, amKnob::kPorts, 0, nullptr, 0, nullptr, 3, amKnob::kGraphicNames, false);
    setFactory(&AM_createControl<AM_View_Knob>);
    setWheelGesturesFlag(true);
    setInstanceName(kTypeName);
}

AM_View_Knob::~AM_View_Knob() = default;

// Chooses the drag speed from the parameter's range. A plain drag moves half this factor per
// pixel, so a range of 127 needs 254 pixels and a range of 1, at 0.04, needs 50. The large ranges
// are tested first, and whatever lies from 75 to 130 falls through to 1.
float AM_View_Knob::dragFactorFor(float r) {
    if (r > 4000.0f) return 40.0f;
    if (r > 1000.0f) return 10.0f;
    if (r > 190.0f) return 4.0f;
    if (r > 130.0f) return 2.0f;
    if (r < 8.0f) return 0.04f;
    if (r < 16.0f) return 0.2f;
    if (r < 75.0f) return 0.4f;
    return 1.0f;
}

// Converts an offset from the centre, with y pointing down, into degrees clockwise from the start
// of the scale, 30 degrees past the bottom. Left gives 60, straight up 150, right 240 and straight
// down 330. The scale itself covers 0 to 300, which leaves a gap of 60 at the bottom.
float AM_View_Knob::sweepAngle(int dx, int dy) {
    float a = -30.0f -
              std::atan2(static_cast<float>(dx), static_cast<float>(dy)) * 180.0f / std::numbers::pi_v<float>;
    if (a < 0.0f) a += 360.0f;
    if (a > 360.0f) a -= 360.0f;
    return a;
}

// Returns an empty string instead of null for an index without a name, so callers can compare and
// show the result directly.
const char* AM_View_Knob::menuName(int index) const {
    const char* named = AM_valueName(menuNames, index);
    return named ? named : "";
}

// Names are stored from index 0, so the minimum is taken off first: with a minimum of 1, value 3
// is name 2.
const char* AM_View_Knob::currentMenuName() const {
    return menuName(static_cast<int>(menuValue - menuMinimum));
}

// ---------------------------------------------------------------- ports

void AM_View_Knob::connectParameterPort(int port, const ParameterInfo* info) {
    // The range and names are taken over before the base class connects the port, so they are in
    // place for whatever that call sets off. A null info skips both branches and leaves the last
    // range and names as they were.
    if (port == kValuePort && info) {
        minimum = info->minValue;
        maximum = info->maxValue;
        defaultValue = info->defaultValue;
        dragFactor = dragFactorFor(maximum - minimum);
    } else if (port == kMenuPort && info) {
        menuMinimum = info->minValue;
        menuMaximum = info->maxValue;
        menuDefault = info->defaultValue;
        AM_fillValueNames(getViewInterface(), *info, menuMinimum,
                          AM_ValueNameTable::entriesFor(menuMinimum, menuMaximum), menuNames);
    }
    AM_View_ModClient::connectParameterPort(port, info);
}

void AM_View_Knob::setPortValue(int32_t n, const void* given) {
    if (n == kValuePort) {
        AM_View_ModClient::setPortValue(n, given);
        // The value given is the news (a host change may not have reached the engine yet).
        const void* current =
            given ? given : (bound(kValuePort) ? getParameterValuePointer(kValuePort) : nullptr);
        // Mode 1 converts from the port's form to the knob's value; the calls with 0 before
        // sending go the other way.
        value = convertNormalizedValue(kValuePort, 1, AM_readPortFloat(current));
        return;
    }
    if (n == kMenuPort) {
        // The value must be stored before the name is looked up, since currentMenuName works from
        // menuValue. The name "none" marks the knob as having no target, which blocks drags and
        // wheel turns.
        menuValue = AM_readPortFloat(given);
        AM_View_ModClient::setPortValue(n, given);
        menuValueValid = std::strcmp(currentMenuName(), "none") != 0;
        showChildName();
        return;
    }
    AM_View_ModClient::setPortValue(n, given);
}

void AM_View_Knob::showChildName() {
    // Works just when the first child is a label and names have been loaded; otherwise the child
    // is left alone.
    auto* label = dynamic_cast<AM_View_Label*>(getFirstChildControl());
    if (!label || menuNames.empty()) return;
    label->setText(menuValueValid ? currentMenuName() : "...");
    label->invalidate();
}

void AM_View_Knob::addChild(AM_ViewControl* child, uint32_t mask, bool relative) {
    AM_View_ModClient::addChild(child, mask, relative);
    if (menuNames.empty()) return;
    if (auto* label = dynamic_cast<AM_View_Label*>(child)) {
        // A label added to a knob with names shows the current entry, so its own text is locked
        // before the name is put in.
        label->setTextLocked(true);
        label->setText(menuValueValid ? currentMenuName() : "...");
    }
}

// Offers the value parameter for learning unless it is text, a meter, a reference, hidden,
// display-only or marked as not learnable. A parameter whose minimum equals its maximum is left
// out too, as it has nothing to move.
void AM_View_Knob::collectLearnableParameters(std::vector<const ParameterInfo*>& list) {
    const ParameterInfo* info = ports[kValuePort].parameter;
    if (!info) return;
    const uint32_t kind = info->kind();
    if (AM_ParamKind::isText(info->type) || kind == AM_ParamKind::kMeter || kind == AM_ParamKind::kReference)
        return;
    if (info->flags & (AM_ParamFlag::kHidden | AM_ParamFlag::kDisplayOnly | AM_ParamFlag::kNoMidiLearn))
        return;
    if (info->minValue == info->maxValue) return;
    list.push_back(info);
}

// Shows the value text as the pointer arrives, converted to the port's form first. A hidden
// parameter refuses the pointer instead.
bool AM_View_Knob::mouseEntered(float, float) {
    if (const ParameterInfo* info = ports[kValuePort].parameter;
        info && (info->flags & AM_ParamFlag::kHidden))
        return false;
    const float converted = convertNormalizedValue(kValuePort, 0, value);
    updateValueString(kValuePort, &converted);
    return true;
}

bool AM_View_Knob::canTakeMouseWheel() {
    return menuValueValid && AM_View_ModClient::canTakeMouseWheel();
}

// ---------------------------------------------------------------- gestures

float AM_View_Knob::valueFromAngle(float x, float y) {
    const int cx = static_cast<int>(bounds.x + bounds.width * 0.5f),
              cy = static_cast<int>(bounds.y + bounds.height * 0.5f);
    float a = sweepAngle(static_cast<int>(x) - cx, static_cast<int>(y) - cy);
    // The gap at the bottom is shared out: above 350 snaps to the start, between 300 and 310 to
    // the end, and from 310 to 350 the value stays put, so crossing the gap doesn't make it
    // flicker between the two ends.
    if (a > 350.0f)
        a = 0.0f;
    else if (a > 300.0f && a < 310.0f)
        a = 300.0f;
    else if (a >= 310.0f)
        return value;
    const float r = maximum - minimum;
    const float t = amKnob::angleGrid(r);
    // The 300 degrees span the whole range, and the result is cut down to the grid. For 0 to 10,
    // an angle of 100 gives 3.33, which becomes 3.25.
    return std::trunc((minimum + r * a / 300.0f) / t) * t;
}

// If the knob belongs to a module whose short name starts with "MM", reads that module's "Source"
// parameter and reports it to the host as the chosen modulation source. A source of 0 or less is
// not reported.
void AM_View_Knob::selectModulationSource() {
    const ParameterInfo* info = ports[kValuePort].parameter;
    AM_View_Interface* vi = getViewInterface();
    if (!info || !vi) return;
    const AM_ViewModuleRecord* module = vi->getModuleRecord(info->moduleIndex);
    if (!module || std::strncmp(module->shortName, "MM", 2) != 0) return;
    const ParameterInfo* source = vi->findParameterByName(module->shortName, "Source");
    if (!source) return;
    const int32_t number = static_cast<int32_t>(
        std::trunc(AM_readPortFloat(vi->getParameterValue(static_cast<int32_t>(source->ParamID)))));
    if (number > 0) sendToHost(kStateIsControl, kMsgModulation, number, nullptr);
}

// Handles a press in a fixed order: modulation depth first, then the menus, the reset, the ring,
// and last the normal drag. It returns true when a drag has begun; the wheel code relies on that
// result.
bool AM_View_Knob::mouseDown(float x, float y, uint32_t modifiers) {
    if (beginModDepthDrag(x, y, modifiers)) return true;
    pressPoint = lastPoint = {x, y};
    angleMode = false;
    const bool context = (modifiers & kContextClick) != 0;
    if (context && !bound(kMenuPort)) {
        if (!bound(kValuePort)) return false;
        openContextMenu(x, y);
        return false;
    }
    // A context click with the menu port bound opens the names menu, and so does a plain click
    // while the entry is "none", since a target must be chosen before there is a value to turn.
    if ((context && bound(kMenuPort)) || !menuValueValid) {
        openNamesMenu(x, y);
        return false;
    }
    if (touchSelect && bound(kMenuPort) && viewMan) viewMan->setTouchSelection(currentMenuName());
    selectModulationSource();
    // With the control key the press resets to the default and starts no drag.
    if (modifiers & kControlKey) {
        setKnobValue(defaultValue);
        return false;
    }
    bool ringFine = false;
    if (radialExtent != 0.0f) {
        const int cx = static_cast<int>(bounds.x + bounds.width * 0.5f),
                  cy = static_cast<int>(bounds.y + bounds.height * 0.5f);
        const int dx = static_cast<int>(x) - cx, dy = static_cast<int>(y) - cy;
        const int half = static_cast<int>(bounds.width * 0.5f * bounds.width * 0.5f);
        // Compares squared distances to tell whether the press lies outside the knob's circle. For
        // a width of 60 the limit is 900, so an offset of 30 and 20, which gives 1300, counts as a
        // ring press.
        if (dx * dx + dy * dy > half) {
            const float a = sweepAngle(dx, dy);
            // A ring press in the bottom gap has no value of its own, so it starts a fine drag.
            // Elsewhere on the ring the knob jumps to the angle and then follows it.
            if (a >= 310.0f && a <= 350.0f)
                ringFine = true;
            else {
                setKnobValue(valueFromAngle(x, y));
                angleMode = true;
            }
        }
    }
    fine = (modifiers & kShift) || ringFine || customScale == 0.01f;
    // Taken after a possible jump on the ring, so a drag continues from the new value. The current
    // value is then sent even if the pointer never moves.
    startValue = value;
    const float converted = convertNormalizedValue(kValuePort, 0, value);
    sendPortValue(kValuePort, &converted);
    dragging = true;
    return true;
}

// Returns 0 when there is no root view, which dragTo takes as a sign to use the plain drag speed.
float AM_View_Knob::rootViewHeight() const {
    const auto* manager = dynamic_cast<const AM_ViewMan*>(viewMan);
    const AM_RootView* root = manager ? manager->getRootView() : nullptr;
    return root ? root->getBounds().height : 0.0f;
}

void AM_View_Knob::mouseDrag(float x, float y, uint32_t) {
    if (depthDragActive) {
        // Depth changes are added up move by move, so the reference point must advance each time.
        // This differs from dragTo, which measures from the press point.
        MC_adjustMatrixParameter(dragLast.y - y);
        dragLast = {x, y};
        lastPoint = {x, y};
        return;
    }
    dragTo(x, y);
}

void AM_View_Knob::dragTo(float x, float y) {
    // A modulo step is a period used by the double click, not a grid, so drags ignore it.
    const float step = useModulo ? 0.0f : quantiseStep;
    // Screen y grows downwards, so moving up gives a positive delta and raises the value.
    const float delta = pressPoint.y - y;
    lastPoint = {x, y};
    const float r = maximum - minimum;
    float v = value;
    if (angleMode && !fine) {
        v = valueFromAngle(x, y);
        // Moves by the number of whole steps between the two positions and so keeps the value's
        // offset from the grid. From 1 with a step of 2, an angle value of 6.5 gives 1 + 3 * 2 =
        // 7.
        if (step != 0.0f) v = value + (std::floor(v / step) - std::floor(value / step)) * step;
        if (v != value) setKnobValue(v);
        return;
    }
    if (fine) {
        // Fine drags move 0.01 per pixel, or 1 per pixel when the range is above 1000, where
        // hundredths would be too slow.
        v = startValue + delta * (dragFactor > 9.0f ? 1.0f : 0.01f);
    } else {
        if (customScale == 0.0f) {
            // Without a root view (or one of no height) the travel share has nothing to refer to.
            const float h = normedMouseTravel != 0 ? rootViewHeight() : 0.0f;
            // The travel setting is the percentage of the window height that covers the full
            // range: 50 with a height of 800 means 400 pixels from minimum to maximum.
            if (h > 0.0f)
                v = startValue + delta / (static_cast<float>(normedMouseTravel) / 100.0f * h) * r;
            else
                v = startValue + delta * 0.5f * dragFactor;
        } else {
            const float t = amKnob::scaleGrid(r);
            // Cuts the movement to whole grid steps. With a range of 10 and a scale of 0.05, 13
            // pixels give 0.65, which becomes 0.6.
            v = startValue + std::trunc(delta * customScale / t) * t;
        }
        // Makes the knob stick for a few moves while it sits on a snap value. The movement isn't
        // lost: v is measured from the press, so the knob catches up with the pointer once the
        // count runs out.
        if (customSnap != 0.0f && amKnob::onGrid(value, customSnap) && snapHoldCount > 0) {
            --snapHoldCount;
            return;
        }
    }
    bool clamped = false;
    // Coarse steps of 6 or more are not clamped here, because a clamped value skips the stepping
    // below and could land off the grid. Smaller steps are clamped, so the ends of the range can
    // be reached even when they are off the grid.
    if (!(step >= 6.0f && !fine)) {
        if (v < minimum) v = minimum, clamped = true;
        if (v > maximum) v = maximum, clamped = true;
    }
    if (v != value) {
        v = AM_roundToHundredth(v);
        if (step != 0.0f && !fine && !clamped) {
            // Walks from the current value in whole steps without passing the target: from 1 with
            // a step of 2, a target of 4.5 gives 3. A movement shorter than one step leaves the
            // value as it is.
            float moved = value;
            while (moved - step >= v)
                moved -= step;
            while (moved + step <= v)
                moved += step;
            // Brings an unclamped coarse step back into range on its own grid. With a maximum of
            // 24, a step of 12 and value 19, a target of 40 first gives 31 and then returns to 19.
            if (step >= 6.0f) {
                while (moved < minimum)
                    moved += step;
                while (moved > maximum)
                    moved -= step;
            }
            v = moved;
        }
        setKnobValue(v);
    }
    // Landing on a snap value arms the hold for the next three moves.
    if (customSnap != 0.0f && amKnob::onGrid(value, customSnap)) snapHoldCount = 3;
}

void AM_View_Knob::mouseUp(float, float, uint32_t) {
    depthDragActive = false;
    dragging = false;
}

void AM_View_Knob::onDoubleClick(float x, float y, uint32_t) {
    // A double click on the modulation depth resets that alone and leaves the value untouched.
    if (resetModDepth(x, y)) return;
    // The undo entry must be added before the value changes below.
    if (bound(kValuePort) && viewMan)
        viewMan->addPendingUndo(new AM_ViewControl_ParameterUndoPort(viewMan, kValuePort, this));
    float target = defaultValue;
    const float step = quantiseStep;
    // A modulo knob goes to the default's equivalent nearest the value; a zero period has none.
    if (useModulo && step > 0.0f) {
        // Shifts the default by whole periods to within half a period of the current value, then
        // into the range. With a default of 0, a period of 12 and value 26, it goes to 24 instead
        // of turning all the way back.
        while (target >= value + step / 2.0f)
            target -= step;
        while (value - step / 2.0f >= target)
            target += step;
        while (minimum > target)
            target += step;
        while (target > maximum)
            target -= step;
    }
    setKnobValue(target);
}

void AM_View_Knob::mouseWheel(float x, float y, uint32_t modifiers, float notches) {
    if (wheelModDepth(x, y, notches, modifiers) || !menuValueValid) return;
    // One undo entry covers a whole run of wheel turns; the flag stays set until
    // endParameterGesture clears it.
    if (bound(kValuePort) && !wheelUndoOpen && viewMan) {
        viewMan->addPendingUndo(
            new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", ports[kValuePort].parameter, this));
        wheelUndoOpen = true;
    }
    if (dragging) {
        // While a drag is under way, the wheel moves the start point instead of the value. The
        // next move would otherwise compute from the old start and undo the turn.
        pressPoint.y += 0.2f * notches;
        dragTo(lastPoint.x, lastPoint.y);
        return;
    }
    if (modifiers & kShift) {
        const float v = std::clamp(value + (notches > 0.0f ? 0.01f : -0.01f), minimum, maximum);
        if (v != value) setKnobValue(v);
        return;
    }
    // A wheel turn moves one full step whatever the notch size, and a step that would leave the
    // range is dropped rather than clamped, so the value stays on its grid.
    if (quantiseStep != 0.0f && !useModulo) {
        const float v = value + (notches > 0.0f ? quantiseStep : -quantiseStep);
        if (v >= minimum && v <= maximum) setKnobValue(v);
        return;
    }
    // Plays a press at the centre and a drag of 2 pixels per notch, so the wheel follows the plain
    // drag rules; for a range of 127 one notch is 1 unit. The custom scale is switched off for
    // this and must be restored afterwards. The centre also keeps the press off the ring.
    const float saved = customScale;
    customScale = 0.0f;
    const float cx = std::trunc(bounds.x + bounds.width * 0.5f),
                cy = std::trunc(bounds.y + bounds.height * 0.5f);
    if (mouseDown(cx, cy, 0)) {
        dragTo(cx, cy - 2.0f * notches);
        dragging = false;
    }
    customScale = saved;
}

void AM_View_Knob::endParameterGesture() {
    wheelUndoOpen = false;
    AM_View_ModClient::endParameterGesture();
}

// Replaces the rectangular hit area with a circle when a radial extent is set. For a half width of
// 30, an extent of 0.5 reaches 45 pixels, beyond the bounds, and -0.5 shrinks it to 15. Points in
// the rectangle but outside the circle go to the control found before. Edit mode keeps the plain
// rectangle.
AM_ViewControl* AM_View_Knob::getControlInPoint(float px, float py, bool log, AM_ViewControl* best) {
    AM_ViewControl* found = AM_View_ModClient::getControlInPoint(px, py, log, best);
    if ((controlFlags & kEditFlag) || !isVisible(true) || radialExtent == 0.0f) return found;
    const int cx = static_cast<int>(bounds.x + bounds.width * 0.5f),
              cy = static_cast<int>(bounds.y + bounds.height * 0.5f);
    const int dx = static_cast<int>(px) - cx, dy = static_cast<int>(py) - cy;
    const float c = bounds.width * 0.5f;
    const float reach = c * radialExtent + c;
    if (dx * dx + dy * dy < static_cast<int>(reach * reach)) return this;
    return found == this ? best : found;
}

// ---------------------------------------------------------------- menus

void AM_View_Knob::openContextMenu(float x, float y) {
    if (!viewMan) return;
    const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
    addMidiLearnMenu(menu);
    buildAssignMenu(menu);
    buildModulationMenu(ports[0].parameter, menu);
    addValueMenu(menu);
    viewMan->showPopupMenu();
}

void AM_View_Knob::openNamesMenu(float x, float y) {
    if (!viewMan) return;
    const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
    // One item per value, but never more than the value-name table holds: a huge range stops there.
    const float span = menuMaximum - menuMinimum;
    // A span of 4 gives 5 items, as both ends count. The limit is applied while still a float,
    // because converting a huge span to int first would overflow; a negative, infinite or NaN span
    // gives an empty list.
    const int count =
        span >= 0.0f && std::isfinite(span)
            ? static_cast<int>(std::min(span, static_cast<float>(AM_ValueNameTable::kMaxEntries - 1))) + 1
            : 0;
    int32_t checkedAt = 0;
    for (int k = 0; k < count; ++k) {
        const bool checked = menuMinimum + static_cast<float>(k) == menuValue;
        // The item's code is the offset from the minimum, which handleEditCommand adds back to get
        // the value.
        const int32_t at =
            viewMan->addMenuItem(menu, amKnob::item(kKindItem, static_cast<uint32_t>(k)), menuName(k),
                                 nullptr, checked ? amKnob::kChecked : amKnob::kCheck);
        if (checked && !checkedAt) checkedAt = at;
    }
    viewMan->addMenuItem(menu, 0, "-", nullptr, amKnob::kSeparator);
    addMidiLearnMenu(menu);
    buildAssignMenu(menu);
    viewMan->preselectMenuItem(checkedAt);
    viewMan->showPopupMenu();
}

void AM_View_Knob::buildEditMenu(float x, float y, bool open) {
    if (!viewMan || !viewMan->isEditMode()) return;
    if (open) AM_openEditMenu(*this, x, y);
    AM_View_ModClient::buildEditMenu(x, y, false);
    viewMan->addMenuItem(0, 0, "-", nullptr, amKnob::kSeparator);
    viewMan->addMenuItem(0, amKnob::item(kKindItem, kCodeTouchSelect), "touchSelect", nullptr,
                         touchSelect ? amKnob::kChecked : amKnob::kCheck);
    static constexpr struct {
        uint32_t code;
        const char* text;
    } kCopies[] = {
        {kCodeToCustomScale, "Value To CustomScale"},     {kCodeToCustomSnap, "Value To CustomSnap"},
        {kCodeToQuantise, "Value To Quantise"},           {kCodeToModulo, "Value To Modulo"},
        {kCodeToPointerRadius, "Value To PointerRadius"}, {kCodeToPointerSize, "Value To PointerSize"}};
    for (const auto& entry : kCopies)
        viewMan->addMenuItem(0, amKnob::item(kKindItem, entry.code), entry.text, nullptr, 0);
    viewMan->addMenuItem(0, 0, "-", nullptr, amKnob::kSeparator);
    const int32_t sub = viewMan->addSubMenu(0, "Value To String");
    // Building the menu gives a port without a formatter the generic one, so that an entry can be
    // shown as checked.
    if (!ports[kValuePort].formatter) {
        ports[kValuePort].formatter = viewMan->findValueToStringObject("generic");
        if (!ports[kValuePort].formatter)
            AM_printMessage("WARNING: NO SUCH VALUE TO STRING OBJECT KNOWN: %s", "generic");
    }
    // The lookup may return a formatter from the middle of the chain, so the walk goes back to the
    // first sibling to list them all.
    AM_Tree* chain = viewMan->findValueToStringObject("generic");
    while (chain && chain->getPrevSibling())
        chain = chain->getPrevSibling();
    for (AM_Tree* node = chain; node; node = node->getNextSibling())
        if (auto* formatter = dynamic_cast<AM_ValueToStringObject*>(node))
            viewMan->addMenuItem(sub, amKnob::item(kKindFormatter, 0), formatter->getName(), formatter,
                                 ports[kValuePort].formatter == formatter ? amKnob::kChecked
                                                                          : amKnob::kCheck);
    if (open) viewMan->showPopupMenu();
}

bool AM_View_Knob::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t itemId,
                                     void* pointer) {
    if (!chosen) return AM_View_ModClient::handleEditCommand(x, y, mode, chosen, itemId, pointer);
    const uint32_t kind = itemId & 0xffffu, code = itemId >> 16;
    if (mode == kEditMenuContext) {
        // The range test relies on the copy codes lying in one unbroken run from touch select to
        // pointer size. The switch handles the last of them as its default, so a new code inside
        // the run needs its own case.
        if (kind == kKindItem && code >= kCodeTouchSelect && code <= kCodeToPointerSize) {
            switch (code) {
            case kCodeTouchSelect:
                touchSelect = !touchSelect;
                break;
            case kCodeToCustomScale:
                customScale = value;
                break;
            case kCodeToCustomSnap:
                customSnap = value;
                break;
            // Quantise and modulo share one step field, and the flag tells which meaning holds;
            // choosing one therefore replaces the other.
            case kCodeToQuantise:
                quantiseStep = value, useModulo = false;
                break;
            case kCodeToModulo:
                quantiseStep = value, useModulo = true;
                break;
            case kCodeToPointerRadius:
                pointerRadius = value;
                break;
            default:
                pointerSize = value;
                break;
            }
            invalidate();
            return true;
        }
        if (kind == kKindFormatter && pointer) {
            // The pointer is the formatter that buildEditMenu attached to the item, which makes
            // this cast valid for this kind.
            ports[kValuePort].formatter = static_cast<AM_ValueToStringObject*>(pointer);
            invalidate();
            return true;
        }
        return AM_View_ModClient::handleEditCommand(x, y, mode, chosen, itemId, pointer);
    }
    if (mode == 0 && kind == kKindItem) {
        // Turns the item's offset back into a value: with a minimum of 1, code 3 selects 4.
        const float v = menuMinimum + static_cast<float>(code);
        setPortValueFromNormalized(kMenuPort, &v);
        return true;
    }
    return AM_View_ModClient::handleEditCommand(x, y, mode, chosen, itemId, pointer);
}

// ---------------------------------------------------------------- script and inspector

void AM_View_Knob::writeControlLine(std::FILE* file) {
    AM_View_ModClient::writeControlLine(file);
    if (!file) return;
    // Settings are written just when they differ from the numbers tested here. Those must stay
    // equal to what a new knob starts with, or a value left out would come back different.
    if (!touchSelect)
        std::fprintf(file, "\nPROPERTY control='%s' name='touchSelect' id='0' value='NO'", name);
    if (pointerSize != 10.0f)
        std::fprintf(file, "\nPROPERTY control='%s' name='pointerSize' id='0' value='%.2f'", name,
                     static_cast<double>(pointerSize));
    if (pointerRadius != 50.0f)
        std::fprintf(file, "\nPROPERTY control='%s' name='pointerRadius' id='0' value='%.2f'", name,
                     static_cast<double>(pointerRadius));
    if (normedMouseTravel != 0)
        std::fprintf(file, "\nPROPERTY control='%s' name='mouseTravelInPercentageOfUISize' id='0' value='%d'",
                     name, static_cast<int>(normedMouseTravel));
}

void AM_View_Knob::readProperty(const char* propertyName, int32_t id, const char* text) {
    AM_View_ModClient::readProperty(propertyName, id, text);
    if (!propertyName || !text) return;
    const std::string_view key = propertyName;
    float f = 0.0f;
    int i = 0;
    if (key == "touchSelect") {
        // Reading can just turn this off, which matches the writer: it puts out the line for "NO"
        // alone.
        if (std::strcmp(text, "NO") == 0) touchSelect = false;
    } else if (key == "quantize") {
        // A text that doesn't parse leaves the old step and mode in place.
        if (std::sscanf(text, "%f", &f) == 1) {
            quantiseStep = f, useModulo = false;
            AM_printMessage("%s quantise->quantise_mod %f", name, quantiseStep);
        }
    } else if (key == "modulo") {
        if (std::sscanf(text, "%f", &f) == 1) {
            quantiseStep = f;
            // A period of 0 is stored but doesn't switch modulo on, as a zero period could not be
            // used to shift the default.
            if (f != 0.0f) useModulo = true;
            AM_printMessage("%s modulo->quantise_mod %f", name, quantiseStep);
        }
    } else if (key == "pointerSize") {
        if (std::sscanf(text, "%f", &f) == 1) pointerSize = f;
    } else if (key == "pointerRadius") {
        if (std::sscanf(text, "%f", &f) == 1) pointerRadius = f;
    } else if (key == "mouseTravelInPercentageOfUISize") {
        if (std::sscanf(text, "%d", &i) == 1) normedMouseTravel = i;
    }
}

int AM_View_Knob::listProperties(AM_ViewProperty* out, int capacity) {
    // The base entries come first and count towards the capacity; the knob's own follow until the
    // array is full. Each holds the address of a field, so the list must not outlive the knob.
    int n = AM_View_ModClient::listProperties(out, capacity);
    const AM_ViewProperty own[] = {
        AM_ViewProperty::makeInt("foreGroundBlend", &foreGroundBlend, 0, 12, 0, AM_blendModeNames),
        AM_ViewProperty::makeInt("pointerBlend", &pointerBlend, 0, 12, 0, AM_blendModeNames),
        AM_ViewProperty::makeOnOff("pointerNeedsRotation", &pointerNeedsRotation, true),
        AM_ViewProperty::makeOnOff("backgroundNeedsValue", &backgroundNeedsValue, false),
        AM_ViewProperty::makeFloat("customScale", &customScale, 0, 10, 0, 0.01f),
        AM_ViewProperty::makeFloat("customSnap", &customSnap, 0, 10, 0, 0.01f),
        AM_ViewProperty::makeFloat("radialExtent", &radialExtent, -0.5f, 3, 0, 0.01f),
        AM_ViewProperty::makeFloat("quantize step", &quantiseStep, 0, 20, 0, 0.1f),
        AM_ViewProperty::makeOnOff("use modulo", &useModulo, false),
        AM_ViewProperty::makeInt("normedMouseTravel", &normedMouseTravel, 0, 100, 0),
        AM_ViewProperty::makeFloat("MatrixRingRadius", &matrixRingRadius, 1, 99, 95, 1),
        AM_ViewProperty::makeFloat("MatrixRingWidth", &matrixRingWidth, 1, 99, 4, 0.2f)};
    for (const AM_ViewProperty& p : own) {
        if (n >= capacity) break;
        out[n++] = p;
    }
    return n;
}
