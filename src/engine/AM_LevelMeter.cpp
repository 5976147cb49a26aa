// Levels, peaks and the output peak hold.
#include "engine/AM_LevelMeter.h"

#include "engine/AM_BlockKernelBodies.h"
#include "engine/AM_BlockKernels.h"
#include "engine/AM_FastAmpToDb.h"
#include "engine/AM_Silence.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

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
    for (int c = 0; c < measured; ++c) {
        const float* x = buffers[c];
        if (x == nullptr) {
            levels[c] = -1.0f;
            peaks[c] = 0.0f;
            continue;
        }
        if (((silentChannels >> c) & 1u) != 0 || AM_allZero(x, 4 * groups)) {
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
        float lane[kSegments][4], squares[kSegments][4];
        AM_BlockKernels::meterSegments(x, length, peaks[c] * 0.999f, lane, squares);
        float peak[4], sum[4];
#if defined(__SSE2__)
        // The four lanes side by side: the same operations on each, so the same bits as one at a
        // time (std::max(a, b) is max_ps(b, a): it keeps a unless b is greater).
        {
            const __m128 groupDecay = _mm_set1_ps(0.997f);
            const __m128i exponent = _mm_set1_epi32(0x7F800000);
            const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
            __m128 lastLane = _mm_loadu_ps(lane[kSegments - 1]);
            __m128 lastSquares = _mm_loadu_ps(squares[kSegments - 1]);
            for (int g = kSegments * length; g < groups; ++g) {
                __m128 v = _mm_loadu_ps(x + 4 * g);
                // finite(v): zero where the exponent bits are all set.
                const __m128i bits = _mm_castps_si128(v);
                v = _mm_andnot_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(bits, exponent), exponent)),
                                  v);
                lastLane = _mm_max_ps(_mm_and_ps(v, magnitude), _mm_mul_ps(lastLane, groupDecay));
                lastSquares = _mm_add_ps(lastSquares, _mm_mul_ps(v, v));
            }
            __m128 p = _mm_loadu_ps(lane[0]);
            __m128 q = _mm_loadu_ps(squares[0]);
            const __m128 segmentDecays = _mm_set1_ps(decay);
            for (int s = 1; s < kSegments - 1; ++s) {
                p = _mm_max_ps(_mm_loadu_ps(lane[s]), _mm_mul_ps(p, segmentDecays));
                q = _mm_add_ps(q, _mm_loadu_ps(squares[s]));
            }
            p = _mm_max_ps(lastLane, _mm_mul_ps(p, _mm_set1_ps(lastDecay)));
            q = _mm_add_ps(q, lastSquares);
            _mm_storeu_ps(peak, p);
            _mm_storeu_ps(sum, q);
        }
#else
        for (int g = kSegments * length; g < groups; ++g)
            for (int k = 0; k < 4; ++k) {
                const float v = AM_BlockKernelBodies::finite(x[4 * g + k]);
                lane[kSegments - 1][k] = std::max(lane[kSegments - 1][k] * 0.997f, std::fabs(v));
                squares[kSegments - 1][k] += v * v;
            }
        for (int k = 0; k < 4; ++k) {
            peak[k] = lane[0][k];
            sum[k] = squares[0][k];
        }
        for (int s = 1; s < kSegments; ++s) {
            const float d = s == kSegments - 1 ? lastDecay : decay;
            for (int k = 0; k < 4; ++k) {
                peak[k] = std::max(peak[k] * d, lane[s][k]);
                sum[k] += squares[s][k];
            }
        }
#endif
        const float total = (sum[0] + sum[1]) + (sum[2] + sum[3]);
        peaks[c] = (peak[0] + peak[1] + peak[2] + peak[3]) * 0.25f;
        const float meanSquare = frames > 0 ? total * 0.03f / static_cast<float>(frames) : 0.0f;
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
