// Bounded formatting of messages that embed user text (file names, script values) into the fixed
// text buffers of the script and wavetable code. The result is always NUL-terminated and cut to fit.
#pragma once

#include <cstddef>

namespace AM_Script {

// printf-style into buffer[0 .. size-1]; returns the length written (without the NUL).
// A null buffer or size 0 writes nothing and returns 0. Text arguments must not be null.
int boundedPrint(char* buffer, std::size_t size, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;

// Copies at most size-1 characters of text and terminates; a null text gives an empty buffer.
void boundedCopy(char* buffer, std::size_t size, const char* text);

} // namespace AM_Script
