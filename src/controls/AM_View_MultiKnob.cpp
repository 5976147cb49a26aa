// The multi knob: one knob for several parameter ports, each shown as a sector of its value (bipolar
// values from the centre), with drags, wheel, value menus and its control line.
#include "controls/AM_View_MultiKnob.h"

#include "controls/AM_RotaryShared.h"
#include "controls/AM_View_Knob.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_ViewMenuTable.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "layout/AM_View_Label.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace amMultiKnob {

// A value port takes either of these two parameter kinds, a menu port only the integer kind below;
// the number before the array in kPorts is the array's length and has to follow it when a kind is
// added.
const int32_t kFloatTypes[] = {static_cast<int32_t>(AM_ParamKind::kFloat),
                               static_cast<int32_t>(AM_ParamKind::kMeta)};
const int32_t kIntegerTypes[] = {static_cast<int32_t>(AM_ParamKind::kInteger)};
// The order is relied on throughout: a value port has an even index and its menu port is the next
// one. Hence activePort + 1 finds the menu, port % 2 == 1 tests for a menu, and port / 2 picks the
// name table (1, 3, 5 give 0, 1, 2).
const AM_ViewPortDescriptor kPorts[6] = {{0, "Value", 2, kFloatTypes}, {1, "Menu", 1, kIntegerTypes},
                                         {2, "Aux1", 2, kFloatTypes},  {3, "Menu1", 1, kIntegerTypes},
                                         {4, "Aux2", 2, kFloatTypes},  {5, "Menu2", 1, kIntegerTypes}};
constexpr char kColourNames[3][32] = {"positive", "negative", "label"};
constexpr char kGraphicNames[4][32] = {"MultiKnobBackground", "MultiKnobForeGround", "MultiKnobForeGround1",
                                       "MultiKnobForeGround2"};
constexpr uint32_t kCheck = AM_ViewMenuItem::kCheckable,
                   kChecked = AM_ViewMenuItem::kCheckable | AM_ViewMenuItem::kChecked;

// Packs a menu command: the kind in the low 16 bits, the code in the high 16. Kind 5 with code 200
// gives 200 * 65536 + 5 = 13107205, which handleEditCommand splits again with the same mask and
// shift.
uint32_t item(uint32_t kind, uint32_t code) {
    return (kind & 0xffffu) | (code << 16);
}

// A bipolar value as a share of its side of the range; 0 for a side of no extent.
float share(float v, float lo, float hi) {
    // The sign survives, so the caller can tell the side: in a range of -50 to 100, the value 50
    // gives 0.5 and -25 gives -0.5.
    if (v > 0.0f) return hi != 0.0f ? v / hi : 0.0f;
    // Zero also ends here and gives 0; fabs keeps a negative value's share negative.
    return lo != 0.0f ? v / std::fabs(lo) : 0.0f;
}

} // namespace amMultiKnob

AM_View_MultiKnob::AM_View_MultiKnob(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, kPortCount, amMultiKnob::kPorts, 0, nullptr, 3, amMultiKnob::kColourNames, 4,
                            amMultiKnob::kGraphicNames, false);
    setFactory(&AM_createControl<AM_View_MultiKnob>);
    setInstanceName(kTypeName);
}

AM_View_MultiKnob::~AM_View_MultiKnob() = default;

// The knob's factors, but large ranges stay at 4.
float AM_View_MultiKnob::dragFactorFor(float r) {
    // dragTo halves the factor, so the cap limits a normal drag to 2 value units per pixel,
    // however wide the range is.
    return std::min(AM_View_Knob::dragFactorFor(r), 4.0f);
}

// Looks a name up by its offset from the port's minimum, not by the parameter value; a value port
// has no names and gives null.
const char* AM_View_MultiKnob::nameOf(int port, int index) const {
    return port % 2 == 1 ? AM_valueName(names[port / 2], index) : nullptr;
}

// ---------------------------------------------------------------- ports

