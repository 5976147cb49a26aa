// Levels, peaks and the output peak hold.
#include "engine/AM_LevelMeter.h"

#include "engine/AM_FastAmpToDb.h"

#include <algorithm>
#include <cmath>

void AM_LevelMeter::measureLevels(int which, const float* const* buffers, int channels, int frames,
                                  double secondsPerFrame, int inputCount) {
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
    float largestLevel = 0.0f, largestPeak = 0.0f;
    for (int c = 0; c < kChannels; ++c) {
        const float* x = c < channels && buffers != nullptr ? buffers[c] : nullptr;
        if (x == nullptr) {
            levels[c] = -1.0f;
            peaks[c] = 0.0f;
            continue;
        }
        // Four running peaks that decay by 0.997 per group of four frames. The two halves of the
        // block run as independent chains (the second half from 0), then the first half's peaks
        // decay across the second half: max and a positive factor commute, so this is the same
        // running peak up to float rounding, without one long chain of dependent steps.
        const int firstGroups = groups / 2;
        const float* second = x + 4 * firstGroups;
        float lane[4], laneLate[4] = {};
        for (float& l : lane) l = peaks[c] * 0.999f;
        // One sum of squares per lane, so the loop is not one long chain of additions.
        float laneSquares[4] = {}, laneSquaresLate[4] = {};
        // A NaN or infinity from the host would stay in the smoothed values for good.
        const auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
        const auto step = [](float& peak, float& squares, float v) {
            peak = std::max(peak * 0.997f, std::fabs(v));
            squares += v * v;
        };
        for (int g = 0; g < firstGroups; ++g)
            for (int k = 0; k < 4; ++k) {
                step(lane[k], laneSquares[k], finite(x[4 * g + k]));
                step(laneLate[k], laneSquaresLate[k], finite(second[4 * g + k]));
            }
        float decay = 1.0f;
        for (int g = firstGroups; g < groups; ++g) decay *= 0.997f;
        for (int g = 2 * firstGroups; g < groups; ++g)
            for (int k = 0; k < 4; ++k) step(laneLate[k], laneSquaresLate[k], finite(x[4 * g + k]));
        for (int k = 0; k < 4; ++k) {
            lane[k] = std::max(lane[k] * decay, laneLate[k]);
            laneSquares[k] += laneSquaresLate[k];
        }
        const float squares = (laneSquares[0] + laneSquares[1]) + (laneSquares[2] + laneSquares[3]);
        peaks[c] = (lane[0] + lane[1] + lane[2] + lane[3]) * 0.25f;
        const float meanSquare = frames > 0 ? squares * 0.03f / static_cast<float>(frames) : 0.0f;
        levels[c] = 0.93f * levels[c] + std::sqrt(meanSquare);
        largestLevel = std::max(largestLevel, levels[c]);
        largestPeak = std::max(largestPeak, peaks[c]);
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
