// The voice circuit's process routine: per chunk each voice's part before and after its next
// event, the starts, releases and fades taken there, and the rendering of one voice.
#include "voices/AM_VoiceCircuit.h"

#include "engine/AM_CircuitContext.h"
#include "engine/AM_ParameterProcessor.h"
#include "foundation/AM_Check.h"
#include "foundation/AM_FastRandom.h"
#include "foundation/AM_Log.h"
#include "params/AM_RelaxedAccess.h"
#include "params/AM_RunFlags.h"
#include "params/AM_SourceReader.h"
#include "voices/AM_ModMapper.h"
#include "voices/AM_SimpleVoiceMixer.h"
#include "voices/AM_VoiceClusters.h"
#include "voices/AM_VoicePitch.h"

#include <xmmintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>

namespace {

constexpr float kVrReleaseGateStep = 1.0f / 448.0f;
constexpr std::int32_t kVrReleaseUnits = 111;
constexpr float kVrFadeGateStep = 1.0f / 112.0f;
constexpr std::int32_t kVrFadeUnits = 28;
constexpr std::int32_t kVrNoFade = voiceData::kNoFade;
constexpr std::int32_t kVrMessageAllEnded = 30;
constexpr std::int32_t kVrEndedFlag = 0x20;
// Pending events from here on are markers, not times.
constexpr std::int32_t kVrFarEvent = 0x10000;
// Smaller differences snap: the float with bits 0x38800200.
constexpr float kVrSnap = 6.103888e-5f;
// Largest pressure change per control value by smoothing mode.
constexpr float kVrPressureSlew[3] = {0.01f, 0.0015f, 0.0004f};
// Sources with a usage bit: 1..46.
constexpr std::int32_t kVrFirstUnflaggedSource = 47;

AM_CircuitContext& vrContext(AM_ProcessContext& context) {
    return static_cast<AM_CircuitContext&>(context);
}

// Control values [from, to) of a window, whole units of four: a store a unit, not a loop of the
// unknown length.
[[gnu::always_inline]] inline void vrFillValues(float* window, std::int32_t from, std::int32_t to, float x) {
    static_assert(AM_CircuitContext::kWindowValues == 16);
    const float four[4] = {x, x, x, x};
    float* w = window + from;
    // The spans chunks fill, by their length alone (every voice fills a dozen windows a chunk):
    // the whole window (host blocks of a chunk or more), two units (blocks of 32 frames), one.
    switch (to - from) {
    case 16:
        std::memcpy(w + 12, four, sizeof four);
        std::memcpy(w + 8, four, sizeof four);
        [[fallthrough]];
    case 8:
        std::memcpy(w + 4, four, sizeof four);
        [[fallthrough]];
    case 4:
        std::memcpy(w, four, sizeof four);
        return;
    default:
        break;
    }
    for (std::int32_t i = from; i < to; i += 4)
        std::memcpy(window + i, four, sizeof four);
}

// Sources' last values and windows [first, first + steps) from a voice's kept values, for the
// sources of two usage words (bit 0 of word 0 is source 1, of word 1 source 24). kSteps: the
// span's length known at compile time (whole units of four), or 0 for steps.
template <std::int32_t kSteps>
[[gnu::always_inline]] inline void vrFillKeptSources(AM_CircuitContext& ctx, const float* kept,
                                                     const std::uint64_t (&used)[2], std::int32_t first,
                                                     std::int32_t steps) {
    for (std::int32_t w = 0; w < 2; ++w) {
        const std::int32_t base = w == 0 ? 1 : 24;
        for (std::uint64_t bits = used[w]; bits != 0; bits &= bits - 1) {
            const std::int32_t l = base + std::countr_zero(bits);
            const float x = kept[l];
            ctx.modLastValues[l] = x;
            if constexpr (kSteps == 0) {
                vrFillValues(ctx.modWindows[l], first, first + steps, x);
            } else {
                const float four[4] = {x, x, x, x};
                float* to = ctx.modWindows[l] + first;
#pragma GCC unroll 4
                for (std::int32_t i = 0; i < kSteps; i += 4)
                    std::memcpy(to + i, four, sizeof four);
            }
        }
    }
}

// The used sources of [lowest, flaggedTop) in the two usage words (bit 0 of word 0 is source 1,
// of word 1 source 24): the kept sources a voice's set-up fills.
[[gnu::always_inline]] inline void vrKeptSourcesUsed(const AM_CircuitContext& ctx, std::int32_t lowest,
                                                     std::int32_t flaggedTop, std::uint64_t (&used)[2]) {
    for (std::int32_t w = 0; w < 2; ++w) {
        const std::int32_t base = w == 0 ? 1 : 24; // the source of the word's bit 0
        const std::int32_t from = std::clamp(lowest - base, 0, 23), to = std::clamp(flaggedTop - base, 0, 23);
        used[w] = ctx.modUsageBits(w) & ((std::uint64_t{1} << to) - 1) & ~((std::uint64_t{1} << from) - 1);
    }
}

// Sources [from, to) cleared in two words of 64 bits.
void vrClearSources(std::uint64_t (&bits)[2], std::int32_t from, std::int32_t to) {
    for (std::int32_t w = 0; w < 2; ++w) {
        const std::int32_t a = std::clamp(from - 64 * w, 0, 64), b = std::clamp(to - 64 * w, 0, 64);
        if (a >= b) continue;
        const std::uint64_t upTo = b == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << b) - 1;
        bits[w] &= ~(upTo & ~((std::uint64_t{1} << a) - 1));
    }
}

// Room for a group's run records, each made only for a voice of the group (eight default
// records a group would be work for nothing).
struct VrGroupRecords {
    static_assert(std::is_trivially_destructible_v<AM_RunRecord>);
    union {
        AM_RunRecord at[Korvane_OscRenderPath::kGroupMost];
    };
    VrGroupRecords() {}
};

bool vrSameBits(float a, float b) {
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

// The glide segments of a span: the first pitch's and the second's.
struct VrGlides {
    AM_VoicePitch::Segment first, second;
};

// The values a voice's own sources 0-4 (gate, velocity, pressure, key, key2) reach at the last of
// a span's steps control values, stepped as the span's loop steps them.
void vrOwnSourceEnds(const voiceData& v, float pressureStep, float bendTerm, const VrGlides& glides,
                     std::int32_t steps, float (&ends)[5]) {
    float gate = v.gate, gateStep = v.gateStep, pressure = v.pressure + pressureStep;
    float k1 = glides.first.start, k2 = glides.second.start;
    for (std::int32_t i = 1; i < steps; ++i) {
        gate -= gateStep;
        if (gate < 0.0f) gate = gateStep = 0.0f;
        pressure += pressureStep;
        k1 += glides.first.increment;
        k2 += glides.second.increment;
    }
    const float values[5] = {gate * gate, v.velocity, pressure, bendTerm + k1, bendTerm + k2};
    std::copy(std::begin(values), std::end(values), ends);
}

} // namespace

// Inline: every sounding voice stores its four slopes each chunk.
inline void AM_VoiceCircuit::storeSlope(std::int32_t k, std::int32_t channel, float e) {
    float& slope = controllerSlopes[k][channel];
    if (vrSameBits(AM_Relaxed::load(slope), e)) return;
    AM_Relaxed::store(slope, e);
    controllersChanged();
}

// ---------------------------------------------------------------- chunk

void AM_VoiceCircuit::processChunk(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                                   AM_ProcessContext& context) {
    auto* self = static_cast<AM_VoiceCircuit*>(record.module);
    if (self == nullptr || self->myVoiceData == nullptr || self->settings == nullptr) return;
    self->renderChunk(start, length, record, vrContext(context));
}

void AM_VoiceCircuit::stepVoiceState(voiceData& v) {
    using namespace AM_VoiceState;
    endStand(v.index);
    // Renderers of clusters end voices too: the counter is shared.
    v.stamp = std::atomic_ref<std::uint32_t>(actionCounter).fetch_add(1, std::memory_order_relaxed);
    switch (v.state) {
    case kScheduleStart:
        v.state = kActive;
        v.channel = std::clamp(v.event.channel, 0, kChannels - 1);
        v.stackIndex = v.event.stackIndex;
        break;
    case kScheduleRelease:
        v.state = kReleasing;
        break;
    case kReleasing:
        v.state = kIdle;
        break;
    case kScheduleFastRelease:
        v.state = kFastReleasing;
        break;
    case kFastReleasing:
        v.state = kIdle;
        break;
    default:
        break;
    }
}

void AM_VoiceCircuit::sendGateEvent(std::int32_t voice, std::int32_t kind, float velocity, float pitch,
                                    AM_CircuitContext& ctx) {
    // The children take the voice's gate (the oscillator's lanes and start mark).
    endStand(voice);
    if (ctx.noteListener != nullptr) ctx.noteListener->voiceEvent(voice, kind);
    if (ctx.gateEventReceiver == nullptr) return;
    std::int32_t v = voice, k = kind;
    float vel = velocity, p = pitch;
    ctx.gateEventReceiver->handleAndForward(v, k, vel, p, ctx);
}

void AM_VoiceCircuit::beginFadeOut(voiceData& v, float velocity, AM_CircuitContext& ctx) {
    v.playing = AM_VoicePlaying::kFading;
    v.gateStep = kVrFadeGateStep;
    v.releaseUnits = kVrFadeUnits;
    sendGateEvent(v.index, AM_GateKind::kFadeOut, velocity, v.pitch, ctx);
    v.noteStarted = 0;
}

