// A float stepped by the same float many times over, each sum rounded as float addition rounds
// it, without the loop where the rounding is known: within one binade every sum moves by the step
// rounded to that binade's spacing, the same each time (a step of exactly half a spacing more than
// a whole number of them rounds by the sum's last bit: the loop, but in a glide, where the ties
// are known).
#pragma once

#include <bit>
#include <cstdint>
#if defined(__SSE2__) || defined(__x86_64__)
#include <emmintrin.h>
#endif

// x after times additions of step (x += step), bit for bit.
float AM_addRepeated(float x, float step, std::int32_t times);
// x gliding toward target in times equal steps, as AM_addRepeated(x, (target - x) * (1.0f / times),
// times) rounds it, bit for bit: in a few integer steps where x and target are positive and share
// a binade and times is a power of two (a step is then a whole number of spacings over times).
// Inline: a delay's taps at rest glide so every chunk.
inline float AM_glideRepeated(float x, float target, std::int32_t times) {
    const auto bx = std::bit_cast<std::int32_t>(x), bt = std::bit_cast<std::int32_t>(target);
    const std::int32_t e = bx >> 23; // the biased exponent; with the sign bit set, negative
    if (times > 0 && (times & (times - 1)) == 0) {
        const int shift = std::countr_zero(static_cast<std::uint32_t>(times));
        // Same binade, both positive, below 2^23 steps, and a step of one spacing over times still
        // normal: target - x is then d spacings exactly, and each add moves x by d / times
        // spacings rounded to the nearest whole one (a tie, half a spacing more, to the even one).
        if (shift < 23 && e == (bt >> 23) && e >= 24 + shift && e < 255) {
            const std::int32_t d = bt - bx, size = d < 0 ? -d : d;
            const std::int32_t part = size & (times - 1), half = times >> 1, mantissa = bx & 0x7FFFFF;
            std::int64_t end = 0;
            if (times == 1 || part != half) {
                const std::int32_t moved = (size >> shift) + (part > half ? 1 : 0);
                end = std::int64_t{mantissa} + std::int64_t{times} * (d < 0 ? -moved : moved);
            } else {
                // A tie: every sum lies half a spacing between two and rounds to the even one. The
                // first reaches an even last bit, from which each moves by the even one of whole
                // and whole + 1 spacings.
                const std::int32_t whole = size >> shift, even = whole + (whole & 1);
                const std::int32_t near = d < 0 ? mantissa - whole : mantissa + whole;
                const std::int32_t first = near + (d < 0 ? -(near & 1) : (near & 1));
                end = std::int64_t{first} + std::int64_t{times - 1} * (d < 0 ? -even : even);
            }
            // As AM_addRepeated: x and the end a spacing inside the binade at least.
            if (mantissa >= 1 && end >= 1 && end <= 0x7FFFFF)
                return std::bit_cast<float>((e << 23) | static_cast<std::int32_t>(end));
        }
    }
    return AM_addRepeated(x, (target - x) * (1.0f / static_cast<float>(times)), times);
}

// AM_glideRepeated3's lanes one by one (where any of them leaves the integer steps).
void AM_glideRepeatedEach(float x[3], const float target[3], std::int32_t times);

// Three glides of one count, each as AM_glideRepeated rounds it, made again and again (a delay's
// three taps at rest glide so every chunk): the count's constants once, the integer steps in the
// lanes of one register where all three take them, the values kept there between glides.
class AM_GlideRepeated3 {
public:
#if defined(__SSE2__) || defined(__x86_64__)
    using Lanes = __m128; // lanes 0..2, lane 3 a copy of lane 2
    static Lanes lanes(float a, float b, float c) {
        return _mm_setr_ps(a, b, c, c);
    }
    static void store(Lanes x, float out[3]) {
        alignas(16) float all[4];
        _mm_store_ps(all, x);
        out[0] = all[0];
        out[1] = all[1];
        out[2] = all[2];
    }
#else
    struct Lanes {
        float v[3];
    };
    static Lanes lanes(float a, float b, float c) {
        return {{a, b, c}};
    }
    static void store(Lanes x, float out[3]) {
        out[0] = x.v[0];
        out[1] = x.v[1];
        out[2] = x.v[2];
    }
#endif

    explicit AM_GlideRepeated3(std::int32_t times_)
        : times(times_), steps(times_ > 0 && (times_ & (times_ - 1)) == 0 && times_ < (1 << 23)) {
#if defined(__SSE2__) || defined(__x86_64__)
        const int shift = steps ? std::countr_zero(static_cast<std::uint32_t>(times)) : 0;
        count = _mm_cvtsi32_si128(shift);
        partMask = _mm_set1_epi32(times - 1);
        half = _mm_set1_epi32(times >> 1);
        lowest = _mm_set1_epi32(23 + shift);
#endif
    }

    // Each lane of x toward target's.
    Lanes operator()(Lanes x, Lanes target) const {
#if defined(__SSE2__) || defined(__x86_64__)
        if (steps) {
            // AM_glideRepeated's steps and tests, lane by lane.
            const __m128i bx = _mm_castps_si128(x), bt = _mm_castps_si128(target);
            const __m128i e = _mm_srai_epi32(bx, 23);
            const __m128i d = _mm_sub_epi32(bt, bx), sign = _mm_srai_epi32(d, 31);
            const __m128i size = _mm_sub_epi32(_mm_xor_si128(d, sign), sign);
            const __m128i part = _mm_and_si128(size, partMask);
            const __m128i moved = _mm_sub_epi32(_mm_srl_epi32(size, count), _mm_cmpgt_epi32(part, half));
            const __m128i mantissa = _mm_and_si128(bx, _mm_set1_epi32(0x7FFFFF));
            const __m128i end = _mm_add_epi32(
                mantissa, _mm_sll_epi32(_mm_sub_epi32(_mm_xor_si128(moved, sign), sign), count));
            const __m128i zero = _mm_setzero_si128();
            __m128i ok =
                _mm_and_si128(_mm_cmpeq_epi32(e, _mm_srai_epi32(bt, 23)), _mm_cmpgt_epi32(e, lowest));
            ok = _mm_and_si128(ok, _mm_cmpgt_epi32(_mm_set1_epi32(255), e));
            if (times != 1) ok = _mm_andnot_si128(_mm_cmpeq_epi32(part, half), ok);
            ok =
                _mm_and_si128(ok, _mm_and_si128(_mm_cmpgt_epi32(mantissa, zero), _mm_cmpgt_epi32(end, zero)));
            ok = _mm_and_si128(ok, _mm_cmpgt_epi32(_mm_set1_epi32(0x800000), end));
            if ((_mm_movemask_ps(_mm_castsi128_ps(ok)) & 7) == 7)
                return _mm_castsi128_ps(_mm_or_si128(_mm_slli_epi32(e, 23), end));
        }
#endif
        float each[3], targets[3];
        store(x, each);
        store(target, targets);
        AM_glideRepeatedEach(each, targets, times);
        return lanes(each[0], each[1], each[2]);
    }

    void operator()(float x[3], const float target[3]) const {
        store((*this)(lanes(x[0], x[1], x[2]), lanes(target[0], target[1], target[2])), x);
    }

private:
    std::int32_t times;
    bool steps; // a power of two below 2^23: the integer steps may serve
#if defined(__SSE2__) || defined(__x86_64__)
    __m128i count, partMask, half, lowest;
#endif
};

// Three glides of one count at once, each as AM_glideRepeated rounds it.
inline void AM_glideRepeated3(float x[3], const float target[3], std::int32_t times) {
    AM_GlideRepeated3{times}(x, target);
}
