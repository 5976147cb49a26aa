// A fast process-wide pseudo-random generator for audio-rate noise and jitter, with a settable state.
#include "foundation/AM_FastRandom.h"

#include <atomic>
#include <cstring>

namespace AM_STD {
namespace {
// Unguarded as a whole (callers on two threads may draw the same value); atomics only keep each
// word free of torn reads.
std::atomic<std::uint32_t> state1{0};
std::atomic<std::uint32_t> state2{0};
} // namespace

float fastRandom(float a, float b) {
    const std::uint32_t s1 = state1.load(std::memory_order_relaxed) + 0x3336A4C3u;
    const std::uint32_t s2 = (state2.load(std::memory_order_relaxed) ^ 0x8C52Fu) + s1;
    state1.store(s1, std::memory_order_relaxed);
    state2.store(s2, std::memory_order_relaxed);
    // Sign and exponent of 1.0, the low 23 bits of s2 as mantissa: a float in [1, 2).
    const std::uint32_t bits = 0x3F800000u | (s2 & 0x7FFFFFu);
    float unit;
    std::memcpy(&unit, &bits, sizeof unit);
    return (unit - 1.0f) * (b - a) + a;
}

void setFastRandomState(std::uint32_t s1, std::uint32_t s2) {
    state1.store(s1, std::memory_order_relaxed);
    state2.store(s2, std::memory_order_relaxed);
}

} // namespace AM_STD
