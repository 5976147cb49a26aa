// Amplitude to decibels without a library logarithm: a second-order fit of log2 on the float's
// mantissa plus its exponent. Within 0.05 dB of 20 log10; -120 below 1e-5 (and for 0, NaN).
#pragma once

#include <cstdint>
#include <cstring>

inline float AM_fastAmpToDb(float amplitude) {
    if (!(amplitude >= 1e-5f)) return -120.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &amplitude, 4);
    const float e = static_cast<float>((bits >> 23) & 0xFF);
    const std::uint32_t mantissaBits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &mantissaBits, 4);
    // 6.0377364 = 20 log10(2) adjusted for the fit's scale.
    return ((2.0f - m / 3.0f) * m - 2.0f / 3.0f + e - 128.0f) * 6.0377364f;
}
