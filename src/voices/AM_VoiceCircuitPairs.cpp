// The voice circuit's pairs: two consecutive voices of a chunk through one call of the voice
// module's two-voice routine. The first voice renders in the circuit's context as alone; the
// second in a context of its own, prepared from the circuit's as a cluster's is, whose channels are
// then added to the circuit's. Voice after voice each child still runs in the serial order for
// the shared state it keeps (a channel's glide pitches and controller slopes in the set-ups, the
// module's catch phases inside its pair routine, ended voices' stamps at the chains' ends).
#include "voices/AM_VoiceCircuit.h"

#include "engine/AM_CircuitContext.h"
#include "synth/Korvane_OscRenderPath.h"
#include "voices/AM_VoiceClusters.h"

#include <algorithm>
#include <chrono>
#include <cstring>

AM_VoiceCircuit::PairPlan AM_VoiceCircuit::planPairs(std::int32_t /*length*/, AM_CircuitContext& ctx) {
    PairPlan plan;
    SharedState* shared = getCircuitState();
    if (voicePairing == VoicePairing::kOff || shared == nullptr || pairContext == nullptr || settings == nullptr) return plan;
    // Per-note modulation and slots write shared parameter blocks voice by voice.
    if (circuitModulated || ctx.hasModulationSlots() || !voicesRenderApart(ctx)) return plan;
    for (std::int32_t pos = 0; pos < shared->runOrderLength; ++pos) {
        const std::int32_t index = shared->runOrder[pos];
        const AM_RunRecord& base = shared->runRecords[index];
        if (base.module == nullptr || base.routine == nullptr) continue;
        const AM_PairRoutine pair = Korvane_OscRenderPath::pairRoutineOf(base.routine);
        if (pair == nullptr) continue;
        // A fading, inactive, modulated or unheard module runs voice by voice.
        if (base.crossfading || !(base.flags & 1) || (childRoute[index] & kRouteInputs) || unheardSource[index] == kSkipUnheard)
            return plan;
        // Its channels (scratch the mixers after it read) lie outside the circuit's, which the second
        // voice takes over from the first only after the module.
        if (base.outputChannel + 1 >= baseChannel && base.outputChannel < baseChannel + channelCount) return plan;
        plan.modulePos = pos;
        plan.routine = pair;
        return plan;
    }
    return plan;
}

bool AM_VoiceCircuit::pairsWith(const voiceData& v, std::int32_t index, std::int32_t length, std::int32_t current) {
    // Sounding through the whole chunk: no event, no release taken now, no fast release.
    return index != current && v.playing > 0 && v.state != AM_VoiceState::kIdle &&
           v.state != AM_VoiceState::kScheduleFastRelease && std::max(0, v.chunksTillNextEvent) >= length &&
           !releaseActs(v);
}

