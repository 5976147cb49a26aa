// Which instruction set the voice module's render runs on: baseline x86-64 (SSE2) everywhere, or
// AVX2 + FMA where the processor has both (chosen once at load). The two round differently (FMA,
// the processor's approximate reciprocal square root), never audibly.
#pragma once

#include "params/AM_RunRecord.h"

#include <atomic>
#include <cstdint>

enum class Korvane_RenderPath : std::int32_t { kBaseline = 0, kAvx2Fma = 1 };

namespace Korvane_OscRenderPath {

// Built into this binary and supported by this processor.
bool available(Korvane_RenderPath path);
// The path every render takes from now on.
Korvane_RenderPath current();
// The one chosen at load.
Korvane_RenderPath best();
// For tests and benchmarks: render on path from now on. An unavailable path is refused (false).
bool use(Korvane_RenderPath path);

// The two-voice routine of the voice module's calibrated process routine (null for any other
// routine): the same render, two voices side by side where their work is the same.
AM_PairRoutine pairRoutineOf(AM_ProcessRoutine routine);

// Up to kGroupMost voices of the same child for one chunk, records[i] with contexts[i] each,
// leaving what the record's routine on each in turn would leave (filters 2 to 4 aside where
// nothing hears them: they may hold).
constexpr std::int32_t kGroupMost = 8;
using GroupRoutine = void (*)(std::int32_t& chunkStart, std::int32_t& chunkLength,
                              AM_RunRecord* const* records, AM_ProcessContext* const* contexts,
                              std::int32_t count);
// The group routine of the voice module's calibrated process routine (null for any other).
GroupRoutine groupRoutineOf(AM_ProcessRoutine routine);

} // namespace Korvane_OscRenderPath

// The AVX2 + FMA build of the routines' body (Korvane_OscRenderAvx2.cpp), with the routine's cosine
// table and noise generator. Call only where Korvane_OscRenderPath::available says so.
namespace Korvane_OscRenderAvx2Fma {

// Whether the file was built with those instructions at all.
bool built();
void renderVoices(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                  AM_ProcessContext& context, const float* cosine, std::atomic<std::uint32_t>& white);
void renderVoicesCalibrated(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                            AM_ProcessContext& context, const float* cosine,
                            std::atomic<std::uint32_t>& white);
// The two-voice render (Korvane_OscRenderPairAvx2.cpp).
void renderVoicePairCalibrated(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& first,
                               AM_ProcessContext& firstContext, AM_RunRecord& second,
                               AM_ProcessContext& secondContext, const float* cosine,
                               std::atomic<std::uint32_t>& white);
// The group render (Korvane_OscRenderPairAvx2.cpp).
void renderVoiceGroupCalibrated(std::int32_t& chunkStart, std::int32_t& chunkLength,
                                AM_RunRecord* const* records, AM_ProcessContext* const* contexts,
                                std::int32_t count, const float* cosine, std::atomic<std::uint32_t>& white);

} // namespace Korvane_OscRenderAvx2Fma

// The routines' body on baseline x86-64 (Korvane_OscRenderBaseline.cpp).
namespace Korvane_OscRenderBaseline {

void renderVoices(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                  AM_ProcessContext& context, const float* cosine, std::atomic<std::uint32_t>& white);
void renderVoicesCalibrated(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                            AM_ProcessContext& context, const float* cosine,
                            std::atomic<std::uint32_t>& white);

} // namespace Korvane_OscRenderBaseline

// The two-voice render on baseline x86-64 (Korvane_OscRenderPair.cpp).
namespace Korvane_OscRenderPair {

void renderBaselineCalibrated(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& first,
                              AM_ProcessContext& firstContext, AM_RunRecord& second,
                              AM_ProcessContext& secondContext, const float* cosine,
                              std::atomic<std::uint32_t>& white);
void renderGroupBaselineCalibrated(std::int32_t& chunkStart, std::int32_t& chunkLength,
                                   AM_RunRecord* const* records, AM_ProcessContext* const* contexts,
                                   std::int32_t count, const float* cosine,
                                   std::atomic<std::uint32_t>& white);

} // namespace Korvane_OscRenderPair
