// The silent current voice's stand. Its render (the idle chain, for the CV outputs alone) is a
// function of the bytes it reads; a render that left every one of them as it found it would
// leave them so again. So before a render the circuit copies all it reads (its children's blocks
// and voice states, the voice, the settings, the controllers, the context's windows and rates),
// and when the render left the copy whole and nothing else has moved it since, the next chunk's
// render is left out. The chunk's length is an input of the render the copy does not hold: the
// stand holds for the lengths whose render it has seen leave the copy whole. A child's clock
// (the sequencer's phases) may move meanwhile, moved alone, as long as it changes nothing the
// others read and sends no gate. What only the voice's other paths (a render, a start, a gate, a
// reset) write is compared once, after the render that takes the stand: each of those paths ends
// the stand (endStand). Inside a block, a chunk after a stood one with nothing between that could
// move those bytes is not compared again (standLeftSince), and where no voice needs taking up it
// runs the stood chunk's work alone (restChunk); so does a block's first chunk, compared unless
// no value was set and the host moved nothing the stand reads since the last block's first.
#include "engine/AM_CircuitContext.h"
#include "engine/AM_MainLoopCircuit.h"
#include "params/AM_RestRun.h"
#include "params/AM_RunFlags.h"
#include "params/AM_StandingChild.h"
#include "voices/AM_VoiceCircuit.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstddef>
#include <cstring>

namespace {

// Chunks to wait after a render that was no stand, doubled up to the last.
constexpr std::int32_t kFirstBackOff = 1;
constexpr std::int32_t kLastBackOff = 8;
// Sources above 46 have no usage bit.
constexpr std::int32_t kStandFirstUnflaggedSource = 47;
// Outputs of a clock that moves over a block at rest at once.
constexpr std::int32_t kMaxKeptOutputs = 8;
constexpr std::int32_t kFourOutputs = 4;

// The bytes of a state or block but the spans left out (in order, apart).
bool addLeftOut(AM_VoiceStand& st, const void* at, std::int32_t size, const AM_StandingChild::Span* spans,
                int count) {
    const auto* bytes = static_cast<const char*>(at);
    const std::size_t whole = static_cast<std::size_t>(std::max(0, size));
    std::size_t from = 0;
    for (int k = 0; k < count; ++k) {
        if (spans[k].from < from || spans[k].to < spans[k].from || spans[k].to > whole) return false;
        st.add(bytes + from, spans[k].from - from);
        from = spans[k].to;
    }
    return st.add(bytes + from, whole - from);
}

// The values of the sources in runs ([from, to) pairs, count entries): four at a time, a run's
// last four overlapping those before them (values outside the runs are others').
void copyRuns(float* to, const float* from, const std::uint8_t* runs, std::int32_t count) {
    for (std::int32_t i = 0; i + 1 < count; i += 2) {
        std::int32_t l = runs[i];
        const std::int32_t end = runs[i + 1];
        if (end - l < 4) {
            for (; l < end; ++l)
                to[l] = from[l];
            continue;
        }
        for (; l + 4 < end; l += 4)
            std::memcpy(to + l, from + l, 4 * sizeof(float));
        std::memcpy(to + end - 4, from + end - 4, 4 * sizeof(float));
    }
}

} // namespace

void AM_VoiceCircuit::renderSilentCurrent(voiceData& v, std::int32_t s, std::int32_t n, AM_RunRecord& record,
                                          AM_CircuitContext& ctx, bool clusters) {
    // Chunks of one span from the chunk's start: the length, one to four units, is the render's
    // only input the stand does not hold (the windows past it keep what they held).
    const bool may =
        voiceStanding == VoiceStanding::kOn && !clusters && s == 0 && n >= 1 && n <= kStandLengths;
    if (may && standReady.load(std::memory_order_relaxed) &&
        standVoice.load(std::memory_order_relaxed) == v.index && standStillHolds(ctx)) {
        if (standLengths & (1u << (n - 1))) {
            runStoodChunks(n, n, 1, ctx, false);
            return;
        }
        // A length the stand has not seen: its render from the same bytes, left as they were,
        // would leave them so again too.
        renderSpan(s, n, record, ctx, true, true, clusters);
        keepStand(v, n, ctx);
        return;
    }
    standReady.store(false, std::memory_order_relaxed);
    standNextUnit = -1;
    if (!may || (standWait > 0 && --standWait > 0) || !gatherStand(v, ctx)) {
        renderSpan(s, n, record, ctx, true, true, clusters);
        return;
    }
    standLengths = 0;
    renderSpan(s, n, record, ctx, true, true, clusters);
    keepStand(v, n, ctx);
}

