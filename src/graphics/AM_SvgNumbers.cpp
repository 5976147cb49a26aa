// The SVG reader's number scanning over bounded text: separators, finite decimal numbers, lengths
// and number lists.
#include "graphics/AM_SvgNumbers.h"

#include <charconv>
#include <cmath>

namespace AM_SvgNumbers {

namespace {

bool isSvgDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// A second comma is left in place, so in "1,,2" the scan after 1 stops at that comma and finds no
// number. pos may end up equal to text.size(), so callers have to test it before they read a
// character.
void skipSeparators(std::string_view text, std::size_t& pos) {
    while (pos < text.size() && isSpace(text[pos]))
        ++pos;
    if (pos < text.size() && text[pos] == ',') {
        ++pos;
        while (pos < text.size() && isSpace(text[pos]))
            ++pos;
    }
}

// out is written only with kOk. With kNone or kBad pos has moved past the separators but not into
// the number, which is why parseList accepts a trailing comma.
Result scanNumber(std::string_view text, std::size_t& pos, float& out) {
    skipSeparators(text, pos);
    std::size_t i = pos;
    const std::size_t n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t mantissa = i;
    while (i < n && isSvgDigit(text[i]))
        ++i;
    bool digits = i > mantissa;
    if (i < n && text[i] == '.') {
        ++i;
        const std::size_t fraction = i;
        while (i < n && isSvgDigit(text[i]))
            ++i;
        digits = digits || i > fraction;
    }
    // A lone sign or dot ends here, while "5." and ".5" pass, since digits on one side of the dot
    // are enough.
    if (!digits) return kNone;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < n && (text[e] == '+' || text[e] == '-')) ++e;
        const std::size_t exponent = e;
        while (e < n && isSvgDigit(text[e]))
            ++e;
        if (e > exponent) i = e; // an "e" without digits belongs to what follows (as in "em")
    }
    // from_chars takes no leading plus.
    const char* first = text.data() + pos + (text[pos] == '+' ? 1 : 0);
    const char* last = text.data() + i;
    float value = 0.0f;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end != last || !std::isfinite(value)) return kBad;
    out = value;
    pos = i;
    return kOk;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// out keeps its value on failure, so callers can preset a fallback. For "12pt" the scan takes 12,
// leaves "pt" and the result is 12 * 96 / 72 = 16.
bool parseLength(std::string_view text, float& out) {
    text = trim(text);
    std::size_t pos = 0;
    float value = 0.0f;
    if (scanNumber(text, pos, value) != kOk) return false;
    const std::string_view unit = trim(text.substr(pos));
    float factor = 1.0f;
    if (unit.empty() || unit == "px")
        factor = 1.0f;
    else if (unit == "pt")
        factor = 96.0f / 72.0f;
    else if (unit == "pc")
        factor = 16.0f;
    else if (unit == "mm")
        factor = 96.0f / 25.4f;
    else if (unit == "cm")
        factor = 96.0f / 2.54f;
    else if (unit == "in")
        factor = 96.0f;
    else if (unit == "em")
        factor = 16.0f;
    else if (unit == "ex")
        factor = 8.0f;
    else
        return false; // percentages and unknown units
    value *= factor;
    // The factor can push a number that was finite on its own out of the float range.
    if (!std::isfinite(value)) return false;
    out = value;
    return true;
}

// An empty text is a valid list with count 0. On false, out and count may already hold the numbers
// read before the failure.
bool parseList(std::string_view text, float* out, int capacity, int& count) {
    count = 0;
    std::size_t pos = 0;
    for (;;) {
        float v = 0.0f;
        const Result r = scanNumber(text, pos, v);
        if (r == kBad) return false;
        if (r == kNone) break;
        // Tested before the write, so out is not overrun: a seventh number for a capacity of 6
        // fails instead.
        if (count >= capacity) return false;
        out[count++] = v;
    }
    while (pos < text.size() && isSpace(text[pos]))
        ++pos;
    // The scan also stops at text that is no number, so only reaching the end proves the whole
    // list was read.
    return pos == text.size();
}

} // namespace AM_SvgNumbers
