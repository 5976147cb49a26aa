// One pass over the meta block, character by character, inside the view only: the view is a
// mapped file or a state buffer and need not end with a zero byte.
#include "presetfile/AM_ParserMeta.h"

#include <climits>
#include <cstddef>

namespace AM_Parser {
namespace {

// Key gathers a name up to ':', and stateAfterKey then picks how its value is read. Quoted takes
// one text between apostrophes, Categories and Values take comma lists, Number takes digits; each
// returns to Key when its value ends.
enum class State { Key, Quoted, Categories, Values, Number };

// Bytes of multi-byte characters do not count, so they belong to a token only when ASCII letters
// or digits stand on both sides of them.
bool isAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isLineEnd(char c) {
    return c == '\n' || c == '\r';
}

// From the first letter or digit after a separator to the last one seen; a '/' inside it splits
// the main part (before the '/') from the sub-part (after it).
struct Token {
    // Positions in the parsed text, -1 for not seen; end and mainEnd are inclusive.
    std::ptrdiff_t start = -1;
    std::ptrdiff_t end = -1;
    std::ptrdiff_t mainEnd = -1;
    std::ptrdiff_t slash = -1;
    std::ptrdiff_t subStart = -1;

    bool pending() const { return start >= 0; }
    void clear() { *this = Token{}; }
    // For "Bass/Sub", start is 0, mainEnd 3, slash 4, subStart 5 and end 7, which gives main
    // "Bass" and sub "Sub". Blanks and signs between two letters stay inside, those at the edges
    // fall away.
    void seeAlnum(std::ptrdiff_t i) {
        if (start < 0) start = i;
        end = i;
        if (slash < 0)
            mainEnd = i;
        else if (subStart < 0)
            subStart = i;
    }
    // Call this only on a pending token; with start at -1 the substring would be out of range.
    std::string_view main(std::string_view text) const {
        return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(mainEnd - start + 1));
    }
    std::string_view sub(std::string_view text) const {
        if (subStart < 0) return {};
        return text.substr(static_cast<std::size_t>(subStart), static_cast<std::size_t>(end - subStart + 1));
    }
};

State stateAfterKey(std::string_view key) {
    if (key == "Author" || key == "Description" || key == "Usage" || key == "Bank") return State::Quoted;
    if (key == "Categories") return State::Categories;
    if (key == "Favourites") return State::Number;
    // An unknown key is read as a plain comma list.
    return State::Values;
}

} // namespace

