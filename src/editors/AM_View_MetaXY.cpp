// The meta XY pad's properties, binding and values on their display curves, the drag that moves all its
// parameters, wheel and double click, taking parameters from the selection, and the edit menu.
#include "editors/AM_View_MetaXY.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_ViewMenuTable.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_ViewProperty.h"
#include "params/AM_ValueToStringObject.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace amMetaXY {

// Moves up to four X and four Y parameters together from one pad. A press records where each bound
// parameter stands on its display curve, and drag steps set positions from that record, scaled by
// an axis factor taken from the parameter range. Parameters arrive through connectParameterPort,
// called directly or by takeFromSelection, whose message to the selected controls is answered in
// receiveMessage. The edit menu packs a command id and a group into one number, which
// handleEditCommand takes apart again. Property lines written to the script are read back by
// readProperty, which also limits the values.
const std::int32_t kFloatTypes[] = {1, 2};
// The order carries meaning: ports 0 to 3 belong to X, and from kFirstY on to Y. The code picks
// the axis by comparing the index with kFirstY.
const AM_ViewPortDescriptor kPorts[AM_View_MetaXY::kPortCount] = {
    {0, "MetaX Value1", 2, kFloatTypes}, {1, "MetaX Value2", 2, kFloatTypes},
    {2, "MetaX Value3", 2, kFloatTypes}, {3, "MetaX Value4", 2, kFloatTypes},
    {4, "MetaY Value1", 2, kFloatTypes}, {5, "MetaY Value2", 2, kFloatTypes},
    {6, "MetaY Value3", 2, kFloatTypes}, {7, "MetaY Value4", 2, kFloatTypes}};
constexpr char kColourNames[1][32] = {"DisplayInfoColour"};
// The order must follow the Graphic enum, because painting and mouseDown index the graphics by it.
constexpr char kGraphicNames[7][32] = {"MetaXYBackground", "MetaXYActiveState", "MetaXYGrabFeedback",
                                       "MetaXYIndicator1", "MetaXYIndicator2",  "MetaXYIndicator3",
                                       "MetaXYIndicator4"};
constexpr std::uint32_t kSeparator = AM_ViewMenuItem::kSeparator;
constexpr std::uint32_t kCheck = AM_ViewMenuItem::kCheckable,
                        kChecked = AM_ViewMenuItem::kCheckable | AM_ViewMenuItem::kChecked;

// The id takes the high 16 bits and the group the low 16. Id 7 in group 16 becomes 458768, which
// handleEditCommand splits back into 7 and 16.
constexpr std::uint32_t item(std::uint32_t id, std::uint32_t group) {
    return id << 16 | group;
}

// The steps shared by both axes below their own upper rows.
float lowerFactor(float r) {
    // The order of the tests matters: large ranges are caught from the top down, small ones from
    // the bottom up. A range of 200 gives 4, 100 gives 1, 50 gives 0.4, 10 gives 0.2 and 1 gives
    // 0.04.
    if (r > 190) return 4.0f;
    if (r > 130) return 2.0f;
    if (r < 8) return 0.04f;
    if (r < 16) return 0.2f;
    if (r < 75) return 0.4f;
    return 1.0f;
}

} // namespace amMetaXY

// Shared by all pads, and nonzero just while takeFromSelection runs: 1 fills the X ports, 2 the Y
// ports.
int AM_View_MetaXY::assignMode = 0;

AM_View_MetaXY::AM_View_MetaXY(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, kPortCount, amMetaXY::kPorts, 0, nullptr, 1, amMetaXY::kColourNames, 7,
                            amMetaXY::kGraphicNames, true);
    setFactory(&AM_createControl<AM_View_MetaXY>);
    setInstanceName(kTypeName);
}

