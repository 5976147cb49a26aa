// The voice module's two-voice render, built once per instruction set like the single one's body
// (Korvane_OscRenderBody.h): in Korvane_OscRenderPair.cpp for baseline x86-64 and in
// Korvane_OscRenderPairAvx2.cpp for AVX2 + FMA, files of their own, so that the single render's
// files compile as they did (the same inlining).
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

// One pair's part of a unit's steps. Hold: both voices' coefficients hold (coefficientHold)
// through the unit or through each of its control values, made once for it or for each value;
// their drives and resonances stand too, so the ladder's terms of the coefficient and resonance
// alone are made as seldom.
template <bool Calibrated, int Hold> struct PairUnit {
    static constexpr bool held = Hold != kHoldsNot;
    VoiceRun& a;
    VoiceRun& b;
    std::int32_t u;
    bool importsA, importsB;
    bool pairFilters, coefficientsFirst, drivesMove;
    // The ladders' output scale, made once where neither voice's drive moves.
    Korvane_Ladder::Pair unitScale;
    // The filters' states beside the voices through the unit (stored back by end).
    Korvane_Ladder::PairChains chains;
    Korvane_Ladder::FilterStepCoefficient standingA{}, standingB{};

    // A step's values for the ladder, made before it.
    struct Ready {
        Korvane_Ladder::FilterStepInputs inputsA, inputsB;
        Korvane_Ladder::Pair G, scale;
    };

    [[gnu::always_inline]] PairUnit(VoiceRun& first, VoiceRun& second, std::int32_t unit, bool firstImports, bool secondImports)
        : a(first), b(second), u(unit), importsA(firstImports), importsB(secondImports), pairFilters(held || filtersPaired(a, b)),
          coefficientsFirst(held || coefficientsFirstOf(a, b)), drivesMove(!held && (a.filterRampsMove || b.filterRampsMove)),
          unitScale(pairFilters && !drivesMove ? Korvane_Ladder::pairScale(*a.voice, *b.voice) : Korvane_Ladder::Pair{}),
          chains(pairFilters ? Korvane_Ladder::PairChains::of(*a.voice, *b.voice) : Korvane_Ladder::PairChains{}) {
        if constexpr (Hold == kHoldsThroughUnit) makeStanding();
    }
    [[gnu::always_inline]] void makeStanding() {
        standingA = Korvane_Ladder::filterStepCoefficient<Calibrated>(*a.voice, *a.filterSelectors, a.cutoffTable);
        standingB = Korvane_Ladder::filterStepCoefficient<Calibrated>(*b.voice, *b.filterSelectors, b.cutoffTable);
    }
    // Per value: each voice's value sources taken as its first step takes them, then the
    // coefficients (see unitStepsOf).
    [[gnu::always_inline]] void perValue(std::int32_t q) {
        if (a.controlsHeard) takeControlValues(a, u, q);
        if (b.controlsHeard) takeControlValues(b, u, q);
        makeStanding();
    }
    // The whole step of each voice in turn, for filters that do not pair.
    [[gnu::always_inline]] void stepApart(std::int32_t k, std::int32_t f, std::int32_t sub, std::int32_t n) {
        stepBeforeFilters(a, u, k, f, sub, importsA);
        filterStepOf<Calibrated>(a, n);
        stepOutputs(a, n);
        stepBeforeFilters(b, u, k, f, sub, importsB);
        filterStepOf<Calibrated>(b, n);
        stepOutputs(b, n);
    }
    // The paired step's sections and filter inputs, up to its ladder.
    [[gnu::always_inline]] Ready beforeLadder(std::int32_t k, std::int32_t f, std::int32_t sub) {
        using Korvane_Ladder::filterStepCoefficient;
        using Korvane_Ladder::filterStepInput;
        const std::int32_t stepsPerUnit = kUnitFrames * a.F;
        stepBeforeOscillators(a, u, f, sub, importsA);
        stepBeforeOscillators(b, u, f, sub, importsB);
        Ready r;
        if constexpr (held) {
            r.inputsA.G = standingA.G;
            r.inputsA.resonanceMod = standingA.resonanceMod;
            r.inputsB.G = standingB.G;
            r.inputsB.resonanceMod = standingB.resonanceMod;
        } else if (coefficientsFirst) {
            const bool lastStep = k == stepsPerUnit - 1;
            const auto coefficientA = filterStepCoefficient<Calibrated>(*a.voice, *a.filterSelectors, a.cutoffTable, lastStep);
            const auto coefficientB = filterStepCoefficient<Calibrated>(*b.voice, *b.filterSelectors, b.cutoffTable, lastStep);
            r.inputsA.G = coefficientA.G;
            r.inputsA.resonanceMod = coefficientA.resonanceMod;
            r.inputsB.G = coefficientB.G;
            r.inputsB.resonanceMod = coefficientB.resonanceMod;
        }
        stepOscillatorsPair(a, b, k);
        stepAfterOscillators(a);
        stepAfterOscillators(b);
        if (coefficientsFirst) {
            r.inputsA.input = filterStepInput(*a.voice, *a.filterSelectors);
            r.inputsB.input = filterStepInput(*b.voice, *b.filterSelectors);
        } else {
            r.inputsA = Korvane_Ladder::filterStepInputs<Calibrated>(*a.voice, *a.filterSelectors, a.cutoffTable);
            r.inputsB = Korvane_Ladder::filterStepInputs<Calibrated>(*b.voice, *b.filterSelectors, b.cutoffTable);
        }
        r.scale = drivesMove ? Korvane_Ladder::pairScale(*a.voice, *b.voice) : unitScale;
        r.G = Korvane_Ladder::Pair::of(r.inputsA.G, r.inputsB.G);
        return r;
    }
    // The ladder's step of both voices as stepPairsKept takes it, with each voice's outputs after it.
    [[gnu::always_inline]] auto ladderIn(const Ready& r, std::int32_t n) {
        using Korvane_Ladder::Pair;
        using Korvane_Ladder::PairChains;
        const auto outputsA = [this, n] { stepOutputs(a, n); };
        const auto outputsB = [this, n] { stepOutputs(b, n); };
        return Korvane_Ladder::PairStepIn<decltype(outputsA), decltype(outputsB)>{
            r.G,
            drivesMove ? PairChains::drives(*a.voice, *b.voice) : chains.drive,
            drivesMove ? PairChains::resonances(*a.voice, *b.voice) : chains.resonance,
            Pair::of(r.inputsA.input, r.inputsB.input),
            Pair::of(r.inputsA.resonanceMod, r.inputsB.resonanceMod),
            r.scale,
            chains,
            *a.voice,
            *b.voice,
            outputsA,
            outputsB};
    }
    [[gnu::always_inline]] void ladder(const Ready& r, std::int32_t n) {
        const auto outputsA = [this, n] { stepOutputs(a, n); };
        const auto outputsB = [this, n] { stepOutputs(b, n); };
        using Korvane_Ladder::stepPairFromInputs;
        if (sideOutputsAt(a, n))
            stepPairFromInputs<true>(r.G, r.inputsA, r.inputsB, r.scale, chains, !drivesMove, *a.voice, *b.voice, outputsA, outputsB);
        else
            stepPairFromInputs<false>(r.G, r.inputsA, r.inputsB, r.scale, chains, !drivesMove, *a.voice, *b.voice, outputsA,
                                      outputsB);
    }
    [[gnu::always_inline]] void step(std::int32_t k, std::int32_t f, std::int32_t sub) {
        const std::int32_t n = u * kUnitFrames * a.F + k;
        if (!pairFilters) return stepApart(k, f, sub, n);
        ladder(beforeLadder(k, f, sub), n);
    }
    [[gnu::always_inline]] void end() {
        if (pairFilters) chains.storeTo(*a.voice, *b.voice);
    }
};

