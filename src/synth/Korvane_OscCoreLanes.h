// The oscillators' step (stepPhases and stepWaves of Korvane_OscCore.h) for several voices at
// once, a voice a lane: each oscillator of up to kVoiceLanes voices in one register (eight on
// AVX2 + FMA, four on baseline x86-64). Each lane runs its voice's operations of the four-lane
// step on the same values in the same order, so each voice's waves come out the same bits; only
// the oscillators some voice hears make waves (the others' accumulators move, their outputs stay
// as they were: nothing reads them). For the render bodies only.
#pragma once

#include "synth/Korvane_OscCore.h"
#if KORVANE_VEC4_AVX2_FMA
#include "synth/Korvane_OscCoreWide.h"
#endif

#include <cstdint>

namespace Korvane_OscCore {
inline namespace KORVANE_SIMD_NAMESPACE {

#if KORVANE_VEC4_AVX2_FMA
using VoiceLanes = Korvane_Vec8;
constexpr int kVoiceLanes = 8;

inline Korvane_Vec8 lanesOf(Korvane_Vec4 low, Korvane_Vec4 high) {
    return {_mm256_set_m128(high.v, low.v)};
}
inline Korvane_Vec8 exp2Lanes(Korvane_Vec8 x) {
    return lanesOf(fastExp2(Korvane_Vec4{_mm256_castps256_ps128(x.v)}),
                   fastExp2(Korvane_Vec4{_mm256_extractf128_ps(x.v, 1)}));
}
// lookup of Korvane_OscCore.h, each lane on a table of its own.
inline Korvane_Vec8 lookupLanes(const float* const tables[8], Korvane_Vec8 x) {
    const Korvane_Vec8 position = x * Korvane_Vec8::splat(static_cast<float>(kTableSize));
    const __m256i whole = _mm256_cvttps_epi32(position.v);
    const Korvane_Vec8 fraction = position - Korvane_Vec8{_mm256_cvtepi32_ps(whole)};
    alignas(32) std::int32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at),
                       _mm256_and_si256(whole, _mm256_set1_epi32(kTableSize - 1)));
    Korvane_Vec4 ya0, yb0, ya1, yb1;
    gatherPairs(tables[0] + at[0], tables[1] + at[1], tables[2] + at[2], tables[3] + at[3], ya0, yb0);
    gatherPairs(tables[4] + at[4], tables[5] + at[5], tables[6] + at[6], tables[7] + at[7], ya1, yb1);
    const Korvane_Vec8 ya = lanesOf(ya0, ya1), yb = lanesOf(yb0, yb1);
    return ya + (yb - ya) * fraction;
}
#else
using VoiceLanes = Korvane_Vec4;
constexpr int kVoiceLanes = 4;

inline Korvane_Vec4 exp2Lanes(Korvane_Vec4 x) {
    return fastExp2(x);
}
inline Korvane_Vec4 lookupLanes(const float* const tables[4], Korvane_Vec4 x) {
    return lookup(tables, x);
}
#endif

// What the step reads of up to kVoiceLanes voices (of one module and parameter block, whose
// selectors agree: lanesTake) through one unit, a voice a lane; a spare lane repeats the first
// voice, and its results are dropped. The accumulators stay here through the unit (store).
struct LaneOscillators {
    using W = VoiceLanes;
    std::int32_t count = 0;
    Korvane_OscVoice* voices[kVoiceLanes];
    unsigned waves = 0; // the oscillators whose waves some voice hears
    bool freqMod = false, pdMod = false, volumeMod = false, fractal = false, blend = false, window = false,
         fixedShape = false, twice = false;
    std::int32_t fmSource[4], pdSource[4], volumeSource[4], fractalSource[4];
    W acc[4], increment[4], offset[4];
    W fmDepth[4], relativeFm[4], linearFm[4], pmScale[4];
    W fractalValue[4], fractalDepth[4], fractalWindow[3][4];
    W pdValue[4], pdDepth[4], volume[4], volumeDepth[4];
    W first[kRecordValues][4], delta[kRecordValues][4], shape[5][4];
    const float* tables[4][kVoiceLanes];
};

// Whether a voice's oscillators can step in the lanes beside the first's: the same flags and
// selectors, the ramps standing still.
inline bool lanesTake(const Selectors& lead, const Selectors& s) {
    const auto same = [](const std::int32_t* a, const std::int32_t* b) {
        return a[0] == b[0] && a[1] == b[1] && a[2] == b[2] && a[3] == b[3];
    };
    return !s.rampsMove && s.anyPhaseMod == lead.anyPhaseMod && s.anyFreqMod == lead.anyFreqMod &&
           s.anyPdMod == lead.anyPdMod && s.anyVolumeMod == lead.anyVolumeMod &&
           s.anyFractal == lead.anyFractal && s.anyBlend == lead.anyBlend && s.anyWindow == lead.anyWindow &&
           s.fixedShape == lead.fixedShape && s.accumulateTwice == lead.accumulateTwice &&
           same(s.phaseMod, lead.phaseMod) && same(s.freqMod, lead.freqMod) && same(s.pdMod, lead.pdMod) &&
           same(s.volumeMod, lead.volumeMod) && same(s.fractalMod, lead.fractalMod);
}

