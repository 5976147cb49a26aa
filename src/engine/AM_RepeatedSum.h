// A float stepped by the same float many times over, each sum rounded as float addition rounds
// it, without the loop where the rounding is known: within one binade every sum moves by the step
// rounded to that binade's spacing, the same each time (a step of exactly half a spacing more than
// a whole number of them would round by the sum's last bit, and takes the loop).
#pragma once

#include <bit>
#include <cstdint>

// x after times additions of step (x += step), bit for bit.
float AM_addRepeated(float x, float step, std::int32_t times);
// x gliding toward target in times equal steps, as AM_addRepeated(x, (target - x) * (1.0f / times),
// times) rounds it, bit for bit: in a few integer steps where x and target are positive and share
// a binade and times is a power of two (a step is then a whole number of spacings over times).
// Inline: a delay's taps at rest glide so every chunk.
inline float AM_glideRepeated(float x, float target, std::int32_t times) {
    const auto bx = std::bit_cast<std::int32_t>(x), bt = std::bit_cast<std::int32_t>(target);
    const std::int32_t e = bx >> 23; // the biased exponent; with the sign bit set, negative
    if (times > 0 && (times & (times - 1)) == 0) {
        const int shift = std::countr_zero(static_cast<std::uint32_t>(times));
        // Same binade, both positive, below 2^23 steps, and a step of one spacing over times still
        // normal: target - x is then d spacings exactly, and each add moves x by d / times
        // spacings rounded to the nearest whole one (a tie, half a spacing more, takes the loop).
        if (shift < 23 && e == (bt >> 23) && e >= 24 + shift && e < 255) {
            const std::int32_t d = bt - bx, size = d < 0 ? -d : d;
            const std::int32_t part = size & (times - 1), half = times >> 1;
            if (times == 1 || part != half) {
                const std::int32_t moved = (size >> shift) + (part > half ? 1 : 0);
                const std::int64_t end =
                    std::int64_t{bx & 0x7FFFFF} + std::int64_t{times} * (d < 0 ? -moved : moved);
                // As AM_addRepeated: x and the end a spacing inside the binade at least.
                if ((bx & 0x7FFFFF) >= 1 && end >= 1 && end <= 0x7FFFFF)
                    return std::bit_cast<float>((e << 23) | static_cast<std::int32_t>(end));
            }
        }
    }
    return AM_addRepeated(x, (target - x) * (1.0f / static_cast<float>(times)), times);
}
