// The block kernels with AVX2, by a target attribute on each function (no file-wide option, so a
// unity batch may take the file in): the same loops as the baseline build, eight frames at a time.
// No FMA: a fused multiply-add would round the mono sum differently.
#include "engine/AM_BlockKernelsAvx2.h"

#include "engine/AM_BlockKernelBodies.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Provides the AVX2 twins of the block kernels. The output writers reuse the shared loop bodies,
// inlined into functions that carry the AVX2 target, while the clears, copies, zero tests and
// meters are written with intrinsics and finish their tails in smaller steps. The meter code packs
// two sets of four lanes into one register, either two segments of a channel or the same segment
// of two channels, and keeps the baseline's operations and order so that the bits agree. On other
// processors the macro is 0 and plain loops remain.
#define AM_BLOCK_AVX2 1
// The attribute permits AVX2 instructions in the marked function alone. Nothing in these functions
// tests the processor, so callers must have established AVX2 support before entering one.
#define AM_AVX2_TARGET __attribute__((target("avx2")))
#else
#define AM_BLOCK_AVX2 0
#define AM_AVX2_TARGET
#endif

namespace AM_BlockKernelsAvx2 {

// Tells only whether the intrinsics were compiled in; whether the processor can run them is a
// separate question for the caller.
bool built() {
    return AM_BLOCK_AVX2 != 0;
}

AM_AVX2_TARGET void writeStereo(float* w0, float* w1, float gain, float* toL, float* toR, std::int32_t count,
                                std::uint32_t& bitsL, std::uint32_t& bitsR) {
    // The body is always inlined, so it is compiled with this function's target and can be
    // vectorised eight frames wide. A call out of line would run it with the baseline instruction
    // set.
    AM_BlockKernelBodies::writeStereo(w0, w1, AM_BlockKernelBodies::SteadyGain{gain}, toL, toR, count, bitsL,
                                      bitsR);
}

AM_AVX2_TARGET void writeStereoRamp(float* w0, float* w1, const float* gains, float* toL, float* toR,
                                    std::int32_t count, std::uint32_t& bitsL, std::uint32_t& bitsR) {
    AM_BlockKernelBodies::writeStereo(w0, w1, AM_BlockKernelBodies::RampGains{gains}, toL, toR, count, bitsL,
                                      bitsR);
}

AM_AVX2_TARGET void writeMono(float* w0, float* w1, float gain, float* to, std::int32_t count,
                              std::uint32_t& bits) {
    AM_BlockKernelBodies::writeMono(w0, w1, AM_BlockKernelBodies::SteadyGain{gain}, to, count, bits);
}

AM_AVX2_TARGET void writeMonoRamp(float* w0, float* w1, const float* gains, float* to, std::int32_t count,
                                  std::uint32_t& bits) {
    AM_BlockKernelBodies::writeMono(w0, w1, AM_BlockKernelBodies::RampGains{gains}, to, count, bits);
}

AM_AVX2_TARGET AM_NO_MEMSET_PATTERN void clear(float* to, std::int32_t count) {
    // The index k carries through the shrinking steps, each taking up where the last stopped: a
    // count of 110 goes as 64, 32, 8, 4 and then two single floats.
    std::int32_t k = 0;
#if AM_BLOCK_AVX2
    const __m256 zero = _mm256_setzero_ps();
    // A whole work row a step: the clears of several rows at once are the long ones.
    for (; k + 64 <= count; k += 64) {
        // Written out: the compiler keeps a loop of single stores here, three more steps each.
        _mm256_storeu_ps(to + k, zero);
        _mm256_storeu_ps(to + k + 8, zero);
        _mm256_storeu_ps(to + k + 16, zero);
        _mm256_storeu_ps(to + k + 24, zero);
        _mm256_storeu_ps(to + k + 32, zero);
        _mm256_storeu_ps(to + k + 40, zero);
        _mm256_storeu_ps(to + k + 48, zero);
        _mm256_storeu_ps(to + k + 56, zero);
    }
    for (; k + 32 <= count; k += 32) {
        _mm256_storeu_ps(to + k, zero);
        _mm256_storeu_ps(to + k + 8, zero);
        _mm256_storeu_ps(to + k + 16, zero);
        _mm256_storeu_ps(to + k + 24, zero);
    }
    for (; k + 8 <= count; k += 8)
        _mm256_storeu_ps(to + k, zero);
    // Fewer than 8 floats are left at this point, so at most one group of 4 fits and no loop is
    // needed.
    if (k + 4 <= count) {
        _mm_storeu_ps(to + k, _mm256_castps256_ps128(zero));
        k += 4;
    }
#endif
    for (; k < count; ++k)
        to[k] = 0.0f;
}

AM_AVX2_TARGET AM_NO_MEMSET_PATTERN void clearUnlessZero(float* to, std::int32_t count) {
    std::int32_t k = 0;
#if AM_BLOCK_AVX2
    constexpr std::int32_t kRow = AM_BlockKernels::kRowFloats;
    for (; k + kRow <= count; k += kRow) {
        const float* r = to + k;
        // The 64 floats of the row are or-ed into one register as raw bits, so a single set bit
        // anywhere, a lone sign bit included, survives to the test.
        const __m256 a = _mm256_or_ps(_mm256_or_ps(_mm256_loadu_ps(r), _mm256_loadu_ps(r + 8)),
                                      _mm256_or_ps(_mm256_loadu_ps(r + 16), _mm256_loadu_ps(r + 24)));
        const __m256 b = _mm256_or_ps(_mm256_or_ps(_mm256_loadu_ps(r + 32), _mm256_loadu_ps(r + 40)),
                                      _mm256_or_ps(_mm256_loadu_ps(r + 48), _mm256_loadu_ps(r + 56)));
        const __m256i bits = _mm256_castps_si256(_mm256_or_ps(a, b));
        // testz yields 1 when the and of its operands is all zero; with bits given twice, that
        // means the row is already +0 throughout and needs no store.
        if (!_mm256_testz_si256(bits, bits)) clear(to + k, kRow);
    }
#endif
    // Clears the tail of fewer than 64 floats without testing it. Without the AVX2 block k is
    // still 0, and this call clears the whole range.
    clear(to + k, count - k);
}

// True when no value in either row has a bit in common with mask. 0x7FFFFFFF ignores the sign, so
// -0 passes; 0xFFFFFFFF lets only +0 through. A count of 0 gives true.
AM_AVX2_TARGET bool noBits(const float* x, const float* y, std::int32_t count, std::uint32_t mask) {
    std::int32_t k = 0;
#if AM_BLOCK_AVX2
    const __m256i lanes = _mm256_set1_epi32(static_cast<int>(mask));
    // 32 frames of both rows a test, so a signal ends the scan early.
    for (; k + 32 <= count; k += 32) {
        const __m256 a = _mm256_or_ps(_mm256_or_ps(_mm256_loadu_ps(x + k), _mm256_loadu_ps(x + k + 8)),
                                      _mm256_or_ps(_mm256_loadu_ps(x + k + 16), _mm256_loadu_ps(x + k + 24)));
        const __m256 b = _mm256_or_ps(_mm256_or_ps(_mm256_loadu_ps(y + k), _mm256_loadu_ps(y + k + 8)),
                                      _mm256_or_ps(_mm256_loadu_ps(y + k + 16), _mm256_loadu_ps(y + k + 24)));
        // testz applies the mask itself by and-ing the gathered bits with lanes, so bits outside
        // the mask cannot end the scan.
        if (!_mm256_testz_si256(_mm256_castps_si256(_mm256_or_ps(a, b)), lanes)) return false;
    }
#endif
    std::uint32_t bits = 0;
    // Up to 31 frames remain here, gathered without an early exit and masked once at the end.
    for (; k < count; ++k) {
        std::uint32_t p, q;
        std::memcpy(&p, x + k, 4);
        std::memcpy(&q, y + k, 4);
        bits |= p | q;
    }
    return (bits & mask) == 0;
}

AM_AVX2_TARGET AM_NO_MEMSET_PATTERN void copy(float* to, const float* from, std::int32_t count) {
    std::int32_t k = 0;
#if AM_BLOCK_AVX2
    // Steps of 16, 8, 4 and 1 keep reads and writes within count: 30 floats go as 16, 8, 4 and two
    // singles. Both loads come before the stores, which is not enough to make overlapping rows
    // work.
    for (; k + 16 <= count; k += 16) {
        const __m256 a = _mm256_loadu_ps(from + k), b = _mm256_loadu_ps(from + k + 8);
        _mm256_storeu_ps(to + k, a);
        _mm256_storeu_ps(to + k + 8, b);
    }
    for (; k + 8 <= count; k += 8)
        _mm256_storeu_ps(to + k, _mm256_loadu_ps(from + k));
    if (k + 4 <= count) {
        _mm_storeu_ps(to + k, _mm_loadu_ps(from + k));
        k += 4;
    }
#endif
    for (; k < count; ++k)
        to[k] = from[k];
}

#if AM_BLOCK_AVX2
namespace {
// Segments s and s + 1 side by side: the four lanes of s low, those of s + 1 high.
AM_AVX2_TARGET inline __m256 loadPair(const float* low, const float* high) {
    // The cast leaves the upper half undefined, and the insert then fills it with the four floats
    // at high.
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)), _mm_loadu_ps(high), 1);
}
AM_AVX2_TARGET inline void storePair(float* low, float* high, __m256 v) {
    _mm_storeu_ps(low, _mm256_castps256_ps128(v));
    _mm_storeu_ps(high, _mm256_extractf128_ps(v, 1));
}
// One group of four frames of both channels into a segment's running peak p and sum of squares q.
AM_AVX2_TARGET inline void meterStep(__m256& p, __m256& q, const float* low, const float* high) {
    __m256 v = loadPair(low, high);
    // finite(v): zero where the exponent bits are all set.
    const __m256i exponent = _mm256_set1_epi32(0x7F800000);
    // Infinity and NaN both have all eight exponent bits set, so the comparison marks exactly
    // those lanes and andnot turns them into +0. Otherwise one bad sample would spoil the sum of
    // squares for the rest of the scan.
    const __m256i bits = _mm256_castps_si256(v);
    v = _mm256_andnot_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(_mm256_and_si256(bits, exponent), exponent)),
                         v);
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    // max_ps returns its second operand when the two are equal, so the decayed peak stands second
    // to match std::max, which keeps its first argument on a tie.
    p = _mm256_max_ps(_mm256_and_ps(v, magnitude), _mm256_mul_ps(p, _mm256_set1_ps(0.997f)));
    q = _mm256_add_ps(q, _mm256_mul_ps(v, v));
}
} // namespace
#endif

