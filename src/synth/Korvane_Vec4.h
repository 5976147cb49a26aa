// Korvane_Vec4: four floats handled as one value, the lane type of the voice render (lane j =
// oscillator, filter or multiple j). SSE on x86-64, a plain loop elsewhere; both give the same
// results except rsqrt, which on SSE is the processor's approximation (about 12 bits).
//
// min and max follow the SSE rule: when either operand is not a number the second one is the
// result, so max(x, floor) turns a NaN x into the floor.
#pragma once

#include <cstdint>
#include <cstring>

// KORVANE_VEC4_SSE may be set to 0 from outside to build the plain form on x86-64.
#if !defined(KORVANE_VEC4_SSE)
#if defined(__SSE2__) || defined(__x86_64__) || defined(_M_X64)
#define KORVANE_VEC4_SSE 1
#else
#define KORVANE_VEC4_SSE 0
#endif
#endif
// KORVANE_SIMD_AVX2_FMA: set by the file that builds the render for AVX2 + FMA under a target
// pragma (which leaves the compiler's own __AVX2__ unset); the rounding instructions come with it.
#if KORVANE_VEC4_SSE && (defined(KORVANE_SIMD_AVX2_FMA) || (defined(__AVX2__) && defined(__FMA__)))
#define KORVANE_VEC4_AVX2_FMA 1
#else
#define KORVANE_VEC4_AVX2_FMA 0
#endif
#if KORVANE_VEC4_SSE && (KORVANE_VEC4_AVX2_FMA || defined(__SSE4_1__))
#define KORVANE_VEC4_ROUNDING 1
#else
#define KORVANE_VEC4_ROUNDING 0
#endif
#if KORVANE_VEC4_SSE
#include <emmintrin.h>
#if KORVANE_VEC4_ROUNDING
#include <smmintrin.h>
#endif
#if KORVANE_VEC4_AVX2_FMA
#include <immintrin.h>
#endif
#else
#include <cmath>
#endif

// The render is built once for baseline x86-64 and once, in a file of its own, for AVX2 + FMA
// (chosen at run time). Inline functions and templates built with other instructions must not
// share names, or the linker could keep the AVX2 copy for the baseline's callers: everything here
// and in the render's kernels lives in an inline namespace named after the instruction set.
#if !KORVANE_VEC4_SSE
#define KORVANE_SIMD_NAMESPACE Korvane_SimdPlain
#elif KORVANE_VEC4_AVX2_FMA
#define KORVANE_SIMD_NAMESPACE Korvane_SimdAvx2Fma
#elif KORVANE_VEC4_ROUNDING
#define KORVANE_SIMD_NAMESPACE Korvane_SimdSse41
#else
#define KORVANE_SIMD_NAMESPACE Korvane_SimdSse2
#endif

