// The value field's binding, shown text, applying, timer, messages and script lines.
#include "layout/AM_View_EditMenus.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_ViewModuleRecord.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Ties one value field to one target at a time and keeps the two in step. Each bind function
// passes through beginBind, which clears the former target, and mode then decides which members
// count. Data flows both ways: timerStep polls the target and refreshes value or shownText when it
// differs, while applyValue limits value, writes it where the mode has a target and notifies the
// owner. Owner and targets are plain pointers, so the owner's kMsgGone message has to reach the
// field before they go stale.
const char kEditMenusColourNames[4][32] = {"Background", "Border", "Text", "HiLite"};
constexpr int kEditMenusTextSlot = 2;

// The bar colour of each component kind (red .. value).
const char* const kEditMenusBarColours[8] = {"trans red",   "trans green", "trans blue", "trans black",
                                             "trans white", "green",       "orange",     "trans white"};

// Copies up to the smaller of limit and the room in to, and terminates the result; a null source
// gives an empty text. strnlen stops at the limit, so a source without a terminator is not read
// beyond it.
void editMenusCopyText(char (&to)[AM_View_EditMenus::kTextSize], const char* from, std::size_t limit) {
    const std::size_t n = from ? strnlen(from, std::min<std::size_t>(limit, sizeof to - 1)) : 0;
    if (n) std::memcpy(to, from, n);
    to[n] = '\0';
}

} // namespace

AM_View_EditMenus::AM_View_EditMenus(AM_IViewMan* viewMan, const AM_Rect& rect)
    : AM_ViewControl(viewMan, rect) {
    setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 4, kEditMenusColourNames, 0, nullptr, true);
    setInstanceName(kTypeName);
    setFactory(&AM_createControl<AM_View_EditMenus>);
}

AM_View_EditMenus::~AM_View_EditMenus() = default;

// ---------------------------------------------------------------- binding

void AM_View_EditMenus::beginBind(int newMode, AM_ViewControl* newOwner, int newIndex) {
    // Clears what the last binding left, so no later step can write through an old pointer in the
    // new mode. The property copy, range, value and component are not reset; the binds that use
    // them set them.
    mode = newMode;
    owner = newOwner;
    index = newIndex;
    cachedReference = nullptr;
    colour = nullptr;
    integerTarget = nullptr;
    textTarget = nullptr;
    textCapacity = kTextSize;
    valueNames = nullptr;
    valueNameCount = 0;
    hsv = false;
    shownText[0] = '\0';
}

// mode and index stay as they were. That is enough, because with owner and targets null each
// branch of timerStep does nothing.
void AM_View_EditMenus::unbind() {
    owner = nullptr;
    cachedReference = nullptr;
    colour = nullptr;
    integerTarget = nullptr;
    textTarget = nullptr;
    valueNames = nullptr;
    valueNameCount = 0;
    property.value = nullptr;
    std::snprintf(shownText, sizeof shownText, "%s", " . ");
    invalidate();
}

void AM_View_EditMenus::setLabel(const char* label) {
    // A null label keeps the text already shown.
    if (label) setChildLabelText(label);
}

void AM_View_EditMenus::bindProperty(AM_ViewControl* newOwner, const AM_ViewProperty& descriptor) {
    // The copy must come before the binds below: beginBind leaves property alone, so property.name
    // stays valid as the label passed on.
    property = descriptor;
    property.name[sizeof property.name - 1] = '\0';
    switch (descriptor.kind) {
    case AM_ViewProperty::kChoice: {
        // The target is read and written as an int32_t, so a choice record must point at one.
        bindInteger(newOwner, property.name, static_cast<int32_t*>(descriptor.value), descriptor.choiceNames,
                    static_cast<int>(descriptor.minimum), static_cast<int>(descriptor.maximum));
        // The names end with an empty one: never read past it, whatever the range says.
        if (valueNames) valueNameCount = std::min(valueNameCount, descriptor.choiceCount());
        return;
    }
    case AM_ViewProperty::kText: {
        // An explicit text size wins and is capped at 1048576, which keeps it within int; without
        // one the record's maximum serves as the capacity.
        const int capacity = descriptor.textSize > 0
                                 ? static_cast<int>(std::min<std::size_t>(descriptor.textSize, 1 << 20))
                                 : static_cast<int>(descriptor.maximum);
        bindText(newOwner, static_cast<char*>(descriptor.value), capacity, property.name);
        return;
    }
    default:
        // Other kinds leave value and shownText to others: only the range is taken, and the casts
        // drop fractions, so a maximum of 2.5 becomes 2.
        beginBind(k_EditmenuMode_Property, newOwner, 0);
        minimum = static_cast<int>(descriptor.minimum);
        maximum = static_cast<int>(descriptor.maximum);
        setLabel(property.name);
        invalidate();
        return;
    }
}

