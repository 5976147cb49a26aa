// The recording knob: a knob whose drags, while recording, write a value into the parameter of the
// step the engine is playing (a step block of parameters), with its menu, paint and control line.
#include "controls/AM_View_Rec_Knob.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// Edits one value as a knob and, in a drag begun with Alt, records a second value into a row of
// parameters. Such a drag only updates recValue at first; timer then picks the step and enables
// writing, after which both timer and mouseDrag write through writeRecordedValue. recMode carries
// this sequence: 0 is a normal drag, 1 is waiting for the timer, 2 is writing. The menu port
// supplies a list of names for the right-click menu and the child label.
const int32_t kRecFloatTypes[] = {static_cast<int32_t>(AM_ParamKind::kFloat)};
const int32_t kRecIntTypes[] = {static_cast<int32_t>(AM_ParamKind::kInteger)};
const int32_t kRecMeterTypes[] = {static_cast<int32_t>(AM_ParamKind::kMeter)};
// The port numbers are used directly below: 0 the knob's value, 1 the menu choice, 2 the first
// parameter of the step row, 3 the step position.
const AM_ViewPortDescriptor kRecPorts[4] = {{0, "Value", 1, kRecFloatTypes},
                                            {1, "Menu", 1, kRecIntTypes},
                                            {2, "RecParam", 1, kRecFloatTypes},
                                            {3, "RecStep", 1, kRecMeterTypes}};
constexpr char kRecGraphicNames[2][32] = {"Rec_KnobBackground", "Rec_KnobForeGround"};
constexpr uint32_t kRecCommand = 5;
// Context-menu high parts the base answers: MIDI learn and unlearn.
constexpr uint32_t kRecLearn = 200, kRecUnlearn = 201;

// Copies the bytes because the pointer has no type; a null pointer reads as 0.
float recRead(const void* v) {
    float x = 0.0f;
    if (v) std::memcpy(&x, v, sizeof x);
    return x;
}

} // namespace

float AM_recKnobDragFactor(float s, uint32_t flags) {
    // Wide spans are sped up whatever the flags say, while the slower factors need flag bit 0x2. A
    // drag of 10 units moves 10 * 0.5 * 4 = 20 for a span of 200, and 0.2 for a span of 1 with the
    // bit set.
    if (s > 190.0f) return 4.0f;
    if (s > 130.0f) return 2.0f;
    if (!(flags & 0x2u)) return 1.0f;
    if (s < 8.0f) return 0.04f;
    if (s < 16.0f) return 0.2f;
    if (s < 75.0f) return 0.4f;
    return 1.0f;
}