void AM_VoiceCircuit::keepStand(const voiceData& v, std::int32_t n, const AM_CircuitContext& ctx) {
    standControllerChanges = controllerChangeCount();
    standBlockStartSeen = false; // a new stand, or none: compared at the next block's start
    bool stands = standHolds() && standOnce->same();
    for (std::int32_t i = 0; i < standChildCount && stands; ++i)
        stands = !standChildren[i].clock || standChildren[i].child->clockStands(standChildren[i].record);
    standVoice.store(v.index, std::memory_order_relaxed);
    if (stands) {
        if (standLengths == 0) ++standsTakenCount;
        standLengths = static_cast<std::uint8_t>(standLengths | 1u << (n - 1));
        copyRuns(standValues[n - 1], ctx.modLastValues, standValueSources, standValueCount);
        standBackOff = 0;
    } else {
        standLengths = 0;
        standBackOff = std::clamp(2 * standBackOff, kFirstBackOff, kLastBackOff);
        standWait = standBackOff + 1;
    }
    standReady.store(stands, std::memory_order_relaxed);
}

bool AM_VoiceCircuit::standLeftSince(const AM_CircuitContext& ctx) const {
    // The block's first chunk compares (the main circuit's count also moves with each block's
    // end): between blocks other threads' sets land and the host moves the tempo. Inside a block
    // the circuit's own note input moves the action count, the controllers their count, and the
    // main circuit's count everything else its chunk may write.
    return ctx.blockStart == 0 && standGoesOn(ctx) && standWatch->standBreakCount() == standBreaksSeen;
}

bool AM_VoiceCircuit::standGoesOn(const AM_CircuitContext& ctx) const {
    return !compareEveryChunk && standNextUnit == ctx.unitCounter && standWatch != nullptr &&
           std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(actionCounter))
                   .load(std::memory_order_relaxed) == standActionsSeen &&
           noteState->soundingVoices == 0;
}

bool AM_VoiceCircuit::standStillHolds(const AM_CircuitContext& ctx) {
    const bool left = standLeftSince(ctx);
    standNextUnit = -1;
    if (!standHoldsButTheCompare()) return false;
    if (!left) return stand->same();
    ++uncomparedStands;
    return true;
}

namespace {

// The context's fields the stand reads that move between blocks but by a value's set (which moves
// the manager's count): the host's tempo and the rates; the current voice's note, the cycle, the
// smoothing, the gate and note listeners and the slots (the block's start may move those); the
// usage words. Each run as f(bytes, count).
template <typename F> void forBetweenBlocksFields(const AM_CircuitContext& ctx, F&& f) {
    const auto run = [&f](const void* from, const void* to, std::size_t last) {
        f(static_cast<const unsigned char*>(from),
          static_cast<std::size_t>(static_cast<const char*>(to) - static_cast<const char*>(from)) + last);
    };
    run(&ctx.sampleRate, &ctx.tempo, sizeof ctx.tempo);
    run(&ctx.currentVoice, &ctx.slotCount, sizeof ctx.slotCount);
    run(ctx.modUsageWords, ctx.bipolarWords, sizeof ctx.bipolarWords);
}

} // namespace

bool AM_VoiceCircuit::betweenBlocksStand(const AM_CircuitContext& ctx, std::uint32_t values) const {
    // Nor has anything of this chunk before the circuit moved the main circuit's count (its
    // controllers, slots, plans, other children), but the block's end.
    if (!standBlockStartSeen || values != standValuesSeen ||
        standWatch->standBreakCount() - standWatch->blockEndBreakCount() !=
            standBreaksSeen - standBlockEndsSeen)
        return false;
    std::size_t at = 0;
    bool same = true;
    forBetweenBlocksFields(ctx, [&](const unsigned char* bytes, std::size_t count) {
        same = same && at + count <= kBetweenBlocksBytes &&
               std::memcmp(standContextSeen + at, bytes, count) == 0;
        at += count;
    });
    return same;
}

