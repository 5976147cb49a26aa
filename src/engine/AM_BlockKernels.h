// The block path's loops over whole rows of samples: the flushed and scaled output of a chunk,
// the clears and copies of rows, and the level meters' scan. They run on baseline x86-64 (SSE2) or, where the
// processor has it, with AVX2 eight frames at a time (chosen once at load). Both give the same bits: the AVX2
// forms do the same operations on every value, without fused multiply-adds.
#pragma once

#include <cstdint>

enum class AM_BlockPath : std::int32_t { kBaseline = 0, kAvx2 = 1 };

namespace AM_BlockKernels {

// Built into this binary and supported by this processor.
bool available(AM_BlockPath path);
// The path the kernels take from now on.
AM_BlockPath current();
// For tests and benchmarks: run on path from now on. An unavailable path is refused (false).
bool use(AM_BlockPath path);

// Frames [0, count) of both work rows flushed in place (AM_flushedValue) and scaled by the gain of
// each frame (gain, or gains[k]) into the host rows; the written values' magnitude bits or-ed
// into bitsL and bitsR (0: the frames are silent).
void writeStereo(float* w0, float* w1, float gain, float* toL, float* toR, std::int32_t count,
                 std::uint32_t& bitsL, std::uint32_t& bitsR);
void writeStereoRamp(float* w0, float* w1, const float* gains, float* toL, float* toR, std::int32_t count,
                     std::uint32_t& bitsL, std::uint32_t& bitsR);
// The same into one host row, the two scaled rows summed.
void writeMono(float* w0, float* w1, float gain, float* to, std::int32_t count, std::uint32_t& bits);
void writeMonoRamp(float* w0, float* w1, const float* gains, float* to, std::int32_t count,
                   std::uint32_t& bits);

// count floats at to set to +0 with vector stores (the string instructions a memset of
// unknown length becomes cost far more here, above all for the few frames of small blocks).
void clear(float* to, std::int32_t count);
// The same result, but each stretch of kRowFloats floats (a work row) whose bits are all zero
// already is read and left as it is: loads cost less than stores, and the rows a quiet chunk
// leaves unused are the common case.
constexpr std::int32_t kRowFloats = 64;
void clearUnlessZero(float* to, std::int32_t count);
// count floats copied from one row to another (the two do not overlap), with vector loads and
// stores for the same reason.
void copy(float* to, const float* from, std::int32_t count);

// Whether every value of both rows is zero of either sign (allZero) or +0 (allPositiveZero): the
// silence tests of a chunk, vector loads or-ed together.
bool allZero(const float* x, const float* y, std::int32_t count);
bool allPositiveZero(const float* x, const float* y, std::int32_t count);

// The level meter's six segments of length groups of four frames each, segment s starting at
// x + 4 * s * length: per lane a peak that decays by 0.997 a group (non-finite values count as 0),
// from firstPeak in the first segment's lanes and 0 in the others, and a sum of squares from 0,
// written to lane and squares.
constexpr int kMeterSegments = 6;
void meterSegments(const float* x, std::int32_t length, float firstPeak, float (&lane)[kMeterSegments][4],
                   float (&squares)[kMeterSegments][4]);
// A channel's whole meter scan of groups groups of four frames: the segments above (length groups /
// kMeterSegments), the last one continued over the groups beyond them, and the segments joined in
// order, each earlier peak decayed across the next segment (by segmentDecay, the last by
// lastDecay), the squares summed in order: per lane the block's running peak and sum of squares.
void meterChannel(const float* x, std::int32_t groups, float firstPeak, float segmentDecay, float lastDecay,
                  float (&peak)[4], float (&sum)[4]);
// Two channels' scans at once, each with the bits meterChannel gives it.
void meterPair(const float* x0, const float* x1, std::int32_t groups, float firstPeak0, float firstPeak1,
               float segmentDecay, float lastDecay, float (&peak)[2][4], float (&sum)[2][4]);

} // namespace AM_BlockKernels
