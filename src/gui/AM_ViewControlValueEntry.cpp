// Edits of port 0 outside layout editing that every control bound to a number shares: a typed value
// in the manager's text field, the reset to the parameter's default, the arrow and page key steps,
// and the value items of the normal context menu (with the host's own items).
#include "gui/AM_ViewControl.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_NumberText.h"
#include "gui/AM_ViewControlUndo.h"
#include "gui/AM_View_Interface.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

constexpr uint32_t kMenuSeparator = 0x80000, kMenuChecked = 0x60000, kMenuDisabled = 0x400000;
// A menu item's low 16 bits hold the command and its upper 16 bits a host item's index. Host item
// 3 is 42 | (3 << 16) = 196650.
constexpr uint32_t kCommandReset = 40, kCommandEnterValue = 41, kCommandHostItem = 42;
constexpr std::size_t kEntryCapacity = 31;
constexpr int32_t kKeyLeft = 28, kKeyRight = 29, kKeyUp = 30, kKeyDown = 31, kKeyPageUp = 11,
                  kKeyPageDown = 12;

float readFloatAt(const void* p) {
    float v = 0.0f;
    if (p) std::memcpy(&v, p, sizeof v);
    return v;
}

} // namespace

// The common gate of the edits in this file. A true answer means that port 0 exists and has a
// parameter, which applyEditedValue then uses without a test of its own.
bool AM_ViewControl::takesTypedValue() {
    if (portCount == 0 || !ports[0].parameter || hasEditFlag()) return false;
    const ParameterInfo* info = ports[0].parameter;
    if (info->type != AM_ParamKind::kInteger && info->type != AM_ParamKind::kFloat) return false;
    return (info->flags & (AM_ParamFlag::kDisplayOnly | AM_ParamFlag::kHidden)) == 0 &&
           info->maxValue != info->minValue;
}

bool AM_ViewControl::parseTypedValue(const char* text, float& value) {
    if (!text) return false;
    std::string number(text);
    // A decimal comma is accepted, so "1,5" reads as 1.5. There is no thousands separator: "1,234"
    // becomes 1.234.
    std::replace(number.begin(), number.end(), ',', '.');
    const std::size_t first = number.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    const std::string_view rest = std::string_view(number).substr(first);
    double read = 0.0;
    const std::size_t used = AM_NumberText::parseDouble(rest, read);
    if (used == 0 || !std::isfinite(read)) return false;
    // The first character after the number and any blanks decides the factor. "2.5 k" gives 2500,
    // while "440 Hz" stays 440 because other trailing text is ignored.
    const std::size_t unit = rest.find_first_not_of(" \t", used);
    if (unit != std::string_view::npos && (rest[unit] == 'k' || rest[unit] == 'K')) read *= 1000.0;
    value = static_cast<float>(read);
    // Tested again after the narrowing, because a finite double such as 1e39 lies beyond the range
    // of a float.
    return std::isfinite(value);
}

// Callers check takesTypedValue() first. The touch calls enclose the whole edit of an automatable
// parameter, so both must be reached.
void AM_ViewControl::applyEditedValue(float value) {
    const ParameterInfo* info = ports[0].parameter;
    AM_View_Interface* vi = getViewInterface();
    const bool touch = vi && (info->flags & AM_ParamFlag::kAutomatable);
    if (touch) vi->touchParameter(static_cast<int32_t>(info->ParamID), true);
    // Made before the value is sent, since the record's constructor reads the old value from the
    // plug-in. The new value must also be in the port before addUndo(), because the record takes
    // it from there.
    if (viewMan) viewMan->addPendingUndo(new AM_ViewControl_ParameterUndoPort(viewMan, 0, this));
    sendPortValue(0, &value);
    setPortValue(0, &value);
    if (viewMan) viewMan->addUndo();
    if (touch) vi->touchParameter(static_cast<int32_t>(info->ParamID), false);
}

bool AM_ViewControl::takeTypedValue(const char* text) {
    float value = 0.0f;
    if (!takesTypedValue() || !parseTypedValue(text, value)) return false;
    const ParameterInfo* info = ports[0].parameter;
    // The limits are sorted because a range may run backwards, and std::clamp requires the lower
    // one first. With minValue 10 and maxValue 0, a typed 12 becomes 10.
    value =
        std::clamp(value, std::min(info->minValue, info->maxValue), std::max(info->minValue, info->maxValue));
    if (info->type == AM_ParamKind::kInteger) value = std::round(value);
    applyEditedValue(value);
    return true;
}

bool AM_ViewControl::beginValueEntry(const char* initialText) {
    if (!viewMan || !takesTypedValue() || isValueEntryOpen()) return false;
    std::string now;
    if (initialText) {
        now = initialText;
    } else {
        const float v = readFloatAt(getParameterValuePointer(0));
        char text[32] = {};
        // Rounding keeps a stored 2.9999 from being shown as 2, as a plain cast would.
        if (ports[0].parameter->type == AM_ParamKind::kInteger)
            std::snprintf(text, sizeof text, "%d", static_cast<int>(std::lround(v)));
        else
            std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
        now = text;
    }
    // The text field is handed this buffer directly, so the vector must not be resized or
    // reassigned while the entry is open. At most 31 characters are copied into its 32 bytes,
    // which leaves a terminating zero.
    valueEntryText.assign(kEntryCapacity + 1, '\0');
    std::memcpy(valueEntryText.data(), now.data(), std::min(now.size(), kEntryCapacity));
    viewMan->beginTextInput(this, static_cast<int32_t>(kEntryCapacity), valueEntryText.data(),
                            valueEntryText.data(), 0);
    return true;
}