inline namespace KORVANE_SIMD_NAMESPACE {

struct Korvane_Vec4 {
#if KORVANE_VEC4_SSE
    __m128 v;
    static Korvane_Vec4 load(const float* p) {
        return {_mm_loadu_ps(p)};
    }
    static Korvane_Vec4 splat(float x) {
        return {_mm_set1_ps(x)};
    }
    // From four scalars in registers: a vector load of four scalar stores would wait for them.
    static Korvane_Vec4 set(float a, float b, float c, float d) {
        return {_mm_setr_ps(a, b, c, d)};
    }
    void store(float* p) const {
        _mm_storeu_ps(p, v);
    }
    float lane(int i) const {
        alignas(16) float t[4];
        _mm_store_ps(t, v);
        return t[i];
    }
#else
    float v[4];
    static Korvane_Vec4 load(const float* p) {
        Korvane_Vec4 r;
        std::memcpy(r.v, p, sizeof r.v);
        return r;
    }
    static Korvane_Vec4 splat(float x) {
        return {{x, x, x, x}};
    }
    static Korvane_Vec4 set(float a, float b, float c, float d) {
        return {{a, b, c, d}};
    }
    void store(float* p) const {
        std::memcpy(p, v, sizeof v);
    }
    float lane(int i) const {
        return v[i];
    }
#endif
};

#if KORVANE_VEC4_SSE
inline Korvane_Vec4 operator+(Korvane_Vec4 a, Korvane_Vec4 b) {
    return {_mm_add_ps(a.v, b.v)};
}
inline Korvane_Vec4 operator-(Korvane_Vec4 a, Korvane_Vec4 b) {
    return {_mm_sub_ps(a.v, b.v)};
}
inline Korvane_Vec4 operator*(Korvane_Vec4 a, Korvane_Vec4 b) {
    return {_mm_mul_ps(a.v, b.v)};
}
inline Korvane_Vec4 operator/(Korvane_Vec4 a, Korvane_Vec4 b) {
    return {_mm_div_ps(a.v, b.v)};
}
inline Korvane_Vec4 operator-(Korvane_Vec4 a) {
    return {_mm_sub_ps(_mm_setzero_ps(), a.v)};
}
inline Korvane_Vec4 vmin(Korvane_Vec4 a, Korvane_Vec4 b) {
    return {_mm_min_ps(a.v, b.v)};
}
inline Korvane_Vec4 vmax(Korvane_Vec4 a, Korvane_Vec4 b) {
    return {_mm_max_ps(a.v, b.v)};
}
inline Korvane_Vec4 rsqrt(Korvane_Vec4 a) {
    return {_mm_rsqrt_ps(a.v)};
}
inline Korvane_Vec4 vsqrt(Korvane_Vec4 a) {
    return {_mm_sqrt_ps(a.v)};
}
// a * b + c: one fused multiply-add (one rounding) on AVX2 + FMA, a product and a sum elsewhere.
// The render's files are built without contraction, so only these fuse, wherever they are inlined.
#if KORVANE_VEC4_AVX2_FMA
inline Korvane_Vec4 mulAdd(Korvane_Vec4 a, Korvane_Vec4 b, Korvane_Vec4 c) {
    return {_mm_fmadd_ps(a.v, b.v, c.v)};
}
#else
inline Korvane_Vec4 mulAdd(Korvane_Vec4 a, Korvane_Vec4 b, Korvane_Vec4 c) {
    return {_mm_add_ps(_mm_mul_ps(a.v, b.v), c.v)};
}
#endif
// The row at offset o (4 x its number, not negative) of a table of four-float rows: the offset
// taken unsigned, so that it needs no sign extension.
inline __m128 loadRow(const float* table, std::int32_t o) {
    return _mm_loadu_ps(table + static_cast<std::uint32_t>(o));
}
// The rows at offsets i[0..3] (truncateToRowOffsets) of a table of four-float rows, transposed:
// out[k] lane j = table[i[j] + k].
inline void gatherRows(const float* table, const std::int32_t i[4], Korvane_Vec4 out[4]) {
    __m128 r0 = loadRow(table, i[0]), r1 = loadRow(table, i[1]);
    __m128 r2 = loadRow(table, i[2]), r3 = loadRow(table, i[3]);
    _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
    out[0].v = r0;
    out[1].v = r1;
    out[2].v = r2;
    out[3].v = r3;
}
// Lanes where |a| is finite keep a, the others become 0.
inline Korvane_Vec4 finiteOrZero(Korvane_Vec4 a) {
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), a.v);
    return {_mm_and_ps(a.v, _mm_cmplt_ps(magnitude, _mm_set1_ps(__builtin_inff())))};
}
// 2^n x p for whole-numbered n (as floats): n is put into the exponent field by integer addition.
inline Korvane_Vec4 scaleByPowerOfTwo(Korvane_Vec4 p, Korvane_Vec4 n) {
    const __m128i e = _mm_slli_epi32(_mm_cvtps_epi32(n.v), 23);
    return {_mm_castsi128_ps(_mm_add_epi32(_mm_castps_si128(p.v), e))};
}
// x - 0.5 rounded to the nearest whole number, ties to even, through the 1.5 x 2^23 shift (the
// same as the rounding instruction for |x| < 2^22, where every caller stays).
#if KORVANE_VEC4_ROUNDING
inline Korvane_Vec4 roundBelowHalf(Korvane_Vec4 x) {
    return {_mm_round_ps(_mm_sub_ps(x.v, _mm_set1_ps(0.5f)), _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC)};
}
#else
inline Korvane_Vec4 roundBelowHalf(Korvane_Vec4 x) {
    const __m128 shift = _mm_set1_ps(12582912.0f);
    return {_mm_sub_ps(_mm_add_ps(_mm_sub_ps(x.v, _mm_set1_ps(0.5f)), shift), shift)};
}
#endif
// Truncated lane values as ints (the caller keeps them in a small range).
inline void truncateToInts(Korvane_Vec4 a, std::int32_t out[4]) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_cvttps_epi32(a.v));
}
// The same times four: the offsets of rows of four floats, one shift for the four.
inline void truncateToRowOffsets(Korvane_Vec4 a, std::int32_t out[4]) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_slli_epi32(_mm_cvttps_epi32(a.v), 2));
}
#if KORVANE_VEC4_ROUNDING
inline Korvane_Vec4 truncate(Korvane_Vec4 a) {
    return {_mm_round_ps(a.v, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC)};
}
#else
inline Korvane_Vec4 truncate(Korvane_Vec4 a) {
    return {_mm_cvtepi32_ps(_mm_cvttps_epi32(a.v))};
}
#endif
// Both at once: the truncated lanes as floats, and as ints in out.
inline Korvane_Vec4 truncateWithInts(Korvane_Vec4 a, std::int32_t out[4]) {
    const __m128i i = _mm_cvttps_epi32(a.v);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), i);
    return {_mm_cvtepi32_ps(i)};
}
// Two neighbouring floats from each of four places, transposed: first lane j = p[j][0], second
// lane j = p[j][1]. Four 64-bit loads instead of eight scalar ones.
inline void gatherPairs(const float* p0, const float* p1, const float* p2, const float* p3,
                        Korvane_Vec4& first, Korvane_Vec4& second) {
    // Unaligned 64-bit loads: a float pair need not sit on 8 bytes.
    const __m128 a = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0)));
    const __m128 b = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p1)));
    const __m128 c = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p2)));
    const __m128 d = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p3)));
    const __m128 ab = _mm_movelh_ps(a, b), cd = _mm_movelh_ps(c, d);
    first.v = _mm_shuffle_ps(ab, cd, _MM_SHUFFLE(2, 0, 2, 0));
    second.v = _mm_shuffle_ps(ab, cd, _MM_SHUFFLE(3, 1, 3, 1));
}
// All-ones lanes where the comparison holds, else zero (a NaN compares false).
inline Korvane_Vec4 lessThan(Korvane_Vec4 a, Korvane_Vec4 b) {
    return {_mm_cmplt_ps(a.v, b.v)};
}
inline Korvane_Vec4 greaterEqual(Korvane_Vec4 a, Korvane_Vec4 b) {
    return {_mm_cmpge_ps(a.v, b.v)};
}
// mask ? a : b per lane, for masks from the comparisons above.
inline Korvane_Vec4 select(Korvane_Vec4 mask, Korvane_Vec4 a, Korvane_Vec4 b) {
    return {_mm_or_ps(_mm_and_ps(mask.v, a.v), _mm_andnot_ps(mask.v, b.v))};
}
// 1.0 where the mask is set, else 0.
inline Korvane_Vec4 maskToOne(Korvane_Vec4 mask) {
    return {_mm_and_ps(mask.v, _mm_set1_ps(1.0f))};
}
inline Korvane_Vec4 vabs(Korvane_Vec4 a) {
    return {_mm_andnot_ps(_mm_set1_ps(-0.0f), a.v)};
}
// Lane i of the result is lane (i + R) % 4 of a.
template <int R> inline Korvane_Vec4 turnLanes(Korvane_Vec4 a) {
    return {_mm_shuffle_ps(a.v, a.v, _MM_SHUFFLE((R + 3) & 3, (R + 2) & 3, (R + 1) & 3, R & 3))};
}
#if KORVANE_VEC4_AVX2_FMA
// Lane i of the result is lane lanes[i] of a.
inline Korvane_Vec4 permuteLanes(Korvane_Vec4 a, const std::int32_t lanes[4]) {
    return {_mm_permutevar_ps(a.v, _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes)))};
}
#endif
// Whether a and b hold the same bits in every lane, and c and d too (a NaN can match itself).
inline bool sameBits(Korvane_Vec4 a, Korvane_Vec4 b, Korvane_Vec4 c, Korvane_Vec4 d) {
    const __m128i ab = _mm_cmpeq_epi32(_mm_castps_si128(a.v), _mm_castps_si128(b.v));
    const __m128i cd = _mm_cmpeq_epi32(_mm_castps_si128(c.v), _mm_castps_si128(d.v));
    return _mm_movemask_epi8(_mm_and_si128(ab, cd)) == 0xFFFF;
}
// The whole number at or below a for |a| < 2^31. Beyond that range and for a NaN the result
// depends on the instructions (-2^31 through truncation, a itself by rounding): callers clamp what
// they derive from it.
#if KORVANE_VEC4_ROUNDING
inline Korvane_Vec4 vfloor(Korvane_Vec4 a) {
    return {_mm_floor_ps(a.v)};
}
#else
inline Korvane_Vec4 vfloor(Korvane_Vec4 a) {
    // Truncation, one less where it rounded up.
    const __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(a.v));
    return {_mm_sub_ps(t, _mm_and_ps(_mm_cmpgt_ps(t, a.v), _mm_set1_ps(1.0f)))};
}
#endif
#else
namespace Korvane_Vec4Detail {
template <typename F> Korvane_Vec4 map2(Korvane_Vec4 a, Korvane_Vec4 b, F f) {
    Korvane_Vec4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = f(a.v[i], b.v[i]);
    return r;
}
inline float allOnes() {
    const std::uint32_t bits = 0xFFFFFFFFu;
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
inline bool isSet(float m) {
    std::uint32_t bits;
    std::memcpy(&bits, &m, 4);
    return bits != 0;
}
template <typename F> Korvane_Vec4 map1(Korvane_Vec4 a, F f) {
    Korvane_Vec4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = f(a.v[i]);
    return r;
}
} // namespace Korvane_Vec4Detail
inline Korvane_Vec4 operator+(Korvane_Vec4 a, Korvane_Vec4 b) {
    return Korvane_Vec4Detail::map2(a, b, [](float x, float y) { return x + y; });
}
inline Korvane_Vec4 operator-(Korvane_Vec4 a, Korvane_Vec4 b) {
    return Korvane_Vec4Detail::map2(a, b, [](float x, float y) { return x - y; });
}
inline Korvane_Vec4 operator*(Korvane_Vec4 a, Korvane_Vec4 b) {
    return Korvane_Vec4Detail::map2(a, b, [](float x, float y) { return x * y; });
}
inline Korvane_Vec4 operator/(Korvane_Vec4 a, Korvane_Vec4 b) {
    return Korvane_Vec4Detail::map2(a, b, [](float x, float y) { return x / y; });
}
inline Korvane_Vec4 operator-(Korvane_Vec4 a) {
    return Korvane_Vec4Detail::map1(a, [](float x) { return 0.0f - x; });
}
inline Korvane_Vec4 vmin(Korvane_Vec4 a, Korvane_Vec4 b) {
    return Korvane_Vec4Detail::map2(a, b, [](float x, float y) { return x < y ? x : y; });
}
inline Korvane_Vec4 vmax(Korvane_Vec4 a, Korvane_Vec4 b) {
    return Korvane_Vec4Detail::map2(a, b, [](float x, float y) { return x > y ? x : y; });
}
inline Korvane_Vec4 rsqrt(Korvane_Vec4 a) {
    return Korvane_Vec4Detail::map1(a, [](float x) { return 1.0f / std::sqrt(x); });
}
inline Korvane_Vec4 vsqrt(Korvane_Vec4 a) {
    return Korvane_Vec4Detail::map1(a, [](float x) { return std::sqrt(x); });
}
inline Korvane_Vec4 mulAdd(Korvane_Vec4 a, Korvane_Vec4 b, Korvane_Vec4 c) {
    return a * b + c;
}
inline void gatherRows(const float* table, const std::int32_t i[4], Korvane_Vec4 out[4]) {
    for (int k = 0; k < 4; ++k)
        for (int j = 0; j < 4; ++j)
            out[k].v[j] = table[i[j] + k];
}
inline Korvane_Vec4 finiteOrZero(Korvane_Vec4 a) {
    return Korvane_Vec4Detail::map1(a, [](float x) { return std::fabs(x) < HUGE_VALF ? x : 0.0f; });
}
inline Korvane_Vec4 scaleByPowerOfTwo(Korvane_Vec4 p, Korvane_Vec4 n) {
    Korvane_Vec4 r;
    for (int i = 0; i < 4; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &p.v[i], 4);
        bits += static_cast<std::uint32_t>(static_cast<std::int32_t>(n.v[i])) << 23;
        std::memcpy(&r.v[i], &bits, 4);
    }
    return r;
}
inline Korvane_Vec4 roundBelowHalf(Korvane_Vec4 x) {
    return Korvane_Vec4Detail::map1(x, [](float a) {
        volatile float shifted = (a - 0.5f) + 12582912.0f; // kept in float precision
        return shifted - 12582912.0f;
    });
}
inline void truncateToInts(Korvane_Vec4 a, std::int32_t out[4]) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<std::int32_t>(a.v[i]);
}
inline void truncateToRowOffsets(Korvane_Vec4 a, std::int32_t out[4]) {
    for (int i = 0; i < 4; ++i)
        out[i] = 4 * static_cast<std::int32_t>(a.v[i]);
}
inline Korvane_Vec4 truncate(Korvane_Vec4 a) {
    return Korvane_Vec4Detail::map1(a,
                                    [](float x) { return static_cast<float>(static_cast<std::int32_t>(x)); });
}
inline Korvane_Vec4 truncateWithInts(Korvane_Vec4 a, std::int32_t out[4]) {
    truncateToInts(a, out);
    return truncate(a);
}
inline void gatherPairs(const float* p0, const float* p1, const float* p2, const float* p3,
                        Korvane_Vec4& first, Korvane_Vec4& second) {
    first = Korvane_Vec4::set(p0[0], p1[0], p2[0], p3[0]);
    second = Korvane_Vec4::set(p0[1], p1[1], p2[1], p3[1]);
}
inline Korvane_Vec4 lessThan(Korvane_Vec4 a, Korvane_Vec4 b) {
    return Korvane_Vec4Detail::map2(
        a, b, [](float x, float y) { return x < y ? Korvane_Vec4Detail::allOnes() : 0.0f; });
}
inline Korvane_Vec4 greaterEqual(Korvane_Vec4 a, Korvane_Vec4 b) {
    return Korvane_Vec4Detail::map2(
        a, b, [](float x, float y) { return x >= y ? Korvane_Vec4Detail::allOnes() : 0.0f; });
}
inline Korvane_Vec4 select(Korvane_Vec4 mask, Korvane_Vec4 a, Korvane_Vec4 b) {
    Korvane_Vec4 r;
    for (int i = 0; i < 4; ++i)
        r.v[i] = Korvane_Vec4Detail::isSet(mask.v[i]) ? a.v[i] : b.v[i];
    return r;
}
inline Korvane_Vec4 maskToOne(Korvane_Vec4 mask) {
    return Korvane_Vec4Detail::map1(mask, [](float m) { return Korvane_Vec4Detail::isSet(m) ? 1.0f : 0.0f; });
}
inline Korvane_Vec4 vabs(Korvane_Vec4 a) {
    return Korvane_Vec4Detail::map1(a, [](float x) { return std::fabs(x); });
}
template <int R> inline Korvane_Vec4 turnLanes(Korvane_Vec4 a) {
    return {{a.v[R & 3], a.v[(R + 1) & 3], a.v[(R + 2) & 3], a.v[(R + 3) & 3]}};
}
inline bool sameBits(Korvane_Vec4 a, Korvane_Vec4 b, Korvane_Vec4 c, Korvane_Vec4 d) {
    return std::memcmp(a.v, b.v, sizeof a.v) == 0 && std::memcmp(c.v, d.v, sizeof c.v) == 0;
}
inline Korvane_Vec4 vfloor(Korvane_Vec4 a) {
    return Korvane_Vec4Detail::map1(
        a, [](float x) { return std::fabs(x) < 2147483520.0f ? std::floor(x) : -2147483648.0f; });
}
#endif

