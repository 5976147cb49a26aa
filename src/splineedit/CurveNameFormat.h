// The short name of a curve parameter, printed from a module descriptor's curveNameFormat. The format
// arrives in a data block from outside, so it never reaches printf: it may hold exactly one "%d" and
// no other '%', and the name is built by hand into a bounded buffer.
#pragma once

#include <cstddef>

namespace CurveNameFormat {

// Whether the format (at most width bytes, ended by its NUL or the width) holds exactly one "%d"
// and no other '%'.
bool isValid(const char* format, std::size_t width);

// Writes the format with its "%d" replaced by number into out (size bytes, NUL included). False,
// with out empty, for an invalid format or a name that does not fit.
bool build(const char* format, std::size_t width, int number, char* out, std::size_t size);

} // namespace CurveNameFormat
