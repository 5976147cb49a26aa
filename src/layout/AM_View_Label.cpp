// The label's text, ports, input, menus and script lines.
#include "layout/AM_View_Label.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_CreateControl.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

const int32_t kLabelTextTypes[] = {static_cast<int32_t>(AM_ParamKind::kComplexText)};
// A parameter that carries a menu model.
const int32_t kLabelMenuTypes[] = {0x804};
const AM_ViewPortDescriptor kLabelPorts[2] = {{0, "Text", 1, kLabelTextTypes},
                                              {1, "Menu", 1, kLabelMenuTypes}};
constexpr char kLabelColourNames[2][32] = {"LabelBackground", "Text"};
constexpr char kLabelGraphicNames[1][32] = {"LabelBackground"};
constexpr char kTruncationNames[][AM_ViewProperty::kChoiceNameSize] = {"none", "left", ""};

// The longest beginning of value with at most limit bytes that does not split a character.
std::size_t cutLength(const char* value, std::size_t limit) {
    std::size_t n = std::strlen(value);
    if (n <= limit) return n;
    n = limit;
    while (n > 0 && (static_cast<unsigned char>(value[n]) & 0xC0u) == 0x80u)
        --n;
    return n;
}

// Script switches are written "yes"; the inspector's own lines write "YES".
bool isYes(const char* value) {
    return value && strcasecmp(value, "yes") == 0;
}

uint32_t labelItem(uint32_t index) {
    return (index << 16) | 5u;
}

} // namespace

AM_View_Label::AM_View_Label(AM_IViewMan* manager, const AM_Rect& rect)
    : AM_FontControl(manager, rect), AM_Layout::ResizeSetable(kFixed, kFixed, 100.0f, 100.0f) {
    setupColoursAndGraphics(0, 2, kLabelPorts, 0, nullptr, 2, kLabelColourNames, 1, kLabelGraphicNames,
                            false);
    if (!colours[1] && viewMan) colours[1] = viewMan->findColour("black");
    setFactory(&AM_createControl<AM_View_Label>);
    setInstanceName(kTypeName);
    setText(name);
}

AM_View_Label::~AM_View_Label() = default;

// ---------------------------------------------------------------- text

void AM_View_Label::clearDerivedText() {
    truncatedText.clear();
    lines.clear();
    shortened = false;
}

void AM_View_Label::setText(const char* value) {
    if (!value) value = "";
    if (value != text) {
        const std::size_t n = cutLength(value, kMaxTextLength);
        std::memmove(text, value, n);
        text[n] = '\0';
    }
    clearDerivedText();
    invalidate();
}

void AM_View_Label::setLongText(const std::string& value) {
    stringText = value;
    clearDerivedText();
    invalidate();
}

// ---------------------------------------------------------------- ports

void AM_View_Label::connectParameterPort(int port, const ParameterInfo* info) {
    if (port == 0 && info && AM_ParamKind::isText(info->type)) {
        const int maximum = static_cast<int>(std::max(0.0f, info->maxValue));
        if (maximum > capacity && maximum > kShortCapacity)
            longText.assign(static_cast<std::size_t>(maximum) + 1, '\0');
        capacity = maximum;
    }
    AM_FontControl::connectParameterPort(port, info);
}

void AM_View_Label::setPortValue(int32_t port, const void* value) {
    AM_FontControl::setPortValue(port, value);
    if (port != 0 || !value) return;
    const auto* incoming = static_cast<const char*>(value);
    if (!usesLongBuffer()) {
        const std::size_t n =
            cutLength(incoming, static_cast<std::size_t>(std::max(0, std::min(capacity, kMaxTextLength))));
        std::memcpy(text, incoming, n);
        text[n] = '\0';
    } else {
        if (longText.size() < static_cast<std::size_t>(capacity) + 1)
            longText.assign(static_cast<std::size_t>(capacity) + 1, '\0');
        std::fill(longText.begin(), longText.end(), '\0');
        const std::size_t n = cutLength(incoming, static_cast<std::size_t>(capacity));
        std::memcpy(longText.data(), incoming, n);
    }
    clearDerivedText();
}

// ---------------------------------------------------------------- text input

