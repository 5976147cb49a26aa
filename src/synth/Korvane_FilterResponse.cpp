// The filters' set-up targets (pitch, resonance, drive), and the response the editor draws, measured
// from an impulse through the filter's own ladder step on a voice of its own.
#include "synth/Korvane_FilterResponse.h"

#include "engine/AM_FastMath.h"
#include "engine/AM_FloatingPointGuard.h"
#include "engine/AM_GraphBlock.h"
#include "params/AM_RelaxedAccess.h"
#include "synth/Korvane_Ladder.h"
#include "synth/Korvane_ModSources.h"
#include "synth/Korvane_Osc.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>

namespace Korvane_FilterResponse {

namespace {
constexpr float kKeyFollowScale = 0.64f; // KeyFollow 100: (key + 1) x 64, one semitone per semitone
constexpr float kResonanceScale = 0.02f; // Resonance 100: res 2, k 8
// Long enough for a corner a few hertz up to ring out at two or four times 48 kHz; its second
// half fades, so a response cut short adds little ripple.
constexpr int kSteps = 16384;
// Small enough that every clip of the ladder stays in its linear part.
constexpr float kImpulseLevel = 1.0e-3f;
constexpr double kTwoPi = 6.283185307179586;
} // namespace

Targets targets(const Korvane_OscParams& block, int k, float key) {
    return {(key + 1.0f) * block.keyFollow[k] * kKeyFollowScale + block.cutoff[k],
            block.resonance[k] * kResonanceScale, AM_math::fastDbToGain(block.filterInputGain[k] * 0.5f)};
}

float frequencyAt(int point) {
    const float t = static_cast<float>(point) / static_cast<float>(kPoints - 1);
    return kLowestHz * std::pow(kHighestHz / kLowestHz, t);
}

int measure(const Korvane_OscParams& block, int lane, float out[kOutputs][kPoints]) {
    if (lane < 0 || lane >= 4) return 0;
    namespace M = Korvane_ModSource;
    using V = Korvane_Vec4;
    AM_FloatingPointGuard guard; // the step's contract
    // The picture shows the filter as set: the filters' values and the switches that move them,
    // no source moving them.
    Korvane_OscParams settings{};
    constexpr std::size_t kFirst = offsetof(Korvane_OscParams, filterInputGain);
    AM_GraphBlock::copyValues(reinterpret_cast<const unsigned char*>(&block) + kFirst,
                              reinterpret_cast<unsigned char*>(&settings) + kFirst,
                              Korvane_OscVoice::kFilterParamBytes);
    settings.quality = AM_Relaxed::loadInt(&block.quality);
    settings.filterHP = AM_Relaxed::loadInt(&block.filterHP);
    settings.filterLink = AM_Relaxed::loadInt(&block.filterLink);
    auto voice = std::make_unique<Korvane_OscVoice>();
    Korvane_Osc::startFilters(*voice, settings, kRate);
    float drive[4], resonance[4];
    for (int k = 0; k < 4; ++k) {
        const Targets t = targets(settings, k, 0.0f);
        voice->cutoffPitch.value[k] = t.pitch;
        resonance[k] = t.resonance;
        drive[k] = t.drive;
    }
    const Korvane_Ladder::Selectors sel = Korvane_Ladder::selectorsOf(settings);
    const int outputs = lane < 2 ? kOutputs : kOutputs - 1;
    const std::int32_t where[kOutputs] = {
        lane < 2 ? M::kLowpass1 + 2 * lane : M::kFilter3LP + lane - 2,
        lane < 2 ? M::kHighpass1 + 2 * lane : M::kFilter3LP + 2 + lane - 2,
        lane < 2 ? M::kBandpass1 + lane : M::kFilter3LP + 4 + lane - 2,
        M::kLP6 + 2 + (lane & 1), // LP12_1, LP12_2
    };
    // The impulse lands on the ladder's first clip at kImpulseLevel.
    const float input = kImpulseLevel / ((1.0f + std::max(resonance[lane], 0.0f)) * drive[lane]);
    const double rate = kRate * (settings.quality == 1 ? 4.0 : 2.0);
    // Goertzel's recursion per point and output.
    double coefficient[kPoints], s1[kOutputs][kPoints] = {}, s2[kOutputs][kPoints] = {};
    for (int i = 0; i < kPoints; ++i)
        coefficient[i] = 2.0 * std::cos(kTwoPi * frequencyAt(i) / rate);
    const V drives = V::load(drive), resonances = V::load(resonance);
    for (int n = 0; n < kSteps; ++n) {
        const Korvane_Ladder::FilterStepCutoff c = Korvane_Ladder::filterStepCutoff(*voice, sel);
        const V G = Korvane_Ladder::directCoefficient(c.cutoff, voice->cutoffConstants);
        Korvane_Ladder::stepWithCoefficient(G, drives, resonances, V::splat(n == 0 ? input : 0.0f),
                                            c.resonanceMod, *voice);
        const int fade = n - kSteps / 2;
        const double window = fade <= 0 ? 1.0 : 0.5 + 0.5 * std::cos(kTwoPi * 0.5 * fade / (kSteps / 2));
        for (int o = 0; o < outputs; ++o) {
            const double x = window * voice->sourceValues[where[o]];
            for (int i = 0; i < kPoints; ++i) {
                const double s = x + coefficient[i] * s1[o][i] - s2[o][i];
                s2[o][i] = s1[o][i];
                s1[o][i] = s;
            }
        }
    }
    for (int o = 0; o < outputs; ++o)
        for (int i = 0; i < kPoints; ++i) {
            const double a = s1[o][i], b = s2[o][i];
            const double power = std::max(a * a + b * b - coefficient[i] * a * b, 0.0);
            const double gain = std::sqrt(power) / input;
            out[o][i] = static_cast<float>(gain > 1e-6 ? 20.0 * std::log10(gain) : -120.0);
        }
    return outputs;
}

} // namespace Korvane_FilterResponse
