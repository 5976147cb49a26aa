// The voice's four phase-distortion oscillators: block set-up (table, pitch, increment, ramped
// depths, waveform records) and the four-lane step the render runs at the oversampled rate.
//
// An oscillator reads a one-cycle table (the render's cosine or a band level of a tap map) through
// a piecewise-linear phase transfer. The transfer's shape comes from a waveform record of 13
// values; the first and second half of each cycle have their own record, so the shape repeats
// twice per phase cycle (an oscillator sounds an octave above its phase rate).
//
// Contract: the step runs with flush-to-zero on (the render's guard), calls nothing outside this
// header and allocates nothing; every table index stays inside the 2052 entries for any input.
#pragma once

#include "synth/Korvane_OscParams.h"
#include "synth/Korvane_OscSelectors.h"
#include "synth/Korvane_SourceGather.h"
#include "synth/Korvane_Vec4.h"

#include <cstdint>

struct AM_CircuitContext;

namespace Korvane_OscCore {

constexpr int kTableSize = 2048;    // one cycle
constexpr int kTableEntries = 2052; // plus 4 that repeat the start, so i + 1 needs no wrap
constexpr int kTapMapLevels = 10;
constexpr float kFirstLevelIncrement = 3.0f / 8192.0f; // level n serves increments up to this x 2^n
constexpr int kRecordValues = 13;
constexpr int kRecords = 8;

// The waveform records p0..p12, "Saw" .. "Res III".
extern const float kWaveRecords[kRecords][kRecordValues];

// The phase rate of oscillator lane in Hz from its pitch L (semitones) and the block's tuning
// fields (TuneModus, Tune, FineTuneType, FineTune). Not yet limited to half the sample rate.
float frequency(const Korvane_OscParams& block, int lane, float pitch, double tempo);

// Cycles per base-rate frame: f held to 0 .. half the sample rate, over the rate. A frequency that
// is not a number counts as 0.
float increment(float frequency, float sampleRate);

// The band level of a tap map for an increment: level 0 up to 3/8192 cycles per frame, each
// further level doubles it, level 9 the last.
int tapMapLevel(float increment);

// The oscillators' block set-up for a chunk (start and length in 16-frame units), F the
// oversampling factor: tables, pitches, increments, ramped depths (on target at once on a voice's
// first chunk), the values held across the chunk and the waveform records. Returns oscillator
// 1's pitch (kept for the filter tuning aid). cosine is the render's table. Skipped where it would
// write what the voice holds (Korvane_OscVoice::setUpKept).
float setUp(Korvane_OscVoice& voice, const Korvane_OscParams& block, const AM_CircuitContext& context,
            std::int32_t chunkStart, std::int32_t chunkLength, int F, float sampleRate, const float* cosine);

// The rate of the accumulators' steps, in multiples of the sample rate, at oversampling F: "Good"
// moves them by two steps of "High" per step (Selectors::accumulateTwice), so that both qualities
// round alike and a chord's or a detuned pair's partials keep the same phases at either.
constexpr int accumulatorFactor(int F) {
    return F == 2 ? 4 : F;
}

// A voice start: each accumulator by its PhaseReset mode ("random" from the process-wide fast
// random generator, "gate" 0, "catch" the module's catch phase); other modes keep it.
void resetPhases(Korvane_OscVoice& voice, const Korvane_OscParams& block, const float catchPhases[4]);

// After setUp: the records and ramps are the block's.
Selectors selectorsOf(const Korvane_OscParams& block, const Korvane_OscVoice& voice);
// The same, kept in the voice while the set-up and the selectors stand.
const Selectors& selectorsKept(const Korvane_OscParams& block, Korvane_OscVoice& voice);

// The accumulators reduced to [0, 1) at the end of a chunk; one that is no longer finite restarts
// at 0.
void reduceAccumulators(Korvane_OscVoice& voice);

// The kernels: built once per instruction set (see Korvane_Vec4.h).
inline namespace KORVANE_SIMD_NAMESPACE {

// 2^x by the render's polynomial, for block set-up.
inline float exp2(float x) {
    return fastExp2(Korvane_Vec4::splat(x)).lane(0);
}

// A selector's entry of sourceValues; one that is out of the list reads "none".
inline std::int32_t safeSelector(std::int32_t selector) {
    return static_cast<std::uint32_t>(selector) < static_cast<std::uint32_t>(Korvane_ModSource::kListSize)
               ? selector
               : 0;
}
inline Korvane_Vec4 gatherSources(const float* values, const std::int32_t selectors[4]) {
    return Korvane_Vec4::set(values[selectors[0]], values[selectors[1]], values[selectors[2]],
                             values[selectors[3]]);
}

// The breakpoints and slopes of the phase transfer for a record p (per lane) at shape s. They do
// not depend on the phase: one division serves both slopes, and it waits for nothing on the
// phase's path.
// Any vector type of the same operations (a voice a lane: Korvane_OscCoreLanes.h).
template <class V> struct ShapeOf { V b0, b1, b2, risingSlope, fallingSlope; };
using Shape = ShapeOf<Korvane_Vec4>;
template <class V> inline ShapeOf<V> shapeOf(const V p[kRecordValues], V s) {
    const V falling = p[6] * s + p[7];
    const V r = V::splat(1.0f) / (s * falling);
    return {p[0] * s, p[1] * s + p[2], p[3] * s + p[4], p[5] * (falling * r), s * r};
}

// Table phase in [0, 1) of a half-cycle phase psi through a shape.
template <class V> inline V transfer(V psi, const ShapeOf<V>& k) {
    const V half = V::splat(0.5f);
    const V rising = psi * k.risingSlope;
    const V falling = half + (psi - k.b1) * k.fallingSlope;
    V x = select(lessThan(psi, k.b2), falling, V::splat(-1.0f));
    x = select(lessThan(psi, k.b1), half, x);
    x = select(lessThan(psi, k.b0), rising, x);
    x = x - vfloor(x);
    // A NaN or a huge phase would index anywhere: hold the phase inside one cycle.
    return vmin(vmax(x, V::splat(0.0f)), V::splat(0.99999994f));
}
// The same from the record p at shape s.
inline Korvane_Vec4 transfer(Korvane_Vec4 psi, const Korvane_Vec4 p[kRecordValues], Korvane_Vec4 s) {
    return transfer(psi, shapeOf(p, s));
}

// The block's fixed shape (Selectors::fixedShape).
inline Shape fixedShapeOf(const Selectors& sel) {
    using V = Korvane_Vec4;
    return {V::load(sel.shape[0]), V::load(sel.shape[1]), V::load(sel.shape[2]), V::load(sel.shape[3]),
            V::load(sel.shape[4])};
}

// The shape parameter of PD amount d (per lane) for a record's p12.
template <class V> inline V shapeParameter(V d, V p12) {
    const V one = V::splat(1.0f);
    const V e = one - d;
    return e * e * p12 + one - p12;
}

// The four lanes' table reads at phase x in [0, 1), linearly interpolated.
inline Korvane_Vec4 lookup(const float* const tables[4], Korvane_Vec4 x) {
    const Korvane_Vec4 position = x * Korvane_Vec4::splat(static_cast<float>(kTableSize));
    alignas(16) std::int32_t index[4];
    const Korvane_Vec4 fraction = position - truncateWithInts(position, index);
    Korvane_Vec4 ya, yb;
    gatherPairs(tables[0] + (index[0] & (kTableSize - 1)), tables[1] + (index[1] & (kTableSize - 1)),
                tables[2] + (index[2] & (kTableSize - 1)), tables[3] + (index[3] & (kTableSize - 1)), ya, yb);
    return ya + (yb - ya) * fraction;
}

// One oversampled step of the four oscillators, after the ramps advanced: the raw waves and the
// outputs after volume. stepIncrement = increment / F per lane.
// A phase reduced to [0, 1) whatever it was (a NaN becomes 0).
template <class V> [[gnu::always_inline]] inline V wrappedPhase(V phi) {
    const V zero = V::splat(0.0f);
    phi = phi - vfloor(phi);
    phi = phi + maskToOne(lessThan(phi, zero));
    return vmin(vmax(phi, zero), V::splat(0.99999994f));
}

// The doubled phase psi in [0, 2) split into its half-cycle flag h (0 or 1) and the phase within it.
template <class V> [[gnu::always_inline]] inline V halfCycle(V& psi) {
    psi = vmin(vmax(psi, V::splat(0.0f)), V::splat(1.9999999f));
    const V h = maskToOne(greaterEqual(psi, V::splat(1.0f)));
    psi = psi - h;
    return h;
}

// How the step's modulation selectors read the source list (Korvane_SourceGather), made per block.
struct SourceShapes {
    Korvane_SourceGather::Shape phaseMod, freqMod, pdMod, volumeMod, fractalMod;
};
inline SourceShapes sourceShapesOf(const Selectors& sel) {
    using Korvane_SourceGather::shapeOf;
    return {shapeOf(sel.phaseMod), shapeOf(sel.freqMod), shapeOf(sel.pdMod), shapeOf(sel.volumeMod),
            shapeOf(sel.fractalMod)};
}

// What the step makes from the PD amounts, the half-cycles and the fractal amounts alone, with
// the values it was made for: while they stand (most PD and fractal sources move once per control
// value, a lane's half-cycle twice per cycle) the step takes it as it is, without the division.
// Made afresh for each chunk (the records, tables and depths are the chunk's).
struct StepKeep {
    static constexpr float kNone = __builtin_nanf("");
    Korvane_Vec4 d = Korvane_Vec4::splat(kNone), h = Korvane_Vec4::splat(kNone);
    Shape shape;
    Korvane_Vec4 window[3]; // p[8], p[9], p[10]
    Korvane_Vec4 fractal = Korvane_Vec4::splat(kNone), fractalScale;
};

// The step in two parts, the phases (the accumulators move) and the waves from them: two voices
// side by side run each part of both in turn.
struct StepPhases {
    Korvane_Vec4 phi, psi, h;
};

// shapes: sourceShapesOf(sel), or none to read every lane on its own. keep: what earlier steps
// of the chunk made (StepKeep), or none.
[[gnu::always_inline]] inline StepPhases stepPhases(Korvane_OscVoice& voice, const Selectors& sel,
                                                    Korvane_Vec4 stepIncrement,
                                                    const SourceShapes& shapes = SourceShapes{},
                                                    StepKeep* keep = nullptr) {
    using V = Korvane_Vec4;
    namespace M = Korvane_ModSource;
    const float* values = voice.sourceValues;
    using Korvane_SourceGather::gather;
    const V one = V::splat(1.0f);
    const V zero = V::splat(0.0f);

    const bool phaseMod = sel.anyPhaseMod, freqMod = sel.anyFreqMod;
    V acc = V::load(voice.phaseAccumulator);
    V phi = V::load(voice.phaseOffset);
    if (phaseMod || freqMod) {
        const V pm =
            phaseMod ? V::load(voice.pmDepth.value) * gather(values, sel.phaseMod, shapes.phaseMod) : zero;
        const V fm =
            freqMod ? fastExp2(V::load(voice.fmDepth.value) * gather(values, sel.freqMod, shapes.freqMod))
                    : one;
        // (acc + scaled) + linear, as one step of "High" rounds.
        const V scaled = stepIncrement * (one + V::load(voice.relativeFm) * pm) * fm;
        const V linear = V::load(voice.linearFm) * pm;
        acc = acc + scaled + linear;
        const V read = acc;
        if (sel.accumulateTwice) acc = acc + scaled + linear;
        phi = read + V::load(voice.pmScale) * pm + phi;
    } else {
        acc = acc + stepIncrement;
        const V read = acc;
        if (sel.accumulateTwice) acc = acc + stepIncrement;
        phi = read + phi;
    }
    acc.store(voice.phaseAccumulator);
    phi = wrappedPhase(phi);

    V psi;
    if (sel.anyFractal) {
        // vmax(x, floor): a NaN x becomes the floor.
        const V fractal =
            vmax(V::load(voice.fractalValue.value) +
                     V::load(voice.fractalDepth.value) * gather(values, sel.fractalMod, shapes.fractalMod),
                 zero);
        V scale;
        if (keep && sameBits(fractal, keep->fractal, fractal, keep->fractal)) {
            scale = keep->fractalScale;
        } else {
            scale = fastExp2(fractal);
            if (keep) keep->fractal = fractal, keep->fractalScale = scale;
        }
        const V g = phi * scale;
        psi = V::splat(2.0f) * (g - vfloor(g));
    } else {
        psi = V::splat(2.0f) * phi;
    }
    const V h = halfCycle(psi);
    return {phi, psi, h};
}

[[gnu::always_inline]] inline void
stepWaves(Korvane_OscVoice& voice, const Selectors& sel, const StepPhases& phases, Korvane_Vec4& rawOut,
          Korvane_Vec4& levelOut, const SourceShapes& shapes = SourceShapes{}, StepKeep* keep = nullptr) {
    using V = Korvane_Vec4;
    const float* values = voice.sourceValues;
    using Korvane_SourceGather::gather;
    const V one = V::splat(1.0f);
    const V zero = V::splat(0.0f);
    const V phi = phases.phi, psi = phases.psi, h = phases.h;
    const bool blend = sel.anyBlend, window = sel.anyWindow;
    const auto recordAt = [&voice, blend, h](int i) {
        return blend ? V::load(voice.waveFirst[i]) + h * V::load(voice.waveDelta[i])
                     : V::load(voice.waveFirst[i]);
    };
    V y, windows[3];
    if (sel.fixedShape) {
        y = lookup(voice.table, transfer(psi, fixedShapeOf(sel)));
        if (window)
            for (int i = 0; i < 3; ++i)
                windows[i] = recordAt(8 + i);
    } else {
        V d = V::load(voice.pdValue.value);
        if (sel.anyPdMod) d = d + V::load(voice.pdDepth.value) * gather(values, sel.pdMod, shapes.pdMod);
        d = vmin(vmax(d, zero), one);
        Shape shape;
        const V half = blend ? h : zero; // what the records depend on
        if (keep && sameBits(d, keep->d, half, keep->h)) {
            shape = keep->shape;
            for (int i = 0; i < 3; ++i)
                windows[i] = keep->window[i];
        } else {
            V p[kRecordValues];
            for (int i = 0; i < kRecordValues; ++i)
                p[i] = recordAt(i);
            shape = shapeOf(p, shapeParameter(d, p[12]));
            for (int i = 0; i < 3; ++i)
                windows[i] = p[8 + i];
            if (keep) {
                keep->d = d;
                keep->h = half;
                keep->shape = shape;
                for (int i = 0; i < 3; ++i)
                    keep->window[i] = windows[i];
            }
        }
        y = lookup(voice.table, transfer(psi, shape));
    }
    V raw = y + one;
    if (window) raw = raw * vmin(one, windows[1] + windows[2] * vabs(one - windows[0] * psi));
    if (sel.anyFractal)
        raw = raw * vmin(one, V::load(voice.fractalWindow[0]) +
                                  V::load(voice.fractalWindow[2]) *
                                      vabs(one - V::load(voice.fractalWindow[1]) * phi));
    raw = raw - one;
    V level = V::load(voice.volume.value);
    if (sel.anyVolumeMod)
        level = level + V::load(voice.volumeDepth.value) * gather(values, sel.volumeMod, shapes.volumeMod);
    level = vmax(level, zero);
    rawOut = raw;
    levelOut = raw * level;
}

[[gnu::always_inline]] inline void
stepOutputs(Korvane_OscVoice& voice, const Selectors& sel, Korvane_Vec4 stepIncrement, Korvane_Vec4& rawOut,
            Korvane_Vec4& levelOut, const SourceShapes& shapes = SourceShapes{}, StepKeep* keep = nullptr) {
    stepWaves(voice, sel, stepPhases(voice, sel, stepIncrement, shapes, keep), rawOut, levelOut, shapes,
              keep);
}

// The same, writing "Osc1 raw wave" .. "Osc4 raw wave" and "Osc1" .. "Osc4".
[[gnu::always_inline]] inline void step(Korvane_OscVoice& voice, const Selectors& sel,
                                        Korvane_Vec4 stepIncrement,
                                        const SourceShapes& shapes = SourceShapes{},
                                        StepKeep* keep = nullptr) {
    namespace M = Korvane_ModSource;
    Korvane_Vec4 raw, level;
    stepOutputs(voice, sel, stepIncrement, raw, level, shapes, keep);
    raw.store(voice.sourceValues + M::kOscRaw);
    level.store(voice.sourceValues + M::kOsc);
}

// Steps ahead for oscillators that read no source and whose ramps stand still: each heard lane's
// steps go four at a time through one vector (lane i = step k + i), the same operations on the same
// values as the four-lane step, so the results are the same; lanes nobody hears only accumulate
// and read 0. out[k] = the raw waves (0..3) and outputs (4..7) of step k; steps a multiple of 4,
// at most 64.
inline void stepsAhead(Korvane_OscVoice& voice, const Selectors& sel, Korvane_Vec4 stepIncrement,
                       std::int32_t steps, unsigned heardLanes, float (*out)[8]) {
    using V = Korvane_Vec4;
    const V one = V::splat(1.0f);
    const V zero = V::splat(0.0f);
    alignas(16) float accumulated[64][4];
    V acc = V::load(voice.phaseAccumulator);
    for (std::int32_t k = 0; k < steps; ++k) {
        acc = acc + stepIncrement;
        acc.store(accumulated[k]);
        if (sel.accumulateTwice) acc = acc + stepIncrement;
    }
    acc.store(voice.phaseAccumulator);
    for (std::int32_t k = 0; k < steps; ++k) {
        V::splat(0.0f).store(out[k]);
        V::splat(0.0f).store(out[k] + 4);
    }
    for (int lane = 0; lane < 4; ++lane) {
        if (!(heardLanes & (1u << lane))) continue;
        const auto splatOf = [lane](const float* p) { return V::splat(p[lane]); };
        const V offset = splatOf(voice.phaseOffset);
        const V fractal =
            vmax(splatOf(voice.fractalValue.value) + splatOf(voice.fractalDepth.value) * zero, zero);
        const V fractalScale = sel.anyFractal ? fastExp2(fractal) : one;
        V first[kRecordValues], delta[kRecordValues];
        for (int i = 0; i < kRecordValues; ++i) {
            first[i] = splatOf(voice.waveFirst[i]);
            delta[i] = splatOf(voice.waveDelta[i]);
        }
        const float* const tables[4] = {voice.table[lane], voice.table[lane], voice.table[lane],
                                        voice.table[lane]};
        const Shape shape = {splatOf(sel.shape[0]), splatOf(sel.shape[1]), splatOf(sel.shape[2]),
                             splatOf(sel.shape[3]), splatOf(sel.shape[4])};
        const V d = vmin(vmax(splatOf(voice.pdValue.value), zero), one);
        const V window[3] = {splatOf(voice.fractalWindow[0]), splatOf(voice.fractalWindow[1]),
                             splatOf(voice.fractalWindow[2])};
        V level = splatOf(voice.volume.value);
        level = vmax(level, zero);
        for (std::int32_t k = 0; k < steps; k += 4) {
            V phi = V::set(accumulated[k][lane], accumulated[k + 1][lane], accumulated[k + 2][lane],
                           accumulated[k + 3][lane]) +
                    offset;
            phi = wrappedPhase(phi);
            V psi;
            if (sel.anyFractal) {
                const V g = phi * fractalScale;
                psi = V::splat(2.0f) * (g - vfloor(g));
            } else {
                psi = V::splat(2.0f) * phi;
            }
            const V h = halfCycle(psi);
            // The record's values, read only by a shape made per step or by the window (no copy
            // of them for every group whatever its use).
            const V* p = first;
            V blended[kRecordValues];
            if (sel.anyBlend && (!sel.fixedShape || sel.anyWindow)) {
                for (int i = 0; i < kRecordValues; ++i)
                    blended[i] = first[i] + h * delta[i];
                p = blended;
            }
            const V y = sel.fixedShape ? lookup(tables, transfer(psi, shape))
                                       : lookup(tables, transfer(psi, shapeOf(p, shapeParameter(d, p[12]))));
            V raw = y + one;
            if (sel.anyWindow) raw = raw * vmin(one, p[9] + p[10] * vabs(one - p[8] * psi));
            if (sel.anyFractal) raw = raw * vmin(one, window[0] + window[2] * vabs(one - window[1] * phi));
            raw = raw - one;
            const V scaled = raw * level;
            alignas(16) float r[4], o[4];
            raw.store(r);
            scaled.store(o);
            for (int i = 0; i < 4; ++i) {
                out[k + i][lane] = r[i];
                out[k + i][4 + lane] = o[i];
            }
        }
    }
}

// Adds one step to the oscillators' eight ramps.
inline void advanceRamps(Korvane_OscVoice& voice) {
    Korvane_Ramp4* ramps[] = {&voice.pmDepth, &voice.fmDepth,     &voice.pdValue,      &voice.pdDepth,
                              &voice.volume,  &voice.volumeDepth, &voice.fractalValue, &voice.fractalDepth};
    for (Korvane_Ramp4* r : ramps)
        (Korvane_Vec4::load(r->value) + Korvane_Vec4::load(r->step)).store(r->value);
}

} // namespace KORVANE_SIMD_NAMESPACE

} // namespace Korvane_OscCore
