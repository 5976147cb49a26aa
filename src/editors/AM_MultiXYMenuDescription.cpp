// Builds the multi-XY pad's context menu from the engine's entries: actions, separators, sub-menus and
// the flags that close menu levels.
#include "editors/AM_MultiXYMenuDescription.h"

#include <cstring>
#include <vector>

namespace AM_MultiXYMenu {

void build(AM_Menu::Menu& menu, const uint8_t* data, std::size_t size, const Choose& choose) {
    if (!data) return;
    std::vector<AM_Menu::Menu*> open{&menu};
    for (std::size_t at = 0; at + kEntrySize <= size; at += kEntrySize) {
        uint32_t word = 0;
        std::memcpy(&word, data + at, sizeof word);
        const char* field = reinterpret_cast<const char*>(data + at + 4);
        // The field may be full: the text ends with it.
        const std::string text(field, strnlen(field, kTextSize));
        if (word & kEnd) break;
        AM_Menu::Menu* into = open.back();
        if (word & kSeparator)
            into->addSeparator();
        else if (word & kOpensSubMenu)
            open.push_back(into->addSubMenu(text.c_str()));
        else
            into->addAction(text, nullptr, [choose, word, text] {
                if (choose) choose(word, text);
            });
        int close = ((word & kClose1) ? 1 : 0) + ((word & kClose2) ? 2 : 0) + ((word & kClose4) ? 4 : 0);
        while (close-- > 0 && open.size() > 1)
            open.pop_back();
    }
}

} // namespace AM_MultiXYMenu
