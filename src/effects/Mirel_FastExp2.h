// The fast 2^x and the note-to-frequency conversion that the delay and the phaser compute their
// coefficients with, once per chunk or per block of samples.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

namespace Mirel {

// 2^x with the integer part n = round(x - 0.5) (ties to even, by the 1.5 x 2^23 trick) added to the
// exponent of a cubic for the fraction. x is held inside the normal float range first, so that
// unclamped modulation can never build a garbage exponent.
inline float fastExp2(float x) {
    x = std::clamp(x, -126.0f, 126.0f);
    const float shifted = (x - 0.5f) + 12582912.0f;
    const std::int32_t n = std::bit_cast<std::int32_t>(shifted) - 0x4B400000;
    const float u = x - static_cast<float>(n);
    const float p = ((0.079440236f * u + 0.22449434f) * u + 0.69606566f) * u + 1.0f;
    return std::bit_cast<float>(std::bit_cast<std::uint32_t>(p) + (static_cast<std::uint32_t>(n) << 23));
}

// Hz of a note number: 110 x 2^((note - 69) / 12).
inline float noteFrequency(float note) {
    return 110.0f * fastExp2((note - 69.0f) * (1.0f / 12.0f));
}

} // namespace Mirel