void AM_View_EditMenus::bindInteger(AM_ViewControl* newOwner, const char* label, int32_t* target,
                                    const char (*names)[kValueNameSize], int newMinimum, int newMaximum) {
    beginBind(k_EditmenuMode_Integer, newOwner, 0);
    integerTarget = target;
    minimum = newMinimum;
    maximum = newMaximum;
    valueNames = names;
    // Both ends of the range count, so 0 to 2 needs 3 names. A reversed range or missing names
    // give 0, and valueNameFor then answers null.
    valueNameCount = names && newMaximum >= newMinimum ? newMaximum - newMinimum + 1 : 0;
    // Shows the target as it stands, even outside the range; the limits apply only in applyValue.
    value = target ? *target : 0;
    setLabel(label);
    invalidate();
}

void AM_View_EditMenus::bindColourSlot(AM_ViewControl* newOwner, int slot) {
    beginBind(k_EditmenuMode_ColourSlot, newOwner, slot);
    if (!newOwner)
        setLabel("no colour object");
    else if (slot < 0 || slot >= newOwner->getNumColours())
        setLabel("n/a");
    else {
        setLabel(newOwner->getColourName(slot));
        // Remembering the current colour keeps the first timer step from taking it for a change.
        // In the two label-only cases the reference stays null.
        cachedReference = newOwner->getColour(slot);
    }
    updateText();
    invalidate();
}

void AM_View_EditMenus::bindColourComponent(AM_ViewControl* newOwner, AM_Colour* newColour,
                                            int newComponent) {
    beginBind(k_EditmenuMode_ColourComponent, newOwner, 0);
    colour = newColour;
    // An unknown component falls back to red, which also keeps the index into the bar colour table
    // valid.
    component =
        newComponent >= kComponentRed && newComponent <= kComponentValue ? newComponent : kComponentRed;
    hsv = isHsvComponent();
    minimum = 0;
    maximum = componentRange();
    cachedReference = newColour;
    value = newColour ? componentFromColour() : 0;
    // The text slot takes the bar colour of the component, so each rebinding recolours the field.
    if (viewMan) setColour(viewMan->findColour(kEditMenusBarColours[component]), kEditMenusTextSlot);
    invalidate();
}

void AM_View_EditMenus::bindGraphicSlot(AM_ViewControl* newOwner, int slot) {
    beginBind(k_EditmenuMode_GraphicSlot, newOwner, slot);
    if (!newOwner)
        setLabel("no graphic object");
    else if (slot < 0 || slot >= newOwner->getNumGraphics())
        setLabel("n/a");
    else {
        setLabel(newOwner->getGraphicName(slot));
        cachedReference = newOwner->getGraphic(slot);
    }
    updateText();
    invalidate();
}

void AM_View_EditMenus::bindParameterPort(AM_ViewControl* newOwner, int port) {
    beginBind(k_EditmenuMode_ParameterPort, newOwner, port);
    if (!newOwner)
        setLabel("no parameters");
    else if (port < 0 || port >= newOwner->getNumPorts())
        setLabel("n/a");
    else {
        const AM_ViewPortDescriptor* descriptor = newOwner->getPortDescriptor(port);
        setLabel(descriptor ? descriptor->name : "");
        const AM_ViewPort* bound = newOwner->getPort(port);
        // A port without a parameter is valid: it caches null and shows the dot placeholder.
        cachedReference = bound ? bound->parameter : nullptr;
    }
    updateText();
    invalidate();
}

void AM_View_EditMenus::bindLayer(AM_ViewControl* pane, int layer) {
    // Sets no label, and updateText has no case for layers, so shownText stays empty.
    beginBind(k_EditmenuMode_Layer, pane, layer);
    invalidate();
}

void AM_View_EditMenus::bindText(AM_ViewControl* newOwner, char* buffer, int capacity, const char* label) {
    beginBind(k_EditmenuMode_Text, newOwner, 0);
    // Without capacity the buffer is dropped, so the later textCapacity - 1 is never negative
    // while textTarget is set.
    textTarget = capacity > 0 ? buffer : nullptr;
    textCapacity = capacity;
    setLabel(label);
    updateText();
    invalidate();
}

// ---------------------------------------------------------------- shown text

