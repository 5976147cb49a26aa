// GUI script lines on arbitrary bytes, split as the script interpreter splits a whole layout file:
// every call moves forward, the tokens stay within the line's text and limits, and every attribute
// row answers within its arrays.
#include "gui/AM_ScriptLine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    static AM_ScriptLine line;
    std::size_t position = 0;
    while (position < size) {
        const std::size_t before = position;
        line.reset();
        line.split(position, text, size);
        if (position <= before || position > size) std::abort();
        const int tokens = line.getTokenCount();
        if (tokens < 1 || tokens > AM_ScriptLine::kMaxTokens) std::abort();
        std::size_t total = 0;
        for (int i = 0; i < tokens; ++i)
            total += std::strlen(line.token(i)) + 1;
        if (total > AM_ScriptLine::kTextSize) std::abort();
        for (int row = 0; row < AM_ScriptLine::kAttributeRows; ++row) {
            int count = -1;
            const char* value = line.getAttribute(row, count);
            if (count < 0 || count > AM_ScriptLine::kMaxValues) std::abort();
            if (!value && count != 0) std::abort();
        }
    }
    return 0;
}
