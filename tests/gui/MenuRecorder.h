// A window-level view manager that records what its popup menus hand to the menu dispatch.
#pragma once

#include "gui/AM_AGG_ViewMan.h"

#include <string>
#include <vector>

namespace ktest {

class MenuRecorder : public AM_AGG_ViewMan {
public:
    explicit MenuRecorder(AM_View_Interface* vi) : AM_AGG_ViewMan(vi, nullptr, nullptr) {}
    bool handleMenuResult(AM_GuiObject*, int32_t command, int32_t, int32_t number,
                          const AM_ViewMenuItem* item) override {
        results.push_back({command, number, item ? item->text : ""});
        return true;
    }
    void endMenu() override {
        ++ends;
        AM_AGG_ViewMan::endMenu();
    }
    struct Result {
        int32_t command, number;
        std::string text;
    };
    std::vector<Result> results;
    int ends = 0;
};

} // namespace ktest
