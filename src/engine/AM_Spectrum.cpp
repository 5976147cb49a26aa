// Packed-spectrum conversions, four floats at a time where the work allows.
#include "engine/AM_Spectrum.h"

#include "engine/AM_FastMath.h"

#include <cmath>
#include <xmmintrin.h>

namespace AM_math {
namespace {
constexpr int kBins = 1024;
constexpr float kHalfPi = 1.5707964f;
} // namespace

void magnitudeSpectrum(float* data, int n) {
    const int h = n / 2;
    if (!data || h < 1) return;
    data[h] = 0.0f; // so that bin 0 pairs the DC value with 0
    int k = 0;
    for (; k + 4 <= h; k += 4) {
        const __m128 re = _mm_loadu_ps(data + k);
        const __m128 im = _mm_loadu_ps(data + h + k);
        _mm_storeu_ps(data + k, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im))));
    }
    // Takes the bins left over when h is no multiple of four: n = 12 gives h = 6, so bins 4 and 5
    // are done here.
    for (; k < h; ++k)
        data[k] = std::sqrt(data[k] * data[k] + data[h + k] * data[h + k]);
}

void magnitudePhase1024(float* magnitudes, float* phases, const float* packed) {
    magnitudes[0] = std::fabs(packed[0]);
    // Starts at 4 because bin 0 has no imaginary part: element 1024 holds the Nyquist value and
    // must not enter its magnitude. Bins 1 to 3 follow in the scalar loop.
    for (int k = 4; k < kBins; k += 4) {
        const __m128 re = _mm_loadu_ps(packed + k);
        const __m128 im = _mm_loadu_ps(packed + kBins + k);
        _mm_storeu_ps(magnitudes + k, _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(re, re), _mm_mul_ps(im, im))));
    }
    for (int k = 1; k < 4; ++k) {
        const float re = packed[k], im = packed[kBins + k];
        magnitudes[k] = std::sqrt(re * re + im * im);
    }
    phases[0] = packed[0] >= 0.0f ? kHalfPi : -kHalfPi;
    for (int k = 1; k < kBins; ++k) {
        const float a = packed[k], b = packed[kBins + k];
        // Tests the computed magnitude, so elements so small that their squares underflow to 0
        // also get phase 0.
        if (magnitudes[k] == 0.0f)
            phases[k] = 0.0f;
        else
            phases[k] = (a != 0.0f || b != 0.0f) ? std::atan2(a, b) : kHalfPi;
    }
}

void polarToComplex1024(float* packed, const float* magnitudes, const float* phases) {
    float sines[kBins], cosines[kBins];
    const int count = kBins;
    sinCos4(sines, cosines, phases, &count);
    for (int k = 0; k < kBins; k += 4) {
        const __m128 m = _mm_loadu_ps(magnitudes + k);
        // The first half takes the sine and the second the cosine, matching atan2(a, b) in
        // magnitudePhase1024: a = 1, b = 0 gives phase pi/2 and comes back as 1 and nearly 0.
        _mm_storeu_ps(packed + k, _mm_mul_ps(m, _mm_loadu_ps(sines + k)));
        _mm_storeu_ps(packed + kBins + k, _mm_mul_ps(m, _mm_loadu_ps(cosines + k)));
    }
    // The loop left bin 0's cosine product here, which rounding can keep from being exactly 0.
    packed[kBins] = 0.0f;
}

} // namespace AM_math
