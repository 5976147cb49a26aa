// The value field's clicks, drags, wheel and double-click, its menus and their commands, and the
// palette's colour drops.
#include "layout/AM_View_EditMenus.h"

#include "foundation/AM_Log.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_EditMenu.h"
#include "gui/AM_ViewModuleRecord.h"
#include "gui/AM_View_Interface.h"
#include "layout/AM_CopiedGraphics.h"
#include "params/ParameterInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kEditMenusCheck = 0x20000, kEditMenusChecked = 0x60000, kEditMenusSeparator = 0x80000;
constexpr uint32_t kEditMenusRightButton = 2;

uint32_t editMenusItemId(uint32_t command, int index) {
    return (command & 0xffffu) | (static_cast<uint32_t>(index) << 16);
}

// The colour clipboard of every component field of the process: red, green, blue, alpha.
struct EditMenusColourClipboard {
    float rgba[4] = {};
    bool copied = false;
};
EditMenusColourClipboard& editMenusClipboard() {
    static EditMenusColourClipboard clipboard;
    return clipboard;
}

const char* editMenusModuleName(AM_View_Interface* vi, int32_t module) {
    const AM_ViewModuleRecord* record = vi ? vi->getModuleRecord(module) : nullptr;
    if (!record) return "";
    return record->longName[0] ? record->longName : record->shortName;
}

bool editMenusPortAccepts(const AM_ViewPortDescriptor* descriptor, uint32_t type) {
    if (!descriptor->acceptedTypes) return false;
    for (int32_t i = 0; i < descriptor->acceptedTypeCount; ++i)
        if (static_cast<uint32_t>(descriptor->acceptedTypes[i]) == type) return true;
    return false;
}

} // namespace

bool AM_View_EditMenus::hasCopiedColour() {
    return editMenusClipboard().copied;
}

void AM_View_EditMenus::forgetCopiedColour() {
    editMenusClipboard() = {};
}

// ---------------------------------------------------------------- mouse

bool AM_View_EditMenus::mouseDown(float x, float y, uint32_t modifiers) {
    switch (mode) {
    case k_EditmenuMode_Integer:
        if (minimum == 0 && maximum == 1) {
            value = value == 0 ? 1 : 0;
            applyValue();
        } else if (hasValueNames()) {
            openValueNameMenu(x, y);
        } else {
            pressPointX = x, pressPointY = y;
        }
        return true;
    case k_EditmenuMode_ColourSlot:
        if (owner && index >= 0 && index < owner->getNumColours()) {
            openColourMenu(x, y);
            timerStep();
        }
        return true;
    case k_EditmenuMode_GraphicSlot:
        if (owner && index >= 0 && index < owner->getNumGraphics()) {
            openGraphicMenu(x, y);
            timerStep();
        }
        return true;
    case k_EditmenuMode_ParameterPort:
        if (owner && index >= 0 && index < owner->getNumPorts()) {
            openParameterMenu(x, y);
            timerStep();
        }
        return true;
    case k_EditmenuMode_ColourComponent:
        if (modifiers & kEditMenusRightButton)
            openCopyPasteMenu(x, y);
        else
            pressPointX = x, pressPointY = y;
        return true;
    case k_EditmenuMode_Layer:
        if (owner) owner->selectLayer(index);
        invalidate();
        return true;
    case k_EditmenuMode_Property:
        if (property.kind == AM_ViewProperty::kOnOff && property.value) {
            bool* on = static_cast<bool*>(property.value);
            *on = !*on;
            applyValue();
        }
        return true;
    default:
        return false;
    }
}

void AM_View_EditMenus::mouseDrag(float x, float y, uint32_t) {
    if (mode == k_EditmenuMode_Integer) {
        // Upward is positive; the press point stays until a whole step of 5 units is reached.
        const int steps = static_cast<int>((pressPointY - y) / 5.0f);
        if (steps == 0) return;
        pressPointX = x, pressPointY = y;
        value += steps;
        applyValue();
    } else if (mode == k_EditmenuMode_ColourComponent) {
        value = static_cast<int>(static_cast<float>(value) + (x - pressPointX));
        pressPointX = x, pressPointY = y;
        applyValue();
    }
}

void AM_View_EditMenus::mouseWheel(float, float, uint32_t, float step) {
    if (mode == k_EditmenuMode_Integer || mode == k_EditmenuMode_ColourComponent) {
        value += static_cast<int>(std::lround(step));
        applyValue();
    } else if (mode == k_EditmenuMode_Property && property.kind == AM_ViewProperty::kFloat &&
               property.value) {
        float* target = static_cast<float*>(property.value);
        *target = std::clamp(*target + step * property.step, property.minimum, property.maximum);
        if (owner) owner->readCustomProperty(property.name);
        applyValue();
    }
}