inline bool AM_VoiceCircuit::releaseActsIn(const voiceData& v, bool keyed) const {
    if (keyed) {
        if (v.playing != AM_VoicePlaying::kSounding || v.noteStarted < 1 ||
            v.chunksTillNextEvent < kVrFarEvent)
            return false;
        const std::int32_t ch = std::clamp(v.event.channel, 0, kChannels - 1);
        const std::int32_t key = v.event.keyIndex;
        return !(key >= 0 && key < kKeys && heldCount[ch][key] != 0);
    }
    return !(scheduler->getPedal() == 1 || scheduler->heldCount(v.event.keyIndex & 127) != 0 ||
             v.noteStarted < 1);
}

// Whether a voice may join a group (see AM_VoiceCircuitPairs.cpp): sounding through the whole
// chunk, no event, no release taken now, no fast release.
inline bool AM_VoiceCircuit::pairsWith(const voiceData& v, std::int32_t length, bool keyed) const {
    return v.playing > 0 && v.state != AM_VoiceState::kIdle &&
           v.state != AM_VoiceState::kScheduleFastRelease && std::max(0, v.chunksTillNextEvent) >= length &&
           !releaseActsIn(v, keyed);
}

void AM_VoiceCircuit::renderChunk(std::int32_t start, std::int32_t length, AM_RunRecord& record,
                                  AM_CircuitContext& ctx) {
    if (auto* own = static_cast<VoiceState*>(voiceState)) {
        own->chunkLength = length;
        own->chunkStart = start;
    }
    applyPendingChanges();
    const bool planChanged = takePublishedPlan();
    if (!planChanged && restChunk(start, length, record, ctx)) return;
    markUnheardSources(ctx, planChanged);
    ++unheardChunks;
    markChildRoutes();
    if (idleChainStale) findIdleChain();
    const bool clusters = beginClusters(start, length, record, ctx);
    deferRecordWriteBack = clusters;

    // Voice order: sounding voices, the current voice, then the silent voices whose start falls
    // in this chunk with the latest of them last.
    const std::int32_t count = std::clamp(settings->maxVoices, 1, kMaxVoices);
    // An index beyond the voices (the voice count just shrank) names no voice: this chunk lists
    // none as current, the next one starts from the nearest voice.
    const bool currentKnown = ctx.currentVoice >= 0 && ctx.currentVoice < count;
    AM_CHECK_TEXT(currentKnown, "somehow no current voice available");
    std::int32_t current = currentKnown ? ctx.currentVoice : -1;
    std::int32_t order[kMaxVoices + 1];
    std::int32_t listed = 0;
    // One pass over the voices (each its own cache lines): the pending ones wait in a list of their own.
    std::int32_t pending[kMaxVoices];
    std::int32_t pendingCount = 0;
    std::int32_t latest = -1; // in pending
    // A voice silent with no event in the chunk (most of them) takes two loads: nothing to clamp,
    // nothing to list.
    const std::int32_t quiet = std::max(length, 0);
#pragma GCC unroll 4
    for (std::int32_t i = 0; i < count; ++i) {
        voiceData& v = myVoiceData[i];
        if (v.chunksTillNextEvent >= quiet && v.playing <= 0) continue;
        AM_CHECK_TEXT(v.chunksTillNextEvent >= 0, "Uh Oh, myVoiceData[ z ].chunksTillNextEvent < 0");
        if (v.chunksTillNextEvent < 0) v.chunksTillNextEvent = 0;
        if (i == current) continue;
        if (v.playing > 0)
            order[listed++] = i;
        else if (v.chunksTillNextEvent < length && v.event.velocity > 0) {
            if (latest < 0 || v.chunksTillNextEvent >= myVoiceData[pending[latest]].chunksTillNextEvent)
                latest = pendingCount;
            pending[pendingCount++] = i;
        }
    }
    // Groups are looked for only among two or more sounding voices, the current one among them: it
    // renders after the others, so it may join the last of them.
    const bool pairable = listed + (currentKnown && myVoiceData[current].playing > 0 ? 1 : 0) >= 2;
    if (currentKnown) order[listed++] = current;
    for (std::int32_t p = 0; p < pendingCount; ++p)
        if (p != latest) order[listed++] = pending[p];
    if (latest >= 0) order[listed++] = pending[latest];
    if (listed == 0) AM_printMessage("no current Voice %d", ctx.currentVoice);

    ++groupPartCount;
    const GroupPlan groups = clusters || !pairable ? GroupPlan{} : planGroups(length, ctx);
    // The mode stands through the chunk: asked once, not for every voice's pair check.
    const bool keyed = groups.routine != nullptr && (isPolyMode() || isMonoMode());
    for (std::int32_t o = 0; o < listed; ++o) {
        const std::int32_t index = order[o];
        voiceData& v = myVoiceData[index];
        if (groups.routine != nullptr && o + 1 < listed && pairsWith(v, length, keyed)) {
            voiceData* group[kGroupMost];
            group[0] = &v;
            v.index = index;
            std::int32_t count = 1;
            while (count < kGroupMost && o + count < listed &&
                   pairsWith(myVoiceData[order[o + count]], length, keyed)) {
                group[count] = &myVoiceData[order[o + count]];
                group[count]->index = order[o + count];
                ++count;
            }
            if (count >= 2) {
                renderGroup(group, count, groups, start, length, record, ctx, current);
                // As the single path's: no event, no release, so the next event only moves closer.
                for (std::int32_t g = 0; g < count; ++g)
                    if (group[g]->chunksTillNextEvent < AM_VoiceMarker::kNoEvent)
                        group[g]->chunksTillNextEvent -= length;
                o += count - 1;
                continue;
            }
        }
        ++groupPartCount;
        v.index = index;
        record.voiceNumber = static_cast<std::uint8_t>(index);
        if (v.state == AM_VoiceState::kFastReleasing && v.playing == AM_VoicePlaying::kSilent)
            stepVoiceState(v);
        if (v.state == AM_VoiceState::kScheduleFastRelease) {
            if (v.playing == AM_VoicePlaying::kFading)
                AM_printMessage("ALERT:  myVoiceData[ voice ].state == voiceData::scheduleFastRelease while "
                                "myVoiceData[ voice ].playing == 2");
            else if (v.playing == AM_VoicePlaying::kSilent)
                AM_printMessage("ALERT:  myVoiceData[ voice ].state == voiceData::scheduleFastRelease while "
                                "myVoiceData[ voice ].playing == 0");
            beginFadeOut(v, 0.0f, ctx);
            v.chunksTillNextEvent = AM_VoiceMarker::kAfterFadeOut;
            stepVoiceState(v);
        }
        std::int32_t t = std::max(0, v.chunksTillNextEvent);
        std::int32_t s = start, n = length;
        if (t < n) {
            if (t > 0) {
                // A fading voice keeps sounding up to its event, like a held one.
                if (v.playing > 0)
                    renderSpan(s, t, record, ctx, false, index == current, clusters);
                else if (index == current)
                    renderSpan(s, t, record, ctx, true, true, clusters);
                s += t;
                n -= t;
            }
            takeVoiceEvent(v, s, t, length, ctx, current);
            if (n > 0) {
                const bool idle = v.state == AM_VoiceState::kIdle;
                if (!(clusters && index != current && dispatchCluster(s, n, record, ctx)))
                    renderSpan(s, n, record, ctx, idle, index == current, clusters);
            }
            v.legato = 0;
        } else if (v.playing == AM_VoicePlaying::kSilent) {
            if (index == current) renderSilentCurrent(v, s, n, record, ctx, clusters);
        } else {
            releaseVoice(index);
            t = std::max(t, 0);
            if (v.chunksTillNextEvent < t) t = v.chunksTillNextEvent; // the release comes due next chunk
            const bool idle = v.state == AM_VoiceState::kIdle;
            if (idle) AM_printMessage("ALERT! Playing is 1 but voice %d is idle", index);
            if (!(clusters && index != current && dispatchCluster(s, n, record, ctx)))
                renderSpan(s, n, record, ctx, idle, index == current, clusters);
        }
        if (t < AM_VoiceMarker::kNoEvent) t -= length;
        v.chunksTillNextEvent = t;
    }
    if (clusters) {
        finishClusters(record, ctx);
        applyPendingWriteBack();
    }

    std::int32_t sounding = 0;
    for (std::int32_t i = 0; i < kMaxVoices; ++i) {
        voiceData& v = myVoiceData[i];
        // Saturates: a voice left unplayed for days must not wrap the count.
        const std::int32_t since =
            v.unitsSinceEnd > INT32_MAX - length ? INT32_MAX : v.unitsSinceEnd + length;
        v.unitsSinceEnd = v.noteStarted == 0 ? since : 0;
        sounding += v.playing != AM_VoicePlaying::kSilent;
    }
    ctx.currentVoice = current >= 0 ? current : std::clamp(ctx.currentVoice, 0, count - 1);
    // Indexed by channel: every entry, or legato and duo would reuse a stale voice.
    clearMonoVoices();
    if (sounding != noteState->soundingVoices && sounding == 0) sendToHost(0, kVrMessageAllEnded, 0, nullptr);
    noteState->soundingVoices = sounding;
    reportNoteEnds();
}

