// The peaks of a 1024-bin magnitude spectrum, as the peak morph of Interpolate cuts them out: each
// peak with its (fractional) position, and the bins it owns with the slopes of its weights.
#pragma once

#include <vector>

namespace AM_WavMorph {

struct MorphPeak {
    // bin: the peak bin; position: log2 of the fractional peak (a plateau adds half a bin per step);
    // weights fall from 1 at bin by leftSlope per bin down to leftStart, by rightSlope up to rightEnd.
    int bin = 0;
    float magnitude = 0.0f;
    double position = 0.0; // log2 of the (fractional) peak bin
    int leftStart = 0;
    double leftSlope = 0.0;
    int rightEnd = 0;
    double rightSlope = 0.0;
};

// Walks bins 1 .. 1023 (bin 1023 counts as 0).
std::vector<MorphPeak> findPeaks(const float* magnitudes);

} // namespace AM_WavMorph
