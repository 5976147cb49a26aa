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
    static Korvane_Vec4Pair of(Korvane_Vec4 a, Korvane_Vec4 b) {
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
    return {_mm256_min_ps(a.v, b.v)};
}
inline Korvane_Vec4Pair vmax(Korvane_Vec4Pair a, Korvane_Vec4Pair b) {
    return {_mm256_max_ps(a.v, b.v)};
}
inline Korvane_Vec4Pair rsqrt(Korvane_Vec4Pair a) {
    return {_mm256_rsqrt_ps(a.v)};
}
inline Korvane_Vec4Pair vsqrt(Korvane_Vec4Pair a) {
    return {_mm256_sqrt_ps(a.v)};
}
inline Korvane_Vec4Pair mulAdd(Korvane_Vec4Pair a, Korvane_Vec4Pair b, Korvane_Vec4Pair c) {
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
    return {_mm256_unpacklo_ps(a.v, b.v)};
}
inline Korvane_Vec4Pair highHalves(Korvane_Vec4Pair a, Korvane_Vec4Pair b) {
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

} // namespace KORVANE_SIMD_NAMESPACE
