// Splitting a text at the matches of a regular expression (search text, tag names, NKS mapping lines).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace AM_STD {

// The pieces between matches of the ECMAScript expression, each trimmed of white space at both
// ends and kept even when that leaves it empty; an empty last piece is dropped, an empty text
// gives none. "a::b" at "[:]" gives a, "", b; "a:" gives a. A bad expression raises std::regex_error.
std::vector<std::string> splitByRegex(std::string_view text, const std::string& expression);

} // namespace AM_STD
