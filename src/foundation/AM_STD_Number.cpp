// Number-to-text conversions (integers, hexadecimal, fixed decimals) shared by the log, the buffer
// printing and the display formatters; no terminating NUL is written.
#include "foundation/AM_STD_Number.h"

#include <cmath>

namespace AM_STD {
namespace {

const char* const kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Digits come out lowest first and are then reversed. The do loop makes 0 print as "0", and 32
// bits never need more than the eight places of reversed.
int hexText(char* destination, std::uint32_t value, const char* digits) {
    char reversed[8];
    int n = 0;
    do {
        reversed[n++] = digits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (int i = 0; i < n; ++i)
        destination[i] = reversed[n - 1 - i];
    return n;
}

// Writes exactly width digits of value (leading zeros kept).
void fixedDigits(char* destination, std::uint32_t value, int width) {
    // Filled from the right, so 45 with width 3 gives "045". Value must be below 10^width, or its
    // leading digits are lost.
    for (int i = width - 1; i >= 0; --i) {
        destination[i] = static_cast<char>('0' + value % 10);
        value /= 10;
    }
}

} // namespace

int uintToText(char* destination, std::uint32_t value) {
    char reversed[10];
    int n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    for (int i = 0; i < n; ++i)
        destination[i] = reversed[n - 1 - i];
    return n;
}

int intToText(char* destination, std::int32_t value, int minimumDigits) {
    // The clamp keeps sign plus padding within kIntTextSize, whatever width the caller asks for.
    if (minimumDigits > kMaxMinimumDigits) minimumDigits = kMaxMinimumDigits;
    int n = 0;
    // The magnitude in unsigned arithmetic, so the most negative value gives 2147483648.
    std::uint32_t magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        destination[n++] = '-';
        magnitude = 0u - magnitude;
    }
    // The digits go to a side buffer first because their count decides the padding. The sign isn't
    // counted: -7 with minimumDigits 3 gives "-007".
    char digits[10];
    const int count = uintToText(digits, magnitude);
    for (int i = count; i < minimumDigits; ++i)
        destination[n++] = '0';
    for (int i = 0; i < count; ++i)
        destination[n++] = digits[i];
    return n;
}

int doubleToText(char* destination, double value, int decimals) {
    if (decimals > kMaxDecimals) decimals = kMaxDecimals;
    if (decimals < 0) decimals = 0;
    int n = 0;
    // NaN must be caught first: it fails every comparison below and would reach the cast to an
    // integer.
    if (std::isnan(value)) {
        destination[0] = 'N';
        destination[1] = 'a';
        destination[2] = 'N';
        return 3;
    }
    if (value < 0) {
        destination[n++] = '-';
        value = -value;
    }
    // Also catches infinity and keeps the cast to uint32_t in range. The sign is already written,
    // so large negative values give "-beyond".
    if (value > 2147483647.0) {
        const char* beyond = "beyond";
        for (int i = 0; beyond[i]; ++i)
            destination[n++] = beyond[i];
        return n;
    }
    const double integerPart = std::trunc(value);
    const int integerStart = n;
    n += uintToText(destination + n, static_cast<std::uint32_t>(integerPart));
    if (decimals == 0) return n;

    destination[n++] = '.';
    double remainder = value - integerPart;
    int remaining = decimals;
    // Decimals are made in chunks of up to seven digits, because each chunk must fit a uint32_t;
    // 10 decimals take a chunk of 7 and one of 3. What a chunk leaves over feeds the next, and the
    // last leftover decides the rounding.
    while (remaining > 0) {
        const int k = remaining < 7 ? remaining : 7;
        const double fraction = remainder * std::pow(10.0, k);
        const double chunk = std::trunc(fraction);
        fixedDigits(destination + n, static_cast<std::uint32_t>(chunk), k);
        n += k;
        remainder = fraction - chunk;
        remaining -= k;
    }
    // The remainder is now a fraction of the last printed digit. With 2 decimals 0.125 leaves 0.5
    // after an even 2 and stays "0.12", while 0.375 leaves 0.5 after an odd 7 and becomes "0.38".
    const bool lastOdd = ((destination[n - 1] - '0') & 1) != 0;
    if (remainder > 0.5 || (remainder == 0.5 && lastOdd)) {
        // The carry runs leftwards over nines and skips the point. Stopping at integerStart keeps
        // it off the minus sign.
        int i = n - 1;
        for (; i >= integerStart; --i) {
            if (destination[i] == '.') continue;
            if (destination[i] != '9') {
                ++destination[i];
                break;
            }
            destination[i] = '0';
        }
        // 9.996 with 2 decimals has become "0.00" here; shifting it right and putting '1' in front
        // gives "10.00". Only an integer part of all nines gets here, at most nine digits long, so
        // the result still fits ten integer digits.
        if (i < integerStart) { // carry out of the first digit
            for (int j = n; j > integerStart; --j)
                destination[j] = destination[j - 1];
            destination[integerStart] = '1';
            ++n;
        }
    }
    return n;
}

int integerConversionText(char* destination, char code, std::int32_t value) {
    switch (code) {
    case 'd':
        return intToText(destination, value);
    case 'u':
        return uintToText(destination, static_cast<std::uint32_t>(value));
    case 'x':
        return hexText(destination, static_cast<std::uint32_t>(value), "0123456789abcdef");
    case 'X':
        return hexText(destination, static_cast<std::uint32_t>(value), "0123456789ABCDEF");
    case 'c':
        destination[0] = static_cast<char>(value & 0xFF);
        return 1;
    case 'M':
    case 'm': {
        int n = 0;
        if (value < 0) {
            const char* na = code == 'M' ? "N/A" : "n/a";
            for (int i = 0; na[i]; ++i)
                destination[n++] = na[i];
            return n + intToText(destination + n, -1);
        }
        // Value is not negative here, so the remainder is a valid index. The octave is the plain
        // quotient: 60 gives "C5" and 61 gives "C#5".
        for (const char* name = kNoteNames[value % 12]; *name; ++name)
            destination[n++] = *name;
        return n + intToText(destination + n, value / 12);
    }
    default:
        return 0;
    }
}

// Sets next on both outcomes, since vsprint continues from there even after a mismatch; decimals
// is written only on success.
bool parsePrecision(const char* at, int& decimals, const char*& next) {
    const char* q = at;
    bool any = false;
    bool negative = false;
    if (*q == '-') {
        negative = true;
        any = true;
        ++q;
    }
    int value = 0;
    while (*q >= '0' && *q <= '9') {
        any = true;
        // Once value reaches kMaxDecimals further digits are read but not added, so a long digit
        // run can't overflow: value never exceeds 399 before the final clamp.
        if (value < kMaxDecimals) value = value * 10 + (*q - '0');
        ++q;
    }
    if (any && !negative && *q == 'f') {
        decimals = value < kMaxDecimals ? value : kMaxDecimals;
        next = q + 1;
        return true;
    }
    next = q;
    return false;
}

} // namespace AM_STD
