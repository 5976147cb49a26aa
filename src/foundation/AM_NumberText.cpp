// Locale-independent number texts: std::from_chars/std::to_chars behind strtod- and printf-style calls.
#include "foundation/AM_NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <limits>
#include <type_traits>

namespace AM_NumberText {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// For a number from_chars found out of range: whether it is too large (else too small). The
// decimal position of its first significant digit plus its exponent tells.
bool isTooLarge(std::string_view number) {
    // position places the number as 0.d... times ten to that power. "1e400" gives 1 + 400 = 401,
    // too large; "0.001e-400" gives -2 - 400 = -402, too small.
    std::size_t i = 0;
    long position = 0;
    while (i < number.size() && number[i] == '0')
        ++i;
    while (i < number.size() && isDigit(number[i]))
        ++i, ++position;
    if (i < number.size() && number[i] == '.') {
        ++i;
        // Zeros after the point shift the first significant digit only when no digit other than
        // zero stood before it; in "100.001" they mean nothing.
        if (position == 0) {
            while (i < number.size() && number[i] == '0')
                ++i, --position;
        }
        while (i < number.size() && isDigit(number[i]))
            ++i;
    }
    long exponent = 0;
    bool negative = false;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) negative = number[i++] == '-';
        // The exponent stops growing after seven digits, so a very long one cannot overflow the
        // long, yet the loop still walks over the remaining digits.
        for (; i < number.size() && isDigit(number[i]); ++i)
            if (exponent < 1000000) exponent = exponent * 10 + (number[i] - '0');
    }
    return position + (negative ? -exponent : exponent) > 0;
}

// Returns how many characters were used, sign included, or 0 with value left untouched when no
// number starts the text. Leading blanks are not skipped, so " 1" gives 0.
template <typename T> std::size_t parseNumber(std::string_view text, T& value) {
    std::size_t start = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        start = 1;
    }
    // from_chars would take a second sign, "inf" and "nan"; strtod's decimal form starts here.
    if (start >= text.size() || !(isDigit(text[start]) || text[start] == '.')) return 0;
    const char* first = text.data() + start;
    T v{};
    const auto result = std::from_chars(first, text.data() + text.size(), v, std::chars_format::general);
    // A point without digits, as in "." or ".x", passes the test above and is turned away here.
    if (result.ec == std::errc::invalid_argument) return 0;
    // from_chars leaves v alone when the number is out of range but still sets ptr past it, so the
    // choice between infinity and zero is made from that stretch of text. "1e400x" gives infinity
    // and 5 characters used.
    if (result.ec == std::errc::result_out_of_range)
        v = isTooLarge(std::string_view(first, static_cast<std::size_t>(result.ptr - first)))
                ? std::numeric_limits<T>::infinity()
                : T(0);
    // The sign is applied last, so "-0" and a negative number too small to hold both give -0.0.
    value = negative ? -v : v;
    return static_cast<std::size_t>(result.ptr - text.data());
}

// Where the text goes: a bounded buffer (counting what would not fit) or a stream.
struct Sink {
    char* buffer = nullptr;
    std::size_t size = 0;
    std::FILE* stream = nullptr;
    // Counts the whole text, including what did not fit, so it may pass size; vformat returns it
    // the way snprintf does.
    std::size_t length = 0;