void AM_VoiceCircuit::markUnheardSources(AM_CircuitContext& ctx, bool planChanged) {
    SharedState* shared = getCircuitState();
    if (shared == nullptr) return;
    const auto optional = [](const AM_AudioObject* child) {
        return child != nullptr && (child->getMessageMask() & AM_ModuleFlag::kModulationSource) &&
               child->numOutputs > 0;
    };
    // The run order may have changed with a plan taken elsewhere (the block's scan of active modules).
    planChanged = planChanged || sourceReaderCount < 0 || markedPlan != plansTaken();
    if (planChanged) {
        markedPlan = plansTaken();
        sourceReaderCount = 0;
        optionalSources = false;
        for (std::int32_t pos = 0; pos < shared->runOrderLength; ++pos) {
            const std::int32_t index = shared->runOrder[pos];
            const AM_AudioObject* child = shared->runRecords[index].module;
            if (const auto* reader = dynamic_cast<const AM_SourceReader*>(child))
                if (sourceReaderCount < kMaxSourceReaders) sourceReaders[sourceReaderCount++] = reader;
            optionalSources = optionalSources || optional(child);
            // A mapper publishes its tap maps whether or not its output is read.
            mapperChild[index] = dynamic_cast<const AM_ModMapper*>(child) != nullptr ? 1 : 0;
        }
        // The readers to ask first, those that keep their words after them (in place: the
        // library's stable partition may allocate).
        const AM_SourceReader* keeping[kMaxSourceReaders];
        std::int32_t kept = 0;
        askedReaderCount = 0;
        for (std::int32_t i = 0; i < sourceReaderCount; ++i) {
            if (sourceReaders[i]->keepsSourcesRead())
                keeping[kept++] = sourceReaders[i];
            else
                sourceReaders[askedReaderCount++] = sourceReaders[i];
        }
        std::copy(keeping, keeping + kept, sourceReaders + askedReaderCount);
        std::fill(std::begin(unheardSource), std::end(unheardSource), std::uint8_t{0});
        idleChainStale = true;
    }
    if (!optionalSources) return;
    // Read by fixed wiring or by a modulation slot.
    std::uint32_t wired[2] = {0, 0};
    for (std::int32_t i = 0; i < askedReaderCount; ++i)
        sourceReaders[i]->addSourcesRead(wired);
    for (std::int32_t i = askedReaderCount; i < sourceReaderCount; ++i) {
        wired[0] |= sourceReaders[i]->keptSourcesRead(0);
        wired[1] |= sourceReaders[i]->keptSourcesRead(1);
    }
    const auto addWired = [&wired](std::int32_t src) {
        if (src >= 1 && src <= 23)
            wired[0] |= 1u << (src - 1);
        else if (src >= 24 && src <= 46)
            wired[1] |= 1u << (src - 24);
    };
    if (ctx.hasModulationSlots())
        for (std::int32_t r = 0; r < std::min(ctx.circuitCount, AM_CircuitContext::kMaxCircuits); ++r) {
            const AM_CircuitContext::SlotRow& row = ctx.applyTable[r];
            for (std::int32_t i = 0; i < std::min(row.count, AM_CircuitContext::kMaxSlotsPerRow); ++i)
                if (const AM_ModulationSlot* slot = row.slots[i]) {
                    addWired(slot->source);
                    addWired(slot->viaSource);
                }
        }
    const std::uint32_t used[2] = {ctx.modUsageBits(0) | wired[0], ctx.modUsageBits(1) | wired[1]};
    const std::uint32_t selected[2] = {ctx.modSelectedBits(0) | wired[0], ctx.modSelectedBits(1) | wired[1]};
    if (!planChanged && std::equal(used, used + 2, markedUsed) &&
        std::equal(selected, selected + 2, markedSelected))
        return;
    std::copy(used, used + 2, markedUsed);
    std::copy(selected, selected + 2, markedSelected);
    idleChainStale = true;
    for (std::int32_t pos = 0; pos < shared->runOrderLength; ++pos) {
        const std::int32_t index = shared->runOrder[pos];
        const AM_AudioObject* child = shared->runRecords[index].module;
        bool unheard = optional(child);
        const std::uint32_t* words =
            unheard && (child->getMessageMask() & AM_ModuleFlag::kAlwaysActive) ? selected : used;
        // Sources above 46 have no usage bit: whoever reads them cannot be told.
        for (std::int32_t src = child != nullptr ? child->firstOutput : 0;
             unheard && src < child->firstOutput + child->numOutputs; ++src)
            if (src < 1 || src >= kVrFirstUnflaggedSource ||
                ((words[src <= 23 ? 0 : 1] >> (src <= 23 ? src - 1 : src - 24)) & 1u))
                unheard = false;
        unheardSource[index] = !unheard ? 0 : mapperChild[index] ? kRunUnheard : kSkipUnheard;
    }
}

void AM_VoiceCircuit::markChildRoutesAgain(std::uint32_t connections) {
    circuitModulated = hasInputConnections();
    SharedState* shared = getCircuitState();
    if (shared == nullptr) return;
    routesMarked = true;
    routedPlan = plansTaken();
    routedConnections = connections;
    idleChainStale = true;
    for (std::int32_t pos = 0; pos < shared->runOrderLength; ++pos) {
        const std::int32_t index = shared->runOrder[pos];
        AM_AudioObject* child = shared->runRecords[index].module;
        std::uint8_t route = 0;
        if (child != nullptr) {
            if (child->hasModulationOutputs()) route |= kRouteModulationOutputs;
            if (child->hasInputConnections() && !child->isCircuit()) route |= kRouteInputs;
        }
        childRoute[index] = route;
    }
}

void AM_VoiceCircuit::findIdleChain() {
    SharedState* shared = getCircuitState();
    if (shared == nullptr || shared->runOrderLength < 0 || shared->runOrderLength > kMaxRunRecords)
        return; // stays stale: the whole order is walked
    idleChainLength = 0;
    std::int32_t sounding = 0;
    for (std::int32_t pos = 0; pos < shared->runOrderLength; ++pos) {
        const std::int32_t index = shared->runOrder[pos];
        if ((childRoute[index] & kRouteModulationOutputs) && unheardSource[index] != kSkipUnheard)
            idleChain[idleChainLength++] = index;
        soundChainFrom[pos] = sounding;
        if (shared->runRecords[index].module != nullptr && unheardSource[index] != kSkipUnheard)
            soundChain[sounding++] = pos;
    }
    soundChainFrom[shared->runOrderLength] = sounding;
    std::uint64_t skipped = 0, written = 0;
    bool writesAll = false;
    for (std::int32_t pos = 0; pos < shared->runOrderLength; ++pos) {
        const std::int32_t index = shared->runOrder[pos];
        const AM_AudioObject* child = shared->runRecords[index].module;
        if (child == nullptr) continue;
        std::uint64_t outputs = 0;
        for (std::int32_t l = std::max(child->firstOutput, 0);
             l < std::min(child->firstOutput + child->numOutputs, 64); ++l)
            outputs |= std::uint64_t{1} << l;
        const bool all = child->getMessageMask() & AM_ModuleFlag::kWritesAllSources;
        outputStores[index] = {
            all ? nullptr : child, std::max(child->firstOutput, 0),
            std::min(child->firstOutput + child->numOutputs, AM_CircuitContext::kMaxSources)};
        if (unheardSource[index] == kSkipUnheard) {
            skipped |= outputs;
        } else {
            written |= outputs;
            writesAll = writesAll || all;
        }
    }
    skippedSources = writesAll ? 0 : skipped & ~written;
    soundOrderLength = shared->runOrderLength;
    idleChainStale = false;
    ++idleChainsFound;
}

void AM_VoiceCircuit::takeVoiceEvent(voiceData& v, std::int32_t& s, std::int32_t& t, std::int32_t length,
                                     AM_CircuitContext& ctx, std::int32_t& current) {
    stepVoiceState(v);
    if (v.state == AM_VoiceState::kIdle) {
        v.playing = AM_VoicePlaying::kSilent;
        v.event.velocity = 0;
    }
    if (v.event.velocity < 1) {
        if (v.playing == AM_VoicePlaying::kSounding) {
            v.gateStep = kVrReleaseGateStep;
            v.releaseUnits = kVrReleaseUnits;
            sendGateEvent(v.index, AM_GateKind::kGateOff, 0.0f, v.pitch, ctx);
            v.noteStarted = 0;
            v.unitsSinceEnd = 1;
        }
        t = AM_VoiceMarker::kAfterRelease;
        return;
    }
    const bool continuous = settings->continuousEnv != 0;
    const bool mustFade = v.legato == 0 && ((v.playing == AM_VoicePlaying::kSounding && !continuous) ||
                                            (v.playing == AM_VoicePlaying::kFading && v.releaseUnits > 2));
    if (!mustFade) {
        startVoice(v, s, t, length, ctx, current);
        return;
    }
    // The sounding note fades out first; the new one starts when that later event comes due.
    v.pitch = computeNotePitch(*settings, mtsClient, v.event.keyIndex, v.index, v.event.channel);
    v.pitch2 = computeNotePitch(*settings, mtsClient, v.event.keyIndex2, v.index, v.event.channel);
    v.startSample = static_cast<std::int32_t>(ctx.unitCounter + s);
    if (v.playing == AM_VoicePlaying::kFading) {
        t += v.releaseUnits;
    } else {
        beginFadeOut(v, static_cast<float>(v.event.velocity) / 127.0f, ctx);
        t += kVrFadeUnits;
    }
}

