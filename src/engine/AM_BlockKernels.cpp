// The block kernels on baseline x86-64, and the choice of path.
#include "engine/AM_BlockKernels.h"

#include "engine/AM_BlockKernelBodies.h"
#include "engine/AM_BlockKernelsAvx2.h"
#include "engine/AM_Silence.h"
#include "foundation/AM_CpuFeatures.h"
#include "foundation/AM_KernelPath.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Offers the row kernels and decides, call by call, which build of them runs. Each processing
// kernel asks onAvx2 first and either hands the whole job to its AVX2 twin or runs the baseline
// loop here, which comes from the shared bodies or is written with SSE2. The choice lives in the
// one blockPath object, so a switch through use reaches all the kernels at their next call.
// meterChannel is the exception in shape: only its segment scan is dispatched, and its join stays
// on the baseline.
bool avx2Available() {
    // Asked once and remembered. The build is tested first, so the processor is not queried when
    // there is no AVX2 code to run.
    static const bool available = AM_BlockKernelsAvx2::built() && AM_CpuFeatures::hasAvx2();
    return available;
}

// Constant initialization puts the object in place before any dynamic initializer runs, including
// the one below that reads it at load.
constinit AM_KernelPath<AM_BlockPath> blockPath{&avx2Available};

bool onAvx2() {
    return blockPath.current() == AM_BlockPath::kAvx2;
}
// Chosen at load, not in some block.
[[maybe_unused]] const bool kChosenAtLoad = onAvx2();

// Out of line, so the AVX2 path's call saves no registers for them.
[[gnu::noinline]] bool baselineAllZero(const float* x, const float* y, std::int32_t count) {
    return AM_allZero(x, y, count);
}
[[gnu::noinline]] bool baselineAllPositiveZero(const float* x, const float* y, std::int32_t count) {
    return AM_allPositiveZero(x, y, count);
}

} // namespace

