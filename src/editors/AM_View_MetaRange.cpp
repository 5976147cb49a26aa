// The meta range editor's binding to a meta axis target and its values, the timer, the handle and value
// drags, binding by a typed entry and the edit commands; the paint is in a file of its own.
#include "editors/AM_View_MetaRange.h"

#include "foundation/AM_Log.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace amMetaRange {

const std::int32_t kFloatTypes[] = {1};
const std::int32_t kReferenceTypes[] = {5};
// The entries stand in the order of enum Port. The colour and graphic names below follow enum
// Colour and enum Graphic in the same way, so a change to one list needs the same change to the
// other.
const AM_ViewPortDescriptor kPorts[AM_View_MetaRange::kPortCount] = {
    {0, "Upper", 1, kFloatTypes}, {1, "Lower", 1, kFloatTypes}, {2, "Param", 1, kReferenceTypes}};
constexpr char kColourNames[4][32] = {"Background", "Border", "Value", "MetaLine"};
constexpr char kGraphicNames[5][32] = {"MetaRangeBackground", "MetaRangeUpper", "MetaRangeLower",
                                       "MetaUniPolar", "MetaBiPolar"};
// The axis values of "PCore", axis numbers 1 to 8.
constexpr const char* kAxisNames[8] = {"X_1", "Y_1", "X_2", "Y_2", "X_3", "Y_3", "X_4", "Y_4"};

// Copies the bytes, so the pointer needs no float alignment. A null pointer reads as 0.
float readFloat(const void* p) {
    float v = 0.0f;
    if (p) std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace amMetaRange

// One buffer shared by all editors, with a spare character for the terminator. Its address is also
// how receiveMessage recognises the entry.
char AM_View_MetaRange::entry[kEntryLength + 1] = {};
int AM_View_MetaRange::cycle = 0;

AM_View_MetaRange::AM_View_MetaRange(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, kPortCount, amMetaRange::kPorts, 0, nullptr, 4, amMetaRange::kColourNames, 5,
                            amMetaRange::kGraphicNames, true);
    setFactory(&AM_createControl<AM_View_MetaRange>);
    setInstanceName(kTypeName);
}

// ---------------------------------------------------------------- binding and values

void AM_View_MetaRange::connectParameterPort(int port, const ParameterInfo* info) {
    if (info && (port == kPortUpper || port == kPortLower)) {
        Range& r = port == kPortUpper ? upper : lower;
        r.minimum = info->minValue;
        r.maximum = info->maxValue;
        r.defaultValue = info->defaultValue;
    }
    if (info && port == kPortUpper) {
        int number = 0;
        AM_View_Interface* vi = getViewInterface();
        if (std::sscanf(info->shortName, "ML%d", &number) == 1 && vi) {
            // The tens digit is the axis: "ML23" gives 23, n = 2 and the name "Y_1". A number
            // whose tens fall outside 1 to 8 clears the axis.
            const int n = number / 10;
            axis =
                n >= 1 && n <= 8 ? vi->findParameterByName("PCore", amMetaRange::kAxisNames[n - 1]) : nullptr;
            if (axis) axisValue = vi->getParameterFloat(static_cast<int32_t>(axis->ParamID));
        }
    }
    AM_ViewControl::connectParameterPort(port, info);
}

// Keeps the handle values in step with the ports. The Param port carries a parameter id as a
// float, which is rounded to the nearest whole number, and a null value there leaves the target
// alone.
void AM_View_MetaRange::setPortValue(int32_t n, const void* value) {
    invalidate();
    if (n == kPortUpper)
        upper.value = amMetaRange::readFloat(value);
    else if (n == kPortLower)
        lower.value = amMetaRange::readFloat(value);
    AM_ViewControl::setPortValue(n, value);
    if (n == kPortTarget && value)
        setTarget(static_cast<int32_t>(std::lround(amMetaRange::readFloat(value))));
}

