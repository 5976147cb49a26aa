// AM_addRepeated: a float plus the same step many times, bit for bit as the loop would round it, in one
// multiplication where the sums stay inside one binade; AM_glideRepeated: the same for a glide toward
// a target, on the floats' bits.
#include "engine/AM_RepeatedSum.h"

#include <bit>
#include <cmath>

namespace {

double powerOfTwo(int exponent) {
    return std::bit_cast<double>(static_cast<std::uint64_t>(exponent + 1023) << 52);
}

} // namespace

float AM_addRepeated(float x, float step, std::int32_t times) {
    if (times <= 0) return x;
    // Subnormal steps and sums take the loop: the thread's denormal modes decide those.
    if (std::isnormal(x) && (step == 0.0f || std::isnormal(step))) {
        const int binade =
            static_cast<int>((std::bit_cast<std::uint32_t>(x) >> 23) & 0xFFu) - 127; // |x| in [2^b, 2^(b+1))
        const double spacing = powerOfTwo(binade - 23);
        const double q = static_cast<double>(step) / spacing; // exact: a float over a power of two
        // Steps of 2^40 spacings and more leave the binade at once.
        const auto whole =
            std::fabs(q) < 0x1p40 ? static_cast<std::int64_t>(q) : std::int64_t{0}; // toward zero
        const double part = q - static_cast<double>(whole); // exact, in (-1, 1) for the steps kept
        if (std::fabs(q) < 0x1p40 && std::fabs(part) != 0.5) {
            const auto rounded = static_cast<double>(whole + (part > 0.5 ? 1 : part < -0.5 ? -1 : 0));
            const double end = static_cast<double>(x) + static_cast<double>(times) * (rounded * spacing);
            // Every exact sum lies within half a spacing of a result between x and end: both a
            // spacing inside the binade keep all of them in it.
            const double low = powerOfTwo(binade) + spacing, high = powerOfTwo(binade + 1) - spacing;
            const double ax = std::fabs(static_cast<double>(x)), aend = std::fabs(end);
            if ((end > 0.0) == (x > 0.0) && ax >= low && ax <= high && aend >= low && aend <= high)
                return static_cast<float>(end);
        }
    }
    for (std::int32_t i = 0; i < times; ++i)
        x += step;
    return x;
}

float AM_glideRepeated(float x, float target, std::int32_t times) {
    const auto bx = static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(x));
    const auto bt = static_cast<std::int32_t>(std::bit_cast<std::uint32_t>(target));
    const std::int32_t e = bx >> 23; // the biased exponent; with the sign bit set, negative
    const int shift = times > 0 ? std::countr_zero(static_cast<std::uint32_t>(times)) : 0;
    // Same binade, both positive, a power of two below 2^23, and a step of one spacing over times
    // still normal: target - x is then d spacings exactly, and each add moves x by d / times
    // spacings rounded to the nearest whole one.
    if (times > 0 && (times & (times - 1)) == 0 && shift < 23 && e == (bt >> 23) && e >= 24 + shift &&
        e < 255) {
        const std::int32_t d = bt - bx;
        const std::int32_t whole = d / times, part = d % times, half = times / 2;
        // A tie of half a spacing rounds by the sum's last bit: AM_addRepeated takes the loop.
        if (times == 1 || (part != half && part != -half)) {
            const std::int32_t rounded = whole + (part > half ? 1 : part < -half ? -1 : 0);
            const std::int32_t mantissa = bx & 0x7FFFFF;
            const std::int64_t end = static_cast<std::int64_t>(mantissa) + std::int64_t{times} * rounded;
            // As AM_addRepeated: x and the end a spacing inside the binade at least.
            if (mantissa >= 1 && end >= 1 && end <= 0x7FFFFF)
                return std::bit_cast<float>(
                    static_cast<std::uint32_t>((e << 23) | static_cast<std::int32_t>(end)));
        }
    }
    return AM_addRepeated(x, (target - x) * (1.0f / static_cast<float>(times)), times);
}
