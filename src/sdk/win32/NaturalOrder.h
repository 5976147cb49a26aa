// Name order as file managers sort: runs of digits compare by their numeric value,
// letters without regard to (ASCII) case.
#pragma once

#include <string_view>

namespace win32 {

// Negative, 0 or positive, like a three-way comparison of UTF-8 texts. "a2" < "a10"; "ABC" == "abc".
// Bytes outside ASCII compare by value, which keeps code point order for valid UTF-8.
int compareNatural(std::string_view a, std::string_view b);

} // namespace win32