void AM_VoiceCircuit::renderPair(voiceData& a, voiceData& b, const PairPlan& plan, std::int32_t start,
                                 std::int32_t length, AM_RunRecord& record, AM_CircuitContext& ctx) {
    SharedState* shared = getCircuitState();
    AM_CircuitContext& second = *pairContext;
    ++pairsRendered;
    const std::int32_t firstRow = std::clamp(baseChannel, 0, AM_CircuitContext::kWorkChannels);
    const std::int32_t rows = std::clamp(channelCount, 0, AM_CircuitContext::kWorkChannels - firstRow);

    // Each voice's set-up and children before the module, the first in the circuit's context.
    record.voiceNumber = static_cast<std::uint8_t>(a.index);
    const VoiceSetUp upA = setUpVoice(a, start, length, record, ctx, false);
    std::int32_t sA = start, nA = length, endedA = 0;
    runChainPart(a, sA, nA, ctx, false, false, 0, plan.modulePos, endedA);

    AM_VoiceClusters::copyForVoice(second, ctx, firstRow, 0, start, length);
    AM_RunRecord recordB = record;
    recordB.voiceNumber = static_cast<std::uint8_t>(b.index);
    const VoiceSetUp upB = setUpVoice(b, start, length, recordB, second, false);
    std::int32_t sB = start, nB = length, endedB = 0;
    runChainPart(b, sB, nB, second, false, false, 0, plan.modulePos, endedB);

    // The module, both voices in one call.
    const std::int32_t moduleIndex = shared->runOrder[plan.modulePos];
    AM_RunRecord copyA, copyB;
    childRecordFor(a, moduleIndex, false, endedA, copyA);
    childRecordFor(b, moduleIndex, false, endedB, copyB);
    if (sA == sB && nA == nB) {
        plan.routine(sA, nA, copyA, ctx, copyB, second);
        sB = sA;
        nB = nA;
    } else {
        copyA.routine(sA, nA, copyA, ctx);
        copyB.routine(sB, nB, copyB, second);
    }
    storeModulationOutputs(copyA.module, ctx, sA, nA);
    childRan(copyA, moduleIndex, false, endedA);
    storeModulationOutputs(copyB.module, second, sB, nB);
    childRan(copyB, moduleIndex, false, endedB);

    // The rest of each chain, the first voice's wholly before the second's.
    runChainPart(a, sA, nA, ctx, false, false, plan.modulePos + 1, shared->runOrderLength, endedA);
    endVoiceChain(a, endedA);
    finishVoice(a, record, ctx, upA);
    // The children after the module mix into the circuit's channels, one after the other (two mixers
    // add to the same frames): the second voice's mix goes onto the first's, as voice by voice.
    const std::size_t first = static_cast<std::size_t>(16 * start), bytes = static_cast<std::size_t>(16 * length) * sizeof(float);
    for (std::int32_t r = firstRow; r < firstRow + rows; ++r) std::memcpy(second.work[r] + first, ctx.work[r] + first, bytes);
    runChainPart(b, sB, nB, second, false, false, plan.modulePos + 1, shared->runOrderLength, endedB);
    endVoiceChain(b, endedB);
    finishVoice(b, recordB, second, upB);
    record.voiceNumber = recordB.voiceNumber;
    for (std::int32_t r = firstRow; r < firstRow + rows; ++r) std::memcpy(ctx.work[r] + first, second.work[r] + first, bytes);
}

void AM_VoiceCircuit::renderSingles(voiceData& a, voiceData& b, std::int32_t start, std::int32_t length,
                                    AM_RunRecord& record, AM_CircuitContext& ctx) {
    for (voiceData* v : {&a, &b}) {
        record.voiceNumber = static_cast<std::uint8_t>(v->index);
        std::int32_t s = start, n = length;
        renderCluster(s, n, record, ctx, false, false);
    }
}

bool AM_VoiceCircuit::choosePairs() {
    if (voicePairing == VoicePairing::kAlways) {
        pairChunkTimed = false;
        return true;
    }
    ++pairChunks;
    // Pairs first, then voices alone, until both are measured; then the faster.
    bool pairs = pairedUnitNs < 0.0 || (singleUnitNs >= 0.0 && pairedUnitNs <= singleUnitNs);
    pairChunkTimed = pairedUnitNs < 0.0 || singleUnitNs < 0.0 || pairChunks % kPairTimedEvery == 0;
    if (pairChunks >= kPairProbeEvery) {
        pairChunks = 0;
        pairs = !pairs;
        pairChunkTimed = true;
    }
    return pairs;
}

void AM_VoiceCircuit::learnPairCost(bool paired, std::int64_t ns, std::int32_t units) {
    if (units <= 0) return;
    double& estimate = paired ? pairedUnitNs : singleUnitNs;
    // A quarter of each chunk's figure: a preempted render moves the estimate only a little.
    const double sample = static_cast<double>(ns) / static_cast<double>(units);
    estimate = estimate < 0.0 ? sample : estimate + 0.25 * (sample - estimate);
}
