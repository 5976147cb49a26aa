// The window's popup menu: the menu table becomes native popup windows at the pointer; the
// chosen item number (0 for none) goes back to the menu dispatch.
#include "gui/AM_AGG_ViewMan.h"

#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Graphic.h"
#include "gui/AM_ViewControl.h"
#include "platform/AM_NativeText.h"
#include "platform/x11/AM_X11PopupMenu.h"

#include <cstring>

namespace {
constexpr uint32_t kHiddenNormal = 0x800000;
constexpr uint32_t kHiddenAlternative = 0x1000000;
} // namespace

AM_Graphic* AM_AGG_ViewMan::findMenuGraphic(const void* extra) const {
    // Items carry any pointer as their extra: only one of our graphics (or of their frames) draws.
    if (!extra) return nullptr;
    const auto matches = [extra](AM_Tree* node) -> AM_Graphic* {
        auto* graphic = dynamic_cast<AM_Graphic*>(node);
        if (graphic &&
            (static_cast<const void*>(graphic) == extra || static_cast<const void*>(node) == extra))
            return graphic;
        return nullptr;
    };
    for (AM_Tree* node = getGraphicList(); node; node = node->getNextSibling()) {
        if (AM_Graphic* g = matches(node)) return g;
        for (AM_Tree* child = node->getFirstChild(); child; child = child->getNextSibling())
            if (AM_Graphic* g = matches(child)) return g;
    }
    return nullptr;
}

std::vector<uint32_t> AM_AGG_ViewMan::makeMenuItemBitmap(AM_Graphic& graphic) {
    AM_AGG_Context icon(16, 16);
    graphic.draw(icon, AM_Rect{0.0f, 0.0f, 16.0f, 16.0f}, 1.0f);
    std::vector<uint32_t> pixels(icon.getPixels(), icon.getPixels() + 16 * 16);
    AM_NativeText::premultiplyIcon(pixels.data(), pixels.size());
    return pixels;
}

AM_PopupMenuDescription AM_AGG_ViewMan::describePopupMenu(bool alternativeMode) {
    const AM_ViewMenuTable& table = getMenuTable();
    AM_PopupMenuDescription d;
    d.menus.resize(static_cast<std::size_t>(table.getSubMenuCount()) + 1);
    const uint32_t hidden = alternativeMode ? kHiddenAlternative : kHiddenNormal;
    for (int32_t i = 1; i <= table.getItemCount(); ++i) {
        const AM_ViewMenuItem& item = table.getItem(i);
        if (item.flags & hidden) continue;
        const auto holder = static_cast<std::size_t>(item.flags & AM_ViewMenuItem::kSubMenuMask);
        if (holder >= d.menus.size()) continue;
        AM_PopupEntry e;
        e.id = i;
        if ((item.flags & AM_ViewMenuItem::kSeparator) || (item.text && std::strcmp(item.text, "-") == 0)) {
            e.separator = true;
        } else {
            e.label = AM_NativeText::escapeMenuText(item.text ? item.text : "");
            if (item.flags & AM_ViewMenuItem::kOpensSubMenu) {
                e.subMenu = item.value;
                e.id = 0;
            } else {
                e.disabled = (item.flags & AM_ViewMenuItem::kDisabled) != 0;
                e.checked = (item.flags & AM_ViewMenuItem::kChecked) != 0;
                e.preselected = i == table.getPreselected();
                if (AM_Graphic* graphic = findMenuGraphic(item.extra)) e.icon = makeMenuItemBitmap(*graphic);
            }
        }
        d.menus[holder].push_back(std::move(e));
    }
    return d;
}

void AM_AGG_ViewMan::sortMenus() {
    buildingMenuTable().sortItems();
}

int32_t AM_AGG_ViewMan::trackPopupMenu(const AM_PopupMenuDescription& description) {
    // On the editor window's connection; without one nothing is shown and nothing chosen.
    return AM_X11::PopupMenu::trackAtPointer(description);
}

bool AM_AGG_ViewMan::showPopupMenu(int32_t kind, int32_t mode) {
    (void)kind;
    const AM_PopupMenuDescription description = describePopupMenu((mode & 4) != 0);
    int32_t chosen = trackPopupMenu(description);
    const AM_ViewMenuTable& table = getMenuTable();
    if (chosen < 0 || chosen > table.getItemCount()) chosen = 0;
    const AM_ViewMenuItem& item = table.getItem(chosen);
    // Read after the menu closed: an owner freed while it was open is forgotten (controlDestroyed).
    auto* owner = static_cast<AM_ViewControl*>(table.getOwner());
    handleMenuResult(owner, item.value, table.getItem(0).value, chosen, &item);
    endMenu();
    return false;
}
