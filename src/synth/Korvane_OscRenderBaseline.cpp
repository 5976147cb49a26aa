// The voice render's body on baseline x86-64, out of line as the AVX2 + FMA build is
// (Korvane_OscRenderAvx2.cpp): the routines in Korvane_OscRender.cpp choose between the two, and the
// two-voice render calls the calibrated one for a voice that does not pair.
#include "synth/Korvane_OscRenderBody.h"
#include "synth/Korvane_OscRenderPath.h"

namespace Korvane_OscRenderBaseline {

void renderVoices(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                  AM_ProcessContext& context, const float* cosine, std::atomic<std::uint32_t>& white) {
    Korvane_OscRenderBody::renderVoice<false>(chunkStart, chunkLength, record, context, cosine, white);
}

void renderVoicesCalibrated(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                            AM_ProcessContext& context, const float* cosine,
                            std::atomic<std::uint32_t>& white) {
    Korvane_OscRenderBody::renderVoice<true>(chunkStart, chunkLength, record, context, cosine, white);
}

} // namespace Korvane_OscRenderBaseline