void AM_View_MultiKnob::connectParameterPort(int port, const ParameterInfo* info) {
    // Copies the range, default and current value into the arrays that dragging, menus and
    // painting work from. With a null info or a port out of range, those arrays stay as they were
    // and just the base is told.
    if (info && port >= 0 && port < kPortCount) {
        minimum[port] = info->minValue;
        maximum[port] = info->maxValue;
        defaultValue[port] = info->defaultValue;
        AM_View_Interface* vi = getViewInterface();
        // Without a view interface the earlier value stays.
        if (vi) value[port] = AM_readPortFloat(vi->getParameterValue(static_cast<int32_t>(info->ParamID)));
        // Both ends of the range count, hence the + 1: a range of 0 to 3 has four names, with
        // index 0 standing for the minimum.
        if (port % 2 == 1)
            AM_fillValueNames(vi, *info, minimum[port], static_cast<int>(maximum[port] - minimum[port]) + 1,
                              namesOf(port));
        else if (port == kValue) {
            // Taken from the main range alone, yet dragTo applies it to the auxiliary values too.
            dragFactor = dragFactorFor(maximum[port] - minimum[port]);
        }
    }
    AM_ViewControl::connectParameterPort(port, info);
}

void AM_View_MultiKnob::setPortValue(int32_t n, const void* given) {
    // Keeps the local copy that paint and the gestures read; the base is called for port numbers
    // outside the array as well.
    if (n >= 0 && n < kPortCount) value[n] = AM_readPortFloat(given);
    AM_ViewControl::setPortValue(n, given);
}

void AM_View_MultiKnob::addChild(AM_ViewControl* child, uint32_t mask, bool relative) {
    AM_ViewControl::addChild(child, mask, relative);
    // The label is given its text here, as it is added, so the main menu port has to be connected,
    // with its names filled in, before the label is added.
    if (names[0].empty()) return;
    if (auto* label = dynamic_cast<AM_View_Label*>(child)) {
        label->setTextLocked(true);
        const char* named = nameOf(kMenu, static_cast<int>(value[kMenu] - minimum[kMenu]));
        label->setText(named ? named : "");
    }
}

// ---------------------------------------------------------------- gestures

void AM_View_MultiKnob::openMenu(float x, float y) {
    // mouseDown has set activePort to a value port (0, 2 or 4) just before, so this gives 1, 3 or
    // 5. The command handler relies on activePort staying unchanged until the choice arrives.
    const int menuPort = activePort + 1;
    const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
    const auto& table = names[menuPort / 2];
    int32_t checkedAt = 0;
    if (!table.empty()) {
        const int first = static_cast<int>(minimum[menuPort]), last = static_cast<int>(maximum[menuPort]);
        const int current = static_cast<int>(value[menuPort]);
        // Codes from 200 on are the learn items: a longer list is cut there.
        const int listed = std::min(last - first + 1, kMaxMenuNames);
        if (last - first + 1 > kMaxMenuNames)
            AM_printMessage("%s: names menu cut to %d of %d values", name, listed, last - first + 1);
        // The item code is the offset from the minimum, and handleEditCommand adds the minimum
        // back. With a minimum of 2 and a current value of 5, the checked item is k = 3.
        for (int k = 0; k < listed; ++k) {
            const int32_t at = viewMan->addMenuItem(
                menu, amMultiKnob::item(kKindItem, static_cast<uint32_t>(k)), nameOf(menuPort, k), nullptr,
                first + k == current ? amMultiKnob::kChecked : amMultiKnob::kCheck);
            if (first + k == current && !checkedAt) checkedAt = at;
        }
        viewMan->addMenuItem(menu, 0, "-", nullptr, AM_ViewMenuItem::kSeparator);
    }
    // Offered even when the port has no names. The learn command acts on the value port, not on
    // the menu port whose names are listed above it.
    viewMan->addMenuItem(menu, amMultiKnob::item(kKindItem, kCodeLearn), "MidiLearn", nullptr, 0);
    viewMan->preselectMenuItem(checkedAt);
    viewMan->showPopupMenu();
}

