// Reading lines out of a text in memory, optionally skipping leading blanks and // and /* */ comments.
#include "foundation/AM_TextReader.h"

int AM_TextReader::readLine(char* destination, std::size_t destinationSize) {
    if (!text) return 0;
    // Runs before the end test, so a text with only blanks left counts as exhausted and not as one
    // more empty line.
    if (skipComments)
        while (text[position] == ' ' || text[position] == '\t')
            ++position;
    if (text[position] == 0) return 0;

    // One byte is kept for the NUL. With size 0 nothing is written, yet the line is still
    // consumed.
    const std::size_t capacity = destinationSize > 0 ? destinationSize - 1 : 0;
    std::size_t stored = 0;
    while (true) {
        const char c = text[position];
        if (c == 0 || c == '\n' || c == '\r') break;
        if (skipComments && c == '/' && text[position + 1] == '/') {
            while (text[position] && text[position] != '\n' && text[position] != '\r')
                ++position;
            break;
        }
        if (skipComments && c == '/' && text[position + 1] == '*') {
            // The search starts one character after the "/*", so "/**/" does not end here.
            position += 2;
            // Keeps the position from stepping past the NUL when the text ends right after the
            // opening marks.
            if (text[position]) {
                if (text[position] == '\n') ++lineNumber;
                ++position;
            }
            while (text[position] && !(text[position] == '*' && text[position + 1] == '/')) {
                if (text[position] == '\n') ++lineNumber;
                ++position;
            }
            if (text[position]) position += 2;
            break;
        }
        if (stored < capacity) destination[stored++] = c;
        ++position;
    }
    ++lineNumber;
    if (text[position] == '\n' || text[position] == '\r') ++position;
    if (destinationSize > 0) destination[stored] = 0;
    // The added 1 tells an empty line (1) from the end of the text (0).
    return static_cast<int>(stored) + 1;
}
