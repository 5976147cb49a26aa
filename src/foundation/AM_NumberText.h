// Number texts that mean the same whatever C locale the host process has set.
//
// Korvane runs inside a host that may have called setlocale(LC_ALL, "") for a user whose decimal
// separator is ','. The C library's strtod/strtof and the printf family follow that locale; every
// text this system writes or reads for its own files, scripts, displays and logs must not. These
// functions produce and accept exactly the texts their C library counterparts do in the "C" locale,
// built on std::to_chars/std::from_chars. They allocate nothing, take no lock and never throw, so
// the audio thread may call them.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string_view>

namespace AM_NumberText {

// Reads a decimal number at the start of text as strtod/strtof do in the "C" locale: an optional
// sign, digits with an optional '.', an optional exponent ("e" without digits is not part of it).
// No leading white space, hexadecimal, "inf" or "nan". A value beyond the type's range gives
// +-infinity, one too small gives +-0 (subnormals are kept), as the C library does.
// Returns the count of characters used; 0 (and value untouched) when text holds no number.
std::size_t parseDouble(std::string_view text, double& value);
std::size_t parseFloat(std::string_view text, float& value);

// snprintf/vsnprintf in the "C" locale: writes at most size-1 characters plus the terminator and
// returns the length the whole text would have (or -1 for a bad format, with an empty buffer).
// Floating conversions (f F e E g G a A with their flags, width and precision) are written with
// std::to_chars; the others go to the C library, which does not consult LC_NUMERIC for them.
// "%n" stores nothing; an "L" argument is formatted at double precision.
int format(char* buffer, std::size_t size, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 3, 4)))
#endif
    ;
int vformat(char* buffer, std::size_t size, const char* format, std::va_list args);

// fprintf in the "C" locale, for diagnostic lines on stdout/stderr. Returns the count written.
int print(std::FILE* stream, const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

} // namespace AM_NumberText
