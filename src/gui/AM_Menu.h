// The object model of every context menu: entries that carry their own callbacks. A builder fills
// an AM_Menu::Menu on its stack and hands it to the view manager (AM_ViewMan::openMenu), which
// builds it into its popup table, keeps it while the popup is open, passes the chosen identifier
// back to invoke and then deletes it with every entry and callback.
//
// Identifiers of one showing are (n << 16) | 36 for the n-th action or alternate, depth first.
// Threads: editor thread only.
#pragma once

#include "gui/AM_ViewMenuTable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AM_Graphic;
class AM_ViewMan;

namespace AM_Menu {

// Action flags; they travel unchanged into the popup table.
constexpr uint32_t kCheckable = 0x20000;
constexpr uint32_t kChecked = 0x40000;
constexpr uint32_t kSeparatorFlag = 0x80000;
constexpr uint32_t kDisabled = 0x400000;
constexpr uint32_t kIsAlternate = 0x800000;
constexpr uint32_t kHasAlternate = 0x1000000;
// The base identifier of a showing and the show flag of alternate mode.
constexpr int32_t kBaseId = 36;
constexpr uint32_t kShowAlternates = 4;
// Copied sub-menu titles live in buffers of this size, NUL included.
constexpr std::size_t kTitleBufferSize = 64;

class Action;

class Item {
public:
    Item() = default;
    explicit Item(std::string itemTitle, AM_Graphic* itemIcon = nullptr)
        : title(std::move(itemTitle)), icon(itemIcon) {}
    virtual ~Item() = default;
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    // Runs the entry whose identifier matches; answers whether one did.
    virtual bool invoke(int32_t commandId) = 0;
    virtual Action* findById(int32_t commandId) = 0;
    // Adds the entry (and what it holds) to the table under parent; counter numbers the actions.
    virtual void buildInto(AM_ViewMenuTable& table, int32_t parent, int32_t baseId, int32_t& counter) = 0;
    virtual void sort(bool recursive) { (void)recursive; }

    const std::string& getTitle() const { return title; }
    AM_Graphic* getIcon() const { return icon; }

protected:
    std::string title;
    AM_Graphic* icon = nullptr; // not owned
};

class Separator : public Item {
public:
    bool invoke(int32_t) override { return false; }
    Action* findById(int32_t) override { return nullptr; }
    void buildInto(AM_ViewMenuTable& table, int32_t parent, int32_t baseId, int32_t& counter) override;
};

class Action : public Item {
public:
    using Callback = std::function<void()>;

    Action(std::string actionTitle, AM_Graphic* actionIcon, Callback actionCallback)
        : Item(std::move(actionTitle), actionIcon), callback(std::move(actionCallback)) {}

    // Toggles the check mark of a checkable entry, then runs the callback; a disabled entry (or
    // one never built, identifier 0) never runs. Otherwise the alternate is asked.
    bool invoke(int32_t commandId) override;
    Action* findById(int32_t commandId) override;
    void buildInto(AM_ViewMenuTable& table, int32_t parent, int32_t baseId, int32_t& counter) override;

    void setEnabled(bool on) { flags = on ? (flags & ~kDisabled) : (flags | kDisabled); }
    // Makes item the alternate shown in this entry's place in alternate mode (a previous one is
    // destroyed); answers it so that the caller can set its flags.
    Item* attachItem(std::unique_ptr<Item> item);
    void setHasAlternate(bool on);

    uint32_t flags = 0;
    int32_t getCommandId() const { return commandId; }
    Item* getAlternate() const { return alternate.get(); }

private:
    std::unique_ptr<Item> alternate;
    Callback callback;
    int32_t commandId = 0;
};

class Menu : public Item, public AM_ViewMenuModel {
public:
    using Completion = std::function<void(bool)>;
    // Kind of the sub-menus addSubMenu makes.
    static constexpr int32_t kSubMenuKind = 2;

    Menu() = default;
    explicit Menu(std::string menuTitle, AM_Graphic* menuIcon = nullptr)
        : Item(std::move(menuTitle), menuIcon) {}
    Menu(Menu&& other) noexcept { takeOver(other); }
    Menu& operator=(Menu&& other) noexcept {
        if (this != &other) takeOver(other);
        return *this;
    }

    Action* addAction(std::string actionTitle, AM_Graphic* actionIcon, Action::Callback callback);
    Action* addAction(const char* actionTitle, Action::Callback callback);
    Action* addActionWithoutData(const char* actionTitle, Action::Callback callback);
    void addSeparator();
    // A new, empty sub-menu with the owner of this one, kind 2 and no completion callback.
    Menu* addSubMenu(const char* menuTitle);

    // Asks each entry in order up to the first that ran; then the completion callback hears the
    // result, also when the choice lay elsewhere.
    bool invoke(int32_t commandId) override;
    Action* findById(int32_t commandId) override;
    // A sub-menu of the table; a title is cut below kTitleBufferSize bytes between characters.
    void buildInto(AM_ViewMenuTable& table, int32_t parent, int32_t baseId, int32_t& counter) override;
    // Builds every entry of a top-level menu under the table's main menu, identifiers from 36.
    void buildTopLevelInto(AM_ViewMenuTable& table);
    // By title, case-insensitive byte by byte and stable (separators first); sub-menus too when
    // recursive.
    void sort(bool recursive) override;

    // AM_ViewMenuModel
    void prepareItems(AM_Object* sender) override { (void)sender; }
    bool invoke(int32_t value, int32_t command, int32_t subValue) override {
        (void)command, (void)subValue;
        return invoke(value);
    }

    std::size_t getCount() const { return items.size(); }
    Item* getItem(std::size_t i) const { return i < items.size() ? items[i].get() : nullptr; }
    AM_ViewMan* getOwner() const { return owner; }
    void setOwner(AM_ViewMan* manager) { owner = manager; }
    int32_t getKind() const { return kind; }
    void setKind(int32_t value) { kind = value; }
    void setCompletion(Completion done) { completion = std::move(done); }

private:
    void takeOver(Menu& other);

    std::vector<std::unique_ptr<Item>> items;
    AM_ViewMan* owner = nullptr; // not owned
    int32_t kind = 0;
    Completion completion;
};

Action* addActionTo(Menu& menu, const char* title, Action::Callback callback);

// Whether the native popup lists an entry of these flags under the show flags: in alternate mode
// entries that have an alternate give way to it, otherwise alternates are left out.
bool isListed(uint32_t itemFlags, uint32_t showFlags);

// The longest beginning of text below limit bytes that ends between UTF-8 characters.
std::string cutBetweenCharacters(const std::string& text, std::size_t limit);

} // namespace AM_Menu