// Each oscillator's lanes from each lane's four values, of(k) for lane k.
template <class Of> [[gnu::always_inline]] inline void takeLanes(VoiceLanes out[4], Of of) {
    alignas(32) float lanes[4][kVoiceLanes];
    for (std::int32_t k = 0; k < kVoiceLanes; ++k) {
        const float* four = of(k);
        for (int j = 0; j < 4; ++j)
            lanes[j][k] = four[j];
    }
    for (int j = 0; j < 4; ++j)
        out[j] = VoiceLanes::load(lanes[j]);
}

// The set-up for one unit: voices, their selectors and step increments (count at most
// kVoiceLanes, each lanesTake of the first's selectors), the oscillators heard by any.
inline void setUpLanes(LaneOscillators& o, Korvane_OscVoice* const* voices, const Selectors* const* sels,
                       const Korvane_Vec4* const* increments, std::int32_t count, unsigned heard) {
    const Selectors& sel = *sels[0];
    std::int32_t at[kVoiceLanes];
    o.count = count;
    for (std::int32_t k = 0; k < kVoiceLanes; ++k) {
        at[k] = k < count ? k : 0;
        o.voices[k] = voices[at[k]];
    }
    o.waves = heard & 15u;
    o.freqMod = sel.anyFreqMod, o.pdMod = sel.anyPdMod;
    o.volumeMod = sel.anyVolumeMod, o.fractal = sel.anyFractal, o.blend = sel.anyBlend;
    o.window = sel.anyWindow, o.fixedShape = sel.fixedShape, o.twice = sel.accumulateTwice;
    for (int j = 0; j < 4; ++j) {
        o.fmSource[j] = sel.freqMod[j], o.pdSource[j] = sel.pdMod[j];
        o.volumeSource[j] = sel.volumeMod[j], o.fractalSource[j] = sel.fractalMod[j];
    }
    const auto voice = [&o](auto field) {
        return [&o, field](std::int32_t k) -> const float* { return field(*o.voices[k]); };
    };
    using Voice = Korvane_OscVoice;
    takeLanes(o.acc, voice([](const Voice& v) { return v.phaseAccumulator; }));
    alignas(16) float steps[kVoiceLanes][4];
    for (std::int32_t k = 0; k < kVoiceLanes; ++k)
        increments[at[k]]->store(steps[k]);
    takeLanes(o.increment, [&steps](std::int32_t k) -> const float* { return steps[k]; });
    takeLanes(o.offset, voice([](const Voice& v) { return v.phaseOffset; }));
    if (o.freqMod) {
        takeLanes(o.fmDepth, voice([](const Voice& v) { return v.fmDepth.value; }));
        takeLanes(o.relativeFm, voice([](const Voice& v) { return v.relativeFm; }));
        takeLanes(o.linearFm, voice([](const Voice& v) { return v.linearFm; }));
        takeLanes(o.pmScale, voice([](const Voice& v) { return v.pmScale; }));
    }
    if (o.waves == 0) return;
    if (o.fractal) {
        takeLanes(o.fractalValue, voice([](const Voice& v) { return v.fractalValue.value; }));
        takeLanes(o.fractalDepth, voice([](const Voice& v) { return v.fractalDepth.value; }));
        for (int i = 0; i < 3; ++i)
            takeLanes(o.fractalWindow[i], voice([i](const Voice& v) { return v.fractalWindow[i]; }));
    }
    if (o.fixedShape) {
        for (int i = 0; i < 5; ++i)
            takeLanes(o.shape[i], [&, i](std::int32_t k) { return sels[at[k]]->shape[i]; });
    } else {
        takeLanes(o.pdValue, voice([](const Voice& v) { return v.pdValue.value; }));
        if (o.pdMod) takeLanes(o.pdDepth, voice([](const Voice& v) { return v.pdDepth.value; }));
    }
    takeLanes(o.volume, voice([](const Voice& v) { return v.volume.value; }));
    if (o.volumeMod) takeLanes(o.volumeDepth, voice([](const Voice& v) { return v.volumeDepth.value; }));
    // The records: those a shape made per step reads, or the window's alone.
    if (!o.fixedShape || o.window)
        for (int i = o.fixedShape ? 8 : 0; i < (o.fixedShape ? 11 : kRecordValues); ++i) {
            takeLanes(o.first[i], voice([i](const Voice& v) { return v.waveFirst[i]; }));
            if (o.blend) takeLanes(o.delta[i], voice([i](const Voice& v) { return v.waveDelta[i]; }));
        }
    for (int j = 0; j < 4; ++j)
        for (std::int32_t k = 0; k < kVoiceLanes; ++k)
            o.tables[j][k] = o.voices[k]->table[j];
}