bool AM_ViewControl::resetToDefault() {
    if (!takesTypedValue()) return false;
    // The default is sent as it stands, without the clamping and rounding that a typed value gets.
    applyEditedValue(ports[0].parameter->defaultValue);
    return true;
}

bool AM_ViewControl::stepValueByKey(int32_t key, uint32_t modifiers) {
    const bool page = key == kKeyPageUp || key == kKeyPageDown;
    const bool vertical = key == kKeyUp || key == kKeyDown;
    // The left and right keys are given up when keyControlPreferenceOn() is true; up, down and the
    // page keys work either way.
    const bool horizontal = (key == kKeyLeft || key == kKeyRight) && !keyControlPreferenceOn();
    if (!(page || vertical || horizontal) || !takesTypedValue()) return false;
    const void* current = getParameterValuePointer(0);
    if (!current) return false;
    const ParameterInfo* info = ports[0].parameter;
    const float direction = (key == kKeyUp || key == kKeyRight || key == kKeyPageUp) ? 1.0f : -1.0f;
    const float lo = std::min(info->minValue, info->maxValue), hi = std::max(info->minValue, info->maxValue);
    const float now = readFloatAt(current);
    float next = now;
    if (info->type == AM_ParamKind::kInteger) {
        // A page step is a tenth of the range, rounded, but at least 1. A range of 0 to 127 gives
        // 12.7 and so 13; a range of 0 to 4 gives 0.4, which is raised to 1.
        const float step = page ? std::max(1.0f, std::round((hi - lo) / 10.0f)) : 1.0f;
        next = std::clamp(std::round(now) + direction * step, lo, hi);
    } else {
        // The step is taken along the control's travel, so that a curved range steps evenly.
        const float fraction = page ? 0.1f : (modifiers & 1u) ? 0.001f : 0.01f;
        // The value is converted to a position, moved there and converted back. With limits 0 and
        // 200 an arrow key moves the position by 2, with modifier bit 0 set by 0.2, and a page key
        // by 20.
        const float position = convertNormalizedValue(0, 1, now);
        next = convertNormalizedValue(0, 0, std::clamp(position + direction * fraction * (hi - lo), lo, hi));
    }
    // At a limit nothing is sent and no undo record is made, but the key still counts as used.
    if (next != now) applyEditedValue(next);
    return true;
}

void AM_ViewControl::addValueMenu(int32_t menu) {
    if (!viewMan || !takesTypedValue()) return;
    viewMan->addMenuItem(menu, 0, "-", nullptr, kMenuSeparator);
    viewMan->addMenuItem(menu, kCommandReset, "Reset to Default", nullptr, 0);
    viewMan->addMenuItem(menu, kCommandEnterValue, "Enter Value...", nullptr, 0);
    AM_View_Interface* vi = getViewInterface();
    // The reset and entry items are in place by now and do not depend on an interface; only the
    // host's items do.
    if (!vi) return;
    const std::vector<AM_View_Interface::HostMenuItem> hostItems =
        vi->getHostMenuItems(static_cast<int32_t>(ports[0].parameter->ParamID));
    if (hostItems.empty()) return;
    viewMan->addMenuItem(menu, 0, "-", nullptr, kMenuSeparator);
    // The index has to fit the upper 16 bits of the command, which bounds the loop.
    for (std::size_t i = 0; i < hostItems.size() && i < 0xffffu; ++i) {
        const AM_View_Interface::HostMenuItem& item = hostItems[i];
        // A separator still uses up an index, so the number in each command matches the item's
        // place in the host's list.
        if (item.separator) {
            viewMan->addMenuItem(menu, 0, "-", nullptr, kMenuSeparator);
            continue;
        }
        const uint32_t flags = (item.disabled ? kMenuDisabled : 0u) | (item.checked ? kMenuChecked : 0u);
        viewMan->addMenuItem(menu, kCommandHostItem | (static_cast<uint32_t>(i) << 16), item.text.c_str(),
                             nullptr, flags);
    }
}

// handled tells whether the command belongs to this menu, and the return value whether it had an
// effect. A reset that was refused gives handled true and a false result.
bool AM_ViewControl::handleValueCommand(uint32_t item, bool& handled) {
    handled = true;
    switch (item & 0xffffu) {
    case kCommandReset:
        return resetToDefault();
    case kCommandEnterValue:
        return beginValueEntry();
    case kCommandHostItem: {
        AM_View_Interface* vi = getViewInterface();
        return vi && vi->runHostMenuItem(static_cast<int32_t>(item >> 16));
    }
    default:
        handled = false;
        return false;
    }
}

bool AM_ViewControl::endValueEntry(int32_t cancelled) {
    if (!isValueEntryOpen()) return false;
    // The text is taken out of the member before it is applied, so the control no longer holds an
    // entry buffer while the new value passes through sendPortValue and setPortValue.
    std::vector<char> text = std::move(valueEntryText);
    valueEntryText.clear();
    // Bounds the string even if the field filled the whole buffer.
    text.back() = '\0';
    // A cancelled entry is dropped without parsing. Text that holds no number is logged and the
    // parameter keeps its value; in both cases the entry is closed.
    if (cancelled == 0 && !takeTypedValue(text.data())) AM_printMessage("no value in \"%s\"", text.data());
    invalidate();
    return true;
}