void AM_VoiceCircuit::startVoice(voiceData& v, std::int32_t s, std::int32_t& t, std::int32_t length,
                                 AM_CircuitContext& ctx, std::int32_t& current) {
    const VoiceCircuitSettings& st = *settings;
    const std::int32_t ch = v.channel;
    v.startSample = 0;
    const bool continuous = st.continuousEnv != 0;
    const std::int32_t kind = continuous && v.playing == AM_VoicePlaying::kSounding && v.resetPending == 0
                                  ? AM_GateKind::kGateOnNoRestart
                                  : AM_GateKind::kGateOn;
    v.resetPending = 0;
    v.key = v.event.keyIndex;
    v.key2 = v.event.keyIndex2;
    v.pitch = computeNotePitch(st, mtsClient, v.key, v.index, v.event.channel);
    v.pitch2 = computeNotePitch(st, mtsClient, v.key2, v.index, v.event.channel);
    if (v.legato == 0) {
        v.velocity = static_cast<float>(v.event.velocity) / 127.0f;
        const float targets[4] = {modWheel[ch], pitchBend[ch], controlA[ch], controlB[ch]};
        for (std::int32_t k = 0; k < 4; ++k) {
            storeSlope(k, ch, 0.0f);
            v.controllers[k] = targets[k];
        }
        if (kind == AM_GateKind::kGateOn) {
            const std::int32_t top =
                std::min({ctx.modSourceCount + 1, voiceData::kSourceValues, AM_CircuitContext::kMaxSources});
            for (std::int32_t l = std::max(0, st.firstOutput + numOutputs); l < top; ++l)
                v.sourceValues[l] = 0.0f;
            v.sourcesCleared = 1;
        }
    }
    const std::int32_t pressureKey =
        std::clamp(st.notePriority == AM_NotePriority::kHighest ? v.key2 : v.key, 0, kKeys - 1);
    v.pressure = polyPressure[ch][pressureKey];
    v.gateStep = 0.0f;
    v.gate = 1.0f;
    v.releaseUnits = kVrNoFade;
    v.playing = AM_VoicePlaying::kSounding;
    if (v.stackIndex == 0 || isMonoMode()) noteState->alternateSign = -noteState->alternateSign;
    v.alternate = noteState->alternateSign;
    v.random = AM_STD::fastRandom(-1.0f, 1.0f);
    v.stackSpread = st.voiceStack <= 1 ? 1.0f
                                       : 1.0f - 2.0f * static_cast<float>(v.stackIndex) /
                                                    static_cast<float>(st.voiceStack - 1);

    // Glide set-up: a legato-mode note after silence starts at its pitch.
    if (effectiveMode() == kVoiceModeLegato && v.legato == 0) {
        v.glideStart = v.pitch;
        v.glideStart2 = v.pitch2;
        v.glideProgress = v.glideProgress2 = 1.0f;
        AM_Relaxed::store(lastPitch[ch], v.pitch);
        AM_Relaxed::store(lastPitch2[ch], v.pitch2);
    } else {
        v.glideStart = AM_VoicePitch::glideOrigin(AM_Relaxed::load(lastPitch[ch]), v.pitch, st.glideRange);
        v.glideStart2 = AM_VoicePitch::glideOrigin(AM_Relaxed::load(lastPitch2[ch]), v.pitch2, st.glideRange);
        v.glideProgress = v.glideProgress2 = 0.0f;
    }
    AM_Relaxed::storeInt(&lastVoiceOfChannel[ch], v.index);

    if (v.legato == 0 && ctx.gateEventReceiver != nullptr) {
        v.duoLow = static_cast<std::int32_t>(v.glideStart);
        v.duoHigh = static_cast<std::int32_t>(v.glideStart2);
        sendGateEvent(v.index, kind, v.velocity, v.pitch, ctx);
    } else if (v.legato == 0 && ctx.noteListener != nullptr) {
        ctx.noteListener->voiceEvent(v.index, kind);
    }
    t = AM_VoiceMarker::kAfterStart;
    if (v.stackIndex == 0 || isPolyMode()) current = v.index;
    v.noteStarted = 1;
    v.unitsSinceEnd = 0;

    if (v.pendingRelease != 0) {
        if (v.state == AM_VoiceState::kScheduleStart) {
            v.releaseDelay = std::max(4, v.releaseDelay - v.chunksTillNextEvent);
        } else {
            const std::int32_t delay = v.releaseDelay;
            v.pendingRelease = 0;
            v.releaseDelay = 0;
            v.state = AM_VoiceState::kScheduleRelease;
            v.stamp = std::atomic_ref<std::uint32_t>(actionCounter).fetch_add(1, std::memory_order_relaxed);
            v.event.velocity = 0;
            t = delay + length;
        }
    }
    (void)s;
}

bool AM_VoiceCircuit::releaseActs(const voiceData& v) {
    return releaseActsIn(v, isPolyMode() || isMonoMode());
}

void AM_VoiceCircuit::releaseVoice(std::int32_t voice) {
    voiceData* v = getVoice(voice);
    if (v == nullptr || settings == nullptr || !releaseActs(*v)) return;
    if (isPolyMode() || isMonoMode()) {
        if (v->state == AM_VoiceState::kScheduleStart) {
            v->pendingRelease = 1;
            v->releaseDelay = 4;
            return;
        }
        v->stamp = actionCounter++;
        v->pendingRelease = 0;
        v->releaseDelay = 0;
        v->state = AM_VoiceState::kScheduleRelease;
        v->event.velocity = 0;
        // Due at the next chunk's start: without a time the release would never come.
        v->chunksTillNextEvent = 0;
        return;
    }
    v->gateStep = kVrReleaseGateStep;
    v->releaseUnits = kVrReleaseUnits;
    if (context != nullptr) sendGateEvent(voice, AM_GateKind::kGateOff, 0.0f, v->pitch, vrContext(*context));
    v->noteStarted = 0;
    v->unitsSinceEnd = 1;
}

// ---------------------------------------------------------------- one voice

void AM_VoiceCircuit::smoothControllers(voiceData& v, std::int32_t s, std::int32_t n,
                                        AM_CircuitContext& ctx) {
    const std::int32_t ch = v.channel;
    const float targets[4] = {modWheel[ch], pitchBend[ch], controlA[ch], controlB[ch]};
    // Controllers that stand (each on its target or within a snap of it) take their targets, as
    // the loop below would: the windows hold them, no slope. All four are tested at once (a
    // difference of 0 is within a snap; a NaN is not).
    const std::int32_t base = settings->modWheelSource;
    if (base > 0 && base + 3 < AM_CircuitContext::kMaxSources) {
        const __m128 wanted = _mm_loadu_ps(targets);
        const __m128 distance =
            _mm_andnot_ps(_mm_set1_ps(-0.0f), _mm_sub_ps(wanted, _mm_loadu_ps(v.controllers)));
        if (_mm_movemask_ps(_mm_cmplt_ps(distance, _mm_set1_ps(kVrSnap))) == 0xF) {
            for (std::int32_t k = 0; k < 4; ++k)
                vrFillValues(ctx.modWindows[base + k], 4 * s, 4 * (s + n), targets[k]);
            _mm_storeu_ps(v.controllers, wanted);
            _mm_storeu_ps(&ctx.modLastValues[base], wanted);
            for (std::int32_t k = 0; k < 4; ++k)
                storeSlope(k, ch, 0.0f);
            return;
        }
    }
    const float steps = static_cast<float>(4 * n);
    for (std::int32_t k = 0; k < 4; ++k) {
        const std::int32_t source = settings->modWheelSource + k;
        const float w = targets[k];
        float d = v.controllers[k];
        float e = AM_Relaxed::load(controllerSlopes[k][ch]);
        const float low = k == 1 ? -1.0f : 0.0f;
        const float f = w - d;
        if (f == 0.0f || std::fabs(f) < kVrSnap) {
            d = w;
            e = 0.0f;
        } else if (ctx.smoothingMode == 2) {
            const float g0 = (1.05f - std::fabs(f)) * 0.5f;
            const float g = g0 != 0.0f ? f * 12.0f * ctx.inverseSampleRate / (g0 * g0) : f / steps;
            if (std::fabs(g) > std::fabs(e)) e = g;
            const float reach = d + steps * e;
            if ((e > 0.0f ? reach >= w : reach <= w) && reach != w) e = f / steps;
        } else if (ctx.smoothingMode == 1) {
            e = f * 0.3f / steps;
        } else {
            e = f / steps;
        }
        float* window =
            source > 0 && source < AM_CircuitContext::kMaxSources ? ctx.modWindows[source] : nullptr;
        if (e == 0.0f) {
            if (window != nullptr) vrFillValues(window, 4 * s, 4 * (s + n), d);
        } else {
            for (std::int32_t u = 0; u < n; ++u) {
                if (d + 4.0f * e > 1.0f) {
                    d = 1.0f;
                    e = 0.0f;
                }
                if (d + 4.0f * e < low) {
                    d = low;
                    e = 0.0f;
                }
                if (window != nullptr)
                    for (std::int32_t i = 0; i < 4; ++i)
                        window[4 * (s + u) + i] = d + static_cast<float>(i + 1) * e;
                d = std::min(1.0f, d + 4.0f * e);
            }
        }
        if (std::fabs(w - d) < kVrSnap) {
            d = w;
            e = 0.0f;
        }
        v.controllers[k] = d;
        if (window != nullptr) ctx.modLastValues[source] = d;
        storeSlope(k, ch, e);
    }
}

