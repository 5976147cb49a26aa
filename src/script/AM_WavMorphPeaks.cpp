// Peak finder of the peak morph.
#include "script/AM_WavMorphPeaks.h"

#include <algorithm>
#include <cmath>

namespace AM_WavMorph {

namespace {
// Walks the spectrum once and returns its peaks in ascending bin order, empty if it never climbs
// above zero. A peak is recorded at the first fall after a climb, so its right side stays open
// until a later peak or a zero bin settles it. Neighbouring peaks share the bins between them,
// while zeros cut the spectrum into separate groups.
constexpr int kPeakBins = 1024;
}

std::vector<MorphPeak> findPeaks(const float* m) {
    std::vector<MorphPeak> peaks;
    float c = 0.0f;
    bool rising = true, afterZero = true;
    int z = 0;
    float p = 1.0f;
    for (int i = 1; i < kPeakBins; ++i) {
        // Reading the last bin as 0 forces a final fall, which records and closes a peak still
        // open at bin 1022.
        const float e = i == kPeakBins - 1 ? 0.0f : m[i];
        if (e < c && rising) {
            MorphPeak peak;
            peak.bin = std::clamp(static_cast<int>(std::floor(p)), 1, kPeakBins - 1);
            peak.magnitude = m[peak.bin];
            peak.position = std::log2(double(p));
            if (afterZero || peaks.empty()) {
                peak.leftStart = z + 1;
                peak.leftSlope = 0.0;
            } else {
                MorphPeak& previous = peaks.back();
                peak.leftStart = previous.bin + 1;
                // Peaks at 4 and 10 give slope 1/6: the left one ends at 9, the right one starts
                // at 5, and their weights sum to 1 at each bin between.
                const int gap = peak.bin - previous.bin;
                peak.leftSlope = gap > 0 ? 1.0 / gap : 0.0;
                previous.rightEnd = peak.bin - 1;
                previous.rightSlope = peak.leftSlope;
            }
            peak.rightEnd = i;
            peaks.push_back(peak);
            rising = false;
            afterZero = false;
        }
        if (e == 0.0f) {
            if (afterZero) {
                z = i;
                continue;
            }
            if (!peaks.empty()) peaks.back().rightEnd = i - 1;
            rising = true;
            afterZero = true;
            z = i;
        } else if (e > c) {
            rising = true;
            p = static_cast<float>(i);
        } else if (e == c && rising) {
            // Values 1, 2, 2, 1 from bin 3 on move p from 4 to 4.5, the plateau's centre; the peak
            // bin is then 4.
            p += 0.5f;
        }
        c = e;
    }
    return peaks;
}

} // namespace AM_WavMorph
