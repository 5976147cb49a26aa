// A voice state and a parameter block for running the four ladder filters as a kernel, as the
// voice render will: flush-to-zero on, the constants set by a voice start, one step per call.
// Also a plain double-precision transcription of one lane's step to check the vector code against.
#pragma once

#include "engine/AM_FloatingPointGuard.h"
#include "synth/Korvane_Ladder.h"
#include "synth/Korvane_Osc.h"

#include <cmath>
#include <memory>

namespace ktest {

// The outputs of one filter lane as the list holds them (6 dB .. 18 dB: filters 1 and 2 only).
struct FilterOutputs {
    float lp, hp, bp, lp6, lp12, lp18;
};

inline FilterOutputs filterOutputs(const Korvane_OscVoice& v, int lane) {
    namespace M = Korvane_ModSource;
    const float* s = v.sourceValues;
    if (lane < 2) {
        return {s[lane == 0 ? M::kLowpass1 : M::kLowpass2],
                s[lane == 0 ? M::kHighpass1 : M::kHighpass2],
                s[M::kBandpass1 + lane],
                s[M::kLP6 + lane],
                s[M::kLP6 + 2 + lane],
                s[M::kLP6 + 4 + lane]};
    }
    return {
        s[M::kFilter3LP + lane - 2], s[M::kFilter3LP + lane], s[M::kFilter3LP + lane + 2], 0.0f, 0.0f, 0.0f};
}

struct FilterKernel {
    FilterKernel(float sampleRate = 44100.0f, int quality = 0, int filterHP = 2) {
        start(sampleRate, quality, filterHP);
    }

    void start(float sampleRate, int quality, int filterHP = 2) {
        rate = sampleRate;
        block->quality = quality;
        block->filterHP = filterHP;
        oversampling = quality == 1 ? 4 : 2;
        Korvane_Osc::startFilters(*voice, *block, sampleRate);
    }
    double steppedRate() const { return static_cast<double>(rate) * oversampling; }
    // One direct step with the same arguments in every lane.
    void step(float input, float drive, float cutoff, float resonance) {
        for (float& x : voice->filterInput)
            x = input;
        const float d[4] = {drive, drive, drive, drive}, c[4] = {cutoff, cutoff, cutoff, cutoff};
        const float r[4] = {resonance, resonance, resonance, resonance};
        AM_FloatingPointGuard guard;
        Korvane_Osc::ladderStep(d, c, r, *voice);
    }

    std::unique_ptr<Korvane_OscVoice> voice = std::make_unique<Korvane_OscVoice>();
    std::unique_ptr<Korvane_OscParams> block = std::make_unique<Korvane_OscParams>();
    float rate = 44100.0f;
    int oversampling = 2;
};

// ---- the formulas, one lane, in double precision with an exact 1/sqrt ----

namespace reference {

inline double poly(double x) {
    return x * (1 + x * x * (0.16489087045192719 + 0.009854679927229881 * x * x));
}
inline double sat(double x) {
    const double p = poly(x);
    return p / std::sqrt(1 + p * p);
}
inline double tanSeries(double x) {
    return x * (1 + x * x * (0.33333334 + 0.13333334 * x * x));
}
inline double exp2(double x) {
    const double n = std::nearbyint(x - 0.5);
    const double f = x - n;
    return std::ldexp(1 + 0.6960656642913818 * f + 0.2244943380355835 * f * f +
                          0.07944023609161377 * f * f * f,
                      static_cast<int>(n));
}
inline double directG(double c, const float a[4]) {
    return tanSeries(
        0.5 * std::min(static_cast<double>(a[2]) * exp2((c - a[0]) * a[1]), static_cast<double>(a[3])));
}
inline double calibratedG(double c, const float* table) {
    const double t = std::min(std::max(c, 0.0), 150.0) / 6.0;
    const int i = static_cast<int>(t);
    const double u = t - i;
    const float* e = table + 4 * i;
    return ((e[0] * u - e[1]) * u + e[2]) * u + e[3];
}

struct Lane {
    double y[4] = {}, s[6] = {};
    double lp = 0, hp = 0, bp = 0, lp6 = 0, lp12 = 0, lp18 = 0;
};

// One step of one lane; R includes the lane's resonance modulation.
inline void step(Lane& l, double G, double drive, double R, double x, double white, double v) {
    const double res = std::max(R, 0.0), k = 4 * res, g = 1 / (1 + G);
    const double a = 0.0001 * white + x * (1 + res) * drive;
    double S = G * sat(a);
    S = (S + l.s[0]) * G * g;
    S = (S + l.s[1]) * G * g;
    S = (S + l.s[2]) * G * g;
    S = (S + l.s[3]) * g;
    S = ((S - l.s[4]) * v + l.s[5]) * v;
    const double y = -S / (std::pow(G, 4) * k * std::pow(g, 4) * v * v - 1);
    const double u = a - k * sat(y);
    const double y1 = (4 * G * sat(u / 4) + l.s[0]) * g;
    const double y2 = (3 * G * sat(y1 / 3) + l.s[1]) * g;
    const double y3 = (2 * G * sat(y2 / 2) + l.s[2]) * g;
    const double y4 = (G * sat(y3) + l.s[3]) * g;
    const double ys[4] = {y1, y2, y3, y4};
    for (int i = 0; i < 4; ++i) {
        l.s[i] = 2 * ys[i] - l.s[i];
        l.y[i] = ys[i];
    }
    const double M = (y4 - l.s[4]) * v;
    l.s[4] = 2 * (y4 - M) - l.s[4];
    const double N = (M - l.s[5]) * v;
    l.s[5] = 2 * (M - N) - l.s[5];
    const double q = 1 / std::sqrt(std::sqrt(drive));
    l.hp = (1 - 0.25 * res) * sat(q * (y1 - 0.5 * (u + y2)));
    l.lp = q * y4;
    l.bp = q * (y1 - y2);
    l.lp6 = q * y1;
    l.lp12 = q * y2;
    l.lp18 = q * y3;
}

} // namespace reference
} // namespace ktest
