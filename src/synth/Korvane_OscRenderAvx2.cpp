// The voice render's body built for AVX2 + FMA. The instructions come from a target pragma that
// covers only the render's own kernels and body: everything included before it (the standard
// library, the engine's and the module's headers) stays baseline code, so an inline function the
// compiler keeps out of line here (an unoptimised build's std::max) is the same code as
// everywhere else, whichever copy the linker keeps. The kernels carry names of their own (see
// Korvane_Vec4.h). The build gives this file -ffp-contract=fast (a x b + c becomes one FMA) and
// keeps it out of unity batches. No initialiser here: nothing runs before the processor check in
// Korvane_OscRender.cpp has chosen this path.
#include "synth/Korvane_OscRenderPath.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define KORVANE_RENDER_AVX2_FMA 1
#else
#define KORVANE_RENDER_AVX2_FMA 0
#endif

#if KORVANE_RENDER_AVX2_FMA
#include "engine/AM_CircuitContext.h"
#include "engine/AM_Polyphase.h"
#include "params/AM_RunRecord.h"
#include "synth/Korvane_FilterCalibration.h"
#include "synth/Korvane_Osc.h"
#include "synth/Korvane_OscParams.h"
#include "synth/Korvane_SeqClock.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <initializer_list>

#if defined(KORVANE_SIMD_NAMESPACE)
#error "the render's kernels must be first included under the target pragma below"
#endif
#define KORVANE_SIMD_AVX2_FMA 1
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#include "synth/Korvane_OscRenderBody.h"
#endif

namespace Korvane_OscRenderAvx2Fma {

#if KORVANE_RENDER_AVX2_FMA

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

// Another processor family or compiler: never chosen.
bool built() { return false; }
void renderVoices(std::int32_t&, std::int32_t&, AM_RunRecord&, AM_ProcessContext&, const float*, std::atomic<std::uint32_t>&) {}
void renderVoicesCalibrated(std::int32_t&, std::int32_t&, AM_RunRecord&, AM_ProcessContext&, const float*,
                            std::atomic<std::uint32_t>&) {}

#endif

} // namespace Korvane_OscRenderAvx2Fma

#if KORVANE_RENDER_AVX2_FMA
#pragma GCC pop_options
#endif
