// Showing a menu model: its entries go into the popup table and the manager keeps the model until
// the chosen entry has been dispatched.
#include "gui/AM_ViewMan.h"

#include "gui/AM_Menu.h"

#include <cmath>

bool AM_ViewMan::openMenu(float x, float y, uint32_t showFlags, AM_Menu::Menu&& menu) {
    createMainMenu(nullptr, static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y)), 0);
    return appendMenuModelAndShow(std::move(menu), showFlags);
}

bool AM_ViewMan::appendMenuModelAndShow(AM_Menu::Menu&& menu, uint32_t showFlags) {
    auto model = std::make_unique<AM_Menu::Menu>(std::move(menu));
    if (!model->getOwner()) model->setOwner(this);
    model->buildTopLevelInto(menuTable);
    menuModel = std::move(model);
    return showPopupMenu(0, static_cast<int32_t>(showFlags));
}