AM_AVX2_TARGET void meterSegments(const float* x, std::int32_t length, float firstPeak,
                                  float (&lane)[AM_BlockKernels::kMeterSegments][4],
                                  float (&squares)[AM_BlockKernels::kMeterSegments][4]) {
#if AM_BLOCK_AVX2
    // Six segments make three registers, each holding segment 2p in its low half and 2p + 1 in its
    // high half.
    constexpr int kPairs = AM_BlockKernels::kMeterSegments / 2;
    const __m256 decay = _mm256_set1_ps(0.997f);
    const __m256i exponent = _mm256_set1_epi32(0x7F800000);
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    __m256 peak[kPairs], sum[kPairs];
    const float* row[2 * kPairs];
    for (int p = 0; p < kPairs; ++p) {
        // setr lists lanes from the lowest up, so firstPeak reaches segment 0 alone; segment 1
        // shares the register but starts from 0 like the others.
        peak[p] = p == 0 ? _mm256_setr_ps(firstPeak, firstPeak, firstPeak, firstPeak, 0.0f, 0.0f, 0.0f, 0.0f)
                         : _mm256_setzero_ps();
        sum[p] = _mm256_setzero_ps();
        // Four floats make a group, so with a length of 5 the six segments start at floats 0, 20,
        // 40, 60, 80 and 100.
        row[2 * p] = x + 4 * (2 * p) * length;
        row[2 * p + 1] = x + 4 * (2 * p + 1) * length;
    }
    // A peak depends on the one a group earlier, so groups within a segment must go in order. The
    // segments do not depend on each other and advance together, one group each per round.
    for (std::int32_t g = 0; g < length; ++g)
        for (int p = 0; p < kPairs; ++p) {
            __m256 v = loadPair(row[2 * p] + 4 * g, row[2 * p + 1] + 4 * g);
            // finite(v): zero where the exponent bits are all set.
            const __m256i bits = _mm256_castps_si256(v);
            const __m256i nonFinite = _mm256_cmpeq_epi32(_mm256_and_si256(bits, exponent), exponent);
            v = _mm256_andnot_ps(_mm256_castsi256_ps(nonFinite), v);
            // std::max(peak * 0.997, |v|) keeps its first operand unless the second is greater.
            peak[p] = _mm256_max_ps(_mm256_and_ps(v, magnitude), _mm256_mul_ps(peak[p], decay));
            sum[p] = _mm256_add_ps(sum[p], _mm256_mul_ps(v, v));
        }
    // Takes the pairs apart again into the per-segment rows that meterJoin expects. With a length
    // of 0 the starting values are what gets stored.
    for (int p = 0; p < kPairs; ++p) {
        storePair(lane[2 * p], lane[2 * p + 1], peak[p]);
        storePair(squares[2 * p], squares[2 * p + 1], sum[p]);
    }
#else
    AM_BlockKernelBodies::meterSegments(x, length, firstPeak, lane, squares);
#endif
}