void AM_View_Label::openTextInput() {
    if (!viewMan) return;
    const bool inEditMode = hasEditFlag();
    editingLong = !inEditMode && usesLongBuffer();
    const std::size_t length = editingLong ? static_cast<std::size_t>(capacity) : kShortCapacity;
    editBuffer.assign(length + 1, '\0');
    const char* current = editingLong ? getLongText() : text;
    std::memcpy(editBuffer.data(), current, cutLength(current, length));
    viewMan->beginTextInput(this, static_cast<int32_t>(length), editBuffer.data(), editBuffer.data(), 0);
}

void AM_View_Label::onDoubleClick(float x, float y, uint32_t modifiers) {
    (void)x, (void)y, (void)modifiers;
    if (hasEditFlag() || (portBound(0) && userEdit)) openTextInput();
}

void AM_View_Label::sendEditedText(bool cancelled) {
    if (editBuffer.empty()) return;
    std::vector<char> edited = std::move(editBuffer);
    editBuffer.clear();
    // A cancelled input keeps the text and the parameter as they were.
    if (cancelled) return;
    edited.back() = '\0';
    if (hasEditFlag()) {
        setText(edited.data());
        return;
    }
    if (!portBound(0)) return;
    setPortValueFromNormalized(0, edited.data());
}

void AM_View_Label::receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) {
    if (kind == kMsgTextInputEnded && !editBuffer.empty()) {
        // index carries the manager's cancelled flag.
        sendEditedText(index != 0);
        invalidate();
        return;
    }
    if (kind == AM_ViewMan::kMsgRefreshParameters) {
        if (metaDisplay) buildMetaText();
        return;
    }
    AM_FontControl::receiveMessage(sender, kind, index, data);
}

// ---------------------------------------------------------------- mouse and menus

bool AM_View_Label::showMenu(float x, float y, uint32_t modifiers) {
    (void)modifiers;
    if (hasEditFlag() || !pendingMenu) return false;
    AM_Menu::Menu menu = std::move(*pendingMenu);
    pendingMenu.reset();
    if (portBound(0) && userEdit) {
        if (menu.getCount() > 0) menu.addSeparator();
        menu.addAction("Edit Label...", [this] { openTextInput(); });
    }
    auto* manager = dynamic_cast<AM_ViewMan*>(viewMan);
    if (!manager) {
        AM_printMessage("AM_View_Label::showMenu %s: no view manager to show the menu", name);
        return false;
    }
    manager->openMenu(x, y, 0, std::move(menu));
    return true;
}

bool AM_View_Label::mouseDown(float x, float y, uint32_t modifiers) {
    if (pendingMenu) return showMenu(x, y, modifiers);
    AM_ViewControl* up = getParentControl();
    if (!up) return false;
    parentForwarding = up->mouseDown(x, y, modifiers);
    return parentForwarding;
}

void AM_View_Label::mouseDrag(float x, float y, uint32_t modifiers) {
    if (!parentForwarding) return;
    if (AM_ViewControl* up = getParentControl()) up->mouseDrag(x, y, modifiers);
}

void AM_View_Label::mouseUp(float x, float y, uint32_t modifiers) {
    if (!parentForwarding) return;
    parentForwarding = false;
    if (AM_ViewControl* up = getParentControl()) up->mouseUp(x, y, modifiers);
}

AM_ViewControl* AM_View_Label::getControlInPoint(float px, float py, bool log, AM_ViewControl* best) {
    AM_ViewControl* hit = AM_FontControl::getControlInPoint(px, py, log, best);
    return clickThrough && !hasEditFlag() && hit == this ? nullptr : hit;
}

void AM_View_Label::buildEditMenu(float x, float y, bool open) {
    if (!viewMan) return;
    const int32_t menu = open ? AM_openEditMenu(*this, x, y) : 0;
    AM_FontControl::buildEditMenu(x, y, false);
    auto check = [](bool on) { return on ? kItemChecked : kItemUnchecked; };
    viewMan->addMenuItem(menu, labelItem(kCmdParentForwarding), "parentClickThrough", nullptr,
                         check(parentForwarding));
    viewMan->addMenuItem(menu, labelItem(kCmdMetaDisplay), "metaDisplay", nullptr, check(metaDisplay));
    viewMan->addMenuItem(menu, 0, "-", nullptr, 0x80000);
    viewMan->addMenuItem(menu, labelItem(kCmdAlignLeft), "align left", nullptr,
                         check(alignment == kAlignLeft));
    viewMan->addMenuItem(menu, labelItem(kCmdAlignCenter), "align center", nullptr,
                         check(alignment == kAlignCenter));
    viewMan->addMenuItem(menu, labelItem(kCmdAlignRight), "align right", nullptr,
                         check(alignment == kAlignRight));
    viewMan->addMenuItem(menu, labelItem(kCmdShadow), "hasShadow", nullptr, check(hasShadow));
    if (open) viewMan->showPopupMenu();
}

