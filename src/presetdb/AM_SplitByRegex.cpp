// Regular-expression splitting.

// GCC 12 warns inside libstdc++'s regex compiler (a known false positive of -Wmaybe-uninitialized).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include "presetdb/AM_SplitByRegex.h"

#include <regex>

namespace AM_STD {

namespace {

std::string trimmedPiece(std::string_view piece) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    std::size_t begin = 0, end = piece.size();
    while (begin < end && blank(piece[begin])) ++begin;
    while (end > begin && blank(piece[end - 1])) --end;
    return std::string(piece.substr(begin, end - begin));
}

} // namespace

std::vector<std::string> splitByRegex(std::string_view text, const std::string& expression) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    const std::regex re(expression, std::regex::ECMAScript);
    using Iterator = std::regex_iterator<std::string_view::const_iterator>;
    std::size_t start = 0;
    for (Iterator it(text.begin(), text.end(), re), end; it != end; ++it) {
        const auto at = static_cast<std::size_t>(it->position(0));
        // An empty match would split between every byte; it separates nothing.
        if (it->length(0) == 0) continue;
        pieces.push_back(trimmedPiece(text.substr(start, at - start)));
        start = at + static_cast<std::size_t>(it->length(0));
    }
    if (start < text.size() || pieces.empty()) pieces.push_back(trimmedPiece(text.substr(start)));
    return pieces;
}

} // namespace AM_STD
