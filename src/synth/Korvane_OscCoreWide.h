// The oscillators' steps ahead (Korvane_OscCore::stepsAhead) eight steps to a vector, for the
// AVX2 + FMA build of the render only. Each lane runs the same operations on the same values as a
// lane of the four-step form, in the same order (less a few that cannot change a bit here), so
// every step comes out the same: only the number of instructions per step falls. Include it only
// under that build's target pragma.
#pragma once

#include "synth/Korvane_OscCore.h"
#include "synth/Korvane_Vec4Pair.h"

#if KORVANE_VEC4_AVX2_FMA
#include <immintrin.h>

namespace Korvane_OscCore {
inline namespace KORVANE_SIMD_NAMESPACE {

// Eight lanes; the operations are those of Korvane_Vec4 lane by lane.
struct Korvane_Vec8 {
    __m256 v;
    static Korvane_Vec8 splat(float x) { return {_mm256_set1_ps(x)}; }
    static Korvane_Vec8 of(Korvane_Vec8 x) { return x; }
    static Korvane_Vec8 load(const float* p) { return {_mm256_loadu_ps(p)}; }
    void store(float* p) const { _mm256_storeu_ps(p, v); }
};
inline Korvane_Vec8 operator+(Korvane_Vec8 a, Korvane_Vec8 b) {
    return {_mm256_add_ps(a.v, b.v)};
}
inline Korvane_Vec8 operator-(Korvane_Vec8 a, Korvane_Vec8 b) {
    return {_mm256_sub_ps(a.v, b.v)};
}
inline Korvane_Vec8 operator*(Korvane_Vec8 a, Korvane_Vec8 b) {
    return {_mm256_mul_ps(a.v, b.v)};
}
inline Korvane_Vec8 operator/(Korvane_Vec8 a, Korvane_Vec8 b) {
    return {_mm256_div_ps(a.v, b.v)};
}
inline Korvane_Vec8 vmin(Korvane_Vec8 a, Korvane_Vec8 b) {
    return {_mm256_min_ps(a.v, b.v)};
}
inline Korvane_Vec8 vmax(Korvane_Vec8 a, Korvane_Vec8 b) {
    return {_mm256_max_ps(a.v, b.v)};
}
inline Korvane_Vec8 vfloor(Korvane_Vec8 a) {
    return {_mm256_floor_ps(a.v)};
}
inline Korvane_Vec8 vabs(Korvane_Vec8 a) {
    return {_mm256_andnot_ps(_mm256_set1_ps(-0.0f), a.v)};
}
inline Korvane_Vec8 lessThan(Korvane_Vec8 a, Korvane_Vec8 b) {
    return {_mm256_cmp_ps(a.v, b.v, _CMP_LT_OS)};
}
inline Korvane_Vec8 greaterEqual(Korvane_Vec8 a, Korvane_Vec8 b) {
    return {_mm256_cmp_ps(a.v, b.v, _CMP_GE_OS)};
}
// For the comparisons' all-ones or zero masks a blend takes the same bits in one instruction.
inline Korvane_Vec8 select(Korvane_Vec8 mask, Korvane_Vec8 a, Korvane_Vec8 b) {
    return {_mm256_blendv_ps(b.v, a.v, mask.v)};
}
inline Korvane_Vec8 maskToOne(Korvane_Vec8 mask) {
    return {_mm256_and_ps(mask.v, _mm256_set1_ps(1.0f))};
}

// Two groups of eight steps, each operation on the first and then on the second: the loop of one
// group waits on its chain after the table read, two groups side by side overlap theirs. Per
// group the operations of Korvane_Vec8.
struct Korvane_Vec8x2 {
    Korvane_Vec8 a, b;
    static Korvane_Vec8x2 splat(float x) { return {Korvane_Vec8::splat(x), Korvane_Vec8::splat(x)}; }
    static Korvane_Vec8x2 of(Korvane_Vec8 x) { return {x, x}; }
};
template <class Op>
[[gnu::always_inline]] inline Korvane_Vec8x2 bothOf(Korvane_Vec8x2 x, Korvane_Vec8x2 y, Op op) {
    return {op(x.a, y.a), op(x.b, y.b)};
}
inline Korvane_Vec8x2 operator+(Korvane_Vec8x2 x, Korvane_Vec8x2 y) {
    return bothOf(x, y, [](auto p, auto q) { return p + q; });
}
inline Korvane_Vec8x2 operator-(Korvane_Vec8x2 x, Korvane_Vec8x2 y) {
    return bothOf(x, y, [](auto p, auto q) { return p - q; });
}
inline Korvane_Vec8x2 operator*(Korvane_Vec8x2 x, Korvane_Vec8x2 y) {
    return bothOf(x, y, [](auto p, auto q) { return p * q; });
}
inline Korvane_Vec8x2 vmin(Korvane_Vec8x2 x, Korvane_Vec8x2 y) {
    return bothOf(x, y, [](auto p, auto q) { return vmin(p, q); });
}
inline Korvane_Vec8x2 vmax(Korvane_Vec8x2 x, Korvane_Vec8x2 y) {
    return bothOf(x, y, [](auto p, auto q) { return vmax(p, q); });
}
inline Korvane_Vec8x2 lessThan(Korvane_Vec8x2 x, Korvane_Vec8x2 y) {
    return bothOf(x, y, [](auto p, auto q) { return lessThan(p, q); });
}
inline Korvane_Vec8x2 greaterEqual(Korvane_Vec8x2 x, Korvane_Vec8x2 y) {
    return bothOf(x, y, [](auto p, auto q) { return greaterEqual(p, q); });
}
inline Korvane_Vec8x2 vfloor(Korvane_Vec8x2 x) {
    return {vfloor(x.a), vfloor(x.b)};
}
inline Korvane_Vec8x2 maskToOne(Korvane_Vec8x2 mask) {
    return {maskToOne(mask.a), maskToOne(mask.b)};
}
inline Korvane_Vec8x2 select(Korvane_Vec8x2 mask, Korvane_Vec8x2 x, Korvane_Vec8x2 y) {
    return {select(mask.a, x.a, y.a), select(mask.b, x.b, y.b)};
}

// wrappedPhase, halfCycle, shapeParameter, shapeOf and transfer of Korvane_OscCore.h, eight lanes.
// The rounding floor is exact: phi - floor(phi) is never below 0 (a NaN stays one), so the
// four-step form's step up by 1 would add 0 to a value that is not -0.
template <class V> [[gnu::always_inline]] inline V wrappedPhase8(V phi) {
    const V zero = V::splat(0.0f);
    phi = phi - vfloor(phi);
    return vmin(vmax(phi, zero), V::splat(0.99999994f));
}
[[gnu::always_inline]] inline Korvane_Vec8 halfCycle8(Korvane_Vec8& psi) {
    psi = vmin(vmax(psi, Korvane_Vec8::splat(0.0f)), Korvane_Vec8::splat(1.9999999f));
    const Korvane_Vec8 h = maskToOne(greaterEqual(psi, Korvane_Vec8::splat(1.0f)));
    psi = psi - h;
    return h;
}
[[gnu::always_inline]] inline Korvane_Vec8 shapeParameter8(Korvane_Vec8 d, Korvane_Vec8 p12) {
    const Korvane_Vec8 one = Korvane_Vec8::splat(1.0f);
    const Korvane_Vec8 e = one - d;
    return e * e * p12 + one - p12;
}
struct Shape8 {
    Korvane_Vec8 b0, b1, b2, risingSlope, fallingSlope;
};
[[gnu::always_inline]] inline Shape8 shapeOf8(const Korvane_Vec8 p[kRecordValues], Korvane_Vec8 s) {
    using V = Korvane_Vec8;
    const V falling = p[6] * s + p[7];
    const V r = V::splat(1.0f) / (s * falling);
    return {p[0] * s, p[1] * s + p[2], p[3] * s + p[4], p[5] * (falling * r), s * r};
}
template <class V>
[[gnu::always_inline]] inline V transferOf(V psi, V b0, V b1, V b2, V risingSlope, V fallingSlope) {
    const V half = V::splat(0.5f);
    const V rising = psi * risingSlope;
    const V falling = half + (psi - b1) * fallingSlope;
    V x = select(lessThan(psi, b2), falling, V::splat(-1.0f));
    x = select(lessThan(psi, b1), half, x);
    x = select(lessThan(psi, b0), rising, x);
    x = x - vfloor(x);
    return vmin(vmax(x, V::splat(0.0f)), V::splat(0.99999994f));
}
template <class V> [[gnu::always_inline]] inline V transfer8(V psi, const Shape8& k) {
    return transferOf(psi, V::of(k.b0), V::of(k.b1), V::of(k.b2), V::of(k.risingSlope),
                      V::of(k.fallingSlope));
}
// Two groups of steps, each with a shape of its own.
[[gnu::always_inline]] inline Korvane_Vec8x2 transfer8(Korvane_Vec8x2 psi, const Shape8& a, const Shape8& b) {
    using V = Korvane_Vec8x2;
    return transferOf(psi, V{a.b0, b.b0}, V{a.b1, b.b1}, V{a.b2, b.b2}, V{a.risingSlope, b.risingSlope},
                      V{a.fallingSlope, b.fallingSlope});
}
// lookup of Korvane_OscCore.h on one table for all eight lanes.
[[gnu::always_inline]] inline Korvane_Vec8 lookup8(const float* table, Korvane_Vec8 x) {
    const Korvane_Vec8 position = x * Korvane_Vec8::splat(static_cast<float>(kTableSize));
    const __m256i whole = _mm256_cvttps_epi32(position.v);
    const Korvane_Vec8 fraction = position - Korvane_Vec8{_mm256_cvtepi32_ps(whole)};
    // Masked in the vector; pair loads beat two gathers here.
    const __m256i index = _mm256_and_si256(whole, _mm256_set1_epi32(kTableSize - 1));
    alignas(32) std::uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), index);
    // Steps i and i + 1's (value, next) pairs in one register, two loads; then steps 0 1 4 5
    // beside 2 3 6 7, and the values and the nexts apart.
    const auto pairs = [table, &at](int i) {
        const __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + at[i])));
        return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(table + at[i + 1]));
    };
    const __m256 even = _mm256_set_m128(pairs(4), pairs(0)), odd = _mm256_set_m128(pairs(6), pairs(2));
    const Korvane_Vec8 ya{_mm256_shuffle_ps(even, odd, _MM_SHUFFLE(2, 0, 2, 0))};
    const Korvane_Vec8 yb{_mm256_shuffle_ps(even, odd, _MM_SHUFFLE(3, 1, 3, 1))};
    return ya + (yb - ya) * fraction;
}
// The same for two groups, each step's operations as there, each group on a table of its own.
[[gnu::always_inline]] inline Korvane_Vec8x2 lookup8(const float* tableA, const float* tableB,
                                                     Korvane_Vec8x2 x) {
    const Korvane_Vec8x2 position = x * Korvane_Vec8x2::splat(static_cast<float>(kTableSize));
    const __m256i wholeA = _mm256_cvttps_epi32(position.a.v), wholeB = _mm256_cvttps_epi32(position.b.v);
    const Korvane_Vec8x2 fraction =
        position - Korvane_Vec8x2{{_mm256_cvtepi32_ps(wholeA)}, {_mm256_cvtepi32_ps(wholeB)}};
    const __m256i mask = _mm256_set1_epi32(kTableSize - 1);
    alignas(32) std::uint32_t at[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_and_si256(wholeA, mask));
    _mm256_store_si256(reinterpret_cast<__m256i*>(at + 8), _mm256_and_si256(wholeB, mask));
    const auto pairs = [tableA, tableB, &at](int i) {
        const float* table = i < 8 ? tableA : tableB;
        const __m128 low = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(table + at[i])));
        return _mm_loadh_pi(low, reinterpret_cast<const __m64*>(table + at[i + 1]));
    };
    const __m256 evenA = _mm256_set_m128(pairs(4), pairs(0)), evenB = _mm256_set_m128(pairs(12), pairs(8));
    const __m256 oddA = _mm256_set_m128(pairs(6), pairs(2)), oddB = _mm256_set_m128(pairs(14), pairs(10));
    const Korvane_Vec8x2 ya{{_mm256_shuffle_ps(evenA, oddA, _MM_SHUFFLE(2, 0, 2, 0))},
                            {_mm256_shuffle_ps(evenB, oddB, _MM_SHUFFLE(2, 0, 2, 0))}};
    const Korvane_Vec8x2 yb{{_mm256_shuffle_ps(evenA, oddA, _MM_SHUFFLE(3, 1, 3, 1))},
                            {_mm256_shuffle_ps(evenB, oddB, _MM_SHUFFLE(3, 1, 3, 1))}};
    return ya + (yb - ya) * fraction;
}

