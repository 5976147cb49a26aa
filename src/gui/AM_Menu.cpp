// The context menu model: actions, separators and sub-menus with their callbacks, sorting by title,
// building into the popup table and dispatch of the chosen identifier.
#include "gui/AM_Menu.h"

#include <algorithm>
#include <utility>

namespace AM_Menu {
namespace {

// Holds a tree of menu items and connects it to the popup table. Building walks the tree and gives
// each action an identifier from one shared counter; when the user picks an entry, invoke walks
// the same tree to find that identifier and runs the callback. Identifiers therefore belong to the
// latest build, and sorting should come before it if the table is to show the sorted order. Menus
// own their items, and the pointers returned by the add methods only borrow them.
unsigned char lowerByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u - 'A' + 'a') : u;
}

// Ignores case for ASCII letters only. Other bytes compare as unsigned values, so UTF-8 titles
// that start with a non-ASCII character come after those starting with a letter from a to z.
bool titleBefore(const std::unique_ptr<Item>& a, const std::unique_ptr<Item>& b) {
    return std::lexicographical_compare(a->getTitle().begin(), a->getTitle().end(), b->getTitle().begin(),
                                        b->getTitle().end(),
                                        [](char x, char y) { return lowerByte(x) < lowerByte(y); });
}

} // namespace

// The limit is a buffer size that includes the terminating NUL, so at most limit - 1 bytes remain.
// "abé" has 4 bytes; with limit 4 the cut starts at 3, inside the "é", and steps back to 2, giving
// "ab".
std::string cutBetweenCharacters(const std::string& text, std::size_t limit) {
    if (limit == 0) return {};
    if (text.size() < limit) return text;
    std::size_t cut = limit - 1;
    // Step back over continuation bytes (10xxxxxx) so that no character is split.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0u) == 0x80u)
        --cut;
    return text.substr(0, cut);
}

// An action and its alternate share one place: the flag decides which of the two is listed. Items
// with neither mark are listed both ways.
bool isListed(uint32_t itemFlags, uint32_t showFlags) {
    if (showFlags & kShowAlternates) return !(itemFlags & kHasAlternate);
    return !(itemFlags & kIsAlternate);
}

// ---------------------------------------------------------------- Separator

void Separator::buildInto(AM_ViewMenuTable& table, int32_t parent, int32_t, int32_t&) {
    // Identifier 0 can't be invoked or found, and the counter isn't advanced.
    table.addItem(parent, 0, "-", nullptr, kSeparatorFlag, nullptr);
}

// ---------------------------------------------------------------- Action

bool Action::invoke(int32_t id) {
    if (id != 0 && id == commandId) {
        // A disabled action reports false although its identifier matched, so the menu's
        // completion sees that nothing ran.
        if (flags & kDisabled) return false;
        // Flipped before the callback, which thus sees the new checked state.
        if (flags & kCheckable) flags ^= kChecked;
        if (callback) callback();
        return true;
    }
    return alternate ? alternate->invoke(id) : false;
}

Action* Action::findById(int32_t id) {
    if (id != 0 && id == commandId) return this;
    return alternate ? alternate->findById(id) : nullptr;
}

void Action::buildInto(AM_ViewMenuTable& table, int32_t parent, int32_t baseId, int32_t& counter) {
    const int32_t c = counter++;
    // The counter goes into the high 16 bits and the base into the low ones: counter 2 with base 5
    // gives 0x20005. Identifiers stay distinct for up to 65536 actions in one build.
    commandId =
        static_cast<int32_t>((static_cast<uint32_t>(c) << 16) | (static_cast<uint32_t>(baseId) & 0xFFFFu));
    table.addItem(parent, commandId, title.c_str(), icon, flags, this);
    if (alternate) alternate->buildInto(table, parent, baseId, counter);
}

Item* Action::attachItem(std::unique_ptr<Item> item) {
    // Takes ownership and destroys any earlier alternate, so pointers to that one become invalid.
    alternate = std::move(item);
    flags = (flags & ~kIsAlternate) | kHasAlternate;
    if (auto* other = dynamic_cast<Action*>(alternate.get())) {
        other->setHasAlternate(false);
        other->flags |= kIsAlternate;
    }
    return alternate.get();
}

void Action::setHasAlternate(bool on) {
    // Keeps an action from being marked as both having an alternate and being one.
    if ((flags & kIsAlternate) && on) flags &= ~kIsAlternate;
    flags = on ? (flags | kHasAlternate) : (flags & ~kHasAlternate);
}

// ---------------------------------------------------------------- Menu

void Menu::takeOver(Menu& other) {
    title = std::move(other.title);
    icon = std::exchange(other.icon, nullptr);
    items = std::move(other.items);
    // Moved-from members aren't guaranteed to be empty, so the items and the completion are
    // cleared explicitly; otherwise the other menu could still report a result.
    other.items.clear();
    owner = other.owner;
    kind = other.kind;
    completion = std::move(other.completion);
    other.completion = nullptr;
}

Action* Menu::addAction(std::string actionTitle, AM_Graphic* actionIcon, Action::Callback callback) {
    auto action = std::make_unique<Action>(std::move(actionTitle), actionIcon, std::move(callback));
    // The items are held by pointer, so this address stays valid when the list grows or is sorted.
    Action* added = action.get();
    items.push_back(std::move(action));
    return added;
}

Action* Menu::addAction(const char* actionTitle, Action::Callback callback) {
    return addAction(std::string(actionTitle ? actionTitle : ""), nullptr, std::move(callback));
}

Action* Menu::addActionWithoutData(const char* actionTitle, Action::Callback callback) {
    return addAction(actionTitle, std::move(callback));
}

Action* addActionTo(Menu& menu, const char* title, Action::Callback callback) {
    return menu.addAction(title, std::move(callback));
}

void Menu::addSeparator() {
    items.push_back(std::make_unique<Separator>());
}

Menu* Menu::addSubMenu(const char* menuTitle) {
    auto sub = std::make_unique<Menu>(std::string(menuTitle ? menuTitle : ""));
    sub->owner = owner;
    sub->kind = kSubMenuKind;
    Menu* added = sub.get();
    items.push_back(std::move(sub));
    return added;
}

bool Menu::invoke(int32_t id) {
    bool result = false;
    for (const auto& item : items)
        if (item->invoke(id)) {
            result = true;
            break;
        }
    // Runs even when no item took the identifier, with false as its argument. Sub-menus searched
    // on the way run their own completion as well.
    if (completion) completion(result);
    return result;
}

Action* Menu::findById(int32_t id) {
    for (const auto& item : items)
        if (Action* found = item->findById(id)) return found;
    return nullptr;
}

void Menu::buildInto(AM_ViewMenuTable& table, int32_t parent, int32_t baseId, int32_t& counter) {
    const std::string shown = cutBetweenCharacters(title, kTitleBufferSize);
    const int32_t index = table.addSubMenu(parent, shown.c_str(), icon, true);
    // The counter is passed by reference through the sub-menus, so numbering continues across the
    // whole tree.
    for (const auto& item : items)
        item->buildInto(table, index, baseId, counter);
}

void Menu::buildTopLevelInto(AM_ViewMenuTable& table) {
    int32_t counter = 0;
    // The items go straight into menu 0, so this menu's own title isn't used.
    for (const auto& item : items)
        item->buildInto(table, 0, kBaseId, counter);
}

void Menu::sort(bool recursive) {
    // Stable, so items whose titles differ only in case keep the order they were added in.
    std::stable_sort(items.begin(), items.end(), titleBefore);
    if (recursive)
        for (const auto& item : items)
            item->sort(true);
}

} // namespace AM_Menu