// The entries point at the live fields, so an edit through them changes the pad directly. At most
// capacity entries are copied and the number copied is returned. The sensitivities are named
// differently here than in the script lines, so the key table in readProperty does not match them;
// the limits at its end do cover them.
int AM_View_MetaXY::listProperties(AM_ViewProperty* out, int capacity) {
    const AM_ViewProperty all[] = {
        AM_ViewProperty::makeInt("displayMode", &displayMode, 0, 3, 0),
        AM_ViewProperty::makeFloat("displayLineWidth", &lineWidth, 0.1f, 5, 0.1f, 0.01f),
        AM_ViewProperty::makeFloat("displayPaddingSides", &paddingSides, 0, 50, 0, 0.1f),
        AM_ViewProperty::makeFloat("displayPaddingHigh", &paddingHigh, 0, 50, 0, 0.1f),
        AM_ViewProperty::makeFloat("sensitivityX", &sensitivity[0], 0.1f, 10, 1, 0.1f),
        AM_ViewProperty::makeFloat("sensitivityY", &sensitivity[1], 0.1f, 10, 1, 0.1f)};
    const int n = std::min<int>(capacity, 6);
    for (int i = 0; i < n; ++i)
        out[i] = all[i];
    return n;
}

// ---------------------------------------------------------------- binding and values

float AM_View_MetaXY::stepFactorX(float r) {
    // A range of 1000 gives 10 and one of 20000 gives 200; from 500 down the shared steps decide.
    if (r > 10000) return 200.0f;
    if (r > 5000) return 100.0f;
    if (r > 2500) return 50.0f;
    if (r > 500) return 10.0f;
    return amMetaXY::lowerFactor(r);
}

// The thresholds differ from those of X, so the same range can move at another speed: 2000 gives
// 20 here but 10 on X, and 550 gives 4 here but 10 on X.
float AM_View_MetaXY::stepFactorY(float r) {
    if (r > 10000) return 200.0f;
    if (r > 6400) return 100.0f;
    if (r > 1500) return 20.0f;
    if (r > 640) return 10.0f;
    return amMetaXY::lowerFactor(r);
}

// The factor belongs to the axis, not to the port, so the parameter connected last sets the speed
// for all four. Connecting ranges of 200 and then 1 on X leaves 0.04 for both. A null info goes on
// to the base class but leaves limits, start and factor as they were.
void AM_View_MetaXY::connectParameterPort(int port, const ParameterInfo* info) {
    if (port >= 0 && port < kPortCount && info) {
        start[port] = 0.0f;
        minimum[port] = info->minValue;
        maximum[port] = info->maxValue;
        const float r = info->maxValue - info->minValue;
        factor[port < kFirstY ? 0 : 1] = port < kFirstY ? stepFactorX(r) : stepFactorY(r);
    }
    AM_ViewControl::connectParameterPort(port, info);
}

// The value is copied as raw bytes, so the pointer must refer to a float. An unbound port stores
// nothing, yet its listeners are still told. The pan and width band is drawn from the port values,
// hence the repaint in that mode.
void AM_View_MetaXY::setPortValue(int32_t n, const void* value) {
    if (n < 0 || n >= portCount) return;
    if (ports[n].parameter && value) std::memcpy(&ports[n].value, value, sizeof(float));
    if (ports[n].listenerCount != 0) sendToHost(kStateIsControl, kMsgPortValue, n, const_cast<void*>(value));
    if (displayMode == kPanWidth) invalidate();
}

// The result lies between the port's minimum and maximum, not between 0 and 1; painting subtracts
// the minimum and divides by the range to get a fraction.
float AM_View_MetaXY::curvePosition(int port) {
    return convertNormalizedValue(port, 1, getValue(port));
}

// The clamp comes before the conversion back from the curve, so a drag past the end stops at the
// limit. It needs minimum <= maximum.
void AM_View_MetaXY::setCurvePosition(int port, float position) {
    position = std::clamp(position, minimum[port], maximum[port]);
    setPortValueFromNormalized(port, &position);
}

// An unbound port passes a null parameter on, and publishValue then returns without showing
// anything.
void AM_View_MetaXY::updateValueString(int32_t n, const void* value) {
    if (n < 0 || n >= portCount || !value) return;
    float v = 0.0f;
    std::memcpy(&v, value, sizeof v);
    publishValue(ports[n].parameter, v, ports[n < kFirstY ? 0 : kFirstY].formatter);
}