void AM_View_EditMenus::updateText() {
    // The owner and the index are tested again on each update, together with the slot count below,
    // because the owner's slots may have changed since the bind.
    const bool hasSlotOwner = owner != nullptr && index >= 0;
    switch (mode) {
    case k_EditmenuMode_ColourSlot: {
        AM_Colour* c = hasSlotOwner && index < owner->getNumColours() ? owner->getColour(index) : nullptr;
        editMenusCopyText(shownText, c ? c->getName() : " . ", kTextSize - 1);
        return;
    }
    case k_EditmenuMode_GraphicSlot: {
        AM_Graphic* g = hasSlotOwner && index < owner->getNumGraphics() ? owner->getGraphic(index) : nullptr;
        editMenusCopyText(shownText, g ? g->getName() : " . ", kTextSize - 1);
        return;
    }
    case k_EditmenuMode_ParameterPort: {
        const AM_ViewPort* port =
            hasSlotOwner && index < owner->getNumPorts() ? owner->getPort(index) : nullptr;
        const ParameterInfo* info = port ? port->parameter : nullptr;
        if (!info) {
            editMenusCopyText(shownText, " . ", kTextSize - 1);
            return;
        }
        AM_View_Interface* vi = getViewInterface();
        const AM_ViewModuleRecord* module = vi ? vi->getModuleRecord(info->moduleIndex) : nullptr;
        // The long module name is preferred, the short one stands in when it is empty, and an
        // unresolved module leaves just the separator before the parameter name.
        const char* moduleName = module ? (module->longName[0] ? module->longName : module->shortName) : "";
        char full[2 * kTextSize + 8];
        std::snprintf(full, sizeof full, "%s: %s", moduleName, info->longName);
        editMenusCopyText(shownText, full, kTextSize - 1);
        return;
    }
    case k_EditmenuMode_Text:
        // The limit of one less than the capacity keeps the read inside the target buffer even if
        // it lacks a terminator.
        editMenusCopyText(shownText, textTarget ? textTarget : "",
                          textTarget ? static_cast<std::size_t>(textCapacity - 1) : 0);
        return;
    default:
        return;
    }
}

const char* AM_View_EditMenus::valueNameFor(int v) const {
    if (!valueNames) return nullptr;
    // Names are counted from the minimum: with minimum 1, value 3 finds the third name, and a
    // value outside the list gives null.
    const int position = v - minimum;
    if (position < 0 || position >= valueNameCount) return nullptr;
    return valueNames[position];
}

// ---------------------------------------------------------------- colour components

float AM_View_EditMenus::readComponentOf(const AM_Colour& c, int kind) {
    switch (kind) {
    case kComponentGreen:
        return c.getGreen();
    case kComponentBlue:
        return c.getBlue();
    case kComponentAlpha:
        return c.getAlpha();
    case kComponentLocation:
        return c.getLocation();
    case kComponentHue:
        return c.getHue();
    case kComponentSaturation:
        return c.getSaturation();
    case kComponentValue:
        return c.getValue();
    default:
        return c.getRed();
    }
}

void AM_View_EditMenus::writeComponentOf(AM_Colour& c, int kind, float v) {
    float rgba[4];
    c.getRGBAf(rgba);
    switch (kind) {
    case kComponentGreen:
    case kComponentBlue:
    case kComponentAlpha:
        // kind doubles as the index, so the green, blue and alpha constants must equal their
        // places in rgba.
        rgba[kind] = v;
        c.setRGBAf(rgba[0], rgba[1], rgba[2], rgba[3]);
        return;
    case kComponentLocation:
        c.setLocation(v);
        return;
    case kComponentHue:
        // HSV can only be set as a whole, so the two other parts are read back and passed
        // unchanged.
        c.setHSV(v, c.getSaturation(), c.getValue());
        return;
    case kComponentSaturation:
        c.setHSV(c.getHue(), v, c.getValue());
        return;
    case kComponentValue:
        c.setHSV(c.getHue(), c.getSaturation(), v);
        return;
    default:
        rgba[0] = v;
        c.setRGBAf(rgba[0], rgba[1], rgba[2], rgba[3]);
        return;
    }
}

int AM_View_EditMenus::componentFromColour() const {
    const float c = readComponent();
    // Hue is kept in its own unit and loses its fraction; the other components are scaled to
    // 0..255 and rounded, so 0.5 becomes 128.
    if (component == kComponentHue) return static_cast<int>(c);
    return static_cast<int>(std::lround(255.0f * c));
}

// ---------------------------------------------------------------- applying