void AM_VoiceCircuit::renderCluster(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                                    AM_ProcessContext& context_, bool idle, bool current) {
    AM_CircuitContext& ctx = vrContext(context_);
    voiceData* vp = getVoice(record.voiceNumber);
    if (vp == nullptr || settings == nullptr || length <= 0 || start < 0 || start + length > 4) return;
    const VoiceSetUpShared common = setUpShared(ctx);
    const VoiceSetUp up = setUpVoice(*vp, start, length, record, ctx, idle, common);
    // 12.-13. The module chain.
    runVoiceChain(*vp, start, length, ctx, idle, current);
    finishVoice(*vp, record, ctx, up, common);
}

[[gnu::always_inline]] inline AM_VoiceCircuit::VoiceSetUpShared
AM_VoiceCircuit::setUpShared(const AM_CircuitContext& ctx) const {
    const VoiceCircuitSettings& st = *settings;
    VoiceSetUpShared c;
    c.firstOutput = st.firstOutput;
    c.written = numOutputs >= 6 ? 8 : numOutputs >= 5 ? 5 : 4;
    c.inRange = c.firstOutput > 0 && c.firstOutput + c.written <= AM_CircuitContext::kMaxSources;
    c.duo = effectiveMode() == kVoiceModeDuo;
    c.rangeUp = AM_VoicePitch::bendRange(st.pitchBendUp) / 64.0f;
    c.rangeDown = AM_VoicePitch::bendRange(st.pitchBendDown) / 64.0f;
    c.fine = st.fineTuneCents * 0.01f / 64.0f;
    c.slew = kVrPressureSlew[std::clamp(ctx.smoothingMode, 0, 2)];
    c.sourceTop = std::min(ctx.modSourceCount + 1, AM_CircuitContext::kMaxSources);
    c.lowest = std::max(1, c.firstOutput + numOutputs);
    vrKeptSourcesUsed(ctx, c.lowest, std::min(c.sourceTop, kVrFirstUnflaggedSource), c.used);
    c.keepsBits = false;
    c.keptBack = 0;
    return c;
}

[[gnu::always_inline]] inline AM_VoiceCircuit::VoiceSetUp
AM_VoiceCircuit::setUpVoice(voiceData& v, std::int32_t start, std::int32_t length, AM_RunRecord& record,
                            AM_CircuitContext& ctx, bool idle, const VoiceSetUpShared& common) {
    const VoiceCircuitSettings& st = *settings;
    const std::int32_t s = start, n = length;
    const std::int32_t ch = std::clamp(v.channel, 0, kChannels - 1);
    v.channel = ch;
    const std::int32_t first = 4 * s, steps = 4 * n, last = first + steps - 1;

    // 1. Duo: the lowest and highest held key of the channel.
    if (!idle && common.duo) {
        std::int32_t low = 0, high = 0;
        if (getHeldKeyRange(ch, low, high)) {
            v.pitch = computeNotePitch(st, mtsClient, low, v.index, ch);
            v.pitch2 = computeNotePitch(st, mtsClient, high, v.index, ch);
            if (low != v.duoLow) {
                v.duoLow = low;
                v.glideStart =
                    AM_VoicePitch::glideOrigin(AM_Relaxed::load(lastPitch[ch]), v.pitch, st.glideRange);
                v.glideProgress = 0.0f;
            }
            if (high != v.duoHigh) {
                v.duoHigh = high;
                v.glideStart2 =
                    AM_VoicePitch::glideOrigin(AM_Relaxed::load(lastPitch2[ch]), v.pitch2, st.glideRange);
                v.glideProgress2 = 0.0f;
            }
        }
    }

    // 2. The four controller sources.
    smoothControllers(v, s, n, ctx);

    // 3. The voice's own sources: first values.
    const std::int32_t b = common.firstOutput;
    const std::int32_t own = numOutputs;
    const std::int32_t written = common.written;
    const bool inRange = common.inRange;
    float detune = own >= 6 ? st.voiceDetune[v.stackIndex & 7] : 0.0f;
    float keyValue = (v.pitch + detune - 64.0f) / 64.0f;
    float keyValue2 = (v.pitch2 + detune - 64.0f) / 64.0f;
    const float bend = v.controllers[1];
    float range = bend < 0.0f ? common.rangeDown : common.rangeUp;
    float fine = common.fine;
    const float firstValues[8] = {v.gate,
                                  v.velocity,
                                  v.pressure,
                                  range * bend + keyValue + fine,
                                  range * bend + keyValue2 + fine,
                                  v.alternate,
                                  v.random,
                                  v.stackSpread};
    if (inRange) {
        // Only the per-note modulation and the slots (5., 6.) read the first values: 10. sets the
        // same values again.
        if (circuitModulated || ctx.hasModulationSlots())
            for (std::int32_t i = 0; i < written; ++i) {
                ctx.modLastValues[b + i] = firstValues[i];
                if (b + i < voiceData::kSourceValues) v.sourceValues[b + i] = firstValues[i];
            }
        for (std::int32_t i = 5; i < written; ++i)
            vrFillValues(ctx.modWindows[b + i], first, last + 1, firstValues[i]);
    }

    // 4. The sources of the voice's modules: last chunk's values until the modules write them.
    const std::int32_t sourceTop = common.sourceTop;
    // Only the used ones have windows to fill: their bits, not every source, are walked.
    const std::int32_t lowest = common.lowest;
    // Only this fill reads a kept value's last value (nothing else reads the last values of the
    // sources above the circuit's own): the used ones alone are set.
    static_assert(kVrFirstUnflaggedSource <= voiceData::kSourceValues);
    const std::uint64_t(&used)[2] = common.used;
    // The span's length picked once for all the sources, not once a source.
    switch (steps) {
    case 16:
        vrFillKeptSources<16>(ctx, v.sourceValues, used, first, steps);
        break;
    case 8:
        vrFillKeptSources<8>(ctx, v.sourceValues, used, first, steps);
        break;
    case 4:
        vrFillKeptSources<4>(ctx, v.sourceValues, used, first, steps);
        break;
    default:
        vrFillKeptSources<0>(ctx, v.sourceValues, used, first, steps);
        break;
    }
    for (std::int32_t l = std::max(lowest, kVrFirstUnflaggedSource); l < sourceTop; ++l)
        if (!std::atomic_ref<bool>(highSourceLogged[l]).load(std::memory_order_relaxed) &&
            !std::atomic_ref<bool>(highSourceLogged[l]).exchange(true, std::memory_order_relaxed))
            AM_printMessage("Oi, no activity status for ModBuffer %d", l);

    // 5. Per-note parameter modulation of the circuit's own parameters.
    const bool parameterModulated = circuitModulated && applyVoiceParameterModulation(record, last, ctx);

    // The span follows the settings as modulated for this voice (per-note tuning, slots).
    const auto followSettings = [&] {
        detune = own >= 6 ? st.voiceDetune[v.stackIndex & 7] : 0.0f;
        keyValue = (v.pitch + detune - 64.0f) / 64.0f;
        keyValue2 = (v.pitch2 + detune - 64.0f) / 64.0f;
        range = AM_VoicePitch::bendRange(bend < 0.0f ? st.pitchBendDown : st.pitchBendUp) / 64.0f;
        fine = st.fineTuneCents * 0.01f / 64.0f;
    };
    if (parameterModulated) followSettings();

    // 7. Pressure slew; the voice the modules render. (The slots read the pressure.)
    const std::int32_t pressureKey = std::clamp(v.event.keyIndex, 0, kKeys - 1);
    const float slew = common.slew;
    const float pressureStep =
        std::clamp((polyPressure[ch][pressureKey] - v.pressure) / static_cast<float>(steps), -slew, slew);
    ctx.currentKey = v.key;
    ctx.currentVelocity = static_cast<std::int32_t>(v.velocity * 127.0f);

    // 8. Glide (none when idle): each pitch's key value at the span's start and its step. Without
    // commit the voice's progress and the channel's last pitches stay as they are.
    const auto advanceGlides = [&](bool commit) {
        VrGlides g{{keyValue, 0.0f}, {keyValue2, 0.0f}};
        if (idle) return g;
        // Both glides done (most held voices): each stands on its key, nothing to move or store.
        if (!(v.glideProgress < 1.0f) && !(v.glideProgress2 < 1.0f)) return g;
        const float factor = AM_VoicePitch::glideFactor(st, v.index);
        const bool rate = st.glideMode == 1;
        const bool follows = AM_Relaxed::loadInt(&lastVoiceOfChannel[ch]) == v.index;
        // The channel's last pitches are shared with voices rendering at the same time.
        const float last1 = AM_Relaxed::load(lastPitch[ch]), last2 = AM_Relaxed::load(lastPitch2[ch]);
        float next1 = last1, next2 = last2;
        float progress = v.glideProgress, progress2 = v.glideProgress2;
        g.first =
            AM_VoicePitch::advanceGlide(progress, v.glideStart, v.pitch, detune, st.glide / 100.0f * factor,
                                        rate, n, ctx.inverseSampleRate, next1, follows);
        g.second = AM_VoicePitch::advanceGlide(progress2, v.glideStart2, v.pitch2, detune,
                                               std::max(0.0f, (st.glide + st.glide2) / 100.0f * factor), rate,
                                               n, ctx.inverseSampleRate, next2, follows);
        if (!commit) return g;
        v.glideProgress = progress;
        v.glideProgress2 = progress2;
        if (next1 != last1) AM_Relaxed::store(lastPitch[ch], next1);
        if (next2 != last2) AM_Relaxed::store(lastPitch2[ch], next2);
        return g;
    };
    const std::int32_t bendSource = st.modWheelSource + 1;
    const float pw = bendSource > 0 && bendSource < AM_CircuitContext::kMaxSources
                         ? ctx.modWindows[bendSource][first]
                         : bend;

    // 6. The circuit's own modulation slots, with this voice's sources. They read each source at
    // the span's end, where 9. has not yet written the voice's own: there these take the values
    // 9. would write with the settings before the slots (a slot cannot follow its own result).
    SharedState* shared = getCircuitState();
    const std::int32_t row = shared != nullptr ? shared->circuitRow : -1;
    const bool slots = ctx.hasModulationSlots() && row >= 0 && row < AM_CircuitContext::kMaxCircuits;
    if (slots) {
        if (inRange) {
            const VrGlides g = advanceGlides(false);
            float ends[5];
            vrOwnSourceEnds(v, pressureStep, range * pw + fine, g, steps, ends);
            for (std::int32_t i = 0; i < std::min(written, 5); ++i)
                ctx.modWindows[b + i][last] = ends[i];
        }
        ctx.applySlots(row, s, n);
        followSettings();
    }
    // Both glides done (most held voices): inline, without the call.
    const bool glideDone = idle || (!(v.glideProgress < 1.0f) && !(v.glideProgress2 < 1.0f));
    const auto [glide, glide2] =
        glideDone ? VrGlides{{keyValue, 0.0f}, {keyValue2, 0.0f}} : advanceGlides(true);

    // 9. The span of the voice's sources, one value per control step.
    if (inRange) {
        float* gateOut = ctx.modWindows[b];
        float* velocityOut = ctx.modWindows[b + 1];
        float* pressureOut = ctx.modWindows[b + 2];
        float* keyOut = ctx.modWindows[b + 3];
        float* key2Out = written >= 5 ? ctx.modWindows[b + 4] : nullptr;
        float gate = v.gate, gateStep = v.gateStep, pressure = v.pressure;
        float k1 = glide.start, k2 = glide2.start;
        const float bendTerm = range * pw + fine;
        // Values that one step leaves as they are (bit for bit) stay so for the whole span: a
        // released or held gate, no pressure slew, no glide. Then each window takes one value.
        const bool still = !(gate < 0.0f) && vrSameBits(gate - gateStep, gate) &&
                           vrSameBits(pressure + pressureStep, pressure) &&
                           vrSameBits(k1 + glide.increment, k1) &&
                           (key2Out == nullptr || vrSameBits(k2 + glide2.increment, k2));
        if (still) {
            vrFillValues(gateOut, first, last + 1, gate * gate);
            vrFillValues(velocityOut, first, last + 1, v.velocity);
            vrFillValues(pressureOut, first, last + 1, pressure);
            vrFillValues(keyOut, first, last + 1, bendTerm + k1);
            if (key2Out != nullptr) vrFillValues(key2Out, first, last + 1, bendTerm + k2);
        }
        for (std::int32_t i = first; i <= last && !still; ++i) {
            gateOut[i] = gate * gate;
            gate -= gateStep;
            if (gate < 0.0f) gate = gateStep = 0.0f;
            velocityOut[i] = v.velocity;
            pressure += pressureStep;
            pressureOut[i] = pressure;
            keyOut[i] = bendTerm + k1;
            k1 += glide.increment;
            if (key2Out != nullptr) key2Out[i] = bendTerm + k2;
            k2 += glide2.increment;
        }
        v.gate = gate;
        v.gateStep = gateStep;
        v.pressure = pressure;
        // 10. Current values: the span's last (held ones as filled, eight stored at once).
        if (still && written == 8 && b + 8 <= voiceData::kSourceValues) {
            const float values[8] = {gate * gate,
                                     v.velocity,
                                     pressure,
                                     bendTerm + k1,
                                     bendTerm + k2,
                                     ctx.modWindows[b + 5][last],
                                     ctx.modWindows[b + 6][last],
                                     ctx.modWindows[b + 7][last]};
            std::memcpy(&ctx.modLastValues[b], values, sizeof values);
            std::memcpy(&v.sourceValues[b], values, sizeof values);
        } else {
            for (std::int32_t i = 0; i < written; ++i) {
                ctx.modLastValues[b + i] = ctx.modWindows[b + i][last];
                if (b + i < voiceData::kSourceValues) v.sourceValues[b + i] = ctx.modWindows[b + i][last];
            }
        }
    }

    // 11. Release countdown.
    const std::int32_t gateSource = inRange ? b : 0;
    ctx.modActivity[gateSource] = 1;
    if (v.releaseUnits < kVrNoFade) {
        v.releaseUnits -= n;
        if (v.releaseUnits < 1) {
            v.gateStep = 0.0f;
            v.gate = 0.0f;
            ctx.modActivity[gateSource] = 0;
            if (v.playing == AM_VoicePlaying::kFading) v.playing = AM_VoicePlaying::kSilent;
            v.releaseUnits = 0;
        }
    }

    return {last, row, sourceTop, slots, parameterModulated};
}