void AM_VoiceCircuit::keepBetweenBlocks(const AM_CircuitContext& ctx, std::uint32_t values) {
    std::size_t at = 0;
    bool fits = true;
    forBetweenBlocksFields(ctx, [&](const unsigned char* bytes, std::size_t count) {
        fits = fits && at + count <= kBetweenBlocksBytes;
        if (fits) std::memcpy(standContextSeen + at, bytes, count);
        at += count;
    });
    standValuesSeen = values;
    standBlockStartSeen = fits;
}

std::int32_t AM_VoiceCircuit::restVoice(std::uint32_t lengthBits, std::int32_t units,
                                        const AM_CircuitContext& ctx) {
    // What renderSilentCurrent's stood chunk asks, and what the whole path's steps before it
    // would find unchanged: no plan or connection moved (the unheard marks and routes stand), no
    // clusters. Changes made elsewhere move the counts standLeftSince reads; at a block's first
    // chunk, where those between blocks do not, the stand is compared (last), unless no value
    // and none of the context's fields moved since the last block's (betweenBlocksStand).
    // Chunks start at 0.
    const std::int32_t count = std::clamp(settings->maxVoices, 1, kMaxVoices);
    const std::int32_t current = std::clamp(ctx.currentVoice, 0, count - 1);
    const bool compare = ctx.blockStart != 0 && standGoesOn(ctx);
    if (lengthBits == 0 || (lengthBits & ~static_cast<std::uint32_t>(standLengths)) != 0 ||
        voiceStanding != VoiceStanding::kOn || settings->multiCore != 0 ||
        !(compare || standLeftSince(ctx)) || !standReady.load(std::memory_order_relaxed) ||
        standVoice.load(std::memory_order_relaxed) != current || sourceReaderCount < 0 ||
        markedPlan != plansTaken() || !routesMarked || routedPlan != plansTaken() ||
        routedConnections != connectionChangeCount())
        return -1;
    // No voice sounds, starts or ends in the units; the current one is the only one the whole
    // path would take up (its next event comes no nearer than the units' end).
    // One test after all voices, not a branch a voice: at rest none of them is busy (the bits
    // of every voice's playing state and start flag, and the nearest event of those counted).
    static_assert(AM_VoicePlaying::kSilent == 0);
    const voiceData* voices = myVoiceData;
    std::int32_t busyBits = 0, nearest = INT32_MAX, i = 0;
    for (; i < count; ++i) {
        busyBits |= voices[i].playing | voices[i].noteStarted;
        nearest = std::min(nearest, voices[i].chunksTillNextEvent);
    }
    for (; i < kMaxVoices; ++i)
        busyBits |= voices[i].playing | voices[i].noteStarted;
    if (busyBits != 0 || nearest < units) return -1;
    const voiceData& v = myVoiceData[current];
    if (v.state == AM_VoiceState::kFastReleasing || v.state == AM_VoiceState::kScheduleFastRelease ||
        !standHoldsButTheCompare())
        return -1;
    if (compare) {
        // The count first: a set landing during the compare moves it for the next block.
        const std::uint32_t values = standWatch->valueChangeCount();
        blockStartCompared = !betweenBlocksStand(ctx, values);
        if (blockStartCompared && !stand->same()) return -1;
        blockStartValues = values; // kept by the rest (restUnits)
    }
    return current;
}

void AM_VoiceCircuit::restUnits(std::int32_t current, std::int32_t last, std::int32_t units,
                                std::int32_t chunks, AM_RunRecord& record, AM_CircuitContext& ctx,
                                bool blockRests) {
    voiceData& v = myVoiceData[current];
    // A block's first chunk that found nothing moved (no compare) holds what it would keep.
    if (ctx.blockStart != 0 && blockStartCompared) keepBetweenBlocks(ctx, blockStartValues);
    standNextUnit = -1;
    deferRecordWriteBack = false;
    v.index = current;
    record.voiceNumber = static_cast<std::uint8_t>(current);
    runStoodChunks(last, units, chunks, ctx, blockRests);
    uncomparedStands += ctx.blockStart != 0 && blockStartCompared ? chunks - 1 : chunks;
    restedChunks += chunks;
    if (v.chunksTillNextEvent < AM_VoiceMarker::kNoEvent) v.chunksTillNextEvent -= units;
    // Saturating, as chunk by chunk.
    voiceData* voices = myVoiceData;
    const std::int32_t top = INT32_MAX - units;
    const auto count = [top, units](voiceData& w) {
        w.unitsSinceEnd = w.unitsSinceEnd > top ? INT32_MAX : w.unitsSinceEnd + units;
    };
    static_assert(kMaxVoices % 4 == 0);
    for (std::int32_t i = 0; i < kMaxVoices; i += 4) { // four a step: the loop's own count costs as much
        count(voices[i]);
        count(voices[i + 1]);
        count(voices[i + 2]);
        count(voices[i + 3]);
    }
    ctx.currentVoice = current;
    // The monophonic reuse marks are clear (only note input sets them); note ends go out as ever.
    reportNoteEnds();
}