void AM_View_EditMenus::onDoubleClick(float, float, uint32_t) {
    if (mode == k_EditmenuMode_Text) {
        // The input's length is the buffer's size, NUL included.
        if (textTarget && viewMan) viewMan->beginTextInput(this, textCapacity, textTarget, textTarget, 0);
    } else if (mode == k_EditmenuMode_Property && property.kind == AM_ViewProperty::kFloat &&
               property.value) {
        *static_cast<float*>(property.value) = property.defaultValue;
        applyValue();
    }
}

// ---------------------------------------------------------------- menus

int32_t AM_View_EditMenus::addValueNameItems(int32_t menu) {
    int32_t current = 0;
    if (!viewMan) return current;
    for (int v = minimum; v <= maximum; ++v) {
        const char* text = valueNameFor(v);
        if (!text) break;
        const int32_t item = viewMan->addMenuItem(menu, editMenusItemId(kCmdValueName, v - minimum), text,
                                                  nullptr, v == value ? kEditMenusChecked : kEditMenusCheck);
        if (v == value) current = item;
    }
    return current;
}

void AM_View_EditMenus::openValueNameMenu(float x, float y) {
    if (!viewMan) return;
    const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
    addValueNameItems(menu);
    viewMan->showPopupMenu();
}

void AM_View_EditMenus::openColourMenu(float x, float y) {
    if (!viewMan) return;
    const int32_t menu = viewMan->createMainMenu(owner, x, y, kEditMenuContext);
    viewMan->addMenuItem(menu, editMenusItemId(18, index), "None", nullptr, 0);
    viewMan->addMenuItem(menu, 0, "-", nullptr, kEditMenusSeparator);
    ColourMenuQuery query;
    query.menu = menu;
    query.slot = index;
    query.standardMenu = viewMan->addSubMenu(menu, "Standard");
    query.defaultMenu = viewMan->addSubMenu(menu, "Default");
    // Every colour answers the owner, which adds its item (checked when it is in the slot).
    owner->sendToHost(AM_Colour::kKindColour, kMsgReplyAsked, kMsgColourAnswer, &query);
    viewMan->showPopupMenu();
}

void AM_View_EditMenus::openGraphicMenu(float x, float y) {
    if (!viewMan) return;
    const int32_t menu = viewMan->createMainMenu(owner, x, y, kEditMenuContext);
    AM_Graphic* copied = AM_copiedGraphicOf(viewMan);
    char text[kTextSize];
    if (copied)
        std::snprintf(text, sizeof text, "Paste %s", copied->getName());
    else
        std::snprintf(text, sizeof text, "%s", "Paste Copied");
    viewMan->addMenuItem(menu, editMenusItemId(4, index), text, copied, 0);
    viewMan->addGraphicItems(menu, editMenusItemId(4, index));
    viewMan->showPopupMenu();
}

void AM_View_EditMenus::openParameterMenu(float x, float y) {
    AM_View_Interface* vi = getViewInterface();
    if (!viewMan || !vi) return;
    const int32_t menu = viewMan->createMainMenu(owner, x, y, kEditMenuContext);
    const int32_t modules = vi->getNumModules();
    int32_t selected = getMenuModule();
    if (selected < 0 || selected >= modules) selected = 0;
    char title[kTextSize];
    std::snprintf(title, sizeof title, "Module: %s", editMenusModuleName(vi, selected));
    const int32_t moduleMenu = viewMan->addSubMenu(menu, title);
    for (int32_t m = 0; m < modules; ++m)
        viewMan->addMenuItem(moduleMenu, editMenusItemId(7, m), editMenusModuleName(vi, m), nullptr,
                             m == selected ? kEditMenusChecked : kEditMenusCheck);
    AM_printMessage("index %d", index);
    const AM_ViewPortDescriptor* descriptor = owner->getPortDescriptor(index);
    const AM_ViewPort* port = owner->getPort(index);
    const ParameterInfo* bound = port ? port->parameter : nullptr;
    const int32_t parameters = vi->getNumParametersDefault();
    for (int32_t i = 0; i < parameters; ++i) {
        const ParameterInfo* info = vi->getParameterInfo(i, false);
        if (!info || info->moduleIndex != selected || (info->flags & AM_ParamFlag::kInternal)) continue;
        if (!descriptor) {
            AM_printMessage("menu error - ctrl port null");
            continue;
        }
        if (!editMenusPortAccepts(descriptor, info->type)) continue;
        viewMan->addMenuItem(menu, editMenusItemId(6, index), info->longName,
                             const_cast<ParameterInfo*>(info),
                             info == bound ? kEditMenusChecked : kEditMenusCheck);
    }
    viewMan->showPopupMenu();
}

