// One decimating half-band stage (see AM_Polyphase.h) as a template over where its vectors come
// from and where its frames go, for a caller that feeds it from a loop of its own: the voice
// render runs its DC blockers in the same loop, so that their chain and the stage's do not wait on
// each other. Every includer instantiates it with functors of its own, so a file built for other
// instructions keeps its own copy.
#pragma once

#include "engine/AM_Polyphase.h"

#include <xmmintrin.h>

namespace AM_Polyphase {

// n vectors from load(i) (two high-rate frames each); store(i, y) receives the frame of vector i in
// lanes 0, 1, unscaled. load(i) runs before store(i), so a store may write over the input. Each
// section's product is rounded on its own, as on a processor without FMA, in every build.
// The six sections' coefficients per lane, shared by every stage.
struct StageCoefficients {
    __m128 a[kDecimatorSections];
    StageCoefficients() {
        for (int s = 0; s < kDecimatorSections; ++s) {
            const float* c = kDecimatorCoefficients[s];
            a[s] = _mm_setr_ps(c[0], c[0], c[1], c[1]);
        }
    }
};

// One stage's state held in registers while a loop runs.
struct StageRegisters {
    __m128 s0, s1, s2, s3, s4, s5, s6;
    explicit StageRegisters(const DownState& st)
        : s0(_mm_load_ps(st.v[0])), s1(_mm_load_ps(st.v[1])), s2(_mm_load_ps(st.v[2])), s3(_mm_load_ps(st.v[3])),
          s4(_mm_load_ps(st.v[4])), s5(_mm_load_ps(st.v[5])), s6(_mm_load_ps(st.v[6])) {}
    void save(DownState& st) const {
        _mm_store_ps(st.v[0], s0);
        _mm_store_ps(st.v[1], s1);
        _mm_store_ps(st.v[2], s2);
        _mm_store_ps(st.v[3], s3);
        _mm_store_ps(st.v[4], s4);
        _mm_store_ps(st.v[5], s5);
        _mm_store_ps(st.v[6], s6);
    }
    // One vector in, its frame out in lanes 0, 1, unscaled.
    [[gnu::always_inline]] __m128 step(const StageCoefficients& c, __m128 x) {
        // y[n] = a * (x[n] - y[n-1]) + x[n-1].
        const auto allpass = [](__m128 a, __m128 in, __m128 lastIn, __m128 lastOut) {
            __m128 product = _mm_mul_ps(a, _mm_sub_ps(in, lastOut));
            asm("" : "+x"(product)); // no fused multiply-add
            return _mm_add_ps(product, lastIn);
        };
        const __m128 o1 = allpass(c.a[0], x, s0, s1);
        const __m128 o2 = allpass(c.a[1], o1, s1, s2);
        const __m128 o3 = allpass(c.a[2], o2, s2, s3);
        const __m128 o4 = allpass(c.a[3], o3, s3, s4);
        const __m128 o5 = allpass(c.a[4], o4, s4, s5);
        const __m128 o6 = allpass(c.a[5], o5, s5, s6);
        // The even branch of this vector plus the odd branch of the previous one.
        const __m128 y = _mm_add_ps(o6, _mm_movehl_ps(s6, s6));
        s0 = x;
        s1 = o1;
        s2 = o2;
        s3 = o3;
        s4 = o4;
        s5 = o5;
        s6 = o6;
        return y;
    }
};

template <class Load, class Store>
[[gnu::always_inline]] inline void decimateStage(int n, DownState& st, Load load, Store store) {
    const StageCoefficients c;
    StageRegisters r(st);
    for (int i = 0; i < n; ++i) store(i, r.step(c, load(i)));
    r.save(st);
}

// Two stages in one loop, the same values as two decimateStage calls: 2 n vectors from load(i)
// through the higher stage (state high), whose frames pack two to a vector for the lower one
// (state low); store(i, y) receives the lower stage's frame i. The two chains wait on nothing of
// each other's within an iteration: the lower stage takes the vector packed one iteration before.
template <class Load, class Store>
[[gnu::always_inline]] inline void decimateTwoStages(int n, DownState& high, DownState& low, Load load, Store store) {
    if (n <= 0) return;
    const StageCoefficients c;
    StageRegisters h(high), l(low);
    const auto packed = [&](int i) {
        const __m128 first = h.step(c, load(2 * i));
        return _mm_movelh_ps(first, h.step(c, load(2 * i + 1)));
    };
    __m128 pending = packed(0);
    for (int i = 1; i < n; ++i) {
        const __m128 next = packed(i);
        store(i - 1, l.step(c, pending));
        pending = next;
    }
    store(n - 1, l.step(c, pending));
    h.save(high);
    l.save(low);
}

} // namespace AM_Polyphase
