// The search language's splitting, tag-token dispatch and SQL conditions.
#include "presetdb/AM_SearchQuery.h"

#include "presetdb/AM_Sqlite.h"

#include <utf8proc.h>

#include <cstdlib>
#include <map>

namespace AM_Presets {

namespace {

// Cuts typed search text into a text part and tag tokens, and turns the text part's tokens into an
// SQL condition. buildSearchCondition walks the tokens once, remembering only what kind it wrote
// last, and hands each term to containsTermCondition or patternTermCondition. Both escape the term
// before adding wildcards, then go through normalizedTermCondition, which fills a template with
// one or two spellings. The filled text lands inside SQL literals, so a term has to be escaped
// before it gets there.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string trimmedText(const std::string& text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through untouched.
std::string lowercased(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Case matters: NOT joins terms, while "not" is searched for as a word.
bool isOperator(const std::string& token) {
    return token == "NOT" || token == "AND" || token == "OR" || token == "(" || token == ")";
}

// The test of the first byte keeps an unclosed phrase such as "a: from being taken for a field.
bool isFieldToken(const std::string& token) {
    return !token.empty() && token.front() != '"' && (token.back() == ':' || token.back() == '=');
}

// Quoted terms lose their first and last byte (an unclosed quote loses its last letter). NUL bytes
// are dropped: they would cut the statement text short.
std::string termText(std::string_view term) {
    if (!term.empty() && term.front() == '"')
        term = term.size() < 2 ? std::string_view{} : term.substr(1, term.size() - 2);
    std::string out;
    out.reserve(term.size());
    for (char c : term)
        if (c != '\0') out += c;
    return out;
}

// Gives an empty text when utf8proc refuses the input, for instance malformed UTF-8. The buffer
// comes from malloc, so it goes back through free, which also accepts the null left by a failure.
std::string normalForm(const std::string& text, utf8proc_option_t options) {
    utf8proc_uint8_t* mapped = nullptr;
    const auto length = utf8proc_map(reinterpret_cast<const utf8proc_uint8_t*>(text.data()),
                                     static_cast<utf8proc_ssize_t>(text.size()), &mapped, options);
    std::string out;
    if (length >= 0 && mapped)
        out.assign(reinterpret_cast<const char*>(mapped), static_cast<std::size_t>(length));
    std::free(mapped);
    return out;
}

std::string fill(std::string_view templ, std::string_view first, std::string_view second) {
    // "{1}" takes the first text, "{2}" the second.
    std::string out;
    // One pass over the template: inserted text is not scanned again, so a term that itself
    // contains {1} stays as typed.
    for (std::size_t i = 0; i < templ.size(); ++i) {
        if (templ[i] == '{' && i + 2 < templ.size() && templ[i + 2] == '}') {
            out += templ[i + 1] == '1' ? first : second;
            i += 2;
        } else {
            out += templ[i];
        }
    }
    return out;
}

// The doubled backslash is C++ spelling; SQL sees ESCAPE '\', the character escapeLike puts before
// wildcards. An unknown code gives an empty condition, which buildSearchCondition avoids by
// turning code 0 into 1.
const char* oneForm(int code) {
    switch (code) {
    case 1:
        return "(name LIKE '{1}' ESCAPE '\\' OR author LIKE '{1}' ESCAPE '\\' OR desc LIKE '{1}' ESCAPE '\\' "
               "OR "
               "use LIKE '{1}' ESCAPE '\\' OR bank LIKE '{1}' ESCAPE '\\')";
    case 2:
        return "name LIKE '{1}' ESCAPE '\\'";
    case 3:
        return "author LIKE '{1}' ESCAPE '\\'";
    case 4:
        return "bank LIKE '{1}' ESCAPE '\\'";
    case 5:
        return "desc LIKE '{1}' ESCAPE '\\'";
    case 6:
        return "use LIKE '{1}' ESCAPE '\\'";
    default:
        return "";
    }
}

const char* twoForms(int code) {
    switch (code) {
    case 1:
        return "(name LIKE '{1}' ESCAPE '\\' OR name LIKE '{2}' ESCAPE '\\' OR author LIKE '{1}' ESCAPE '\\' "
               "OR "
               "author LIKE '{2}'  ESCAPE '\\' OR desc LIKE '{1}' ESCAPE '\\' OR desc LIKE '{2}' ESCAPE '\\' "
               "OR "
               "use LIKE '{1}' ESCAPE '\\' OR use LIKE '{2}' ESCAPE '\\' OR bank LIKE '{1}' ESCAPE '\\' OR "
               "bank LIKE '{2}' ESCAPE '\\')";
    case 2:
        return "(name LIKE '{1}' ESCAPE '\\' OR name LIKE '{2}' ESCAPE '\\')";
    case 3:
        return "(author LIKE '{1}' ESCAPE '\\' OR author LIKE '{2}' ESCAPE '\\')";
    case 4:
        return "(bank LIKE '{1}' ESCAPE '\\' OR bank LIKE '{2}' ESCAPE '\\')";
    case 5:
        return "(desc LIKE '{1}' ESCAPE '\\' OR desc LIKE '{2}' ESCAPE '\\')";
    case 6:
        return "(use LIKE '{1}' ESCAPE '\\' OR use LIKE '{2}' ESCAPE '\\')";
    default:
        return "";
    }
}

} // namespace

SplitSearch splitSearchString(std::string_view text) {
    SplitSearch result;
    std::string accumulator;
    bool inQuotes = false;
    bool inWord = false;
    bool afterFirstToken = false;

    // Only what precedes the first '#' can become the text part. The flag is set even when the
    // part is empty, so "#Bass" yields a tag token and no text, and "##Bass" yields the same
    // single token.
    const auto finish = [&] {
        std::string part = trimmedText(accumulator);
        if (!part.empty()) {
            if (afterFirstToken)
                result.tagTokens.push_back(std::move(part));
            else
                result.textPart = std::move(part);
        }
        accumulator.clear();
        afterFirstToken = true;
    };

    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool last = i + 1 == text.size();
        // The last byte skips this branch and the '#' test, so it is always added to the part:
        // "pad #" stays the text "pad #".
        if (inQuotes && !last) {
            accumulator += c;
            if (c == '"') inQuotes = false; // in-word stays set, so a '#' straight after is text
            continue;
        }
        if (c == '#' && !inQuotes && !inWord && !last) {
            finish();
            continue;
        }
        accumulator += c;
        if (last) break;
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"') {
            inQuotes = true;
            inWord = true;
        } else {
            inWord = byte >= 0x21 && byte <= 0x7F;
        }
    }
    finish();
    return result;
}