// Binds the target and rescales both handles to it. A negative id, an unknown one or no interface
// unbinds, and the handles go back to limits of -100 to 100 with their values untouched.
void AM_View_MetaRange::setTarget(int32_t id) {
    AM_View_Interface* vi = getViewInterface();
    target = id >= 0 && vi ? vi->getParameterInfo(id, false) : nullptr;
    if (!target) {
        upper.minimum = lower.minimum = -100.0f;
        upper.maximum = lower.maximum = 100.0f;
        return;
    }
    // An offset may have to carry the target from one end of its range to the other, so the
    // handles span the full width both ways: a target of -50 to 50 gives r = 100, handles from
    // -100 to 100, and counts as bipolar.
    const float r = target->maxValue - target->minValue;
    bipolar = target->maxValue == -target->minValue;
    targetValue = vi->getParameterFloat(id);
    for (Range* range : {&upper, &lower}) {
        range->minimum = -r;
        range->maximum = r;
        range->defaultValue = 0.0f;
    }
    // The GUI side sees the offsets in the target's units too.
    for (int p : {kPortUpper, kPortLower}) {
        if (!ports[p].parameter) continue;
        if (ParameterInfo* record =
                vi->getParameterInfo(static_cast<int32_t>(ports[p].parameter->ParamID), false)) {
            record->minValue = -r;
            record->maxValue = r;
            record->defaultValue = 0.0f;
        }
    }
    // Old offsets may lie outside the new limits. std::clamp needs its low bound no higher than
    // its high one, so the target's maximum must not be below its minimum.
    upper.value = std::clamp(upper.value, -r, r);
    lower.value = std::clamp(lower.value, -r, r);
    // Hands the clamped values straight to the base class; this class's own override is not run
    // again.
    AM_ViewControl::setPortValue(kPortUpper, &upper.value);
    AM_ViewControl::setPortValue(kPortLower, &lower.value);
}

// Sends the value out and then applies it here, which also repaints. The handle parts have the
// same numbers as their ports, so mouseDrag can pass the grabbed part as the port.
void AM_View_MetaRange::setHandle(int port, float value) {
    sendPortValue(port, &value);
    setPortValue(port, &value);
}

void AM_View_MetaRange::setTargetValue(float value) {
    AM_View_Interface* vi = getViewInterface();
    if (!target || !vi) return;
    vi->view_setParameter(static_cast<int32_t>(target->ParamID), &value);
    // Stored at once, so the next timer call sees no change if the parameter took the value as
    // given.
    targetValue = value;
    invalidate();
}

// Polls the target and the axis and repaints only when one of them differs from the stored copy.
// Without a target the axis is not read either.
void AM_View_MetaRange::timer() {
    AM_View_Interface* vi = getViewInterface();
    if (!vi) return;
    bool changed = false;
    if (target) {
        const float v = vi->getParameterFloat(static_cast<int32_t>(target->ParamID));
        if (v != targetValue) targetValue = v, changed = true;
        if (axis) {
            const float a = vi->getParameterFloat(static_cast<int32_t>(axis->ParamID));
            if (a != axisValue) axisValue = a, changed = true;
        }
    }
    if (changed) invalidate();
}

// ---------------------------------------------------------------- gestures

bool AM_View_MetaRange::mouseDown(float x, float y, uint32_t modifiers) {
    fine = (modifiers & 1) != 0;
    downX = x, downY = y;
    grabbed = hitTest(x, y);
    if (grabbed == kUpperHandle || grabbed == kLowerHandle) {
        const Range& r = grabbed == kUpperHandle ? upper : lower;
        grabValue = r.value, grabMinimum = r.minimum, grabMaximum = r.maximum;
    } else if (grabbed == kScale) {
        grabValue = targetStart = targetValue;
        grabMinimum = target->minValue, grabMaximum = target->maxValue;
    }
    return grabbed != kNone;
}

