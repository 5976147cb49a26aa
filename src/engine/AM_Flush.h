// Clears rendered rows of what must never reach a host: denormals, infinities and NaN (and -0).
#pragma once

#include <cstdint>
#include <cstring>

// values: groups x 4 floats. Keeps a value whose biased exponent lies in 1..254, else writes 0.
inline void AM_flushNonFiniteAndDenormals(float* values, std::int32_t groups) {
    for (std::int32_t i = 0; i < 4 * groups; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        const std::uint32_t exponent = (bits >> 23) & 0xFF;
        if (exponent == 0 || exponent == 0xFF) values[i] = 0.0f;
    }
}
