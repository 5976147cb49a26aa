// Text rules of the editor's native windows: menu labels with '&' mnemonics, line ends between a
// control's text and a dialog field, UTF-8 cuts that never split a character, the icon
// premultiply of menu items and the length bounds of a text input. Pure functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace AM_NativeText {

// The label a menu item is given: every '&' doubled, and the first of each run of '&' once more,
// so that the first '&' of a run shows and marks the character after the run as the mnemonic.
std::string escapeMenuText(std::string_view text);

// What a label shows: '&&' is one '&', '&x' marks x as the mnemonic (the first one counts).
struct MenuLabel {
    std::string text;
    int mnemonicAt = -1;   // byte offset of the marked character in text, -1 for none
    char32_t mnemonic = 0; // the marked character in lower case (ASCII letters folded)
};
MenuLabel parseMenuLabel(std::string_view label);

// A control's text for a dialog field: each line feed, carriage return or CR LF pair becomes
// CR LF. At most maxOut bytes, cut before a character that would not fit.
std::string toDialogLineEnds(std::string_view text, std::size_t maxOut);
// A dialog field's text for a control: CR LF, LF CR and a lone CR become one line feed.
std::string fromDialogLineEnds(std::string_view text);

// The longest start of text of at most maxBytes bytes that ends on a character boundary.
std::string_view cutUtf8(std::string_view text, std::size_t maxBytes);
// Fits text and its terminator into capacity - 1 bytes; true when it was cut.
bool cutToCapacity(std::string_view text, std::size_t capacity, std::string& out);

// Premultiplies 32-bit pixels (bytes blue, green, red, alpha): each colour byte becomes
// (value * alpha) >> 8, a pixel of alpha 0 becomes 0.
void premultiplyIcon(uint32_t* pixels, std::size_t count);

// A text input's maximum length (terminator included) kept within 1..1024.
constexpr int32_t kExchangeBufferSize = 1024;
int32_t clampInputLength(int32_t maxLength);

} // namespace AM_NativeText
