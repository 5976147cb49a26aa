// UTF-8 decoding, encoding, conversion from the single-byte code pages and cutting at
// grapheme-cluster boundaries.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace AM_STD {

// Decodes the code point at the start of text and stores its length in bytes (at least 1).
// Malformed input is logged ("not a UTF-8 character" / "not a UTF-8 string") and decoded all the
// same; the terminating NUL is never consumed. A first byte 0xF8-0xFF gives U+FFFD, length 1.
char32_t decodeUTF8(const char* text, int* length);

// Appends cp as 1 to 4 bytes; a surrogate or a value above 0x10FFFF throws utf8::invalid_code_point.
void appendUTF8(char32_t cp, std::string& out);

// Single-byte code pages of imported texts.
enum CodePage : int { kCodePageMacRoman = 1, kCodePageWindows1252 = 2 };

// text converted to UTF-8 from Mac Roman (1) or Windows-1252 (2); other values copy the bytes.
// Bytes that the code page leaves unassigned become a blank, so the text is never cut short.
std::string toUTF8(std::string_view text, int codePage);

// The longest beginning of text with at most 30 bytes that ends between grapheme clusters.
std::string truncateUTF8Short(std::string_view text);

// text normalised to NFD, then its longest beginning shorter than limit bytes that ends between
// grapheme clusters. Both truncations throw utfcpp's exceptions on invalid UTF-8.
std::string truncateUTF8(std::string_view text, std::size_t limit);

} // namespace AM_STD
