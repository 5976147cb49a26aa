// The block kernels' loops as plain code, for AM_BlockKernels.cpp (baseline x86-64) and
// AM_BlockKernelsAvx2.cpp (the same loops compiled for AVX2). Always inlined, so that each caller's
// instruction set vectorises them.
#pragma once

#include "engine/AM_BlockKernels.h"
#include "engine/AM_Flush.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// For loops of plain stores of +0: GCC would turn them back into a call of memset.
#if defined(__GNUC__) && !defined(__clang__)
#define AM_NO_MEMSET_PATTERN __attribute__((optimize("no-tree-loop-distribute-patterns")))
#else
#define AM_NO_MEMSET_PATTERN
#endif

namespace AM_BlockKernelBodies {

// A value's bits without the sign: 0 for either zero.
[[gnu::always_inline]] inline std::uint32_t magnitudeBits(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return bits & 0x7FFFFFFFu;
}

// The gain of a chunk's frame k: one value while the gain stands still, else the ramp's values.
struct SteadyGain {
    float value;
    float operator[](std::int32_t) const { return value; }
};
struct RampGains {
    const float* values;
    float operator[](std::int32_t k) const { return values[k]; }
};

template <typename Gains>
[[gnu::always_inline]] inline void
writeStereo(float* __restrict w0, float* __restrict w1, Gains gains, float* __restrict toL,
            float* __restrict toR, std::int32_t count, std::uint32_t& bitsL, std::uint32_t& bitsR) {
    std::uint32_t orL = 0, orR = 0;
    for (std::int32_t k = 0; k < count; ++k) {
        const float l = AM_flushedValue(w0[k]), r = AM_flushedValue(w1[k]);
        w0[k] = l;
        w1[k] = r;
        // The gain may scale a small value below the normal range when the caller does not flush.
        const float x = AM_flushedValue(l * gains[k]), y = AM_flushedValue(r * gains[k]);
        toL[k] = x;
        toR[k] = y;
        orL |= magnitudeBits(x);
        orR |= magnitudeBits(y);
    }
    bitsL |= orL;
    bitsR |= orR;
}

template <typename Gains>
[[gnu::always_inline]] inline void writeMono(float* __restrict w0, float* __restrict w1, Gains gains,
                                             float* __restrict to, std::int32_t count, std::uint32_t& bits) {
    std::uint32_t orBits = 0;
    for (std::int32_t k = 0; k < count; ++k) {
        const float l = AM_flushedValue(w0[k]), r = AM_flushedValue(w1[k]);
        w0[k] = l;
        w1[k] = r;
        const float x = AM_flushedValue(l * gains[k] + r * gains[k]);
        to[k] = x;
        orBits |= magnitudeBits(x);
    }
    bits |= orBits;
}

// A NaN or infinity from the host would stay in the smoothed values for good: a select on the
// exponent bits, without a branch.
[[gnu::always_inline]] inline float finite(float v) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    bits &= (bits & 0x7F800000u) != 0x7F800000u ? 0xFFFFFFFFu : 0u;
    std::memcpy(&v, &bits, 4);
    return v;
}

[[gnu::always_inline]] inline void meterSegments(const float* x, std::int32_t length, float firstPeak,
                                                 float (&lane)[AM_BlockKernels::kMeterSegments][4],
                                                 float (&squares)[AM_BlockKernels::kMeterSegments][4]) {
    constexpr int kSegments = AM_BlockKernels::kMeterSegments;
    for (int s = 0; s < kSegments; ++s)
        for (int k = 0; k < 4; ++k) {
            lane[s][k] = s == 0 ? firstPeak : 0.0f;
            squares[s][k] = 0.0f;
        }
    for (int g = 0; g < length; ++g)
        for (int s = 0; s < kSegments; ++s)
            for (int k = 0; k < 4; ++k) {
                const float v = finite(x[4 * (s * length + g) + k]);
                lane[s][k] = std::max(lane[s][k] * 0.997f, std::fabs(v));
                squares[s][k] += v * v;
            }
}

// meterChannel's part after meterSegments: the last segment over the groups beyond the six, and
// the segments joined.
[[gnu::always_inline]] inline void meterJoin(const float* x, std::int32_t groups, float segmentDecay,
                                             float lastDecay,
                                             const float (&lane)[AM_BlockKernels::kMeterSegments][4],
                                             const float (&squares)[AM_BlockKernels::kMeterSegments][4],
                                             float (&peak)[4], float (&sum)[4]) {
    constexpr int kSegments = AM_BlockKernels::kMeterSegments;
    const std::int32_t length = groups / kSegments;
#if defined(__SSE2__)
    // The four lanes side by side: the same operations on each, so the same bits as one at a
    // time (std::max(a, b) is max_ps(b, a): it keeps a unless b is greater).
    const __m128 groupDecay = _mm_set1_ps(0.997f);
    const __m128i exponent = _mm_set1_epi32(0x7F800000);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    __m128 lastLane = _mm_loadu_ps(lane[kSegments - 1]);
    __m128 lastSquares = _mm_loadu_ps(squares[kSegments - 1]);
    for (std::int32_t g = kSegments * length; g < groups; ++g) {
        __m128 v = _mm_loadu_ps(x + 4 * g);
        // finite(v): zero where the exponent bits are all set.
        const __m128i bits = _mm_castps_si128(v);
        v = _mm_andnot_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(bits, exponent), exponent)), v);
        lastLane = _mm_max_ps(_mm_and_ps(v, magnitude), _mm_mul_ps(lastLane, groupDecay));
        lastSquares = _mm_add_ps(lastSquares, _mm_mul_ps(v, v));
    }
    __m128 p = _mm_loadu_ps(lane[0]);
    __m128 q = _mm_loadu_ps(squares[0]);
    const __m128 segmentDecays = _mm_set1_ps(segmentDecay);
    for (int s = 1; s < kSegments - 1; ++s) {
        p = _mm_max_ps(_mm_loadu_ps(lane[s]), _mm_mul_ps(p, segmentDecays));
        q = _mm_add_ps(q, _mm_loadu_ps(squares[s]));
    }
    p = _mm_max_ps(lastLane, _mm_mul_ps(p, _mm_set1_ps(lastDecay)));
    q = _mm_add_ps(q, lastSquares);
    _mm_storeu_ps(peak, p);
    _mm_storeu_ps(sum, q);
#else
    float last[4], lastSquares[4];
    for (int k = 0; k < 4; ++k) {
        last[k] = lane[kSegments - 1][k];
        lastSquares[k] = squares[kSegments - 1][k];
    }
    for (std::int32_t g = kSegments * length; g < groups; ++g)
        for (int k = 0; k < 4; ++k) {
            const float v = finite(x[4 * g + k]);
            last[k] = std::max(last[k] * 0.997f, std::fabs(v));
            lastSquares[k] += v * v;
        }
    for (int k = 0; k < 4; ++k) {
        peak[k] = lane[0][k];
        sum[k] = squares[0][k];
    }
    for (int s = 1; s < kSegments; ++s) {
        const bool isLast = s == kSegments - 1;
        const float d = isLast ? lastDecay : segmentDecay;
        for (int k = 0; k < 4; ++k) {
            peak[k] = std::max(peak[k] * d, isLast ? last[k] : lane[s][k]);
            sum[k] += isLast ? lastSquares[k] : squares[s][k];
        }
    }
#endif
}

} // namespace AM_BlockKernelBodies
