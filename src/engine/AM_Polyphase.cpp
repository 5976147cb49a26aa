// The interpolating and decimating half-band stages on SSE vectors, and their cascades.
#include "engine/AM_Polyphase.h"
#include "engine/AM_PolyphaseStage.h"

#include <cassert>
#include <cstdint>
#include <cstring>
#include <xmmintrin.h>

namespace AM_Polyphase {

// Two sections per branch for interpolation, six for decimation, which needs the deeper stopband.
const float kInterpolatorCoefficients[kInterpolatorSections][2] = {
    {0.120732121f, 0.390362173f},
    {0.663202047f, 0.890786827f},
};
const float kDecimatorCoefficients[kDecimatorSections][2] = {
    {0.0366815031f, 0.136547625f}, {0.274631768f, 0.423138618f}, {0.561098993f, 0.677540064f},
    {0.769741833f, 0.839889646f},  {0.89226079f, 0.931541979f},  {0.962094545f, 0.987816393f},
};

namespace {

inline __m128 laneCoefficients(const float (&c)[2]) {
    return _mm_setr_ps(c[0], c[0], c[1], c[1]);
}

inline __m128 allpass(__m128 a, __m128 x, __m128 lastIn, __m128 lastOut) {
    return _mm_add_ps(_mm_mul_ps(a, _mm_sub_ps(x, lastOut)), lastIn);
}

// One interpolating stage: n input frames from load(i) (already spread to L R L R), n vectors
// (2n frames) to out. load(i) is called before vector i is stored, so the input may lie in the
// upper half of out.
template <class Load> inline void interpolate(float* out, int n, UpState& st, Load load) {
    const __m128 a1 = laneCoefficients(kInterpolatorCoefficients[0]);
    const __m128 a2 = laneCoefficients(kInterpolatorCoefficients[1]);
    __m128 s0 = _mm_load_ps(st.v[0]);
    __m128 s1 = _mm_load_ps(st.v[1]);
    __m128 s2 = _mm_load_ps(st.v[2]);
    for (int i = 0; i < n; ++i) {
        const __m128 x = load(i);
        const __m128 o1 = allpass(a1, x, s0, s1);
        const __m128 o2 = allpass(a2, o1, s1, s2);
        s0 = x;
        s1 = o1;
        s2 = o2;
        _mm_storeu_ps(out + 4 * i, o2);
    }
    _mm_store_ps(st.v[0], s0);
    _mm_store_ps(st.v[1], s1);
    _mm_store_ps(st.v[2], s2);
}

// One decimating stage over n vectors from in (AM_PolyphaseStage.h).
template <class Store> inline void decimate(const float* in, int n, DownState& st, Store store) {
    decimateStage(
        n, st, [in](int i) { return _mm_loadu_ps(in + 4 * i); }, store);
}

inline auto planarFrames(const float* left, const float* right) {
    return [left, right](int i) { return _mm_setr_ps(left[i], right[i], left[i], right[i]); };
}

inline auto interleavedFrames(const float* frames) {
    return [frames](int i) {
        const __m128 f = _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(frames + 2 * i));
        return _mm_movelh_ps(f, f);
    };
}

// Lanes 0, 1 packed as consecutive frames: two decimated vectors make the next stage's one vector.
inline auto packedFrames(float* out) {
    return [out](int i, __m128 y) { _mm_storel_pi(reinterpret_cast<__m64*>(out + 2 * i), y); };
}

inline auto planarOutput(float* left, float* right, float scale) {
    const __m128 s = _mm_set1_ps(scale);
    return [left, right, s](int i, __m128 y) {
        y = _mm_mul_ps(y, s);
        _mm_store_ss(left + i, y);
        _mm_store_ss(right + i, _mm_shuffle_ps(y, y, _MM_SHUFFLE(1, 1, 1, 1)));
    };
}

} // namespace

void upsample2x(float* work, const float* left, const float* right, int count, UpState& state) {
    if (count <= 0) return;
    interpolate(work, count, state, planarFrames(left, right));
}

void upsample4x(float* work, const float* left, const float* right, int count, UpState& state1,
                UpState& state2) {
    if (count <= 0) return;
    float* mid = work + 4 * count; // 2 x count frames in the upper half
    interpolate(mid, count, state1, planarFrames(left, right));
    interpolate(work, 2 * count, state2, interleavedFrames(mid));
}

void upsample8x(float* work, const float* left, const float* right, int count, UpState& state1,
                UpState& state2, UpState& state3) {
    if (count <= 0) return;
    float* x2 = work + 12 * count; // 2 x count frames in the top quarter
    float* x4 = work + 8 * count;  // 4 x count frames in the upper half
    interpolate(x2, count, state1, planarFrames(left, right));
    interpolate(x4, 2 * count, state2, interleavedFrames(x2));
    interpolate(work, 4 * count, state3, interleavedFrames(x4));
}

void upsample2xInPlace(float* buffer, int count, UpState& state) {
    if (count <= 0) return;
    // Move the frames to the upper half, where the stage reads each one before its output reaches it.
    float* frames = buffer + 2 * count;
    std::memmove(frames, buffer, sizeof(float) * 2 * static_cast<size_t>(count));
    interpolate(buffer, count, state, interleavedFrames(frames));
}

void halfbandDecimate(float* vectors, int vectorCount, DownState& state) {
    if (vectorCount <= 0) return;
    decimate(vectors, vectorCount, state, [vectors](int i, __m128 y) { _mm_storeu_ps(vectors + 4 * i, y); });
}

void downsample2x(float* left, float* right, float* work, int count, DownState& state) {
    // Aligned buffers are the contract; the loads are unaligned ones, so a release build still
    // renders a misaligned buffer correctly instead of failing on the audio thread.
    assert((reinterpret_cast<std::uintptr_t>(work) & 15u) == 0 && "bad memory alignment");
    if (count <= 0) return;
    decimate(work, count, state, planarOutput(left, right, 0.5f));
}

void decimateToPlanar(float* left, float* right, const float* work, int count, DownState& state,
                      float scale) {
    if (count <= 0) return;
    decimate(work, count, state, planarOutput(left, right, scale));
}

void downsample4x(float* left, float* right, float* work, int count, DownState& stateLow,
                  DownState& stateHigh) {
    if (count <= 0) return;
    decimate(work, 2 * count, stateHigh, packedFrames(work));
    decimateToPlanar(left, right, work, count, stateLow, 0.25f);
}

void downsample8x(float* left, float* right, float* work, int count, DownState& stateLow,
                  DownState& stateMiddle, DownState& stateHigh) {
    if (count <= 0) return;
    decimate(work, 4 * count, stateHigh, packedFrames(work));
    decimate(work, 2 * count, stateMiddle, packedFrames(work));
    decimate(work, count, stateLow, planarOutput(left, right, 0.125f));
}

} // namespace AM_Polyphase
