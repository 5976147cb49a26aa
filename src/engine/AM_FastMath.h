// Fast single-precision helpers for inner loops: sine and cosine four at a time, decibels to gain.
#pragma once

#include <bit>
#include <cstdint>

namespace AM_math {

// Sine and cosine of *count angles (radians), four lanes at a time, by the Cephes sinf/cosf
// polynomials. Accurate to a few float ulps for |angle| up to about 8192. A count that is not a
// multiple of 4 is allowed; the last partial group is computed through a padded copy.
void sinCos4(float* sines, float* cosines, const float* angles, const int* count);

// 10^(x/20) in single precision, without a call of pow: 2^(x * 0.16562499) by splitting the exponent
// into an integer part n and a fraction f, a cubic for 2^f, and n added to the float's exponent field.
// Returns 0 below -120 dB. The scale 0.16562499 is a little under log2(10)/20 = 0.1660964, so
// the result is low by about 0.28 % of x in dB (0.34 dB at -120 dB), exactly 1 at 0 dB.
inline float fastDbToGain(float x) {
    if (x < -120.0f) return 0.0f;
    const float y = x * std::bit_cast<float>(0x3E299999u);
    // Adding 1.5 * 2^23 leaves round(y - 0.5) in the low mantissa bits: floor(y), give or take the
    // tie at whole numbers, where f = 1 and the cubic's 2.0 makes up for it.
    const float shifted = (y - 0.5f) + 12582912.0f;
    const int32_t n = std::bit_cast<int32_t>(shifted) - 0x4B400000;
    const float f = y - static_cast<float>(n);
    const float p = ((0.079440236f * f + 0.22449434f) * f + 0.69606566f) * f + 1.0f;
    return std::bit_cast<float>(std::bit_cast<uint32_t>(p) + (static_cast<uint32_t>(n) << 23));
}

} // namespace AM_math