// Each part of a step (the sections before the oscillators, the oscillators, the sections after
// them, the filter inputs) runs for the first voice and then the second before the next part, so
// that both voices' chains are in flight at once (one whole voice's part before the other's would
// not fit the processor's window). Each voice's work keeps the order of its single step
// (sections, filter inputs, ladder, outputs).
template <bool Calibrated, int Hold>
[[gnu::always_inline]] inline void unitStepsPairedOf(VoiceRun& a, VoiceRun& b, std::int32_t u, bool importsA, bool importsB) {
    PairUnit<Calibrated, Hold> pair(a, b, u, importsA, importsB);
    unitStepsBy<Hold>(
        a.F, [&](std::int32_t q) __attribute__((always_inline)) { pair.perValue(q); },
        [&](std::int32_t k, std::int32_t f, std::int32_t sub) __attribute__((always_inline)) { pair.step(k, f, sub); });
    pair.end();
}

// How long both voices' coefficients hold: per value where either voice's holds only so long.
inline int pairHold(const VoiceRun& a, const VoiceRun& b, bool importsA, bool importsB) {
    const int holdA = filtersPaired(a, b) ? coefficientHold(a, importsA) : kHoldsNot;
    const int holdB = holdA != kHoldsNot ? coefficientHold(b, importsB) : kHoldsNot;
    if (holdA == kHoldsThroughUnit && holdB == kHoldsThroughUnit) return kHoldsThroughUnit;
    return holdA != kHoldsNot && holdB != kHoldsNot ? kHoldsThroughValue : kHoldsNot;
}