// The record is filled completely before it is published. An over-long name is cut to the size of
// the key, and without an interface the module reference is null.
void AM_View_MetaXY::publishValue(const ParameterInfo* info, float value, AM_ValueToStringObject* formatter) {
    if (!info || !formatter || !viewMan || viewMan->isFullRefreshPending()) return;
    AM_ParameterReadout* hint = viewMan->getParameterReadout(0);
    if (!hint) return;
    AM_View_Interface* vi = getViewInterface();
    hint->reference = vi ? vi->getModuleRecord(info->moduleIndex) : nullptr;
    std::snprintf(hint->key, sizeof hint->key, "%s", info->longName);
    formatter->format(viewMan->getFormatContext(), info, value, hint->text, sizeof hint->text);
    viewMan->publishParameterReadout(0, 1);
}

// ---------------------------------------------------------------- gestures

bool AM_View_MetaXY::mouseDown(float x, float y, uint32_t modifiers) {
    // In this mode the press must fall within half the knob's width of the pad's centre, which is
    // 30 units when no graphic is set. Elsewhere it returns false and no drag begins.
    if (displayMode == kGrabFeedback) {
        const AM_Graphic* knob = graphics[kGrabKnob];
        const float reach = (knob ? knob->getWidth() : kDefaultKnobWidth) * 0.5f;
        const float cx = bounds.x + bounds.width * 0.5f, cy = bounds.y + bounds.height * 0.5f;
        if (std::hypot(x - cx, y - cy) > reach) return false;
    }
    dragging = true;
    downX = currentX = x;
    downY = currentY = y;
    // The drag adds its whole distance to these positions, so they must be taken before the first
    // step.
    for (int i = 0; i < kPortCount; ++i)
        if (bound(i)) start[i] = curvePosition(i);
    // Alt counts in mode 0 only; a flag left from an earlier press in that mode must not linger.
    alternate = displayMode == kNoDisplay && (modifiers & 8) != 0;
    // Read at the press and kept: changing the modifier keys during the drag has no effect.
    fine = (modifiers & 1) != 0;
    invalidate();
    return true;
}

// Works from the total distance since the press, not from the previous step. Parameters that ran
// into a limit therefore regain their offsets to the others when the pointer comes back. Screen y
// grows downwards, so it is subtracted the other way round to make an upward move raise the value.
void AM_View_MetaXY::dragStep(float x, float y) {
    currentX = x, currentY = y;
    const float d[2] = {x - downX, downY - y};
    for (int axis = 0; axis < 2; ++axis) {
        // With factor 4 and sensitivity 1, a move of 10 units changes the position by 20, or by
        // 0.4 in fine mode. The floor of 0.01 keeps fine steps usable for small factors: 0.04
        // would otherwise give 0.0004.
        const float step = fine ? std::max(0.01f, 0.01f * factor[axis]) : 0.5f * factor[axis];
        const float delta = d[axis] * step * sensitivity[axis];
        for (int i = 0; i < kAxisPorts; ++i) {
            const int port = axis * kFirstY + i;
            // A parameter without range has nowhere to move.
            if (!bound(port) || portRange(port) == 0.0f) continue;
            // With the alternate flag the second and fourth port of an axis move against the first
            // and third.
            const float s = alternate && (i & 1) ? -1.0f : 1.0f;
            setCurvePosition(port, start[port] + delta * s);
        }
    }
    invalidate();
}

void AM_View_MetaXY::mouseDrag(float x, float y, uint32_t) {
    if (!dragging) return;
    dragStep(x, y);
}

void AM_View_MetaXY::mouseUp(float x, float y, uint32_t) {
    if (!dragging) return;
    // The release point counts as a last step, and must be applied while the drag is still on.
    dragStep(x, y);
    dragging = false;
    invalidate();
}