[[gnu::always_inline]] inline void AM_VoiceCircuit::finishVoice(voiceData& v, AM_RunRecord& record,
                                                                AM_CircuitContext& ctx, const VoiceSetUp& up,
                                                                const VoiceSetUpShared& common) {
    const auto [last, row, sourceTop, slots, parameterModulated] = up;
    // 14. The slots come off in reverse order.
    if (slots) {
        AM_CircuitContext::SlotRow& r = ctx.applyTable[row];
        for (std::int32_t i = std::min(r.count, AM_CircuitContext::kMaxSlotsPerRow) - 1; i >= 0; --i)
            if (AM_ModulationSlot* slot = r.slots[i]) slot->restore();
    }
    // 15. A temporary parameter copy needs no restore.
    if (parameterModulated && record.parameterBlock == getSharedState())
        restoreVoiceParameterModulation(record, ctx);

    // 16. The voice's values of the sources its next set-up reads: those above the circuit's own.
    const std::int32_t keep = std::min(sourceTop, voiceData::kSourceValues);
    const std::int32_t lowest = std::max(1, settings->firstOutput + numOutputs);
    if (common.keepsBits) {
        for (std::uint64_t bits = common.keptBack; bits != 0; bits &= bits - 1) {
            const std::int32_t l = std::countr_zero(bits);
            v.sourceValues[l] = ctx.modWindows[l][last];
        }
    } else if (lowest < keep) {
        // Down the column of the windows' last values by a pointer, unrolled: a load and a store
        // a source, the loop's own steps shared by four.
        const float* from = &ctx.modWindows[lowest][last];
        float* to = v.sourceValues + lowest;
#pragma GCC unroll 4
        for (std::int32_t k = keep - lowest; k > 0; --k, from += AM_CircuitContext::kWindowValues, ++to)
            *to = *from;
    }
    v.sourcesCleared = 0;
}

[[gnu::always_inline]] inline AM_VoiceCircuit::ChildVoice
AM_VoiceCircuit::childVoiceOf(const voiceData& v) const {
    const std::int32_t stride = settings->childStride & ~3;
    return {static_cast<std::ptrdiff_t>(v.index) * stride, v.index * stride / 4,
            static_cast<std::uint8_t>(v.index)};
}

void AM_VoiceCircuit::runVoiceChain(voiceData& v, std::int32_t& s, std::int32_t& n, AM_CircuitContext& ctx,
                                    bool idle, bool current) {
    SharedState* shared = getCircuitState();
    if (shared == nullptr) return;
    std::int32_t ended = 0;
    if (idle && !idleChainStale) {
        const ChildVoice at = childVoiceOf(v);
        for (std::int32_t i = 0; i < idleChainLength; ++i)
            runChild(at, s, n, ctx, true, current, idleChain[i], ended);
    } else
        runChainPart(childVoiceOf(v), s, n, ctx, idle, current, 0, shared->runOrderLength, ended);
    endVoiceChain(v, ended);
}

[[gnu::always_inline]] inline void AM_VoiceCircuit::endVoiceChain(voiceData& v, std::int32_t ended) {
    if (ended != 0) {
        v.playing = AM_VoicePlaying::kSilent;
        stepVoiceState(v);
    }
}

[[gnu::always_inline]] inline bool AM_VoiceCircuit::childRecordFor(const ChildVoice& at,
                                                                   std::int32_t recordIndex, bool idle,
                                                                   std::int32_t ended, void* place) {
    const AM_RunRecord* base = childToRun(recordIndex, idle);
    if (base == nullptr) {
        new (place) AM_RunRecord();
        return false;
    }
    recordForVoice(at, recordIndex, idle, ended, *new (place) AM_RunRecord(*base));
    return true;
}

