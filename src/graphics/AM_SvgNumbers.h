// Number scanning for the SVG reader over bounded text: never reads past the view, accepts only
// finite decimal numbers ("inf", "nan" and overflowing exponents are not numbers).
#pragma once

#include <cstddef>
#include <string_view>

namespace AM_SvgNumbers {

inline bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Skips white space and at most one comma.
void skipSeparators(std::string_view text, std::size_t& pos);

// A number at pos (after separators): sign, digits, fraction, exponent. On success pos moves past
// it. State of the outcome for the caller: kNone when no number starts here, kBad when one does
// but is not a finite float.
enum Result { kOk, kNone, kBad };
Result scanNumber(std::string_view text, std::size_t& pos, float& out);

// A length with its unit in pixels at 96 dpi (px, pt, pc, mm, cm, in, em, ex); percentages answer
// false, as do malformed texts.
bool parseLength(std::string_view text, float& out);

// All numbers of a list separated by white space or commas, at most capacity; false when the list
// holds something else or more numbers.
bool parseList(std::string_view text, float* out, int capacity, int& count);

std::string_view trim(std::string_view text);

} // namespace AM_SvgNumbers
