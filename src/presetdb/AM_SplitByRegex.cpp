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
    const auto blank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    };
    std::size_t begin = 0, end = piece.size();
    while (begin < end && blank(piece[begin]))
        ++begin;
    while (end > begin && blank(piece[end - 1]))
        --end;
    return std::string(piece.substr(begin, end - begin));
}

// The characters of a plain set such as "[,]" or "[\n\r]": no range, negation, escape or class,
// so a match is exactly one of them. Empty for any other expression.
std::string_view plainSet(const std::string& expression) {
    if (expression.size() < 3 || expression.front() != '[' || expression.back() != ']') return {};
    const std::string_view inside = std::string_view(expression).substr(1, expression.size() - 2);
    if (inside.find_first_of("[]\\^-") != std::string_view::npos) return {};
    return inside;
}

} // namespace

std::vector<std::string> splitByRegex(std::string_view text, const std::string& expression) {
    std::vector<std::string> pieces;
    if (text.empty()) return pieces;
    // Every caller splits at a plain set, many once per line or tag: compiling an expression for
    // each of those costs far more than the split.
    if (const std::string_view set = plainSet(expression); !set.empty()) {
        std::size_t start = 0;
        for (std::size_t at = text.find_first_of(set); at != std::string_view::npos;
             at = text.find_first_of(set, start)) {
            pieces.push_back(trimmedPiece(text.substr(start, at - start)));
            start = at + 1;
        }
        if (start < text.size() || pieces.empty()) pieces.push_back(trimmedPiece(text.substr(start)));
        return pieces;
    }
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