bool AM_VoiceCircuit::restChunk(std::int32_t start, std::int32_t length, AM_RunRecord& record,
                                AM_CircuitContext& ctx) {
    if (start != 0 || length < 1 || length > kStandLengths) return false;
    const std::int32_t current = restVoice(1u << (length - 1), length, ctx);
    if (current < 0) return false;
    restUnits(current, length, length, 1, record, ctx, false);
    return true;
}

bool AM_VoiceCircuit::restsThrough(const AM_RunRecord& record, const AM_RestRun& run,
                                   const AM_ProcessContext& context) {
    // As renderChunk's steps before its restChunk: no reconfiguration, no plan waiting.
    if (record.routine != &AM_VoiceCircuit::processChunk || record.module != this || myVoiceData == nullptr ||
        settings == nullptr || run.chunks < 1 || run.last < 1 || run.last > kStandLengths ||
        AM_RestRun::kFullUnits > kStandLengths || reconfigurePending.load(std::memory_order_acquire) ||
        planWaiting())
        return false;
    return restVoice(run.lengthBits(), run.units(), static_cast<const AM_CircuitContext&>(context)) >= 0;
}

void AM_VoiceCircuit::restChunks(AM_RunRecord& record, const AM_RestRun& run, AM_ProcessContext& context) {
    auto& ctx = static_cast<AM_CircuitContext&>(context);
    if (auto* own = static_cast<VoiceState*>(voiceState)) {
        own->chunkLength = run.last;
        own->chunkStart = 0;
    }
    restUnits(std::clamp(ctx.currentVoice, 0, std::clamp(settings->maxVoices, 1, kMaxVoices) - 1), run.last,
              run.units(), run.chunks, record, ctx, true);
}

void AM_VoiceCircuit::runStoodChunks(std::int32_t last, std::int32_t units, std::int32_t chunks,
                                     AM_CircuitContext& ctx, bool blockRests) {
    // The values the render writes without reading them first (others move them between chunks):
    // every chunk writes the same ones, and the last chunk's length's stay.
    copyRuns(ctx.modLastValues, standValues[last - 1], standValueSources, standValueCount);
    // The clocks move unit by unit: the chunks' units as one run.
    for (std::int32_t k = 0; k < standClockCount; ++k) {
        StandChild& c = standChildren[standClocks[k]];
        c.child->moveClock(0, units, c.record, ctx);
    }
    if (standMovingCount > 0) moveOutputClocks(last, chunks, ctx, blockRests);
    stoodChunks += chunks;
    if (standWatch == nullptr) return;
    standWatch->setStandingChild(this);
    standNextUnit = ctx.unitCounter + units;
    standBreaksSeen = standWatch->standBreakCount();
    standBlockEndsSeen = standWatch->blockEndBreakCount();
    standActionsSeen = std::atomic_ref<std::uint32_t>(actionCounter).load(std::memory_order_relaxed);
}

bool AM_VoiceCircuit::movingClocksAlone(const AM_CircuitContext& ctx) const {
    // Sources the render's set-up keeps for the voice and fills by their usage bits (1..46).
    const std::int32_t lowest = std::max(1, settings->firstOutput + numOutputs);
    const std::int32_t top =
        std::min({ctx.modSourceCount + 1, AM_CircuitContext::kMaxSources, kStandFirstUnflaggedSource});
    for (std::int32_t k = 0; k < standMovingCount; ++k) {
        const StandChild& m = standChildren[standMoving[k]];
        const std::int32_t first = m.record.module->firstOutput, count = m.record.module->numOutputs;
        if (count < 1 || first < lowest || first + count > top) return false;
        for (std::int32_t i = 0; i < standChildCount; ++i)
            if (i != standMoving[k] && standChildren[i].child->readsSourcesOf(m.record.module, first, count,
                                                                              standChildren[i].record))
                return false;
    }
    return true;
}

