// A curve parameter's short name from a descriptor's format: the check for exactly one "%d" and the
// name built by hand into a bounded buffer, never through printf.
#include "splineedit/CurveNameFormat.h"

#include <cstring>

namespace CurveNameFormat {

bool isValid(const char* format, std::size_t width) {
    if (!format) return false;
    const std::size_t n = strnlen(format, width);
    int conversions = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (format[i] != '%') continue;
        if (i + 1 >= n || format[i + 1] != 'd') return false;
        ++conversions;
        ++i;
    }
    return conversions == 1;
}

bool build(const char* format, std::size_t width, int number, char* out, std::size_t size) {
    if (!out || size == 0) return false;
    out[0] = '\0';
    if (!isValid(format, width)) return false;
    // The digits, least significant first; the magnitude as unsigned so INT_MIN has one.
    char digits[12];
    int count = 0;
    unsigned magnitude = number < 0 ? 0u - static_cast<unsigned>(number) : static_cast<unsigned>(number);
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0u);
    if (number < 0) digits[count++] = '-';

    const std::size_t n = strnlen(format, width);
    std::size_t at = 0;
    auto put = [&](char c) {
        if (at + 1 >= size) return false;
        out[at++] = c;
        return true;
    };
    for (std::size_t i = 0; i < n; ++i) {
        bool fits = true;
        if (format[i] == '%') {
            for (int k = count - 1; k >= 0 && fits; --k)
                fits = put(digits[k]);
            ++i;
        } else {
            fits = put(format[i]);
        }
        if (!fits) {
            out[0] = '\0';
            return false;
        }
    }
    out[at] = '\0';
    return true;
}

} // namespace CurveNameFormat
