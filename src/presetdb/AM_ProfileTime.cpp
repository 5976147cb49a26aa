// The profile reference time and the timing lines.
#include "presetdb/AM_ProfileTime.h"

#include "foundation/AM_Log.h"

#include <atomic>
#include <chrono>

namespace AM_Presets {

namespace {

// Nanoseconds on the steady clock. Atomic, so a thread that logs while another sets a new
// reference reads either the old or the new value, not a mix. Until the first setProfileReference
// it is 0 and times count from the clock's own epoch.
std::atomic<long long> gProfileReferenceNs{0};

// steady_clock doesn't step back when the system time is changed, so differences stay valid.
long long monotonicNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void setProfileReference() {
    gProfileReferenceNs = monotonicNs();
}

double secondsSinceProfileReference() {
    return static_cast<double>(monotonicNs() - gProfileReferenceNs) * 1e-9;
}

void logTiming(const char* step, double durationSeconds) {
    AM_printMessage("%.2f:%s in %.4f sec.", secondsSinceProfileReference(), step, durationSeconds);
}

StepTimer::StepTimer() : start_(monotonicNs()) {}

double StepTimer::seconds() const {
    return static_cast<double>(monotonicNs() - start_) * 1e-9;
}

} // namespace AM_Presets
