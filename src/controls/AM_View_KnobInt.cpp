// The rotary switch: a knob of whole values with value names, stepped by drag, wheel and a value menu,
// its position graphic and child labels, and its control line and properties.
#include "controls/AM_View_KnobInt.h"

#include "controls/AM_RotaryShared.h"
#include "foundation/AM_Log.h"
#include "graphics/AM_BlendMode.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_ViewControlUndo.h"
#include "gui/AM_ViewMenuTable.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "guibase/AM_ViewProperty.h"
#include "layout/AM_View_Label.h"
#include "params/AM_ValueToStringObject.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace amKnobInt {

const int32_t kValueTypes[] = {static_cast<int32_t>(AM_ParamKind::kInteger),
                               static_cast<int32_t>(AM_ParamKind::kMeta)};
const int32_t kTargetTypes[] = {static_cast<int32_t>(AM_ParamKind::kFloat),
                                static_cast<int32_t>(AM_ParamKind::kInteger)};
// The ids 0 and 1 are the port numbers used throughout this class: port 0 carries the switch
// value, port 1 is only looked up in findPortForParameter. The third field has to equal the length
// of the type list beside it.
const AM_ViewPortDescriptor kPorts[2] = {{0, "Knob Value", 2, kValueTypes},
                                         {1, "Mod Target", 2, kTargetTypes}};
constexpr char kGraphicNames[3][32] = {"KnobBackground", "KnobForeGround", "KnobForePointer"};
constexpr uint32_t kCheck = AM_ViewMenuItem::kCheckable,
                   kChecked = AM_ViewMenuItem::kCheckable | AM_ViewMenuItem::kChecked;
// A parameter flag word with its top bit set always takes a chosen value again.
constexpr uint32_t kAlwaysSet = 0x80000000u;

} // namespace amKnobInt

AM_View_KnobInt::AM_View_KnobInt(AM_IViewMan* manager, const AM_Rect& rect) : AM_ViewControl(manager, rect) {
    // The counts 2 and 3 are the lengths of kPorts and kGraphicNames, so a port or graphic added
    // to those tables needs its count raised here too.
    setupColoursAndGraphics(0, 2, amKnobInt::kPorts, 0, nullptr, 0, nullptr, 3, amKnobInt::kGraphicNames,
                            false);
    setFactory(&AM_createControl<AM_View_KnobInt>);
    setWheelGesturesFlag(true);
    setInstanceName(kTypeName);
}

AM_View_KnobInt::~AM_View_KnobInt() = default;

// The index is an offset from the range minimum, not a value. With a minimum of 3 the value 5 has
// index 2, so callers subtract the minimum first.
const char* AM_View_KnobInt::valueName(int index) const {
    return AM_valueName(names, index);
}

// ---------------------------------------------------------------- ports and value

void AM_View_KnobInt::connectParameterPort(int port, const ParameterInfo* info) {
    // Range, default and names are taken from integer parameters only; any other kind, or a null
    // info, leaves them as they were. A range of 0 to 7 fills 8 names, since both ends count.
    if (port == 0 && info && info->kind() == AM_ParamKind::kInteger) {
        minimum = static_cast<int32_t>(info->minValue);
        maximum = static_cast<int32_t>(info->maxValue);
        defaultValue = static_cast<int32_t>(info->defaultValue);
        AM_fillValueNames(getViewInterface(), *info, static_cast<float>(minimum), maximum - minimum + 1,
                          names);
    }
    AM_ViewControl::connectParameterPort(port, info);
}

void AM_View_KnobInt::setPortValue(int32_t n, const void* given) {
    AM_ViewControl::setPortValue(n, given);
    if (n != 0) return;
    // A null pointer on a bound port means that the parameter's own current value is read instead.
    const void* current = given || !bound(0) ? given : getParameterValuePointer(0);
    // Adding 0.5 before floor rounds halves upward: 2.5 becomes 3 and -2.5 becomes -2.
    value = static_cast<int32_t>(std::floor(convertNormalizedValue(0, 1, AM_readPortFloat(current)) + 0.5f));
}