// Moves the Y ports alone, from their current position rather than from a recorded start, and
// without the sensitivity. With factor 4 one step adds 4, or 0.04 in fine mode. Here the alternate
// modifier is read from the event and works in all display modes.
void AM_View_MetaXY::mouseWheel(float, float, uint32_t modifiers, float step) {
    const float unit = (modifiers & 1) ? std::max(0.01f, 0.01f * factor[1]) : factor[1];
    for (int i = 0; i < kAxisPorts; ++i) {
        const int port = kFirstY + i;
        if (!bound(port) || portRange(port) == 0.0f) continue;
        const float s = (modifiers & 8) && (i & 1) ? -1.0f : 1.0f;
        setCurvePosition(port, curvePosition(port) + step * unit * s);
    }
    invalidate();
}

void AM_View_MetaXY::onDoubleClick(float, float, uint32_t) {
    // The host is told first, then the pad's own copy is set. These are plain parameter values,
    // not curve positions.
    auto setValue = [this](int port, float v) {
        sendPortValue(port, &v);
        setPortValue(port, &v);
    };
    if (displayMode == kPanWidth) {
        // Looks at the positions recorded in start, not at the current values. If one bound Y port
        // stood at its maximum, all bound Y ports go to their minimum, otherwise to their maximum.
        // The X ports return to their defaults either way.
        bool atMaximum = false;
        for (int port = kFirstY; port < kPortCount; ++port)
            atMaximum = atMaximum || (bound(port) && start[port] == maximum[port]);
        for (int port = 0; port < kPortCount; ++port) {
            if (!bound(port)) continue;
            if (port < kFirstY)
                setValue(port, ports[port].parameter->defaultValue);
            else
                setValue(port, atMaximum ? minimum[port] : maximum[port]);
        }
    } else {
        for (int port = 0; port < kPortCount; ++port)
            if (bound(port)) setValue(port, ports[port].parameter->defaultValue);
    }
    invalidate();
}

// Brings the resting knob back after a drag, during which painting holds the fade at 0. The first
// tick jumps to 0.58, the seventh reaches 1, and from then on no more repaints are asked for.
void AM_View_MetaXY::timer() {
    if (displayMode != kGrabFeedback || dragging || grabFade >= 1.0f) return;
    grabFade = std::min(1.0f, std::max(0.5f, grabFade) + 0.08f);
    invalidate();
}

// ---------------------------------------------------------------- taking parameters from the selection

void AM_View_MetaXY::takeFromSelection(int mode) {
    AM_printMessage(mode == 1 ? "assign X from selection\n" : "assign Y from selection\n");
    const int first = mode == 1 ? 0 : kFirstY;
    // The axis is emptied first, so the new selection replaces the old parameters instead of
    // filling the gaps between them.
    for (int i = 0; i < kAxisPorts; ++i)
        connectParameterPort(first + i, nullptr);
    // Must be set before the message goes out: receiveMessage ignores answers while it is 0, so
    // they have to arrive before the reset below.
    assignMode = mode;
    if (AM_ViewControl* head = viewMan ? viewMan->getSelectionHead() : nullptr)
        head->selectionMessage(this, kMsgAssignFromSelection, 0, this);
    assignMode = 0;
    invalidate();
}

// Each answering control offers the parameter of its port 0. The data pointer has to name this
// pad, and the pad itself is refused as a source. A parameter already on the axis is skipped, a
// new one takes the first free port, and once four are bound further ones are dropped. The base
// class gets the message in every case.
void AM_View_MetaXY::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    if (kind == kMsgAssignFromSelection && data == this && assignMode != 0) {
        auto* from = dynamic_cast<AM_ViewControl*>(sender);
        const ParameterInfo* info =
            from && from != this && from->getNumPorts() > 0 ? from->getParamInfo(0) : nullptr;
        const int first = assignMode == 1 ? 0 : kFirstY;
        bool known = false;
        for (int i = 0; i < kAxisPorts && info; ++i)
            known = known || ports[first + i].parameter == info;
        if (info && !known)
            for (int i = 0; i < kAxisPorts; ++i)
                if (!bound(first + i)) {
                    connectParameterPort(first + i, info);
                    break;
                }
    }
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}

