// The context menu the engine describes for the multi-XY pad: 32-byte entries of a command word
// (bits 0-7 id, 8-15 flags, 16-31 argument) and a 28-byte text that need not end inside its field.
// Flags: 0x8000 ends the list, 0x2000 separator, 0x0800 opens a sub-menu titled by the text; after
// any entry 0x0100, 0x0200 and 0x0400 close 1, 2 and 4 levels (never past the top menu).
#pragma once

#include "gui/AM_Menu.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace AM_MultiXYMenu {

constexpr std::size_t kEntrySize = 32;
constexpr std::size_t kTextSize = 28;
constexpr uint32_t kEnd = 0x8000, kSeparator = 0x2000, kOpensSubMenu = 0x0800;
constexpr uint32_t kClose1 = 0x0100, kClose2 = 0x0200, kClose4 = 0x0400;

using Choose = std::function<void(uint32_t word, const std::string& text)>;

// Adds the described entries to menu; size bytes of data are read (whole entries only).
void build(AM_Menu::Menu& menu, const uint8_t* data, std::size_t size, const Choose& choose);

} // namespace AM_MultiXYMenu