// Fills readout record 0 with the module, the parameter's long name and the value as text. It does
// nothing without a view manager, a bound parameter or a record.
void AM_View_KnobInt::publishValue() {
    const ParameterInfo* info = ports[0].parameter;
    AM_ParameterReadout* record = viewMan && info ? viewMan->getParameterReadout(0) : nullptr;
    if (!record) return;
    AM_View_Interface* vi = getViewInterface();
    record->reference = vi ? vi->getModuleRecord(info->moduleIndex) : nullptr;
    std::snprintf(record->key, sizeof record->key, "%s", info->longName);
    // The offset is taken from the parameter's own minimum, because the minimum member is filled
    // for integer parameters only.
    const char* named =
        valueName(static_cast<int>(std::floor(static_cast<float>(value) - info->minValue + 0.5f)));
    if (named) {
        // A value name wins over the other two forms; the "generic" formatter serves reference
        // parameters that have no name for the value, and the rest show a plain number.
        std::snprintf(record->text, sizeof record->text, "%s", named);
    } else if (info->kind() == AM_ParamKind::kReference && viewMan->findValueToStringObject("generic")) {
        const float v = static_cast<float>(value);
        viewMan->findValueToStringObject("generic")->format(viewMan->getFormatContext(), info, v,
                                                            record->text, sizeof record->text);
    } else {
        std::snprintf(record->text, sizeof record->text, "%d", static_cast<int>(value));
    }
    // Publishing comes last, once reference, key and text are all in the record.
    viewMan->publishParameterReadout(0, 1);
}

void AM_View_KnobInt::setPortValueFromNormalized(int n, const void* given) {
    AM_ViewControl::setPortValueFromNormalized(n, given);
    // publishValue reads the value member, so the base class has to handle the new value first.
    if (n == 0 && bound(0)) publishValue();
}

bool AM_View_KnobInt::mouseEntered(float, float) {
    const ParameterInfo* info = ports[0].parameter;
    if (!info) return true;
    // A hidden parameter refuses the hover and leaves the readout untouched, while an unbound knob
    // accepts it with nothing to publish.
    if (info->flags & AM_ParamFlag::kHidden) return false;
    publishValue();
    return true;
}

const ParameterInfo* AM_View_KnobInt::findPortForParameter(int32_t kind, const char* sourceName,
                                                           const int32_t* indexRecord) {
    // A request of kind 1 without a name or an index record is answered with the parameter on port
    // 1. With either of them given, or port 1 unbound, the base class searches.
    if (kind == 1 && !sourceName && !indexRecord && bound(1)) return ports[1].parameter;
    return AM_ViewControl::findPortForParameter(kind, sourceName, indexRecord);
}

// ---------------------------------------------------------------- gestures

float AM_View_KnobInt::dragDivisor() const {
    // The result is the vertical travel that changes the value by one. With stepSize 20,
    // constSteps makes it 20 per step; otherwise 20 covers the whole range, so a range of 10 needs
    // 2 per step.
    if (constSteps) return static_cast<float>(stepSize);
    // An empty or reversed range counts as 1, which keeps the division below from dividing by
    // zero.
    const int32_t range = maximum > minimum ? maximum - minimum : 1;
    return static_cast<float>(stepSize) / static_cast<float>(range);
}

float AM_View_KnobInt::clampToRange(float v) const {
    // std::clamp requires that the upper bound is not below the lower one, so a reversed range
    // collapses to its minimum.
    return std::clamp(v, static_cast<float>(minimum), static_cast<float>(std::max(minimum, maximum)));
}

bool AM_View_KnobInt::mouseDown(float x, float y, uint32_t modifiers) {
    if (modifiers & kContextClick) {
        if (!viewMan) return false;
        const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
        int32_t checkedAt = 0;
        // Value items are listed only while the range is below kMaxMenuRange. Without them
        // checkedAt stays 0, which is then what preselectMenuItem receives.
        if (bound(0) && maximum - minimum < kMaxMenuRange) {
            checkedAt = addValueItems(menu);
            viewMan->addMenuItem(menu, 0, "-", nullptr, AM_ViewMenuItem::kSeparator);
        }
        addMidiLearnMenu(menu);
        addValueMenu(menu);
        viewMan->preselectMenuItem(checkedAt);
        viewMan->showPopupMenu();
        return false;
    }
    // The press point and startValue are the anchor from which mouseDrag and mouseWheel compute.
    // The last point starts equal to it, so a wheel step before the first move sees no travel.
    downX = lastX = x;
    downY = lastY = y;
    startValue = static_cast<float>(value);
    // A Control press resets to the default and returns false without setting dragging.
    if (modifiers & kControlKey) {
        setSwitchValue(static_cast<float>(defaultValue));
        return false;
    }
    setSwitchValue(static_cast<float>(value));
    dragging = true;
    return true;
}