// Both channels in one register, the first's four lanes low, the second's high: per lane the
// operations of the baseline scan and join, in its order, every segment held in registers.
AM_AVX2_TARGET void meterPair(const float* x0, const float* x1, std::int32_t groups, float firstPeak0,
                              float firstPeak1, float segmentDecay, float lastDecay, float (&peak)[2][4],
                              float (&sum)[2][4]) {
#if AM_BLOCK_AVX2
    constexpr int kSegments = AM_BlockKernels::kMeterSegments;
    // The division rounds down; the up to five groups left over are added to the last segment
    // below.
    const std::int32_t length = groups / kSegments;
    __m256 p[kSegments], q[kSegments];
    for (int s = 0; s < kSegments; ++s) {
        p[s] = q[s] = _mm256_setzero_ps();
    }
    // Each channel brings its own starting peak, and only for segment 0. The other segments start
    // from 0 and receive the earlier peak in the join.
    p[0] = _mm256_setr_ps(firstPeak0, firstPeak0, firstPeak0, firstPeak0, firstPeak1, firstPeak1, firstPeak1,
                          firstPeak1);
    for (std::int32_t g = 0; g < length; ++g)
        for (int s = 0; s < kSegments; ++s)
            meterStep(p[s], q[s], x0 + 4 * (s * length + g), x1 + 4 * (s * length + g));
    // Continues the last segment's own peak and sum. With 32 groups this covers 30 and 31, so that
    // segment spans 7 groups where the others span 5, which is why it has a decay of its own.
    for (std::int32_t g = kSegments * length; g < groups; ++g)
        meterStep(p[kSegments - 1], q[kSegments - 1], x0 + 4 * g, x1 + 4 * g);
    __m256 joined = p[0], summed = q[0];
    const __m256 segmentDecays = _mm256_set1_ps(segmentDecay);
    // Stops before the last segment, which needs lastDecay. Squares are added in segment order
    // because floating-point addition rounds at each step, and another order could change the low
    // bits.
    for (int s = 1; s < kSegments - 1; ++s) {
        // Ages the peak so far by one segment before comparing it: with a segmentDecay of 0.5, a
        // joined peak of 0.8 counts as 0.4 and loses to a 0.6 in segment s.
        joined = _mm256_max_ps(p[s], _mm256_mul_ps(joined, segmentDecays));
        summed = _mm256_add_ps(summed, q[s]);
    }
    joined = _mm256_max_ps(p[kSegments - 1], _mm256_mul_ps(joined, _mm256_set1_ps(lastDecay)));
    summed = _mm256_add_ps(summed, q[kSegments - 1]);
    // The low half belongs to the first channel and the high half to the second, as meterStep
    // loaded them.
    storePair(peak[0], peak[1], joined);
    storePair(sum[0], sum[1], summed);
#else
    // Without AVX2 the channels are scanned one after the other through the shared bodies, with
    // the same segment split and join.
    for (int c = 0; c < 2; ++c) {
        float lane[AM_BlockKernels::kMeterSegments][4], squares[AM_BlockKernels::kMeterSegments][4];
        const float* x = c == 0 ? x0 : x1;
        AM_BlockKernelBodies::meterSegments(x, groups / AM_BlockKernels::kMeterSegments,
                                            c == 0 ? firstPeak0 : firstPeak1, lane, squares);
        AM_BlockKernelBodies::meterJoin(x, groups, segmentDecay, lastDecay, lane, squares, peak[c], sum[c]);
    }
#endif
}

} // namespace AM_BlockKernelsAvx2

#undef AM_AVX2_TARGET
#undef AM_BLOCK_AVX2
