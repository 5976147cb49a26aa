// The voice circuit's side of the cluster mode: when a chunk renders in clusters, the pre-run of
// the current voice, and the hand-over of spans to AM_VoiceClusters.
#include "voices/AM_VoiceCircuit.h"

#include "engine/AM_CircuitContext.h"
#include "voices/AM_VoiceClusters.h"

#include <algorithm>

// Decides for a chunk whether voices render in clusters, and routes the spans accordingly.
// beginClusters checks the settings and the cluster set; beginClustersOn then counts the candidate
// voices, opens the cluster set and pre-runs the current voice. Spans then reach the set through
// dispatchCluster or renderSpan, and finishClusters closes the chunk. Changes to the run records
// can be parked in pendingWriteBack, which applyPendingWriteBack copies to the shared records.
bool AM_VoiceCircuit::beginClusters(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                                    AM_ProcessContext& context_) {
    if (settings == nullptr || clusterSet == nullptr || settings->multiCore == 0) return false;
    return beginClustersOn(start, length, record, context_);
}

// Uses settings and clusterSet without testing them, so beginClusters has to check both first.
// Outside poly mode a stack below 3 is refused, and that early return also skips the pre-run.
bool AM_VoiceCircuit::beginClustersOn(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                                      AM_ProcessContext& context_) {
    if (!isPolyMode() && std::clamp(settings->voiceStack, 1, 8) < 3) return false;
    auto& ctx = static_cast<AM_CircuitContext&>(context_);
    const bool parallel = voicesRenderApart(ctx);
    // The voices the chunk may hand over: every sounding one and every one starting in it, but the
    // current voice.
    std::int32_t candidates = 0;
    const std::int32_t voices = std::clamp(settings->maxVoices, 1, kMaxVoices);
    for (std::int32_t i = 0; i < voices && myVoiceData != nullptr; ++i) {
        const voiceData& v = myVoiceData[i];
        if (i != ctx.currentVoice &&
            (v.playing > 0 || (v.chunksTillNextEvent < length && v.event.velocity > 0)))
            ++candidates;
    }
    const bool clusters = clusterSet->begin(ctx, baseChannel, channelCount, parallel, candidates, length);
    // Runs even when the cluster set declined the chunk, so a false result alone does not tell
    // whether the pre-run took place.
    preRunCurrentVoice(start, length, record, context_);
    return clusters;
}

bool AM_VoiceCircuit::voicesRenderApart(AM_CircuitContext& ctx) {
    // Modulation written into shared parameter blocks (per-note processors, the circuit's slots)
    // would reach voices rendering at the same time: such chunks keep every voice here.
    // Read before the modules are asked: a connection made meanwhile asks them again next time.
    const std::uint32_t connections = connectionChangeCount();
    // The walk over the modules is repeated when the plan or the connection count has changed;
    // otherwise its answer is reused. Without shared state apartKept stays false, so the next call
    // asks again.
    SharedState* shared = getCircuitState();
    if (!apartKept || apartPlan != plansTaken() || apartConnections != connections) {
        bool connected = hasInputConnections();
        for (std::int32_t i = 0; shared != nullptr && i < shared->runRecordCount && !connected; ++i)
            if (AM_AudioObject* child = shared->runRecords[i].module;
                child != nullptr && child->hasInputConnections())
                connected = true;
        apartConnected = connected;
        apartKept = shared != nullptr;
        apartPlan = plansTaken();
        apartConnections = connections;
    }
    bool parallel = !apartConnected;
    // The slot table is read on each call and is not part of the kept answer.
    if (shared != nullptr) {
        const std::int32_t row = shared->circuitRow;
        if (ctx.hasModulationSlots() && row >= 0 && row < AM_CircuitContext::kMaxCircuits &&
            ctx.applyTable[row].count > 0)
            parallel = false;
    }
    return parallel;
}

bool AM_VoiceCircuit::dispatchCluster(std::int32_t start, std::int32_t length, AM_RunRecord& record,
                                      AM_ProcessContext& context_) {
    endStand(record.voiceNumber);
    return clusterSet != nullptr &&
           clusterSet->dispatch(start, length, record, static_cast<AM_CircuitContext&>(context_));
}

void AM_VoiceCircuit::finishClusters(AM_RunRecord& /*record*/, AM_ProcessContext& context_) {
    if (clusterSet != nullptr) clusterSet->finish(static_cast<AM_CircuitContext&>(context_));
}

// Ends the deferral and uses up each pending entry once. The mark is cleared before the range
// test, so an entry whose record no longer exists is dropped and can't reach a later record with
// the same index.
void AM_VoiceCircuit::applyPendingWriteBack() {
    deferRecordWriteBack = false;
    SharedState* shared = getCircuitState();
    for (std::int32_t i = 0; i < kMaxRunRecords; ++i) {
        RecordWriteBack& w = pendingWriteBack[i];
        if (!w.pending) continue;
        w.pending = false;
        if (shared == nullptr || i >= shared->runRecordCount) continue;
        AM_RunRecord& base = shared->runRecords[i];
        base.flags = w.flags;
        base.crossfading = w.crossfading;
        base.fadePosition = w.fadePosition;
    }
}

void AM_VoiceCircuit::renderSpan(std::int32_t start, std::int32_t length, AM_RunRecord& record,
                                 AM_ProcessContext& context_, bool idle, bool current, bool clusters) {
    endStand(record.voiceNumber);
    if (clusters && clusterSet != nullptr) {
        clusterSet->renderHere(start, length, record, static_cast<AM_CircuitContext&>(context_), idle,
                               current);
        return;
    }
    renderCluster(start, length, record, context_, idle, current);
}

void AM_VoiceCircuit::renderClusterTask(std::uint32_t index) {
    if (clusterSet != nullptr) clusterSet->renderTask(index);
}

void AM_VoiceCircuit::preRunCurrentVoice(std::int32_t& start, std::int32_t& length, AM_RunRecord& /*record*/,
                                         AM_ProcessContext& context_) {
    SharedState* shared = getCircuitState();
    if (shared == nullptr || settings == nullptr) return;
    auto& ctx = static_cast<AM_CircuitContext&>(context_);
    const std::int32_t voice = std::clamp(ctx.currentVoice, 0, kMaxVoices - 1);
    // The stride is rounded down to a multiple of 4, because voiceOffset counts units of 4 bytes
    // while voiceState moves in bytes. A childStride of 103 becomes 100; voice 3 then gets a byte
    // offset of 300 and a voiceOffset of 75.
    const std::int32_t stride = settings->childStride & ~3;
    endStand(voice);
    for (std::int32_t pos = 0; pos < shared->runOrderLength; ++pos) {
        // Works on a copy, so the shared record keeps its base pointer and the shift to this voice
        // can't add up from chunk to chunk.
        AM_RunRecord copy = shared->runRecords[shared->runOrder[pos]];
        AM_AudioObject* child = copy.module;
        if (child == nullptr || copy.routine == nullptr || !(copy.flags & 1) || copy.crossfading ||
            !child->needsPreRun())
            continue;
        if (copy.voiceState != nullptr)
            copy.voiceState =
                static_cast<char*>(copy.voiceState) + static_cast<std::ptrdiff_t>(voice) * stride;
        copy.voiceOffset = voice * stride / 4;
        copy.voiceNumber = static_cast<std::uint8_t>(voice);
        copy.routine(start, length, copy, context_);
    }
}