// Eight four-lane vectors (one per step) as four eight-step vectors (one per lane).
[[gnu::always_inline]] inline void stepsToLanes(const Korvane_Vec4 a[8], Korvane_Vec8 lanes[4]) {
    __m256 r0 = _mm256_set_m128(a[4].v, a[0].v), r1 = _mm256_set_m128(a[5].v, a[1].v);
    __m256 r2 = _mm256_set_m128(a[6].v, a[2].v), r3 = _mm256_set_m128(a[7].v, a[3].v);
    transposeHalves(r0, r1, r2, r3);
    lanes[0].v = r0;
    lanes[1].v = r1;
    lanes[2].v = r2;
    lanes[3].v = r3;
}

// Four eight-step vectors per half (raw waves, outputs) as eight rows of out, one per step.
[[gnu::always_inline]] inline void lanesToRows(const Korvane_Vec8* raw, const Korvane_Vec8* scaled,
                                               float (*out)[8]) {
    const auto quarter = [](const Korvane_Vec8* x, __m256 q[4]) {
        const __m256 u0 = _mm256_unpacklo_ps(x[0].v, x[1].v), u1 = _mm256_unpackhi_ps(x[0].v, x[1].v);
        const __m256 u2 = _mm256_unpacklo_ps(x[2].v, x[3].v), u3 = _mm256_unpackhi_ps(x[2].v, x[3].v);
        q[0] = _mm256_shuffle_ps(u0, u2, _MM_SHUFFLE(1, 0, 1, 0)); // steps 0 and 4
        q[1] = _mm256_shuffle_ps(u0, u2, _MM_SHUFFLE(3, 2, 3, 2)); // 1 and 5
        q[2] = _mm256_shuffle_ps(u1, u3, _MM_SHUFFLE(1, 0, 1, 0)); // 2 and 6
        q[3] = _mm256_shuffle_ps(u1, u3, _MM_SHUFFLE(3, 2, 3, 2)); // 3 and 7
    };
    __m256 q[4], p[4];
    quarter(raw, q);
    quarter(scaled, p);
    for (int i = 0; i < 4; ++i) {
        _mm256_storeu_ps(out[i], _mm256_permute2f128_ps(q[i], p[i], 0x20));
        _mm256_storeu_ps(out[i + 4], _mm256_permute2f128_ps(q[i], p[i], 0x31));
    }
}

