// Number-to-text conversions shared by the log, the buffer printing and the display formatters.
// They write no terminating NUL and return the number of characters written.
#pragma once

#include <cstddef>
#include <cstdint>

namespace AM_STD {

// Longest texts the conversions below can produce, so callers can size stack buffers.
constexpr int kMaxMinimumDigits = 32; // larger minimum widths are clamped
constexpr int kMaxDecimals = 40;      // larger precisions are clamped; a double has ~17 digits anyway
constexpr int kIntTextSize = 1 + kMaxMinimumDigits;
constexpr int kDoubleTextSize = 1 + 10 + 1 + kMaxDecimals; // sign, integer digits, point, decimals
constexpr int kConversionTextSize = 64;                    // any one integer conversion below

// '-' for negative values, then the digits of the magnitude zero-padded to minimumDigits.
// destination must hold kIntTextSize characters.
int intToText(char* destination, std::int32_t value, int minimumDigits = 0);

// destination must hold 10 characters.
int uintToText(char* destination, std::uint32_t value);

// The framework's fixed-point form: NaN gives "NaN", magnitudes above 2^31-1 give "beyond",
// decimals > 0 round the last digit half-to-even on the exact remainder, decimals 0 truncate.
// destination must hold kDoubleTextSize characters.
int doubleToText(char* destination, double value, int decimals);

// One integer conversion of the framework's printf codes: d u x X c M m.
// destination must hold kConversionTextSize characters.
int integerConversionText(char* destination, char code, std::int32_t value);

// True for the codes that integerConversionText handles.
constexpr bool isIntegerCode(char code) {
    return code == 'd' || code == 'u' || code == 'x' || code == 'X' || code == 'c' || code == 'M' ||
           code == 'm';
}

// The precision of a "%." conversion. at points at the character after the '.'.
// On success decimals is set (clamped to kMaxDecimals) and next points after the 'f'.
// On a mismatch (no digits, a minus sign, or no 'f') next points at the character after the digits.
bool parsePrecision(const char* at, int& decimals, const char*& next);

} // namespace AM_STD