// Picks the port from the horizontal position, then opens a menu, resets the value or starts a
// drag. True is returned just for the drag; mouseWheel depends on that to know whether it may go
// on.
bool AM_View_MultiKnob::mouseDown(float x, float y, uint32_t modifiers) {
    downX = lastX = x;
    downY = lastY = y;
    activePort = kValue;
    const bool menuPress = y > bounds.y + bounds.height - kMenuStrip;
    // In the menu strip the halves belong to the auxiliary ports, and only the exact middle stays
    // with the main one. Above it the outer quarters do: at a width of 48, offsets below 12 pick
    // Aux1, those above 36 pick Aux2, and the rest is the main value.
    const float e = menuPress ? 0.5f : 0.25f;
    if (x < bounds.x + e * bounds.width)
        activePort = kAux1;
    else if (x > bounds.x + (1.0f - e) * bounds.width)
        activePort = kAux2;
    const bool context = (modifiers & kContextClick) != 0;
    if (menuPress || context) {
        if (!viewMan) return false;
        // A connected menu port brings up its names; failing that, a connected value port still
        // gets a menu with the learn and unlearn items.
        if (bound(activePort + 1)) {
            openMenu(x, y);
            return false;
        }
        if (!bound(activePort)) return false;
        const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
        viewMan->addMenuItem(menu, amMultiKnob::item(kKindItem, kCodeLearn), "MidiLearn", nullptr, 0);
        viewMan->addMenuItem(menu, amMultiKnob::item(kKindItem, kCodeUnlearn), "MidiUnLearn", nullptr, 0);
        viewMan->showPopupMenu();
        return false;
    }
    if (modifiers & kControlKey) {
        // Despite the method's name, what is passed is in the parameter's own range, as in dragTo,
        // which hands over a value clamped between minimum and maximum.
        setPortValueFromNormalized(activePort, &defaultValue[activePort]);
        return false;
    }
    fine = (modifiers & kShift) != 0;
    // The drag is worked out from this value and the press position, not from the previous step,
    // so rounding doesn't add up along the way.
    startValue = value[activePort];
    sendPortValue(activePort, &value[activePort]);
    dragging = true;
    return true;
}

void AM_View_MultiKnob::dragTo(float x, float y) {
    // Remembered so that a wheel step during the drag can recompute the value at the same pointer
    // position.
    lastX = x, lastY = y;
    const float delta = downY - y;
    // Upward movement raises the value. With a drag factor of 1, 10 pixels give 5 units, or 0.1 in
    // fine mode, which ignores the factor.
    float v = startValue + delta * (fine ? 0.01f : 0.5f * dragFactor);
    // std::clamp requires the upper limit not to be below the lower one; the inner max guarantees
    // that even for a reversed range.
    v = std::clamp(v, minimum[activePort], std::max(minimum[activePort], maximum[activePort]));
    if (v == value[activePort]) return;
    v = AM_roundToHundredth(v);
    setPortValueFromNormalized(activePort, &v);
    AM_printMessage("Param %d - %f", activePort, v);
}

void AM_View_MultiKnob::mouseDrag(float x, float y, uint32_t) {
    dragTo(x, y);
}

void AM_View_MultiKnob::mouseUp(float, float, uint32_t) {
    dragging = false;
}

void AM_View_MultiKnob::onDoubleClick(float, float, uint32_t) {
    // Resets the main value wherever the double click lands; the auxiliary values are reset by a
    // control click.
    setPortValueFromNormalized(kValue, &defaultValue[kValue]);
}

void AM_View_MultiKnob::mouseWheel(float, float, uint32_t, float notches) {
    if (dragging) {
        // Moves the press point instead of the value, so the step persists through later drag
        // events. A larger downY means more upward travel: one notch counts as 0.2 pixels.
        downY += 0.2f * notches;
        dragTo(lastX, lastY);
        return;
    }
    AM_View_Interface* vi = getViewInterface();
    const ParameterInfo* info = ports[kValue].parameter;
    // Brackets the step as one touch of the main parameter; the release below tests the same two
    // pointers, so the calls stay paired.
    if (vi && info) vi->touchParameter(static_cast<int32_t>(info->ParamID), true);
    const float cx = bounds.x + bounds.width * 0.5f, cy = bounds.y + bounds.height * 0.5f;
    // Plays a short drag at the centre, which lies in neither outer quarter, with no modifiers.
    // One notch is 2 pixels upward, which is 1 unit at a drag factor of 1.
    if (mouseDown(cx, cy, 0)) {
        dragTo(cx, cy - 2.0f * notches);
        mouseUp(cx, cy - 2.0f * notches, 0);
    }
    if (vi && info) vi->touchParameter(static_cast<int32_t>(info->ParamID), false);
}