namespace AM_BlockKernels {

bool available(AM_BlockPath path) {
    return blockPath.available(path);
}

AM_BlockPath current() {
    return blockPath.current();
}

bool use(AM_BlockPath path) {
    return blockPath.use(path);
}

void writeStereo(float* w0, float* w1, float gain, float* toL, float* toR, std::int32_t count,
                 std::uint32_t& bitsL, std::uint32_t& bitsR) {
    if (onAvx2()) return AM_BlockKernelsAvx2::writeStereo(w0, w1, gain, toL, toR, count, bitsL, bitsR);
    // The steady gain is wrapped to look like an array, so one loop body serves both this kernel
    // and the ramp.
    AM_BlockKernelBodies::writeStereo(w0, w1, AM_BlockKernelBodies::SteadyGain{gain}, toL, toR, count, bitsL,
                                      bitsR);
}

void writeStereoRamp(float* w0, float* w1, const float* gains, float* toL, float* toR, std::int32_t count,
                     std::uint32_t& bitsL, std::uint32_t& bitsR) {
    if (onAvx2()) return AM_BlockKernelsAvx2::writeStereoRamp(w0, w1, gains, toL, toR, count, bitsL, bitsR);
    AM_BlockKernelBodies::writeStereo(w0, w1, AM_BlockKernelBodies::RampGains{gains}, toL, toR, count, bitsL,
                                      bitsR);
}

void writeMono(float* w0, float* w1, float gain, float* to, std::int32_t count, std::uint32_t& bits) {
    if (onAvx2()) return AM_BlockKernelsAvx2::writeMono(w0, w1, gain, to, count, bits);
    // Each row is scaled before the sum, giving two rounded products and one rounded addition per
    // frame; the AVX2 path must keep that order to match bit for bit.
    AM_BlockKernelBodies::writeMono(w0, w1, AM_BlockKernelBodies::SteadyGain{gain}, to, count, bits);
}

void writeMonoRamp(float* w0, float* w1, const float* gains, float* to, std::int32_t count,
                   std::uint32_t& bits) {
    if (onAvx2()) return AM_BlockKernelsAvx2::writeMonoRamp(w0, w1, gains, to, count, bits);
    AM_BlockKernelBodies::writeMono(w0, w1, AM_BlockKernelBodies::RampGains{gains}, to, count, bits);
}

AM_NO_MEMSET_PATTERN void clear(float* to, std::int32_t count) {
    if (onAvx2()) return AM_BlockKernelsAvx2::clear(to, count);
    std::int32_t k = 0;
#if defined(__SSE2__)
    const __m128 zero = _mm_setzero_ps();
    // Steps shrink from 16 floats to 4 to 1, so no store passes the end: a count of 23 takes one
    // step of 16, one of 4 and three single stores.
    for (; k + 16 <= count; k += 16) {
        _mm_storeu_ps(to + k, zero);
        _mm_storeu_ps(to + k + 4, zero);
        _mm_storeu_ps(to + k + 8, zero);
        _mm_storeu_ps(to + k + 12, zero);
    }
    for (; k + 4 <= count; k += 4)
        _mm_storeu_ps(to + k, zero);
#endif
    for (; k < count; ++k)
        to[k] = 0.0f;
}

void clearUnlessZero(float* to, std::int32_t count) {
    if (onAvx2()) return AM_BlockKernelsAvx2::clearUnlessZero(to, count);
    std::int32_t k = 0;
    for (; k + kRowFloats <= count; k += kRowFloats) {
        // The raw bits are or-ed, not the values compared, so a row holding -0 (0x80000000) counts
        // as non-zero and is rewritten to +0, as clear would leave it.
        std::uint32_t bits = 0;
        for (std::int32_t j = 0; j < kRowFloats; ++j) {
            std::uint32_t b;
            std::memcpy(&b, to + k + j, sizeof b);
            bits |= b;
        }
        if (bits != 0) clear(to + k, kRowFloats);
    }
    // The remainder is shorter than a row and is cleared without a test: a count of 150 checks the
    // rows at 0 and 64, then clears 22 floats from 128.
    clear(to + k, count - k);
}

AM_NO_MEMSET_PATTERN void copy(float* to, const float* from, std::int32_t count) {
    if (onAvx2()) return AM_BlockKernelsAvx2::copy(to, from, count);
    std::int32_t k = 0;
#if defined(__SSE2__)
    for (; k + 8 <= count; k += 8) {
        const __m128 a = _mm_loadu_ps(from + k), b = _mm_loadu_ps(from + k + 4);
        _mm_storeu_ps(to + k, a);
        _mm_storeu_ps(to + k + 4, b);
    }
    for (; k + 4 <= count; k += 4)
        _mm_storeu_ps(to + k, _mm_loadu_ps(from + k));
#endif
    for (; k < count; ++k)
        to[k] = from[k];
}

bool allZero(const float* x, const float* y, std::int32_t count) {
    // The mask leaves out the sign bit, so -0 passes as zero here; allPositiveZero keeps that bit
    // and rejects it.
    if (onAvx2()) return AM_BlockKernelsAvx2::noBits(x, y, count, 0x7FFFFFFFu);
    return baselineAllZero(x, y, count);
}

bool allPositiveZero(const float* x, const float* y, std::int32_t count) {
    if (onAvx2()) return AM_BlockKernelsAvx2::noBits(x, y, count, 0xFFFFFFFFu);
    return baselineAllPositiveZero(x, y, count);
}

AM_NO_MEMSET_PATTERN void meterSegments(const float* x, std::int32_t length, float firstPeak,
                                        float (&lane)[kMeterSegments][4],
                                        float (&squares)[kMeterSegments][4]) {
    if (onAvx2()) return AM_BlockKernelsAvx2::meterSegments(x, length, firstPeak, lane, squares);
    AM_BlockKernelBodies::meterSegments(x, length, firstPeak, lane, squares);
}

// Splits the groups into six equal segments and gives the leftover to the last. With 32 groups,
// length is 5, the segments cover groups 0 to 29 and meterJoin continues the last one over 30 and
// 31. To agree with one straight scan, segmentDecay has to stand for 5 groups of decay and
// lastDecay for 7.
void meterChannel(const float* x, std::int32_t groups, float firstPeak, float segmentDecay, float lastDecay,
                  float (&peak)[4], float (&sum)[4]) {
    float lane[kMeterSegments][4], squares[kMeterSegments][4];
    // With fewer than six groups the length is 0; the arrays are still initialized, and the join
    // then scans all the groups.
    meterSegments(x, groups / kMeterSegments, firstPeak, lane, squares);
    AM_BlockKernelBodies::meterJoin(x, groups, segmentDecay, lastDecay, lane, squares, peak, sum);
}

void meterPair(const float* x0, const float* x1, std::int32_t groups, float firstPeak0, float firstPeak1,
               float segmentDecay, float lastDecay, float (&peak)[2][4], float (&sum)[2][4]) {
    if (onAvx2())
        return AM_BlockKernelsAvx2::meterPair(x0, x1, groups, firstPeak0, firstPeak1, segmentDecay, lastDecay,
                                              peak, sum);
    meterChannel(x0, groups, firstPeak0, segmentDecay, lastDecay, peak[0], sum[0]);
    meterChannel(x1, groups, firstPeak1, segmentDecay, lastDecay, peak[1], sum[1]);
}

} // namespace AM_BlockKernels