    void put(const char* text, std::size_t n) {
        if (stream) {
            std::fwrite(text, 1, n, stream);
        } else if (buffer && length + 1 < size) {
            const std::size_t room = size - 1 - length;
            std::memcpy(buffer + length, text, n < room ? n : room);
        }
        length += n;
    }
    void fill(char c, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            put(&c, 1);
    }
    void finish() {
        // Text that was cut ends in the last byte: size 8 and length 9 put the zero at index 7.
        if (!stream && buffer && size > 0) buffer[length < size ? length : size - 1] = '\0';
    }
};

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#endif
// One conversion the C library writes the same in every locale (integers, characters, texts,
// pointers), straight into the sink.
template <typename T> void delegate(Sink& sink, const char* spec, T argument) {
    // snprintf ends its output with a zero, which the next put overwrites because length does not
    // count it. With no room left, the last branch only measures, so the total stays right.
    int n = 0;
    if (sink.stream) {
        n = std::fprintf(sink.stream, spec, argument);
    } else if (sink.buffer && sink.length < sink.size) {
        n = std::snprintf(sink.buffer + sink.length, sink.size - sink.length, spec, argument);
    } else {
        n = std::snprintf(nullptr, 0, spec, argument);
    }
    // A negative result reports an error and must not be added, since the cast would turn it into
    // a huge length.
    if (n > 0) sink.length += static_cast<std::size_t>(n);
}
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// One parsed conversion. Width 0 means no padding, while precision needs -1 for "none" because 0
// is a real request: "%.0f" differs from "%f", which uses 6.
struct Spec {
    bool left = false, plus = false, space = false, alternate = false, zero = false;
    int width = 0;
    int precision = -1; // -1: none given
    char length[3] = {};
    char conversion = 0;
};

// Beyond these precisions a double's exact expansion has only zeros left: they are appended
// instead of asking to_chars for them, which bounds the scratch buffer.
constexpr int kMaxFixedPrecision = 1100;
constexpr int kMaxDigitsPrecision = 800;
// The longest text is the largest double in fixed notation: 309 digits, a point and 1100 decimals
// make 1410 characters, which fits.
constexpr std::size_t kScratch = 1600;

// The number is written as text up to zerosAt, then zeros times '0', then the rest. For "%.805e"
// of 1.5 the text holds 800 decimals and the five missing zeros go in front of the 'e'.
struct Digits {
    char text[kScratch] = {};
    std::size_t n = 0;
    std::size_t zerosAt = 0; // where the appended zeros go
    std::size_t zeros = 0;

    void write(double v, std::chars_format kind, int precision) {
        const auto r = std::to_chars(text, text + sizeof text, v, kind, precision);
        n = r.ec == std::errc() ? static_cast<std::size_t>(r.ptr - text) : 0;
        // The zeros go at the end by default; notations with an exponent move this mark
        // afterwards.
        zerosAt = n;
    }
    std::size_t find(char c) const {
        const void* at = std::memchr(text, c, n);
        // A missing character yields n, the end of the text, which callers compare against and can
        // use as an insert position.
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - text) : n;
    }
    void insert(std::size_t at, char c) {
        if (n + 1 >= sizeof text) return;
        std::memmove(text + at + 1, text + at, n - at);
        text[at] = c;
        ++n;
        // The mark moves along even when it equals at, so appended zeros stay behind an inserted
        // point.
        if (zerosAt >= at) ++zerosAt;
    }
    // Fixed notation with precision digits after the point.
    void fixed(double v, int precision) {
        write(v, std::chars_format::fixed, precision < kMaxFixedPrecision ? precision : kMaxFixedPrecision);
        if (precision > kMaxFixedPrecision) zeros = static_cast<std::size_t>(precision - kMaxFixedPrecision);
    }
    // Scientific notation with precision digits after the point; the zeros go before the 'e'.
    void scientific(double v, int precision) {
        write(v, std::chars_format::scientific,
              precision < kMaxDigitsPrecision ? precision : kMaxDigitsPrecision);
        zerosAt = find('e');
        if (precision > kMaxDigitsPrecision)
            zeros = static_cast<std::size_t>(precision - kMaxDigitsPrecision);
    }
};

