// The voice module's two-voice render on baseline x86-64 (the AVX2 + FMA build is
// Korvane_OscRenderPairAvx2.cpp), in a file of its own for the reason given there.
#include "synth/Korvane_OscRenderGroupBody.h"
#include "synth/Korvane_OscRenderPath.h"

namespace Korvane_OscRenderPair {

// Binds the shared two-voice body to this build: the lambda hands it the baseline single-voice
// render for whatever it does not step as a pair. The atomic is captured by reference because it
// cannot be copied.
void renderBaselineCalibrated(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& first,
                              AM_ProcessContext& firstContext, AM_RunRecord& second,
                              AM_ProcessContext& secondContext, const float* cosine,
                              std::atomic<std::uint32_t>& white) {
    Korvane_OscRenderBody::renderVoicePair<true>(
        chunkStart, chunkLength, first, firstContext, second, secondContext, cosine, white,
        [cosine, &white](std::int32_t& s, std::int32_t& n, AM_RunRecord& record, AM_ProcessContext& context) {
            Korvane_OscRenderBaseline::renderVoicesCalibrated(s, n, record, context, cosine, white);
        });
}

// Five voices that cannot group go as pairs 0-1 and 2-3, then voice 4 alone through the lambda.
void renderGroupBaselineCalibrated(std::int32_t& chunkStart, std::int32_t& chunkLength,
                                   AM_RunRecord* const* records, AM_ProcessContext* const* contexts,
                                   std::int32_t count, const float* cosine,
                                   std::atomic<std::uint32_t>& white) {
    // The body clamps count to its own limit, so a larger one in the path header would leave the
    // voices past it unrendered, with no error.
    static_assert(Korvane_OscRenderBody::kGroupMost == Korvane_OscRenderPath::kGroupMost);
    // With true, units may step their filters in lanes; false would rule every unit out of that.
    Korvane_OscRenderBody::renderVoiceGroup<true>(
        chunkStart, chunkLength, records, contexts, count, cosine, white,
        [cosine, &white](std::int32_t& s, std::int32_t& n, AM_RunRecord& record, AM_ProcessContext& context) {
            Korvane_OscRenderBaseline::renderVoicesCalibrated(s, n, record, context, cosine, white);
        });
}

} // namespace Korvane_OscRenderPair
