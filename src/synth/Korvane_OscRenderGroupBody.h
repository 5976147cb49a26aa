// The voice module's render of a group of voices (up to kGroupMost) in one call, built with the
// two-voice render (Korvane_OscRenderPair.cpp, Korvane_OscRenderPairAvx2.cpp). Where several
// voices' units run filter 1 alone (nothing hears filters 2 to 4), or filters 1 and 3 (nothing
// hears filters 2 and 4), those filters step as one lane each of one register: kGroupLanes
// filters, each lane with its voice's own arithmetic. The other units go two voices at a time as
// in renderVoicePair. The unheard filters of such a unit hold their states: nothing in the chunk
// reads them.
#pragma once

#include "synth/Korvane_OscCoreLanes.h"
#include "synth/Korvane_OscRenderPairBody.h"

#include <algorithm>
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

// Which of a voice's filters its steps need: kGroupFilterOne where nothing hears filters 2 to 4,
// kGroupFiltersOneAndThree where nothing hears filters 2 and 4, otherwise kGroupNone. The side
// outputs of the filters stepped are made at every step where the voice hears them
// (filterSideOutputsHeard), otherwise at the chunk's last step alone.
constexpr std::int32_t kGroupNone = 0, kGroupFilterOne = 1, kGroupFiltersOneAndThree = 2;
inline std::int32_t groupFiltersOf(const VoiceRun& run) {
    constexpr RenderSourceSet kFiltersTwoAndFour =
        renderSourceSetOf({M::kLowpass2, M::kHighpass2, M::kBandpass2, M::kLP6 + 1, M::kLP6 + 3, M::kLP6 + 5,
                           M::kFilter3LP + 1, M::kFilter3LP + 3, M::kFilter3LP + 5});
    constexpr RenderSourceSet kFilterThree =
        renderSourceSetOf({M::kFilter3LP, M::kFilter3LP + 2, M::kFilter3LP + 4});
    if (!run.runFilters || run.sectionUse.named.meets(kFiltersTwoAndFour)) return kGroupNone;
    return run.sectionUse.named.meets(kFilterThree) ? kGroupFiltersOneAndThree : kGroupFilterOne;
}
// The voices of one group at most, and the fewest that step faster as a group than two at a time.
constexpr std::int32_t groupMostOf(std::int32_t filters) {
    return filters == kGroupFiltersOneAndThree ? kGroupLanes / 2 : kGroupLanes;
}
constexpr std::int32_t groupLeastOf(std::int32_t filters) {
    return filters == kGroupFiltersOneAndThree ? std::min(kGroupLeast, kGroupLanes / 2) : kGroupLeast;
}

