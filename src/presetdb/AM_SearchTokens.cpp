// The search text tokenizer.
#include "presetdb/AM_SearchTokens.h"

namespace AM_Presets {

// Reads the text once, byte by byte, collecting a word and pushing it when a separator ends it.
// Three flags steer the scan: inside a word, inside quotes, or just behind a field token that
// still waits for its value. Bytes between quotes bypass the switch, so blanks, parentheses and
// colons there are plain text. For example, author:"J Smith" OR pad gives author:, "J Smith", OR
// and pad.
std::vector<std::string> splitSearchTokens(std::string_view text) {
    std::vector<std::string> tokens;
    std::string word;
    bool inWord = false;
    bool inQuotes = false;
    bool afterField = false;
    int depth = 0;

    const auto endWord = [&] {
        if (!word.empty()) tokens.push_back(word);
        word.clear();
        inWord = false;
    };

    for (char c : text) {
        if (inQuotes && c != '"') {
            word += c;
            continue;
        }
        switch (c) {
        case ' ':
            if (inWord) {
                endWord();
            } else if (afterField) {
                // "author: Smith": the blank detaches the value, so the field is dropped.
                tokens.pop_back();
                afterField = false;
            }
            break;
        case '"':
            if (inQuotes) {
                word += c;
                endWord();
                inQuotes = false;
            } else {
                // A quote that opens inside a word ends that word first: ab"cd" gives ab and "cd".
                if (inWord) endWord();
                word.assign(1, '"');
                inQuotes = true;
                inWord = true;
                afterField = false;
            }
            break;
        case '(':
        case ')':
            if (inWord) {
                endWord();
            } else if (afterField) {
                return {};
            }
            tokens.emplace_back(1, c);
            depth += c == '(' ? 1 : -1;
            word.clear();
            break;
        case ':':
        case '=':
            word += c;
            if (afterField) return {};
            tokens.push_back(word);
            word.clear();
            inWord = false;
            afterField = true;
            break;
        default:
            word += c;
            inWord = true;
            afterField = false;
        }
    }
    if (!word.empty()) tokens.push_back(word);
    // A field at the very end has no value and is dropped: "pad name:" leaves pad.
    if (afterField && !tokens.empty()) tokens.pop_back();
    if (depth != 0) return {};
    return tokens;
}

} // namespace AM_Presets
