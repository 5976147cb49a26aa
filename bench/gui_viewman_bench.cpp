// The view manager's lookups and menus: creating controls by script name over a full type table
// (86 types, as many as the editor registers), and a popup menu of 8000 items built, dispatched
// and ended.
#include "gui/AM_ViewMan.h"
#include "gui/AM_View_ControlsRegistrar.h"
#include "gui/AM_View_Interface.h"
#include "guibase/AM_GuiObject.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a view manager on a bare view interface and times two jobs on it. The first registers 86
// control types that share one factory, then creates and deletes a control for each name, so
// construction and destruction are part of the figure. The second builds a menu, hands over a
// model that answers true for a single value, dispatches the table's last item and ends the menu,
// all inside the timed pass. Both call beforeDelete on the manager before deleting it.
AM_GuiObject* makeBenchControl(AM_IViewMan* manager) {
    return new AM_GuiObject(manager);
}

std::vector<std::string> typeNames() {
    std::vector<std::string> names;
    char text[48];
    for (int i = 0; i < 86; ++i) {
        // Index 7 gives "Control Type 07". The names differ only in their last two characters, so
        // comparing two of them has to run through the shared prefix first.
        std::snprintf(text, sizeof text, "Control Type %02d", i);
        names.emplace_back(text);
    }
    return names;
}

void BM_CreateControlByName(benchmark::State& state) {
    AM_View_Interface vi;
    auto* manager = new AM_ViewMan(&vi, nullptr, nullptr);
    const std::vector<std::string> names = typeNames();
    for (const std::string& name : names) {
        AM_View_ControlType type;
        // The bound leaves the last byte of scriptName untouched; strncpy pads a shorter name with
        // zeros up to it.
        std::strncpy(type.scriptName, name.c_str(), sizeof type.scriptName - 1);
        type.factory = makeBenchControl;
        type.defaultWidth = type.defaultHeight = 48.0f;
        AM_View_ControlsRegistrar::instance()->registerControlType(type, 64, 0);
    }
    for (auto _ : state) {
        for (const std::string& name : names) {
            AM_GuiObject* control = manager->createControlObject(name.c_str(), nullptr);
            benchmark::DoNotOptimize(control->getInstanceNumber());
            delete control;
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
    manager->beforeDelete();
    delete manager;
}
BENCHMARK(BM_CreateControlByName);

class CountingModel : public AM_ViewMenuModel {
public:
    void prepareItems(AM_Object*) override {}
    bool invoke(int32_t value, int32_t, int32_t) override { return value == wanted; }
    int32_t wanted = 0;
};

void BM_MenuOf8000Items(benchmark::State& state) {
    AM_View_Interface vi;
    auto* manager = new AM_ViewMan(&vi, nullptr, nullptr);
    AM_GuiObject control(manager);
    for (auto _ : state) {
        manager->createMainMenu(static_cast<void*>(&control), 10, 10, 0);
        int32_t sub = 0;
        for (int32_t i = 1; i <= 8000; ++i) {
            // Items 1 to 199 go to menu 0. Each multiple of 200 opens a group, 40 in all, and is
            // itself the first item in it, so item 8000 sits alone in the last group.
            if (i % 200 == 0) sub = manager->addMenuSubMenu(0, "Group", nullptr, false);
            const uint32_t flags = i % 10 == 0 ? AM_ViewMenuItem::kCopiedText : 0u;
            // The item number sits above the low 16 bits, which hold 5. The largest, 8000 << 16,
            // is 524288000 and still fits int32_t.
            manager->addMenuItem(sub, (i << 16) | 5, "Item text of a usual length", nullptr, flags, nullptr);
        }
        auto model = std::make_unique<CountingModel>();
        model->wanted = (7999 << 16) | 5;
        manager->showMenuModel(std::move(model), 0);
        const AM_ViewMenuItem& chosen =
            manager->getMenuTable().getItem(manager->getMenuTable().getItemCount() - 1);
        benchmark::DoNotOptimize(manager->handleMenuResult(&control, chosen.value, 0, 0, &chosen));
        manager->endMenu();
    }
    state.SetItemsProcessed(state.iterations() * 8000);
    manager->beforeDelete();
    delete manager;
}
BENCHMARK(BM_MenuOf8000Items);

} // namespace
