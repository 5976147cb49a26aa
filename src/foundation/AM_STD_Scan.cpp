// Reading values out of texts: a scanf-like walk over the format, with ',' and '.' both taken as the
// decimal separator, and the reading of a float at the start of a text.
#include "foundation/AM_STD_Scan.h"

#include "foundation/AM_Log.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace AM_STD {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Exact powers of ten; beyond them the power function.
double powerOfTen(int n) {
    static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    if (n < static_cast<int>(sizeof kPowers / sizeof kPowers[0])) return kPowers[n];
    return std::pow(10.0, n);
}

} // namespace

int scanDouble(const char* text, float* target) {
    const char* p = text;
    double sign = 1.0;
    if (*p == '-') {
        sign = -1.0;
        ++p;
    }
    double value = 0.0;
    while (*p >= '0' && *p <= '9')
        value = value * 10.0 + (*p++ - '0');
    if ((*p == ',' || *p == '.') && p[1] >= '0' && p[1] <= '9') {
        ++p;
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            value = value * 10.0 + (*p++ - '0');
            ++digits;
        }
        value /= powerOfTen(digits);
    }
    if (target) *target = static_cast<float>(sign * value);
    return static_cast<int>(p - text);
}

int vsscan(const char* text, const char* format, AM_ArgList& list, const std::size_t* sizes) {
    if (!text || !format) return 0;
    const char* const start = text;
    while (isBlank(*format))
        ++format;
    while (isBlank(*text))
        ++text;
    int assigned = 0;

    // The next target and, for %s, the size of its buffer.
    auto nextTarget = [&](std::size_t& size) {
        const int index = list.readIndex;
        void* target = list.getNextPtr();
        size = sizes && index >= 0 ? sizes[index] : 0;
        return target;
    };
    // The end of a %s or %S field: the format character after the code, or the end of the text.
    auto fieldEnd = [&](char delimiter) {
        const char* end = text;
        while (*end && (delimiter == 0 || *end != delimiter))
            ++end;
        return end;
    };

    while (*format && *text) {
        if (*format != '%') {
            ++text; // literals are not compared: each one skips one character
            ++format;
            continue;
        }
        while (isBlank(*text))
            ++text;
        const char code = format[1];
        if (code == 0) return assigned;
        std::size_t size = 0;
        switch (code) {
        case 'd':
        case 'u': {
            void* target = nextTarget(size);
            if (!target) break;
            bool negative = false;
            bool any = false;
            if (code == 'd' && *text == '-') {
                negative = true;
                any = true;
                ++text;
            }
            std::uint32_t value = 0; // wraps instead of overflowing on very long digit runs
            while (*text >= '0' && *text <= '9') {
                value = value * 10u + static_cast<std::uint32_t>(*text++ - '0');
                any = true;
            }
            if (any) {
                if (code == 'd')
                    *static_cast<std::int32_t*>(target) =
                        static_cast<std::int32_t>(negative ? 0u - value : value);
                else
                    *static_cast<std::uint32_t*>(target) = value;
            }
            ++assigned;
            break;
        }
        case 'x':
        case 'X': {
            void* target = nextTarget(size);
            if (!target) break;
            bool any = false;
            std::uint32_t value = 0;
            for (int digit; (digit = hexDigit(*text)) >= 0; ++text) {
                value = (value << 4) | static_cast<std::uint32_t>(digit);
                any = true;
            }
            if (any) *static_cast<std::uint32_t*>(target) = value;
            ++assigned;
            break;
        }
        case 'f': {
            void* target = nextTarget(size);
            if (!target) break;
            text += scanDouble(text, static_cast<float*>(target));
            ++assigned;
            break;
        }
        case 'c': {
            void* target = nextTarget(size);
            if (!target) break;
            *static_cast<char*>(target) = *text;
            ++assigned;
            break;
        }
        case 's': {
            void* target = nextTarget(size);
            if (!target) break;
            const char* end = fieldEnd(format[2]);
            if (size == 0) {
                // A target without a size cannot be written safely: the field is read past, not stored.
                AM_printMessage("ERROR[AM_STD::SScanf] %%s target without size");
                text = end;
                break;
            }
            std::size_t n = static_cast<std::size_t>(end - text);
            if (n > size - 1) n = size - 1;
            std::memcpy(target, text, n);
            static_cast<char*>(target)[n] = 0;
            text = end;
            ++assigned;
            break;
        }
        case 'S':
            AM_printMessage("percent-S not supported in SScanf!");
            nextTarget(size);
            text = fieldEnd(format[2]);
            break;
        default:
            if (text > start) --text;
            break;
        }
        if (!*text) return assigned;
        format += 2;
    }
    return assigned;
}

} // namespace AM_STD