// Whether count voices' oscillators (at most kVoiceLanes) step as one voice a lane of each, and
// if so their set-up for the unit: each voice's step them (no steps ahead), their selectors alike.
inline bool setUpOscillatorLanes(Korvane_OscCore::LaneOscillators& o, VoiceRun* const* runs,
                                 std::int32_t count) {
    static_assert(kGroupLanes <= Korvane_OscCore::kVoiceLanes);
    // The lanes have no phase modulation: two voices at a time it runs faster by time, though not
    // by instructions (Tine Piano's sixteen voices: a sixth less time so).
    if (runs[0]->oscSelectors->anyPhaseMod) return false;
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

// A unit's steps of count voices (at most groupMostOf(filters), each of groupFiltersOf filters),
// the filters they need (1, or 1 and 3) as one lane each (filter 1 of every voice, then filter 3
// of every voice): each voice's sections, oscillators (a voice a lane where setUpOscillatorLanes takes them,
// otherwise two voices at a time) and filter inputs in turn, one coefficient pass and one ladder step for
// all, then each voice's outputs. held: every voice's coefficient holds (coefficientHold), made once per
// control value (the same bits as once per unit where it holds so long). sides: every voice hears side
// outputs of the filters, made at every step (otherwise none does, and they are made at the chunk's last
// step). A spare lane starts from the first voice's states and steps on no input; its results are dropped.
// One build for all (flags, not templates): the step inlines every section's.
[[gnu::noinline]] inline void unitStepsGrouped(VoiceRun* const* runs, std::int32_t count, std::int32_t u,
                                               const bool* imports, bool held, bool sides,
                                               std::int32_t filters) {
    using W = GroupLanes;
    constexpr std::int32_t L = kGroupLanes;
    const bool third = filters == kGroupFiltersOneAndThree;
    // Lanes of one filter: lane k is voice k % perFilter, taken as a mask (no division per step).
    const std::int32_t perFilter = third ? L / 2 : L;
    static_assert((L & (L - 1)) == 0 && L >= 4);
    const std::int32_t voiceMask = perFilter - 1;
    const VoiceRun& lead = *runs[0];
    const std::int32_t stepsPerUnit = kUnitFrames * lead.F;
    const float* table = lead.cutoffTable; // one parameter block for all
    bool drivesMove = false;
    for (std::int32_t i = 0; i < count; ++i)
        drivesMove = drivesMove || runs[i]->filterRampsMove;
    alignas(32) float lanes[L];
    // value(voice, filter lane) for each lane.
    const auto gathered = [&](auto value) __attribute__((always_inline)) {
        for (std::int32_t k = 0; k < L; ++k) {
            const std::int32_t v = k & voiceMask;
            lanes[k] = value(*runs[v < count ? v : 0]->voice, k < perFilter ? 0 : 2);
        }
        return loadLanes<W>(lanes);
    };
    W s[6];
    Korvane_Ladder::PairChains::eachState([&](auto i) __attribute__((always_inline)) {
        s[i] = gathered([i](const Korvane_OscVoice& v, int f) { return v.filterS[i][f]; });
    });
    const W feedback = gathered([](const Korvane_OscVoice& v, int) { return v.feedbackCoefficient; });
    Korvane_Ladder::PredictionAsHigh<W> asHigh;
    for (std::int32_t i = 0; i < count; ++i)
        asHigh.on = asHigh.on || runs[i]->voice->predictsAsHigh != 0;
    asHigh.gain = gathered([](const Korvane_OscVoice& v, int) { return v.predictionGain; });
    asHigh.lanes =
        gathered([](const Korvane_OscVoice& v, int) { return v.predictsAsHigh != 0 ? 1.0f : 0.0f; });
    const auto drives = [&] {
        return gathered([](const Korvane_OscVoice& v, int f) { return v.drive.value[f]; });
    };
    const auto resonances = [&] {
        return gathered([](const Korvane_OscVoice& v, int f) { return v.resonance.value[f]; });
    };
    W drive = drives(), resonance = resonances();
    W scale = Korvane_Ladder::outputScale(drive);
    W G{}, resonanceMod{};
    // The values made per step or control value, per filter lane (voice k's filter 1 at k, its
    // filter 3 at perFilter + k); the spare lanes' stay at a cutoff of 0 with no input or noise.
    alignas(32) float cutoffs[L] = {}, mods[L] = {}, inputs[L] = {}, whites[L] = {};
    const auto makeCoefficients = [&]() __attribute__((always_inline)) {
        for (std::int32_t i = 0; i < count; ++i) {
            const Korvane_Ladder::FilterStepCutoff c =
                Korvane_Ladder::filterStepCutoff(*runs[i]->voice, *runs[i]->filterSelectors);
            cutoffs[i] = c.cutoff.lane(0);
            mods[i] = c.resonanceMod.lane(0);
            if (third) {
                cutoffs[perFilter + i] = c.cutoff.lane(2);
                mods[perFilter + i] = c.resonanceMod.lane(2);
            }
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
        for (std::int32_t i = 0; i < count; ++i) {
            Korvane_OscVoice& voice = *runs[i]->voice;
            const V input = Korvane_Ladder::filterStepInput(voice, *runs[i]->filterSelectors);
            inputs[i] = input.lane(0);
            whites[i] = voice.sourceValues[M::kWhite];
            if (third) {
                inputs[perFilter + i] = input.lane(2);
                whites[perFilter + i] = whites[i];
            }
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
        const bool last = n == lead.steps - 1;
        if (!sides && !last) {
            Korvane_Ladder::stepMath<W, false>(G, drive, resonance, loadLanes<W>(inputs), resonanceMod, noise,
                                               feedback, asHigh, scale, s, o);
            storeLanes(o.lp, lp);
            for (std::int32_t i = 0; i < count; ++i) {
                runs[i]->voice->sourceValues[M::kLowpass1] = lp[i];
                if (third) runs[i]->voice->sourceValues[M::kFilter3LP] = lp[perFilter + i];
            }
        } else {
            // The side outputs, and at the chunk's last step the stages, as the full step keeps
            // them (the stages and coefficient are read after the chunk alone).
            Korvane_Ladder::stepMath<W, true>(G, drive, resonance, loadLanes<W>(inputs), resonanceMod, noise,
                                              feedback, asHigh, scale, s, o);
            alignas(32) float out[11][L];
            const W* parts[11] = {&o.lp,   &o.h,    &o.bp,   &o.lp6,  &o.lp12, &o.lp18,
                                  &o.y[0], &o.y[1], &o.y[2], &o.y[3], &G};
            const int kept = last ? 11 : 6;
            for (int p = 0; p < kept; ++p)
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
                const std::int32_t t = perFilter + i; // filter 3's lane
                if (third) {
                    values[M::kFilter3LP] = out[0][t];
                    values[M::kFilter3LP + 2] = out[1][t];
                    values[M::kFilter3LP + 4] = out[2][t];
                }
                if (!last) continue;
                for (int y = 0; y < 4; ++y) {
                    voice.filterY[y][0] = out[6 + y][i];
                    if (third) voice.filterY[y][2] = out[6 + y][t];
                }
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
        for (std::int32_t k = 0; k < count; ++k) {
            runs[k]->voice->filterS[i][0] = states[k];
            if (third) runs[k]->voice->filterS[i][2] = states[perFilter + k];
        }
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

// One unit of the voices that step it (in voice order): runs of groupLeastOf or more voices that
// need the same filters (groupFiltersOf), held alike and hearing side outputs alike, as groups;
// runs of as many that run no filters with their oscillators a voice a lane; the rest two at a
// time, a last one alone.
template <bool Calibrated>
[[gnu::always_inline]] inline void unitStepsOfGroup(VoiceRun* const* runs, std::int32_t count,
                                                    std::int32_t u) {
    bool imports[kGroupMost], held[kGroupMost], sides[kGroupMost], unfiltered[kGroupMost];
    std::int32_t filters[kGroupMost];
    for (std::int32_t i = 0; i < count; ++i) {
        imports[i] = unitImportsMove(*runs[i]);
        filters[i] = Calibrated ? groupFiltersOf(*runs[i]) : kGroupNone;
        held[i] = filters[i] != kGroupNone && coefficientHold(*runs[i], imports[i]) != kHoldsNot;
        sides[i] = runs[i]->filterSideOutputsHeard;
        unfiltered[i] = !runs[i]->runFilters && oscillatorsStep(*runs[i]);
    }
    for (std::int32_t i = 0; i < count;) {
        std::int32_t j = i;
        if (filters[i] != kGroupNone)
            while (j < count && j - i < groupMostOf(filters[i]) && filters[j] == filters[i] &&
                   held[j] == held[i] && sides[j] == sides[i])
                ++j;
        std::int32_t m = i;
        if (unfiltered[i])
            while (m < count && m - i < kGroupLanes && unfiltered[m] &&
                   Korvane_OscCore::lanesTake(*runs[i]->oscSelectors, *runs[m]->oscSelectors))
                ++m;
        Korvane_OscCore::LaneOscillators oscillators;
        if (filters[i] != kGroupNone && j - i >= groupLeastOf(filters[i])) {
            unitStepsGrouped(runs + i, j - i, u, imports + i, held[i], sides[i], filters[i]);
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

#if KORVANE_VEC4_AVX2_FMA
// stepsAheadOfPair for each pair of a group (set up alike: one block, rate, chunk and section
// use): the outputs' columns and what they decide found once, each voice's selectors its own.
inline void stepsAheadOfGroup(VoiceRun* runs, std::int32_t count) {
    const std::int32_t stepsPerUnit = kUnitFrames * runs[0].F;
    Korvane_OscCore::StereoColumns stereo = stereoColumnsOf(runs[0], 0);
    stereo.unitSteps = stepsPerUnit;
    if (!Korvane_OscCore::columnsPairAhead(runs[0].heardOscillators, stereo)) return;
    const auto takes = [](const VoiceRun& r) {
        return chunkAhead(r) && Korvane_OscCore::pairsAheadBy(*r.oscSelectors);
    };
    for (std::int32_t i = 0; i + 1 < count; i += 2) {
        VoiceRun &a = runs[i], &b = runs[i + 1];
        if (!takes(a) || !takes(b)) continue;
        Korvane_OscCore::StereoColumns stereoA = stereo, stereoB = stereo;
        stereoA.steps = a.voice->oversampled;
        stereoB.steps = b.voice->oversampled;
        Korvane_OscCore::stepsAheadWidePair(*a.voice, *a.oscSelectors, a.stepIncrement, stereoA, a.ahead,
                                            *b.voice, *b.oscSelectors, b.stepIncrement, stereoB, b.ahead,
                                            a.units * stepsPerUnit);
        a.aheadDone = b.aheadDone = true;
    }
}
#endif

// Whether count voices' renders of a chunk can run as one group: each pairable with the first,
// no two sharing a context or a voice state. uses: each voice's section use (see pairable), the
// first's asked once.
inline bool groupable(std::int32_t start, std::int32_t units, AM_RunRecord* const* records,
                      AM_ProcessContext* const* contexts, std::int32_t count, SectionUse* uses) {
    // pairableRecords of the first with each later voice, what the first alone decides asked once.
    const AM_RunRecord& r0 = *records[0];
    if (start < 0 || units < 1 || start + units > 4 || !r0.voiceState || !r0.module || !r0.parameterBlock ||
        (r0.flags & AM_RunFlag::kSilentVoice) != 0)
        return false;
    for (std::int32_t i = 1; i < count; ++i) {
        const AM_RunRecord& r = *records[i];
        if (contexts[i] == contexts[0] || !r.voiceState || r.voiceState == r0.voiceState ||
            r.module != r0.module || r.parameterBlock != r0.parameterBlock ||
            (r.flags & AM_RunFlag::kSilentVoice) != 0 || contexts[i]->sampleRate != contexts[0]->sampleRate)
            return false;
        for (std::int32_t j = 1; j < i; ++j)
            if (contexts[j] == contexts[i] || records[j]->voiceState == records[i]->voiceState) return false;
    }
    if (!pairableVoice(*records[0], uses[0])) return false;
    // The first's section use is the block's (found just now): a later voice's copy with its
    // stamp is too, and so is the use kept with it.
    const auto& first = *static_cast<const Korvane_OscVoice*>(records[0]->voiceState);
    for (std::int32_t i = 1; i < count; ++i) {
        const auto& voice = *static_cast<const Korvane_OscVoice*>(records[i]->voiceState);
        if (voice.needsInit == 0 && voice.useValid != 0 && voice.useSilent == 0 &&
            voice.useStamp == first.useStamp) {
            uses[i] = {voice.useSections, {}};
            uses[i].named.bits[0] = voice.useNamed[0];
            uses[i].named.bits[1] = voice.useNamed[1];
            if ((uses[i].sections & ~voice.sectionsRunning) != 0) return false;
        } else if (!pairableVoice(*records[i], uses[i])) {
            return false;
        }
    }
    return true;
}

// count voices for one chunk, each into its own context, with the outputs, states and shared
// values that rendering them one after the other leaves, but for the unheard filters of grouped
// units, which hold. Where the voices cannot group, two at a time as renderVoicePair.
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
    // One block, rate, chunk and section use for all (groupable): the later voices take what the
    // set-up finds from those alone from the first; the last publishes oscillator 1's pitch.
    for (std::int32_t i = 0; i < count; ++i) {
        setUpVoice<Calibrated>(runs[i], chunkStart, chunkLength, *records[i], *contexts[i], cosine, white,
                               &uses[i], i > 0 && !runs[0].noSteps ? &runs[0] : nullptr, i == count - 1);
        order[i] = &runs[i];
    }
#if KORVANE_VEC4_AVX2_FMA
    stepsAheadOfGroup(runs, count);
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
    // The last voice publishes the module's catch phases and tuning aid for all (none is silent).
    for (std::int32_t i = 0; i < count; ++i)
        finishVoice(runs[i], dc[i], i == count - 1);
}

} // namespace KORVANE_SIMD_NAMESPACE
} // namespace Korvane_OscRenderBody
