// The AVX2 build of the block kernels (AM_BlockKernelsAvx2.cpp). Call only where
// AM_BlockKernels::available says so.
#pragma once

#include "engine/AM_BlockKernels.h"

#include <cstdint>

namespace AM_BlockKernelsAvx2 {

// Whether the file was built with those instructions at all.
bool built();
void writeStereo(float* w0, float* w1, float gain, float* toL, float* toR, std::int32_t count,
                 std::uint32_t& bitsL, std::uint32_t& bitsR);
void writeStereoRamp(float* w0, float* w1, const float* gains, float* toL, float* toR, std::int32_t count,
                     std::uint32_t& bitsL, std::uint32_t& bitsR);
void writeMono(float* w0, float* w1, float gain, float* to, std::int32_t count, std::uint32_t& bits);
void writeMonoRamp(float* w0, float* w1, const float* gains, float* to, std::int32_t count,
                   std::uint32_t& bits);
void clear(float* to, std::int32_t count);
void clearUnlessZero(float* to, std::int32_t count);
void copy(float* to, const float* from, std::int32_t count);
// Whether no value of either row has a bit of mask set.
bool noBits(const float* x, const float* y, std::int32_t count, std::uint32_t mask);
void meterSegments(const float* x, std::int32_t length, float firstPeak,
                   float (&lane)[AM_BlockKernels::kMeterSegments][4],
                   float (&squares)[AM_BlockKernels::kMeterSegments][4]);
void meterPair(const float* x0, const float* x1, std::int32_t groups, float firstPeak0, float firstPeak1,
               float segmentDecay, float lastDecay, float (&peak)[2][4], float (&sum)[2][4]);

} // namespace AM_BlockKernelsAvx2
