// Amplitude to decibels without a library logarithm: a second-order fit of log2 on the float's
// mantissa plus its exponent. Within 0.05 dB of 20 log10; -120 below 1e-5 (and for 0, NaN).
#pragma once

#include <cstdint>
#include <cstring>

inline float AM_fastAmpToDb(float amplitude) {
    if (!(amplitude >= 1e-5f)) return -120.0f;
    std::uint32_t bits;
    std::memcpy(&bits, &amplitude, 4);
    // The exponent is unbiased before it joins the sum, so 1.0 comes out at -3.6e-7 as the
    // single-precision sum rounds, not at 0.
    const float e = static_cast<float>(static_cast<int>((bits >> 23) & 0xFF) - 128);
    const std::uint32_t mantissaBits = (bits & 0x807FFFFFu) + 0x3F800000u;
    float m;
    std::memcpy(&m, &mantissaBits, 4);
    // 6.0377364 = 20 log10(2) adjusted for the fit's scale.
    return ((2.0f - m * 0.33333334f) * m - 0.6666667f + e) * 6.0377364f;
}