bool AM_View_Label::handleEditCommand(float x, float y, int32_t mode, bool chosen, uint32_t item,
                                      void* pointer) {
    if (!chosen) return true;
    if (mode == kEditMenuContext && (item & 0xffffu) == 5u) {
        switch (item >> 16) {
        case kCmdParentForwarding:
            parentForwarding = !parentForwarding;
            break;
        case kCmdMetaDisplay:
            metaDisplay = !metaDisplay;
            break;
        case kCmdAlignLeft:
            setTextAlignment(kAlignLeft);
            break;
        case kCmdAlignCenter:
            setTextAlignment(kAlignCenter);
            break;
        case kCmdAlignRight:
            setTextAlignment(kAlignRight);
            break;
        case kCmdShadow:
            hasShadow = !hasShadow;
            break;
        default:
            return AM_FontControl::handleEditCommand(x, y, mode, chosen, item, pointer);
        }
        invalidate();
        return true;
    }
    return AM_FontControl::handleEditCommand(x, y, mode, chosen, item, pointer);
}

// ---------------------------------------------------------------- script and inspector

int AM_View_Label::listProperties(AM_ViewProperty* out, int room) {
    const int font = listFontProperties(out, room);
    if (font == 0 || room < font + kOwnPropertyCount + kPropertyCount) return font;
    out[font] = AM_ViewProperty::makeOnOff("clickThrough", &clickThrough, false);
    out[font + 1] =
        AM_ViewProperty::makeInt("text truncation", &textTruncation, 0.0f, 1.0f, 0.0f, kTruncationNames);
    out[font + 2] = AM_ViewProperty::makeOnOff("user edit", &userEdit, true);
    return font + kOwnPropertyCount + ResizeSetable::describeProperties(out + font + kOwnPropertyCount);
}

void AM_View_Label::readProperty(const char* propertyName, int32_t id, const char* value) {
    const std::string_view key = propertyName ? propertyName : "";
    if (key == "labeltext") {
        if (!textLocked) setText(value);
    } else if (key == "labelTextAlignment") {
        if (value) setTextAlignment(static_cast<int32_t>(std::strtol(value, nullptr, 10)));
    } else if (key == "labelTextVAlignment") {
        if (value) setVerticalAlignment(static_cast<int32_t>(std::strtol(value, nullptr, 10)));
    } else if (key == "displayTextSize") {
        if (value) setFontSize(std::strtof(value, nullptr));
    } else if (key == "displayTextVOffset") {
        if (value) setVerticalOffset(std::strtof(value, nullptr));
    } else if (key == "fitTextToRect") {
        fitTextToRect = isYes(value);
    } else if (key == "parentLabel") {
        parentLabel = isYes(value);
    } else if (key == "metaDisplay") {
        metaDisplay = isYes(value);
        if (metaDisplay) buildMetaText();
    } else if (key == "hasShadow") {
        hasShadow = isYes(value);
    } else if (key == "clickThrough") {
        clickThrough = isYes(value);
    } else {
        AM_FontControl::readProperty(propertyName, id, value);
    }
}

void AM_View_Label::writeProperties(std::FILE* file) {
    AM_FontControl::writeProperties(file);
    if (!file) return;
    auto line = [&](const char* key, const char* value) {
        std::fprintf(file, "\nPROPERTY control='%s' name='%s' id='0' value='%s'", name, key, value);
    };
    if (!portBound(0)) line("labeltext", text);
    if (parentLabel) line("parentLabel", "yes");
    if (metaDisplay) line("metaDisplay", "yes");
    if (hasShadow) line("hasShadow", "yes");
    if (clickThrough) line("clickThrough", "yes");
    if (fitTextToRect) line("fitTextToRect", "yes");
}

AM_ViewControl* AM_View_Label::cloneChildren(bool withSiblings, AM_ViewControl* newParent, float dx,
                                             float dy) {
    AM_ViewControl* clone = AM_FontControl::cloneChildren(withSiblings, newParent, dx, dy);
    if (auto* label = dynamic_cast<AM_View_Label*>(clone)) {
        label->setText(text);
        if (parentLabel && label->getParentControl()) label->setParentLabel(true);
    }
    return clone;
}
