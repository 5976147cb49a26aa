// The voice's small sections: white and pink noise, sample and hold, the quantiser, inverters,
// rectifiers, the four multiples and the four lag lanes. Block set-up in the .cpp, the per-step
// work inline for the render's loop; everything writes its entries of sourceValues.
#pragma once

#include "synth/Korvane_OscCore.h"
#include "synth/Korvane_OscParams.h"
#include "synth/Korvane_SourceGather.h"
#include "synth/Korvane_Vec4.h"

#include <atomic>
#include <cmath>
#include <cstdint>

namespace Korvane_VoiceUtilities {
// Built once per instruction set (see Korvane_Vec4.h).
inline namespace KORVANE_SIMD_NAMESPACE {

// The white-noise recurrence: s = s x 1645983751 - 483207709 (mod 2^32); the value is the float
// with bits (s & 0x7fffff) | 0x40000000 (in [2, 4)) minus 3, so it lies in [-1, 1).
inline float whiteValue(std::uint32_t& s) {
    s = s * 1645983751u - 483207709u;
    const std::uint32_t bits = (s & 0x7fffffu) | 0x40000000u;
    float f;
    static_assert(sizeof f == sizeof bits);
    __builtin_memcpy(&f, &bits, sizeof f);
    return f - 3.0f;
}

// The pink row a frame renews: 2 + the trailing zero bits of (counter & 255) + 1, so 2, 3, 2, 4,
// .. and 10 once every 256 frames.
inline int pinkRow(std::uint32_t counter) {
    return 2 + __builtin_ctz((counter & 255u) + 1u);
}

} // namespace KORVANE_SIMD_NAMESPACE

// frames values of white and pink noise into voice.white and voice.pink, drawing white from the
// shared generator state (read once, written back once: concurrent voices leave it a valid state).
void fillNoise(Korvane_OscVoice& voice, std::atomic<std::uint32_t>& generator, int frames);

// The block set-up of the multiples' gains (ramped) and RM selectors and of the lag coefficients.
void setUpMultiples(Korvane_OscVoice& voice, const Korvane_OscParams& block, std::int32_t steps, bool atOnce);
// Lag coefficient for time value t (0..10: 2^t - 1 hundredths of a second) at the oversampled rate.
float lagCoefficient(float t, double oversampledRate);
void setUpLags(Korvane_OscVoice& voice, const Korvane_OscParams& block, double oversampledRate);

// The safe selectors of the small sections, made once per block, with how the lagged and
// multiplied lanes read the list (the RM lanes as setUpMultiples makes them from the same block).
struct Selectors {
    std::int32_t lagInput[4];
    std::int32_t input1[4], input2[4], input3[4], input4[4];
    std::int32_t sampleHoldSource, sampleHoldTrigger, quantiserSource;
    std::int32_t inverter[2], rectifier[2];
    Korvane_SourceGather::Shape lagShape, inputShape[4], rmShape, rmOrCurrentShape;
};
Selectors selectorsOf(const Korvane_OscParams& block);

inline namespace KORVANE_SIMD_NAMESPACE {

// The four lag lanes: y = x + c (y - x), attack coefficient while y < x, else release.
inline void lagStep(Korvane_OscVoice& voice, const Selectors& sel) {
    using V = Korvane_Vec4;
    float* values = voice.sourceValues;
    const V x = Korvane_SourceGather::gather(values, sel.lagInput, sel.lagShape);
    const V y = V::load(values + Korvane_ModSource::kLag);
    const V c = select(lessThan(y, x), V::load(voice.lagAttack), V::load(voice.lagRelease));
    (x + c * (y - x)).store(values + Korvane_ModSource::kLag);
}

// Sample and hold, quantiser, inverters, rectifiers, in this order. q and inverseQ: Quantiser1
// and its reciprocal.
inline void smallSectionsStep(Korvane_OscVoice& voice, const Selectors& sel, float q, float inverseQ) {
    namespace M = Korvane_ModSource;
    float* values = voice.sourceValues;
    const float t = values[sel.sampleHoldTrigger];
    if (t > 0.0f && !(voice.previousTrigger > 0.0f)) values[M::kSampleHold1] = values[sel.sampleHoldSource];
    voice.previousTrigger = t;
    values[M::kQuantiser1] = std::floor(values[sel.quantiserSource] * q + 0.5f) * inverseQ;
    values[M::kInverter] = -values[sel.inverter[0]];
    values[M::kInverter + 1] = -values[sel.inverter[1]];
    values[M::kRectifier] = std::fabs(values[sel.rectifier[0]]);
    values[M::kRectifier + 1] = std::fabs(values[sel.rectifier[1]]);
}

// The four multiples: ((1 - g12) r + g12) a + ((g34 - 1) q + 1) b, held to -10..10. Inlined by
// force: the voice pair's step left it out of line.
[[gnu::always_inline]] inline void multipleStep(Korvane_OscVoice& voice, const Selectors& sel) {
    using V = Korvane_Vec4;
    using Korvane_SourceGather::gather;
    const float* values = voice.sourceValues;
    const V one = V::splat(1.0f);
    const V a = gather(values, sel.input1, sel.inputShape[0]) + gather(values, sel.input2, sel.inputShape[1]);
    const V b = gather(values, sel.input3, sel.inputShape[2]) + gather(values, sel.input4, sel.inputShape[3]);
    const V r = gather(values, voice.rmSelector, sel.rmShape);
    const V q = gather(values, voice.rmOrCurrent, sel.rmOrCurrentShape);
    const V g12 = V::load(voice.gain12.value);
    const V g34 = V::load(voice.gain34.value);
    const V out = ((one - g12) * r + g12) * a + ((g34 - one) * q + one) * b;
    // A NaN comes out as the upper limit.
    vmax(vmin(out, V::splat(10.0f)), V::splat(-10.0f))
        .store(voice.sourceValues + Korvane_ModSource::kMultiple);
}

inline void advanceRamps(Korvane_OscVoice& voice) {
    for (Korvane_Ramp4* r : {&voice.gain12, &voice.gain34})
        (Korvane_Vec4::load(r->value) + Korvane_Vec4::load(r->step)).store(r->value);
}

// Whether advanceRamps would change a bit of the gains (Korvane_rampsMove).
inline bool rampsMove(const Korvane_OscVoice& voice) {
    return Korvane_rampsMove({&voice.gain12, &voice.gain34});
}

} // namespace KORVANE_SIMD_NAMESPACE
} // namespace Korvane_VoiceUtilities