// Where stepsAheadWide may write the stereo steps itself: each output's column of a row (0..7)
// or kNoColumn for "none"; the left step sums the first two, the right the last two. unitSteps
// (a multiple of 16) > 0: the steps are several units of that many, and the last eight rows of
// each go out, one unit's after the other's; 0: those of the last eight steps, at their place.
constexpr std::int32_t kNoColumn = 8;
struct StereoColumns {
    float* steps; // interleaved L R, two floats a step
    std::int32_t columns[4];
    std::int32_t unitSteps = 0;
};

// Where the rows of the stereo steps go (see StereoColumns): after(k) whether those of steps k to
// k + 7 do, to, then next() moves on.
struct RowsOut {
    float (*to)[8];
    std::int32_t end, every;
    RowsOut(float (*out)[8], std::int32_t steps, const StereoColumns* stereo) {
        const std::int32_t unit = stereo != nullptr ? stereo->unitSteps : 0;
        every = end = unit > 0 ? unit : steps;
        to = unit > 0 ? out : out + steps - 8;
    }
    bool after(std::int32_t k) const { return k + 8 == end; }
    void next() {
        to += 8;
        end += every;
    }
};

// The selectors' flags the steps test, read at run time...
struct WideFlags {
    bool fractal, blend, fixedShape, window;
};
// ...or known: the plain fixed shape (no fractal, blend or window) of the default patch.
struct PlainFixedShape {
    static constexpr bool fractal = false, blend = false, fixedShape = true, window = false;
};

