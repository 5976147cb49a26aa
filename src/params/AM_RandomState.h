// The engine's fast random generator: two multiply-with-carry words. Used by parameter
// randomisation and the LFO's random waveform; not thread-safe (one user at a time).
#pragma once

#include <cstdint>
#include <cstring>

struct AM_RandomState {
    std::int32_t z = 5687865;
    std::int32_t w = 65107134;

    // Advances both words and returns the 32-bit combination.
    std::uint32_t next() {
        // Unsigned arithmetic wraps where the 32-bit products would overflow; >> on the signed
        // words is an arithmetic shift.
        z = static_cast<std::int32_t>(36969u * static_cast<std::uint32_t>(z & 65535) +
                                      static_cast<std::uint32_t>(z >> 16));
        w = static_cast<std::int32_t>(18000u * static_cast<std::uint32_t>(w & 65535) +
                                      static_cast<std::uint32_t>(w >> 16));
        return (static_cast<std::uint32_t>(z) << 16) + static_cast<std::uint32_t>(w);
    }
    // A number in [0, 1) from the 23 low bits of one draw.
    float nextUnit() {
        const std::uint32_t bits = (next() & 0x7FFFFFu) | 0x3F800000u;
        float f = 0.0f;
        std::memcpy(&f, &bits, sizeof f);
        return f - 1.0f;
    }
};