// A unit's steps of two voices, the filters of both in one pair of chains: neither voice's chain
// waits on the other's. No optimize attribute: GCC builds such a function with its default
// options, contraction among them, and the pair's multiply-adds would fuse where the single
// render's do not.
template <bool Calibrated>
[[gnu::noinline]] void unitStepsPaired(VoiceRun& a, VoiceRun& b, std::int32_t u) {
    const bool importsA = unitImportsMove(a), importsB = unitImportsMove(b);
    switch (pairHold(a, b, importsA, importsB)) {
    case kHoldsThroughUnit: unitStepsPairedOf<Calibrated, kHoldsThroughUnit>(a, b, u, importsA, importsB); break;
    case kHoldsThroughValue: unitStepsPairedOf<Calibrated, kHoldsThroughValue>(a, b, u, importsA, importsB); break;
    default: unitStepsPairedOf<Calibrated, kHoldsNot>(a, b, u, importsA, importsB); break;
    }
}

// Two pairs' unit steps side by side, both pairs' ladders in one step (stepPairsKept): four
// voices' chains in flight where a pair's two leave the processor waiting. Each pair's parts run
// as in its own paired step, the first pair's before the second's.
template <bool Calibrated, int Hold>
[[gnu::always_inline]] inline void unitStepsQuadOf(VoiceRun& a, VoiceRun& b, VoiceRun& c, VoiceRun& d, std::int32_t u,
                                                  const bool imports[4]) {
    PairUnit<Calibrated, Hold> first(a, b, u, imports[0], imports[1]), second(c, d, u, imports[2], imports[3]);
    unitStepsBy<Hold>(
        a.F,
        [&](std::int32_t q) __attribute__((always_inline)) {
            first.perValue(q);
            second.perValue(q);
        },
        [&](std::int32_t k, std::int32_t f, std::int32_t sub) __attribute__((always_inline)) {
            const std::int32_t n = u * kUnitFrames * a.F + k;
            const auto readyFirst = first.beforeLadder(k, f, sub);
            const auto readySecond = second.beforeLadder(k, f, sub);
            if (sideOutputsAt(a, n))
                Korvane_Ladder::stepPairsKept<true>(first.ladderIn(readyFirst, n), second.ladderIn(readySecond, n));
            else
                Korvane_Ladder::stepPairsKept<false>(first.ladderIn(readyFirst, n), second.ladderIn(readySecond, n));
        });
    first.end();
    second.end();
}

// Four voices' unit steps: as two pairs side by side where both pairs' filters pair and hold
// alike, otherwise one pair after the other.
template <bool Calibrated>
[[gnu::noinline]] void unitStepsQuad(VoiceRun& a, VoiceRun& b, VoiceRun& c, VoiceRun& d, std::int32_t u) {
    const bool imports[4] = {unitImportsMove(a), unitImportsMove(b), unitImportsMove(c), unitImportsMove(d)};
    const int hold = pairHold(a, b, imports[0], imports[1]);
    const bool together = filtersPaired(a, b) && filtersPaired(c, d) && hold == pairHold(c, d, imports[2], imports[3]) &&
                          a.F == c.F && a.steps == c.steps && a.filterSideOutputsHeard == c.filterSideOutputsHeard;
    if (!together) {
        unitStepsPaired<Calibrated>(a, b, u);
        unitStepsPaired<Calibrated>(c, d, u);
        return;
    }
    switch (hold) {
    case kHoldsThroughUnit: unitStepsQuadOf<Calibrated, kHoldsThroughUnit>(a, b, c, d, u, imports); break;
    case kHoldsThroughValue: unitStepsQuadOf<Calibrated, kHoldsThroughValue>(a, b, c, d, u, imports); break;
    default: unitStepsQuadOf<Calibrated, kHoldsNot>(a, b, c, d, u, imports); break;
    }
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
    Korvane_OscCore::stepsAheadWidePair(*a.voice, *a.oscSelectors, a.stepIncrement, stereoA, a.ahead, *b.voice, *b.oscSelectors,
                                        b.stepIncrement, stereoB, b.ahead, a.units * stepsPerUnit);
    a.aheadDone = b.aheadDone = true;
}
#endif

