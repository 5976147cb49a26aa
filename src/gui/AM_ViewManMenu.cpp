// The view manager's side of popup menus: the table a menu is described in, and the dispatch of
// the chosen item to the menu model or the controls.
#include "gui/AM_ViewMan.h"

#include "foundation/AM_Log.h"
#include "guibase/AM_GuiObject.h"

const char* AM_ViewMan::createMainMenu(void* menuOwner, int32_t x, int32_t y, int32_t value) {
    return menuTable.begin(menuOwner, x, y, value);
}

int32_t AM_ViewMan::addMenuItem(int32_t subMenu, int32_t command, const char* text, void* extra,
                                uint32_t flags, void* data) {
    return menuTable.addItem(subMenu, command, text, extra, flags, data);
}

int32_t AM_ViewMan::addMenuSubMenu(int32_t parent, const char* text, void* extra, bool copyText) {
    return menuTable.addSubMenu(parent, text, extra, copyText);
}

void AM_ViewMan::sortMenus() {
    AM_printMessage("AM_ViewMan::sortMenus() is not yet ready to go (Cocoa menu Index bug)");
}

void AM_ViewMan::showMenu(int32_t x, int32_t y, int32_t argument, std::unique_ptr<AM_ViewMenuModel> model) {
    // The table has to be begun before showMenuModel, where the model prepares its items.
    createMainMenu(nullptr, x, y, 0);
    showMenuModel(std::move(model), argument);
}

void AM_ViewMan::showMenuModel(std::unique_ptr<AM_ViewMenuModel> model, int32_t argument) {
    // Must come before the move, which leaves the local pointer null.
    if (model) model->prepareItems(this);
    // The member keeps the model alive after this call returns, since handleMenuResult still needs
    // it for the chosen item.
    menuModel = std::move(model);
    showPopupMenu(0, argument);
}

bool AM_ViewMan::handleMenuResult(AM_GuiObject* control, int32_t command, int32_t subValue,
                                  int32_t extraValue, const AM_ViewMenuItem* item) {
    // Without an item the command itself stands in as the value.
    const int32_t value = item ? item->value : command;
    // The model is asked first, and a choice it takes never reaches a control. Without a control
    // there is nobody left to ask, so the choice counts as handled.
    if ((menuModel && menuModel->invoke(value, command, subValue)) || !control) return true;
    if (item && (item->flags & AM_ViewMenuItem::kToSelection) && isControlSelected(control)) {
        // The call stands left of the || so that each selected control gets the command, even
        // after an earlier one has handled it.
        bool handled = false;
        for (AM_GuiObject* c = selectionHead; c; c = nextSelected(c))
            handled = dispatchEditCommand(c, command, subValue, extraValue, item) || handled;
        return handled;
    }
    return dispatchEditCommand(control, command, subValue, extraValue, item);
}

void AM_ViewMan::endMenu() {
    menuTable.end();
    menuModel.reset();
}
