// The voice render's body built for AVX2 + FMA (the build gives this file alone -mavx2 -mfma
// -ffp-contract=fast and keeps it out of unity batches). Its kernels carry their own names (see
// Korvane_Vec4.h), and the file has no initialiser of its own: nothing here runs before the
// processor check in Korvane_OscRender.cpp has chosen this path.
#include "synth/Korvane_OscRenderPath.h"

#if defined(__AVX2__) && defined(__FMA__)
#include "synth/Korvane_OscRenderBody.h"
#endif

namespace Korvane_OscRenderAvx2Fma {

#if defined(__AVX2__) && defined(__FMA__)

bool built() { return true; }

void renderVoices(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record, AM_ProcessContext& context,
                  const float* cosine, std::atomic<std::uint32_t>& white) {
    Korvane_OscRenderBody::renderVoice<false>(chunkStart, chunkLength, record, context, cosine, white);
}

void renderVoicesCalibrated(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                            AM_ProcessContext& context, const float* cosine, std::atomic<std::uint32_t>& white) {
    Korvane_OscRenderBody::renderVoice<true>(chunkStart, chunkLength, record, context, cosine, white);
}

#else

// Built without the instructions (another processor family): never chosen.
bool built() { return false; }
void renderVoices(std::int32_t&, std::int32_t&, AM_RunRecord&, AM_ProcessContext&, const float*, std::atomic<std::uint32_t>&) {}
void renderVoicesCalibrated(std::int32_t&, std::int32_t&, AM_RunRecord&, AM_ProcessContext&, const float*,
                            std::atomic<std::uint32_t>&) {}

#endif

} // namespace Korvane_OscRenderAvx2Fma
