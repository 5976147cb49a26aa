// Text helpers for the system's own text files: escaping, splitting, trimming, searching.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace AM_STD {

// Tab, line feed, carriage return, '"', '\'' and '\\' written as \t \n \r \" \' \\.
std::string escape(std::string_view text);

// The reverse of escape. \n and \r both give a carriage return and a line feed; a \r\n or \n\r
// pair gives one. A backslash before any other character stays. In place: the result is never longer.
void unescapeInPlace(char* buffer);
// The same over a view, stopping early at a NUL; a backslash that ends the view is kept.
std::string unescape(std::string_view text);

// Position of the first needle in haystack, -1 when there is none; an empty needle gives 0.
int indexOf(std::string_view needle, std::string_view haystack);

// a-z to A-Z; every other byte unchanged.
char toUpper(char c);

// Blanks, tabs, CR and LF removed from both ends of every string; dropEmpty leaves out empty ones.
std::vector<std::string> trimAll(const std::vector<std::string>& strings, bool dropEmpty);

// The pieces between delimiters that are not escaped by a backslash (the backslashes stay).
// The last piece is always returned, also when empty.
std::vector<std::string> split(std::string_view text, char delimiter);

// When path ends with '.' and one of the comma-separated extensions (each at most 30 characters,
// compared exactly), cuts that ending off in place.
void removeExtension(char* path, const char* extensions);

std::int32_t strlen(const char* text);

} // namespace AM_STD
