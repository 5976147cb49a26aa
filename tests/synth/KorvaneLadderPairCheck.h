// Two voices' ladder steps run as one pair (Korvane_Ladder::stepPairWithCoefficient) and, on
// copies of the same voices, one voice at a time, for comparing bit for bit. Built once for the
// baseline instruction set (Korvane_LadderTest.cpp) and once under the AVX2 + FMA target pragma
// (Korvane_LadderPairAvx2.cpp), like the render; the inputs come from outside, so nothing but the
// kernels is built with those instructions.
#pragma once

#include "synth/Korvane_Ladder.h"

namespace ktest {

// One step's inputs for each of the two voices.
struct LadderPairStep {
    float drive[2][4], cutoff[2][4], resonance[2][4], input[2][4], resonanceMod[2][4], white[2];
};

inline namespace KORVANE_SIMD_NAMESPACE {

// The caller holds flush-to-zero. table: a cutoff table (calibrated), or nullptr (the formula).
inline void runLadderPairs(const LadderPairStep* steps, int count, const float* table, Korvane_OscVoice* const paired[2],
                           Korvane_OscVoice* const alone[2]) {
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
        Korvane_Ladder::stepPairWithCoefficient(G, drive, resonance, input, resonanceMod, *paired[0], *paired[1]);
        for (int v = 0; v < 2; ++v)
            Korvane_Ladder::stepWithCoefficient(G[v], drive[v], resonance[v], input[v], resonanceMod[v], *alone[v]);
    }
}

} // inline namespace KORVANE_SIMD_NAMESPACE

// The AVX2 + FMA build of runLadderPairs; false (nothing run) where it is not built or the
// processor lacks those instructions.
bool runLadderPairsAvx2Fma(const LadderPairStep* steps, int count, const float* table, Korvane_OscVoice* const paired[2],
                           Korvane_OscVoice* const alone[2]);

} // namespace ktest
