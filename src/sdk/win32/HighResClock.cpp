/*
 * Reads the system's monotonic clock and returns seconds and nanoseconds as one 64-bit count.
 */
#include "sdk/win32/HighResClock.h"

#include <time.h>

namespace win32 {

std::int64_t monotonicNanoseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

} // namespace win32
