// 2^x as the modulation modules compute it: the integer below x goes into the float's exponent,
// a cubic of the fraction gives the mantissa. Cheap enough for once per unit or span; exact at
// whole numbers, within about 1e-4 relative elsewhere.
#pragma once

#include <bit>
#include <cstdint>

namespace AM_math {

inline float fastPow2Floor(float x) {
    // Outside the float's exponent range the answer saturates; NaN counts as very small.
    if (!(x > -126.0f)) return 0.0f;
    if (x > 127.0f) x = 127.0f;
    std::int32_t n = static_cast<std::int32_t>(x);
    if (static_cast<float>(n) > x) --n; // truncation rounds negatives up
    const float f = x - static_cast<float>(n);
    const float p = ((0.07944024f * f + 0.22449434f) * f + 0.69606566f) * f + 1.0f;
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(p) + (static_cast<std::uint32_t>(n) << 23));
}

} // namespace AM_math
