// Measures how long the engine needs for a block and turns it into the CPU load shown to the user:
// a ring of 200 slots, one per started group of 64 frames, averages over roughly the last 12800
// frames, each block weighted by its length.
//
// Audio thread: startStop and process. Any thread: getElapsedNanoseconds (no lock; a concurrent
// stop gives either the running time or the last duration).
#pragma once

#include "params/AM_AudioObject.h"

#include <atomic>
#include <cstdint>

class AM_StopWatch : public AM_AudioObject {
public:
    static constexpr int kSlots = 200;
    static constexpr int kFramesPerSlot = 64;
    // Nanoseconds of a monotonic clock.
    using Clock = std::int64_t (*)();

    // No owner for the GUI's watch. Starts the clock reading at construction.
    AM_StopWatch(AM_AudioObjectOwner* owner, const char* instanceName, Clock clock = nullptr);
    // Logs the highest load seen.
    ~AM_StopWatch() override;

    // mode 0 starts, mode 1 stops and records frames at sampleRate; other modes do nothing.
    void startStop(std::int32_t mode, std::int64_t frames, double sampleRate);
    std::int64_t getElapsedNanoseconds() const;
    double getCurrentLoad() const { return currentLoad; } // percent of real time
    double getMaxLoad() const { return maxLoad; }

    std::int32_t getVoiceDataSize() override { return 0; }
    std::int32_t getSharedDataSize() override { return 0; }
    // Runs as a module: startStop(mode, chunk length x 16, the sample rate).
    void process(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                 AM_ProcessContext& context) override;

    std::int32_t mode = 0; // what process does: 0 start, 1 stop
    std::atomic<std::uint8_t> running{0};
    std::atomic<std::int64_t> startTime{0};
    std::atomic<std::int64_t> stopTime{0};
    std::int32_t slot = 0;
    std::uint64_t totalTime = 0;
    std::int64_t durations[kSlots] = {};
    std::uint64_t totalFrames = 0;
    std::uint64_t frameCounts[kSlots] = {};
    double currentLoad = 0.0;
    double maxLoad = 0.0;

private:
    Clock clock;
};
