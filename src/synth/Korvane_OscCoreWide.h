// The oscillators' steps ahead (Korvane_OscCore::stepsAhead) eight steps to a vector, for the
// AVX2 + FMA build of the render only. Each lane runs the same operations on the same values as a
// lane of the four-step form, in the same order, so every step comes out the same: only the
// number of instructions per step halves. Include it only under that build's target pragma.
#pragma once

#include "synth/Korvane_OscCore.h"

#if KORVANE_VEC4_AVX2_FMA
#include <immintrin.h>

namespace Korvane_OscCore {
inline namespace KORVANE_SIMD_NAMESPACE {

// Eight lanes; the operations are those of Korvane_Vec4 lane by lane.
struct Korvane_Vec8 {
    __m256 v;
    static Korvane_Vec8 splat(float x) { return {_mm256_set1_ps(x)}; }
    static Korvane_Vec8 load(const float* p) { return {_mm256_loadu_ps(p)}; }
    void store(float* p) const { _mm256_storeu_ps(p, v); }
};
inline Korvane_Vec8 operator+(Korvane_Vec8 a, Korvane_Vec8 b) { return {_mm256_add_ps(a.v, b.v)}; }
inline Korvane_Vec8 operator-(Korvane_Vec8 a, Korvane_Vec8 b) { return {_mm256_sub_ps(a.v, b.v)}; }
inline Korvane_Vec8 operator*(Korvane_Vec8 a, Korvane_Vec8 b) { return {_mm256_mul_ps(a.v, b.v)}; }
inline Korvane_Vec8 operator/(Korvane_Vec8 a, Korvane_Vec8 b) { return {_mm256_div_ps(a.v, b.v)}; }
inline Korvane_Vec8 vmin(Korvane_Vec8 a, Korvane_Vec8 b) { return {_mm256_min_ps(a.v, b.v)}; }
inline Korvane_Vec8 vmax(Korvane_Vec8 a, Korvane_Vec8 b) { return {_mm256_max_ps(a.v, b.v)}; }
inline Korvane_Vec8 vfloor(Korvane_Vec8 a) { return {_mm256_floor_ps(a.v)}; }
inline Korvane_Vec8 vabs(Korvane_Vec8 a) { return {_mm256_andnot_ps(_mm256_set1_ps(-0.0f), a.v)}; }
inline Korvane_Vec8 lessThan(Korvane_Vec8 a, Korvane_Vec8 b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LT_OS)}; }
inline Korvane_Vec8 greaterEqual(Korvane_Vec8 a, Korvane_Vec8 b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GE_OS)}; }
inline Korvane_Vec8 select(Korvane_Vec8 mask, Korvane_Vec8 a, Korvane_Vec8 b) {
    return {_mm256_or_ps(_mm256_and_ps(mask.v, a.v), _mm256_andnot_ps(mask.v, b.v))};
}
inline Korvane_Vec8 maskToOne(Korvane_Vec8 mask) { return {_mm256_and_ps(mask.v, _mm256_set1_ps(1.0f))}; }

// wrappedPhase, halfCycle, shapeParameter, shapeOf and transfer of Korvane_OscCore.h, eight lanes.
[[gnu::always_inline]] inline Korvane_Vec8 wrappedPhase8(Korvane_Vec8 phi) {
    const Korvane_Vec8 zero = Korvane_Vec8::splat(0.0f);
    phi = phi - vfloor(phi);
    phi = phi + maskToOne(lessThan(phi, zero));
    return vmin(vmax(phi, zero), Korvane_Vec8::splat(0.99999994f));
}
[[gnu::always_inline]] inline Korvane_Vec8 halfCycle8(Korvane_Vec8& psi) {
    psi = vmin(vmax(psi, Korvane_Vec8::splat(0.0f)), Korvane_Vec8::splat(1.9999999f));
    const Korvane_Vec8 h = maskToOne(greaterEqual(psi, Korvane_Vec8::splat(1.0f)));
    psi = psi - h;
    return h;
}
inline Korvane_Vec8 shapeParameter8(Korvane_Vec8 d, Korvane_Vec8 p12) {
    const Korvane_Vec8 one = Korvane_Vec8::splat(1.0f);
    const Korvane_Vec8 e = one - d;
    return e * e * p12 + one - p12;
}
struct Shape8 {
    Korvane_Vec8 b0, b1, b2, risingSlope, fallingSlope;
};
inline Shape8 shapeOf8(const Korvane_Vec8 p[kRecordValues], Korvane_Vec8 s) {
    using V = Korvane_Vec8;
    const V falling = p[6] * s + p[7];
    const V r = V::splat(1.0f) / (s * falling);
    return {p[0] * s, p[1] * s + p[2], p[3] * s + p[4], p[5] * (falling * r), s * r};
}
inline Korvane_Vec8 transfer8(Korvane_Vec8 psi, const Shape8& k) {
    using V = Korvane_Vec8;
    const V half = V::splat(0.5f);
    const V rising = psi * k.risingSlope;
    const V falling = half + (psi - k.b1) * k.fallingSlope;
    V x = select(lessThan(psi, k.b2), falling, V::splat(-1.0f));
    x = select(lessThan(psi, k.b1), half, x);
    x = select(lessThan(psi, k.b0), rising, x);
    x = x - vfloor(x);
    return vmin(vmax(x, V::splat(0.0f)), V::splat(0.99999994f));
}
// lookup of Korvane_OscCore.h on one table for all eight lanes.
inline Korvane_Vec8 lookup8(const float* table, Korvane_Vec8 x) {
    const Korvane_Vec8 position = x * Korvane_Vec8::splat(static_cast<float>(kTableSize));
    const __m256i whole = _mm256_cvttps_epi32(position.v);
    alignas(32) std::int32_t index[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(index), whole);
    const Korvane_Vec8 fraction = position - Korvane_Vec8{_mm256_cvtepi32_ps(whole)};
    Korvane_Vec4 ya0, yb0, ya1, yb1;
    const auto at = [table, &index](int i) { return table + (index[i] & (kTableSize - 1)); };
    gatherPairs(at(0), at(1), at(2), at(3), ya0, yb0);
    gatherPairs(at(4), at(5), at(6), at(7), ya1, yb1);
    const Korvane_Vec8 ya{_mm256_set_m128(ya1.v, ya0.v)}, yb{_mm256_set_m128(yb1.v, yb0.v)};
    return ya + (yb - ya) * fraction;
}

