// The source list's four-lane read built for AVX2 + FMA, as the render builds it: everything but
// the gather is included before the target pragma.
#include "synth/Korvane_OscRenderPath.h"

#include <cstdint>

namespace ktest {
// values[s[0]] .. values[s[3]] into out through the AVX2 build's gather; false where the
// processor lacks AVX2 + FMA.
bool gatherAvx2Fma(const float* values, const std::int32_t s[4], float out[4]);
} // namespace ktest

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#if defined(KORVANE_SIMD_NAMESPACE)
#error "the gather must be first included under the target pragma below"
#endif
#define KORVANE_SIMD_AVX2_FMA 1
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#include "synth/Korvane_SourceGather.h"

namespace {
void gatherAvx2(const float* values, const std::int32_t s[4], float out[4]) {
    Korvane_SourceGather::gather(values, s, Korvane_SourceGather::shapeOf(s)).store(out);
}
} // namespace
#pragma GCC pop_options

bool ktest::gatherAvx2Fma(const float* values, const std::int32_t s[4], float out[4]) {
    if (!Korvane_OscRenderPath::available(Korvane_RenderPath::kAvx2Fma)) return false;
    gatherAvx2(values, s, out);
    return true;
}
#else
bool ktest::gatherAvx2Fma(const float*, const std::int32_t[4], float[4]) {
    return false;
}
#endif
