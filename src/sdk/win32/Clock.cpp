// The high-resolution clock: a monotonic count of nanoseconds.
#include "sdk/win32/Clock.h"

#include <time.h>

namespace win32 {

std::int64_t highResolutionTicks() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * kHighResolutionFrequency + ts.tv_nsec;
}

} // namespace win32
