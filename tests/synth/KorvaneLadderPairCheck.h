// Two voices' ladder steps run as one pair (Korvane_Ladder::stepPairWithCoefficient) and, on
// copies of the same voices, one voice at a time, for comparing bit for bit. Built once for the
// baseline instruction set (Korvane_LadderTest.cpp) and once under the AVX2 + FMA target pragma
// (Korvane_LadderPairAvx2.cpp), like the render; the inputs come from outside, so nothing but the
// kernels is built with those instructions.
#pragma once

#include "synth/Korvane_Ladder.h"

namespace ktest {

// One step's inputs for each of the two voices. For the filter steps (runFilterStepPairs) the
// input feeds the oscillator entries of the source list and drive, cutoff and resonance the ramps'
// values; the selectors, FM depths and FilterLink are the voices' parameter blocks'.
struct LadderPairStep {
    float drive[2][4], cutoff[2][4], resonance[2][4], input[2][4], resonanceMod[2][4], white[2];
};

inline namespace KORVANE_SIMD_NAMESPACE {

// The caller holds flush-to-zero. table: a cutoff table (calibrated), or nullptr (the formula).
inline void runLadderPairs(const LadderPairStep* steps, int count, const float* table,
                           Korvane_OscVoice* const paired[2], Korvane_OscVoice* const alone[2]) {
    using V = Korvane_Vec4;
    for (int i = 0; i < count; ++i) {
        const LadderPairStep& st = steps[i];
        V G[2], drive[2], resonance[2], input[2], resonanceMod[2];
        for (int v = 0; v < 2; ++v) {
            paired[v]->sourceValues[Korvane_ModSource::kWhite] = st.white[v];
            alone[v]->sourceValues[Korvane_ModSource::kWhite] = st.white[v];
            const V c = V::load(st.cutoff[v]);
            G[v] = table ? Korvane_Ladder::calibratedCoefficient(c, table)
                         : Korvane_Ladder::directCoefficient(c, paired[v]->cutoffConstants);
            drive[v] = V::load(st.drive[v]);
            resonance[v] = V::load(st.resonance[v]);
            input[v] = V::load(st.input[v]);
            resonanceMod[v] = V::load(st.resonanceMod[v]);
        }
        Korvane_Ladder::stepPairWithCoefficient(G, drive, resonance, input, resonanceMod, *paired[0],
                                                *paired[1]);
        for (int v = 0; v < 2; ++v)
            Korvane_Ladder::stepWithCoefficient(G[v], drive[v], resonance[v], input[v], resonanceMod[v],
                                                *alone[v]);
    }
}

// The same through Korvane_Ladder::filterStepPair and filterStep: inputs from the source list
// by the blocks' selectors, FM, resonance modulation and FilterLink. The blocks' tables are the
// test's own, set before the run.
template <bool Calibrated>
inline void runFilterStepPairs(const LadderPairStep* steps, int count,
                               const Korvane_OscParams* const blocks[2], Korvane_OscVoice* const paired[2],
                               Korvane_OscVoice* const alone[2]) {
    const Korvane_Ladder::Selectors sel[2] = {Korvane_Ladder::selectorsOf(*blocks[0]),
                                              Korvane_Ladder::selectorsOf(*blocks[1])};
    const float* const table[2] = {blocks[0]->cutoffTable, blocks[1]->cutoffTable};
    for (int i = 0; i < count; ++i) {
        const LadderPairStep& st = steps[i];
        for (int v = 0; v < 2; ++v)
            for (Korvane_OscVoice* voice : {paired[v], alone[v]}) {
                voice->sourceValues[Korvane_ModSource::kWhite] = st.white[v];
                for (int lane = 0; lane < 4; ++lane) {
                    voice->sourceValues[Korvane_ModSource::kOsc + lane] = st.input[v][lane];
                    voice->sourceValues[Korvane_ModSource::kOscRaw + lane] = st.resonanceMod[v][lane];
                    voice->drive.value[lane] = st.drive[v][lane];
                    voice->cutoffPitch.value[lane] = st.cutoff[v][lane];
                    voice->resonance.value[lane] = st.resonance[v][lane];
                }
            }
        Korvane_Ladder::filterStepPair<Calibrated>(*paired[0], sel[0], table[0], *paired[1], sel[1],
                                                   table[1]);
        for (int v = 0; v < 2; ++v)
            Korvane_Ladder::filterStep<Calibrated>(*alone[v], sel[v], table[v]);
    }
}

// Two voices' calibrated coefficients for the cutoffs, each voice's from its own table: side by
// side into paired, each voice alone into alone.
inline void runCoefficientPair(const float cutoff[2][4], const float* const table[2], float paired[2][4],
                               float alone[2][4]) {
    using V = Korvane_Vec4;
    const Korvane_Vec4Pair G = Korvane_Ladder::calibratedCoefficient(
        Korvane_Vec4Pair::of(V::load(cutoff[0]), V::load(cutoff[1])), table[0], table[1]);
    G.first().store(paired[0]);
    G.second().store(paired[1]);
    for (int v = 0; v < 2; ++v)
        Korvane_Ladder::calibratedCoefficient(V::load(cutoff[v]), table[v]).store(alone[v]);
}

} // namespace KORVANE_SIMD_NAMESPACE

// The AVX2 + FMA builds of runLadderPairs and runFilterStepPairs; false (nothing run) where they
// are not built or the processor lacks those instructions.
bool runLadderPairsAvx2Fma(const LadderPairStep* steps, int count, const float* table,
                           Korvane_OscVoice* const paired[2], Korvane_OscVoice* const alone[2]);
bool runFilterStepPairsAvx2Fma(const LadderPairStep* steps, int count, bool calibrated,
                               const Korvane_OscParams* const blocks[2], Korvane_OscVoice* const paired[2],
                               Korvane_OscVoice* const alone[2]);
bool runCoefficientPairAvx2Fma(const float cutoff[2][4], const float* const table[2], float paired[2][4],
                               float alone[2][4]);

} // namespace ktest
