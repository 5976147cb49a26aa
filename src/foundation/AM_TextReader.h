// Reads lines out of a NUL-terminated text in memory (which it does not own), optionally
// skipping leading blanks and // and /* */ comments.
#pragma once

#include <cstddef>
#include <cstdint>

class AM_TextReader {
public:
    AM_TextReader(const char* text, bool skipComments) : text(text), skipComments(skipComments) {}

    // Copies the next line into destination (destinationSize bytes, NUL included; longer lines are
    // read to their end but cut). Returns the characters stored plus 1, or 0 when the text is exhausted.
    int readLine(char* destination, std::size_t destinationSize);

    const char* text;
    std::int32_t position = 0;
    std::int32_t lineNumber = 0; // lines read so far, comment lines included
    bool skipComments;
};
