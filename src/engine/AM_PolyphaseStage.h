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
template <class Load, class Store>
[[gnu::always_inline]] inline void decimateStage(int n, DownState& st, Load load, Store store) {
    const auto coefficients = [](int section) {
        const float* c = kDecimatorCoefficients[section];
        return _mm_setr_ps(c[0], c[0], c[1], c[1]);
    };
    // y[n] = a * (x[n] - y[n-1]) + x[n-1].
    const auto allpass = [](__m128 a, __m128 x, __m128 lastIn, __m128 lastOut) {
        __m128 product = _mm_mul_ps(a, _mm_sub_ps(x, lastOut));
        asm("" : "+x"(product)); // no fused multiply-add
        return _mm_add_ps(product, lastIn);
    };
    const __m128 a1 = coefficients(0), a2 = coefficients(1), a3 = coefficients(2);
    const __m128 a4 = coefficients(3), a5 = coefficients(4), a6 = coefficients(5);
    __m128 s0 = _mm_load_ps(st.v[0]), s1 = _mm_load_ps(st.v[1]), s2 = _mm_load_ps(st.v[2]);
    __m128 s3 = _mm_load_ps(st.v[3]), s4 = _mm_load_ps(st.v[4]), s5 = _mm_load_ps(st.v[5]);
    __m128 s6 = _mm_load_ps(st.v[6]);
    for (int i = 0; i < n; ++i) {
        const __m128 x = load(i);
        const __m128 o1 = allpass(a1, x, s0, s1);
        const __m128 o2 = allpass(a2, o1, s1, s2);
        const __m128 o3 = allpass(a3, o2, s2, s3);
        const __m128 o4 = allpass(a4, o3, s3, s4);
        const __m128 o5 = allpass(a5, o4, s4, s5);
        const __m128 o6 = allpass(a6, o5, s5, s6);
        // The even branch of this vector plus the odd branch of the previous one.
        const __m128 y = _mm_add_ps(o6, _mm_movehl_ps(s6, s6));
        s0 = x;
        s1 = o1;
        s2 = o2;
        s3 = o3;
        s4 = o4;
        s5 = o5;
        s6 = o6;
        store(i, y);
    }
    _mm_store_ps(st.v[0], s0);
    _mm_store_ps(st.v[1], s1);
    _mm_store_ps(st.v[2], s2);
    _mm_store_ps(st.v[3], s3);
    _mm_store_ps(st.v[4], s4);
    _mm_store_ps(st.v[5], s5);
    _mm_store_ps(st.v[6], s6);
}

} // namespace AM_Polyphase
