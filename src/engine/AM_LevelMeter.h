// The engine's level meters: per host channel a smoothed level and a peak, for the inputs before
// rendering and the outputs after it, and the slow output peak hold. The decibel values are the
// ones published as "inVU", "inPeak", "outVU" and "outPeak". Audio thread only; no allocation.
#pragma once

#include <cstdint>

class AM_LevelMeter {
public:
    static constexpr int kChannels = 16;
    static constexpr double kHoldSeconds = 4.0;

    AM_LevelMeter() = default;
    AM_LevelMeter(const AM_LevelMeter&) = delete;
    AM_LevelMeter& operator=(const AM_LevelMeter&) = delete;

    // which 0 = host inputs, 1 = host outputs; buffers[c] may be null (an absent channel).
    // inputCount 0 makes the input meters idle without measuring. silentChannels: a bit per
    // channel whose buffer the caller knows to hold only zeros (of either sign); it is not scanned.
    void measureLevels(int which, const float* const* buffers, int channels, int frames,
                       double secondsPerFrame, int inputCount, std::uint32_t silentChannels = 0);

    // 0..15 input levels, 16..31 input peaks, 32..47 output levels, 48..63 output peaks.
    float meterValue(int index) const;

    float inputLevels[kChannels] = {};
    float inputPeaks[kChannels] = {};
    float outputLevels[kChannels] = {};
    float outputPeaks[kChannels] = {};
    float inVU = -100.0f, inPeak = -100.0f, outVU = -100.0f, outPeak = -100.0f;
    float maxOutputPeak = 0.0f;
    float outputPeakHold = 0.0f;
    double outputPeakHoldSeconds = 0.0;

private:
    // 0.997 to the power of a segment's groups and of the last segment's, for blocks of decayGroups.
    int decayGroups = -1;
    float segmentDecay = 1.0f, lastSegmentDecay = 1.0f;
};