void AM_View_EditMenus::openCopyPasteMenu(float x, float y) {
    if (!viewMan) return;
    const int32_t menu = viewMan->createMainMenu(this, x, y, 0);
    viewMan->addMenuItem(menu, editMenusItemId(kCmdControlSpecific, 1), "copy", nullptr, 0);
    if (hasCopiedColour())
        viewMan->addMenuItem(menu, editMenusItemId(kCmdControlSpecific, 2), "paste", nullptr, 0);
    viewMan->showPopupMenu();
}

void AM_View_EditMenus::buildEditMenu(float x, float y, bool open) {
    if (!viewMan || !viewMan->isEditMode()) return;
    const int32_t menu = open ? AM_openEditMenu(*this, x, y) : 0;
    AM_ViewControl::buildEditMenu(x, y, false);
    viewMan->addMenuItem(menu, 0, "-", nullptr, kEditMenusSeparator);
    viewMan->addMenuItem(menu, editMenusItemId(kCmdControlSpecific, 1), "iterate", nullptr,
                         iterate ? kEditMenusChecked : kEditMenusCheck);
    if (open) viewMan->showPopupMenu();
}

bool AM_View_EditMenus::handleEditCommand(float x, float y, int32_t menuType, bool chosen, uint32_t item,
                                          void* pointer) {
    const uint32_t command = item & 0xffffu;
    const int commandIndex = static_cast<int>(item >> 16);
    if (menuType == 0 && chosen) {
        AM_printMessage("AM_MenuType_ControlMenu");
        if (command == kCmdControlSpecific) {
            AM_printMessage("AM_EditMenuCmd_ControlSpecific");
            if (mode == k_EditmenuMode_ColourComponent && colour) {
                AM_printMessage("menuMode == k_EditmenuMode_ColourComponent && referencePointer != nullptr");
                EditMenusColourClipboard& clipboard = editMenusClipboard();
                if (commandIndex == 1) {
                    AM_printMessage("copy");
                    colour->getRGBAf(clipboard.rgba);
                    clipboard.copied = true;
                } else if (commandIndex == 2 && clipboard.copied) {
                    AM_printMessage("paste");
                    colour->setRGBAf(clipboard.rgba[0], clipboard.rgba[1], clipboard.rgba[2],
                                     clipboard.rgba[3]);
                    colour->rgbToHsv();
                    if (owner) owner->invalidate();
                    timerStep();
                }
            }
            return true;
        }
        if (command == kCmdValueName) {
            if (mode != k_EditmenuMode_Integer) return true;
            value = minimum + commandIndex;
            applyValue();
            if (owner) owner->showColourAndGraphicRiders();
            return true;
        }
    }
    if (menuType == kEditMenuContext && chosen && command == kCmdControlSpecific && commandIndex == 1) {
        iterate = !iterate;
        return true;
    }
    return AM_ViewControl::handleEditCommand(x, y, menuType, chosen, item, pointer);
}

// ---------------------------------------------------------------- palette drops

bool AM_View_EditMenus::acceptsPaletteDrag(const char* itemKind) const {
    return mode == k_EditmenuMode_ColourSlot && owner && index >= 0 && index < owner->getNumColours() &&
           itemKind && std::strcmp(itemKind, "Colour") == 0;
}

void AM_View_EditMenus::dropPaletteItem(void* item, const char* itemKind) {
    if (!acceptsPaletteDrag(itemKind)) return;
    auto* dropped = static_cast<AM_Colour*>(item);
    AM_ViewControl* target = owner;
    target->setColour(dropped, index);
    cachedReference = dropped;
    // Rebuilding the panels may bind this field anew.
    target->showColourAndGraphicRiders();
    updateText();
    invalidate();
}

bool AM_View_EditMenus::acceptsDrop(float, float, const char* dragKind) {
    return acceptsPaletteDrag(dragKind);
}

void AM_View_EditMenus::drop(float, float, void* dragData, const char* dragKind) {
    dropPaletteItem(dragData, dragKind);
}
