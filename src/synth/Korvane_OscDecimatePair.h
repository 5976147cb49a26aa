// The DC blockers and decimating stages of two voices in one eight-lane register set: at 4x both
// stages for the left channels (their right channels silent), at 2x the one stage for both
// channels. The tail of the paired render (Korvane_OscRenderPairBody.h) and of the single one
// (Korvane_OscRenderBody.h, a copy of its voice in the other half). Included by the render
// bodies, under the AVX2 target.
#pragma once

#include "engine/AM_CircuitContext.h"
#include "engine/AM_Polyphase.h"
#include "synth/Korvane_OscParams.h"
#include "synth/Korvane_Vec4.h"

#include <algorithm>
#include <cstdint>
#include <immintrin.h>
#include <utility>

namespace Korvane_OscRenderBody {
inline namespace KORVANE_SIMD_NAMESPACE {

// The 2x stage's output scale: its halving, and the DC blockers' gain brought to that of 4x. The
// blocker (g = 1 - 126 / rate) passes the band at 2 / (1 + g), 0.033 % more at half the rate; 4x
// has g' = (1 + g) / 2, so 2x scales by (1 + g) / (1 + g') / 2 = (1 + g) / (3 + g).
inline float twiceOutputScale(float dcG) {
    return (1.0f + dcG) / (3.0f + dcG);
}

#if KORVANE_VEC4_AVX2_FMA
// The helpers below take and give eight-lane values; GCC warns that their ABI would differ
// without AVX, though they are inlined under the render files' target pragma and never called
// otherwise.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// Both voices' blockers in one eight-lane register set: per half the operations of DcBlockers.
// The last inputs come from the steps themselves (the kept ones before the first step); the last
// outputs, dcOut, are the caller's variable (a member would stay in memory).
struct DcBlockersPair {
    const float *stepsA, *stepsB;
    __m256 firstLast;
    DcBlockersPair() = default;
    DcBlockersPair(const float* a, const float dcA[4], const float* b, const float dcB[4])
        : stepsA(a), stepsB(b),
          firstLast(_mm256_setr_ps(0.0f, 0.0f, dcA[0], dcA[1], 0.0f, 0.0f, dcB[0], dcB[1])) {}
    static __m256 lastOuts(const float dcA[4], const float dcB[4]) {
        return _mm256_setr_ps(dcA[2], dcA[3], 0.0f, 0.0f, dcB[2], dcB[3], 0.0f, 0.0f);
    }
    static __m256 at(const float* a, const float* b, int i) {
        return _mm256_set_m128(_mm_loadu_ps(b + i), _mm_loadu_ps(a + i));
    }
    // dcG: the blockers' coefficient, loaded at each use (held in a register the loop through, it
    // would push dcOut out to memory).
    [[gnu::always_inline]] __m256 next(int i, const float& dcG, __m256& dcOut) const {
        __m256 g;
        asm("vbroadcastss %1, %0" : "=x"(g) : "m"(dcG));
        const __m256 pair = at(stepsA, stepsB, 4 * i);
        // The last step's inputs and this pair's first: lanes 2, 3 of the pair before, lanes 0, 1 of this
        // one.
        const __m256 previous = i == 0 ? _mm256_shuffle_ps(firstLast, pair, _MM_SHUFFLE(1, 0, 3, 2))
                                       : at(stepsA, stepsB, 4 * i - 2);
        const __m256 difference = _mm256_sub_ps(pair, previous);
        const __m256 first = _mm256_fmadd_ps(g, dcOut, difference);
        const __m256 high =
            _mm256_castpd_ps(_mm256_unpackhi_pd(_mm256_castps_pd(difference), _mm256_castps_pd(difference)));
        dcOut = _mm256_fmadd_ps(g, first, high);
        return _mm256_castpd_ps(_mm256_unpacklo_pd(_mm256_castps_pd(first), _mm256_castps_pd(dcOut)));
    }
    // count: the pairs stepped (at least one).
    void keep(int count, __m256 dcOut, float dcA[4], float dcB[4]) const {
        alignas(32) float lastOut[8];
        _mm256_store_ps(lastOut, dcOut);
        const auto keepOne = [&](float dc[4], const float* steps, int at) {
            dc[0] = steps[4 * count - 2];
            dc[1] = steps[4 * count - 1];
            dc[2] = lastOut[at];
            dc[3] = lastOut[at + 1];
        };
        keepOne(dcA, stepsA, 0);
        keepOne(dcB, stepsB, 4);
    }
};

// At 4x, per voice (the first in the low half) the first stage's even and odd branches in lanes
// 0, 2, the second stage's in lanes 1, 3 (the lanes the right channel takes in AM_Polyphase's
// layout; the sections' coefficients are the same for both stages). The second stage steps on
// the even steps of the first and holds its lanes on the odd ones. At 2x (twice) the lanes as
// AM_Polyphase lays them out. Each lane's sections run the same operations on the same values as
// in AM_Polyphase::decimateStage.
//
// Skewed: at iteration t section k runs step t - k, so that each section reads only what the
// iteration before left (its input the section before's newest output, its last input that
// section's output one older). In the step-by-step order every section of a step waits on the one
// before, and the out-of-order window holds too few steps to overlap them.
struct SkewedDecimators {
    static constexpr int kSections = AM_Polyphase::kDecimatorSections;
    static constexpr std::int32_t kLag = 4; // the second stage's step j takes the first's frame j - kLag
    static constexpr int kHighLanes = 0b01010101, kLowLanes = 0b10101010;
    // The iterations before every section's step lies in both stages' runs, and after.
    static constexpr std::int32_t kFirst = 2 * kLag + kSections - 1, kAfter = 2 * kLag + kSections - 1;
    static_assert(kFirst % 2 == 1);
    using Lanes = float[kSections][8];
    template <int K> using C = std::integral_constant<int, K>;

    // Kept from one part of the chunk to the next. Within a part each section's newest output
    // lives in a variable of its own (an array would stay in memory); before[0] the newest input
    // (held lanes keep theirs), before[k] (k >= 1) the output of section k - 1 one step older than
    // the newest, and the coefficients stay in memory: read only by the sections' multiplications
    // and last additions, they would take the registers the chains need.
    struct State {
        __m256 outs[kSections];
        __m256 dcOut;
        DcBlockersPair blockers;
        float dcG;
        float outScale; // at 2x: twiceOutputScale
        float *leftA, *leftB;
        float *rightA, *rightB; // at 2x
        std::int32_t steps;
        alignas(32) Lanes before;
        alignas(32) Lanes a;
        alignas(32) float pairs[AM_CircuitContext::kChunkFrames]
                               [8]; // the first stage's frames, two per second-stage step
    };

    // The lanes that hold at step n: the first stage's outside its steps [0, steps), the second's
    // on odd steps and outside [2 kLag, steps + 2 kLag). Near the start (n known) and near the
    // end (n - steps known; steps is at least 32, even).
    static constexpr int holdNearStart(int n) {
        return (n < 0 ? kHighLanes : 0) | (n % 2 != 0 || n < 2 * kLag ? kLowLanes : 0);
    }
    static constexpr int holdNearEnd(int fromEnd) {
        return (fromEnd >= 0 ? kHighLanes : 0) | (fromEnd % 2 != 0 || fromEnd >= 2 * kLag ? kLowLanes : 0);
    }
    template <int Held> [[gnu::always_inline]] static __m256 keepLanes(__m256 fresh, __m256 old) {
        if constexpr (Held == 0)
            return fresh;
        else if constexpr (Held == 0xff)
            return old;
        else
            return _mm256_blend_ps(fresh, old, Held);
    }

    // The product as allpass's, added to lastIn straight from memory (which also keeps the
    // multiply-add from fusing).
    static __m256 addFrom(__m256 product, const float (&lastIn)[8]) {
        __m256 out;
        asm("vaddps %2, %1, %0" : "=x"(out) : "x"(product), "m"(lastIn));
        return out;
    }
    static __m256 allpassFrom(const float (&c)[8], __m256 in, const float (&lastIn)[8], __m256 lastOut) {
        __m256 product = _mm256_mul_ps(_mm256_load_ps(c), _mm256_sub_ps(in, lastOut));
        return addFrom(product, lastIn);
    }

    // One part's iterations with the sections' outputs in registers: part(step) runs them,
    // step(x, hold) one iteration with x the input of its step t, hold(C<k>, fresh, old) keeping
    // the held lanes of section k's step (k = 0 also for the input); step returns the output of
    // step t - 5 (of each half lane 0 the first stage's frame, lane 1 the second's).
    template <class Part> [[gnu::always_inline]] static void run(State& s, Part part) {
        __m256 out0 = s.outs[0], out1 = s.outs[1], out2 = s.outs[2], out3 = s.outs[3], out4 = s.outs[4],
               out5 = s.outs[5];
        const auto step = [&](__m256 x, auto hold) __attribute__((always_inline)) {
            const __m256 in = hold(C<0>{}, x, _mm256_load_ps(s.before[0]));
            const __m256 fresh0 = allpassFrom(s.a[0], in, s.before[0], out0);
            const __m256 fresh1 = allpassFrom(s.a[1], out0, s.before[1], out1);
            const __m256 fresh2 = allpassFrom(s.a[2], out1, s.before[2], out2);
            const __m256 fresh3 = allpassFrom(s.a[3], out2, s.before[3], out3);
            const __m256 fresh4 = allpassFrom(s.a[4], out3, s.before[4], out4);
            const __m256 fresh5 = allpassFrom(s.a[5], out4, s.before[5], out5);
            _mm256_store_ps(s.before[0], in);
            _mm256_store_ps(s.before[1], out0);
            _mm256_store_ps(s.before[2], out1);
            _mm256_store_ps(s.before[3], out2);
            _mm256_store_ps(s.before[4], out3);
            _mm256_store_ps(s.before[5], out4);
            const __m256 y = _mm256_add_ps(fresh5, _mm256_permute_ps(out5, _MM_SHUFFLE(3, 2, 3, 2)));
            out0 = hold(C<0>{}, fresh0, out0);
            out1 = hold(C<1>{}, fresh1, out1);
            out2 = hold(C<2>{}, fresh2, out2);
            out3 = hold(C<3>{}, fresh3, out3);
            out4 = hold(C<4>{}, fresh4, out4);
            out5 = hold(C<5>{}, fresh5, out5);
            return y;
        };
        part(step);
        s.outs[0] = out0, s.outs[1] = out1, s.outs[2] = out2, s.outs[3] = out3, s.outs[4] = out4,
        s.outs[5] = out5;
    }

    // The first stage's frames of steps n, n + 1 (n even; lane 0 of each half of y0, y1) into the
    // lanes of pairs the second stage reads (1, 3 of each half).
    [[gnu::always_inline]] static void firstStageOut(State& s, std::int32_t n, __m256 y0, __m256 y1) {
        _mm256_store_ps(s.pairs[n / 2], _mm256_shuffle_ps(y0, y1, _MM_SHUFFLE(0, 0, 0, 0)));
    }
    // The second stage's frame of its step j, the chunk's frame j - kLag.
    [[gnu::always_inline]] static void secondStageOut(const State& s, std::int32_t j, __m256 y) {
        y = _mm256_mul_ps(y, _mm256_set1_ps(0.25f));
        const __m128 ya = _mm256_castps256_ps128(y), yb = _mm256_extractf128_ps(y, 1);
        _mm_store_ss(s.leftA + j - kLag, _mm_shuffle_ps(ya, ya, _MM_SHUFFLE(1, 1, 1, 1)));
        _mm_store_ss(s.leftB + j - kLag, _mm_shuffle_ps(yb, yb, _MM_SHUFFLE(1, 1, 1, 1)));
    }
    [[gnu::always_inline]] static __m256 withSecondStageInput(const State& s, std::int32_t t,
                                                              __m256 x) { // t even
        return _mm256_blend_ps(x, _mm256_load_ps(s.pairs[t / 2 - kLag]), kLowLanes);
    }

    // The iterations t < kFirst, unrolled with their held lanes known.
    [[gnu::noinline]] static void start(State& s) {
        run(
            s, [&s](auto step) __attribute__((always_inline)) {
                __m256 even = _mm256_setzero_ps(); // the output of the last even step n
                const auto at = [&]<int T>(C<T>) __attribute__((always_inline)) {
                    __m256 x = s.blockers.next(T, s.dcG, s.dcOut);
                    if constexpr (T % 2 == 0 && T / 2 - kLag >= 0) x = withSecondStageInput(s, T, x);
                    const __m256 y = step(x, []<int K>(C<K>, __m256 fresh, __m256 old) {
                        return keepLanes<holdNearStart(T - K)>(fresh, old);
                    });
                    constexpr std::int32_t n = T - (kSections - 1);
                    static_assert(n < 2 * kLag); // no second-stage output yet
                    // Stored by twos, two iterations before the second stage reads them.
                    if constexpr (n >= 0 && n % 2 == 0) even = y;
                    if constexpr (n >= 0 && n % 2 != 0) firstStageOut(s, n - 1, even, y);
                };
                [&]<int... T>(std::integer_sequence<int, T...>) __attribute__((always_inline)) {
                    (at(C<T>{}), ...);
                }
                (std::make_integer_sequence<int, kFirst>{});
            });
    }
    // The iterations kFirst <= t < steps, where every section's step lies in both runs: only the
    // second stage's odd steps hold. Two a turn, from an odd t: their outputs are the steps n,
    // n + 1 (n even).
    [[gnu::noinline]] static void middle(State& s) {
        __m256 dcOut = s.dcOut;
        run(
            s, [&s, &dcOut ](auto step) __attribute__((always_inline)) {
                const auto holdsOdd = []<int Parity>(C<Parity>) {
                    return []<int K>(C<K>, __m256 fresh, __m256 old) {
                        return keepLanes < K % 2 == Parity ? kLowLanes : 0 > (fresh, old);
                    };
                };
                for (std::int32_t t = kFirst; t + 1 < s.steps; t += 2) {
                    // t odd: the sections k even run odd steps; t + 1 even: the sections k odd do.
                    const __m256 y0 = step(s.blockers.next(t, s.dcG, dcOut), holdsOdd(C<0>{}));
                    const __m256 y1 =
                        step(withSecondStageInput(s, t + 1, s.blockers.next(t + 1, s.dcG, dcOut)),
                             holdsOdd(C<1>{}));
                    const std::int32_t n = t - (kSections - 1);
                    firstStageOut(s, n, y0, y1);
                    secondStageOut(s, n / 2, y0);
                }
            });
        s.dcOut = dcOut;
    }
    // The iterations from the first stage's last step (t = steps - 1) to the end of the second's
    // last (t = steps + 2 kLag - 2 through the last section), t = steps + U.
    [[gnu::noinline]] static void end(State& s) {
        run(
            s, [&s](auto step) __attribute__((always_inline)) {
                __m256 even = _mm256_setzero_ps(); // the output of the last even step n
                const auto at = [&]<int U>(C<U>) __attribute__((always_inline)) {
                    const std::int32_t t = s.steps + U;
                    __m256 x = _mm256_setzero_ps();
                    if constexpr (U < 0) x = s.blockers.next(t, s.dcG, s.dcOut);
                    if constexpr (U % 2 == 0 && U / 2 < kLag) x = withSecondStageInput(s, t, x);
                    const __m256 y = step(x, []<int K>(C<K>, __m256 fresh, __m256 old) {
                        return keepLanes<holdNearEnd(U - K)>(fresh, old);
                    });
                    const std::int32_t n = t - (kSections - 1);
                    // n is even for odd U (steps is even); stored by twos, as in start.
                    if constexpr (U - (kSections - 1) < 0 && U % 2 != 0) even = y;
                    if constexpr (U - (kSections - 1) < 0 && U % 2 == 0) firstStageOut(s, n - 1, even, y);
                    if constexpr (U % 2 != 0) secondStageOut(s, n / 2, y);
                };
                [&]<int... U>(std::integer_sequence<int, U...>) __attribute__((always_inline)) {
                    (at(C<U - 1>{}), ...);
                }
                (std::make_integer_sequence<int, kAfter>{});
            });
    }

    // At 2x: one stage for both channels, all four lanes of each half stepping every step (as
    // AM_Polyphase lays them out), steps = frames; sections hold only before their first step
    // and after their last.
    [[gnu::noinline]] static void twice(State& s) {
        __m256 dcOut = s.dcOut;
        run(
            s, [&s, &dcOut ](auto step) __attribute__((always_inline)) {
                const auto out = [&s](std::int32_t n, __m256 y) {
                    y = _mm256_mul_ps(y, _mm256_set1_ps(s.outScale));
                    const __m128 ya = _mm256_castps256_ps128(y), yb = _mm256_extractf128_ps(y, 1);
                    _mm_store_ss(s.leftA + n, ya);
                    _mm_store_ss(s.rightA + n, _mm_shuffle_ps(ya, ya, _MM_SHUFFLE(1, 1, 1, 1)));
                    _mm_store_ss(s.leftB + n, yb);
                    _mm_store_ss(s.rightB + n, _mm_shuffle_ps(yb, yb, _MM_SHUFFLE(1, 1, 1, 1)));
                };
                const auto first = [&]<int T>(C<T>) __attribute__((always_inline)) {
                    step(s.blockers.next(T, s.dcG, dcOut), []<int K>(C<K>, __m256 fresh, __m256 old) {
                        return keepLanes < (K > T) ? 0xff : 0 > (fresh, old);
                    });
                };
                [&]<int... T>(std::integer_sequence<int, T...>) __attribute__((always_inline)) {
                    (first(C<T>{}), ...);
                }
                (std::make_integer_sequence<int, kSections - 1>{});
                for (std::int32_t t = kSections - 1; t < s.steps; ++t)
                    out(t - (kSections - 1), step(s.blockers.next(t, s.dcG, dcOut),
                                                  [](auto, __m256 fresh, __m256) { return fresh; }));
                // t = steps + U: section k runs step steps + U - k, the last ones for k > U.
                const auto last = [&]<int U>(C<U>) __attribute__((always_inline)) {
                    out(s.steps + U - (kSections - 1),
                        step(_mm256_setzero_ps(), []<int K>(C<K>, __m256 fresh, __m256 old) {
                            return keepLanes < (K <= U) ? 0xff : 0 > (fresh, old);
                        }));
                };
                [&]<int... U>(std::integer_sequence<int, U...>) __attribute__((always_inline)) {
                    (last(C<U>{}), ...);
                }
                (std::make_integer_sequence<int, kSections - 1>{});
            });
        s.dcOut = dcOut;
    }
};

// What blockAndDecimatePair4xLeft reads and leaves of one voice: its oversampled steps, its
// decimators' and blockers' states (dc as in dcBlockAndDecimate) and its left frames.
struct LeftDecimation {
    const float* oversampled;
    AM_Polyphase::DownState& high;
    AM_Polyphase::DownState& low;
    float* dc;
    float* left;
};

// dcBlockAndDecimate at 4x for two voices whose right channels are silent (rightStatesAreZero
// and no right output): both stages for each voice's left channel, frames (16 to
// AM_CircuitContext::kChunkFrames) out to left. The right channels are the caller's.
[[gnu::always_inline]] inline void blockAndDecimatePair4xLeft(std::int32_t frames, float dcG,
                                                              const LeftDecimation& va,
                                                              const LeftDecimation& vb) {
    using D = SkewedDecimators;
    constexpr int kSections = D::kSections;
    D::State s; // filled below, or (pairs) before it is read: not cleared
    s.dcOut = DcBlockersPair::lastOuts(va.dc, vb.dc);
    s.blockers = DcBlockersPair(va.oversampled, va.dc, vb.oversampled, vb.dc);
    s.dcG = dcG;
    s.leftA = va.left;
    s.leftB = vb.left;
    s.steps = 2 * frames;
    for (int k = 0; k < kSections; ++k) {
        const float* c = AM_Polyphase::kDecimatorCoefficients[k];
        _mm256_store_ps(s.a[k], _mm256_setr_ps(c[0], c[0], c[1], c[1], c[0], c[0], c[1], c[1]));
    }
    // Lanes 0, 2 of the two stages' states, interleaved: (high 0, low 0, high 2, low 2).
    const auto lanesOf = [](const LeftDecimation& v, int k) {
        return _mm_blend_ps(_mm_load_ps(v.high.v[k]), _mm_moveldup_ps(_mm_load_ps(v.low.v[k])), 0b1010);
    };
    // Before its first step a section's outputs are its kept state, at every older step too.
    for (int k = 0; k < kSections; ++k) {
        _mm256_store_ps(s.before[k], _mm256_set_m128(lanesOf(vb, k), lanesOf(va, k)));
        s.outs[k] = _mm256_set_m128(lanesOf(vb, k + 1), lanesOf(va, k + 1));
    }
    D::start(s);
    D::middle(s);
    D::end(s);
    // Back into lanes 0, 2 of each stage's state, lanes 1, 3 (the right channel's) as they were.
    const auto storeLanes = [](const LeftDecimation& v, int k, __m128 lanes) {
        _mm_store_ps(v.high.v[k], _mm_blend_ps(lanes, _mm_load_ps(v.high.v[k]), 0b1010));
        _mm_store_ps(v.low.v[k], _mm_blend_ps(_mm_movehdup_ps(lanes), _mm_load_ps(v.low.v[k]), 0b1010));
    };
    for (int k = 0; k <= kSections; ++k) {
        const __m256 lanes = k == 0 ? _mm256_load_ps(s.before[0]) : s.outs[k - 1];
        storeLanes(va, k, _mm256_castps256_ps128(lanes));
        storeLanes(vb, k, _mm256_extractf128_ps(lanes, 1));
    }
    s.blockers.keep(s.steps, s.dcOut, va.dc, vb.dc);
}

// What blockAndDecimatePair2x reads and leaves of one voice: its oversampled steps, its
// decimator's and blockers' states (dc as in dcBlockAndDecimate) and its frames.
struct StereoDecimation {
    const float* oversampled;
    AM_Polyphase::DownState& low;
    float* dc;
    float *left, *right;
};

// dcBlockAndDecimate at 2x for two voices (their states as AM_Polyphase keeps them, all four
// lanes), frames (16 to AM_CircuitContext::kChunkFrames) out to each voice's left and right.
[[gnu::always_inline]] inline void blockAndDecimatePair2x(std::int32_t frames, float dcG,
                                                          const StereoDecimation& va,
                                                          const StereoDecimation& vb) {
    using D = SkewedDecimators;
    constexpr int kSections = D::kSections;
    D::State s; // filled below: not cleared
    s.dcOut = DcBlockersPair::lastOuts(va.dc, vb.dc);
    s.blockers = DcBlockersPair(va.oversampled, va.dc, vb.oversampled, vb.dc);
    s.dcG = dcG;
    s.outScale = twiceOutputScale(dcG);
    s.leftA = va.left;
    s.leftB = vb.left;
    s.rightA = va.right;
    s.rightB = vb.right;
    s.steps = frames;
    for (int k = 0; k < kSections; ++k) {
        const float* c = AM_Polyphase::kDecimatorCoefficients[k];
        _mm256_store_ps(s.a[k], _mm256_setr_ps(c[0], c[0], c[1], c[1], c[0], c[0], c[1], c[1]));
    }
    const auto lanesOf = [&](int k) {
        return _mm256_set_m128(_mm_load_ps(vb.low.v[k]), _mm_load_ps(va.low.v[k]));
    };
    for (int k = 0; k < kSections; ++k) {
        _mm256_store_ps(s.before[k], lanesOf(k));
        s.outs[k] = lanesOf(k + 1);
    }
    D::twice(s);
    for (int k = 0; k <= kSections; ++k) {
        const __m256 lanes = k == 0 ? _mm256_load_ps(s.before[0]) : s.outs[k - 1];
        _mm_store_ps(va.low.v[k], _mm256_castps256_ps128(lanes));
        _mm_store_ps(vb.low.v[k], _mm256_extractf128_ps(lanes, 1));
    }
    s.blockers.keep(s.steps, s.dcOut, va.dc, vb.dc);
}

[[gnu::always_inline]] inline void
dcBlockAndDecimatePair2x(std::int32_t frames, float dcG, Korvane_OscVoice& voiceA, float dcA[4], float* leftA,
                         float* rightA, Korvane_OscVoice& voiceB, float dcB[4], float* leftB, float* rightB) {
    blockAndDecimatePair2x(frames, dcG, {voiceA.oversampled, voiceA.decimatorLow, dcA, leftA, rightA},
                           {voiceB.oversampled, voiceB.decimatorLow, dcB, leftB, rightB});
}

// The same for two voices, +0 to their right channels.
[[gnu::always_inline]] inline void dcBlockAndDecimatePair4xLeft(std::int32_t frames, float dcG,
                                                                Korvane_OscVoice& voiceA, float dcA[4],
                                                                float* leftA, float* rightA,
                                                                Korvane_OscVoice& voiceB, float dcB[4],
                                                                float* leftB, float* rightB) {
    blockAndDecimatePair4xLeft(frames, dcG,
                               {voiceA.oversampled, voiceA.decimatorHigh, voiceA.decimatorLow, dcA, leftA},
                               {voiceB.oversampled, voiceB.decimatorHigh, voiceB.decimatorLow, dcB, leftB});
    std::fill(rightA, rightA + frames, 0.0f);
    std::fill(rightB, rightB + frames, 0.0f);
}

#pragma GCC diagnostic pop
#endif

} // inline namespace KORVANE_SIMD_NAMESPACE
} // namespace Korvane_OscRenderBody
