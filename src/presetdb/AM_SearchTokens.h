// The tokens of a browser search text, for the search query builders.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace AM_Presets {

// Splits at blanks, keeps "quoted phrases" whole (with their quotes), makes '(' and ')' tokens of
// their own and a word ending in ':' or '=' a field token that must be followed directly by its
// value. Unbalanced parentheses, a field token followed by another separator or by '(' give no tokens.
std::vector<std::string> splitSearchTokens(std::string_view text);

} // namespace AM_Presets