bool AM_VoiceCircuit::movingOutputsRead(const SharedState& shared) {
    // Before any copy, so that a voice whose clock's outputs another module reads gives up soon;
    // a chain without such a clock is not walked again (the kinds of its children stay).
    if (movingClocksLooked && movingClocksChain == idleChainsFound && !chainHasMovingClocks) return false;
    const AM_StandingChild* standing[kMaxRunRecords] = {};
    bool moving = false;
    for (std::int32_t i = 0; i < idleChainLength; ++i) {
        AM_AudioObject* module = shared.runRecords[idleChain[i]].module;
        if (module == nullptr || unheardSource[idleChain[i]] == kSkipUnheard) continue;
        standing[i] = dynamic_cast<const AM_StandingChild*>(module);
        moving =
            moving || (standing[i] != nullptr && standing[i]->hasClock() && standing[i]->clockMovesOutputs());
    }
    movingClocksLooked = true;
    movingClocksChain = idleChainsFound;
    chainHasMovingClocks = moving;
    for (std::int32_t k = 0; moving && k < idleChainLength; ++k) {
        if (standing[k] == nullptr || !standing[k]->hasClock() || !standing[k]->clockMovesOutputs()) continue;
        const AM_AudioObject* m = shared.runRecords[idleChain[k]].module;
        for (std::int32_t i = 0; i < idleChainLength; ++i)
            if (i != k && standing[i] != nullptr &&
                standing[i]->readsSourcesOf(m, m->firstOutput, m->numOutputs,
                                            shared.runRecords[idleChain[i]]))
                return true;
    }
    return false;
}

void AM_VoiceCircuit::moveOutputClocks(std::int32_t last, std::int32_t chunks, AM_CircuitContext& ctx,
                                       bool blockRests) {
    voiceData& v = myVoiceData[std::clamp(standVoice.load(std::memory_order_relaxed), 0, kMaxVoices - 1)];
    // In a block at rest a clock that reads none of its outputs moves over all its chunks at once,
    // but of those that would draw from the shared random state only one alone may (the draws of
    // several keep the chunks' order): the others move chunk by chunk, side by side, as ever.
    bool chunkByChunk[kMaxStandChildren];
    std::int32_t left = standMovingCount;
    if (blockRests) {
        AM_RestRun run;
        run.chunks = chunks;
        run.last = last;
        const auto atOnce = [&](std::int32_t k, bool mayDraw) __attribute__((always_inline)) {
            StandChild& m = standChildren[standMoving[k]];
            const std::int32_t first = m.record.module->firstOutput, count = m.record.module->numOutputs;
            float kept[kMaxKeptOutputs];
            if (m.readsOwnOutputs || count > kMaxKeptOutputs ||
                !m.child->moveClockOverRest(run, m.record, ctx, kept, mayDraw))
                return false;
            // As the chunks leave them: the used sources' last values as the last chunk starts.
            float* __restrict values = v.sourceValues + first;
            float* __restrict lastValues = ctx.modLastValues + first;
            const float* before = chunks > 1 ? kept : values;
            const float* __restrict ends = &ctx.modWindows[first][4 * last - 1];
            const auto keep = [&](std::int32_t o) {
                if ((m.usedOutputs >> o) & 1u) lastValues[o] = before[o];
            };
            if (count == kFourOutputs) { // the LFO's: each step written out
                keep(0);
                keep(1);
                keep(2);
                keep(3);
                values[0] = ends[0];
                values[1] = ends[AM_CircuitContext::kWindowValues];
                values[2] = ends[2 * AM_CircuitContext::kWindowValues];
                values[3] = ends[3 * AM_CircuitContext::kWindowValues];
            } else {
                for (std::int32_t o = 0; o < count; ++o) {
                    keep(o);
                    values[o] = ends[o * AM_CircuitContext::kWindowValues];
                }
            }
            --left;
            return true;
        };
        for (std::int32_t k = 0; k < standMovingCount; ++k)
            chunkByChunk[k] = !atOnce(k, standMovingCount == 1);
        for (std::int32_t k = 0; left == 1 && standMovingCount > 1 && k < standMovingCount; ++k)
            if (chunkByChunk[k]) chunkByChunk[k] = !atOnce(k, true);
        if (left == 0) return;
    } else {
        std::fill_n(chunkByChunk, standMovingCount, true);
    }
    for (std::int32_t c = 0; c < chunks; ++c) {
        const std::int32_t end = 4 * (c + 1 < chunks ? AM_RestRun::kFullUnits : last);
        // As the render's set-up: a used source holds the voice's kept value until its module
        // writes it (the window too, where the clock reads it before writing all of it); the
        // clocks, which read none of each other's, run in chain order; the windows' last values
        // are kept.
        for (std::int32_t k = 0; k < standMovingCount; ++k) {
            if (!chunkByChunk[k]) continue;
            const StandChild& m = standChildren[standMoving[k]];
            const std::int32_t first = m.record.module->firstOutput;
            for (std::uint32_t bits = m.usedOutputs; bits != 0; bits &= bits - 1) {
                const std::int32_t l = first + std::countr_zero(bits);
                ctx.modLastValues[l] = v.sourceValues[l];
                if (m.readsOwnOutputs) std::fill_n(ctx.modWindows[l], end, v.sourceValues[l]);
            }
        }
        // In a block at rest nothing reads the windows but their last values (each chunk that
        // reads them after it writes them first).
        for (std::int32_t k = 0; k < standMovingCount; ++k) {
            if (!chunkByChunk[k]) continue;
            StandChild& m = standChildren[standMoving[k]];
            if (blockRests)
                m.child->moveClockToLastValues(0, end / 4, m.record, ctx);
            else
                m.child->moveClock(0, end / 4, m.record, ctx);
        }
        for (std::int32_t k = 0; k < standMovingCount; ++k) {
            if (!chunkByChunk[k]) continue;
            const AM_AudioObject* m = standChildren[standMoving[k]].record.module;
            for (std::int32_t l = m->firstOutput; l < m->firstOutput + m->numOutputs; ++l)
                v.sourceValues[l] = ctx.modWindows[l][end - 1];
        }
    }
}