// Adds one item for each named value and returns the handle of the checked one, or 0 if none is
// checked. The low 16 bits of an item hold kKindValue and the high 16 the offset from the minimum:
// with a minimum of 3, value 5 is stored as 2, and handleEditCommand adds the 3 back.
int32_t AM_View_KnobInt::addValueItems(int32_t menu) {
    const ParameterInfo* info = ports[0].parameter;
    if (!info || !viewMan) return 0;
    int32_t checkedAt = 0;
    const int first = static_cast<int>(info->minValue), last = static_cast<int>(info->maxValue);
    for (int i = first; i <= last; ++i) {
        const char* named = valueName(i - first);
        // Values without a name, or named "#hidden", get no menu item; the drag and wheel code
        // does not test for them.
        if (!named || std::strcmp(named, "#hidden") == 0) continue;
        // No item is ticked for a kAlwaysSet parameter, for which choosing the current value
        // counts as a new choice.
        const bool checked = i == value && !(info->flags & amKnobInt::kAlwaysSet);
        const int32_t at =
            viewMan->addMenuItem(menu, kKindValue | (static_cast<uint32_t>(i - first) << 16), named, nullptr,
                                 checked ? amKnobInt::kChecked : amKnobInt::kCheck);
        if (checked && !checkedAt) checkedAt = at;
    }
    return checkedAt;
}

void AM_View_KnobInt::mouseDrag(float x, float y, uint32_t) {
    lastX = x, lastY = y;
    // The value is computed from the press anchor, not added up move by move, so small movements
    // are not lost to rounding. Moving up lowers y and raises the value: from 4, with 20 per step,
    // 50 upward gives 6.5.
    setSwitchValue(clampToRange(startValue + (downY - y) / dragDivisor()));
}

void AM_View_KnobInt::mouseUp(float, float, uint32_t) {
    dragging = false;
}

void AM_View_KnobInt::mouseWheel(float, float, uint32_t, float notches) {
    AM_printMessage("Wheel: %d", static_cast<int>(notches));
    // The first wheel event of a gesture adds the undo record, before the value changes. The flag
    // stops later events from adding more until endParameterGesture clears it.
    if (bound(0) && !wheelUndoOpen && viewMan) {
        viewMan->addPendingUndo(
            new AM_ViewControl_ParameterUndo(viewMan, "Change Parameter", ports[0].parameter, this));
        wheelUndoOpen = true;
    }
    // Only the direction counts: 3 notches and 1 notch both move the value by one step.
    const float s = notches < 1.0f ? -1.0f : 1.0f;
    float v = 0.0f;
    if (dragging) {
        // During a drag the wheel shifts the anchor, so the next mouseDrag keeps the step. With an
        // anchor of 4 and 40 of upward travel at 20 per step the value is 6; a step up makes the
        // anchor 5 and the value 7.
        startValue = clampToRange(startValue + s);
        v = clampToRange(startValue + (downY - lastY) / dragDivisor());
    } else {
        v = clampToRange(static_cast<float>(value) + s);
    }
    setSwitchValue(v);
}

void AM_View_KnobInt::endParameterGesture() {
    wheelUndoOpen = false;
    AM_ViewControl::endParameterGesture();
}

void AM_View_KnobInt::onDoubleClick(float, float, uint32_t) {
    // The undo record is added before the default replaces the current value.
    if (bound(0) && viewMan) viewMan->addPendingUndo(new AM_ViewControl_ParameterUndoPort(viewMan, 0, this));
    setSwitchValue(static_cast<float>(defaultValue));
}

bool AM_View_KnobInt::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                        void* pointer) {
    const ParameterInfo* info = ports[0].parameter;
    // Only a chosen value item in mode 0 is handled here. It returns true even if the value stays
    // the same; everything else goes to the base class.
    if (chosen && mode == 0 && (item & 0xffffu) == kKindValue && info) {
        const auto code = static_cast<int32_t>(item >> 16);
        float d = static_cast<float>(code) + info->minValue;
        // For a reference parameter the code is the value itself, with no minimum added, and
        // 65535, the 16-bit form of -1, gives -1.
        if (info->kind() == AM_ParamKind::kReference) d = code == 65535 ? -1.0f : static_cast<float>(code);
        const float v = std::floor(d + 0.5f);
        // Choosing the current value again does nothing unless the parameter has the kAlwaysSet
        // bit.
        if (v != static_cast<float>(value) || (info->flags & amKnobInt::kAlwaysSet)) {
            AM_printMessage("AM_View_KnobInt::ParameterValueSet ( 0, &inValue ); %f", v);
            setSwitchValue(v);
        }
        return true;
    }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

void AM_View_KnobInt::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    // The control adds itself to the menu whose handle arrives in index, ticked when data points
    // to this control. data is only compared, not read.
    if (kind == kMsgListLinkable && !isDisposed() && viewMan) {
        viewMan->addMenuItem(index, kKindLink | (static_cast<uint32_t>(index) << 16), name, this,
                             data == this ? amKnobInt::kChecked : amKnobInt::kCheck);
        return;
    }
    AM_ViewControl::receiveMessage(sender, kind, index, data);
}

// ---------------------------------------------------------------- painting and children