void AM_View_EditMenus::applyValue() {
    switch (mode) {
    case k_EditmenuMode_Integer:
        // Applying the minimum last gives a defined result for a reversed range, namely the
        // minimum; std::clamp would be undefined there.
        value = std::max(std::min(value, maximum), minimum);
        if (integerTarget && *integerTarget != value) {
            *integerTarget = value;
            invalidate();
        }
        if (owner) owner->invalidate();
        break;
    case k_EditmenuMode_ColourComponent: {
        value = std::clamp(value, 0, componentRange());
        if (!colour) break;
        // The inverse of componentFromColour: 51 becomes 0.2, while hue is written as it is.
        const float written =
            component == kComponentHue ? static_cast<float>(value) : static_cast<float>(value) / 255.0f;
        if (written != readComponent()) {
            writeComponent(written);
            invalidate();
        }
        // Brings the RGB values in line with the edited hue, saturation or value.
        if (hsv) colour->hsvToRgb();
        break;
    }
    case k_EditmenuMode_Property:
        if (owner) owner->invalidate();
        break;
    default:
        break;
    }
    // Reached from all modes, also when nothing changed or no colour is bound. The data pointer is
    // null outside integer mode, because beginBind cleared it.
    if (owner) owner->receiveMessage(this, kMsgFieldApplied, 0, integerTarget);
    invalidate();
}

// ---------------------------------------------------------------- timer and messages

void AM_View_EditMenus::timer() {
    // A hidden field does not poll; timerStep itself makes no such check.
    if (!isVisible(true)) return;
    timerStep();
}

void AM_View_EditMenus::timerStep() {
    switch (mode) {
    case k_EditmenuMode_Integer:
        if (integerTarget && *integerTarget != value) {
            value = *integerTarget;
            invalidate();
        }
        return;
    case k_EditmenuMode_ColourSlot:
    case k_EditmenuMode_GraphicSlot:
    case k_EditmenuMode_ParameterPort: {
        // After an unbind, or once the slot is out of range, the last shown text is kept.
        if (!owner || index < 0) return;
        const void* now = nullptr;
        if (mode == k_EditmenuMode_ColourSlot) {
            if (index >= owner->getNumColours()) return;
            now = owner->getColour(index);
        } else if (mode == k_EditmenuMode_GraphicSlot) {
            if (index >= owner->getNumGraphics()) return;
            now = owner->getGraphic(index);
        } else {
            if (index >= owner->getNumPorts()) return;
            const AM_ViewPort* port = owner->getPort(index);
            now = port ? port->parameter : nullptr;
        }
        // Compares addresses, so another object in the slot is noticed but a new name on the same
        // object is not.
        if (now != cachedReference) {
            cachedReference = now;
            updateText();
            invalidate();
        }
        return;
    }
    case k_EditmenuMode_Text:
        // Compares just as many characters as updateText can show, so a text longer than the field
        // does not count as changed on each tick.
        if (textTarget &&
            std::strncmp(shownText, textTarget, std::min(kTextSize - 1, textCapacity - 1)) != 0) {
            updateText();
            invalidate();
        }
        return;
    case k_EditmenuMode_ColourComponent:
        if (colour) {
            // Compares whole display steps, so a colour change too small to alter the number
            // causes no repaint.
            const int now = componentFromColour();
            if (now != value) {
                value = now;
                invalidate();
            }
        }
        return;
    default:
        return;
    }
}

void AM_View_EditMenus::receiveMessage(AM_Object* sender, int32_t kind, int32_t messageIndex, void* data) {
    // Only the bound owner's farewell unbinds; the same message from other senders just goes on to
    // the base class.
    if (kind == kMsgGone && sender && sender == owner) unbind();
    if (kind == kMsgTextInputEnded) {
        // Once editing is over, the target's text replaces whatever was typed but not applied.
        if (!hasEditFlag()) updateText();
        invalidate();
    }
    AM_ViewControl::receiveMessage(sender, kind, messageIndex, data);
}

// ---------------------------------------------------------------- script and cloning

void AM_View_EditMenus::writeProperties(std::FILE* file) {
    AM_ViewControl::writeProperties(file);
    // Written only when set, so a script without the line leaves the flag at its default.
    if (file && iterate)
        std::fprintf(file, "\nPROPERTY control='%s' name='iterate' id='1' value='yes'", name);
}

void AM_View_EditMenus::readProperty(const char* propertyName, int32_t id, const char* text) {
    AM_ViewControl::readProperty(propertyName, id, text);
    // Any value sets it: the flag is only ever written as 'yes'.
    if (propertyName && std::strcmp(propertyName, "iterate") == 0) iterate = true;
}

// Copies the iterate flag and the text layout only. Mode, owner and targets are left out, so the
// clone does not take over the original's binding.
void AM_View_EditMenus::copySettingsTo(AM_View_EditMenus& clone) const {
    clone.iterate = iterate;
    clone.textAlignment = textAlignment;
    clone.verticalAlignment = verticalAlignment;
    clone.fontSize = fontSize;
    clone.verticalTextOffset = verticalTextOffset;
}

void AM_View_EditMenus::afterClone() {
    // If the prototype is null or of another type, the cast gives null and no settings are copied.
    if (auto* original = dynamic_cast<AM_View_EditMenus*>(prototype)) original->copySettingsTo(*this);
    AM_ViewControl::afterClone();
}