// ---------------------------------------------------------------- menus

void AM_View_MetaXY::buildEditMenu(float x, float y, bool open) {
    using namespace amMetaXY;
    if (!viewMan || !viewMan->isEditMode()) return;
    if (open) AM_openEditMenu(*this, x, y);
    // The base class is told not to open the menu, so that the items added below are in it before
    // showPopupMenu runs at the end.
    AM_ViewControl::buildEditMenu(x, y, false);
    viewMan->addMenuItem(0, 0, "-", nullptr, kSeparator);
    viewMan->addMenuItem(0, 0, "-", nullptr, kSeparator);
    const int32_t modes = viewMan->addSubMenu(0, "Display Mode");
    static constexpr const char* kModeNames[3] = {"no display", "pan width", "grab feedback"};
    // The mode items use ids 3 to 5, and handleEditCommand subtracts 3 to get the mode back.
    for (std::uint32_t m = 0; m < 3; ++m)
        viewMan->addMenuItem(modes, item(3 + m, kGroupLook), kModeNames[m], nullptr,
                             displayMode == static_cast<int32_t>(m) ? kChecked : kCheck);
    viewMan->addMenuItem(0, item(kTakeX, kGroupOwn), "Selection 2 X", nullptr, 0);
    viewMan->addMenuItem(0, item(kTakeY, kGroupOwn), "Selection 2 Y", nullptr, 0);
    // The formatters the manager knows: the chain that holds "generic", from its first member.
    AM_Tree* chain = viewMan->findValueToStringObject("generic");
    // The search may land in the middle of the chain, so it is rewound to list the earlier
    // formatters too. With no match the submenus get no entries.
    while (chain && chain->getPrevSibling())
        chain = chain->getPrevSibling();
    static constexpr struct {
        const char* title;
        std::uint32_t id;
        int port;
    } kFormatterMenus[2] = {{"Value To String X", kFormatterX, 0},
                            {"Value To String Y", kFormatterY, kFirstY}};
    for (const auto& entry : kFormatterMenus) {
        viewMan->addMenuItem(0, 0, "-", nullptr, kSeparator);
        const int32_t sub = viewMan->addSubMenu(0, entry.title);
        for (AM_Tree* node = chain; node; node = node->getNextSibling()) {
            auto* formatter = dynamic_cast<AM_ValueToStringObject*>(node);
            if (!formatter) continue;
            // The formatter travels as the item's pointer and comes back through applyFormatter.
            // The check mark compares with port 0 or port 4, which hold the formatter for their
            // whole axis.
            viewMan->addMenuItem(sub, item(entry.id, kGroupLook), formatter->getName(), formatter,
                                 ports[entry.port].formatter == formatter ? kChecked : kCheck);
        }
    }
    if (open) viewMan->showPopupMenu();
}

// The pointer must be the formatter given to addMenuItem, since the cast cannot check it. The
// limit of 9 separates kFormatterX, 7, from kFormatterY, 11. A null pointer keeps the present
// formatter.
void AM_View_MetaXY::applyFormatter(uint32_t id, void* pointer) {
    auto* formatter = static_cast<AM_ValueToStringObject*>(pointer);
    if (!formatter) return;
    ports[id > 9 ? kFirstY : 0].formatter = formatter;
}

bool AM_View_MetaXY::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t itemId,
                                       void* pointer) {
    if (!chosen) return AM_ViewControl::handleEditCommand(x, y, mode, chosen, itemId, pointer);
    const uint32_t group = itemId & 0xffffu, id = itemId >> 16;
    if (mode == kEditMenuContext) {
        if (group == kGroupOwn && (id == kTakeX || id == kTakeY)) {
            takeFromSelection(id == kTakeX ? 1 : 2);
            return true;
        }
        // Ids 3 to 5 select a display mode; higher ones in this group are formatter choices.
        if (group == kGroupLook && id >= 3) {
            if (id <= 5)
                displayMode = static_cast<int32_t>(id) - 3;
            else
                applyFormatter(id, pointer);
            invalidate();
            return true;
        }
        return AM_ViewControl::handleEditCommand(x, y, mode, chosen, itemId, pointer);
    }
    // Outside the context menu, MIDI learn and unlearn act on the parameter of port 0. Chosen
    // commands are reported as handled here even when nothing matched.
    if (group == kGroupOwn && (id == kLearn || id == kUnlearn) && bound(0) && viewMan) {
        const auto parameter = static_cast<int32_t>(ports[0].parameter->ParamID);
        if (id == kLearn)
            viewMan->startMidiLearn(parameter);
        else
            viewMan->unlearnMidi(parameter);
    }
    return true;
}