[[gnu::always_inline]] inline const AM_RunRecord* AM_VoiceCircuit::childToRun(std::int32_t recordIndex,
                                                                              bool idle) {
    const AM_RunRecord& base = getCircuitState()->runRecords[recordIndex];
    if (base.module == nullptr) return nullptr;
    if (idle && !(childRoute[recordIndex] & kRouteModulationOutputs)) return nullptr;
    return unheardSource[recordIndex] == kSkipUnheard ? nullptr : &base;
}

[[gnu::always_inline]] inline void AM_VoiceCircuit::recordForVoice(const ChildVoice& at,
                                                                   std::int32_t recordIndex, bool idle,
                                                                   std::int32_t ended, AM_RunRecord& copy) {
    const std::uint8_t unheard = unheardSource[recordIndex];
    if (copy.voiceState != nullptr) copy.voiceState = static_cast<char*>(copy.voiceState) + at.stateOffset;
    copy.voiceOffset = at.voiceOffset;
    copy.voiceNumber = at.number;
    copy.flags =
        (copy.flags & ~(kVrEndedFlag | AM_RunFlag::kSilentVoice | AM_RunFlag::kUnheardOutputs)) | ended;
    // Only its modulation outputs are read: the child may leave its audio out.
    if (idle) copy.flags |= AM_RunFlag::kSilentVoice;
    if (unheard == kRunUnheard) copy.flags |= AM_RunFlag::kUnheardOutputs;
}

[[gnu::always_inline]] inline void AM_VoiceCircuit::childRan(AM_RunRecord& copy, std::int32_t recordIndex,
                                                             bool current, std::int32_t& ended) {
    ended = copy.flags & kVrEndedFlag;
    copy.flags &= ~(AM_RunFlag::kSilentVoice | AM_RunFlag::kUnheardOutputs);
    if (!current) return;
    if (deferRecordWriteBack) {
        // Workers copy the shared records right now: the current voice's updates wait for the join.
        pendingWriteBack[recordIndex] = {copy.flags, copy.fadePosition, copy.crossfading, true};
    } else {
        AM_RunRecord& base = getCircuitState()->runRecords[recordIndex];
        base.flags = copy.flags;
        base.crossfading = copy.crossfading;
        base.fadePosition = copy.fadePosition;
    }
}

[[gnu::always_inline]] inline void AM_VoiceCircuit::runChainPart(const ChildVoice& at, std::int32_t& s,
                                                                 std::int32_t& n, AM_CircuitContext& ctx,
                                                                 bool idle, bool current, std::int32_t from,
                                                                 std::int32_t to, std::int32_t& ended) {
    SharedState* shared = getCircuitState();
    // The children that may run, as found with the chains (each still asked as below when it runs).
    if (!idleChainStale && soundOrderLength == shared->runOrderLength && from >= 0 && from <= to &&
        to <= soundOrderLength) {
        for (std::int32_t k = soundChainFrom[from]; k < soundChainFrom[to]; ++k)
            runChild(at, s, n, ctx, idle, current, shared->runOrder[soundChain[k]], ended);
        return;
    }
    for (std::int32_t pos = from; pos < to; ++pos)
        runChild(at, s, n, ctx, idle, current, shared->runOrder[pos], ended);
}

[[gnu::always_inline]] inline void AM_VoiceCircuit::runChild(const ChildVoice& at, std::int32_t& s,
                                                             std::int32_t& n, AM_CircuitContext& ctx,
                                                             bool idle, bool current,
                                                             std::int32_t recordIndex, std::int32_t& ended) {
    // Copied only for the children that run, without a default record first.
    if (const AM_RunRecord* base = childToRun(recordIndex, idle))
        runChildOf(*base, at, s, n, ctx, idle, current, recordIndex, ended);
}

[[gnu::always_inline]] inline void AM_VoiceCircuit::runChildOf(const AM_RunRecord& base, const ChildVoice& at,
                                                               std::int32_t& s, std::int32_t& n,
                                                               AM_CircuitContext& ctx, bool idle,
                                                               bool current, std::int32_t recordIndex,
                                                               std::int32_t& ended) {
    // Renderers of clusters run at once on other threads: there every voice runs it.
    if (unheardSource[recordIndex] == kRunUnheard && !deferRecordWriteBack) {
        if (!current && unheardRanInChunk[recordIndex] == unheardChunks) return;
        unheardRanInChunk[recordIndex] = unheardChunks;
    }
    AM_RunRecord copy = base;
    recordForVoice(at, recordIndex, idle, ended, copy);
    AM_AudioObject* child = copy.module;
    if (childRoute[recordIndex] & kRouteInputs) {
        runModule(s, n, copy, ctx);
    } else {
        if (copy.crossfading)
            runModuleChunked(s, n, copy, ctx);
        else if ((copy.flags & 1) && copy.routine)
            copy.routine(s, n, copy, ctx);
        storeOutputs(recordIndex, child, ctx, s, n);
    }
    childRan(copy, recordIndex, current, ended);
}

// storeModulationOutputs inline for a child of the chains found: the copy and the check for a
// value left unwritten (put right and reported by the full store).
[[gnu::always_inline]] inline void AM_VoiceCircuit::storeOutputs(std::int32_t recordIndex,
                                                                 AM_AudioObject* child,
                                                                 AM_CircuitContext& ctx, std::int32_t s,
                                                                 std::int32_t n) {
    const OutputStore& o = outputStores[recordIndex];
    const std::int32_t v = AM_CircuitContext::endOfChunkIndex(s, n);
    if (o.module != child || v < 0) {
        storeModulationOutputs(child, ctx, s, n);
        return;
    }
    const std::uint32_t marker = std::bit_cast<std::uint32_t>(AM_CircuitContext::kUnwrittenMarker);
    std::uint32_t least = ~0u;
    for (std::int32_t l = o.first; l < o.end; ++l) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(ctx.modWindows[l][v]);
        ctx.modLastValues[l] = std::bit_cast<float>(bits);
        least = std::min(least, bits ^ marker);
    }
    if (least == 0) [[unlikely]]
        storeModulationOutputs(child, ctx, s, n);
}

// ---------------------------------------------------------------- per-note modulation and tuning

bool AM_VoiceCircuit::applyVoiceParameterModulation(AM_RunRecord& record, std::int32_t lastStep,
                                                    AM_ProcessContext& context_) {
    if (!hasInputConnections()) return false;
    bool applied = false;
    for (AM_InputRecord* in = getFirstInput(); in != nullptr; in = in->next) {
        if (in->processor != nullptr && in->processor->applyForVoice(in, record.voiceNumber, lastStep,
                                                                     context_, record.parameterBlock, 0))
            applied = true;
        if (in == getLastInput()) break;
    }
    return applied;
}

void AM_VoiceCircuit::restoreVoiceParameterModulation(AM_RunRecord& record, AM_ProcessContext& /*context*/) {
    if (!hasInputConnections()) return;
    // Back to front: the processor that wrote last restores first.
    AM_ParameterProcessor* processors[64];
    std::int32_t count = 0;
    for (AM_InputRecord* in = getFirstInput(); in != nullptr && count < 64; in = in->next) {
        if (in->processor != nullptr &&
            std::find(processors, processors + count, in->processor) == processors + count)
            processors[count++] = in->processor;
        if (in == getLastInput()) break;
    }
    AM_AudioObject* module = record.module != nullptr ? record.module : this;
    for (std::int32_t i = count - 1; i >= 0; --i)
        processors[i]->restoreTargets(module);
}

float AM_VoiceCircuit::getTunedInterval(std::int32_t interval, std::int32_t voice, std::int32_t which) {
    const voiceData* v = getVoice(voice);
    if (v == nullptr || settings == nullptr) return static_cast<float>(interval);
    const std::int32_t k = which == 1 ? v->key2 : v->key;
    return computeNotePitch(*settings, mtsClient, k + interval, voice, -1) -
           computeNotePitch(*settings, mtsClient, k, voice, -1);
}

void AM_VoiceCircuit::groupWindowsToCopy(const VoiceSetUpShared& common, std::int32_t modWheelSource,
                                         std::uint64_t (&windows)[2]) {
    windows[0] = windows[1] = ~std::uint64_t{0};
    // As setUpVoice writes them over the span, the same for every voice of a group: the four
    // controllers (2.), the voice's own sources (3., 9.) and the used kept ones (4.).
    vrClearSources(windows, std::max(modWheelSource, 1), modWheelSource + 4);
    if (common.inRange) vrClearSources(windows, common.firstOutput, common.firstOutput + common.written);
    static_assert(kVrFirstUnflaggedSource <= 64, "the kept sources lie in the first word");
    windows[0] &= ~(common.used[0] << 1 | common.used[1] << 24);
}

