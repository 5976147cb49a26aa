// The timing lines of the preset database: seconds since the last open or rescan request.
#pragma once

namespace AM_Presets {

// Takes now as the reference time of every timing line (one value for the whole process).
void setProfileReference();
double secondsSinceProfileReference();
// Logs "%.2f:%s in %.4f sec.": seconds since the reference, the step, its duration.
void logTiming(const char* step, double durationSeconds);

// Seconds since construction, for the duration of one step.
class StepTimer {
public:
    StepTimer();
    double seconds() const;

private:
    long long start_;
};

} // namespace AM_Presets