// Whether two voices' renders of a chunk can run side by side: the same module and parameter
// block, each in a context of its own, both heard, neither starting nor restarting a section
// (their set-up reads the catch phases that the other's tail leaves). The displayed voice may be
// either: its tail refreshes the editor's data in its turn, as its single render's does.
// Asked before either set-up; the section use it finds is the one the set-up keeps.
inline bool pairable(std::int32_t start, std::int32_t units, const AM_RunRecord& first, const AM_ProcessContext& firstContext,
                     const AM_RunRecord& second, const AM_ProcessContext& secondContext) {
    if (start < 0 || units < 1 || start + units > 4 || &firstContext == &secondContext) return false;
    if (!first.voiceState || !second.voiceState || first.voiceState == second.voiceState || !first.module ||
        first.module != second.module || !first.parameterBlock || first.parameterBlock != second.parameterBlock)
        return false;
    if (((first.flags | second.flags) & AM_RunFlag::kSilentVoice) != 0) return false;
    if (firstContext.sampleRate != secondContext.sampleRate) return false;
    const auto& block = *static_cast<const Korvane_OscParams*>(first.parameterBlock);
    for (const AM_RunRecord* record : {&first, &second}) {
        auto& voice = *static_cast<Korvane_OscVoice*>(record->voiceState);
        if (voice.needsInit != 0) return false;
        if ((sectionsInUseKept(voice, block, true).sections & ~voice.sectionsRunning) != 0) return false;
    }
    return true;
}

// Two voices for one chunk, each into its own context, with the outputs, states and shared
// values that rendering the first and then the second leaves. Where pairable says so, their steps
// run side by side and, on AVX2 at 2x, their DC blockers and decimators; otherwise the voices
// render one after the other through single(chunkStart, chunkLength, record, context), the
// single render of its own file (a copy built here could differ from it).
// Both voices' steps of unit u after their heads (stepsA, stepsB: whether each steps), side by
// side where both step.
template <bool Calibrated>
[[gnu::always_inline]] inline void pairSteps(VoiceRun& a, VoiceRun& b, std::int32_t u, bool stepsA, bool stepsB) {
    if (stepsA && stepsB) {
        unitStepsPaired<Calibrated>(a, b, u);
    } else {
        if (stepsA) unitSteps<Calibrated>(a, u);
        if (stepsB) unitSteps<Calibrated>(b, u);
    }
}

// Both voices' tails after their units: the blockers' and decimators' chains, latency-bound
// within one voice, side by side; then each voice's end, the first's before the second's.
inline void pairTail(VoiceRun& a, const AM_RunRecord& first, VoiceRun& b, const AM_RunRecord& second) {
    float dcA[4], dcB[4];
    loadBlockers(*a.voice, dcA);
    loadBlockers(*b.voice, dcB);
#if KORVANE_VEC4_AVX2_FMA
    const std::int32_t channelA = first.outputChannel, channelB = second.outputChannel;
    const bool channels = channelA + 1 < AM_CircuitContext::kWorkChannels && channelB + 1 < AM_CircuitContext::kWorkChannels;
    const std::int32_t at = 16 * a.start;
    const auto rightSilent = [](const VoiceRun& r, const float dc[4]) {
        return r.out2 == M::kNone && r.out2B == M::kNone && rightStatesAreZero(*r.voice, dc);
    };
    if (a.F == 2 && channels) {
        dcBlockAndDecimatePair2x(a.frames, a.dcG, *a.voice, dcA, a.ctx->work[channelA] + at, a.ctx->work[channelA + 1] + at,
                                 *b.voice, dcB, b.ctx->work[channelB] + at, b.ctx->work[channelB + 1] + at);
    } else if (a.F == 4 && channels && a.frames > 0 && rightSilent(a, dcA) && rightSilent(b, dcB)) {
        dcBlockAndDecimatePair4xLeft(a.frames, a.dcG, *a.voice, dcA, a.ctx->work[channelA] + at, a.ctx->work[channelA + 1] + at,
                                     *b.voice, dcB, b.ctx->work[channelB] + at, b.ctx->work[channelB + 1] + at);
    } else
#else
    static_cast<void>(first);
    static_cast<void>(second);
#endif
    {
        blockAndDecimate(a, dcA);
        blockAndDecimate(b, dcB);
    }
    finishVoice(a, dcA);
    finishVoice(b, dcB);
}

