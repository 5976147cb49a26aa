// Fuzzes a menu parameter's block as a module fills it: the titles become entries of a menu, never
// more than the chosen byte can count, and choosing the k-th entry reports k.
#include "gui/AM_Menu.h"
#include "gui/AM_MenuParameterData.h"
#include "gui/AM_ViewMenuTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)AM_MenuParameterData::isReady(data, size);
    AM_Menu::Menu menu;
    int chosen = 0;
    const int entries = AM_MenuParameterData::buildMenu(data, size, menu, [&chosen](int n) { chosen = n; });
    if (entries < 0 || entries > AM_MenuParameterData::kMaxEntries) std::abort();

    AM_ViewMenuTable table;
    table.begin(nullptr, 0, 0, 0);
    menu.buildTopLevelInto(table);
    int expected = 0;
    for (std::size_t i = 0; i < menu.getCount(); ++i) {
        auto* action = dynamic_cast<AM_Menu::Action*>(menu.getItem(i));
        if (!action) continue;
        chosen = 0;
        menu.invoke(action->getCommandId());
        if (chosen != ++expected) std::abort();
    }
    if (expected != entries) std::abort();
    table.end();
    return 0;
}
