// Clears rendered rows of what must never reach a host: denormals, infinities and NaN (and -0).
#pragma once

#include <cstdint>
#include <cstring>

// Keeps a value whose biased exponent lies in 1..254, else gives 0. A select on the bits instead
// of a branch, so loops over it vectorise; the result is the same.
inline float AM_flushedValue(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const std::uint32_t exponent = (bits >> 23) & 0xFF;
    bits &= exponent - 1u < 254u ? 0xFFFFFFFFu : 0u; // exponent 0 wraps to above 254
    std::memcpy(&value, &bits, 4);
    return value;
}

// values: count floats, each flushed in place.
inline void AM_flushValues(float* values, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i)
        values[i] = AM_flushedValue(values[i]);
}

// values: groups x 4 floats.
inline void AM_flushNonFiniteAndDenormals(float* values, std::int32_t groups) {
    AM_flushValues(values, 4 * groups);
}