bool dispatchSearchToken(const std::string& key, const std::vector<std::string>& pieces, SearchItem& item,
                         const AM_Tags::Description& model) {
    // "tag" is the only key so far; every other key names a tag the same way.
    (void)key;
    return item.tagTokenHandler(pieces, model);
}

// Expects the word in lower case and without its ':' or '='. The keys view string literals, so
// they stay valid for the life of the map.
int searchFieldCode(std::string_view word) {
    static const std::map<std::string_view, int> codes = {
        {"*", 1},    {"any", 1},  {"all", 1},         {"name", 2}, {"author", 3},
        {"bank", 4}, {"desc", 5}, {"description", 5}, {"use", 6},  {"usage", 6},
    };
    const auto found = codes.find(word);
    return found == codes.end() ? 0 : found->second;
}

// Neighbouring terms are joined with AND unless the user wrote a joiner. For pad NOT ( x OR y )
// the result has the shape pad AND NOT ( x OR y ), each word standing for its condition.
std::string buildSearchCondition(const std::vector<std::string>& tokens) {
    enum class Last { nothing, term, close, joiner };
    std::string sql;
    Last last = Last::nothing;
    const auto addTerm = [&](const std::string& condition) {
        if (last == Last::term || last == Last::close) sql += " AND ";
        sql += condition;
        last = Last::term;
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string& token = tokens[i];
        if (isOperator(token)) {
            // NOT and "(" open a new operand, so they need an AND after a term or ")". After a
            // joiner none is added: "a AND NOT b" keeps its single AND.
            if ((token == "NOT" || token == "(") && (last == Last::term || last == Last::close))
                sql += " AND ";
            sql += " " + token + " ";
            last = token == ")" ? Last::close : Last::joiner;
        } else if (isFieldToken(token)) {
            if (i + 1 >= tokens.size()) break;
            // The value is consumed here, so in name:NOT the word NOT is searched for and does not
            // act as an operator.
            std::string term = tokens[++i];
            int code = searchFieldCode(lowercased(std::string_view(token).substr(0, token.size() - 1)));
            if (code == 0) {
                // An unknown field is ordinary text: "foo:bar" is looked up whole in all columns.
                // The token's last character still chooses between contains and pattern.
                term = token + term;
                code = 1;
            }
            addTerm(token.back() == ':' ? containsTermCondition(code, term)
                                        : patternTermCondition(code, term));
        } else {
            addTerm(containsTermCondition(1, token));
        }
    }
    return sql;
}

std::string containsTermCondition(int code, std::string_view term) {
    return normalizedTermCondition(code, "%" + AM_Sqlite::escapeLike(termText(term)) + "%");
}

std::string patternTermCondition(int code, std::string_view term) {
    // Escaping comes first, as it would otherwise disarm the wildcards made below. With a*_b the
    // typed underscore becomes \_ and the star becomes %, giving a%\_b.
    std::string pattern = AM_Sqlite::escapeLike(termText(term));
    for (char& c : pattern) {
        if (c == '*')
            c = '%';
        else if (c == '?')
            c = '_';
    }
    return normalizedTermCondition(code, pattern);
}

std::string normalizedTermCondition(int code, std::string_view pattern) {
    const std::string text(pattern);
    const std::string nfc =
        normalForm(text, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_COMPOSE));
    const std::string nfd =
        normalForm(text, static_cast<utf8proc_option_t>(UTF8PROC_STABLE | UTF8PROC_DECOMPOSE));
    // Plain ASCII has one form and takes the shorter condition. Two failed normalizations are both
    // empty and so equal, which leaves the pattern as it was given.
    if (nfc == nfd) return termCondition(code, pattern);
    return fill(twoForms(code), nfc, nfd);
}

std::string termCondition(int code, std::string_view pattern) {
    return fill(oneForm(code), pattern, pattern);
}

} // namespace AM_Presets