// What stepsAheadWide holds for one heard oscillator across the chunk's unit.
struct WideLane {
    Korvane_Vec8 offset, fractalScale, d, level;
    Korvane_Vec8 first[kRecordValues], delta[kRecordValues], window[3];
    Shape8 shape;
    const float* table;
};

// Only what the flags let the steps read.
template <class Flags>
[[gnu::always_inline]] inline void setUpLane(WideLane& w, const Korvane_OscVoice& voice, const Selectors& sel,
                                             Flags flags, int lane) {
    using V = Korvane_Vec8;
    const V one = V::splat(1.0f);
    const V zero = V::splat(0.0f);
    const auto splatOf = [lane](const float* p) { return V::splat(p[lane]); };
    w.offset = splatOf(voice.phaseOffset);
    if (flags.fractal) {
        // The scale is the four-step form's, computed as there.
        const Korvane_Vec4 zero4 = Korvane_Vec4::splat(0.0f);
        const Korvane_Vec4 fractal4 = vmax(Korvane_Vec4::splat(voice.fractalValue.value[lane]) +
                                               Korvane_Vec4::splat(voice.fractalDepth.value[lane]) * zero4,
                                           zero4);
        w.fractalScale = V::splat(fastExp2(fractal4).lane(0));
        for (int i = 0; i < 3; ++i)
            w.window[i] = splatOf(voice.fractalWindow[i]);
    }
    if (!flags.fixedShape || flags.window)
        for (int i = 0; i < kRecordValues; ++i)
            w.first[i] = splatOf(voice.waveFirst[i]);
    if (flags.blend)
        for (int i = 0; i < kRecordValues; ++i)
            w.delta[i] = splatOf(voice.waveDelta[i]);
    w.table = voice.table[lane];
    if (flags.fixedShape)
        w.shape = {splatOf(sel.shape[0]), splatOf(sel.shape[1]), splatOf(sel.shape[2]), splatOf(sel.shape[3]),
                   splatOf(sel.shape[4])};
    else
        w.d = vmin(vmax(splatOf(voice.pdValue.value), zero), one);
    w.level = vmax(splatOf(voice.volume.value), zero);
}

