// Coefficients of the multi-mode state-variable filter.
#include "script/AM_MultiModeFilter.h"

#include <cmath>
#include <cstring>

void AM_MultiModeFilter::setCoefficients(std::int32_t mode, const float* gIn, const float* q,
                                         const float* gain) {
    const float A = *gain;
    const float kq = 1.0f / *q;
    float gg = *gIn;
    switch (mode) {
    case LowPass:
        k = kq;
        m0 = 0.0f;
        m1 = 0.0f;
        m2 = A;
        break;
    case BandPass:
        k = kq;
        m0 = 0.0f;
        m1 = A;
        m2 = 0.0f;
        break;
    case HighPass:
        k = kq;
        m0 = A;
        m1 = -k * A;
        m2 = -A;
        break;
    case Notch:
        k = kq;
        m0 = A;
        m1 = -k * A;
        m2 = 0.0f;
        break;
    case Peak:
        k = kq;
        m0 = A;
        m1 = -k * A;
        m2 = -2.0f * A;
        break;
    case LowShelf:
        k = kq;
        gg = gg / std::sqrt(A);
        m0 = 1.0f;
        m1 = (A - 1.0f) * k;
        m2 = A * A - 1.0f;
        break;
    case HighShelf:
        k = kq;
        gg = gg * std::sqrt(A);
        m0 = A * A;
        m1 = (1.0f - A) * k * A;
        m2 = 1.0f - A * A;
        break;
    case Bell:
        k = 1.0f / (A * *q);
        m0 = 1.0f;
        m1 = (A * A - 1.0f) * k;
        m2 = 0.0f;
        break;
    case GainOnly:
        k = kq;
        m0 = A;
        m1 = 0.0f;
        m2 = 0.0f;
        break;
    case LowPlusBand:
        k = kq;
        m0 = 0.0f;
        m1 = A;
        m2 = A;
        break;
    case HighPlusBand:
        k = kq;
        m0 = A;
        m1 = A - k * A;
        m2 = -A;
        break;
    case AllPass:
        k = kq;
        m0 = A;
        m1 = -2.0f * k * A;
        m2 = 0.0f;
        break;
    default:
        break;
    }
    g = gg;
    a1 = 1.0f / (1.0f + g * (g + k));
    a2 = g * a1;
    a3 = g * a2;
}

float AM_MultiModeFilter::fastPow2(float x) {
    // Keeps 2^n inside the normal float range (and maps NaN to the lower end).
    if (!(x > -125.0f)) x = -125.0f;
    if (x > 125.0f) x = 125.0f;
    constexpr float kRound = 12582912.0f; // 1.5 * 2^23: adding it rounds to the nearest integer
    const float nf = ((x - 0.5f) + kRound) - kRound;
    const float f = x - nf;
    float p = 1.0f + f * (0.6931531f +
                          f * (0.24014696f + f * (0.055853162f + f * (0.008952553f + f * 0.0018942235f))));
    std::int32_t bits;
    std::memcpy(&bits, &p, sizeof bits);
    bits += static_cast<std::int32_t>(nf) * (1 << 23);
    std::memcpy(&p, &bits, sizeof p);
    return p;
}

double AM_MultiModeFilter::pitchToG(double noteWithOffset) {
    const double e = noteWithOffset * 0.01;
    const double e2 = e * e;
    const double n =
        (0.2226353671 * e + e2 + 0.671130368) * 0.04281190807 * (0.8280682254 * e + e2 + 0.2399075636);
    const double d = (e2 - 2.694492594 * e + 2.276450852) * (e - 6.812407585) * (e - 1.52631795);
    return n / d;
}

void AM_MultiModeFilter::setFromPitch(std::int32_t mode, const float* note, const float* q,
                                      const float* gainDb) {
    const float A = fastPow2(3.321928094887362f * (*gainDb * 0.025f));
    const float gg = static_cast<float>(pitchToG(static_cast<double>(pitchOffset + *note)));
    setCoefficients(mode, &gg, q, &A);
}

void AM_MultiModeFilter::setSampleRate(float sampleRate) {
    inverseSampleRate = 1.0f / sampleRate;
    pitchOffset = 12.0f * std::log2(88200.0f / sampleRate);
}