void AM_View_MetaRange::mouseDrag(float x, float, uint32_t) {
    const float W = bounds.width - 7.0f;
    // A part without range (or a strip without width) takes no drag.
    if (grabbed == kNone || grabMaximum == grabMinimum || W <= 0.0f) return;
    if (fine) {
        // Fine mode moves 0.01 per whole unit, whatever the strip's width or the value's range: 25
        // units right adds 0.25 to a handle. The scale goes the other way, because it slides under
        // a fixed centre line.
        const float d = std::round(x - downX) * 0.01f * (grabbed == kScale ? -1.0f : 1.0f);
        const float v = std::clamp(grabValue + d, grabMinimum, grabMaximum);
        if (grabbed == kScale)
            setTargetValue(v);
        else
            setHandle(grabbed, v);
        return;
    }
    if (grabbed == kScale) {
        if (x == downX) return;
        // Dragging the scale right lowers the value. With a range of 0 to 100, a W of 160 and a
        // start at 50, 16 units right gives 50 - 100 / 160 * 16 = 40.
        const float v =
            std::clamp(targetStart - (grabMaximum - grabMinimum) / W * (x - downX), grabMinimum, grabMaximum);
        if (v != targetValue) setTargetValue(v);
        return;
    }
    // A handle jumps to the pointer instead of moving by the distance dragged. With bounds.x at 0
    // and W at 160, x = 43 gives p = 0.25, which is -50 on a range of -100 to 100.
    const float p = std::clamp((x - (bounds.x + 3.0f)) / W, 0.0f, 1.0f);
    const float v = grabMinimum + p * (grabMaximum - grabMinimum);
    if (v != (grabbed == kUpperHandle ? upper : lower).value) setHandle(grabbed, v);
}

// Sends a handle's unchanged value once when the pointer enters it. Moves within the same part
// send nothing; mouseExited clears hovered, so coming back sends again.
void AM_View_MetaRange::mouseMoved(float x, float y) {
    const int part = hitTest(x, y);
    if (part == hovered) return;
    hovered = part;
    if (part == kUpperHandle)
        sendPortValue(kPortUpper, &upper.value);
    else if (part == kLowerHandle)
        sendPortValue(kPortLower, &lower.value);
}

void AM_View_MetaRange::onDoubleClick(float, float, uint32_t) {
    if (hasEditFlag()) {
        // Clears what an earlier entry left in the shared buffer. The typed text is dealt with
        // later, in receiveMessage.
        entry[0] = '\0';
        if (viewMan) viewMan->beginTextInput(this, kEntryLength, entry, entry, 0);
        return;
    }
    // Without a target there is no range to span, so every double-click applies the defaults.
    if (!target) cycle = 0;
    const float v = targetValue;
    const float low = target ? target->minValue : 0.0f, high = target ? target->maxValue : 0.0f;
    switch (cycle) {
    case 1:
        // The offsets are relative to the current value. For a target of 0 to 100 standing at 30,
        // upper becomes -30 and lower 70, so the axis's upper end reaches 0 and its lower end 100.
        // The next case swaps the two.
        setHandle(kPortUpper, low - v), setHandle(kPortLower, high - v);
        break;
    case 2:
        setHandle(kPortUpper, high - v), setHandle(kPortLower, low - v);
        break;
    default:
        setHandle(kPortUpper, upper.defaultValue), setHandle(kPortLower, lower.defaultValue);
        break;
    }
    cycle = (cycle + 1) % 3;
}

// Turns a typed "23" into the names "ML23", "MR23" and "MT23" and connects them to the three
// ports.
void AM_View_MetaRange::bindByEntry(const char* text) {
    int c = -1;
    // Text that does not start with a number becomes -1, which the range test below rejects,
    // leaving the present binding in place.
    if (std::sscanf(text, "%d", &c) != 1) c = -1;
    if (c < 11 || c > 88) return;
    char name[16];
    static constexpr struct {
        const char* port;
        const char* prefix;
    } kBindings[3] = {{"Upper", "ML"}, {"Lower", "MR"}, {"Param", "MT"}};
    for (const auto& b : kBindings) {
        std::snprintf(name, sizeof name, "%s%d%d", b.prefix, c / 10, c % 10);
        connectParameter(b.port, "PCore", name, "generic");
    }
}

void AM_View_MetaRange::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    // Only the entry this editor asked for binds; a cancelled one changes nothing.
    if (kind == kMsgTextInputEnded && data == entry && index == 0) {
        // Forces an end to the text, so that sscanf cannot read past the buffer.
        entry[kEntryLength] = '\0';
        bindByEntry(entry);
    }
    // The base class gets every message, including the one handled above.
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}

bool AM_View_MetaRange::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                          void* pointer) {
    // Only the context menu goes to the base class. Any other mode is reported as handled, with
    // nothing done.
    if (mode == kEditMenuContext) return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
    return true;
}
