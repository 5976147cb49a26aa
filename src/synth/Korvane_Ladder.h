// The voice's four ladder filters as one four-lane step (lane = filter), inline for the render's
// per-step loop. Each lane is a four-stage ladder of saturating one-pole low-passes with the
// resonance fed back through two one-pole high-passes, solved without a unit delay from a linear
// prediction of the loop. tan, tanh-like clipping and 2^x are polynomials; 1/sqrt is the
// processor's approximation. No call of a library function, no branch per lane.
//
// Contract: the caller holds flush-to-zero (the render's floating-point guard); the voice state's
// filter constants were set by Korvane_Osc::startFilters; the calibrated step's table is the one
// of the current chunk's parameter block, never a pointer kept from an earlier chunk.
#pragma once

#include "synth/Korvane_ModSources.h"
#include "synth/Korvane_OscParams.h"
#include "synth/Korvane_SourceGather.h"
#include "synth/Korvane_Vec4.h"
#include "synth/Korvane_Vec4Pair.h"

#include <cstdint>
#include <type_traits>
#include <utility>

namespace Korvane_Ladder {
// Built once per instruction set (see Korvane_Vec4.h).
inline namespace KORVANE_SIMD_NAMESPACE {

using V = Korvane_Vec4;

constexpr float kP3 = 0.16489087045192719f; // the sinh-like cubic-quintic of the soft clip
constexpr float kP5 = 0.009854679927229881f;
constexpr float kT3 = 0.33333334f; // the tangent series
constexpr float kT5 = 0.13333334f;
constexpr float kE1 = 0.6960656642913818f; // 2^f on [0, 1]
constexpr float kE2 = 0.2244943380355835f;
constexpr float kE3 = 0.07944023609161377f;
// The exponent field takes whole powers only within this range; beyond it 2^x has long reached
// the coefficient's limits (G at its ceiling, or G far below any audible corner).
constexpr float kExp2Limit = 64.0f;
constexpr float kNoise = 0.0001f;   // white noise added at the input keeps the states alive
constexpr float kMaxPitch = 150.0f; // the calibrated lookup's range, 25 segments of 6
constexpr float kSegmentsPerPitch = 1.0f / 6.0f;

// Soft clip to (-1, 1): P(x) / sqrt(1 + P(x)^2), P(x) = x Q(x^2). 1 + P^2 = 1 + t Q(t)^2 (t = x^2)
// is worked out as its own polynomial in t beside P, not after it: the clip's latency bounds the
// ladder, whose step is a chain of five of them.
constexpr float kD2 = 2.0f * kP3; // 1 + t Q(t)^2 = 1 + t + kD2 t^2 + kD3 t^3 + kD4 t^4 + kD5 t^5
constexpr float kD3 = kP3 * kP3 + 2.0f * kP5;
constexpr float kD4 = 2.0f * kP3 * kP5;
constexpr float kD5 = kP5 * kP5;
// The clip's polynomials stay finite below about 1.9e4 (beyond, d overflows first: the clip gives
// 0, then NaN), and the clip is at its limit long before. The step takes its input and resonance
// within bounds at their entry, off the chain, so that the clips inside it, whose inputs the
// states and the clipped stages bound, need no guard of their own.
constexpr float kClipInputLimit = 1.0e4f;
constexpr float kMaxResonance = 64.0f; // 16 times the parameter's range with full modulation
template <class W> inline W sat(W x) {
    const W one = W::splat(1.0f);
    const W t = x * x;
    const W t2 = t * t;
    const W p = x * mulAdd(W::splat(kP5), t2, mulAdd(W::splat(kP3), t, one));
    const W d = mulAdd(t2 * t2, mulAdd(W::splat(kD5), t, W::splat(kD4)),
                       mulAdd(t2, mulAdd(W::splat(kD3), t, W::splat(kD2)), one + t));
    return p * rsqrt(d);
}
inline V tanSeries(V x) {
    const V x2 = x * x;
    return x * (V::splat(1.0f) + x2 * (V::splat(kT3) + V::splat(kT5) * x2));
}
inline V exp2(V x) {
    x = vmin(vmax(x, V::splat(-kExp2Limit)), V::splat(kExp2Limit)); // a NaN becomes the floor
    const V n = roundBelowHalf(x);
    const V f = x - n;
    const V p = V::splat(1.0f) + f * (V::splat(kE1) + f * (V::splat(kE2) + f * V::splat(kE3)));
    return scaleByPowerOfTwo(p, n);
}

// G from the formula: tan(pi f / (2 F fs)) for f = 440 x 2^((c - 69) / 12), the half-angle
// limited to a3 / 2. constants = a0..a3 of the voice.
inline V directCoefficient(V c, const float constants[4]) {
    const V angle = vmin(V::splat(constants[2]) * exp2((c - V::splat(constants[0])) * V::splat(constants[1])),
                         V::splat(constants[3]));
    return tanSeries(V::splat(0.5f) * angle);
}

// The cutoff table's segment trunc(c / 6) of each lane, as its row's offset, into index (one per
// lane), and the fraction returned. A pitch that is not a finite number reads segment 0.
template <class W> inline W segmentOf(W c, std::int32_t* index) {
    const W clamped = vmin(vmax(finiteOrZero(c), W::splat(0.0f)), W::splat(kMaxPitch));
    const W t = clamped * W::splat(kSegmentsPerPitch);
    const W whole = truncate(t);
    truncateToRowOffsets(whole, index);
    return t - whole;
}
template <class W> inline W segmentPolynomial(const W e[4], W u) {
    return ((e[0] * u - e[1]) * u + e[2]) * u + e[3];
}

// G from the cutoff table: its segment of c evaluated at the fraction.
inline V calibratedCoefficient(V c, const float* table) {
    std::int32_t index[4];
    const V u = segmentOf(c, index);
    V e[4];
    gatherRows(table, index, e);
    return segmentPolynomial(e, u);
}
// The same for two voices' cutoffs side by side, each from its own table: each half's bits as
// from calibratedCoefficient.
[[gnu::always_inline]] inline Korvane_Vec4Pair
calibratedCoefficient(Korvane_Vec4Pair c, const float* firstTable, const float* secondTable) {
    std::int32_t index[8];
    const Korvane_Vec4Pair u = segmentOf(c, index);
    Korvane_Vec4Pair e[4];
    gatherRows(firstTable, secondTable, index, e);
    return segmentPolynomial(e, u);
}

// The outputs' scale at a drive: the same bits wherever it is made, so a caller whose drive stands
// makes it once.
template <class W> [[gnu::always_inline]] inline W outputScale(W drive) {
    return rsqrt(vsqrt(drive));
}

// One oversampled step of the four filters with the given coefficient G (drive, resonance per
// lane; the voice supplies input, resonance modulation, noise, v and the states).
// The step is one long chain of clips (input, prediction, four stages) and the next step waits
// on its states; everything that does not depend on the chain is worked out beside it: the
// prediction is a weighted sum of the states, its division a product with a reciprocal, and
// each stage's scaling folded into the weights of the stage before.
// W is the lane type: Korvane_Vec4 for one voice, Korvane_Vec4Pair for two side by side (whose
// chains then share the wait). noise: the noise level at the input, v: the feedback coefficient,
// q: outputScale(drive), s: the states s1..s6, replaced by the step's. SideOutputs false: lp alone
// of the outputs, for steps after which nothing reads the others (h, bp, lp6, lp12, lp18 are off
// the chain, but not free).
template <class W> struct StepOutputs {
    W y[4];
    W lp, h, bp, lp6, lp12, lp18;
};
// How a "Good" step (half the steps of "High") makes its loop's prediction as "High" does: gain,
// the voices' predictionGain, and lanes, 1 in a lane whose voice predictsAsHigh, else 0. Off (a
// "High" step, its arithmetic untouched) unless some lane's voice does.
template <class W> struct PredictionAsHigh {
    bool on = false;
    W gain{}, lanes{};
};
template <class W, bool SideOutputs = true>
[[gnu::always_inline]] inline void stepMath(W G, W drive, W resonance, W input, W resonanceMod, W noise, W v,
                                            const PredictionAsHigh<W>& asHigh, W q, W s[6],
                                            StepOutputs<W>& o) {
    const W one = W::splat(1.0f);
    const W res = vmin(vmax(resonance + resonanceMod, W::splat(0.0f)), W::splat(kMaxResonance));
    const W k = W::splat(4.0f) * res;
    const W g = one / (one + G);
    const W a = vmin(vmax(noise + input * (one + res) * drive, W::splat(-kClipInputLimit)),
                     W::splat(kClipInputLimit));
    const W s1 = s[0], s2 = s[1], s3 = s[2], s4 = s[3], s5 = s[4], s6 = s[5];

    // The loop's output as if the stages were linear after the first clip:
    // y = (v^2 g ((Gg)^3 (G sat(a) + s1) + (Gg)^2 s2 + Gg s3 + s4) - v^2 s5 + v s6) / (1 - (Gg)^4 k v^2).
    const W Gg = G * g;
    const W Gg2 = Gg * Gg;
    const W Gg3 = Gg2 * Gg;
    const W v2 = v * v;
    W r = one / (one - Gg2 * Gg2 * k * v2);
    if (asHigh.on) r = r * asHigh.gain;
    const W rvg = r * v2 * g;
    const W fromStates = rvg * ((Gg3 * s1 + Gg2 * s2) + (Gg * s3 + s4)) + r * (v * s6 - v2 * s5);
    W y = mulAdd(rvg * Gg3 * G, sat(a), fromStates);
    if (asHigh.on) {
        // The prediction takes the last stage's input y3 as unclipped within the step: an error
        // of G g (y3 - sat(y3)) in y4, twice "High"'s at twice its G, so that a loud ring rang
        // louder and sharper. Taken down to "High"'s (its G is G / 2 to the third order): by
        // (G g - G / (2 + G)) = G g / (2 + G), y3 from the states, off the chain.
        const W y3 = g * (s3 + Gg * (s2 + Gg * s1));
        const W weight = asHigh.lanes * Gg / (W::splat(2.0f) + G);
        y = y - weight * (v2 * r) * (y3 - sat(y3));
    }
    // u / 4 = a / 4 - (k / 4) sat(y), scaled by a power of two: exact.
    const W quarter = W::splat(0.25f);
    const W x1 = mulAdd(W::splat(-0.25f) * k, sat(y), quarter * a);

    // The stages clip at four, three, two and one times the unit level: y1 / 3 is computed straight
    // from the clip, beside y1 itself.
    const W c1 = sat(x1);
    const W gs1 = g * s1, gs2 = g * s2, gs3 = g * s3, gs4 = g * s4;
    const W w1 = W::splat(4.0f) * Gg;
    const W third = W::splat(1.0f / 3.0f);
    const W x2 = mulAdd(w1 * third, c1, gs1 * third);
    const W y1 = mulAdd(w1, c1, gs1);
    const W c2 = sat(x2);
    const W half = W::splat(0.5f);
    const W w2 = W::splat(3.0f) * Gg;
    const W x3 = mulAdd(w2 * half, c2, gs2 * half);
    const W y2 = W::splat(2.0f) * x3;
    const W y3 = mulAdd(W::splat(2.0f) * Gg, sat(x3), gs3);
    const W y4 = mulAdd(Gg, sat(y3), gs4);
    const W two = W::splat(2.0f);
    s[0] = two * y1 - s1;
    s[1] = W::splat(4.0f) * x3 - s2; // two * y2 - s2 bit for bit (y2 = 2 x3), without waiting on y2
    s[2] = two * y3 - s3;
    s[3] = two * y4 - s4;
    const W hp1 = (y4 - s5) * v;
    s[4] = two * (y4 - hp1) - s5;
    const W hp2 = (hp1 - s6) * v;
    s[5] = two * (hp1 - hp2) - s6;
    o.y[0] = y1;
    o.y[1] = y2;
    o.y[2] = y3;
    o.y[3] = y4;

    o.lp = q * y4;
    if constexpr (SideOutputs) {
        const W u = W::splat(4.0f) * x1;
        o.h = (one - W::splat(0.25f) * res) * sat(q * (y1 - W::splat(0.5f) * (u + y2)));
        o.bp = q * (y1 - y2);
        o.lp6 = q * y1;
        o.lp12 = q * y2;
        o.lp18 = q * y3;
    }
}

// A step's outputs into the voice. SideOutputs false: the list's entries of h, bp and lp6..lp18
// take stand-ins (the low-passes) and the stage outputs y1..y4 are not kept, to be rewritten by a
// full step before anything reads them.
template <bool SideOutputs = true>
[[gnu::always_inline]] inline void storeOutputs(const StepOutputs<V>& o, V G, Korvane_OscVoice& voice) {
    namespace M = Korvane_ModSource;
    if constexpr (SideOutputs)
        for (int i = 0; i < 4; ++i)
            o.y[i].store(voice.filterY[i]);
    // Filters 1 and 2 and filters 3 and 4 have their outputs side by side in the list.
    static_assert(M::kHighpass1 == M::kLowpass1 + 1 && M::kLowpass2 == M::kLowpass1 + 2 &&
                  M::kHighpass2 == M::kLowpass1 + 3 && M::kBandpass2 == M::kBandpass1 + 1 &&
                  M::kLP6 == M::kBandpass1 + 2);
    float* out = voice.sourceValues;
    if constexpr (!SideOutputs) {
        interleaveLow(o.lp, o.lp).store(out + M::kLowpass1);
        highHalves(o.lp, o.lp).store(out + M::kFilter3LP);
        return; // and the coefficient, read after the chunk alone
    }
    interleaveLow(o.lp, o.h).store(out + M::kLowpass1); // LP1, HP1, LP2, HP2
    lowHalves(o.bp, o.lp6).store(out + M::kBandpass1);  // BP1, BP2, LP6_1, LP6_2
    lowHalves(o.lp12, o.lp18).store(out + M::kLP6 + 2); // LP12_1, LP12_2, LP18_1, LP18_2
    highHalves(o.lp, o.h).store(out + M::kFilter3LP);   // LP3, LP4, HP3, HP4
    storeHighPair(out + M::kFilter3LP + 4, o.bp);       // BP3, BP4
    voice.ladderCoefficient = G.lane(0);
}
// A step's states and outputs into the voice.
template <bool SideOutputs = true>
[[gnu::always_inline]] inline void storeStep(const V s[6], const StepOutputs<V>& o, V G,
                                             Korvane_OscVoice& voice) {
    for (int i = 0; i < 6; ++i)
        s[i].store(voice.filterS[i]);
    storeOutputs<SideOutputs>(o, G, voice);
}

[[gnu::always_inline]] inline V noiseOf(const Korvane_OscVoice& voice) {
    return V::splat(kNoise * voice.sourceValues[Korvane_ModSource::kWhite]);
}

[[gnu::always_inline]] inline PredictionAsHigh<V> predictionAsHighOf(const Korvane_OscVoice& voice) {
    return {voice.predictsAsHigh != 0, V::splat(voice.predictionGain),
            V::splat(voice.predictsAsHigh != 0 ? 1.0f : 0.0f)};
}

// input and resonanceMod: the step's filter input and resonance modulation (the voice keeps them
// as well); passed in registers, not read back from where they were just stored.
// v: the feedback coefficient, q: outputScale(drive), for a caller that keeps them through steps.
template <bool SideOutputs = true>
[[gnu::always_inline]] inline void stepWithCoefficient(V G, V drive, V resonance, V input, V resonanceMod,
                                                       V v, V q, Korvane_OscVoice& voice) {
    V s[6];
    for (int i = 0; i < 6; ++i)
        s[i] = V::load(voice.filterS[i]);
    StepOutputs<V> o;
    stepMath<V, SideOutputs>(G, drive, resonance, input, resonanceMod, noiseOf(voice), v,
                             predictionAsHighOf(voice), q, s, o);
    storeStep<SideOutputs>(s, o, G, voice);
}
template <bool SideOutputs = true>
[[gnu::always_inline]] inline void stepWithCoefficient(V G, V drive, V resonance, V input, V resonanceMod,
                                                       Korvane_OscVoice& voice) {
    stepWithCoefficient<SideOutputs>(G, drive, resonance, input, resonanceMod,
                                     V::splat(voice.feedbackCoefficient), outputScale(drive), voice);
}

// The same step for two voices at once, each with its own coefficient, drive, resonance, input
// and resonance modulation: each voice's states and outputs come out as from its own step.
// SideOutputs as in stepMath, for both voices; afterFirst runs once the first voice's step is
// stored, before the second's is, as the code after a single step would run. stepPairScaled
// takes the outputs' scale of both drives made (outputScale).
using Pair = Korvane_Vec4Pair;

// What two voices' paired steps keep beside the voices through a unit: the filter states side by
// side (back into the voices by storeTo before anything else reads them), the feedback
// coefficients, and drive and resonance for steps whose ramps stand. Not moved between the voices
// and the pair's halves at every step.
struct PairChains {
    Pair s[6];
    Pair v, drive, resonance;
    PredictionAsHigh<Pair> asHigh;
    static Pair drives(const Korvane_OscVoice& first, const Korvane_OscVoice& second) {
        return Pair::of(V::load(first.drive.value), V::load(second.drive.value));
    }
    static Pair resonances(const Korvane_OscVoice& first, const Korvane_OscVoice& second) {
        return Pair::of(V::load(first.resonance.value), V::load(second.resonance.value));
    }
    // f(i) for each state i, every index a constant: an index the compiler does not yet know
    // when it splits the struct into its members kept the states in memory as well as in
    // registers and spill slots.
    template <class F> [[gnu::always_inline]] static void eachState(F f) {
        [&]<int... I>(std::integer_sequence<int, I...>) __attribute__((always_inline)) {
            (f(std::integral_constant<int, I>{}), ...);
        }
        (std::make_integer_sequence<int, 6>{});
    }
    static PairChains of(const Korvane_OscVoice& first, const Korvane_OscVoice& second) {
        PairChains c;
        eachState([&](auto i) { c.s[i] = Pair::of(V::load(first.filterS[i]), V::load(second.filterS[i])); });
        c.v = Pair::of(V::splat(first.feedbackCoefficient), V::splat(second.feedbackCoefficient));
        const PredictionAsHigh<V> a = predictionAsHighOf(first), b = predictionAsHighOf(second);
        c.asHigh = {a.on || b.on, Pair::of(a.gain, b.gain), Pair::of(a.lanes, b.lanes)};
        c.drive = drives(first, second);
        c.resonance = resonances(first, second);
        return c;
    }
    void storeFirst(Korvane_OscVoice& first) const {
        eachState([&](auto i) { s[i].first().store(first.filterS[i]); });
    }
    void storeSecond(Korvane_OscVoice& second) const {
        eachState([&](auto i) { s[i].second().store(second.filterS[i]); });
    }
    void storeTo(Korvane_OscVoice& first, Korvane_OscVoice& second) const {
        storeFirst(first);
        storeSecond(second);
    }
};

// The step of two voices with the states and feedback coefficients of chains (which takes the
// step's states): each voice's outputs come out as from its own step. SideOutputs as in stepMath,
// for both voices; afterFirst runs once the first voice's outputs are stored, before the second's
// are, as the code after a single step would run. scale: outputScale of both drives.
template <bool SideOutputs, class AfterFirst, class AfterSecond>
[[gnu::always_inline]] inline void stepPairKept(Pair G, Pair drive, Pair resonance, Pair input,
                                                Pair resonanceMod, Pair scale, PairChains& chains,
                                                Korvane_OscVoice& first, Korvane_OscVoice& second,
                                                AfterFirst afterFirst, AfterSecond afterSecond) {
    StepOutputs<Pair> o;
    stepMath<Pair, SideOutputs>(G, drive, resonance, input, resonanceMod,
                                Pair::of(noiseOf(first), noiseOf(second)), chains.v, chains.asHigh, scale,
                                chains.s, o);
    namespace M = Korvane_ModSource;
    if constexpr (!SideOutputs) {
        // storeOutputs<false> of both halves, each lane move made once for the pair.
        const Pair low = interleaveLow(o.lp, o.lp), high = highHalves(o.lp, o.lp);
        low.first().store(first.sourceValues + M::kLowpass1);
        high.first().store(first.sourceValues + M::kFilter3LP);
        afterFirst();
        low.second().store(second.sourceValues + M::kLowpass1);
        high.second().store(second.sourceValues + M::kFilter3LP);
        afterSecond();
        return;
    }
    const auto half = [](const StepOutputs<Pair>& p, bool second) {
        const auto pick = [second](Pair x) { return second ? x.second() : x.first(); };
        return StepOutputs<V>{{pick(p.y[0]), pick(p.y[1]), pick(p.y[2]), pick(p.y[3])},
                              pick(p.lp),
                              pick(p.h),
                              pick(p.bp),
                              pick(p.lp6),
                              pick(p.lp12),
                              pick(p.lp18)};
    };
    storeOutputs<true>(half(o, false), G.first(), first);
    afterFirst();
    storeOutputs<true>(half(o, true), G.second(), second);
    afterSecond();
}

// The same step for two voices at once, each with its own coefficient, drive, resonance, input
// and resonance modulation, states and feedback coefficient from the voices: each voice's states
// and outputs come out as from its own step. afterFirst runs once the first voice's step is
// stored, before the second's is. stepPairScaled takes the outputs' scale of both drives made
// (outputScale).
template <bool SideOutputs, class AfterFirst, class AfterSecond>
[[gnu::always_inline]] inline void stepPairScaled(const V G[2], const V drive[2], const V resonance[2],
                                                  const V input[2], const V resonanceMod[2], Pair scale,
                                                  Korvane_OscVoice& first, Korvane_OscVoice& second,
                                                  AfterFirst afterFirst, AfterSecond afterSecond) {
    PairChains chains = PairChains::of(first, second);
    stepPairKept<SideOutputs>(
        Pair::of(G[0], G[1]), Pair::of(drive[0], drive[1]), Pair::of(resonance[0], resonance[1]),
        Pair::of(input[0], input[1]), Pair::of(resonanceMod[0], resonanceMod[1]), scale, chains, first,
        second,
        [&] {
            chains.storeFirst(first);
            afterFirst();
        },
        [&] {
            chains.storeSecond(second);
            afterSecond();
        });
}
template <bool SideOutputs = true, class AfterFirst = void (*)(), class AfterSecond = void (*)()>
[[gnu::always_inline]] inline void stepPairWithCoefficient(
    const V G[2], const V drive[2], const V resonance[2], const V input[2], const V resonanceMod[2],
    Korvane_OscVoice& first, Korvane_OscVoice& second, AfterFirst afterFirst = [] {},
    AfterSecond afterSecond = [] {}) {
    stepPairScaled<SideOutputs>(G, drive, resonance, input, resonanceMod,
                                outputScale(Pair::of(drive[0], drive[1])), first, second, afterFirst,
                                afterSecond);
}

[[gnu::always_inline]] inline void stepDirect(const float drive[4], const float cutoff[4],
                                              const float resonance[4], Korvane_OscVoice& voice) {
    stepWithCoefficient(directCoefficient(V::load(cutoff), voice.cutoffConstants), V::load(drive),
                        V::load(resonance), V::load(voice.filterInput), V::load(voice.resonanceMod), voice);
}

[[gnu::always_inline]] inline void stepCalibrated(const float drive[4], const float cutoff[4],
                                                  const float resonance[4], Korvane_OscVoice& voice,
                                                  const float* table) {
    stepWithCoefficient(calibratedCoefficient(V::load(cutoff), table), V::load(drive), V::load(resonance),
                        V::load(voice.filterInput), V::load(voice.resonanceMod), voice);
}

// The filters' selectors of a block, made safe once per block (an index outside the list reads
// "none"), with the resonance modulation's scale and the FilterLink mode.
struct Selectors {
    std::int32_t input[4], inputB[4];
    std::int32_t fm1[2], fm2[2], resonanceCv[2];
    float resonanceScale[2];
    std::int32_t link;
    Korvane_SourceGather::Shape inputShape, inputBShape;
};
inline std::int32_t safeSelector(std::int32_t selector) {
    return static_cast<std::uint32_t>(selector) < static_cast<std::uint32_t>(Korvane_ModSource::kListSize)
               ? selector
               : 0;
}
inline Selectors selectorsOf(const Korvane_OscParams& block) {
    namespace S = Korvane_OscSelector;
    Selectors sel;
    for (int lane = 0; lane < 4; ++lane) {
        sel.input[lane] = safeSelector(block.selectors[S::kFilterInput + lane]);
        sel.inputB[lane] = safeSelector(block.selectors[S::kFilterInputB + lane]);
    }
    for (int lane = 0; lane < 2; ++lane) {
        sel.fm1[lane] = safeSelector(block.selectors[S::kFilterFreqModSrc1 + lane]);
        sel.fm2[lane] = safeSelector(block.selectors[S::kFilterFreqModSrc2 + lane]);
        sel.resonanceCv[lane] = safeSelector(block.selectors[S::kResCVSrc + lane]);
        sel.resonanceScale[lane] = block.resModDepth[lane] * 0.02f;
    }
    sel.link = block.filterLink;
    sel.inputShape = Korvane_SourceGather::shapeOf(sel.input);
    sel.inputBShape = Korvane_SourceGather::shapeOf(sel.inputB);
    return sel;
}

// The step's coefficient and resonance modulation (the voice keeps the latter, the FM values
// and filter 1's pitch as well), from the FM and resonance sources and FilterLink.
struct FilterStepCoefficient {
    V G, resonanceMod;
};
// The step's cutoff pitches (the coefficient's input) and resonance modulation. keepCopies false: the voice's
// copies are left for a later step to write (nothing reads them within a unit; its last step keeps them).
struct FilterStepCutoff {
    V cutoff, resonanceMod;
};
[[gnu::always_inline]] inline FilterStepCutoff filterStepCutoff(Korvane_OscVoice& voice, const Selectors& sel,
                                                                bool keepCopies = true) {
    const float* values = voice.sourceValues;
    float m1[2], m2[2], resonanceMod[2];
    for (int lane = 0; lane < 2; ++lane) {
        m1[lane] = values[sel.fm1[lane]];
        m2[lane] = values[sel.fm2[lane]];
        resonanceMod[lane] = sel.resonanceScale[lane] * values[sel.resonanceCv[lane]];
    }
    // Filters 1 and 2: c + (depth1 m1 + depth2 m2), the products of both FM inputs in one vector;
    // filters 3 and 4 keep their pitches.
    const V pitch = V::load(voice.cutoffPitch.value);
    const V terms = lowHalves(V::load(voice.filterFmDepth1.value), V::load(voice.filterFmDepth2.value)) *
                    V::set(m1[0], m1[1], m2[0], m2[1]);
    const V modulated = pitch + (terms + highHalves(terms, terms));
    V cutoff = lowHalves(modulated, highHalves(pitch, pitch));
    const V resonanceModulation =
        V::set(resonanceMod[0], resonanceMod[1], voice.resonanceMod[2], voice.resonanceMod[3]);
    if (keepCopies) {
        for (int lane = 0; lane < 2; ++lane) {
            voice.filterFm[0][lane] = m1[lane];
            voice.filterFm[1][lane] = m2[lane];
        }
        resonanceModulation.store(voice.resonanceMod);
        voice.latestFilter1Pitch = cutoff.lane(0);
    }
    if (sel.link == 1 || sel.link == 2) {
        float c[4];
        cutoff.store(c);
        if (sel.link == 1) {
            c[1] += c[0];
        } else {
            const float c1 = c[0], c2 = c[1];
            c[0] = c1 - 0.5f * c2;
            c[1] = c1 + 0.5f * c2;
        }
        cutoff = V::load(c);
    }
    return {cutoff, resonanceModulation};
}
// keepCopies as in filterStepCutoff.
template <bool Calibrated>
[[gnu::always_inline]] inline FilterStepCoefficient
filterStepCoefficient(Korvane_OscVoice& voice, const Selectors& sel, const float* table,
                      bool keepCopies = true) {
    const FilterStepCutoff k = filterStepCutoff(voice, sel, keepCopies);
    const V G = Calibrated ? calibratedCoefficient(k.cutoff, table)
                           : directCoefficient(k.cutoff, voice.cutoffConstants);
    return {G, k.resonanceMod};
}

// Two voices' coefficients side by side from their steps' cutoffs (filterStepCutoff), each
// with its own table (Calibrated) or constants: each half's bits as from filterStepCoefficient.
template <bool Calibrated>
[[gnu::always_inline]] inline Pair pairCoefficient(const FilterStepCutoff& a, const Korvane_OscVoice& first,
                                                   const float* firstTable, const FilterStepCutoff& b,
                                                   const Korvane_OscVoice& second, const float* secondTable) {
    if constexpr (Calibrated)
        return calibratedCoefficient(Pair::of(a.cutoff, b.cutoff), firstTable, secondTable);
    else
        return Pair::of(directCoefficient(a.cutoff, first.cutoffConstants),
                        directCoefficient(b.cutoff, second.cutoffConstants));
}

// The step's filter input (the voice keeps it as well) from the selected sources.
[[gnu::always_inline]] inline V filterStepInput(Korvane_OscVoice& voice, const Selectors& sel) {
    const float* values = voice.sourceValues;
    using Korvane_SourceGather::gather;
    const V input = gather(values, sel.inputB, sel.inputBShape) + gather(values, sel.input, sel.inputShape);
    input.store(voice.filterInput);
    return input;
}

// Whether the coefficient's sources (FM and resonance of filters 1 and 2) are none of those the
// oscillators, small sections and multiples write: then it can be made before those sections in
// the step, and waits on none of them.
inline bool coefficientReadsNoLaterSection(const Selectors& sel) {
    namespace M = Korvane_ModSource;
    const auto early = [](std::int32_t s) {
        return !(s >= M::kOscRaw && s < M::kOsc + 4) && !(s >= M::kMultiple && s < M::kRectifier + 2) &&
               s != M::kQuantiser1 && s != M::kSampleHold1;
    };
    static_assert(M::kOsc == M::kOscRaw + 4 && M::kInverter == M::kMultiple + 4 &&
                  M::kRectifier == M::kInverter + 2);
    bool readsEarly = true;
    for (int lane = 0; lane < 2; ++lane)
        readsEarly =
            readsEarly && early(sel.fm1[lane]) && early(sel.fm2[lane]) && early(sel.resonanceCv[lane]);
    return readsEarly;
}

// The step's coefficient, input and resonance modulation together.
struct FilterStepInputs {
    V G, input, resonanceMod;
};
template <bool Calibrated>
[[gnu::always_inline]] inline FilterStepInputs filterStepInputs(Korvane_OscVoice& voice, const Selectors& sel,
                                                                const float* table) {
    const V input = filterStepInput(voice, sel);
    const FilterStepCoefficient k = filterStepCoefficient<Calibrated>(voice, sel, table);
    return {k.G, input, k.resonanceMod};
}

// The filters' work of one oversampled step after the ramps advanced: inputs, FM and resonance
// modulation of filters 1 and 2, FilterLink, then one ladder step. Calibrated: the coefficient
// from table, the current chunk's block's (cutoffTableOf). Entry "none" of sourceValues is 0.
// SideOutputs as in stepMath.
template <bool Calibrated, bool SideOutputs = true>
[[gnu::always_inline]] inline void filterStep(Korvane_OscVoice& voice, const Selectors& sel,
                                              const float* table) {
    const FilterStepInputs in = filterStepInputs<Calibrated>(voice, sel, table);
    stepWithCoefficient<SideOutputs>(in.G, V::load(voice.drive.value), V::load(voice.resonance.value),
                                     in.input, in.resonanceMod, voice);
}

// The ladder step of a voice whose inputs (filterStepInputs) are made; SideOutputs as in stepMath.
template <bool SideOutputs>
[[gnu::always_inline]] inline void stepFromInputs(const FilterStepInputs& in, Korvane_OscVoice& voice) {
    stepWithCoefficient<SideOutputs>(in.G, V::load(voice.drive.value), V::load(voice.resonance.value),
                                     in.input, in.resonanceMod, voice);
}

// filterStep for two voices (each with its own selectors and table) as one pair of chains.
template <bool Calibrated>
[[gnu::always_inline]] inline void filterStepPair(Korvane_OscVoice& first, const Selectors& firstSel,
                                                  const float* firstTable, Korvane_OscVoice& second,
                                                  const Selectors& secondSel, const float* secondTable) {
    const FilterStepInputs a = filterStepInputs<Calibrated>(first, firstSel, firstTable);
    const FilterStepInputs b = filterStepInputs<Calibrated>(second, secondSel, secondTable);
    const V G[2] = {a.G, b.G};
    const V drive[2] = {V::load(first.drive.value), V::load(second.drive.value)};
    const V resonance[2] = {V::load(first.resonance.value), V::load(second.resonance.value)};
    const V input[2] = {a.input, b.input};
    const V resonanceMod[2] = {a.resonanceMod, b.resonanceMod};
    stepPairWithCoefficient(G, drive, resonance, input, resonanceMod, first, second);
}

// The ladder step of two voices whose inputs (filterStepInputs) are made, each voice's right
// after its own sections' step as in filterStep; after* as in stepPairWithCoefficient, scale
// outputScale of both voices' drives (pairScale).
template <bool SideOutputs, class AfterFirst, class AfterSecond>
[[gnu::always_inline]] inline void
stepPairFromInputs(const FilterStepInputs& a, const FilterStepInputs& b, Pair scale, Korvane_OscVoice& first,
                   Korvane_OscVoice& second, AfterFirst afterFirst, AfterSecond afterSecond) {
    const V G[2] = {a.G, b.G};
    const V drive[2] = {V::load(first.drive.value), V::load(second.drive.value)};
    const V resonance[2] = {V::load(first.resonance.value), V::load(second.resonance.value)};
    const V input[2] = {a.input, b.input};
    const V resonanceMod[2] = {a.resonanceMod, b.resonanceMod};
    stepPairScaled<SideOutputs>(G, drive, resonance, input, resonanceMod, scale, first, second, afterFirst,
                                afterSecond);
}
// stepPairFromInputs with the states, feedback coefficients and, where rampsStand, drive and
// resonance of chains (PairChains::of the voices at the unit's start, storeTo them after it).
// G: both coefficients (those of a and b are not read).
template <bool SideOutputs, class AfterFirst, class AfterSecond>
[[gnu::always_inline]] inline void
stepPairFromInputs(Pair G, const FilterStepInputs& a, const FilterStepInputs& b, Pair scale,
                   PairChains& chains, bool rampsStand, Korvane_OscVoice& first, Korvane_OscVoice& second,
                   AfterFirst afterFirst, AfterSecond afterSecond) {
    const Pair drive = rampsStand ? chains.drive : PairChains::drives(first, second);
    const Pair resonance = rampsStand ? chains.resonance : PairChains::resonances(first, second);
    stepPairKept<SideOutputs>(G, drive, resonance, Pair::of(a.input, b.input),
                              Pair::of(a.resonanceMod, b.resonanceMod), scale, chains, first, second,
                              afterFirst, afterSecond);
}
[[gnu::always_inline]] inline Pair pairScale(const Korvane_OscVoice& first, const Korvane_OscVoice& second) {
    return outputScale(Pair::of(V::load(first.drive.value), V::load(second.drive.value)));
}

template <bool Calibrated> inline void filterStep(Korvane_OscVoice& voice, const Korvane_OscParams& block) {
    filterStep<Calibrated>(voice, selectorsOf(block), cutoffTableOf(block));
}

// Advances the five filter ramps by one oversampled step.
inline void advanceRamps(Korvane_OscVoice& voice) {
    Korvane_Ramp4* ramps[] = {&voice.drive, &voice.cutoffPitch, &voice.resonance, &voice.filterFmDepth1,
                              &voice.filterFmDepth2};
    for (Korvane_Ramp4* r : ramps)
        (V::load(r->value) + V::load(r->step)).store(r->value);
}

// Whether advanceRamps would change a bit of the ramps' values (Korvane_rampsMove).
inline bool rampsMove(const Korvane_OscVoice& voice) {
    return Korvane_rampsMove(
        {&voice.drive, &voice.cutoffPitch, &voice.resonance, &voice.filterFmDepth1, &voice.filterFmDepth2});
}

} // namespace KORVANE_SIMD_NAMESPACE
} // namespace Korvane_Ladder
