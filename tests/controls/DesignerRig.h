// An offscreen editor for the skin designer's tools: the window-level manager over the pane tests'
// view interface, with a top pane, whose popup menus are recorded (every item with its sub-menu)
// and can answer with a chosen item by title, so choices take the manager's real dispatch.
#pragma once

#include "controls/FilterRig.h"
#include "graphics/AM_Point.h"
#include "gui/AM_ViewMenuTable.h"
#include "gui/PaneRig.h"
#include "support/LogCapture.h"

#include <memory>
#include <string>
#include <vector>

namespace kdesign {

using kfilter::SolidGraphic;

struct MenuEntry {
    int32_t index = 0;
    std::string text;
    uint32_t flags = 0;
    int32_t value = 0;
    void* data = nullptr;
    int32_t subMenu() const { return static_cast<int32_t>(flags & AM_ViewMenuItem::kSubMenuMask); }
    bool opensSubMenu() const { return (flags & AM_ViewMenuItem::kOpensSubMenu) != 0; }
};

class DesignerViewMan : public kvm::CountingViewMan {
public:
    using kvm::CountingViewMan::CountingViewMan;
    bool showPopupMenu(int32_t, int32_t) override {
        const AM_ViewMenuTable& table = getMenuTable();
        menu.clear();
        for (int32_t i = 0; i <= table.getItemCount(); ++i) { // the count is the last index
            const AM_ViewMenuItem& item = table.getItem(i);
            menu.push_back({i, item.text ? item.text : "", item.flags, item.value, item.data});
        }
        ++shown;
        const MenuEntry* chosen = pick.empty() ? nullptr : find(pick, pickIn);
        pick.clear(), pickIn.clear();
        if (chosen)
            handleMenuResult(static_cast<AM_GuiObject*>(table.getOwner()), chosen->value,
                             table.getItem(0).value, chosen->index, &table.getItem(chosen->index));
        endMenu();
        return false;
    }
    // The items inside the sub-menu opened by the item titled subMenuTitle (the main menu for "").
    std::vector<MenuEntry> itemsIn(const std::string& subMenuTitle) const {
        int32_t sub = 0;
        if (!subMenuTitle.empty()) {
            sub = -1;
            for (const MenuEntry& e : menu)
                if (e.index > 0 && e.opensSubMenu() && e.text == subMenuTitle) sub = e.value;
        }
        std::vector<MenuEntry> out;
        for (const MenuEntry& e : menu)
            if (e.index > 0 && e.subMenu() == sub) out.push_back(e);
        return out;
    }
    std::vector<std::string> titlesIn(const std::string& subMenuTitle) const {
        std::vector<std::string> out;
        for (const MenuEntry& e : itemsIn(subMenuTitle))
            out.push_back(e.text);
        return out;
    }
    // The item of that title in the sub-menu (the main menu for "").
    const MenuEntry* find(const std::string& text, const std::string& subMenuTitle = {}) const {
        static MenuEntry found;
        for (const MenuEntry& e : itemsIn(subMenuTitle))
            if (e.index > 0 && e.text == text && !e.opensSubMenu()) return &(found = e);
        return nullptr;
    }
    // The next popup answers with this item (of the main menu for "").
    void choose(const std::string& text, const std::string& subMenuTitle = {}) {
        pick = text, pickIn = subMenuTitle;
    }

    std::vector<MenuEntry> menu;
    int shown = 0;

private:
    std::string pick, pickIn;
};

class Editor {
public:
    explicit Editor(float width = 400.0f, float height = 300.0f) {
        // Presses at one point in quick succession stay presses; doubleClick() sends a double-click.
        AM_AGG_ViewMan::setDoubleClickTime(-1);
        manager = std::make_unique<DesignerViewMan>(&vi);
        AM_ViewPluginDescription d;
        d.instanceKey = "designer-tests";
        manager->setPluginDescription(d);
        manager->initialize(AM_Rect{0.0f, 0.0f, width, height});
        top = new AM_View_Pane(manager.get(), {0.0f, 0.0f, width, height});
        top->setName("Top");
        manager->registerControl(top, nullptr);
    }
    ~Editor() {
        manager->beforeDelete();
        manager.reset();
        AM_AGG_ViewMan::setDoubleClickTime(doubleClickTime);
    }
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    template <class T> T* add(const AM_Rect& rect, AM_ViewControl* parent = nullptr) {
        auto* c = new T(manager.get(), rect);
        (parent ? parent : top)->addChild(c, AM_ViewControl::kAllLayers, false);
        return c;
    }
    // Shows the tree outside edit mode and paints it once.
    void show() {
        top->setVisible(true, AM_ViewControl::kAllLayers, false);
        top->setScriptPersistent(false);
        manager->draw(nullptr);
    }
    void paint() { manager->draw(nullptr); }
    bool press(float x, float y, uint32_t flags = 0) {
        AM_Point p{x, y};
        return manager->handleMouseDown(p, flags);
    }
    void drag(float x, float y) {
        AM_Point p{x, y};
        manager->handleMouseDrag(p);
    }
    void release(float x, float y) {
        AM_Point p{x, y};
        manager->handleMouseUp(p);
    }
    void doubleClick(float x, float y) {
        AM_Point p{x, y};
        manager->handleDoubleClick(p, 0);
    }
    void wheel(float x, float y, float amount) {
        AM_Point p{x, y};
        manager->handleMouseWheel(p, 0, amount);
    }
    SolidGraphic* solid(const char* graphicName, uint32_t rgba, float w, float h) {
        auto* g = new SolidGraphic(manager.get(), graphicName, rgba, w, h);
        manager->addGraphic(g);
        return g;
    }
    AM_AGG_Context& context() { return manager->getWindowContext(); }
    uint32_t pixel(int x, int y) {
        AM_AGG_Context& c = context();
        return c.getPixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(c.getRowLength()) +
                             static_cast<std::size_t>(x)];
    }

    const int32_t doubleClickTime = AM_AGG_ViewMan::getDoubleClickTime();
    kpane::PaneInterface vi;
    std::unique_ptr<DesignerViewMan> manager;
    AM_View_Pane* top = nullptr;
};

} // namespace kdesign
