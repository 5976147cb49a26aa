// The search language: splitting typed text into its text part and tag tokens, and the SQL
// condition over main.presets made from the text part's tokens.
#pragma once

#include "presetdb/AM_SearchItem.h"
#include "presetdb/AM_TagModel.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace AM_Presets {

struct SplitSearch {
    std::string textPart;
    std::vector<std::string> tagTokens; // without their '#'
};

// A '#' starts a tag token only outside quotes and not inside a word, so "a#b" is one word.
SplitSearch splitSearchString(std::string_view text);

bool dispatchSearchToken(const std::string& key, const std::vector<std::string>& pieces, SearchItem& item,
                         const AM_Tags::Description& model);

// Field codes: 1 any text column, 2 name, 3 author, 4 bank, 5 desc, 6 use; 0 for no field word.
int searchFieldCode(std::string_view lowercasedWord);

// The tokens are those of splitSearchTokens. Terms are LIKE-escaped inside the literals, so no
// typed byte can end a literal or act as a wildcard unless asked for with '*' or '?' after '='.
std::string buildSearchCondition(const std::vector<std::string>& tokens);
std::string containsTermCondition(int code, std::string_view term);
std::string patternTermCondition(int code, std::string_view term);
// Matches the pattern in both Unicode normal forms when they differ.
std::string normalizedTermCondition(int code, std::string_view pattern);
std::string termCondition(int code, std::string_view pattern);

} // namespace AM_Presets