// Lane moves for storing results side by side: {a0, b0, a1, b1}, {a0, a1, b0, b1}, {a2, a3, b2, b3},
// and lanes 2 and 3 of a into p[0], p[1].
#if KORVANE_VEC4_SSE
inline Korvane_Vec4 interleaveLow(Korvane_Vec4 a, Korvane_Vec4 b) {
    return {_mm_unpacklo_ps(a.v, b.v)};
}
inline Korvane_Vec4 lowHalves(Korvane_Vec4 a, Korvane_Vec4 b) {
    return {_mm_movelh_ps(a.v, b.v)};
}
inline Korvane_Vec4 highHalves(Korvane_Vec4 a, Korvane_Vec4 b) {
    return {_mm_movehl_ps(b.v, a.v)};
}
inline void storeHighPair(float* p, Korvane_Vec4 a) {
    _mm_storeh_pi(reinterpret_cast<__m64*>(p), a.v);
}
#else
inline Korvane_Vec4 interleaveLow(Korvane_Vec4 a, Korvane_Vec4 b) {
    return {{a.v[0], b.v[0], a.v[1], b.v[1]}};
}
inline Korvane_Vec4 lowHalves(Korvane_Vec4 a, Korvane_Vec4 b) {
    return {{a.v[0], a.v[1], b.v[0], b.v[1]}};
}
inline Korvane_Vec4 highHalves(Korvane_Vec4 a, Korvane_Vec4 b) {
    return {{a.v[2], a.v[3], b.v[2], b.v[3]}};
}
inline void storeHighPair(float* p, Korvane_Vec4 a) {
    p[0] = a.v[2];
    p[1] = a.v[3];
}
#endif

// 2^x: x - 0.5 rounded to a whole number n (ties to even) goes into the exponent field, a cubic
// of the fraction f = x - n gives the mantissa. x is held to +-64 first (a NaN becomes -64), where
// every user has long reached its limits.
inline Korvane_Vec4 fastExp2(Korvane_Vec4 x) {
    x = vmin(vmax(x, Korvane_Vec4::splat(-64.0f)), Korvane_Vec4::splat(64.0f));
    const Korvane_Vec4 n = roundBelowHalf(x);
    const Korvane_Vec4 f = x - n;
    const Korvane_Vec4 p =
        Korvane_Vec4::splat(1.0f) +
        f * (Korvane_Vec4::splat(0.6960656642913818f) +
             f * (Korvane_Vec4::splat(0.2244943380355835f) + f * Korvane_Vec4::splat(0.07944023609161377f)));
    return scaleByPowerOfTwo(p, n);
}

} // namespace KORVANE_SIMD_NAMESPACE