// Eight steps of one heard oscillator from its accumulated phases.
template <class Flags>
[[gnu::always_inline]] inline void laneSteps8(const WideLane& w, Flags flags, Korvane_Vec8 phi,
                                              Korvane_Vec8& rawOut, Korvane_Vec8& scaledOut) {
    using V = Korvane_Vec8;
    const V one = V::splat(1.0f);
    phi = wrappedPhase8(phi + w.offset);
    V psi, h;
    if (flags.fractal) {
        const V g = phi * w.fractalScale;
        psi = V::splat(2.0f) * (g - vfloor(g));
        h = halfCycle8(psi);
    } else {
        // phi in [0, 1 - 2^-24], never a NaN: 2 phi is inside halfCycle8's bounds already.
        psi = V::splat(2.0f) * phi;
        h = maskToOne(greaterEqual(psi, V::splat(1.0f)));
        psi = psi - h;
    }
    // The record's values, read only by a shape made per step or by the window: the flags are
    // known only at run time, and a copy of them made for every group whatever its use was a
    // large part of the loop.
    const V* p = w.first;
    V blended[kRecordValues];
    if (flags.blend && (!flags.fixedShape || flags.window)) {
        for (int i = 0; i < kRecordValues; ++i)
            blended[i] = w.first[i] + h * w.delta[i];
        p = blended;
    }
    const V y = flags.fixedShape ? lookup8(w.table, transfer8(psi, w.shape))
                                 : lookup8(w.table, transfer8(psi, shapeOf8(p, shapeParameter8(w.d, p[12]))));
    V raw = y + one;
    if (flags.window) raw = raw * vmin(one, p[9] + p[10] * vabs(one - p[8] * psi));
    if (flags.fractal) raw = raw * vmin(one, w.window[0] + w.window[2] * vabs(one - w.window[1] * phi));
    raw = raw - one;
    rawOut = raw;
    scaledOut = raw * w.level;
}

// laneSteps8 of the plain fixed shape for one group of eight steps of each of two oscillators, in
// two halves: the table phases from the accumulated phases, then the waves from those.
[[gnu::always_inline]] inline Korvane_Vec8x2 plainTablePhasesPair(const WideLane& wa, const WideLane& wb,
                                                                  Korvane_Vec8x2 phi) {
    using V = Korvane_Vec8x2;
    phi = wrappedPhase8(phi + V{wa.offset, wb.offset});
    V psi = V::splat(2.0f) * phi;
    const V h = maskToOne(greaterEqual(psi, V::splat(1.0f)));
    psi = psi - h;
    return transfer8(psi, wa.shape, wb.shape);
}
[[gnu::always_inline]] inline void plainWavesPair(const WideLane& wa, const WideLane& wb,
                                                  Korvane_Vec8x2 tablePhases, Korvane_Vec8x2& rawOut,
                                                  Korvane_Vec8x2& scaledOut) {
    using V = Korvane_Vec8x2;
    const V one = V::splat(1.0f);
    V raw = lookup8(wa.table, wb.table, tablePhases) + one;
    raw = raw - one;
    rawOut = raw;
    scaledOut = raw * V{wa.level, wb.level};
}
[[gnu::always_inline]] inline void plainLaneStepsPair(const WideLane& wa, const WideLane& wb,
                                                      Korvane_Vec8x2 phi, Korvane_Vec8x2& rawOut,
                                                      Korvane_Vec8x2& scaledOut) {
    plainWavesPair(wa, wb, plainTablePhasesPair(wa, wb, phi), rawOut, scaledOut);
}

// The same for two groups of eight steps of one oscillator.
[[gnu::always_inline]] inline void plainLaneSteps8x2(const WideLane& w, Korvane_Vec8x2 phi,
                                                     Korvane_Vec8x2& rawOut, Korvane_Vec8x2& scaledOut) {
    plainLaneStepsPair(w, w, phi, rawOut, scaledOut);
}

// The accumulators' next eight steps, one eight-step vector per lane; twice: each step two
// additions, read after the first (Selectors::accumulateTwice).
[[gnu::always_inline]] inline void accumulate8(Korvane_Vec4& acc, Korvane_Vec4 stepIncrement,
                                               Korvane_Vec8 accumulated[4], bool twice) {
    Korvane_Vec4 a[8];
    // Unrolled: as a loop its steps went through memory, on the accumulators' chain.
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        acc = acc + stepIncrement;
        a[i] = acc;
        if (twice) acc = acc + stepIncrement;
    }
    stepsToLanes(a, accumulated);
}

// Eight stereo steps, interleaved L R.
[[gnu::always_inline]] inline void storeStereo(float* steps, Korvane_Vec8 left, Korvane_Vec8 right) {
    const __m256 low = _mm256_unpacklo_ps(left.v, right.v), high = _mm256_unpackhi_ps(left.v, right.v);
    _mm256_storeu_ps(steps, _mm256_permute2f128_ps(low, high, 0x20));
    _mm256_storeu_ps(steps + 8, _mm256_permute2f128_ps(low, high, 0x31));
}

