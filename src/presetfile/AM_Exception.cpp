// The out-of-line destructors of the chunk and NKS file exceptions, and the printf-style formatting
// of their error texts.
#include "presetfile/AM_Exception.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

AM_Exception::~AM_Exception() = default;
ValueTypeException::~ValueTypeException() = default;
ValueNotSetException::~ValueNotSetException() = default;
IndexOutOfBoundsException::~IndexOutOfBoundsException() = default;
NotStandardConformException::~NotStandardConformException() = default;
FormatException::~FormatException() = default;
NullPointerException::~NullPointerException() = default;

std::string AM_formatChunkError(const char* format, ...) {
    if (!format) return {};
    // An encoding error repeats at any size: stop doubling well before memory runs short.
    constexpr std::size_t kGiveUp = 1u << 20;
    std::string buffer(std::strlen(format) * 2 + 50, '\0');
    for (;;) {
        va_list args;
        va_start(args, format);
        const int needed = std::vsnprintf(buffer.data(), buffer.size(), format, args);
        va_end(args);
        if (needed < 0) {
            if (buffer.size() >= kGiveUp) return format;
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (static_cast<std::size_t>(needed) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(needed));
            return buffer;
        }
        buffer.resize(static_cast<std::size_t>(needed) + 1);
    }
}
