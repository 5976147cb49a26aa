#include "gui/AM_ViewMenuTable.h"

#include "foundation/AM_Log.h"

#include <cstring>

AM_ViewMenuTable::AM_ViewMenuTable() : items(std::make_unique<AM_ViewMenuItem[]>(kMaxItems)) {}

AM_ViewMenuTable::~AM_ViewMenuTable() {
    for (int32_t i = 0; i < kMaxItems; ++i) freeCopiedText(items[i]);
}

const char* AM_ViewMenuTable::begin(void* menuOwner, int32_t px, int32_t py, int32_t value) {
    owner = menuOwner;
    x = px;
    y = py;
    separatorPending = true;
    freeCopiedText(items[0]);
    items[0] = AM_ViewMenuItem{"MainMenu", AM_ViewMenuItem::kOpensSubMenu, value, nullptr, nullptr};
    itemCount = 0;
    subMenuCount = 0;
    open = true;
    return "MainMenu";
}

int32_t AM_ViewMenuTable::nextItemIndex() {
    if (++itemCount > kMaxItems - 1) {
        AM_printMessage("WARNING: more than max MenuItems!\n");
        itemCount = kMaxItems - 1;
    }
    return itemCount;
}

void AM_ViewMenuTable::freeCopiedText(AM_ViewMenuItem& item) {
    if (item.flags & AM_ViewMenuItem::kCopiedText) delete[] const_cast<char*>(item.text);
    item.text = nullptr;
    item.flags &= ~AM_ViewMenuItem::kCopiedText;
}

void AM_ViewMenuTable::setText(AM_ViewMenuItem& item, const char* text, bool copy) {
    // An overwritten last slot must not leak the copy it held.
    freeCopiedText(item);
    if (!copy) {
        item.text = text;
        return;
    }
    char* buffer = new char[kCopiedTextSize]();
    if (text) std::strncpy(buffer, text, kCopiedTextSize - 1);
    item.text = buffer;
}

int32_t AM_ViewMenuTable::addItem(int32_t subMenu, int32_t command, const char* text, void* extra, uint32_t flags,
                                  void* data) {
    const bool separator = (flags & AM_ViewMenuItem::kSeparator) != 0;
    if (separator && separatorPending) return 0;
    separatorPending = separator;
    const int32_t index = nextItemIndex();
    AM_ViewMenuItem& item = items[index];
    const bool copy = (flags & AM_ViewMenuItem::kCopiedText) != 0;
    setText(item, text, copy);
    item.flags = (static_cast<uint32_t>(subMenu) & AM_ViewMenuItem::kSubMenuMask) | flags;
    item.value = command;
    item.data = data;
    item.extra = extra;
    return index;
}

int32_t AM_ViewMenuTable::addSubMenu(int32_t parent, const char* text, void* extra, bool copyText) {
    const int32_t index = nextItemIndex();
    if (++subMenuCount >= kMaxSubMenus) {
        AM_printMessage("WARNING: more than max SubMenus!\n");
        subMenuCount = kMaxSubMenus - 1;
    }
    AM_ViewMenuItem& item = items[index];
    setText(item, text, copyText);
    const uint32_t flags = copyText ? (AM_ViewMenuItem::kOpensSubMenu | AM_ViewMenuItem::kCopiedText)
                                    : AM_ViewMenuItem::kOpensSubMenu;
    item.flags = (static_cast<uint32_t>(parent) & AM_ViewMenuItem::kSubMenuMask) | flags;
    item.value = subMenuCount;
    item.data = nullptr;
    item.extra = extra;
    return subMenuCount;
}

void AM_ViewMenuTable::end() {
    for (int32_t i = 0; i <= itemCount; ++i) {
        AM_ViewMenuItem& item = items[i];
        if (!(item.flags & AM_ViewMenuItem::kCopiedText)) continue;
        AM_printMessage("AM_ViewMan::endMenu() freeing %s", item.text ? item.text : "");
        freeCopiedText(item);
        item.flags = 0;
    }
    itemCount = 0;
    subMenuCount = 0;
    open = false;
}