// The loop of stepsAheadWide for any heard lanes.
template <class Flags>
[[gnu::always_inline]] inline void wideSteps(Korvane_OscVoice& voice, const Selectors& sel, Flags flags,
                                             Korvane_Vec4 stepIncrement, std::int32_t steps, unsigned heard,
                                             float (*out)[8], const StereoColumns* stereo) {
    using V = Korvane_Vec8;
    WideLane lanes[4];
    for (unsigned m = heard; m != 0; m &= m - 1)
        setUpLane(lanes[__builtin_ctz(m)], voice, sel, flags, __builtin_ctz(m));
    // The row's columns: raw waves, outputs, and 0 for "none"; lanes nobody hears stay 0.
    V columns[kNoColumn + 1];
    for (V& c : columns)
        c = V::splat(0.0f);
    V* raw = columns;
    V* scaled = columns + 4;
    // Locals: the stores through float* could otherwise reach them.
    float* stereoSteps = nullptr;
    std::int32_t c0 = kNoColumn, c1 = kNoColumn, c2 = kNoColumn, c3 = kNoColumn;
    if (stereo != nullptr) {
        stereoSteps = stereo->steps;
        c0 = stereo->columns[0];
        c1 = stereo->columns[1];
        c2 = stereo->columns[2];
        c3 = stereo->columns[3];
    }
    RowsOut rows(out, steps, stereo);
    Korvane_Vec4 acc = Korvane_Vec4::load(voice.phaseAccumulator);
    for (std::int32_t k = 0; k < steps; k += 8) {
        V accumulated[4];
        accumulate8(acc, stepIncrement, accumulated, sel.accumulateTwice);
        for (unsigned m = heard; m != 0; m &= m - 1) {
            const int lane = __builtin_ctz(m);
            laneSteps8(lanes[lane], flags, accumulated[lane], raw[lane], scaled[lane]);
        }
        if (stereoSteps == nullptr) {
            lanesToRows(raw, scaled, out + k);
        } else if (rows.after(k)) {
            lanesToRows(raw, scaled, rows.to);
            rows.next();
        }
        if (stereoSteps != nullptr)
            storeStereo(stereoSteps + 2 * k, columns[c0] + columns[c1], columns[c2] + columns[c3]);
    }
    acc.store(voice.phaseAccumulator);
}

// The same with Lane the only heard oscillator of the plain fixed shape: its vectors stay in
// registers, each stereo column takes its raw wave, its output or 0 through masks made once, and
// two groups of eight steps run side by side. OneLeft: the stereo steps' only column is the
// second, this lane's raw wave or output (the default patch's): the left step is 0 plus it, the
// right 0, without the masks.
template <int Lane, bool OneLeft>
[[gnu::always_inline]] inline void plainStepsOfOne(Korvane_OscVoice& voice, const Selectors& sel,
                                                   Korvane_Vec4 stepIncrement, std::int32_t steps,
                                                   float (*out)[8], const StereoColumns* stereo) {
    using V = Korvane_Vec8;
    constexpr PlainFixedShape flags;
    const V zero = V::splat(0.0f);
    const V set{_mm256_castsi256_ps(_mm256_set1_epi32(-1))};
    WideLane w;
    setUpLane(w, voice, sel, flags, Lane);
    float* const stereoSteps = stereo != nullptr ? stereo->steps : nullptr;
    V rawMask[4], scaledMask[4];
    for (int c = 0; c < 4; ++c) {
        const std::int32_t column = stereo != nullptr ? stereo->columns[c] : kNoColumn;
        rawMask[c] = column == Lane ? set : zero;
        scaledMask[c] = column == Lane + 4 ? set : zero;
    }
    RowsOut rows(out, steps, stereo);
    const auto keep = [&](std::int32_t k, V raw, V scaled) __attribute__((always_inline)) {
        if (stereoSteps == nullptr || rows.after(k)) {
            V raws[4] = {zero, zero, zero, zero}, outputs[4] = {zero, zero, zero, zero};
            raws[Lane] = raw;
            outputs[Lane] = scaled;
            lanesToRows(raws, outputs, stereoSteps == nullptr ? out + k : rows.to);
            if (stereoSteps != nullptr) rows.next();
        }
        if (OneLeft) {
            storeStereo(stereoSteps + 2 * k, zero + select(scaledMask[1], scaled, raw), zero);
        } else if (stereoSteps != nullptr) {
            const auto column = [&](int c) {
                return V{_mm256_or_ps(_mm256_and_ps(rawMask[c].v, raw.v),
                                      _mm256_and_ps(scaledMask[c].v, scaled.v))};
            };
            storeStereo(stereoSteps + 2 * k, column(0) + column(1), column(2) + column(3));
        }
    };
    // The accumulators run one group ahead of the lane that reads them.
    Korvane_Vec4 acc = Korvane_Vec4::load(voice.phaseAccumulator);
    Korvane_Vec4 end = acc;
    V accumulated[4];
    accumulate8(acc, stepIncrement, accumulated, sel.accumulateTwice);
    std::int32_t k = 0;
    for (; k + 16 <= steps; k += 16) {
        const V first = accumulated[Lane];
        accumulate8(acc, stepIncrement, accumulated, sel.accumulateTwice);
        const V second = accumulated[Lane];
        end = acc;
        accumulate8(acc, stepIncrement, accumulated, sel.accumulateTwice);
        Korvane_Vec8x2 raw, scaled;
        plainLaneSteps8x2(w, {first, second}, raw, scaled);
        keep(k, raw.a, scaled.a);
        keep(k + 8, raw.b, scaled.b);
    }
    if (k < steps) {
        end = acc;
        V raw, scaled;
        laneSteps8(w, flags, accumulated[Lane], raw, scaled);
        keep(k, raw, scaled);
    }
    end.store(voice.phaseAccumulator);
}

