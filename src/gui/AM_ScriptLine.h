// The tokenizer of GUI script and preference lines (a command word and name='value' attributes)
// and the process-wide table of the attributes readers ask for by row.
//
// Script files are outside data: every byte is bounded by the caller's end index, the token text
// by its 1024 bytes and the token list by its 32 entries; overlong lines are cut, never overrun.
#pragma once

#include <cstddef>
#include <cstdint>

class AM_ScriptLine {
public:
    static constexpr std::size_t kTextSize = 1024;
    static constexpr std::size_t kScratchSize = 128;
    static constexpr int kMaxValues = 16;
    static constexpr int kMaxTokens = 32;

    enum AttributeType : int32_t { kInteger = 0, kUnsigned = 1, kFloatList = 2, kText = 3, kHex = 4 };
    struct AttributeRow {
        char name[36];
        int32_t type;
    };
    static constexpr int kAttributeRows = 50;
    // The rows, grouped by the command whose reader uses them (CONTROL 0-6, GRAPHIC 7-10,
    // PROPERTY 11-14, GR_PROPERTY 15-18, V_PROPERTY 16-18, COLOUR 22-24, COL_ELEMENT 25-28,
    // LISTENER 29-32, PARAMETER 33-37, INCLUDE 38, ALTERNATIVE 39-40, THEME 41, DEFAULT 42-45,
    // CURSOR 46-49).
    static const AttributeRow kAttributes[kAttributeRows];

    AM_ScriptLine() { reset(); }

    // Empties the tokens and zeroes the numbers.
    void reset();
    // Tokenizes one line of text[position .. end) and leaves position behind what it consumed:
    // up to and including the line end (NUL, LF or CR), or end. Blank, tab and '=' separate
    // tokens (inside single quotes they are kept as a blank); quotes are dropped; "//" skips to
    // the line end, "/* */" may span lines. Tokens beyond 32 and bytes beyond 1023 are dropped
    // (a line with too many tokens is logged). Call reset first.
    void split(std::size_t& position, const char* text, std::size_t end);

    // The value of the row's attribute (the token after the first token equal to the row's name),
    // or nullptr; count is 1 for a text, the number of words read for a numeric row (their
    // numbers in floats(), integers() or hexValues()), 0 when absent.
    const char* getAttribute(int row, int& count);

    int getPairCount() const { return pairCount; }
    int getTokenCount() const { return pairCount + 1; }
    // The i-th token, "" outside 0 .. getTokenCount() - 1.
    const char* token(int i) const;
    const float* floats() const { return floatValues; }
    const int32_t* integers() const { return intValues; }
    const uint32_t* hexValues() const { return hexes; }

private:
    bool storeByte(char c);

    char text_[kTextSize];
    char scratch[kScratchSize];
    float floatValues[kMaxValues];
    int32_t intValues[kMaxValues];
    uint32_t hexes[kMaxValues];
    int pairCount = 0;
    const char* starts[kMaxTokens];
    std::size_t used = 0; // bytes of text_ written, the final NUL not counted
};
