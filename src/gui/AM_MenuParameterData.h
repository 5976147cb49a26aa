// The block of a menu parameter (type 0x804): a module that wants a menu shown fills the titles and
// sets the ready byte; the editor clears the byte when it shows the menu and writes the chosen
// entry back into the same block.
//
//   byte 0   ready: non-zero while a menu waits to be shown
//   byte 1   chosen: 0 = nothing chosen, n = the n-th entry (separators not counted)
//   byte 2.. entry titles, each ending in a zero byte; "-" is a separator; an empty title or the
//            end of the block ends the list, and a title cut off by the end of the block is dropped
#pragma once

#include "gui/AM_Menu.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace AM_MenuParameterData {

constexpr std::size_t kReadyByte = 0;
constexpr std::size_t kChosenByte = 1;
constexpr std::size_t kFirstTitle = 2;
// Entries beyond this are not shown (the chosen byte counts up to 255).
constexpr int kMaxEntries = 255;

bool isReady(const std::uint8_t* block, std::size_t size);

// Adds the block's entries to menu; choosing the n-th calls chosen(n). Answers the entry count.
int buildMenu(const std::uint8_t* block, std::size_t size, AM_Menu::Menu& menu,
              const std::function<void(int)>& chosen);

} // namespace AM_MenuParameterData
