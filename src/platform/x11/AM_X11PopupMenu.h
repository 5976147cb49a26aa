// The editor's popup menu on X11: override-redirect windows at the pointer, drawn with an AGG
// context, with a pointer and keyboard grab for the modal loop. Items, separators, check marks,
// disabled items, 16 x 16 icons, sub-menus opened on hover or Right; Escape, a click outside or a
// lost grab answer 0. Labels carry '&' mnemonics as the menu table's texts are escaped.
// GUI thread only.
#pragma once

#include "platform/AM_PopupMenuModel.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace AM_X11 {

class Backend;

using PopupEntry = AM_PopupEntry;
using PopupMenuDescription = AM_PopupMenuDescription;

// What a test sees of an open menu: its windows and the rows of each, in root coordinates.
struct PopupView {
    struct Row {
        int x, y, width, height;
        int entry; // index in its menu's entries
    };
    struct Level {
        unsigned long window; // the X window
        int menu;
        int width, height;
        std::vector<Row> rows;
        std::vector<std::string> texts; // each row's shown text (mnemonic marks removed)
        int highlighted = -1;           // the highlighted row's entry, -1 for none
    };
    std::vector<Level> levels; // the main menu first, then the open sub-menus
};

class PopupMenu {
public:
    // Runs the menu at (rootX, rootY); the chosen entry's id, 0 for none.
    static int32_t track(Backend& backend, const PopupMenuDescription& description, int rootX, int rootY);
    // At the pointer, on the editor windows' connection; 0 without one.
    static int32_t trackAtPointer(const PopupMenuDescription& description);
    // Tests: called after every change of the open windows (shown, sub-menu opened or closed),
    // inside the modal loop.
    static void setOpenedHook(std::function<void(const PopupView&)> hook);
    // The pointer in root coordinates; false when it is on another screen.
    static bool pointerPosition(Backend& backend, int& x, int& y);
};

} // namespace AM_X11
