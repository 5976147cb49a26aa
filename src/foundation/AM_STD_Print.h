// The framework's printing into caller buffers, with the conversion codes of the log
// (%d %u %x %X %c %s %S %f %.Nf %M %m %%). Every call takes the size of the destination:
// the text is cut to fit and always NUL-terminated, so a text from a file or a host can never
// write past the buffer. Overloads for character arrays take the size from the array.
#pragma once

#include "foundation/AM_ArgList.h"

#include <cstddef>
#include <type_traits>

namespace AM_STD {

// Formats into target (targetSize bytes including the NUL). Returns the characters written,
// NUL not counted. A null target or format logs one line and returns 0; a size of 0 writes nothing.
int vsprint(char* target, std::size_t targetSize, const char* format, AM_ArgList& list);

template <typename... Args>
int sprintv(char* target, std::size_t targetSize, const char* format, const Args&... args) {
    AM_ArgList list;
    AM_ArgList::collect(list, format, false, args...);
    return vsprint(target, targetSize, format, list);
}

template <std::size_t N, typename Format, typename... Args>
requires(!std::is_integral_v<Format> && std::is_convertible_v<const Format&, const char*>) int sprintv(
    char (&target)[N], const Format& format, const Args&... args) {
    return sprintv(&target[0], N, static_cast<const char*>(format), args...);
}

template <typename... Args>
int sprint(char* target, std::size_t targetSize, const char* format, const Args&... args) {
    return sprintv(target, targetSize, format, args...);
}

template <std::size_t N, typename Format, typename... Args>
requires(!std::is_integral_v<Format> && std::is_convertible_v<const Format&, const char*>) int sprint(
    char (&target)[N], const Format& format, const Args&... args) {
    return sprintv(&target[0], N, static_cast<const char*>(format), args...);
}

} // namespace AM_STD