// ---------------------------------------------------------------- script

void AM_View_MetaXY::writeControlLine(std::FILE* file) {
    // The base class writes its line first; each property then begins with its own line break.
    AM_ViewControl::writeControlLine(file);
    if (!file || displayMode == kNoDisplay) return;
    std::fprintf(file, "\nPROPERTY control='%s' name='displayMode' id='0' value='%d'", name,
                 static_cast<int>(displayMode));
    // These keys must match the table in readProperty, or the values will not be found when the
    // script is read.
    const struct {
        const char* key;
        float value;
    } lines[] = {{"displayLineWidth", lineWidth},
                 {"displayPaddingHigh", paddingHigh},
                 {"displayPaddingSides", paddingSides},
                 {"controlSensitivityX", sensitivity[0]},
                 {"controlSensitivityY", sensitivity[1]}};
    for (const auto& line : lines)
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='%f'", name, line.key,
                     static_cast<double>(line.value));
}

void AM_View_MetaXY::readProperty(const char* propertyName, int32_t id, const char* value) {
    if (propertyName && value) {
        if (std::strcmp(propertyName, "displayMode") == 0) {
            // Text without a leading number reads as 0, the mode without display. The range is
            // limited further down, after the base class has had its turn.
            displayMode = static_cast<int32_t>(std::strtol(value, nullptr, 10));
        } else {
            static constexpr struct {
                const char* key;
                float low, high;
            } kKeys[] = {{"displayLineWidth", 0.1f, 5},
                         {"displayPaddingSides", 0, 50},
                         {"displayPaddingHigh", 0, 50},
                         {"controlSensitivityX", 0.1f, 10},
                         {"controlSensitivityY", 0.1f, 10}};
            // Must keep the order of kKeys, because the same index picks the key, its limits and
            // the field.
            float* const fields[] = {&lineWidth, &paddingSides, &paddingHigh, &sensitivity[0],
                                     &sensitivity[1]};
            for (int k = 0; k < 5; ++k) {
                if (std::strcmp(propertyName, kKeys[k].key) != 0) continue;
                // Script values reach every drag and stroke: unreadable ones are refused.
                const float v = std::strtof(value, nullptr);
                // A displayLineWidth of 12 is stored as 5; an infinite or NaN value leaves the
                // field unchanged.
                if (std::isfinite(v))
                    *fields[k] = std::clamp(v, kKeys[k].low, kKeys[k].high);
                else
                    AM_printMessage("MetaXY %s: %s ignored", kKeys[k].key, value);
            }
        }
    }
    AM_ViewControl::readProperty(propertyName, id, value);
    // The inspector's reader takes any number: keep the look within its ranges.
    displayMode = std::clamp<int32_t>(displayMode, kNoDisplay, 3);
    // The test for finite numbers has to come first: comparisons with NaN are false, so the clamp
    // alone would let it through.
    if (!std::isfinite(lineWidth)) lineWidth = 1.5f;
    lineWidth = std::clamp(lineWidth, 0.1f, 5.0f);
    for (float* f : {&paddingSides, &paddingHigh})
        *f = std::isfinite(*f) ? std::clamp(*f, 0.0f, 50.0f) : 0.0f;
    for (float& s : sensitivity)
        s = std::isfinite(s) ? std::clamp(s, 0.1f, 10.0f) : 1.0f;
    invalidate();
}
