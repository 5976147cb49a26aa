// Splitting a GUI script or preference line into its command word and name='value' attributes, and
// the table of attribute names readers ask for by row.
#include "gui/AM_ScriptLine.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_STD_Scan.h"

#include <cstring>

// Readers pass an index into this table, so the order is part of the interface and an inserted row
// shifts those after it. Matching goes by name alone; the row adds only how the value is
// converted: row 2, bounds, yields floats and row 5, layerMask, hex.
const AM_ScriptLine::AttributeRow AM_ScriptLine::kAttributes[kAttributeRows] = {
    {"type", kText},          {"name", kText},        {"bounds", kFloatList}, {"inset", kFloatList},
    {"parent", kText},        {"layerMask", kHex},    {"prototype", kText},   {"name", kText},
    {"path", kInteger},       {"type", kText},        {"filename", kText},    {"control", kText},
    {"name", kText},          {"id", kInteger},       {"value", kText},       {"graphic", kText},
    {"name", kText},          {"id", kInteger},       {"value", kText},       {"name", kText},
    {"id", kInteger},         {"value", kText},       {"name", kText},        {"rgba", kHex},
    {"location", kFloatList}, {"name", kText},        {"parent", kText},      {"rgba", kHex},
    {"location", kFloatList}, {"control", kText},     {"port", kText},        {"listento", kText},
    {"extport", kText},       {"control", kText},     {"port", kText},        {"module", kText},
    {"parameter", kText},     {"valuestring", kText}, {"filename", kText},    {"filename", kText},
    {"name", kText},          {"name", kText},        {"type", kText},        {"property", kText},
    {"id", kInteger},         {"value", kText},       {"name", kText},        {"graphic", kText},
    {"hotspot", kFloatList},  {"size", kFloatList},
};

// split appends at used and does not reset, so each new line needs this call first.
void AM_ScriptLine::reset() {
    std::memset(text_, 0, sizeof text_);
    std::memset(scratch, 0, sizeof scratch);
    std::memset(floatValues, 0, sizeof floatValues);
    std::memset(intValues, 0, sizeof intValues);
    std::memset(hexes, 0, sizeof hexes);
    for (const char*& s : starts)
        s = nullptr;
    starts[0] = text_;
    pairCount = 0;
    used = 0;
}

bool AM_ScriptLine::storeByte(char c) {
    if (used >= kTextSize - 1) return false; // the last byte is the closing NUL
    text_[used++] = c;
    return true;
}

// Leaves position behind the line end, ready for the next call; the LF of a CR LF pair then reads
// as an empty line. The line view name='A B' becomes the tokens view, name and A B, with pairCount
// 2.
void AM_ScriptLine::split(std::size_t& position, const char* text, std::size_t end) {
    if (!text) return;
    bool quoted = false;
    bool anyStored = false; // a character of the line has been stored
    bool tokenOpen = false; // the current token has characters and no NUL yet
    bool dropping = false;  // more than kMaxTokens tokens: the rest of the line is dropped
    bool warned = false;
    int tokens = 1; // starts[0] is always the text's start
    while (position < end) {
        const char c = text[position++];
        if (c == '\0' || c == '\n' || c == '\r') break;
        if (c == '/' && position < end && text[position] == '/') {
            while (position < end) {
                const char d = text[position++];
                if (d == '\0' || d == '\n' || d == '\r') break;
            }
            break;
        }
        // A block comment may span line ends and does not close a token: characters directly
        // before and after it join into one.
        if (c == '/' && position < end && text[position] == '*') {
            ++position;
            bool closed = false;
            while (position < end) {
                if (text[position] == '*' && position + 1 < end && text[position + 1] == '/') {
                    position += 2;
                    closed = true;
                    break;
                }
                ++position;
            }
            if (!closed) break; // the comment ran to the end of the text, which ends the line
            continue;
        }
        if (c == '\'') {
            quoted = !quoted;
            continue;
        }
        const bool separator = c == ' ' || c == '\t' || c == '=';
        if (separator && !anyStored) continue;
        if (separator && !quoted) {
            // Only the first separator of a run closes the token, so spaces around = add no empty
            // tokens.
            if (tokenOpen) {
                if (storeByte('\0')) tokenOpen = false;
            }
            continue;
        }
        if (!tokenOpen && anyStored) {
            // The first character of a new token.
            if (dropping) continue;
            // Keeps tokens within starts; with tokenOpen still false, each later character comes
            // back here and is dropped.
            if (tokens == kMaxTokens) {
                dropping = true;
                if (!warned) {
                    AM_printMessage(
                        "AM_ScriptLine::split: a line of more than %d tokens, the rest is dropped",
                        kMaxTokens);
                    warned = true;
                }
                continue;
            }
            if (used >= kTextSize - 1) continue;
            starts[tokens++] = text_ + used;
        }
        // Quoted separators are stored as spaces, so a tab between numbers still splits the list
        // in getAttribute.
        if (storeByte(separator ? ' ' : c)) {
            anyStored = true;
            tokenOpen = true;
        }
    }
    // storeByte keeps this index inside the array. An empty line and a lone command word both give
    // pairCount 0; token(0) tells them apart.
    text_[used] = '\0';
    pairCount = tokens - 1;
}

const char* AM_ScriptLine::token(int i) const {
    if (i < 0 || i > pairCount || !starts[i]) return "";
    return starts[i];
}

// The result points into text_ and holds until reset. Numbers land in the shared value arrays from
// index 0, so the next numeric call overwrites them; count says how many are current.
const char* AM_ScriptLine::getAttribute(int row, int& count) {
    count = 0;
    if (row < 0 || row >= kAttributeRows || pairCount <= 0) return nullptr;
    const AttributeRow& attribute = kAttributes[row];
    const char* value = nullptr;
    // Stops before the last token, so starts[i + 1] exists.
    for (int i = 0; i < pairCount; ++i)
        if (std::strcmp(starts[i], attribute.name) == 0) {
            value = starts[i + 1];
            break;
        }
    if (!value) return nullptr;
    count = 1;
    if (attribute.type == kText) return value;

    std::memset(scratch, 0, sizeof scratch);
    std::strncpy(scratch, value, sizeof scratch - 1);
    int n = 0;
    char* word = scratch;
    while (*word && n < kMaxValues) {
        while (*word == ' ')
            ++word;
        if (!*word) break;
        char* wordEnd = word;
        while (*wordEnd && *wordEnd != ' ')
            ++wordEnd;
        // Must be read before the NUL is written, or the end of the text would look like a gap and
        // word would step past it.
        const bool last = *wordEnd == '\0';
        *wordEnd = '\0';
        switch (attribute.type) {
        case kInteger:
            AM_STD::SScanf(word, "%d", &intValues[n]);
            break;
        case kUnsigned:
            AM_STD::SScanf(word, "%u", &intValues[n]);
            break;
        case kFloatList:
            AM_STD::SScanf(word, "%f", &floatValues[n]);
            break;
        case kHex:
            AM_STD::SScanf(word, "%x", &hexes[n]);
            break;
        default:
            break;
        }
        // Counts words, not successful conversions: '0 0 120 24' gives 4, and a value of blanks
        // alone gives 0 with a non-null result.
        ++n;
        if (last) break;
        word = wordEnd + 1;
    }
    count = n;
    return value;
}
