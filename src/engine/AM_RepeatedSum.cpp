// AM_addRepeated: a float plus the same step many times, bit for bit as the loop would round it, in one
// multiplication where the sums stay inside one binade (AM_glideRepeated, inline, falls back on it).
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

void AM_glideRepeatedEach(float x[3], const float target[3], std::int32_t times) {
    for (int k = 0; k < 3; ++k)
        x[k] = AM_glideRepeated(x[k], target[k], times);
}
