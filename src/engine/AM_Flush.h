// Clears rendered rows of what must never reach a host: denormals, infinities and NaN (and -0).
#pragma once

#include <cstdint>
#include <cstring>

// values: groups x 4 floats. Keeps a value whose biased exponent lies in 1..254, else writes 0.
// A select on the bits instead of a branch, so the loop vectorises; the result is the same.
inline void AM_flushNonFiniteAndDenormals(float* values, std::int32_t groups) {
    for (std::int32_t i = 0; i < 4 * groups; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        const std::uint32_t exponent = (bits >> 23) & 0xFF;
        bits &= exponent - 1u < 254u ? 0xFFFFFFFFu : 0u; // exponent 0 wraps to above 254
        std::memcpy(&values[i], &bits, 4);
    }
}
