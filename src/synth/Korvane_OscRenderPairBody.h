// The voice module's two-voice render, built once per instruction set like the single one's body
// (Korvane_OscRenderBody.h): in Korvane_OscRenderPair.cpp for baseline x86-64 and in
// Korvane_OscRenderPairAvx2.cpp for AVX2 + FMA, files of their own, so that the single render's
// files compile as they did (the same inlining).
// Both voices come out bit for bit as one by one: where both run filters their ladders step as one
// pair; where they do not, each step's work up to the filters runs for both voices in turn, with
// both voices' oscillators in flight together.
#pragma once

#include "synth/Korvane_OscRenderBody.h"

#include <initializer_list>

namespace Korvane_OscRenderBody {
inline namespace KORVANE_SIMD_NAMESPACE {

// Whether both voices' filters run as one pair of chains...
inline bool filtersPaired(const VoiceRun& a, const VoiceRun& b) {
    return a.runFilters && b.runFilters && a.filterSideOutputsHeard == b.filterSideOutputsHeard;
}
// ...with the coefficients made before the oscillators, where their sources allow: then they are
// ready before the filter inputs are, and off the step's chain.
inline bool coefficientsFirstOf(const VoiceRun& a, const VoiceRun& b) {
    return filtersPaired(a, b) && Korvane_Ladder::coefficientReadsNoLaterSection(*a.filterSelectors) &&
           Korvane_Ladder::coefficientReadsNoLaterSection(*b.filterSelectors);
}

// A unit's steps of two voices whose filters pair (filtersPaired). Hold: both voices' coefficients
// hold (coefficientHold) through the unit or through each of its control values, made once for it
// or for each value; their drives and resonances stand too, so the ladder's terms of the
// coefficient and resonance alone are made as seldom.
template <bool Calibrated, int Hold>
[[gnu::always_inline]] inline void unitStepsPairedOf(VoiceRun& a, VoiceRun& b, std::int32_t u, bool importsA,
                                                     bool importsB) {
    constexpr bool held = Hold != kHoldsNot;
    const std::int32_t F = a.F;
    const std::int32_t stepsPerUnit = kUnitFrames * F;
    const bool coefficientsFirst = held || coefficientsFirstOf(a, b);
    // The ladders' output scale, made once where neither voice's drive moves.
    const bool drivesMove = !held && (a.filterRampsMove || b.filterRampsMove);
    const Korvane_Ladder::Pair unitScale =
        !drivesMove ? Korvane_Ladder::pairScale(*a.voice, *b.voice) : Korvane_Ladder::Pair{};
    // The filters' states beside the voices through the unit (stored back after it).
    Korvane_Ladder::PairChains chains = Korvane_Ladder::PairChains::of(*a.voice, *b.voice);
    Korvane_Ladder::FilterStepCoefficient standingA{}, standingB{};
    const auto makeStanding = [&] {
        standingA =
            Korvane_Ladder::filterStepCoefficient<Calibrated>(*a.voice, *a.filterSelectors, a.cutoffTable);
        standingB =
            Korvane_Ladder::filterStepCoefficient<Calibrated>(*b.voice, *b.filterSelectors, b.cutoffTable);
    };
    if constexpr (Hold == kHoldsThroughUnit) makeStanding();
    const auto step = [&](std::int32_t k, std::int32_t f, std::int32_t sub) __attribute__((always_inline)) {
        const std::int32_t n = u * stepsPerUnit + k;
        using Korvane_Ladder::filterStepCutoff;
        using Korvane_Ladder::filterStepInput;
        stepBeforeOscillators(a, u, f, sub, importsA);
        stepBeforeOscillators(b, u, f, sub, importsB);
        Korvane_Ladder::FilterStepInputs inputsA{}, inputsB{};
        // Both coefficients side by side: those of inputsA and inputsB are not read.
        Korvane_Ladder::Pair G{}; // set on every path; GCC at -O1 cannot tell
        const auto pairCoefficient = [&](const Korvane_Ladder::FilterStepCutoff& cutoffA,
                                         const Korvane_Ladder::FilterStepCutoff& cutoffB)
            __attribute__((always_inline)) {
            G = Korvane_Ladder::pairCoefficient<Calibrated>(cutoffA, *a.voice, a.cutoffTable, cutoffB,
                                                            *b.voice, b.cutoffTable);
            inputsA.resonanceMod = cutoffA.resonanceMod;
            inputsB.resonanceMod = cutoffB.resonanceMod;
        };
        if constexpr (held) {
            G = Korvane_Ladder::Pair::of(standingA.G, standingB.G);
            inputsA.resonanceMod = standingA.resonanceMod;
            inputsB.resonanceMod = standingB.resonanceMod;
        } else if (coefficientsFirst) {
            const bool lastStep = k == stepsPerUnit - 1;
            const auto cutoffA = filterStepCutoff(*a.voice, *a.filterSelectors, lastStep);
            pairCoefficient(cutoffA, filterStepCutoff(*b.voice, *b.filterSelectors, lastStep));
        }
        stepOscillatorsPair(a, b, k);
        stepAfterOscillators(a);
        stepAfterOscillators(b);
        if (coefficientsFirst) {
            inputsA.input = filterStepInput(*a.voice, *a.filterSelectors);
            inputsB.input = filterStepInput(*b.voice, *b.filterSelectors);
        } else {
            // Each voice's input and then its cutoff, as filterStepInputs makes them.
            inputsA.input = filterStepInput(*a.voice, *a.filterSelectors);
            const auto cutoffA = filterStepCutoff(*a.voice, *a.filterSelectors);
            inputsB.input = filterStepInput(*b.voice, *b.filterSelectors);
            pairCoefficient(cutoffA, filterStepCutoff(*b.voice, *b.filterSelectors));
        }
        const auto outputsA = [&] { stepOutputs(a, n); };
        const auto outputsB = [&] { stepOutputs(b, n); };
        const Korvane_Ladder::Pair scale =
            drivesMove ? Korvane_Ladder::pairScale(*a.voice, *b.voice) : unitScale;
        using Korvane_Ladder::stepPairFromInputs;
        if (sideOutputsAt(a, n))
            stepPairFromInputs<true>(G, inputsA, inputsB, scale, chains, !drivesMove, *a.voice, *b.voice,
                                     outputsA, outputsB);
        else
            stepPairFromInputs<false>(G, inputsA, inputsB, scale, chains, !drivesMove, *a.voice, *b.voice,
                                      outputsA, outputsB);
    };
    // Per value: each voice's value sources taken as its first step takes them, then the
    // coefficients (see unitStepsOf).
    unitStepsBy<Hold>(
        F,
        [&](std::int32_t q) __attribute__((always_inline)) {
            if (a.controlsHeard) takeControlValues(a, u, q);
            if (b.controlsHeard) takeControlValues(b, u, q);
            makeStanding();
        },
        step);
    chains.storeTo(*a.voice, *b.voice);
}

// A unit's steps of two voices whose filters do not pair (most often neither runs them): each
// part of a step up to the filters for both voices in turn, the oscillators of both in flight
// together, then each voice's filters and outputs. Each voice's work keeps its single step's order.
template <bool Calibrated>
[[gnu::noinline]] void unitStepsSideBySide(VoiceRun& a, VoiceRun& b, std::int32_t u, bool importsA,
                                           bool importsB) {
    const std::int32_t stepsPerUnit = kUnitFrames * a.F;
    a.module->unitsSideBySide.fetch_add(1, std::memory_order_relaxed);
    unitStepsBy<kHoldsNot>(
        a.F, [](std::int32_t) {},
        [&](std::int32_t k, std::int32_t f, std::int32_t sub) __attribute__((always_inline)) {
            const std::int32_t n = u * stepsPerUnit + k;
            stepBeforeOscillators(a, u, f, sub, importsA);
            stepBeforeOscillators(b, u, f, sub, importsB);
            stepOscillatorsPair(a, b, k);
            stepAfterOscillators(a);
            stepAfterOscillators(b);
            filterStepOf<Calibrated>(a, n);
            stepOutputs(a, n);
            filterStepOf<Calibrated>(b, n);
            stepOutputs(b, n);
        });
}

// A unit's steps of two voices, the filters of both in one pair of chains: neither voice's chain
// waits on the other's. Each part of a step (the sections before the oscillators, the
// oscillators, the sections after them, the filter inputs) runs for the first voice and then
// the second before the next part, so that both voices' chains are in flight at once (one whole
// voice's part before the other's would not fit the processor's window). Each voice's work keeps
// the order of its single step (sections, filter inputs, ladder, outputs). No optimize attribute:
// GCC builds such a function with its default options, contraction among them, and the pair's
// multiply-adds would fuse where the single render's do not.
template <bool Calibrated> [[gnu::noinline]] void unitStepsPaired(VoiceRun& a, VoiceRun& b, std::int32_t u) {
    const bool importsA = unitImportsMove(a), importsB = unitImportsMove(b);
    if (!filtersPaired(a, b)) return unitStepsSideBySide<Calibrated>(a, b, u, importsA, importsB);
    const int holdA = coefficientHold(a, importsA);
    const int holdB = holdA != kHoldsNot ? coefficientHold(b, importsB) : kHoldsNot;
    // Both held: per value where either voice's holds only so long.
    if (holdA == kHoldsThroughUnit && holdB == kHoldsThroughUnit)
        unitStepsPairedOf<Calibrated, kHoldsThroughUnit>(a, b, u, importsA, importsB);
    else if (holdA != kHoldsNot && holdB != kHoldsNot)
        unitStepsPairedOf<Calibrated, kHoldsThroughValue>(a, b, u, importsA, importsB);
    else
        unitStepsPairedOf<Calibrated, kHoldsNot>(a, b, u, importsA, importsB);
}

// One voice's unit steps, built once for the pair and group renders (inlined, each would carry a
// copy of the whole single step).
template <bool Calibrated> [[gnu::noinline]] void unitStepsAlone(VoiceRun& run, std::int32_t u) {
    unitSteps<Calibrated>(run, u);
}

#if KORVANE_VEC4_AVX2_FMA
// Both voices' steps ahead of the chunk in one pass where both take it (stepsAheadWidePair:
// one voice's chains leave the processor idle); their unit heads then only read the rows. They
// read nothing the units' heads before them would write.
inline void stepsAheadOfPair(VoiceRun& a, VoiceRun& b) {
    if (!chunkAhead(a) || !chunkAhead(b) || a.F != b.F || a.units != b.units) return;
    const std::int32_t stepsPerUnit = kUnitFrames * a.F;
    Korvane_OscCore::StereoColumns stereoA = stereoColumnsOf(a, 0), stereoB = stereoColumnsOf(b, 0);
    stereoA.unitSteps = stereoB.unitSteps = stepsPerUnit;
    if (!Korvane_OscCore::pairsAhead(*a.oscSelectors, a.heardOscillators, stereoA) ||
        !Korvane_OscCore::pairsAhead(*b.oscSelectors, b.heardOscillators, stereoB))
        return;
    Korvane_OscCore::stepsAheadWidePair(*a.voice, *a.oscSelectors, a.stepIncrement, stereoA, a.ahead,
                                        *b.voice, *b.oscSelectors, b.stepIncrement, stereoB, b.ahead,
                                        a.units * stepsPerUnit);
    a.aheadDone = b.aheadDone = true;
}
#endif

// Whether two voices' renders of a chunk can run side by side: the same module and parameter
// block, each in a context of its own, both heard, neither starting nor restarting a section
// (their set-up reads the catch phases that the other's tail leaves). The displayed voice may be
// either: its tail refreshes the editor's data in its turn, as its single render's does.
// Asked before either set-up; the section use it finds (uses, first and second) is the one the
// set-up keeps.
// pairable's checks of the two records and contexts, without the voices' section use.
inline bool pairableRecords(std::int32_t start, std::int32_t units, const AM_RunRecord& first,
                            const AM_ProcessContext& firstContext, const AM_RunRecord& second,
                            const AM_ProcessContext& secondContext) {
    if (start < 0 || units < 1 || start + units > 4 || &firstContext == &secondContext) return false;
    if (!first.voiceState || !second.voiceState || first.voiceState == second.voiceState || !first.module ||
        first.module != second.module || !first.parameterBlock ||
        first.parameterBlock != second.parameterBlock)
        return false;
    if (((first.flags | second.flags) & AM_RunFlag::kSilentVoice) != 0) return false;
    return firstContext.sampleRate == secondContext.sampleRate;
}

// pairable's check of one voice of records that pairableRecords takes: not starting, and no
// section of its use (found here, use) restarting.
inline bool pairableVoice(const AM_RunRecord& record, SectionUse& use) {
    const auto& block = *static_cast<const Korvane_OscParams*>(record.parameterBlock);
    auto& voice = *static_cast<Korvane_OscVoice*>(record.voiceState);
    if (voice.needsInit != 0) return false;
    use = sectionsInUseKept(voice, block, true);
    return (use.sections & ~voice.sectionsRunning) == 0;
}

inline bool pairable(std::int32_t start, std::int32_t units, const AM_RunRecord& first,
                     const AM_ProcessContext& firstContext, const AM_RunRecord& second,
                     const AM_ProcessContext& secondContext, SectionUse uses[2]) {
    return pairableRecords(start, units, first, firstContext, second, secondContext) &&
           pairableVoice(first, uses[0]) && pairableVoice(second, uses[1]);
}

// Two voices' DC blockers and decimation (blockAndDecimate), on AVX2 at 2x and at 4x with the
// right channels silent side by side: the chains are latency-bound within one voice.
[[gnu::always_inline]] inline void blockAndDecimatePair(VoiceRun& a, float dcA[4], VoiceRun& b,
                                                        float dcB[4]) {
#if KORVANE_VEC4_AVX2_FMA
    const std::int32_t channelA = a.record->outputChannel, channelB = b.record->outputChannel;
    const bool channels =
        channelA + 1 < AM_CircuitContext::kWorkChannels && channelB + 1 < AM_CircuitContext::kWorkChannels;
    const std::int32_t at = 16 * a.start;
    const auto rightSilent = [](const VoiceRun& r, const float dc[4]) {
        return rightChannelSilent(*r.voice, r.out2, r.out2B, dc);
    };
    if (a.F == 2 && channels) {
        dcBlockAndDecimatePair2x(a.frames, a.dcG, *a.voice, dcA, a.ctx->work[channelA] + at,
                                 a.ctx->work[channelA + 1] + at, *b.voice, dcB, b.ctx->work[channelB] + at,
                                 b.ctx->work[channelB + 1] + at);
        delayOneFrame(*a.voice, a.ctx->work[channelA] + at, a.ctx->work[channelA + 1] + at, a.frames);
        delayOneFrame(*b.voice, b.ctx->work[channelB] + at, b.ctx->work[channelB + 1] + at, b.frames);
        a.voice->rightStatesZero = b.voice->rightStatesZero = 0;
    } else if (a.F == 4 && channels && a.frames > 0 && rightSilent(a, dcA) && rightSilent(b, dcB)) {
        dcBlockAndDecimatePair4xLeft(a.frames, a.dcG, *a.voice, dcA, a.ctx->work[channelA] + at,
                                     a.ctx->work[channelA + 1] + at, *b.voice, dcB,
                                     b.ctx->work[channelB] + at, b.ctx->work[channelB + 1] + at);
        a.voice->rightStatesZero = b.voice->rightStatesZero = 1; // the right states as they were
    } else
#endif
    {
        blockAndDecimate(a, dcA);
        blockAndDecimate(b, dcB);
    }
}

// Two voices for one chunk, each into its own context, with the outputs, states and shared
// values that rendering the first and then the second leaves. Where pairable says so, their steps
// run side by side and, on AVX2 at 2x, their DC blockers and decimators; otherwise the voices
// render one after the other through single(chunkStart, chunkLength, record, context), the
// single render of its own file (a copy built here could differ from it).
template <bool Calibrated, class Single>
void renderVoicePair(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& first,
                     AM_ProcessContext& firstContext, AM_RunRecord& second, AM_ProcessContext& secondContext,
                     const float* cosine, std::atomic<std::uint32_t>& white, Single single) {
    SectionUse uses[2];
    if (!pairable(chunkStart, chunkLength, first, firstContext, second, secondContext, uses)) {
        single(chunkStart, chunkLength, first, firstContext);
        single(chunkStart, chunkLength, second, secondContext);
        return;
    }
    // Neither voice's set-up reads what the other's units or tail write (pairable); the set-ups
    // take the noise generator's values in the order of the single renders.
    VoiceRun a, b;
    setUpVoice<Calibrated>(a, chunkStart, chunkLength, first, firstContext, cosine, white, &uses[0]);
    setUpVoice<Calibrated>(b, chunkStart, chunkLength, second, secondContext, cosine, white, &uses[1]);
#if KORVANE_VEC4_AVX2_FMA
    stepsAheadOfPair(a, b);
#endif
    for (std::int32_t u = 0; u < a.units; ++u) {
        const bool stepsA = unitHead(a, u);
        const bool stepsB = unitHead(b, u);
        if (stepsA && stepsB) {
            unitStepsPaired<Calibrated>(a, b, u);
        } else {
            if (stepsA) unitStepsAlone<Calibrated>(a, u);
            if (stepsB) unitStepsAlone<Calibrated>(b, u);
        }
    }
    // The blockers' and decimators' chains, latency-bound within one voice, side by side.
    float dcA[4], dcB[4];
    loadBlockers(*a.voice, dcA);
    loadBlockers(*b.voice, dcB);
    blockAndDecimatePair(a, dcA, b, dcB);
    finishVoice(a, dcA, false); // b, never silent here, publishes over it
    finishVoice(b, dcB);
}

} // namespace KORVANE_SIMD_NAMESPACE
} // namespace Korvane_OscRenderBody
