// The window's input rules, free of the windowing system: pointer coordinates, the timer interval
// from the display's refresh rate, the wheel step, the modifier bits and the key table that turns
// virtual-key codes into the editor's key codes.
#pragma once

#include <cstdint>

namespace AM_WindowInput {

// A 16-bit client coordinate half: above 32178 it counts as the value minus 65536.
int32_t clientCoordinate(uint32_t half);
// 1000 / f ms with f clamped to 25..360 Hz; 25 Hz when the rate is unknown (0 or 1).
uint32_t timerIntervalMs(int32_t refreshRate);
// +1.0 for a positive wheel distance, else -1.0 (a distance of 0 included).
float wheelStep(int32_t distance);

// Virtual-key codes the table and the X key translation use.
namespace VK {
constexpr int32_t kBack = 0x08, kTab = 0x09, kReturn = 0x0D, kEscape = 0x1B, kSpace = 0x20;
constexpr int32_t kPrior = 0x21, kNext = 0x22; // Page Up, Page Down
constexpr int32_t kLeft = 0x25, kUp = 0x26, kRight = 0x27, kDown = 0x28, kDelete = 0x2E;
constexpr int32_t kF1 = 0x70;
} // namespace VK

// The editor's key code of a virtual key; 0 when the key has none. Fills the process-wide table on
// first use and logs the look-up.
int32_t getCharcodeFromWindowsKey(int32_t vkey);
// Whether the table was filled yet (tests).
bool keyTableFilled();

// Modifier and button bits the view manager reads: 1 Shift, 2 the right button (the left one when
// the buttons are swapped), 4 Control, 8 Alt.
constexpr int32_t kModShift = 1, kModRightButton = 2, kModControl = 4, kModAlt = 8;

} // namespace AM_WindowInput