void putFloating(Sink& sink, const Spec& spec, double value) {
    // Setting this bit turns an ASCII capital into its small letter, so one switch serves both
    // cases and upper remembers which was asked for.
    const char lower = static_cast<char>(spec.conversion | 0x20);
    const bool upper = spec.conversion != lower;
    char sign = 0;
    // signbit also sees the sign of -0.0, which a comparison with 0 would miss. The digits are
    // then made from the magnitude and the sign is written separately.
    if (std::signbit(value))
        sign = '-';
    else if (spec.plus)
        sign = '+';
    else if (spec.space)
        sign = ' ';
    const double magnitude = std::fabs(value);

    Digits d;
    const char* prefix = "";
    const bool finite = std::isfinite(magnitude);
    if (!finite) {
        std::memcpy(d.text, std::isnan(magnitude) ? "nan" : "inf", 3);
        d.n = d.zerosAt = 3;
    } else {
        const int precision = spec.precision < 0 ? 6 : spec.precision;
        switch (lower) {
        case 'f':
            d.fixed(magnitude, precision);
            if (spec.alternate && precision == 0) d.insert(d.n, '.');
            break;
        case 'e':
            d.scientific(magnitude, precision);
            if (spec.alternate && precision == 0) d.insert(d.find('e'), '.');
            break;
        case 'g': {
            const int p = precision == 0 ? 1 : precision;
            if (!spec.alternate) {
                // General notation drops trailing zeros by itself, so a capped precision needs
                // none appended.
                d.write(magnitude, std::chars_format::general,
                        p < kMaxDigitsPrecision ? p : kMaxDigitsPrecision);
                break;
            }
            // "%#g" keeps its trailing zeros: the exponent of the value rounded to p digits picks
            // fixed or scientific notation, as the C library does.
            d.scientific(magnitude, p - 1);
            // The exponent has to come from the rounded text: 999.7 with p = 3 becomes "1.00e+03",
            // so exponent 3 is not below p and scientific notation is kept. For 0.5 with p = 6 the
            // exponent is -1, which gives fixed notation with 6 decimals, "0.500000".
            const std::size_t e = d.find('e');
            int exponent = 0;
            // from_chars accepts a minus but no plus, so a plus is stepped over.
            std::from_chars(d.text + e + 1 + (d.text[e + 1] == '+' ? 1 : 0), d.text + d.n, exponent);
            // Digits starts anew in both branches, because fixed and scientific set zeros only for
            // large precisions and would leave an older count standing.
            if (exponent < p && exponent >= -4)
                d = Digits{}, d.fixed(magnitude, p - 1 - exponent);
            else
                d = Digits{}, d.scientific(magnitude, p - 1);
            // In fixed notation there is no 'e' and end equals n. The '#' flag demands a point
            // even without decimals: "5" becomes "5." and "5e+10" becomes "5.e+10".
            const std::size_t end = d.find('e');
            if (d.find('.') == d.n && end == d.n)
                d.insert(d.n, '.');
            else if (end < d.n && std::memchr(d.text, '.', end) == nullptr)
                d.insert(end, '.');
            break;
        }
        default: // 'a'
            // to_chars writes hex digits without a prefix. Keeping it apart lets zero padding go
            // between prefix and digits: "%010a" of 1.0 gives "0x00001p+0".
            prefix = upper ? "0X" : "0x";
            // Without a precision the shortest hex text that is exact is wanted, so the default of
            // 6 is not used here.
            if (spec.precision < 0) {
                const auto r =
                    std::to_chars(d.text, d.text + sizeof d.text, magnitude, std::chars_format::hex);
                d.n = d.zerosAt = static_cast<std::size_t>(r.ptr - d.text);
            } else {
                const int p = precision < kMaxDigitsPrecision ? precision : kMaxDigitsPrecision;
                d.write(magnitude, std::chars_format::hex, p);
                d.zerosAt = d.find('p');
                if (precision > kMaxDigitsPrecision)
                    d.zeros = static_cast<std::size_t>(precision - kMaxDigitsPrecision);
            }
            if (spec.alternate && d.find('.') == d.n) d.insert(d.find('p'), '.');
            break;
        }
    }
    // This covers hex digits, the exponent letter and "inf" or "nan"; the prefix was already
    // chosen in the right case.
    if (upper)
        for (std::size_t i = 0; i < d.n; ++i)
            if (d.text[i] >= 'a' && d.text[i] <= 'z') d.text[i] = static_cast<char>(d.text[i] - 'a' + 'A');

    const std::size_t prefixLength = std::strlen(prefix);
    const std::size_t total = (sign ? 1 : 0) + prefixLength + d.n + d.zeros;
    const std::size_t pad = spec.width > 0 && static_cast<std::size_t>(spec.width) > total
                                ? static_cast<std::size_t>(spec.width) - total
                                : 0;
    // A '-' flag overrides '0', and infinities and NaNs are padded with blanks. Zeros go after the
    // sign: "%08.2f" of -3.14159 gives "-0003.14".
    const bool zeroPad = spec.zero && !spec.left && finite;
    if (!spec.left && !zeroPad) sink.fill(' ', pad);
    if (sign) sink.put(&sign, 1);
    sink.put(prefix, prefixLength);
    if (zeroPad) sink.fill('0', pad);
    sink.put(d.text, d.zerosAt);
    sink.fill('0', d.zeros);
    sink.put(d.text + d.zerosAt, d.n - d.zerosAt);
    if (spec.left) sink.fill(' ', pad);
}

