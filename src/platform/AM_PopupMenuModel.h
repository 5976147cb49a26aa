// A popup menu as the window shows it: the menu table's visible items grouped by the menu that
// holds them (menus[0] the main menu, menus[n] the n-th sub-menu), with their answers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct AM_PopupEntry {
    std::string label; // escaped: "&&" shows '&', "&x" marks x
    int32_t id = 0;    // answered when chosen: the item's number
    bool separator = false;
    bool checked = false;
    bool disabled = false;
    bool preselected = false;   // highlighted when its menu opens
    int subMenu = -1;           // index of the menu it opens, -1 for a plain item
    std::vector<uint32_t> icon; // 16 x 16 premultiplied pixels, or empty
};

struct AM_PopupMenuDescription {
    std::vector<std::vector<AM_PopupEntry>> menus;
};