// The group of a chunk (see AM_VoiceCircuitPairs.cpp), here beside the pieces it shares with the
// single render, which inline into both.
void AM_VoiceCircuit::renderGroup(voiceData* const* group, std::int32_t count, const GroupPlan& plan,
                                  std::int32_t start, std::int32_t length, AM_RunRecord& record,
                                  AM_CircuitContext& ctx, std::int32_t current) {
    SharedState* shared = getCircuitState();
    count = std::clamp<std::int32_t>(count, 0, kGroupMost);
    groupedVoices += count;
    const std::int32_t firstRow = std::clamp(baseChannel, 0, AM_CircuitContext::kWorkChannels);
    const std::int32_t rows = std::clamp(channelCount, 0, AM_CircuitContext::kWorkChannels - firstRow);
    AM_CircuitContext* contexts[kGroupMost];
    VoiceSetUp ups[kGroupMost];
    ChildVoice at[kGroupMost]; // found once for a voice's three parts
    std::int32_t s[kGroupMost], n[kGroupMost], ended[kGroupMost];
    bool isCurrent[kGroupMost];
    for (std::int32_t i = 0; i < count; ++i) {
        isCurrent[i] = group[i]->index == current;
        endStand(group[i]->index);
    }

    // Each voice's set-up and children before the module, the first in the circuit's context,
    // each other one in a context prepared from the one before (but for the windows its set-up
    // writes).
    VoiceSetUpShared common = setUpShared(ctx);
    std::uint64_t windows[2];
    groupWindowsToCopy(common, settings->modWheelSource, windows);
    // The used sources only skipped children write: no voice fills or keeps them (nor takes them
    // over), as nothing reads them and each voice's fill and finish would leave its value as it was.
    const std::uint64_t skipped = !idleChainStale && soundOrderLength == shared->runOrderLength
                                      ? skippedSources & (common.used[0] << 1 | common.used[1] << 24)
                                      : 0;
    if (skipped != 0) {
        static_assert(voiceData::kSourceValues <= 64, "the kept values lie in one word");
        const std::int32_t keep = std::min(common.sourceTop, voiceData::kSourceValues);
        common.keepsBits = true;
        if (common.lowest < keep)
            common.keptBack = (keep == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << keep) - 1) &
                              ~((std::uint64_t{1} << common.lowest) - 1) & ~skipped;
        common.used[0] &= ~(skipped >> 1);
        common.used[1] &= ~(skipped >> 24);
    }
    // The children before the module that a voice may run, the same for every voice of the chunk:
    // found once for the group (runChainPart's walk).
    const AM_RunRecord* beforeBases[kMaxRunRecords];
    std::int32_t beforeIndices[kMaxRunRecords];
    std::int32_t beforeCount = 0;
    const bool chained =
        !idleChainStale && soundOrderLength == shared->runOrderLength && plan.modulePos <= soundOrderLength;
    for (std::int32_t k = chained ? soundChainFrom[0] : 0;
         k < (chained ? soundChainFrom[plan.modulePos] : plan.modulePos); ++k) {
        const std::int32_t index = shared->runOrder[chained ? soundChain[k] : k];
        if (const AM_RunRecord* base = childToRun(index, false)) {
            beforeBases[beforeCount] = base;
            beforeIndices[beforeCount++] = index;
        }
    }
    for (std::int32_t i = 0; i < count; ++i) {
        voiceData& v = *group[i];
        contexts[i] = i == 0 ? &ctx : groupContexts[i - 1].get();
        if (i > 0) {
            const bool part = groupPartCopied[i - 1] != groupPartCount;
            groupPartCopied[i - 1] = groupPartCount;
            AM_VoiceClusters::copyForGroupVoice(*contexts[i], *contexts[i - 1], windows, part);
        }
        // The set-up and finish read the circuit's record only for per-note modulation and slots,
        // which a group never has: no copy of it for the voice.
        ups[i] = setUpVoice(v, start, length, record, *contexts[i], false, common);
        s[i] = start;
        n[i] = length;
        ended[i] = 0;
        at[i] = childVoiceOf(v);
        for (std::int32_t k = 0; k < beforeCount; ++k)
            runChildOf(*beforeBases[k], at[i], s[i], n[i], *contexts[i], false, isCurrent[i],
                       beforeIndices[k], ended[i]);
    }

    // The module, all voices in one call where their spans agree.
    const std::int32_t moduleIndex = shared->runOrder[plan.modulePos];
    VrGroupRecords made;
    AM_RunRecord* const copies = made.at;
    AM_RunRecord* copyPointers[kGroupMost];
    AM_ProcessContext* processContexts[kGroupMost];
    bool sameSpans = true;
    for (std::int32_t i = 0; i < count; ++i) {
        childRecordFor(at[i], moduleIndex, false, ended[i], &copies[i]);
        copyPointers[i] = &copies[i];
        processContexts[i] = contexts[i];
        sameSpans = sameSpans && s[i] == s[0] && n[i] == n[0];
    }
    if (sameSpans) {
        plan.routine(s[0], n[0], copyPointers, processContexts, count);
        for (std::int32_t i = 1; i < count; ++i) {
            s[i] = s[0];
            n[i] = n[0];
        }
    } else {
        for (std::int32_t i = 0; i < count; ++i)
            copies[i].routine(s[i], n[i], copies[i], *contexts[i]);
    }
    for (std::int32_t i = 0; i < count; ++i) {
        storeOutputs(moduleIndex, copies[i].module, *contexts[i], s[i], n[i]);
        childRan(copies[i], moduleIndex, isCurrent[i], ended[i]);
    }

    if (mixGroupTail(group, count, plan, firstRow, rows, s, n, processContexts, isCurrent, ended)) {
        for (std::int32_t i = 0; i < count; ++i) {
            endVoiceChain(*group[i], ended[i]);
            finishVoice(*group[i], record, *contexts[i], ups[i], common);
        }
        record.voiceNumber = static_cast<std::uint8_t>(group[count - 1]->index);
        return;
    }

    // The rest of each chain, voice after voice. The children after the module mix into the
    // circuit's channels one after the other (two mixers add to the same frames): each voice's mix
    // goes onto the one before's, as voice by voice.
    const std::size_t first = static_cast<std::size_t>(16 * start),
                      bytes = static_cast<std::size_t>(16 * length) * sizeof(float);
    for (std::int32_t i = 0; i < count; ++i) {
        if (i > 0)
            for (std::int32_t r = firstRow; r < firstRow + rows; ++r)
                std::memcpy(contexts[i]->work[r] + first, contexts[i - 1]->work[r] + first, bytes);
        runChainPart(at[i], s[i], n[i], *contexts[i], false, isCurrent[i], plan.modulePos + 1,
                     shared->runOrderLength, ended[i]);
        endVoiceChain(*group[i], ended[i]);
        finishVoice(*group[i], record, *contexts[i], ups[i], common);
    }
    record.voiceNumber = static_cast<std::uint8_t>(group[count - 1]->index);
    if (count > 1)
        for (std::int32_t r = firstRow; r < firstRow + rows; ++r)
            std::memcpy(ctx.work[r] + first, contexts[count - 1]->work[r] + first, bytes);
}

// A chain's rest after the module of nothing but voice mixers, each to run as runChild would run
// it: all the group's voices mix in one call, onto the circuit's channels of the first context in
// the voices' order (the same sums as voice by voice, with no channels handed from voice to voice).
bool AM_VoiceCircuit::mixGroupTail(voiceData* const* group, std::int32_t count, const GroupPlan& plan,
                                   std::int32_t firstRow, std::int32_t rows, const std::int32_t* s,
                                   const std::int32_t* n, AM_ProcessContext* const* contexts,
                                   const bool* isCurrent, std::int32_t* ended) {
    constexpr std::int32_t kMostMixers = 4;
    SharedState* shared = getCircuitState();
    for (std::int32_t i = 1; i < count; ++i)
        if (s[i] != s[0] || n[i] != n[0]) return false;
    // The children runChainPart would walk.
    const std::int32_t from = plan.modulePos + 1, to = shared->runOrderLength;
    const bool chained = !idleChainStale && soundOrderLength == shared->runOrderLength && from >= 0 &&
                         from <= to && to <= soundOrderLength;
    std::int32_t mixers[kMostMixers];
    std::int32_t mixerCount = 0;
    for (std::int32_t k = chained ? soundChainFrom[from] : from; k < (chained ? soundChainFrom[to] : to);
         ++k) {
        const std::int32_t index = shared->runOrder[chained ? soundChain[k] : k];
        const AM_RunRecord* base = childToRun(index, false);
        if (base == nullptr) continue;
        const AM_AudioObject* child = base->module;
        if (mixerCount == kMostMixers || unheardSource[index] == kRunUnheard ||
            (childRoute[index] & kRouteInputs) || base->crossfading || !(base->flags & 1) ||
            child->numOutputs > 0 || (child->getMessageMask() & AM_ModuleFlag::kWritesAllSources) ||
            !AM_SimpleVoiceMixer::mixesInGroup(*base, firstRow, rows))
            return false;
        mixers[mixerCount++] = index;
    }
    if (mixerCount == 0) return false;
    const AM_RunRecord* bases[kMostMixers];
    for (std::int32_t m = 0; m < mixerCount; ++m)
        bases[m] = &shared->runRecords[mixers[m]];
    std::ptrdiff_t offsets[kGroupMost];
    for (std::int32_t i = 0; i < count; ++i)
        offsets[i] = childVoiceOf(*group[i]).stateOffset;
    std::int32_t flags[kGroupMost * kMostMixers];
    AM_SimpleVoiceMixer::mixGroup(s[0], n[0], bases, mixerCount, offsets, contexts, count, ended, flags);
    // The current voice's records are written back as childRan writes them.
    for (std::int32_t i = 0; i < count; ++i)
        for (std::int32_t m = 0; isCurrent[i] && m < mixerCount; ++m) {
            AM_RunRecord copy = *bases[m];
            recordForVoice(childVoiceOf(*group[i]), mixers[m], false, 0, copy);
            copy.flags = flags[i * mixerCount + m];
            std::int32_t e = 0;
            childRan(copy, mixers[m], true, e);
        }
    return true;
}
