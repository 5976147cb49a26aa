// Reading a menu parameter's block: whether its ready byte is set, and the menu built from its
// titles.
#include "gui/AM_MenuParameterData.h"

#include <cstring>
#include <string>

namespace AM_MenuParameterData {

bool isReady(const std::uint8_t* block, std::size_t size) {
    return block && size > kFirstTitle && block[kReadyByte] != 0;
}

int buildMenu(const std::uint8_t* block, std::size_t size, AM_Menu::Menu& menu,
              const std::function<void(int)>& chosen) {
    if (!block || size <= kFirstTitle) return 0;
    int entries = 0;
    std::size_t at = kFirstTitle;
    while (at < size && entries < kMaxEntries) {
        const auto* start = reinterpret_cast<const char*>(block + at);
        const void* end = std::memchr(start, 0, size - at);
        if (!end) break; // no terminator inside the block
        const std::size_t length = static_cast<std::size_t>(static_cast<const char*>(end) - start);
        if (length == 0) break;
        const std::string title(start, length);
        at += length + 1;
        if (title == "-") {
            menu.addSeparator();
            continue;
        }
        const int n = ++entries;
        menu.addAction(title, nullptr, [chosen, n] {
            if (chosen) chosen(n);
        });
    }
    return entries;
}

} // namespace AM_MenuParameterData
