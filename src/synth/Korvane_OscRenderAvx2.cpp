// The voice render's body built for AVX2 + FMA. The instructions come from a target pragma that
// covers only the render's own kernels and body: everything included before it (the standard
// library, the engine's and the module's headers) stays baseline code, so an inline function the
// compiler keeps out of line here (an unoptimised build's std::max) is the same code as
// everywhere else, whichever copy the linker keeps. The kernels carry names of their own (see
// Korvane_Vec4.h). The build gives this file -ffp-contract=off (only the kernels' explicit
// multiply-adds fuse, as in the two-voice render's file) and keeps it out of unity batches. No initialiser
// here: nothing runs before the processor check in Korvane_OscRender.cpp has chosen this path.
#include "synth/Korvane_OscRenderPath.h"

#include "synth/Korvane_OscRenderAvx2Target.h"

#if KORVANE_RENDER_AVX2_FMA
#include "synth/Korvane_OscRenderBody.h"
#endif

namespace Korvane_OscRenderAvx2Fma {

#if KORVANE_RENDER_AVX2_FMA

bool built() {
    return true;
}

void renderVoices(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                  AM_ProcessContext& context, const float* cosine, std::atomic<std::uint32_t>& white) {
    Korvane_OscRenderBody::renderVoice<false>(chunkStart, chunkLength, record, context, cosine, white);
}

void renderVoicesCalibrated(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                            AM_ProcessContext& context, const float* cosine,
                            std::atomic<std::uint32_t>& white) {
    Korvane_OscRenderBody::renderVoice<true>(chunkStart, chunkLength, record, context, cosine, white);
}

#else

// Another processor family or compiler: never chosen.
bool built() {
    return false;
}
void renderVoices(std::int32_t&, std::int32_t&, AM_RunRecord&, AM_ProcessContext&, const float*,
                  std::atomic<std::uint32_t>&) {}
void renderVoicesCalibrated(std::int32_t&, std::int32_t&, AM_RunRecord&, AM_ProcessContext&, const float*,
                            std::atomic<std::uint32_t>&) {}

#endif

} // namespace Korvane_OscRenderAvx2Fma

#if KORVANE_RENDER_AVX2_FMA
#pragma GCC pop_options
#endif