// stepsAhead, eight steps a vector (steps a multiple of 8, at most 64).
inline void stepsAheadWide(Korvane_OscVoice& voice, const Selectors& sel, Korvane_Vec4 stepIncrement, std::int32_t steps,
                           unsigned heardLanes, float (*out)[8]) {
    using V = Korvane_Vec8;
    const V one = V::splat(1.0f);
    const V zero = V::splat(0.0f);
    alignas(32) float accumulated[4][64]; // lane by lane
    Korvane_Vec4 acc = Korvane_Vec4::load(voice.phaseAccumulator);
    for (std::int32_t k = 0; k < steps; ++k) {
        acc = acc + stepIncrement;
        alignas(16) float a[4];
        acc.store(a);
        for (int lane = 0; lane < 4; ++lane) accumulated[lane][k] = a[lane];
    }
    acc.store(voice.phaseAccumulator);
    for (std::int32_t k = 0; k < steps; ++k) {
        Korvane_Vec4::splat(0.0f).store(out[k]);
        Korvane_Vec4::splat(0.0f).store(out[k] + 4);
    }
    for (int lane = 0; lane < 4; ++lane) {
        if (!(heardLanes & (1u << lane))) continue;
        const auto splatOf = [lane](const float* p) { return V::splat(p[lane]); };
        const V offset = splatOf(voice.phaseOffset);
        // The scale is the four-step form's, computed as there.
        const Korvane_Vec4 zero4 = Korvane_Vec4::splat(0.0f);
        const Korvane_Vec4 fractal4 = vmax(Korvane_Vec4::splat(voice.fractalValue.value[lane]) +
                                               Korvane_Vec4::splat(voice.fractalDepth.value[lane]) * zero4,
                                           zero4);
        const V fractalScale = sel.anyFractal ? V::splat(fastExp2(fractal4).lane(0)) : one;
        V first[kRecordValues], delta[kRecordValues];
        for (int i = 0; i < kRecordValues; ++i) {
            first[i] = splatOf(voice.waveFirst[i]);
            delta[i] = splatOf(voice.waveDelta[i]);
        }
        const float* table = voice.table[lane];
        const Shape8 shape = {splatOf(sel.shape[0]), splatOf(sel.shape[1]), splatOf(sel.shape[2]), splatOf(sel.shape[3]),
                              splatOf(sel.shape[4])};
        const V d = vmin(vmax(splatOf(voice.pdValue.value), zero), one);
        const V window[3] = {splatOf(voice.fractalWindow[0]), splatOf(voice.fractalWindow[1]), splatOf(voice.fractalWindow[2])};
        V level = splatOf(voice.volume.value);
        level = vmax(level, zero);
        for (std::int32_t k = 0; k < steps; k += 8) {
            V phi = V::load(accumulated[lane] + k) + offset;
            phi = wrappedPhase8(phi);
            V psi;
            if (sel.anyFractal) {
                const V g = phi * fractalScale;
                psi = V::splat(2.0f) * (g - vfloor(g));
            } else {
                psi = V::splat(2.0f) * phi;
            }
            const V h = halfCycle8(psi);
            V p[kRecordValues];
            if (sel.anyBlend)
                for (int i = 0; i < kRecordValues; ++i) p[i] = first[i] + h * delta[i];
            else
                for (int i = 0; i < kRecordValues; ++i) p[i] = first[i];
            const V y = sel.fixedShape ? lookup8(table, transfer8(psi, shape))
                                       : lookup8(table, transfer8(psi, shapeOf8(p, shapeParameter8(d, p[12]))));
            V raw = y + one;
            if (sel.anyWindow) raw = raw * vmin(one, p[9] + p[10] * vabs(one - p[8] * psi));
            if (sel.anyFractal) raw = raw * vmin(one, window[0] + window[2] * vabs(one - window[1] * phi));
            raw = raw - one;
            const V scaled = raw * level;
            alignas(32) float r[8], o[8];
            raw.store(r);
            scaled.store(o);
            for (int i = 0; i < 8; ++i) {
                out[k + i][lane] = r[i];
                out[k + i][4 + lane] = o[i];
            }
        }
    }
}

} // inline namespace KORVANE_SIMD_NAMESPACE
} // namespace Korvane_OscCore
#endif