// ---------------------------------------------------------------- menus

void AM_View_MultiKnob::buildEditMenu(float x, float y, bool open) {
    if (!viewMan || !viewMan->isEditMode()) return;
    if (open) AM_openEditMenu(*this, x, y);
    // Passes false because opening and showing are done here: the popup must come up after the
    // touchSelect item has been added.
    AM_ViewControl::buildEditMenu(x, y, false);
    viewMan->addMenuItem(0, 0, "-", nullptr, AM_ViewMenuItem::kSeparator);
    viewMan->addMenuItem(0, amMultiKnob::item(kKindItem, kCodeTouchSelect), "touchSelect", nullptr,
                         touchSelect ? amMultiKnob::kChecked : amMultiKnob::kCheck);
    if (open) viewMan->showPopupMenu();
}

bool AM_View_MultiKnob::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t itemId,
                                          void* pointer) {
    if (!chosen) return AM_ViewControl::handleEditCommand(x, y, mode, chosen, itemId, pointer);
    const uint32_t kind = itemId & 0xffffu, code = itemId >> 16;
    // The mode has to be tested before the code, since both menus use the same kind: code 1
    // toggles touchSelect in the edit menu but means the second name in a value menu.
    if (mode == kEditMenuContext) {
        if (kind == kKindItem && code == kCodeTouchSelect) {
            touchSelect = !touchSelect;
            return true;
        }
        return AM_ViewControl::handleEditCommand(x, y, mode, chosen, itemId, pointer);
    }
    if (kind != kKindItem) return false;
    const ParameterInfo* info = ports[activePort].parameter;
    // Names occupy codes 0 to 199 at most, because openMenu cuts the list, so 200 and 201 can't be
    // mistaken for a value.
    if (code == kCodeLearn || code == kCodeUnlearn) {
        if (info && viewMan) {
            if (code == kCodeLearn)
                viewMan->startMidiLearn(static_cast<int32_t>(info->ParamID));
            else
                viewMan->unlearnMidi(static_cast<int32_t>(info->ParamID));
        }
        return true;
    }
    const int menuPort = activePort + 1;
    // Undoes the offset from openMenu: code 3 with a minimum of 2 sets the menu port to 5.
    const float v = minimum[menuPort] + static_cast<float>(code);
    setPortValueFromNormalized(menuPort, &v);
    return true;
}

// ---------------------------------------------------------------- painting

bool AM_View_MultiKnob::sectorOf(int port, float& start, float& end, bool& positive) const {
    const float g = amMultiKnob::share(value[port], minimum[port], maximum[port]);
    positive = value[port] > 0.0f;
    // Covers a value of zero as well as a side of the range without extent; start and end are then
    // left untouched.
    if (g == 0.0f) return false;
    // Aux1 spans -135 to -45 degrees. Positive shares grow from the -135 end and negative ones
    // from the -45 end, with the fixed edge pushed out by 1 degree: 0.5 gives -136 to -90, and
    // -0.5 gives -90 to -44.
    if (port == kAux1) {
        if (g > 0.0f)
            start = -136.0f, end = 90.0f * g - 135.0f;
        else
            start = 90.0f * g - 45.0f, end = -44.0f;
    } else {
        // Aux2 spans 45 to 135 degrees, with positive shares growing from 45: 0.5 gives 44 to 90,
        // and -0.5 gives 90 to 136.
        if (g > 0.0f)
            start = 44.0f, end = 45.0f + 90.0f * g;
        else
            start = 135.0f + 90.0f * g, end = 136.0f;
    }
    return true;
}

