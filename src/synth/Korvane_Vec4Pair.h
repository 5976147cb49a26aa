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

// Kernels pack two voices' values with of or splat, compute on the pair, and take the results
// apart with first and second. The two preprocessor branches offer the same functions with
// different storage, so kernel code should go through these functions and not touch the members.
// Nothing moves data across the middle: interleaves, shuffles and the transposition work within
// each half. For table look-ups, truncateToRowOffsets writes eight offsets, and gatherRows reads
// the first four from one table and the last four from the other.
inline namespace KORVANE_SIMD_NAMESPACE {

struct Korvane_Vec4Pair {
#if KORVANE_VEC4_AVX2_FMA
    __m256 v;
    static Korvane_Vec4Pair of(Korvane_Vec4 a, Korvane_Vec4 b) {
        // _mm256_set_m128 takes the upper half first, so b stands before a to land in lanes 4..7;
        // the other order would exchange the two voices.
        return {_mm256_set_m128(b.v, a.v)};
    }
    static Korvane_Vec4Pair splat(float x) {
        return {_mm256_set1_ps(x)};
    }
    Korvane_Vec4 first() const {
        return {_mm256_castps256_ps128(v)};
    }
    Korvane_Vec4 second() const {
        return {_mm256_extractf128_ps(v, 1)};
    }
#else
    // The braced returns below fill these members in declaration order, so a must stay the first
    // half and b the second.
    Korvane_Vec4 a, b;
    static Korvane_Vec4Pair of(Korvane_Vec4 x, Korvane_Vec4 y) {
        return {x, y};
    }
    static Korvane_Vec4Pair splat(float x) {
        return {Korvane_Vec4::splat(x), Korvane_Vec4::splat(x)};
    }
    Korvane_Vec4 first() const {
        return a;
    }
    Korvane_Vec4 second() const {
        return b;
    }
#endif
};

#if KORVANE_VEC4_AVX2_FMA
inline Korvane_Vec4Pair operator+(Korvane_Vec4Pair a, Korvane_Vec4Pair b) {
    return {_mm256_add_ps(a.v, b.v)};
}
inline Korvane_Vec4Pair operator-(Korvane_Vec4Pair a, Korvane_Vec4Pair b) {
    return {_mm256_sub_ps(a.v, b.v)};
}
inline Korvane_Vec4Pair operator*(Korvane_Vec4Pair a, Korvane_Vec4Pair b) {
    return {_mm256_mul_ps(a.v, b.v)};
}
inline Korvane_Vec4Pair operator/(Korvane_Vec4Pair a, Korvane_Vec4Pair b) {
    return {_mm256_div_ps(a.v, b.v)};
}
inline Korvane_Vec4Pair vmin(Korvane_Vec4Pair a, Korvane_Vec4Pair b) {
    // _mm256_min_ps, like _mm256_max_ps, returns its second operand when either one is NaN, so
    // operand order matters: vmin(NaN, 10) gives 10, vmin(10, NaN) gives NaN.
    return {_mm256_min_ps(a.v, b.v)};
}
inline Korvane_Vec4Pair vmax(Korvane_Vec4Pair a, Korvane_Vec4Pair b) {
    return {_mm256_max_ps(a.v, b.v)};
}
inline Korvane_Vec4Pair rsqrt(Korvane_Vec4Pair a) {
    // An estimate of 1 / sqrt(a), good to about 12 bits, not the quotient that operator/ and vsqrt
    // would give.
    return {_mm256_rsqrt_ps(a.v)};
}
inline Korvane_Vec4Pair vsqrt(Korvane_Vec4Pair a) {
    return {_mm256_sqrt_ps(a.v)};
}
inline Korvane_Vec4Pair mulAdd(Korvane_Vec4Pair a, Korvane_Vec4Pair b, Korvane_Vec4Pair c) {
    // a * b + c with a single rounding, so the last bit can differ from the same sum written with
    // the operators.
    return {_mm256_fmadd_ps(a.v, b.v, c.v)};
}
#else
inline Korvane_Vec4Pair operator+(Korvane_Vec4Pair x, Korvane_Vec4Pair y) {
    return {x.a + y.a, x.b + y.b};
}
inline Korvane_Vec4Pair operator-(Korvane_Vec4Pair x, Korvane_Vec4Pair y) {
    return {x.a - y.a, x.b - y.b};
}
inline Korvane_Vec4Pair operator*(Korvane_Vec4Pair x, Korvane_Vec4Pair y) {
    return {x.a * y.a, x.b * y.b};
}
inline Korvane_Vec4Pair operator/(Korvane_Vec4Pair x, Korvane_Vec4Pair y) {
    return {x.a / y.a, x.b / y.b};
}
inline Korvane_Vec4Pair vmin(Korvane_Vec4Pair x, Korvane_Vec4Pair y) {
    return {vmin(x.a, y.a), vmin(x.b, y.b)};
}
inline Korvane_Vec4Pair vmax(Korvane_Vec4Pair x, Korvane_Vec4Pair y) {
    return {vmax(x.a, y.a), vmax(x.b, y.b)};
}
inline Korvane_Vec4Pair rsqrt(Korvane_Vec4Pair x) {
    return {rsqrt(x.a), rsqrt(x.b)};
}
inline Korvane_Vec4Pair vsqrt(Korvane_Vec4Pair x) {
    return {vsqrt(x.a), vsqrt(x.b)};
}
inline Korvane_Vec4Pair mulAdd(Korvane_Vec4Pair x, Korvane_Vec4Pair y, Korvane_Vec4Pair z) {
    return {mulAdd(x.a, y.a, z.a), mulAdd(x.b, y.b, z.b)};
}
#endif

// interleaveLow and highHalves of Korvane_Vec4 on each half.
#if KORVANE_VEC4_AVX2_FMA
inline Korvane_Vec4Pair interleaveLow(Korvane_Vec4Pair a, Korvane_Vec4Pair b) {
    // Unpacks per half: a0 b0 a1 b1 in the first, a4 b4 a5 b5 in the second.
    return {_mm256_unpacklo_ps(a.v, b.v)};
}
inline Korvane_Vec4Pair highHalves(Korvane_Vec4Pair a, Korvane_Vec4Pair b) {
    // Gives a2 a3 b2 b3 in the first half and a6 a7 b6 b7 in the second.
    return {_mm256_shuffle_ps(a.v, b.v, _MM_SHUFFLE(3, 2, 3, 2))};
}
#else
inline Korvane_Vec4Pair interleaveLow(Korvane_Vec4Pair x, Korvane_Vec4Pair y) {
    return {interleaveLow(x.a, y.a), interleaveLow(x.b, y.b)};
}
inline Korvane_Vec4Pair highHalves(Korvane_Vec4Pair x, Korvane_Vec4Pair y) {
    return {highHalves(x.a, y.a), highHalves(x.b, y.b)};
}
#endif

// finiteOrZero, truncate and truncateToRowOffsets (eight offsets) of Korvane_Vec4 on each half,
// and gatherRows of the first half's rows from first, the second's from second. Inlined by force:
// the voice pair's step left them out of line.
#if KORVANE_VEC4_AVX2_FMA
[[gnu::always_inline]] inline Korvane_Vec4Pair finiteOrZero(Korvane_Vec4Pair a) {
    // -0.0f has only its sign bit set, so the and-not leaves the absolute value and one comparison
    // covers both infinities.
    const __m256 magnitude = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a.v);
    // The mask is all ones for a finite lane, which keeps its bits, and zero for infinity; the
    // ordered comparison is false for NaN too, so that lane also becomes 0.
    return {_mm256_and_ps(a.v, _mm256_cmp_ps(magnitude, _mm256_set1_ps(__builtin_inff()), _CMP_LT_OS))};
}
[[gnu::always_inline]] inline Korvane_Vec4Pair truncate(Korvane_Vec4Pair a) {
    return {_mm256_round_ps(a.v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC)};
}
[[gnu::always_inline]] inline void truncateToRowOffsets(Korvane_Vec4Pair a, std::int32_t out[8]) {
    // Each lane is cut toward zero and multiplied by four: 3.9 becomes 3, then 12. The unaligned
    // store asks no alignment of out.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_slli_epi32(_mm256_cvttps_epi32(a.v), 2));
}
// The four rows' four-by-four transposition (_MM_TRANSPOSE4_PS) in each half.
[[gnu::always_inline]] inline void transposeHalves(__m256& r0, __m256& r1, __m256& r2, __m256& r3) {
    // With rows a, b, c, d in one half, t0 is a0 b0 a1 b1, t1 is a2 b2 a3 b3, and t2 and t3 hold
    // the same of c and d. The rows can be overwritten once these four exist.
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1), t1 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t2 = _mm256_unpacklo_ps(r2, r3), t3 = _mm256_unpackhi_ps(r2, r3);
    // Joins the low pairs into a0 b0 c0 d0; the next line takes the high pairs for a1 b1 c1 d1.
    r0 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(1, 0, 1, 0));
    r1 = _mm256_shuffle_ps(t0, t2, _MM_SHUFFLE(3, 2, 3, 2));
    r2 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(1, 0, 1, 0));
    r3 = _mm256_shuffle_ps(t1, t3, _MM_SHUFFLE(3, 2, 3, 2));
}
[[gnu::always_inline]] inline void gatherRows(const float* first, const float* second,
                                              const std::int32_t i[8], Korvane_Vec4Pair out[4]) {
    // The lambda carries its own attribute because the one on gatherRows does not extend to calls
    // made inside it.
    const auto row = [&](int j) __attribute__((always_inline)) {
        return _mm256_set_m128(loadRow(second, i[4 + j]), loadRow(first, i[j]));
    };
    __m256 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    transposeHalves(r0, r1, r2, r3);
    // After the transposition out[k] holds element k of all eight rows, lane j coming from the row
    // at i[j].
    out[0].v = r0;
    out[1].v = r1;
    out[2].v = r2;
    out[3].v = r3;
}
#else
[[gnu::always_inline]] inline Korvane_Vec4Pair finiteOrZero(Korvane_Vec4Pair x) {
    return {finiteOrZero(x.a), finiteOrZero(x.b)};
}
[[gnu::always_inline]] inline Korvane_Vec4Pair truncate(Korvane_Vec4Pair x) {
    return {truncate(x.a), truncate(x.b)};
}
[[gnu::always_inline]] inline void truncateToRowOffsets(Korvane_Vec4Pair x, std::int32_t out[8]) {
    truncateToRowOffsets(x.a, out);
    truncateToRowOffsets(x.b, out + 4);
}
[[gnu::always_inline]] inline void gatherRows(const float* first, const float* second,
                                              const std::int32_t i[8], Korvane_Vec4Pair out[4]) {
    // The four-lane gatherRows fills four consecutive values of one voice, while out alternates
    // the voices, hence the two temporaries.
    Korvane_Vec4 a[4], b[4];
    gatherRows(first, i, a);
    gatherRows(second, i + 4, b);
    for (int k = 0; k < 4; ++k)
        out[k] = {a[k], b[k]};
}
#endif

} // namespace KORVANE_SIMD_NAMESPACE