bool parseMeta(std::string_view text, Delegate& d) {
    int encoding = kNoMarker;
    if (text.size() >= 7) {
        const std::string_view head = text.substr(0, 7);
        if (head == "/*@Meta")
            encoding = kUtf8Marker;
        else if (head == "/*@meta")
            encoding = kLegacyMarker;
    }
    // Refused before the first callback, so the delegate has seen no content yet.
    if (encoding == kNoMarker && d.needsMetaMarker()) return false;

    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(text.size());
    // An apostrophe delimits only at a line boundary, so apostrophes inside texts stay text.
    auto atLineBoundary = [&](std::ptrdiff_t i) {
        // In a line holding 'Don't' the outer apostrophes touch a line end and count, the inner
        // one does not. An opening apostrophe therefore has to start its line, unless a line end
        // follows it.
        return (i > 0 && isLineEnd(text[static_cast<std::size_t>(i - 1)])) ||
               (i + 1 < n && isLineEnd(text[static_cast<std::size_t>(i + 1)])) || i + 1 == n;
    };

    State state = State::Key;
    Token tok;
    std::string_view key;
    std::string_view group;
    bool lineComment = false;
    bool inValue = false;
    bool escaped = false;
    std::ptrdiff_t valueStart = 0;
    // -2 and not -1, because a '/' at position 0 would otherwise pass for the second one of a
    // pair.
    std::ptrdiff_t lastSlash = -2;
    long long number = 0;
    bool numberDigits = false;
    const bool groups = d.groupsEachValue();

    auto reportToken = [&] {
        if (!tok.pending()) return;
        const std::string_view value = tok.main(text);
        const std::string_view sub = tok.sub(text);
        // When the delegate groups each value, "Bass:Sub,Lead" gives Sub in group Bass, then
        // announces Lead as a group of its own. Otherwise the group stays, and Lead belongs to
        // Bass as well.
        if (state == State::Categories && groups && group.empty()) {
            group = value;
            d.onSubCategory(key, group, sub);
        }
        d.onValue(key, group, value, sub, encoding);
        if (groups) group = {};
        tok.clear();
    };
    auto endValue = [&] {
        state = State::Key;
        group = {};
        inValue = false;
        tok.clear();
    };

    for (std::ptrdiff_t i = encoding == kNoMarker ? 0 : 7; i < n; ++i) {
        const char c = text[static_cast<std::size_t>(i)];
        if (lineComment) {
            if (c == '\n') lineComment = false;
            continue;
        }
        if (state == State::Number) {
            if (c >= '0' && c <= '9') {
                number = number * 10 + (c - '0');
                // Capped at each digit, so the long long cannot overflow however many follow:
                // 3000000000 becomes 2147483647.
                if (number > INT_MAX) number = INT_MAX;
                numberDigits = true;
                continue;
            }
            if (!numberDigits && (c == ' ' || c == '\t' || isLineEnd(c))) continue;
            d.onFavourite(static_cast<int>(number));
            state = State::Key;
        }
        if (c == '*' && i + 1 < n && text[static_cast<std::size_t>(i + 1)] == '/') {
            if (encoding == kNoMarker) return false;
            d.onEnd();
            return true;
        }

        if (state == State::Quoted) {
            // The character after a backslash is skipped, so an escaped apostrophe at a line end
            // does not close the text. The backslash stays in the reported value.
            if (escaped) {
                escaped = false;
                continue;
            }
            if (c == '\\') {
                escaped = true;
                continue;
            }
            if (c == '\'' && atLineBoundary(i)) {
                if (!inValue) {
                    inValue = true;
                    valueStart = i + 1;
                } else {
                    d.onValue(key, {},
                              text.substr(static_cast<std::size_t>(valueStart),
                                          static_cast<std::size_t>(i - valueStart)),
                              {}, encoding);
                    endValue();
                }
            }
            continue;
        }

        const bool list = state == State::Categories || state == State::Values;
        if (list && c == '\'' && atLineBoundary(i)) {
            if (!inValue) {
                inValue = true;
            } else {
                // The last item has no comma after it, so the closing apostrophe reports it.
                reportToken();
                endValue();
            }
            continue;
        }
        if (c == ':' && state == State::Key) {
            if (!tok.pending()) continue;
            key = tok.main(text);
            tok.clear();
            // Renamed before onKey and stateAfterKey, so the hidden list is parsed as an ordinary
            // category list.
            if (key == "CategoriesHidden") {
                d.onHiddenCategories(0);
                key = "Categories";
            }
            d.onKey(key);
            group = {};
            inValue = false;
            escaped = false;
            state = stateAfterKey(key);
            number = 0;
            numberDigits = false;
            continue;
        }
        if (c == ':' && state == State::Categories) {
            if (!tok.pending()) continue;
            const std::string_view g = tok.main(text);
            // A repeated group name is not announced again as long as the group still stands.
            if (g != group) {
                group = g;
                d.onSubCategory(key, group, tok.sub(text));
            }
            tok.clear();
            continue;
        }
        if (c == ',' && list) {
            reportToken();
            continue;
        }
        if (c == '/') {
            if (lastSlash == i - 1) {
                // "//": the rest of the line is a comment; the first '/' marked no sub-part after all.
                lineComment = true;
                // Taking the mark back keeps letters after the comment from being read as a
                // sub-part.
                if (tok.slash == i - 1) tok.slash = -1;
                continue;
            }
            lastSlash = i;
            if (tok.pending() && tok.slash < 0) tok.slash = i;
            continue;
        }
        if (isAsciiAlnum(c)) tok.seeAlnum(i);
    }
    // A view that ends right after the digits of a "Favourites" key still reports them.
    if (state == State::Number && numberDigits) d.onFavourite(static_cast<int>(number));
    d.onEnd();
    return true;
}

void MetaDelegate::onValue(std::string_view key, std::string_view, std::string_view value, std::string_view,
                           int) {
    // These are the keys stateAfterKey reads as quoted. If one occurs twice, the later value
    // replaces the earlier.
    if (key == "Author")
        meta_.author.assign(value);
    else if (key == "Usage")
        meta_.usage.assign(value);
    else if (key == "Description")
        meta_.description.assign(value);
    else if (key == "Bank")
        meta_.bank.assign(value);
}

PresetMeta& readPresetMeta(PresetMeta& meta, std::string_view text) {
    // Cleared before parsing, so nothing of an earlier preset remains; text must not be a view
    // into meta's own strings.
    meta = PresetMeta{};
    MetaDelegate delegate(meta);
    parseMeta(text, delegate);
    return meta;
}

} // namespace AM_Parser