float AM_View_KnobInt::drawnPosition() const {
    // A range of a single value would divide by zero, so its span counts as 1 and the knob is
    // drawn at angleValue1.
    int32_t span = maximum - minimum;
    if (span == 0) span = 1;
    // The two angle members are percentages of the graphic's travel. With 10 and 90 and a range of
    // 0 to 10, value 0 gives 0.1, 5 gives 0.5 and 10 gives 0.9.
    return static_cast<float>(value - minimum) / static_cast<float>(span) * (angleValueN - angleValue1) /
               100.0f +
           angleValue1 / 100.0f;
}

void AM_View_KnobInt::paint(AM_Context& context) {
    const float g = drawnPosition();
    // The background is drawn at a fixed 1.0, while the two graphics above it follow the value.
    // The order matters, as the pointer has to end up on top.
    if (AM_Graphic* background = getGraphic(kBackground)) background->draw(context, bounds, 1.0f);
    AM_drawGraphicInMode(context, getGraphic(kForeground), bounds, g, foreGroundBlend);
    AM_drawGraphicInMode(context, getGraphic(kPointer), bounds, g, pointerBlend);
}

void AM_View_KnobInt::addChild(AM_ViewControl* child, uint32_t mask, bool relative) {
    AM_ViewControl::addChild(child, mask, relative);
    // A label receives the value name only if the names are already filled, so the parameter has
    // to be connected before the label is added.
    if (names.empty()) return;
    if (auto* label = dynamic_cast<AM_View_Label*>(child)) {
        label->setTextLocked(true);
        const char* named = valueName(value - minimum);
        label->setText(named ? named : "");
    }
}

// ---------------------------------------------------------------- script and inspector

void AM_View_KnobInt::writeControlLine(std::FILE* file) {
    AM_ViewControl::writeControlLine(file);
    if (!file) return;
    // Each property starts with its own line break, so it follows whatever the base class wrote.
    // The names must match the keys in readProperty, or a saved setting is not read back.
    std::fprintf(file, "\nPROPERTY control='%s' name='constSteps' id='0' value='%d'", name,
                 static_cast<int>(constSteps));
    std::fprintf(file, "\nPROPERTY control='%s' name='stepSize' id='0' value='%d'", name,
                 static_cast<int>(stepSize));
    // Two decimals are kept, so an angle of 33.333 comes back as 33.33.
    std::fprintf(file, "\nPROPERTY control='%s' name='angleValue1' id='0' value='%.2f'", name,
                 static_cast<double>(angleValue1));
    std::fprintf(file, "\nPROPERTY control='%s' name='angleValueN' id='0' value='%.2f'", name,
                 static_cast<double>(angleValueN));
}

void AM_View_KnobInt::readProperty(const char* propertyName, int32_t id, const char* text) {
    AM_ViewControl::readProperty(propertyName, id, text);
    if (!propertyName || !text) return;
    const std::string_view key = propertyName;
    int i = 0;
    float f = 0.0f;
    // Text that does not parse as a number leaves the member unchanged.
    if (key == "constSteps" && std::sscanf(text, "%d", &i) == 1)
        constSteps = i;
    else if (key == "stepSize" && std::sscanf(text, "%d", &i) == 1)
        stepSize = std::max(i, 1);
    else if (key == "angleValue1" && std::sscanf(text, "%f", &f) == 1)
        angleValue1 = f;
    else if (key == "angleValueN" && std::sscanf(text, "%f", &f) == 1)
        angleValueN = f;
}

int AM_View_KnobInt::listProperties(AM_ViewProperty* out, int capacity) {
    // The lower limit of 1 for stepSize matches the floor readProperty applies; a stepSize of 0
    // would make dragDivisor return zero.
    const AM_ViewProperty all[] = {
        AM_ViewProperty::makeInt("foreGroundBlend", &foreGroundBlend, 0, 12, 0, AM_blendModeNames),
        AM_ViewProperty::makeInt("pointerBlend", &pointerBlend, 0, 12, 0, AM_blendModeNames),
        AM_ViewProperty::makeInt("constSteps", &constSteps, 0, 1, 1),
        AM_ViewProperty::makeInt("stepSize", &stepSize, 1, 400, 20),
        AM_ViewProperty::makeFloat("angleValue1", &angleValue1, 0, 100, 0, 0.5f),
        AM_ViewProperty::makeFloat("angleValueN", &angleValueN, 0, 100, 100, 0.5f)};
    // A short output array receives the first entries only: a capacity of 4 copies four of the six
    // and returns 4.
    const int n = std::min(capacity, static_cast<int>(std::size(all)));
    for (int i = 0; i < n; ++i)
        out[i] = all[i];
    return n;
}