// Moves p past all the digits but keeps only the first nine significant ones, so the result fits
// an int. No digits give 0, which is what "%.f" means.
int readNumber(const char*& p) {
    int n = 0;
    for (; isDigit(*p); ++p)
        if (n < 100000000) n = n * 10 + (*p - '0');
    return n;
}

// The conversion again as printf text, with '*' replaced by the values taken; the grouping flag is left
// out, since the "C" locale groups nothing.
void rebuild(const Spec& spec, char* out, std::size_t size) {
    // The longest result, five flags, two ten-digit numbers, the point, two length letters, '%'
    // and the conversion, is 30 characters, well within run's 64-byte buffer. With '*' already
    // resolved, delegate has a single argument to pass.
    std::snprintf(out, size, "%%%s%s%s%s%s", spec.left ? "-" : "", spec.plus ? "+" : "",
                  spec.space ? " " : "", spec.alternate ? "#" : "", spec.zero ? "0" : "");
    std::size_t n = std::strlen(out);
    if (spec.width > 0) n += static_cast<std::size_t>(std::snprintf(out + n, size - n, "%d", spec.width));
    if (spec.precision >= 0)
        n += static_cast<std::size_t>(std::snprintf(out + n, size - n, ".%d", spec.precision));
    std::snprintf(out + n, size - n, "%s%c", spec.length, spec.conversion);
}

