// The voice module's render of a group of voices (up to kGroupMost) in one call, built with the
// two-voice render (Korvane_OscRenderPair.cpp, Korvane_OscRenderPairAvx2.cpp). Where several
// voices' units run filter 1 alone (nothing hears filters 2 to 4), their filter 1 steps as one
// lane each of one register: kGroupLanes voices, each lane with its voice's own arithmetic. The
// other units go two voices at a time as in renderVoicePair. Filters 2 to 4 of such a unit hold
// their states: nothing in the chunk reads them.
#pragma once

#include "synth/Korvane_OscCoreLanes.h"
#include "synth/Korvane_OscRenderPairBody.h"

#include <type_traits>

namespace Korvane_OscRenderBody {
inline namespace KORVANE_SIMD_NAMESPACE {

constexpr std::int32_t kGroupMost = 8;
#if KORVANE_VEC4_AVX2_FMA
using GroupLanes = Korvane_Vec4Pair;
constexpr std::int32_t kGroupLanes = 8;
constexpr std::int32_t kGroupLeast = 3; // two voices step as fast as a pair
#else
using GroupLanes = V;
constexpr std::int32_t kGroupLanes = 4;
constexpr std::int32_t kGroupLeast = 2;
#endif

template <class W> [[gnu::always_inline]] inline W loadLanes(const float* p) {
    if constexpr (std::is_same_v<W, V>)
        return V::load(p);
    else
        return W::of(V::load(p), V::load(p + 4));
}
template <class W> [[gnu::always_inline]] inline void storeLanes(W w, float* p) {
    if constexpr (std::is_same_v<W, V>) {
        w.store(p);
    } else {
        w.first().store(p);
        w.second().store(p + 4);
    }
}
template <class W> [[gnu::always_inline]] inline W groupCoefficient(W cutoff, const float* table) {
    if constexpr (std::is_same_v<W, V>)
        return Korvane_Ladder::calibratedCoefficient(cutoff, table);
    else
        return Korvane_Ladder::calibratedCoefficient(cutoff, table, table);
}

// Whether a voice's filters reduce to filter 1's lp in its steps: the side outputs are made at the
// chunk's last step alone and nothing hears filters 2 to 4.
inline bool filterOneAlone(const VoiceRun& run) {
    constexpr RenderSourceSet kFiltersTwoToFour = renderSourceSetOf(
        {M::kLowpass2, M::kHighpass2, M::kBandpass2, M::kLP6 + 1, M::kLP6 + 3, M::kLP6 + 5, M::kFilter3LP,
         M::kFilter3LP + 1, M::kFilter3LP + 2, M::kFilter3LP + 3, M::kFilter3LP + 4, M::kFilter3LP + 5});
    return run.runFilters && !run.filterSideOutputsHeard && !run.sectionUse.named.meets(kFiltersTwoToFour);
}

// Whether count voices' oscillators (at most kVoiceLanes) step as one voice a lane of each, and
// if so their set-up for the unit: each voice's step them (no steps ahead), their selectors alike.
inline bool setUpOscillatorLanes(Korvane_OscCore::LaneOscillators& o, VoiceRun* const* runs,
                                 std::int32_t count) {
    static_assert(kGroupLanes <= Korvane_OscCore::kVoiceLanes);
    Korvane_OscVoice* voices[kGroupMost];
    const Korvane_OscCore::Selectors* sels[kGroupMost];
    const V* increments[kGroupMost];
    unsigned heard = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        const VoiceRun& run = *runs[i];
        if (!oscillatorsStep(run) || !Korvane_OscCore::lanesTake(*runs[0]->oscSelectors, *run.oscSelectors))
            return false;
        voices[i] = run.voice;
        sels[i] = run.oscSelectors;
        increments[i] = &run.stepIncrement;
        heard |= run.heardOscillators;
    }
    Korvane_OscCore::setUpLanes(o, voices, sels, increments, count, heard);
    runs[0]->module->unitsInOscillatorLanes.fetch_add(1, std::memory_order_relaxed);
    return true;
}

// A unit's steps of count voices (at most kGroupLanes, each filterOneAlone), their filter 1 as one
// lane each: each voice's sections, oscillators (two voices at a time) and filter inputs in turn,
// one coefficient pass and one ladder step for all, then each voice's outputs. held: every
// voice's coefficient holds (coefficientHold), made once per control value (the same bits as once
// per unit where it holds so long). A spare lane repeats the first voice; its results are dropped.
// One build for both (a flag, not a template): the step inlines every section's.
[[gnu::noinline]] inline void unitStepsGrouped(VoiceRun* const* runs, std::int32_t count, std::int32_t u,
                                               const bool* imports, bool held) {
    using W = GroupLanes;
    constexpr std::int32_t L = kGroupLanes;
    const VoiceRun& lead = *runs[0];
    const std::int32_t stepsPerUnit = kUnitFrames * lead.F;
    const float* table = lead.cutoffTable; // one parameter block for all
    bool drivesMove = false;
    for (std::int32_t i = 0; i < count; ++i)
        drivesMove = drivesMove || runs[i]->filterRampsMove;
    alignas(32) float lanes[L];
    const auto gathered = [&](auto value) __attribute__((always_inline)) {
        for (std::int32_t k = 0; k < L; ++k)
            lanes[k] = value(*runs[k < count ? k : 0]->voice);
        return loadLanes<W>(lanes);
    };
    W s[6];
    Korvane_Ladder::PairChains::eachState([&](auto i) __attribute__((always_inline)) {
        s[i] = gathered([i](const Korvane_OscVoice& v) { return v.filterS[i][0]; });
    });
    const W feedback = gathered([](const Korvane_OscVoice& v) { return v.feedbackCoefficient; });
    const auto drives = [&] { return gathered([](const Korvane_OscVoice& v) { return v.drive.value[0]; }); };
    const auto resonances = [&] {
        return gathered([](const Korvane_OscVoice& v) { return v.resonance.value[0]; });
    };
    W drive = drives(), resonance = resonances();
    W scale = Korvane_Ladder::outputScale(drive);
    W G{}, resonanceMod{};
    alignas(32) float cutoffs[L], mods[L];
    const auto makeCoefficients = [&]() __attribute__((always_inline)) {
        for (std::int32_t i = 0; i < count; ++i) {
            const Korvane_Ladder::FilterStepCutoff c =
                Korvane_Ladder::filterStepCutoff(*runs[i]->voice, *runs[i]->filterSelectors);
            cutoffs[i] = c.cutoff.lane(0);
            mods[i] = c.resonanceMod.lane(0);
        }
        for (std::int32_t k = count; k < L; ++k) {
            cutoffs[k] = cutoffs[0];
            mods[k] = mods[0];
        }
        G = groupCoefficient(loadLanes<W>(cutoffs), table);
        resonanceMod = loadLanes<W>(mods);
    };
    // The oscillators a voice a lane where every voice's step them alike.
    Korvane_OscCore::LaneOscillators oscillators;
    const bool oscillatorLanes = setUpOscillatorLanes(oscillators, runs, count);
    const auto step = [&](std::int32_t k, std::int32_t f, std::int32_t sub) __attribute__((always_inline)) {
        const std::int32_t n = u * stepsPerUnit + k;
        for (std::int32_t i = 0; i < count; ++i)
            stepBeforeOscillators(*runs[i], u, f, sub, imports[i]);
        if (oscillatorLanes) {
            Korvane_OscCore::stepLanes(oscillators);
        } else {
            for (std::int32_t i = 0; i + 1 < count; i += 2)
                stepOscillatorsPair(*runs[i], *runs[i + 1], k);
            if ((count & 1) != 0) stepOscillators(*runs[count - 1], k);
        }
        for (std::int32_t i = 0; i < count; ++i)
            stepAfterOscillators(*runs[i]);
        alignas(32) float inputs[L], whites[L];
        for (std::int32_t i = 0; i < count; ++i) {
            Korvane_OscVoice& voice = *runs[i]->voice;
            inputs[i] = Korvane_Ladder::filterStepInput(voice, *runs[i]->filterSelectors).lane(0);
            whites[i] = voice.sourceValues[M::kWhite];
        }
        for (std::int32_t k2 = count; k2 < L; ++k2) {
            inputs[k2] = inputs[0];
            whites[k2] = whites[0];
        }
        // Not held: the cutoffs after the sections, which they may read (the same bits as before
        // them where they read none).
        if (!held) makeCoefficients();
        if (drivesMove) {
            drive = drives();
            resonance = resonances();
            scale = Korvane_Ladder::outputScale(drive);
        }
        const W noise = W::splat(Korvane_Ladder::kNoise) * loadLanes<W>(whites);
        Korvane_Ladder::StepOutputs<W> o;
        alignas(32) float lp[L];
        if (n != lead.steps - 1) {
            Korvane_Ladder::stepMath<W, false>(G, drive, resonance, loadLanes<W>(inputs), resonanceMod, noise,
                                               feedback, scale, s, o);
            storeLanes(o.lp, lp);
            for (std::int32_t i = 0; i < count; ++i)
                runs[i]->voice->sourceValues[M::kLowpass1] = lp[i];
        } else {
            // The chunk's last step: filter 1's side outputs and stages as its full step keeps them.
            Korvane_Ladder::stepMath<W, true>(G, drive, resonance, loadLanes<W>(inputs), resonanceMod, noise,
                                              feedback, scale, s, o);
            alignas(32) float out[11][L];
            const W* parts[11] = {&o.lp,   &o.h,    &o.bp,   &o.lp6,  &o.lp12, &o.lp18,
                                  &o.y[0], &o.y[1], &o.y[2], &o.y[3], &G};
            for (int p = 0; p < 11; ++p)
                storeLanes(*parts[p], out[p]);
            for (std::int32_t i = 0; i < count; ++i) {
                Korvane_OscVoice& voice = *runs[i]->voice;
                float* values = voice.sourceValues;
                values[M::kLowpass1] = out[0][i];
                values[M::kHighpass1] = out[1][i];
                values[M::kBandpass1] = out[2][i];
                values[M::kLP6] = out[3][i];
                values[M::kLP6 + 2] = out[4][i];
                values[M::kLP6 + 4] = out[5][i];
                for (int y = 0; y < 4; ++y)
                    voice.filterY[y][0] = out[6 + y][i];
                voice.ladderCoefficient = out[10][i];
            }
        }
        for (std::int32_t i = 0; i < count; ++i)
            stepOutputs(*runs[i], n);
    };
    // Value by value either way: the same steps in the same order.
    unitStepsBy<kHoldsThroughValue>(
        lead.F,
        [&](std::int32_t q) __attribute__((always_inline)) {
            if (!held) return;
            for (std::int32_t i = 0; i < count; ++i)
                if (runs[i]->controlsHeard) takeControlValues(*runs[i], u, q);
            makeCoefficients();
        },
        step);
    if (oscillatorLanes) Korvane_OscCore::storeLanes(oscillators);
    alignas(32) float states[L];
    Korvane_Ladder::PairChains::eachState([&](auto i) __attribute__((always_inline)) {
        storeLanes(s[i], states);
        for (std::int32_t k = 0; k < count; ++k)
            runs[k]->voice->filterS[i][0] = states[k];
    });
}

// A unit's steps of count voices (at most kVoiceLanes) that run no filters, their oscillators
// (o, set up for them) a voice a lane: each part of a step for every voice in turn, as two voices
// side by side run them (unitStepsSideBySide), then each voice's outputs.
template <bool Calibrated>
[[gnu::noinline]] void unitStepsInLanes(VoiceRun* const* runs, std::int32_t count, std::int32_t u,
                                        const bool* imports, Korvane_OscCore::LaneOscillators& o) {
    const std::int32_t stepsPerUnit = kUnitFrames * runs[0]->F;
    unitStepsBy<kHoldsNot>(
        runs[0]->F, [](std::int32_t) {},
        [&](std::int32_t k, std::int32_t f, std::int32_t sub) __attribute__((always_inline)) {
            const std::int32_t n = u * stepsPerUnit + k;
            for (std::int32_t i = 0; i < count; ++i)
                stepBeforeOscillators(*runs[i], u, f, sub, imports[i]);
            Korvane_OscCore::stepLanes(o);
            for (std::int32_t i = 0; i < count; ++i)
                stepAfterOscillators(*runs[i]);
            for (std::int32_t i = 0; i < count; ++i) {
                filterStepOf<Calibrated>(*runs[i], n);
                stepOutputs(*runs[i], n);
            }
        });
    Korvane_OscCore::storeLanes(o);
}

// One unit of the voices that step it (in voice order): runs of kGroupLeast or more voices whose
// filter 1 steps alone, held alike, as groups; runs of as many that run no filters with their
// oscillators a voice a lane; the rest two at a time, a last one alone.
template <bool Calibrated>
[[gnu::always_inline]] inline void unitStepsOfGroup(VoiceRun* const* runs, std::int32_t count,
                                                    std::int32_t u) {
    bool imports[kGroupMost], alone[kGroupMost], held[kGroupMost], unfiltered[kGroupMost];
    for (std::int32_t i = 0; i < count; ++i) {
        imports[i] = unitImportsMove(*runs[i]);
        alone[i] = Calibrated && filterOneAlone(*runs[i]);
        held[i] = alone[i] && coefficientHold(*runs[i], imports[i]) != kHoldsNot;
        unfiltered[i] = !runs[i]->runFilters && oscillatorsStep(*runs[i]);
    }
    for (std::int32_t i = 0; i < count;) {
        std::int32_t j = i;
        if (alone[i])
            while (j < count && j - i < kGroupLanes && alone[j] && held[j] == held[i])
                ++j;
        std::int32_t m = i;
        if (unfiltered[i])
            while (m < count && m - i < kGroupLanes && unfiltered[m] &&
                   Korvane_OscCore::lanesTake(*runs[i]->oscSelectors, *runs[m]->oscSelectors))
                ++m;
        Korvane_OscCore::LaneOscillators oscillators;
        if (j - i >= kGroupLeast) {
            unitStepsGrouped(runs + i, j - i, u, imports + i, held[i]);
            i = j;
        } else if (m - i >= kGroupLeast && setUpOscillatorLanes(oscillators, runs + i, m - i)) {
            unitStepsInLanes<Calibrated>(runs + i, m - i, u, imports + i, oscillators);
            i = m;
        } else if (i + 1 < count) {
            unitStepsPaired<Calibrated>(*runs[i], *runs[i + 1], u);
            i += 2;
        } else {
            unitStepsAlone<Calibrated>(*runs[i], u);
            ++i;
        }
    }
}

// Whether count voices' renders of a chunk can run as one group: each pairable with the first,
// no two sharing a context or a voice state. uses: each voice's section use (see pairable).
inline bool groupable(std::int32_t start, std::int32_t units, AM_RunRecord* const* records,
                      AM_ProcessContext* const* contexts, std::int32_t count, SectionUse* uses) {
    for (std::int32_t i = 1; i < count; ++i) {
        SectionUse two[2];
        if (!pairable(start, units, *records[0], *contexts[0], *records[i], *contexts[i], two)) return false;
        for (std::int32_t j = 1; j < i; ++j)
            if (contexts[j] == contexts[i] || records[j]->voiceState == records[i]->voiceState) return false;
        uses[0] = two[0];
        uses[i] = two[1];
    }
    return true;
}

// count voices for one chunk, each into its own context, with the outputs, states and shared
// values that rendering them one after the other leaves, but for filters 2 to 4 of grouped
// units (unheard), which hold. Where the voices cannot group, two at a time as renderVoicePair.
template <bool Calibrated, class Single>
void renderVoiceGroup(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord* const* records,
                      AM_ProcessContext* const* contexts, std::int32_t count, const float* cosine,
                      std::atomic<std::uint32_t>& white, Single single) {
    count = std::clamp<std::int32_t>(count, 0, kGroupMost);
    SectionUse uses[kGroupMost];
    if (count <= 2 || !groupable(chunkStart, chunkLength, records, contexts, count, uses)) {
        for (std::int32_t i = 0; i + 1 < count; i += 2)
            renderVoicePair<Calibrated>(chunkStart, chunkLength, *records[i], *contexts[i], *records[i + 1],
                                        *contexts[i + 1], cosine, white, single);
        if ((count & 1) != 0) single(chunkStart, chunkLength, *records[count - 1], *contexts[count - 1]);
        return;
    }
    VoiceRun runs[kGroupMost];
    VoiceRun* order[kGroupMost];
    for (std::int32_t i = 0; i < count; ++i) {
        setUpVoice<Calibrated>(runs[i], chunkStart, chunkLength, *records[i], *contexts[i], cosine, white,
                               &uses[i]);
        order[i] = &runs[i];
    }
#if KORVANE_VEC4_AVX2_FMA
    for (std::int32_t i = 0; i + 1 < count; i += 2)
        stepsAheadOfPair(runs[i], runs[i + 1]);
#endif
    for (std::int32_t u = 0; u < runs[0].units; ++u) {
        VoiceRun* stepping[kGroupMost];
        std::int32_t m = 0;
        for (std::int32_t i = 0; i < count; ++i)
            if (unitHead(runs[i], u)) stepping[m++] = order[i];
        unitStepsOfGroup<Calibrated>(stepping, m, u);
    }
    float dc[kGroupMost][4];
    for (std::int32_t i = 0; i < count; ++i)
        loadBlockers(*runs[i].voice, dc[i]);
    for (std::int32_t i = 0; i + 1 < count; i += 2)
        blockAndDecimatePair(runs[i], dc[i], runs[i + 1], dc[i + 1]);
    if ((count & 1) != 0) blockAndDecimate(runs[count - 1], dc[count - 1]);
    for (std::int32_t i = 0; i < count; ++i)
        finishVoice(runs[i], dc[i]);
}

} // namespace KORVANE_SIMD_NAMESPACE
} // namespace Korvane_OscRenderBody
