// runLadderPairs built for AVX2 + FMA, as Korvane_OscRenderAvx2.cpp builds the render: everything
// but the kernels is included before the target pragma.
#include "synth/Korvane_OscParams.h"
#include "synth/Korvane_OscRenderPath.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#if defined(KORVANE_SIMD_NAMESPACE)
#error "the kernels must be first included under the target pragma below"
#endif
// Has to be defined before KorvaneLadderPairCheck.h is included, since the kernels come in with
// that header and are compiled as it is read.
#define KORVANE_SIMD_AVX2_FMA 1
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#include "KorvaneLadderPairCheck.h"

namespace {
// Lies between push_options and pop_options, so the compiler may use AVX2 and FMA in its body.
// Call it only once the processor is known to have them; elsewhere it could stop on an illegal
// instruction.
void runAvx2(const ktest::LadderPairStep* steps, int count, const float* table,
             Korvane_OscVoice* const paired[2], Korvane_OscVoice* const alone[2]) {
    ktest::runLadderPairs(steps, count, table, paired, alone);
}
void runFilterAvx2(const ktest::LadderPairStep* steps, int count, bool calibrated,
                   const Korvane_OscParams* const blocks[2], Korvane_OscVoice* const paired[2],
                   Korvane_OscVoice* const alone[2]) {
    if (calibrated)
        ktest::runFilterStepPairs<true>(steps, count, blocks, paired, alone);
    else
        ktest::runFilterStepPairs<false>(steps, count, blocks, paired, alone);
}
void runCoefficientAvx2(const float cutoff[2][4], const float* const table[2], float paired[2][4],
                        float alone[2][4]) {
    ktest::runCoefficientPair(cutoff, table, paired, alone);
}
} // namespace
#pragma GCC pop_options

// Defined after pop_options, so this entry point is plain code that can run on a processor without
// AVX2. It asks first and only then enters the function built for the wider set. False means that
// nothing ran and the voices are unchanged.
bool ktest::runLadderPairsAvx2Fma(const LadderPairStep* steps, int count, const float* table,
                                  Korvane_OscVoice* const paired[2], Korvane_OscVoice* const alone[2]) {
    if (!Korvane_OscRenderPath::available(Korvane_RenderPath::kAvx2Fma)) return false;
    runAvx2(steps, count, table, paired, alone);
    return true;
}

bool ktest::runFilterStepPairsAvx2Fma(const LadderPairStep* steps, int count, bool calibrated,
                                      const Korvane_OscParams* const blocks[2],
                                      Korvane_OscVoice* const paired[2], Korvane_OscVoice* const alone[2]) {
    if (!Korvane_OscRenderPath::available(Korvane_RenderPath::kAvx2Fma)) return false;
    runFilterAvx2(steps, count, calibrated, blocks, paired, alone);
    return true;
}

// On false neither output array has been written, so the caller must not compare them.
bool ktest::runCoefficientPairAvx2Fma(const float cutoff[2][4], const float* const table[2],
                                      float paired[2][4], float alone[2][4]) {
    if (!Korvane_OscRenderPath::available(Korvane_RenderPath::kAvx2Fma)) return false;
    runCoefficientAvx2(cutoff, table, paired, alone);
    return true;
}
#else
#include "KorvaneLadderPairCheck.h"

// Stands in when the compiler or processor family does not match the condition above. Returning
// false without touching the voices makes the tests skip this path, just as they do on a processor
// that lacks the instructions.
bool ktest::runLadderPairsAvx2Fma(const LadderPairStep*, int, const float*, Korvane_OscVoice* const[2],
                                  Korvane_OscVoice* const[2]) {
    return false;
}
bool ktest::runFilterStepPairsAvx2Fma(const LadderPairStep*, int, bool, const Korvane_OscParams* const[2],
                                      Korvane_OscVoice* const[2], Korvane_OscVoice* const[2]) {
    return false;
}
bool ktest::runCoefficientPairAvx2Fma(const float[2][4], const float* const[2], float[2][4], float[2][4]) {
    return false;
}
#endif