// Walks the format once and takes the arguments in order: width, precision, then the value. Each
// must be fetched with the type that was passed, or the ones after it would be misread.
void run(Sink& sink, const char* format, std::va_list args) {
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            const char* next = std::strchr(p, '%');
            const std::size_t n = next ? static_cast<std::size_t>(next - p) : std::strlen(p);
            sink.put(p, n);
            p += n;
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            sink.put(p++, 1);
            continue;
        }
        Spec spec;
        // Flags may come in any order and repeat; the grouping flag is stepped over without being
        // recorded.
        for (;; ++p) {
            if (*p == '-')
                spec.left = true;
            else if (*p == '+')
                spec.plus = true;
            else if (*p == ' ')
                spec.space = true;
            else if (*p == '#')
                spec.alternate = true;
            else if (*p == '0')
                spec.zero = true;
            else if (*p != '\'')
                break;
        }
        if (*p == '*') {
            ++p;
            spec.width = va_arg(args, int);
            // A negative width from an argument means left alignment with its absolute value. The
            // smallest int has no positive counterpart, so it becomes 0.
            if (spec.width < 0) {
                spec.left = true;
                spec.width = spec.width == std::numeric_limits<int>::min() ? 0 : -spec.width;
            }
        } else {
            spec.width = readNumber(p);
        }
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                ++p;
                const int precision = va_arg(args, int);
                spec.precision = precision < 0 ? -1 : precision;
            } else {
                spec.precision = readNumber(p);
            }
        }
        std::size_t l = 0;
        // strchr also finds the terminating zero, so *p is tested first to keep the loop from
        // running past the end of the format.
        while (l < 2 && *p && std::strchr("hljztLq", *p))
            spec.length[l++] = *p++;
        spec.conversion = *p;
        if (!spec.conversion || !std::strchr("diouxXcspnmfFeEgGaA", spec.conversion)) {
            // p stays on the character that did not match, so the loop goes on from there: "%y"
            // writes "%" and then "y". A format ending in "%5" writes "%5" and stops.
            sink.put(start, static_cast<std::size_t>(p - start)); // not a conversion: as written
            continue;
        }
        ++p;
        const std::string_view length(spec.length);
        char text[64];
        rebuild(spec, text, sizeof text);
        switch (spec.conversion) {
        case 'f':
        case 'F':
        case 'e':
        case 'E':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            putFloating(sink, spec,
                        length == "L" ? static_cast<double>(va_arg(args, long double))
                                      : va_arg(args, double));
            break;
        case 'd':
        case 'i':
            // "h" and "hh" fall through to int, because such arguments are promoted when passed;
            // the rebuilt text keeps the letters, so the C library narrows the value, and 300 with
            // "%hhd" prints 44.
            if (length == "l")
                delegate(sink, text, va_arg(args, long));
            else if (length == "ll" || length == "q")
                delegate(sink, text, va_arg(args, long long));
            else if (length == "j")
                delegate(sink, text, va_arg(args, std::intmax_t));
            else if (length == "z")
                delegate(sink, text, va_arg(args, std::make_signed_t<std::size_t>));
            else if (length == "t")
                delegate(sink, text, va_arg(args, std::ptrdiff_t));
            else
                delegate(sink, text, va_arg(args, int));
            break;
        case 'o':
        case 'u':
        case 'x':
        case 'X':
            if (length == "l")
                delegate(sink, text, va_arg(args, unsigned long));
            else if (length == "ll" || length == "q")
                delegate(sink, text, va_arg(args, unsigned long long));
            else if (length == "j")
                delegate(sink, text, va_arg(args, std::uintmax_t));
            else if (length == "z")
                delegate(sink, text, va_arg(args, std::size_t));
            else if (length == "t")
                delegate(sink, text, va_arg(args, std::make_unsigned_t<std::ptrdiff_t>));
            else
                delegate(sink, text, va_arg(args, unsigned int));
            break;
        case 'c':
            if (length == "l")
                delegate(sink, text, va_arg(args, std::wint_t));
            else
                delegate(sink, text, va_arg(args, int));
            break;
        case 's':
            if (length == "l")
                delegate(sink, text, va_arg(args, const wchar_t*));
            else
                delegate(sink, text, va_arg(args, const char*));
            break;
        case 'p':
            delegate(sink, text, va_arg(args, void*));
            break;
        // The argument is still taken, so that the conversions after it get theirs.
        case 'n':
            (void)va_arg(args, void*); // stores nothing
            break;
        default: // 'm' takes no argument
            delegate(sink, text, 0);
            break;
        }
    }
}

} // namespace

std::size_t parseDouble(std::string_view text, double& value) {
    return parseNumber(text, value);
}
std::size_t parseFloat(std::string_view text, float& value) {
    return parseNumber(text, value);
}

int vformat(char* buffer, std::size_t size, const char* format, std::va_list args) {
    Sink sink;
    sink.buffer = buffer;
    sink.size = size;
    // A missing format still leaves an empty, terminated text in a usable buffer.
    if (!format) {
        sink.finish();
        return -1;
    }
    // run consumes the list it is given, so it works on a copy and the caller's own list stays
    // where it was.
    std::va_list copy;
    va_copy(copy, args);
    run(sink, format, copy);
    va_end(copy);
    sink.finish();
    // A length beyond int cannot be returned and is reported as -1, although the text that fitted
    // is in the buffer.
    return sink.length > static_cast<std::size_t>(std::numeric_limits<int>::max())
               ? -1
               : static_cast<int>(sink.length);
}

int format(char* buffer, std::size_t size, const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    const int n = vformat(buffer, size, format, args);
    va_end(args);
    return n;
}

int print(std::FILE* stream, const char* format, ...) {
    if (!stream || !format) return -1;
    Sink sink;
    sink.stream = stream;
    std::va_list args;
    va_start(args, format);
    // A stream needs no terminator, so finish is not called here.
    run(sink, format, args);
    va_end(args);
    return sink.length > static_cast<std::size_t>(std::numeric_limits<int>::max())
               ? -1
               : static_cast<int>(sink.length);
}

} // namespace AM_NumberText
