// The CPU meter module: timing each block and averaging the load over a ring of 64-frame slots.
#include "params/AM_StopWatch.h"

#include "foundation/AM_Log.h"
#include "params/AM_ProcessContext.h"
#include "sdk/win32/Clock.h"

#include <algorithm>

AM_StopWatch::AM_StopWatch(AM_AudioObjectOwner* owner_, const char* instanceName, Clock clock_)
    : AM_AudioObject(owner_, instanceName), clock(clock_ ? clock_ : &win32::highResolutionTicks) {
    numChannels = 2;
    messageMask |= AM_ModuleFlag::kGroupReplicated;
    startTime = clock();
}

AM_StopWatch::~AM_StopWatch() {
    AM_printMessage("max CPU @ %s: %f", name, maxLoad);
}

void AM_StopWatch::startStop(std::int32_t mode_, std::int64_t frames, double sampleRate) {
    if (mode_ == 0) {
        if (running) {
            AM_printMessage("StopWatch %s started while running", name);
            return;
        }
        running = 1;
        startTime = clock();
        return;
    }
    if (mode_ != 1) return;
    if (!running) {
        AM_printMessage("StopWatch %s stopped while idle", name);
        return;
    }
    stopTime = clock();
    running = 0;
    const std::int64_t d = stopTime - startTime;

    if (frames > 0) {
        // One slot per started group of 64 frames; each slot entered is emptied first.
        for (std::int64_t n = (frames - 1) / kFramesPerSlot + 1; n > 0; --n) {
            slot = slot + 1 < kSlots ? slot + 1 : 0; // slot stays in [0, kSlots): no division
            totalTime -= static_cast<std::uint64_t>(durations[slot]);
            totalFrames -= frameCounts[slot];
            durations[slot] = 0;
            frameCounts[slot] = 0;
        }
    } else {
        totalTime -= static_cast<std::uint64_t>(durations[slot]);
        totalFrames -= frameCounts[slot];
    }
    durations[slot] = d;
    frameCounts[slot] = static_cast<std::uint64_t>(frames);
    totalTime += static_cast<std::uint64_t>(d);
    totalFrames += static_cast<std::uint64_t>(frames);

    if (totalFrames == 0) return;
    // Microseconds per frame, against the 10^6 / R microseconds a frame lasts, in percent.
    currentLoad =
        (static_cast<double>(totalTime) * 0.001 / static_cast<double>(totalFrames)) * (sampleRate / 10000.0);
    maxLoad = std::max(maxLoad, currentLoad);
}

std::int64_t AM_StopWatch::getElapsedNanoseconds() const {
    if (running) return clock() - startTime;
    return stopTime - startTime;
}

void AM_StopWatch::process(std::int32_t&, std::int32_t& chunkLength, AM_RunRecord&,
                           AM_ProcessContext& context) {
    startStop(mode, static_cast<std::int64_t>(chunkLength) * 16, context.sampleRateDouble);
}
