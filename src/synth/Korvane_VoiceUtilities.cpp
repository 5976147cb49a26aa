// The block set-up of the voice's small sections: noise, ring sources, multiples, lag coefficients
// and the selectors of sample and hold, quantiser, inverters and rectifiers.
#include "synth/Korvane_VoiceUtilities.h"

#include <algorithm>
#include <cmath>

namespace Korvane_VoiceUtilities {

namespace {
// The ring modulator's source of a multiple lane and what its second input reads: "Current"
// where the lane has none. One rule for the set-up and for the step's selector shapes.
struct RingSource {
    std::int32_t rm, rmOrCurrent;
};
RingSource ringSourceOf(const Korvane_OscParams& block, int lane) {
    const std::int32_t rm =
        Korvane_OscCore::safeSelector(block.selectors[Korvane_OscSelector::kMultInputRM + lane]);
    // Selector 0 counts as no source: 0 gives {0, kCurrent}, while 5 gives {5, 5}.
    return {rm, rm == 0 ? Korvane_ModSource::kCurrent : rm};
}
} // namespace

void fillNoise(Korvane_OscVoice& voice, std::atomic<std::uint32_t>& generator, int frames) {
    // The loop advances a local copy, so the shared state is touched twice per call and not once
    // per frame. Relaxed order is enough because no other data is published through it.
    std::uint32_t s = generator.load(std::memory_order_relaxed);
    float sum = voice.pinkSum;
    float previous = voice.whitePrevious;
    std::uint32_t counter = voice.pinkCounter;
    for (int i = 0; i < frames; ++i) {
        const float x = whiteValue(s);
        // pinkRow returns 2..10, so the index runs 0..8. Entry 0 is renewed every second frame,
        // entry 1 every fourth.
        float& row = voice.pinkRows[pinkRow(counter) - 2];
        // row is a reference into the voice, so its old value must be subtracted here before the
        // next line overwrites it with x.
        const float b = sum - previous + x - row;
        row = x;
        voice.white[i] = x;
        voice.pink[i] = b * 0.125f;
        // The one percent leak lets rounding errors in the running sum die away; pink was taken
        // from b before it.
        sum = 0.99f * b;
        previous = x;
        ++counter;
    }
    generator.store(s, std::memory_order_relaxed);
    voice.pinkSum = sum;
    voice.whitePrevious = previous;
    voice.pinkCounter = counter;
}

void setUpMultiples(Korvane_OscVoice& voice, const Korvane_OscParams& block, std::int32_t steps,
                    bool atOnce) {
    namespace S = Korvane_OscSelector;
    float g12[4], g34[4];
    for (int lane = 0; lane < 4; ++lane) {
        const RingSource ring = ringSourceOf(block, lane);
        const std::int32_t rm = ring.rm;
        const float G12 = block.gain12[lane] * 0.01f;
        const float G34 = block.gain34[lane] * 0.01f;
        // With a ring source the gain acts as depth: 30 gives 0.3, stored as 0.7, and multipleStep
        // then forms 0.3 r + 0.7. Without one, 0.3 is stored as it is.
        g12[lane] = rm == 0 ? G12 : 1.0f - G12;
        g34[lane] = rm == 0 ? G34 : 1.0f - G34;
        voice.rmSelector[lane] = rm;
        voice.rmOrCurrent[lane] = ring.rmOrCurrent;
    }
    Korvane_setRamp(voice.gain12, g12, steps, atOnce);
    Korvane_setRamp(voice.gain34, g34, steps, atOnce);
}

float lagCoefficient(float t, double oversampledRate) {
    // t = 0 gives 0 hundredths, t = 1 gives 1 (10 ms) and t = 10 gives 1023 (10.23 s).
    const double hundredths = std::exp2(static_cast<double>(std::clamp(t, 0.0f, 10.0f))) - 1.0;
    // The negated comparisons also catch NaN. A coefficient of 0 makes lagStep put out its input
    // at once.
    if (!(hundredths > 0.0) || !(oversampledRate >= 1.0)) return 0.0f;
    // Solves c^n = 0.01 for n steps, so the distance to the input shrinks to one percent in the
    // given time: t = 1 at 48000 Hz means n = 480 and c of about 0.9905.
    return static_cast<float>(std::exp(std::log(0.01) / (hundredths * 0.01 * oversampledRate)));
}

void setUpLags(Korvane_OscVoice& voice, const Korvane_OscParams& block, double oversampledRate) {
    // Each lag's two lanes share its coefficients: each made once.
    for (int lag = 0; lag < Korvane_OscParams::kLags; ++lag) {
        const float attack = lagCoefficient(block.lagTime[lag][0], oversampledRate);
        const float release = lagCoefficient(block.lagTime[lag][1], oversampledRate);
        // Lag 0 fills lanes 0 and 1, lag 1 lanes 2 and 3.
        voice.lagAttack[2 * lag] = voice.lagAttack[2 * lag + 1] = attack;
        voice.lagRelease[2 * lag] = voice.lagRelease[2 * lag + 1] = release;
    }
}

Selectors selectorsOf(const Korvane_OscParams& block) {
    namespace S = Korvane_OscSelector;
    using Korvane_OscCore::safeSelector;
    Selectors s{};
    std::int32_t rm[4], rmOrCurrent[4];
    for (int lane = 0; lane < 4; ++lane) {
        // multipleStep gathers with the voice's selectors but the shapes made here, so both must
        // come from the same rule and the same block.
        const RingSource ring = ringSourceOf(block, lane);
        rm[lane] = ring.rm;
        rmOrCurrent[lane] = ring.rmOrCurrent;
        s.lagInput[lane] = safeSelector(block.selectors[S::kLagInput + lane]);
        s.input1[lane] = safeSelector(block.selectors[S::kMultInput1 + lane]);
        s.input2[lane] = safeSelector(block.selectors[S::kMultInput2 + lane]);
        s.input3[lane] = safeSelector(block.selectors[S::kMultInput3 + lane]);
        s.input4[lane] = safeSelector(block.selectors[S::kMultInput4 + lane]);
    }
    s.sampleHoldSource = safeSelector(block.selectors[S::kSampleHoldSrc1]);
    s.sampleHoldTrigger = safeSelector(block.selectors[S::kSampleHoldTrg1]);
    s.quantiserSource = safeSelector(block.selectors[S::kQuantiser1Src]);
    for (int k = 0; k < 2; ++k) {
        s.inverter[k] = safeSelector(block.selectors[S::kInverterSource1 + k]);
        s.rectifier[k] = safeSelector(block.selectors[S::kRectifierSource1 + k]);
    }
    using Korvane_SourceGather::shapeOf;
    s.lagShape = shapeOf(s.lagInput);
    // This order fixes the meaning of inputShape: multipleStep pairs entry 0 with input1, up to
    // entry 3 with input4.
    const std::int32_t* inputs[4] = {s.input1, s.input2, s.input3, s.input4};
    for (int k = 0; k < 4; ++k)
        s.inputShape[k] = shapeOf(inputs[k]);
    s.rmShape = shapeOf(rm);
    s.rmOrCurrentShape = shapeOf(rmOrCurrent);
    return s;
}

} // namespace Korvane_VoiceUtilities