// Two voices for one chunk, each into its own context, with the outputs, states and shared
// values that rendering the first and then the second leaves. Where pairable says so, their steps
// run side by side and, on AVX2 at 2x, their DC blockers and decimators; otherwise the voices
// render one after the other through single(chunkStart, chunkLength, record, context), the
// single render of its own file (a copy built here could differ from it).
template <bool Calibrated, class Single>
void renderVoicePair(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& first, AM_ProcessContext& firstContext,
                     AM_RunRecord& second, AM_ProcessContext& secondContext, const float* cosine,
                     std::atomic<std::uint32_t>& white, Single single) {
    if (!pairable(chunkStart, chunkLength, first, firstContext, second, secondContext)) {
        single(chunkStart, chunkLength, first, firstContext);
        single(chunkStart, chunkLength, second, secondContext);
        return;
    }
    // Neither voice's set-up reads what the other's units or tail write (pairable); the set-ups
    // take the noise generator's values in the order of the single renders.
    VoiceRun a, b;
    setUpVoice<Calibrated>(a, chunkStart, chunkLength, first, firstContext, cosine, white);
    setUpVoice<Calibrated>(b, chunkStart, chunkLength, second, secondContext, cosine, white);
#if KORVANE_VEC4_AVX2_FMA
    stepsAheadOfPair(a, b);
#endif
    for (std::int32_t u = 0; u < a.units; ++u) {
        const bool stepsA = unitHead(a, u);
        const bool stepsB = unitHead(b, u);
        pairSteps<Calibrated>(a, b, u, stepsA, stepsB);
    }
    pairTail(a, first, b, second);
}

// Whether four voices' renders of a chunk can run as two pairs side by side: each pair pairable,
// all four of one module and parameter block, each with a state and a context of its own.
inline bool quadable(std::int32_t start, std::int32_t units, AM_RunRecord* const records[4],
                     AM_ProcessContext* const contexts[4]) {
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (records[i]->voiceState == records[j]->voiceState || contexts[i] == contexts[j]) return false;
    return records[0]->module == records[2]->module && records[0]->parameterBlock == records[2]->parameterBlock &&
           contexts[0]->sampleRate == contexts[2]->sampleRate &&
           pairable(start, units, *records[0], *contexts[0], *records[1], *contexts[1]) &&
           pairable(start, units, *records[2], *contexts[2], *records[3], *contexts[3]);
}

// Four voices for one chunk, each into its own context, with what rendering them one after the
// other leaves: where quadable says so, as two pairs whose units run side by side (unitStepsQuad),
// the set-ups in the voices' order, the tails one pair after the other; otherwise as two pairs
// through pair(records, contexts), the pair render of its own file.
template <bool Calibrated, class PairRender>
void renderVoiceQuad(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord* const records[4],
                     AM_ProcessContext* const contexts[4], const float* cosine, std::atomic<std::uint32_t>& white,
                     PairRender pair) {
    if (!quadable(chunkStart, chunkLength, records, contexts)) {
        pair(chunkStart, chunkLength, *records[0], *contexts[0], *records[1], *contexts[1]);
        pair(chunkStart, chunkLength, *records[2], *contexts[2], *records[3], *contexts[3]);
        return;
    }
    VoiceRun runs[4];
    for (int i = 0; i < 4; ++i) setUpVoice<Calibrated>(runs[i], chunkStart, chunkLength, *records[i], *contexts[i], cosine, white);
    VoiceRun &a = runs[0], &b = runs[1], &c = runs[2], &d = runs[3];
#if KORVANE_VEC4_AVX2_FMA
    stepsAheadOfPair(a, b);
    stepsAheadOfPair(c, d);
#endif
    for (std::int32_t u = 0; u < a.units; ++u) {
        const bool steps[4] = {unitHead(a, u), unitHead(b, u), unitHead(c, u), unitHead(d, u)};
        if (steps[0] && steps[1] && steps[2] && steps[3]) {
            unitStepsQuad<Calibrated>(a, b, c, d, u);
        } else {
            pairSteps<Calibrated>(a, b, u, steps[0], steps[1]);
            pairSteps<Calibrated>(c, d, u, steps[2], steps[3]);
        }
    }
    pairTail(a, *records[0], b, *records[1]);
    pairTail(c, *records[2], d, *records[3]);
}

} // inline namespace KORVANE_SIMD_NAMESPACE
} // namespace Korvane_OscRenderBody