// Whether the stereo steps' only column is the second, lane's raw wave or output.
inline bool onlyLeftColumn(const StereoColumns* stereo, int lane) {
    const std::int32_t* c = stereo != nullptr ? stereo->columns : nullptr;
    return c != nullptr && c[0] == kNoColumn && c[2] == kNoColumn && c[3] == kNoColumn &&
           (c[1] == lane || c[1] == lane + 4);
}

// pairsAhead's parts: the voice's selectors (the plain fixed shape)...
inline bool pairsAheadBy(const Selectors& sel) {
    return !sel.anyFractal && !sel.anyBlend && sel.fixedShape && !sel.anyWindow;
}
// ...and what its outputs decide (the same for every voice of one block).
inline bool columnsPairAhead(unsigned heardLanes, const StereoColumns& stereo) {
    return (heardLanes & 15u) == 1u && onlyLeftColumn(&stereo, 0) && stereo.unitSteps > 0;
}

// Whether stepsAheadWidePair can take a voice: the first oscillator alone heard, of the plain
// fixed shape, alone on the left, the stereo steps in units.
inline bool pairsAhead(const Selectors& sel, unsigned heardLanes, const StereoColumns& stereo) {
    return pairsAheadBy(sel) && columnsPairAhead(heardLanes, stereo);
}

// stepsAhead, eight steps a vector (steps a multiple of 8, at most 64, or with stereo unitSteps
// at most 4 units of them: a chunk's). The accumulators advance
// in the same loop, eight steps ahead of the heard lanes that read them, and the rows go out
// whole: the four-step form's stores of single values were what it waited on. With stereo, the
// stereo steps are written from the lanes and of the rows only the last eight. Out of line: the
// forms below would otherwise weigh on what the render inlines.
[[gnu::noinline]] inline void stepsAheadWide(Korvane_OscVoice& voice, const Selectors& sel,
                                             Korvane_Vec4 stepIncrement, std::int32_t steps,
                                             unsigned heardLanes, float (*out)[8],
                                             const StereoColumns* stereo = nullptr) {
    const unsigned heard = heardLanes & 15u;
    // The default patch's case (one oscillator, plain fixed shape) in a loop of its own.
    if (!sel.anyFractal && !sel.anyBlend && sel.fixedShape && !sel.anyWindow) {
        // The first oscillator alone on the left (the default patch) has a loop of its own.
        switch (heard) {
        case 1u:
            return onlyLeftColumn(stereo, 0)
                       ? plainStepsOfOne<0, true>(voice, sel, stepIncrement, steps, out, stereo)
                       : plainStepsOfOne<0, false>(voice, sel, stepIncrement, steps, out, stereo);
        case 2u:
            return plainStepsOfOne<1, false>(voice, sel, stepIncrement, steps, out, stereo);
        case 4u:
            return plainStepsOfOne<2, false>(voice, sel, stepIncrement, steps, out, stereo);
        case 8u:
            return plainStepsOfOne<3, false>(voice, sel, stepIncrement, steps, out, stereo);
        default:
            break;
        }
    }
    const WideFlags flags{sel.anyFractal, sel.anyBlend, sel.fixedShape, sel.anyWindow};
    wideSteps<WideFlags>(voice, sel, flags, stepIncrement, steps, heard, out, stereo);
}

