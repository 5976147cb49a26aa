// Korvane_Vec4Pair: two Korvane_Vec4 values handled as one (lanes 0..3 the first, 4..7 the
// second), for running two voices' four-lane kernels side by side. On AVX2 + FMA one eight-lane
// register; elsewhere the two four-lane values, operation by operation. Every lane runs the same
// operation as the four-lane form, so each half comes out as it would alone.
#pragma once

#include "synth/Korvane_Vec4.h"

#include <cstdint>

#if KORVANE_VEC4_AVX2_FMA
#include <immintrin.h>
#endif

inline namespace KORVANE_SIMD_NAMESPACE {

struct Korvane_Vec4Pair {
#if KORVANE_VEC4_AVX2_FMA
    __m256 v;
    static Korvane_Vec4Pair of(Korvane_Vec4 a, Korvane_Vec4 b) { return {_mm256_set_m128(b.v, a.v)}; }
    static Korvane_Vec4Pair splat(float x) { return {_mm256_set1_ps(x)}; }
    Korvane_Vec4 first() const { return {_mm256_castps256_ps128(v)}; }
    Korvane_Vec4 second() const { return {_mm256_extractf128_ps(v, 1)}; }
#else
    Korvane_Vec4 a, b;
    static Korvane_Vec4Pair of(Korvane_Vec4 x, Korvane_Vec4 y) { return {x, y}; }
    static Korvane_Vec4Pair splat(float x) { return {Korvane_Vec4::splat(x), Korvane_Vec4::splat(x)}; }
    Korvane_Vec4 first() const { return a; }
    Korvane_Vec4 second() const { return b; }
#endif
};

#if KORVANE_VEC4_AVX2_FMA
inline Korvane_Vec4Pair operator+(Korvane_Vec4Pair a, Korvane_Vec4Pair b) { return {_mm256_add_ps(a.v, b.v)}; }
inline Korvane_Vec4Pair operator-(Korvane_Vec4Pair a, Korvane_Vec4Pair b) { return {_mm256_sub_ps(a.v, b.v)}; }
inline Korvane_Vec4Pair operator*(Korvane_Vec4Pair a, Korvane_Vec4Pair b) { return {_mm256_mul_ps(a.v, b.v)}; }
inline Korvane_Vec4Pair operator/(Korvane_Vec4Pair a, Korvane_Vec4Pair b) { return {_mm256_div_ps(a.v, b.v)}; }
inline Korvane_Vec4Pair vmin(Korvane_Vec4Pair a, Korvane_Vec4Pair b) { return {_mm256_min_ps(a.v, b.v)}; }
inline Korvane_Vec4Pair vmax(Korvane_Vec4Pair a, Korvane_Vec4Pair b) { return {_mm256_max_ps(a.v, b.v)}; }
inline Korvane_Vec4Pair rsqrt(Korvane_Vec4Pair a) { return {_mm256_rsqrt_ps(a.v)}; }
inline Korvane_Vec4Pair vsqrt(Korvane_Vec4Pair a) { return {_mm256_sqrt_ps(a.v)}; }
#else
inline Korvane_Vec4Pair operator+(Korvane_Vec4Pair x, Korvane_Vec4Pair y) { return {x.a + y.a, x.b + y.b}; }
inline Korvane_Vec4Pair operator-(Korvane_Vec4Pair x, Korvane_Vec4Pair y) { return {x.a - y.a, x.b - y.b}; }
inline Korvane_Vec4Pair operator*(Korvane_Vec4Pair x, Korvane_Vec4Pair y) { return {x.a * y.a, x.b * y.b}; }
inline Korvane_Vec4Pair operator/(Korvane_Vec4Pair x, Korvane_Vec4Pair y) { return {x.a / y.a, x.b / y.b}; }
inline Korvane_Vec4Pair vmin(Korvane_Vec4Pair x, Korvane_Vec4Pair y) { return {vmin(x.a, y.a), vmin(x.b, y.b)}; }
inline Korvane_Vec4Pair vmax(Korvane_Vec4Pair x, Korvane_Vec4Pair y) { return {vmax(x.a, y.a), vmax(x.b, y.b)}; }
inline Korvane_Vec4Pair rsqrt(Korvane_Vec4Pair x) { return {rsqrt(x.a), rsqrt(x.b)}; }
inline Korvane_Vec4Pair vsqrt(Korvane_Vec4Pair x) { return {vsqrt(x.a), vsqrt(x.b)}; }
#endif

// finiteOrZero, truncate and truncateToRowOffsets of Korvane_Vec4 on each half (out: the first's
// four, then the second's), and gatherTwoRows for both halves: out[k]'s first half from the rows at
// i[0], i[1], its second from those at i[4], i[5], lanes 2 and 3 of each half from keep[k].
#if KORVANE_VEC4_AVX2_FMA
inline Korvane_Vec4Pair finiteOrZero(Korvane_Vec4Pair a) {
    const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a.v);
    return {_mm256_and_ps(a.v, _mm256_cmp_ps(magnitude, _mm256_set1_ps(__builtin_inff()), _CMP_LT_OS))};
}
inline Korvane_Vec4Pair truncate(Korvane_Vec4Pair a) {
    return {_mm256_round_ps(a.v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC)};
}
inline void truncateToRowOffsets(Korvane_Vec4Pair a, std::int32_t out[8]) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_slli_epi32(_mm256_cvttps_epi32(a.v), 2));
}
inline void gatherTwoRows(const float* table, const std::int32_t i[8], const Korvane_Vec4Pair keep[4],
                          Korvane_Vec4Pair out[4]) {
    const auto rows = [table](std::int32_t first, std::int32_t second) {
        return _mm256_insertf128_ps(_mm256_castps128_ps256(loadRow(table, first)), loadRow(table, second), 1);
    };
    const __m256 r0 = rows(i[0], i[4]), r1 = rows(i[1], i[5]);
    const __m256 low = _mm256_unpacklo_ps(r0, r1), high = _mm256_unpackhi_ps(r0, r1);
    out[0].v = _mm256_shuffle_ps(low, keep[0].v, _MM_SHUFFLE(3, 2, 1, 0));
    out[1].v = _mm256_shuffle_ps(low, keep[1].v, _MM_SHUFFLE(3, 2, 3, 2));
    out[2].v = _mm256_shuffle_ps(high, keep[2].v, _MM_SHUFFLE(3, 2, 1, 0));
    out[3].v = _mm256_shuffle_ps(high, keep[3].v, _MM_SHUFFLE(3, 2, 3, 2));
}
#else
inline Korvane_Vec4Pair finiteOrZero(Korvane_Vec4Pair x) { return {finiteOrZero(x.a), finiteOrZero(x.b)}; }
inline Korvane_Vec4Pair truncate(Korvane_Vec4Pair x) { return {truncate(x.a), truncate(x.b)}; }
inline void truncateToRowOffsets(Korvane_Vec4Pair x, std::int32_t out[8]) {
    truncateToRowOffsets(x.a, out);
    truncateToRowOffsets(x.b, out + 4);
}
inline void gatherTwoRows(const float* table, const std::int32_t i[8], const Korvane_Vec4Pair keep[4],
                          Korvane_Vec4Pair out[4]) {
    const Korvane_Vec4 keepFirst[4] = {keep[0].a, keep[1].a, keep[2].a, keep[3].a};
    const Korvane_Vec4 keepSecond[4] = {keep[0].b, keep[1].b, keep[2].b, keep[3].b};
    Korvane_Vec4 first[4], second[4];
    gatherTwoRows(table, i, keepFirst, first);
    gatherTwoRows(table, i + 4, keepSecond, second);
    for (int k = 0; k < 4; ++k) out[k] = {first[k], second[k]};
}
#endif

// interleaveLow and highHalves of Korvane_Vec4 on each half.
#if KORVANE_VEC4_AVX2_FMA
inline Korvane_Vec4Pair interleaveLow(Korvane_Vec4Pair a, Korvane_Vec4Pair b) { return {_mm256_unpacklo_ps(a.v, b.v)}; }
inline Korvane_Vec4Pair highHalves(Korvane_Vec4Pair a, Korvane_Vec4Pair b) {
    return {_mm256_shuffle_ps(a.v, b.v, _MM_SHUFFLE(3, 2, 3, 2))};
}
#else
inline Korvane_Vec4Pair interleaveLow(Korvane_Vec4Pair x, Korvane_Vec4Pair y) { return {interleaveLow(x.a, y.a), interleaveLow(x.b, y.b)}; }
inline Korvane_Vec4Pair highHalves(Korvane_Vec4Pair x, Korvane_Vec4Pair y) { return {highHalves(x.a, y.a), highHalves(x.b, y.b)}; }
#endif

} // inline namespace KORVANE_SIMD_NAMESPACE
