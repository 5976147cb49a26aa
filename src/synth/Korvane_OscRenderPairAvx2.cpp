// The voice module's two-voice render built for AVX2 + FMA, as Korvane_OscRenderAvx2.cpp builds
// the single one (the same target pragma, no contraction), in a file of its own: beside the
// single render its inlined copies would change what the compiler inlines there.
#include "synth/Korvane_OscRenderPath.h"

#include "synth/Korvane_OscRenderAvx2Target.h"

#if KORVANE_RENDER_AVX2_FMA
#include "synth/Korvane_OscRenderGroupBody.h"
#endif

namespace Korvane_OscRenderAvx2Fma {

#if KORVANE_RENDER_AVX2_FMA

void renderVoicePairCalibrated(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& first,
                               AM_ProcessContext& firstContext, AM_RunRecord& second,
                               AM_ProcessContext& secondContext, const float* cosine,
                               std::atomic<std::uint32_t>& white) {
    Korvane_OscRenderBody::renderVoicePair<true>(
        chunkStart, chunkLength, first, firstContext, second, secondContext, cosine, white,
        [cosine, &white](std::int32_t& s, std::int32_t& n, AM_RunRecord& record, AM_ProcessContext& context) {
            renderVoicesCalibrated(s, n, record, context, cosine, white);
        });
}

void renderVoiceGroupCalibrated(std::int32_t& chunkStart, std::int32_t& chunkLength,
                                AM_RunRecord* const* records, AM_ProcessContext* const* contexts,
                                std::int32_t count, const float* cosine, std::atomic<std::uint32_t>& white) {
    Korvane_OscRenderBody::renderVoiceGroup<true>(
        chunkStart, chunkLength, records, contexts, count, cosine, white,
        [cosine, &white](std::int32_t& s, std::int32_t& n, AM_RunRecord& record, AM_ProcessContext& context) {
            renderVoicesCalibrated(s, n, record, context, cosine, white);
        });
}

#else

// Never chosen (see Korvane_OscRenderAvx2.cpp).
void renderVoicePairCalibrated(std::int32_t&, std::int32_t&, AM_RunRecord&, AM_ProcessContext&, AM_RunRecord&,
                               AM_ProcessContext&, const float*, std::atomic<std::uint32_t>&) {}
void renderVoiceGroupCalibrated(std::int32_t&, std::int32_t&, AM_RunRecord* const*, AM_ProcessContext* const*,
                                std::int32_t, const float*, std::atomic<std::uint32_t>&) {}

#endif

} // namespace Korvane_OscRenderAvx2Fma

#if KORVANE_RENDER_AVX2_FMA
#pragma GCC pop_options
#endif
