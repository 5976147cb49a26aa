// High-resolution clock stand-in: a monotonic clock read directly in nanoseconds, so no counter
// conversion can overflow (a counter x 10^6 product overflows 64 bits after days of uptime).
#pragma once

#include <cstdint>

namespace win32 {

// Nanoseconds of a monotonic clock with an arbitrary origin. Safe from any thread.
std::int64_t monotonicNanoseconds();

} // namespace win32