// Lane k: voice k's source list at entry s.
[[gnu::always_inline]] inline VoiceLanes sourceLanes(const LaneOscillators& o, std::int32_t s) {
    alignas(32) float lanes[kVoiceLanes];
    for (std::int32_t k = 0; k < kVoiceLanes; ++k)
        lanes[k] = o.voices[k]->sourceValues[s];
    return VoiceLanes::load(lanes);
}

// One step of the lanes' oscillators (after the ramps, which stand): the accumulators move, and
// each oscillator some voice hears writes its raw wave and output into each voice's source list.
// Out of line: one copy for every step loop, and theirs keep their registers where it does not run.
[[gnu::noinline]] inline void stepLanes(LaneOscillators& o) {
    using W = VoiceLanes;
    namespace M = Korvane_ModSource;
    const W one = W::splat(1.0f);
    const W zero = W::splat(0.0f);
    for (int j = 0; j < 4; ++j) {
        // stepPhases, lane by lane.
        W phi;
        if (o.freqMod) {
            // The single render's modulated step with its phase modulation at 0, for its bits.
            const W pm = zero;
            const W fm = exp2Lanes(o.fmDepth[j] * sourceLanes(o, o.fmSource[j]));
            const W scaled = o.increment[j] * (one + o.relativeFm[j] * pm) * fm;
            const W linear = o.linearFm[j] * pm;
            o.acc[j] = o.acc[j] + scaled + linear;
            const W read = o.acc[j];
            if (o.twice) o.acc[j] = o.acc[j] + scaled + linear;
            phi = read + o.pmScale[j] * pm + o.offset[j];
        } else {
            o.acc[j] = o.acc[j] + o.increment[j];
            const W read = o.acc[j];
            if (o.twice) o.acc[j] = o.acc[j] + o.increment[j];
            phi = read + o.offset[j];
        }
        if ((o.waves & (1u << j)) == 0) continue;
        phi = wrappedPhase(phi);
        W psi;
        if (o.fractal) {
            const W fractal =
                vmax(o.fractalValue[j] + o.fractalDepth[j] * sourceLanes(o, o.fractalSource[j]), zero);
            const W g = phi * exp2Lanes(fractal);
            psi = W::splat(2.0f) * (g - vfloor(g));
        } else {
            psi = W::splat(2.0f) * phi;
        }
        const W h = halfCycle(psi);
        // stepWaves, lane by lane.
        const auto recordAt = [&o, h, j](int i) {
            return o.blend ? o.first[i][j] + h * o.delta[i][j] : o.first[i][j];
        };
        W y, windows[3];
        if (o.fixedShape) {
            const ShapeOf<W> shape{o.shape[0][j], o.shape[1][j], o.shape[2][j], o.shape[3][j], o.shape[4][j]};
            y = lookupLanes(o.tables[j], transfer(psi, shape));
            if (o.window)
                for (int i = 0; i < 3; ++i)
                    windows[i] = recordAt(8 + i);
        } else {
            W d = o.pdValue[j];
            if (o.pdMod) d = d + o.pdDepth[j] * sourceLanes(o, o.pdSource[j]);
            d = vmin(vmax(d, zero), one);
            W p[kRecordValues];
            for (int i = 0; i < kRecordValues; ++i)
                p[i] = recordAt(i);
            for (int i = 0; i < 3; ++i)
                windows[i] = p[8 + i];
            y = lookupLanes(o.tables[j], transfer(psi, shapeOf(p, shapeParameter(d, p[12]))));
        }
        W raw = y + one;
        if (o.window) raw = raw * vmin(one, windows[1] + windows[2] * vabs(one - windows[0] * psi));
        if (o.fractal)
            raw = raw * vmin(one, o.fractalWindow[0][j] +
                                      o.fractalWindow[2][j] * vabs(one - o.fractalWindow[1][j] * phi));
        raw = raw - one;
        W level = o.volume[j];
        if (o.volumeMod) level = level + o.volumeDepth[j] * sourceLanes(o, o.volumeSource[j]);
        level = vmax(level, zero);
        alignas(32) float raws[kVoiceLanes], levels[kVoiceLanes];
        raw.store(raws);
        (raw * level).store(levels);
        for (std::int32_t k = 0; k < o.count; ++k) {
            o.voices[k]->sourceValues[M::kOscRaw + j] = raws[k];
            o.voices[k]->sourceValues[M::kOsc + j] = levels[k];
        }
    }
}

// The accumulators back into the voices after the unit.
inline void storeLanes(const LaneOscillators& o) {
    alignas(32) float lanes[4][kVoiceLanes];
    for (int j = 0; j < 4; ++j)
        o.acc[j].store(lanes[j]);
    for (std::int32_t k = 0; k < o.count; ++k)
        for (int j = 0; j < 4; ++j)
            o.voices[k]->phaseAccumulator[j] = lanes[j][k];
}

} // namespace KORVANE_SIMD_NAMESPACE
} // namespace Korvane_OscCore