AM_View_Rec_Knob::AM_View_Rec_Knob(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_ViewControl(manager, rect) {
    setupColoursAndGraphics(0, 4, kRecPorts, 0, nullptr, 0, nullptr, 2, kRecGraphicNames, true);
    setFactory(&AM_createControl<AM_View_Rec_Knob>);
    setInstanceName(kTypeName);
}

void AM_View_Rec_Knob::connectParameterPort(int port, const ParameterInfo* info) {
    // Disconnecting port 0 keeps the last limits, whereas port 1 always drops its names first so
    // that none remain from an earlier parameter.
    if (info && port == 0) {
        minimum = info->minValue, maximum = info->maxValue, defaultValue = info->defaultValue;
        dragFactor = AM_recKnobDragFactor(maximum - minimum, info->flags);
    } else if (port == 1) {
        menuNames.clear();
        if (info) {
            menuMin = info->minValue, menuMax = info->maxValue, menuDefault = info->defaultValue;
            // Tables only for ranges of at most 4096 values.
            menuNames.build(getViewInterface(), *info);
        }
    }
    AM_ViewControl::connectParameterPort(port, info);
}

void AM_View_Rec_Knob::showMenuName() {
    // The names are indexed from the parameter's minimum: with a minimum of 1, value 3 selects
    // entry 2.
    const char* entry = menuNames.at(static_cast<int32_t>(menuValue - menuMin));
    // An entry called "none" is shown as "..." in the label. Without an entry the label text stays
    // as it is.
    menuHasName = !entry || std::strcmp(entry, "none") != 0;
    if (!entry || !getFirstChildControl()) return;
    setChildLabelText(menuHasName ? entry : "...");
    getFirstChildControl()->invalidate();
}

void AM_View_Rec_Knob::setPortValue(int32_t n, const void* v) {
    if (n == 0 && v) value = recRead(v);
    if (n == 1 && v) {
        menuValue = recRead(v);
        // The base handles the value before the label is refreshed from menuValue.
        AM_ViewControl::setPortValue(n, v);
        showMenuName();
        return;
    }
    // The recording ports are not passed to the base; timer reads the step itself when it needs
    // it.
    if (n >= 2) return;
    AM_ViewControl::setPortValue(n, v);
}

void AM_View_Rec_Knob::addChild(AM_ViewControl* child, uint32_t layerMask, bool relative) {
    AM_ViewControl::addChild(child, layerMask, relative);
    // The menu value may arrive before the label child exists, so the text is set again once a
    // child is added.
    if (!menuNames.empty()) showMenuName();
}

bool AM_View_Rec_Knob::mouseDown(float x, float y, uint32_t modifiers) {
    pressX = x, pressY = y;
    if (modifiers & kRightButton) {
        if (!ports[1].parameter || !viewMan) return false;
        viewMan->createMainMenu(this, x, y, 0);
        // The item number carries the list index in its upper 16 bits and the command in the lower
        // 16, which handleEditCommand takes apart.
        for (int32_t i = 0; i < menuNames.size(); ++i)
            viewMan->addMenuItem(0, (static_cast<uint32_t>(i) << 16) | kRecCommand, menuNames.at(i), nullptr,
                                 0);
        addMidiLearnMenu(0);
        viewMan->showPopupMenu();
        return false;
    }
    if (modifiers & kAlt) {
        recMode = 1;
        // A recording drag starts from 0, not from the knob's current value.
        dragStartValue = 0.0f, recValue = 0.0f, fineDrag = false;
        // A repeat is skipped only if step and value both match, so this pair stands for nothing
        // written yet.
        lastRecValue = 1000.0f, lastRecStep = -1;
        invalidate();
        return true;
    }
    if (modifiers & kControl) {
        // Control sets the default and returns false, unlike the branches that start a drag.
        float v = defaultValue;
        setPortValueFromNormalized(0, &v);
        return false;
    }
    fineDrag = (modifiers & kShift) != 0;
    dragStartValue = value;
    sendPortValue(0, &value);
    return true;
}

void AM_View_Rec_Knob::mouseDrag(float x, float y, uint32_t modifiers) {
    (void)x, (void)modifiers;
    const float d = pressY - y;
    // A fine drag ignores dragFactor and moves 0.01 per unit of pointer travel.
    const float delta = fineDrag ? d * 0.01f : d * 0.5f * dragFactor;
    if (recMode != 0 && ports[2].parameter) {
        const ParameterInfo* p = ports[2].parameter;
        // Limits are ordered with min and max because std::clamp requires the lower one first, and
        // a parameter may have them reversed.
        recValue = std::clamp(dragStartValue + delta, std::min(p->minValue, p->maxValue),
                              std::max(p->minValue, p->maxValue));
        writeRecordedValue();
        return;
    }
    const float v =
        std::clamp(dragStartValue + delta, std::min(minimum, maximum), std::max(minimum, maximum));
    if (v != value) {
        float copy = v;
        setPortValueFromNormalized(0, &copy);
    }
}

void AM_View_Rec_Knob::mouseUp(float x, float y, uint32_t modifiers) {
    // The final position must be handled while recMode is still set, or it would go to the knob's
    // own parameter instead of the recorded one.
    mouseDrag(x, y, modifiers);
    recMode = 0;
}

void AM_View_Rec_Knob::onDoubleClick(float x, float y, uint32_t modifiers) {
    (void)x, (void)y, (void)modifiers;
    float v = defaultValue;
    setPortValueFromNormalized(0, &v);
}

void AM_View_Rec_Knob::timer() {
    if (!isVisible(true) || recMode <= 0) return;
    // Writing starts only here, once the step has been read, so a drag does not write to a step
    // left from an earlier recording.
    recMode = 2;
    if (const ParameterInfo* step = ports[3].parameter) {
        const float playing = recRead(AM_ViewControl::getParameterValuePointer(3));
        // Aims at the step after the reported one and wraps at the end: with steps 0 to 15, a
        // reading of 7 gives 8 and 15 gives 0.
        recStep = static_cast<int32_t>(playing + 1.0f);
        if (static_cast<float>(recStep) > step->maxValue) recStep = static_cast<int32_t>(step->minValue);
    }
    // Writing from the timer too puts a held value into each new step without any pointer
    // movement.
    writeRecordedValue();
}

void AM_View_Rec_Knob::writeRecordedValue() {
    const ParameterInfo* p = ports[2].parameter;
    AM_View_Interface* vi = getViewInterface();
    if (recMode != 2 || !p || !vi) return;
    // Steps lie recParamOffset parameters apart: ParamID 40, step 3 and offset 2 give 46. The
    // 64-bit arithmetic keeps the product from overflowing before the range check.
    const int64_t target = static_cast<int64_t>(p->ParamID) + static_cast<int64_t>(recStep) * recParamOffset;
    if (recStep == lastRecStep && recValue == lastRecValue) return;
    // Remembered before the range check, so a target that cannot be written is not tried again
    // until step or value changes.
    lastRecStep = recStep, lastRecValue = recValue;
    // The step block comes from the script: a step beyond the plug-in's parameters is not written.
    if (target < 0 || target >= vi->getNumParameters(false)) return;
    float v = recValue;
    vi->view_setParameter(static_cast<int32_t>(target), &v);
    invalidate();
}

void AM_View_Rec_Knob::paint(AM_Context& context) {
    float position = maximum != minimum ? (value - minimum) / (maximum - minimum) : 0.0f;
    // While recording, the knob shows the recorded value on the scale of the RecParam parameter.
    if (recMode != 0 && ports[2].parameter) {
        const ParameterInfo* p = ports[2].parameter;
        const float span = p->maxValue - p->minValue;
        position = span != 0.0f ? (recValue - p->minValue) / span : 0.0f;
    }
    if (AM_Graphic* background = getGraphic(0)) background->draw(context, bounds, 1.0f);
    if (AM_Graphic* fore = getGraphic(1)) fore->draw(context, bounds, position);
}

bool AM_View_Rec_Knob::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                         void* pointer) {
    const uint32_t high = item >> 16;
    if (chosen && (item & 0xFFFFu) == kRecCommand) {
        if (mode == kEditMenuContext && high == 1) {
            // The pointer is not an address here: buildEditMenu stores the offset itself in it,
            // and only 1 to 16 is accepted.
            const auto offset = static_cast<int32_t>(reinterpret_cast<intptr_t>(pointer));
            if (offset >= 1 && offset <= 16) recParamOffset = offset;
            return true;
        }
        if (mode != kEditMenuContext && high != kRecLearn && high != kRecUnlearn) {
            // Only values of the "Menu" parameter's range; learn and unlearn belong to the base.
            const float target = menuMin + static_cast<float>(high);
            // The index is turned back into a value and checked against the upper limit: with a
            // minimum of 1, index 2 sets 3.
            if (ports[1].parameter && target <= menuMax) {
                float v = target;
                setPortValueFromNormalized(1, &v);
            }
            return true;
        }
    }
    return AM_ViewControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

void AM_View_Rec_Knob::buildEditMenu(float x, float y, bool open) {
    if (!viewMan || !viewMan->isEditMode()) return;
    if (open) AM_openEditMenu(*this, x, y);
    AM_ViewControl::buildEditMenu(x, y, false);
    viewMan->addMenuItem(0, 0, "-", nullptr, 0x80000u);
    const int32_t menu = viewMan->addSubMenu(0, "Rec Param Offset");
    for (intptr_t k = 1; k <= 16; ++k) {
        char title[16];
        std::snprintf(title, sizeof title, "Param +%d", static_cast<int>(k));
        // All sixteen entries share one item number and differ only in the pointer, which carries
        // the offset.
        viewMan->addMenuItem(menu, (1u << 16) | kRecCommand, title, reinterpret_cast<void*>(k),
                             k == recParamOffset ? 0x60000u : 0x20000u);
    }
    if (open) viewMan->showPopupMenu();
}

void AM_View_Rec_Knob::writeControlLine(std::FILE* file) {
    AM_ViewControl::writeControlLine(file);
    std::fprintf(file, "\nPROPERTY control='%s' name='recParamOffset' id='0' value='%d'", name,
                 static_cast<int>(recParamOffset));
}

void AM_View_Rec_Knob::readProperty(const char* propertyName, int32_t id, const char* text) {
    if (propertyName && text && std::string_view(propertyName) == "recParamOffset")
        recParamOffset = static_cast<int32_t>(std::strtol(text, nullptr, 10));
    // The base receives the property in either case, even after the offset has been taken from it.
    AM_ViewControl::readProperty(propertyName, id, text);
}
