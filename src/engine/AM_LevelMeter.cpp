// Levels, peaks and the output peak hold.
#include "engine/AM_LevelMeter.h"

#include "engine/AM_BlockKernels.h"
#include "engine/AM_FastAmpToDb.h"
#include "engine/AM_Silence.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

std::uint32_t magnitudeBits(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    return b & 0x7FFFFFFFu;
}

bool isPositiveZero(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, 4);
    return b == 0;
}

} // namespace

void AM_LevelMeter::measureLevels(int which, const float* const* buffers, int channels, int frames,
                                  double secondsPerFrame, int inputCount, std::uint32_t silentChannels) {
    float* levels = which == 0 ? inputLevels : outputLevels;
    float* peaks = which == 0 ? inputPeaks : outputPeaks;
    if (which == 0 && inputCount == 0) {
        std::fill(inputLevels, inputLevels + kChannels, 0.0f);
        std::fill(inputPeaks, inputPeaks + kChannels, -1.0f);
        inVU = inPeak = -100.0f;
        return;
    }
    channels = std::clamp(channels, 0, kChannels);
    const int groups = std::max(frames, 0) / 4;
    // Four running peaks that decay by 0.997 per group of four frames. The block runs as
    // kSegments independent chains (all but the first from 0), joined in order afterwards, each
    // earlier result decayed across the segment that follows: max and a positive factor commute,
    // so this is the same running peak up to float rounding, and the short chains vectorise.
    constexpr int kSegments = AM_BlockKernels::kMeterSegments;
    const int length = groups / kSegments;                    // groups per segment
    const int lastLength = groups - (kSegments - 1) * length; // the last one takes the rest
    // Blocks mostly keep their length: the two decays are worked out again only when it changes.
    if (groups != decayGroups) {
        decayGroups = groups;
        segmentDecay = lastSegmentDecay = 1.0f;
        for (int g = 0; g < length; ++g)
            segmentDecay *= 0.997f;
        for (int g = 0; g < lastLength; ++g)
            lastSegmentDecay *= 0.997f;
    }
    const float decay = segmentDecay, lastDecay = lastSegmentDecay;
    float largestLevel = 0.0f, largestPeak = 0.0f;
    // The channels beyond the measured ones are absent: set in a loop of their own, whose stores
    // do not sit between the loads of the measured channels.
    const int measured = buffers != nullptr ? channels : 0;
    // Up to a multiple of four one by one, then four at a time (kChannels is one).
    static_assert(kChannels % 4 == 0);
    int absent = measured;
    for (; absent < kChannels && absent % 4 != 0; ++absent) {
        levels[absent] = -1.0f;
        peaks[absent] = 0.0f;
    }
    static constexpr float kAbsentLevels[4] = {-1.0f, -1.0f, -1.0f, -1.0f}, kAbsentPeaks[4] = {};
    for (; absent < kChannels; absent += 4) {
        std::memcpy(levels + absent, kAbsentLevels, sizeof kAbsentLevels);
        std::memcpy(peaks + absent, kAbsentPeaks, sizeof kAbsentPeaks);
    }
    // A channel's peak and level from its scan's lanes.
    const auto finish = [&](int c, const float(&peak)[4], const float(&sum)[4]) {
        const float total = (sum[0] + sum[1]) + (sum[2] + sum[3]);
        peaks[c] = (peak[0] + peak[1] + peak[2] + peak[3]) * 0.25f;
        const float meanSquare = frames > 0 ? total * 0.03f / static_cast<float>(frames) : 0.0f;
        levels[c] = 0.93f * levels[c] + std::sqrt(meanSquare);
        largestLevel = std::max(largestLevel, levels[c]);
        largestPeak = std::max(largestPeak, peaks[c]);
    };
    const auto silent = [&](int c) {
        if (((silentChannels >> c) & 1u) != 0) return true;
        // Sound mostly shows in the first four frames already: one load answers for them.
        const float* x = buffers[c];
        if (groups > 0 &&
            (magnitudeBits(x[0]) | magnitudeBits(x[1]) | magnitudeBits(x[2]) | magnitudeBits(x[3])) != 0)
            return false;
        if (!AM_allZero(x, 4 * groups)) return false;
        silentChannels |= 1u << c; // not scanned again as the next one's partner
        return true;
    };
    for (int c = 0; c < measured; ++c) {
        const float* x = buffers[c];
        if (x == nullptr) {
            levels[c] = -1.0f;
            peaks[c] = 0.0f;
            continue;
        }
        if (silent(c)) {
            // Decayed to +0 already: the steps below would leave both at +0.
            if (isPositiveZero(peaks[c]) && isPositiveZero(levels[c])) continue;
            // The same steps on zeros: the four lanes of the first segment decay alike, the
            // others and the squares stay zero.
            float p = peaks[c] * 0.999f;
            for (int g = 0; g < length; ++g)
                p = std::max(p * 0.997f, 0.0f);
            for (int s = 1; s < kSegments; ++s)
                p = std::max(p * (s == kSegments - 1 ? lastDecay : decay), 0.0f);
            peaks[c] = (p + p + p + p) * 0.25f;
            const float meanSquare = frames > 0 ? 0.0f * 0.03f / static_cast<float>(frames) : 0.0f;
            levels[c] = 0.93f * levels[c] + std::sqrt(meanSquare);
            largestLevel = std::max(largestLevel, levels[c]);
            largestPeak = std::max(largestPeak, peaks[c]);
            continue;
        }
        float peak[2][4], sum[2][4];
        // The next channel sounding too: both in one scan (a stereo pair's usual block).
        if (c + 1 < measured && buffers[c + 1] != nullptr && !silent(c + 1)) {
            AM_BlockKernels::meterPair(x, buffers[c + 1], groups, peaks[c] * 0.999f, peaks[c + 1] * 0.999f,
                                       decay, lastDecay, peak, sum);
            finish(c, peak[0], sum[0]);
            ++c;
            finish(c, peak[1], sum[1]);
            continue;
        }
        AM_BlockKernels::meterChannel(x, groups, peaks[c] * 0.999f, decay, lastDecay, peak[0], sum[0]);
        finish(c, peak[0], sum[0]);
    }
    const float levelDb = AM_fastAmpToDb(largestLevel);
    const float peakDb = AM_fastAmpToDb(largestPeak);
    if (which == 0) {
        inVU = levelDb;
        inPeak = peakDb;
        return;
    }
    outVU = levelDb;
    outPeak = peakDb;
    maxOutputPeak = largestPeak;
    outputPeakHoldSeconds += static_cast<double>(frames) * secondsPerFrame;
    if (outputPeakHoldSeconds > kHoldSeconds && outputPeakHold > 1e-5f) outputPeakHold *= 0.9f;
    if (largestPeak > outputPeakHold) {
        outputPeakHold = largestPeak;
        outputPeakHoldSeconds = 0.0;
    }
}

float AM_LevelMeter::meterValue(int index) const {
    if (index < 0 || index >= 4 * kChannels) return 0.0f;
    const float* arrays[4] = {inputLevels, inputPeaks, outputLevels, outputPeaks};
    return arrays[index / kChannels][index % kChannels];
}
