// Small helpers of the wavetable builder tests: frames of a few partials and comparisons.
#pragma once

#include "script/AM_WavLoader.h"

#include <cmath>
#include <cstddef>

namespace wavtest {

constexpr int N = AM_WavLoader::kFrameSize;

struct Partial {
    int bin;
    double amplitude;
    double phase; // radians
};

inline float* frameOf(float* buffer, int frame) {
    return buffer + static_cast<std::size_t>(frame) * AM_WavLoader::kFrameSize;
}

template <std::size_t N> void fillPartials(float* frame, const Partial (&partials)[N]) {
    for (int i = 0; i < AM_WavLoader::kFrameSize; ++i) {
        double v = 0.0;
        for (const Partial& p : partials)
            v += p.amplitude * std::sin(2.0 * M_PI * p.bin * i / AM_WavLoader::kFrameSize + p.phase);
        frame[i] = static_cast<float>(v);
    }
}

inline double maxAbs(const float* frame) {
    double m = 0.0;
    for (int i = 0; i < AM_WavLoader::kFrameSize; ++i)
        m = std::fmax(m, std::fabs(frame[i]));
    return m;
}

inline bool allFinite(const float* frame) {
    for (int i = 0; i < AM_WavLoader::kFrameSize; ++i)
        if (!std::isfinite(frame[i])) return false;
    return true;
}

// Amplitude of one bin of a frame, by correlation (independent of the builder's FFT).
inline double binAmplitude(const float* frame, int bin) {
    double re = 0.0, im = 0.0;
    for (int i = 0; i < AM_WavLoader::kFrameSize; ++i) {
        const double a = 2.0 * M_PI * bin * i / AM_WavLoader::kFrameSize;
        re += frame[i] * std::cos(a);
        im += frame[i] * std::sin(a);
    }
    return 2.0 * std::sqrt(re * re + im * im) / AM_WavLoader::kFrameSize;
}

} // namespace wavtest