// One voice's side of stepsAheadWidePair: plainStepsOfOne<0, true>'s stores.
struct LeftOfFirst {
    float* steps;
    Korvane_Vec8 pickScaled;
    RowsOut rows;
    LeftOfFirst(const StereoColumns& stereo, float (*out)[8], std::int32_t count)
        : steps(stereo.steps), pickScaled{stereo.columns[1] == 4 ? _mm256_castsi256_ps(_mm256_set1_epi32(-1))
                                                                 : _mm256_setzero_ps()},
          rows(out, count, &stereo) {}
    [[gnu::always_inline]] void keep(std::int32_t k, Korvane_Vec8 raw, Korvane_Vec8 scaled) {
        const Korvane_Vec8 zero = Korvane_Vec8::splat(0.0f);
        if (rows.after(k)) {
            const Korvane_Vec8 raws[4] = {raw, zero, zero, zero}, outputs[4] = {scaled, zero, zero, zero};
            lanesToRows(raws, outputs, rows.to);
            rows.next();
        }
        storeStereo(steps + 2 * k, zero + select(pickScaled, scaled, raw), zero);
    }
};

// stepsAheadWide of two voices that pairsAhead takes, the same steps (units of the same length):
// each voice's steps as its own call's, the two voices' accumulators in one register and their
// groups of eight side by side (one voice's chains leave the processor idle).
[[gnu::noinline]] inline void stepsAheadWidePair(Korvane_OscVoice& voiceA, const Selectors& selA,
                                                 Korvane_Vec4 incrementA, const StereoColumns& stereoA,
                                                 float (*outA)[8], Korvane_OscVoice& voiceB,
                                                 const Selectors& selB, Korvane_Vec4 incrementB,
                                                 const StereoColumns& stereoB, float (*outB)[8],
                                                 std::int32_t steps) {
    constexpr PlainFixedShape flags;
    WideLane wa, wb;
    setUpLane(wa, voiceA, selA, flags, 0);
    setUpLane(wb, voiceB, selB, flags, 0);
    LeftOfFirst a(stereoA, outA, steps), b(stereoB, outB, steps);
    const __m256 increment = _mm256_set_m128(incrementB.v, incrementA.v);
    __m256 acc =
        _mm256_set_m128(_mm_loadu_ps(voiceB.phaseAccumulator), _mm_loadu_ps(voiceA.phaseAccumulator));
    // Eight steps of both: lane 0 of each voice as an eight-step vector, as stepsToLanes has it.
    // Both voices share the oversampling (and with it accumulateTwice): the caller pairs only such.
    const bool twice = selA.accumulateTwice;
    const auto accumulate =
        [&acc, increment, twice ](Korvane_Vec8x2 & phases) __attribute__((always_inline)) {
        __m256 s[8];
#pragma GCC unroll 8
        for (int i = 0; i < 8; ++i) {
            acc = _mm256_add_ps(acc, increment);
            s[i] = acc;
            if (twice) acc = _mm256_add_ps(acc, increment);
        }
        const __m256 t01 = _mm256_unpacklo_ps(s[0], s[1]), t23 = _mm256_unpacklo_ps(s[2], s[3]);
        const __m256 t45 = _mm256_unpacklo_ps(s[4], s[5]), t67 = _mm256_unpacklo_ps(s[6], s[7]);
        const __m256 q0 = _mm256_shuffle_ps(t01, t23, _MM_SHUFFLE(1, 0, 1, 0));
        const __m256 q1 = _mm256_shuffle_ps(t45, t67, _MM_SHUFFLE(1, 0, 1, 0));
        phases.a.v = _mm256_permute2f128_ps(q0, q1, 0x20);
        phases.b.v = _mm256_permute2f128_ps(q0, q1, 0x31);
    };
    // The accumulators run two groups ahead of the waves that read them, the table phases one:
    // each group's table reads wait on a long chain, and the next group's phases, made before
    // them in the program's order, fill that wait. The groups past the last are made and dropped.
    __m256 end = acc;
    Korvane_Vec8x2 phases;
    accumulate(phases);
    __m256 afterNow = acc;
    Korvane_Vec8x2 tablePhases = plainTablePhasesPair(wa, wb, phases);
    accumulate(phases);
    for (std::int32_t k = 0; k < steps; k += 8) {
        const Korvane_Vec8x2 now = tablePhases;
        end = afterNow;
        afterNow = acc;
        tablePhases = plainTablePhasesPair(wa, wb, phases);
        accumulate(phases);
        Korvane_Vec8x2 raw, scaled;
        plainWavesPair(wa, wb, now, raw, scaled);
        a.keep(k, raw.a, scaled.a);
        b.keep(k, raw.b, scaled.b);
    }
    _mm_storeu_ps(voiceA.phaseAccumulator, _mm256_castps256_ps128(end));
    _mm_storeu_ps(voiceB.phaseAccumulator, _mm256_extractf128_ps(end, 1));
}

} // inline namespace KORVANE_SIMD_NAMESPACE
} // namespace Korvane_OscCore
#endif