bool AM_VoiceCircuit::standHoldsButTheCompare() {
    if (idleChainStale || idleChainsFound != standChainsFound ||
        controllerChangeCount() != standControllerChanges)
        return false;
    for (std::int32_t k = 0; k < standMarkedCount; ++k) {
        const StandChild& c = standChildren[standMarked[k]];
        std::uint32_t marks[4] = {};
        if (c.child->standingMarks(marks) != c.markCount) return false;
        // All four words: those past the count are 0 in both (gatherStand clears them).
        if (((marks[0] ^ c.marks[0]) | (marks[1] ^ c.marks[1]) | (marks[2] ^ c.marks[2]) |
             (marks[3] ^ c.marks[3])) != 0)
            return false;
    }
    return true;
}

bool AM_VoiceCircuit::gatherStand(voiceData& v, AM_CircuitContext& ctx) {
    SharedState* shared = getCircuitState();
    if (shared == nullptr || settings == nullptr || idleChainStale || circuitModulated ||
        deferRecordWriteBack || ctx.hasModulationSlots())
        return false;
    if (movingOutputsRead(*shared)) { // asked again after a wait, as after a stand that failed
        standBackOff = std::clamp(2 * standBackOff, kFirstBackOff, kLastBackOff);
        standWait = standBackOff + 1;
        return false;
    }
    AM_VoiceStand& st = *stand;
    AM_VoiceStand& once = *standOnce;
    st.clear();
    once.clear();
    standChildCount = standMarkedCount = standClockCount = 0;
    const std::int32_t stride = settings->childStride & ~3;
    // Every source the render writes lies below top: the circuit's own, the controllers, the
    // children's outputs.
    std::int32_t top =
        std::max({ctx.modSourceCount + 1, settings->firstOutput + 8, settings->modWheelSource + 4});
    top = std::clamp(top, 1, AM_CircuitContext::kMaxSources);
    for (std::int32_t i = 0; i < idleChainLength; ++i) {
        const std::int32_t index = idleChain[i];
        const AM_RunRecord& base = shared->runRecords[index];
        st.add(&base, sizeof base);
        if (base.module == nullptr || unheardSource[index] == kSkipUnheard) continue; // not run
        auto* child = dynamic_cast<AM_StandingChild*>(base.module);
        // Children with modulated parameters or crossfading run otherwise; one that writes every
        // source's last value is none of those that stand.
        if (child == nullptr || (childRoute[index] & kRouteInputs) || base.crossfading ||
            standChildCount == kMaxStandChildren ||
            (base.module->getMessageMask() & AM_ModuleFlag::kWritesAllSources))
            return false;
        // The record as the chain makes it for the voice.
        StandChild& c = standChildren[standChildCount++];
        c.child = child;
        c.record = base;
        if (c.record.voiceState != nullptr)
            c.record.voiceState =
                static_cast<char*>(c.record.voiceState) + static_cast<std::ptrdiff_t>(v.index) * stride;
        c.record.voiceOffset = v.index * stride / 4;
        c.record.voiceNumber = static_cast<std::uint8_t>(v.index);
        c.record.flags = (c.record.flags & ~AM_RunFlag::kUnheardOutputs) | AM_RunFlag::kSilentVoice;
        if (unheardSource[index] == kRunUnheard) c.record.flags |= AM_RunFlag::kUnheardOutputs;
        AM_StandingChild::Reads reads;
        if (!child->mayStand(c.record, ctx, reads)) return false;
        for (int r = 0; r < reads.count; ++r)
            st.add(reads.at[r], reads.bytes[r]);
        std::fill_n(c.marks, 4, 0u);
        c.markCount = child->standingMarks(c.marks);
        // The voice state and the block, but for what the child leaves out.
        c.clock = child->hasClock();
        AM_StandingChild::Span spans[AM_StandingChild::kMaxSpans];
        if (!addLeftOut(child->voiceStateRenderOnly() ? once : st, c.record.voiceState,
                        base.module->getVoiceDataSize(), spans, child->leftOutSpans(spans)) ||
            !addLeftOut(st, base.parameterBlock, base.module->getSharedDataSize(), spans,
                        child->leftOutBlockSpans(spans)))
            return false;
        top = std::max(top, std::min(base.module->firstOutput + base.module->numOutputs,
                                     AM_CircuitContext::kMaxSources));
    }
    standMovingCount = 0;
    for (std::int32_t i = 0; i < standChildCount; ++i) {
        if (standChildren[i].markCount != 0) standMarked[standMarkedCount++] = static_cast<std::uint8_t>(i);
        if (!standChildren[i].clock) continue;
        if (standChildren[i].child->clockMovesOutputs())
            standMoving[standMovingCount++] = static_cast<std::uint8_t>(i);
        else
            standClocks[standClockCount++] = static_cast<std::uint8_t>(i);
    }
    if (standMovingCount > 0 && !movingClocksAlone(ctx)) return false;
    for (std::int32_t k = 0; k < standMovingCount; ++k) {
        StandChild& clock = standChildren[standMoving[k]];
        const AM_AudioObject* m = clock.record.module;
        clock.readsOwnOutputs = clock.child->readsSourcesOf(m, m->firstOutput, m->numOutputs, clock.record);
        clock.usedOutputs = 0;
        for (std::int32_t l = m->firstOutput; l < m->firstOutput + std::min(m->numOutputs, 32); ++l)
            if ((ctx.modUsageBits(l <= 23 ? 0 : 1) >> (l <= 23 ? l - 1 : l - 24)) & 1u)
                clock.usedOutputs |= 1u << (l - m->firstOutput);
    }
    // The moving outputs' sources, in order: left out of the windows and the voice's kept values.
    bool moving[AM_CircuitContext::kMaxSources] = {};
    for (std::int32_t k = 0; k < standMovingCount; ++k) {
        const AM_AudioObject* m = standChildren[standMoving[k]].record.module;
        for (std::int32_t l = m->firstOutput; l < m->firstOutput + m->numOutputs; ++l)
            moving[l] = true;
    }
    // Base and stride of the rows [0, top) but the moving ones, as runs.
    const auto addRowsBut = [&st, &moving](const void* rows, std::size_t stride, std::int32_t top) {
        const auto* at = static_cast<const char*>(rows);
        for (std::int32_t l = 0; l < top;) {
            if (moving[l]) {
                ++l;
                continue;
            }
            const std::int32_t from = l;
            while (l < top && !moving[l])
                ++l;
            st.add(at + static_cast<std::size_t>(from) * stride, static_cast<std::size_t>(l - from) * stride);
        }
    };
    // What the chain is and how each child runs.
    // (The chain, the unheard marks and the routes stand with the chains found: standHolds.)
    standChainsFound = idleChainsFound;
    st.add(&numOutputs, sizeof numOutputs);
    // The voice, but the counts the chunk moves outside its render.
    const auto* voice = reinterpret_cast<const char*>(&v);
    st.add(voice, offsetof(voiceData, chunksTillNextEvent));
    st.add(voice + offsetof(voiceData, resetPending),
           offsetof(voiceData, unitsSinceEnd) - offsetof(voiceData, resetPending));
    st.add(voice + offsetof(voiceData, startSample),
           offsetof(voiceData, sourceValues) - offsetof(voiceData, startSample));
    addRowsBut(v.sourceValues, sizeof(float), voiceData::kSourceValues);
    st.add(voice + offsetof(voiceData, sourceValues) + sizeof v.sourceValues,
           sizeof(voiceData) - offsetof(voiceData, sourceValues) - sizeof v.sourceValues);
    // The settings but the tuning (read at a note's start alone).
    const auto* set = reinterpret_cast<const char*>(settings);
    st.add(set, offsetof(VoiceCircuitSettings, tuning));
    st.add(set + offsetof(VoiceCircuitSettings, transpose),
           sizeof *settings - offsetof(VoiceCircuitSettings, transpose));
    // The controllers once: every write that may change one moves their count (standHolds).
    once.add(modWheel, sizeof modWheel);
    once.add(pitchBend, sizeof pitchBend);
    once.add(controlA, sizeof controlA);
    once.add(controlB, sizeof controlB);
    once.add(controllerSlopes, sizeof controllerSlopes);
    once.add(
        &polyPressure[std::clamp(v.channel, 0, kChannels - 1)][std::clamp(v.event.keyIndex, 0, kKeys - 1)],
        sizeof(float));
    // The context: the windows and values of every source the chain may read or write, the rates
    // and the usage words.
    addRowsBut(ctx.modWindows, sizeof ctx.modWindows[0], top);
    // The sources' last values are written before they are read, by the render as by others:
    // not compared, but those the render writes are put back as it left them.
    bool written[AM_CircuitContext::kMaxSources] = {};
    const auto mark = [&written](std::int32_t from, std::int32_t to) {
        for (std::int32_t l = std::max(from, 0); l < std::min(to, AM_CircuitContext::kMaxSources); ++l)
            written[l] = true;
    };
    const std::int32_t b = settings->firstOutput, own = numOutputs;
    const std::int32_t count = own >= 6 ? 8 : own >= 5 ? 5 : 4;
    if (b > 0 && b + count <= AM_CircuitContext::kMaxSources) mark(b, b + count);
    mark(std::max(1, settings->modWheelSource), settings->modWheelSource + 4);
    mark(std::max(1, b + own),
         std::min({ctx.modSourceCount + 1, AM_CircuitContext::kMaxSources, voiceData::kSourceValues}));
    for (std::int32_t i = 0; i < standChildCount; ++i)
        mark(standChildren[i].record.module->firstOutput,
             standChildren[i].record.module->firstOutput + standChildren[i].record.module->numOutputs);
    // As runs, [from, to) pairs: a copy a run (by source: standValues[n - 1][l] holds source l's).
    standValueCount = 0;
    for (std::int32_t l = 0; l < AM_CircuitContext::kMaxSources;) {
        if (!written[l]) {
            ++l;
            continue;
        }
        standValueSources[standValueCount++] = static_cast<std::uint8_t>(l);
        while (l < AM_CircuitContext::kMaxSources && written[l])
            ++l;
        standValueSources[standValueCount++] = static_cast<std::uint8_t>(l);
    }
    st.add(ctx.modActivity, sizeof ctx.modActivity[0] * static_cast<std::size_t>(top));
    st.add(&ctx.modSourceCount, sizeof ctx.modSourceCount);
    // Fields from the current voice to the slot count, and from the rate to the tempo, in one run
    // each: those between (the host's loop, the gate chain and listener, the frame time) move
    // seldom, and a region more costs more than their bytes.
    const auto fields = [&st](const void* from, const void* to, std::size_t last) {
        st.add(from, static_cast<std::size_t>(static_cast<const char*>(to) - static_cast<const char*>(from)) +
                         last);
    };
    fields(&ctx.currentVoice, &ctx.slotCount, sizeof ctx.slotCount);
    fields(&ctx.sampleRate, &ctx.tempo, sizeof ctx.tempo);
    st.add(ctx.modUsageWords, sizeof ctx.modUsageWords);
    st.add(ctx.modSelectedWords, sizeof ctx.modSelectedWords);
    st.add(ctx.bipolarWords, sizeof ctx.bipolarWords);
    if (!st.usable() || !once.usable()) return false;
    st.take();
    once.take();
    return true;
}
