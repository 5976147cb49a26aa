// The flat table a popup menu is described in before the window shows it natively: item 0 is the
// main menu, every other item names the sub-menu it belongs to in its low 16 flag bits. Controls
// and menu models add items; the window builds the native menu from the table and reports the
// chosen item, which the view manager hands back to the model or the control.
#pragma once

#include <cstdint>
#include <memory>

class AM_Object;

struct AM_ViewMenuItem {
    static constexpr uint32_t kSubMenuMask = 0xffff; // index of the sub-menu holding the item
    static constexpr uint32_t kOpensSubMenu = 0x10000;
    static constexpr uint32_t kCheckable = 0x20000;
    static constexpr uint32_t kChecked = 0x40000;
    static constexpr uint32_t kSeparator = 0x80000;
    static constexpr uint32_t kCopiedText = 0x100000;  // the text belongs to the table
    static constexpr uint32_t kToSelection = 0x200000; // the command goes to every selected control
    static constexpr uint32_t kDisabled = 0x400000;

    const char* text = nullptr; // "-" for a separator
    uint32_t flags = 0;
    int32_t value = 0; // the command; for a sub-menu item the index of the sub-menu it opens
    void* data = nullptr;
    void* extra = nullptr;
};

// What the view manager needs of a menu model (the layout subsystem's menus implement it).
class AM_ViewMenuModel {
public:
    virtual ~AM_ViewMenuModel() = default;
    // Each item gets framework message 36 from sender before the menu is shown.
    virtual void prepareItems(AM_Object* sender) = 0;
    // True when an item of the model handled the choice.
    virtual bool invoke(int32_t value, int32_t command, int32_t subValue) = 0;
};

class AM_ViewMenuTable {
public:
    static constexpr int32_t kMaxItems = 8192;
    static constexpr int32_t kMaxSubMenus = 256;
    static constexpr int kCopiedTextSize = 64;

    AM_ViewMenuTable();
    ~AM_ViewMenuTable();
    AM_ViewMenuTable(const AM_ViewMenuTable&) = delete;
    AM_ViewMenuTable& operator=(const AM_ViewMenuTable&) = delete;

    // Starts a new menu (the previous one's copied texts must have been freed by end()).
    const char* begin(void* owner, int32_t x, int32_t y, int32_t value);
    // The index of the new item; 0 when a separator was dropped (two in a row, or one at the start).
    int32_t addItem(int32_t subMenu, int32_t command, const char* text, void* extra, uint32_t flags,
                    void* data);
    // The index of the new sub-menu.
    int32_t addSubMenu(int32_t parent, const char* text, void* extra, bool copyText);
    // Frees the copied texts (logging each) and closes the menu.
    void end();

    bool isOpen() const { return open; }
    int32_t getItemCount() const { return itemCount; }
    int32_t getSubMenuCount() const { return subMenuCount; }
    const AM_ViewMenuItem& getItem(int32_t index) const { return items[index]; }
    void* getOwner() const { return owner; }
    // The owner went away while its menu was open: the choice then reaches no one.
    void forgetOwner(const void* gone) {
        if (owner == gone) owner = nullptr;
    }
    // The item the menu opens with highlighted (0 for none); begin() clears it.
    void setPreselected(int32_t item) { preselected = item > 0 && item <= itemCount ? item : 0; }
    int32_t getPreselected() const { return preselected; }
    // Orders each sub-menu's items by text (ASCII letters without case), every run between
    // separators on its own; sub-menu items move with their runs, the preselection follows its item.
    void sortItems();
    int32_t getX() const { return x; }
    int32_t getY() const { return y; }

private:
    // The next item slot; the last one is taken again once the table is full.
    int32_t nextItemIndex();
    void setText(AM_ViewMenuItem& item, const char* text, bool copy);
    void freeCopiedText(AM_ViewMenuItem& item);

    std::unique_ptr<AM_ViewMenuItem[]> items;
    int32_t itemCount = 0;
    int32_t subMenuCount = 0;
    int32_t preselected = 0;
    int32_t x = 0, y = 0;
    void* owner = nullptr;
    bool open = false;
    bool separatorPending = true;
};