void AM_View_MultiKnob::paint(AM_Context& context) {
    const float x = bounds.x, y = bounds.y, w = bounds.width, h = bounds.height;
    if (AM_Graphic* background = getGraphic(kBackground)) background->draw(context, bounds, 1.0f);
    if (AM_Graphic* foreground = getGraphic(kForeground)) {
        const float span = maximum[kValue] - minimum[kValue];
        // The margin is a quarter of the width on all four sides, which leaves room for the ring;
        // at 48 by 48 this is a 24 by 24 box at offset 12. An empty range draws position 0 rather
        // than dividing by zero.
        foreground->draw(context, {x + w / 4.0f, y + w / 4.0f, w / 2.0f, h - w / 2.0f},
                         span != 0.0f ? (value[kValue] - minimum[kValue]) / span : 0.0f);
    }
    AM_Colour* positive = getColour(kPositive);
    AM_Colour* negative = getColour(kNegative);
    // Both colours are needed before either sector is drawn. At a width of 48 the ring runs from
    // radius 18 to 21.
    if (positive && negative) {
        const AM_Point centre{x + w / 2.0f, y + h / 2.0f};
        for (int port : {kAux1, kAux2}) {
            float start = 0.0f, end = 0.0f;
            bool up = false;
            const bool drawn = sectorOf(port, start, end, up);
            context.setColour(up ? positive : negative);
            if (drawn) context.fillArc(centre, 3.0f * w / 8.0f, 7.0f * w / 16.0f, start, end);
        }
    }
    context.setFontSize(textSize);
    if (AM_Colour* label = getColour(kLabel))
        context.setColour(label);
    else
        context.setColourHex(0x000000ffu);
    // Vertical alignment 0 top, 1 centred, 2 bottom (one line of the text size above the box's foot).
    const auto printName = [&](const char* text, const AM_Rect& box) {
        // With a text size of 9 the line is 11.25 high, so in a box 12 high it starts 0.75 below
        // the top.
        if (textVAlignment == 2) {
            const float lineHeight = std::min(box.height, textSize * 1.25f);
            context.drawText(text, {box.x, box.y + box.height - lineHeight, box.width, lineHeight},
                             textAlignment, false);
        } else {
            context.drawText(text, box, textAlignment, textVAlignment == 1);
        }
    };
    // Only the two auxiliary names are printed here; the main menu's name appears through a child
    // label, see addChild.
    if (const char* left = nameOf(kMenu1, static_cast<int>(value[kMenu1] - minimum[kMenu1])))
        printName(left, {x, y + h - 15.0f, w / 2.0f, 12.0f});
    if (const char* right = nameOf(kMenu2, static_cast<int>(value[kMenu2] - minimum[kMenu2])))
        printName(right, {x + w / 2.0f, y + h - 15.0f, w / 2.0f, 12.0f});
}

// ---------------------------------------------------------------- script

void AM_View_MultiKnob::writeControlLine(std::FILE* file) {
    AM_ViewControl::writeControlLine(file);
    if (!file) return;
    // Written only when off: the member starts as true, and readProperty reacts to no value but
    // NO.
    if (!touchSelect)
        std::fprintf(file, "\nPROPERTY control='%s' name='touchSelect' id='0' value='NO'", name);
    char text[32];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(textAlignment));
    std::fprintf(file, "\nPROPERTY control='%s' name='TextAlignment' id='%d' value='%s'", name, 0, text);
    std::snprintf(text, sizeof text, "%d", static_cast<int>(textVAlignment));
    std::fprintf(file, "\nPROPERTY control='%s' name='TextVAlignment' id='%d' value='%s'", name, 0, text);
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(textSize));
    std::fprintf(file, "\nPROPERTY control='%s' name='TextSize' id='%d' value='%s'", name, 0, text);
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(textVOffset));
    std::fprintf(file, "\nPROPERTY control='%s' name='TextVOffset' id='%d' value='%s'", name, 0, text);
}

void AM_View_MultiKnob::readProperty(const char* propertyName, int32_t id, const char* text) {
    // The base gets the property first, whether or not it is one of those handled below.
    AM_ViewControl::readProperty(propertyName, id, text);
    if (!propertyName || !text) return;
    const std::string_view key = propertyName;
    int i = 0;
    float f = 0.0f;
    if (key == "touchSelect") {
        if (std::strcmp(text, "NO") == 0) touchSelect = false;
    } else if (key == "TextAlignment" && std::sscanf(text, "%d", &i) == 1) {
        textAlignment = i;
    } else if (key == "TextVAlignment" && std::sscanf(text, "%d", &i) == 1) {
        textVAlignment = i;
    } else if (key == "TextSize" && std::sscanf(text, "%f", &f) == 1) {
        textSize = f;
    } else if (key == "TextVOffset" && std::sscanf(text, "%f", &f) == 1) {
        textVOffset = f;
    }
}
