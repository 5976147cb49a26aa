// The flat popup menu table: starting and ending a menu, adding items and sub-menus with copied or
// borrowed texts, and sorting items.
#include "gui/AM_ViewMenuTable.h"

#include "foundation/AM_Log.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// The array is allocated once at full size and value-initialised, so each slot starts with null
// text and no flags. That lets freeCopiedText() run on a slot that was never filled. Slot 0 is
// kept for the main menu; added items start at 1.
AM_ViewMenuTable::AM_ViewMenuTable() : items(std::make_unique<AM_ViewMenuItem[]>(kMaxItems)) {}

AM_ViewMenuTable::~AM_ViewMenuTable() {
    // Walks the whole array instead of stopping at itemCount, because begin() and end() reset the
    // count and a copy could sit above it. Slots already freed have lost kCopiedText, so nothing
    // is deleted twice.
    for (int32_t i = 0; i < kMaxItems; ++i)
        freeCopiedText(items[i]);
}

const char* AM_ViewMenuTable::begin(void* menuOwner, int32_t px, int32_t py, int32_t value) {
    owner = menuOwner;
    x = px;
    y = py;
    // Acting as if a separator had just been added makes addItem() drop one at the top of the
    // menu.
    separatorPending = true;
    freeCopiedText(items[0]);
    items[0] = AM_ViewMenuItem{"MainMenu", AM_ViewMenuItem::kOpensSubMenu, value, nullptr, nullptr};
    itemCount = 0;
    subMenuCount = 0;
    preselected = 0;
    open = true;
    return "MainMenu";
}

int32_t AM_ViewMenuTable::nextItemIndex() {
    // Counting up first keeps slot 0 out of reach. With 8192 slots the last index is 8191; a
    // further call counts to 8192, is set back and returns 8191 again.
    if (++itemCount > kMaxItems - 1) {
        AM_printMessage("WARNING: more than max MenuItems!\n");
        itemCount = kMaxItems - 1;
    }
    return itemCount;
}

void AM_ViewMenuTable::freeCopiedText(AM_ViewMenuItem& item) {
    // kCopiedText is the sole record of ownership: with it the text came from new[] in setText(),
    // without it the pointer is borrowed and merely dropped.
    if (item.flags & AM_ViewMenuItem::kCopiedText) delete[] const_cast<char*>(item.text);
    item.text = nullptr;
    item.flags &= ~AM_ViewMenuItem::kCopiedText;
}

// Must run before the caller writes the slot's new flags, since the old ones tell whether the old
// text has to be freed. It leaves kCopiedText clear, so the caller has to set it for a copy.
void AM_ViewMenuTable::setText(AM_ViewMenuItem& item, const char* text, bool copy) {
    // An overwritten last slot must not leak the copy it held.
    freeCopiedText(item);
    if (!copy) {
        item.text = text;
        return;
    }
    // The buffer is zero-filled and at most 63 characters are copied, so the text stays terminated
    // even when cut. A null text gives an empty string.
    char* buffer = new char[kCopiedTextSize]();
    if (text) std::strncpy(buffer, text, kCopiedTextSize - 1);
    item.text = buffer;
}

int32_t AM_ViewMenuTable::addItem(int32_t subMenu, int32_t command, const char* text, void* extra,
                                  uint32_t flags, void* data) {
    const bool separator = (flags & AM_ViewMenuItem::kSeparator) != 0;
    if (separator && separatorPending) return 0;
    separatorPending = separator;
    const int32_t index = nextItemIndex();
    AM_ViewMenuItem& item = items[index];
    const bool copy = (flags & AM_ViewMenuItem::kCopiedText) != 0;
    setText(item, text, copy);
    // The low 16 bits take the holder and the rest the flags: sub-menu 3 with kCheckable and
    // kChecked gives 0x60003. The low bits of flags are not masked, so callers must leave them
    // zero.
    item.flags = (static_cast<uint32_t>(subMenu) & AM_ViewMenuItem::kSubMenuMask) | flags;
    item.value = command;
    item.data = data;
    item.extra = extra;
    return index;
}

int32_t AM_ViewMenuTable::addSubMenu(int32_t parent, const char* text, void* extra, bool copyText) {
    const int32_t index = nextItemIndex();
    // Index 0 means the main menu, so sub-menus are numbered from 1 to 255. Past that, new ones
    // share index 255.
    if (++subMenuCount >= kMaxSubMenus) {
        AM_printMessage("WARNING: more than max SubMenus!\n");
        subMenuCount = kMaxSubMenus - 1;
    }
    AM_ViewMenuItem& item = items[index];
    setText(item, text, copyText);
    const uint32_t flags = copyText ? (AM_ViewMenuItem::kOpensSubMenu | AM_ViewMenuItem::kCopiedText)
                                    : AM_ViewMenuItem::kOpensSubMenu;
    item.flags = (static_cast<uint32_t>(parent) & AM_ViewMenuItem::kSubMenuMask) | flags;
    // This number links the two levels: items added with it as their holder appear in the sub-menu
    // this item opens.
    item.value = subMenuCount;
    item.data = nullptr;
    item.extra = extra;
    return subMenuCount;
}

void AM_ViewMenuTable::end() {
    // The bound is inclusive because itemCount is the index of the last item, not one past it.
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

void AM_ViewMenuTable::sortItems() {
    const auto lower = [](const char* text) {
        std::string out(text ? text : "");
        for (char& c : out)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return out;
    };
    const auto isSeparator = [](const AM_ViewMenuItem& item) {
        return (item.flags & AM_ViewMenuItem::kSeparator) || (item.text && std::strcmp(item.text, "-") == 0);
    };
    for (int32_t holder = 0; holder <= subMenuCount; ++holder) {
        std::vector<int32_t> slots; // the holder's item indices, in table order
        for (int32_t i = 1; i <= itemCount; ++i)
            if (static_cast<int32_t>(items[i].flags & AM_ViewMenuItem::kSubMenuMask) == holder)
                slots.push_back(i);
        std::size_t runStart = 0;
        // The extra step at k == slots.size() closes the last run, which has no separator after
        // it.
        for (std::size_t k = 0; k <= slots.size(); ++k) {
            if (k < slots.size() && !isSeparator(items[slots[k]])) continue;
            std::vector<int32_t> run(slots.begin() + static_cast<std::ptrdiff_t>(runStart),
                                     slots.begin() + static_cast<std::ptrdiff_t>(k));
            std::vector<int32_t> order = run;
            // The sort is stable, so items whose texts differ only in case keep the order they
            // were added in.
            std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
                return lower(items[a].text) < lower(items[b].text);
            });
            // Copies are taken first because writing the sorted items back overwrites slots still
            // to be read.
            std::vector<AM_ViewMenuItem> moved;
            for (int32_t from : order)
                moved.push_back(items[from]);
            // Comparisons use the old preselection until the run is done. With run {2, 5}, order
            // {5, 2} and item 5 preselected, it becomes 2; updating at once would match 2 in the
            // next pass and turn it back to 5.
            int32_t newPreselected = preselected;
            for (std::size_t j = 0; j < run.size(); ++j) {
                if (order[j] == preselected) newPreselected = run[j];
                // The whole item moves, so kCopiedText travels with its pointer, and a sub-menu
                // item keeps the index its children refer to.
                items[run[j]] = moved[j];
            }
            preselected = newPreselected;
            runStart = k + 1;
        }
    }
}
