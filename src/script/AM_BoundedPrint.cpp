// Bounded formatting into fixed buffers.
#include "script/AM_BoundedPrint.h"

#include "foundation/AM_NumberText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace AM_Script {

int boundedPrint(char* buffer, std::size_t size, const char* format, ...) {
    if (!buffer || size == 0) return 0;
    va_list args;
    va_start(args, format);
    const int n = AM_NumberText::vformat(buffer, size, format, args);
    va_end(args);
    // A negative result becomes an empty string of length 0.
    if (n < 0) {
        buffer[0] = 0;
        return 0;
    }
    // A length that did not fit is reported as what the buffer holds: n = 12 with size 8 returns
    // 7.
    return static_cast<std::size_t>(n) >= size ? static_cast<int>(size - 1) : n;
}

void boundedCopy(char* buffer, std::size_t size, const char* text) {
    if (!buffer || size == 0) return;
    std::size_t n = 0;
    if (text) {
        // n + 1 keeps one place for the NUL: size 4 copies at most 3 characters.
        while (n + 1 < size && text[n])
            ++n;
        std::memcpy(buffer, text, n);
    }
    buffer[n] = 0;
}

} // namespace AM_Script
