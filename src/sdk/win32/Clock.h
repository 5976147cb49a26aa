// The high-resolution clock: a monotonic count of nanoseconds.
#pragma once

#include <cstdint>

namespace win32 {

// Ticks of highResolutionTicks() per second.
constexpr std::int64_t kHighResolutionFrequency = 1'000'000'000;

// Nanoseconds of a monotonic clock with an arbitrary origin; never goes back. Any thread.
std::int64_t highResolutionTicks();

} // namespace win32
