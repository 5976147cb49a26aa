// Test signals and what a listener would measure of them: sines, noise, impulses, RMS in dB, peaks,
// the largest step between samples, finiteness.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace ktest::audio {

// Starts at phase zero. The phase is computed in double from the frame index and not accumulated,
// so it does not drift: 1000 Hz at 48000 reaches its full amplitude at frame 12.
inline std::vector<float> sine(float hz, float sampleRate, std::size_t frames, float amplitude = 0.5f) {
    std::vector<float> out(frames);
    for (std::size_t k = 0; k < frames; ++k)
        out[k] =
            amplitude *
            static_cast<float>(std::sin(2.0 * 3.141592653589793 * hz * static_cast<double>(k) / sampleRate));
    return out;
}

// The same seed gives the same samples, so a failing run can be repeated.
inline std::vector<float> noise(std::size_t frames, std::uint32_t seed, float amplitude = 0.5f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> d(-amplitude, amplitude);
    std::vector<float> out(frames);
    for (float& x : out)
        x = d(rng);
    return out;
}

inline std::vector<float> impulse(std::size_t frames, std::size_t at = 0, float value = 1.0f) {
    std::vector<float> out(frames, 0.0f);
    // A position past the end leaves the signal silent.
    if (at < frames) out[at] = value;
    return out;
}

// RMS in dB of [from, to) (to = 0: the end).
inline double rmsDb(const std::vector<float>& x, std::size_t from = 0, std::size_t to = 0) {
    // Since 0 stands for the end, a range that stops at 0 cannot be asked for.
    if (to == 0 || to > x.size()) to = x.size();
    double sum = 0.0;
    for (std::size_t k = from; k < to; ++k)
        sum += static_cast<double>(x[k]) * x[k];
    // Counting at least one sample avoids dividing by zero on an empty range. The floor of 1e-30
    // then keeps the logarithm finite, so silence reads as -600 dB.
    const double rms = std::sqrt(sum / static_cast<double>(std::max<std::size_t>(to - from, 1)));
    return 20.0 * std::log10(std::max(rms, 1e-30));
}

// Index of the largest magnitude in [from, to).
inline std::size_t peakIndex(const std::vector<float>& x, std::size_t from = 0, std::size_t to = 0) {
    if (to == 0 || to > x.size()) to = x.size();
    std::size_t best = from;
    // The strict comparison keeps the first of several equal peaks.
    for (std::size_t k = from; k < to; ++k)
        if (std::fabs(x[k]) > std::fabs(x[best])) best = k;
    return best;
}

inline float largestStep(const std::vector<float>& x, std::size_t from = 1, std::size_t to = 0) {
    if (to == 0 || to > x.size()) to = x.size();
    float step = 0.0f;
    // Starts at 1 or later because each step looks back one sample: 0, 0.5, -0.25 gives 0.75.
    for (std::size_t k = std::max<std::size_t>(from, 1); k < to; ++k)
        step = std::max(step, std::fabs(x[k] - x[k - 1]));
    return step;
}

inline bool allFinite(const std::vector<float>& x) {
    return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

// A NaN loses the comparison and leaves p unchanged, so finiteness has to be checked with
// allFinite.
inline float peak(const std::vector<float>& x) {
    float p = 0.0f;
    for (float v : x)
        p = std::max(p, std::fabs(v));
    return p;
}

} // namespace ktest::audio
