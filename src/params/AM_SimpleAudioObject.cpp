// The one-voice-object-per-copy module base: voice construction and teardown, the lock-free change
// ring and its per-voice lists, and applying resets, gates and parameter changes before each process.
#include "params/AM_SimpleAudioObject.h"

#include "foundation/AM_AudioThread.h"
#include "foundation/AM_Log.h"
#include "params/AM_AudioObjectOwner.h"
#include "params/ParameterInfo.h"

#include <atomic>
#include <boost/thread/locks.hpp>
#include <boost/thread/mutex.hpp>
#include <new>

struct AM_SimpleAudioObject::Lock {
    // Serialises the immediate applies of the threads other than the audio thread.
    boost::mutex mutex;
    // Every thread's changes in order: a writer takes the next position and writes its cell, the
    // position in the high word and the index in the low one. A reader knows by the position
    // whether the cell holds the change it expects, one not written yet, or a later lap's.
    std::atomic<std::uint32_t> taken{0};
    std::atomic<std::uint64_t> cells[kRingCapacity];
    // Immediate applies the audio thread asked for. It is the only producer; the consumer holds
    // the mutex, so there is one at a time.
    static constexpr std::uint32_t kDeferredCapacity = 256;
    std::int32_t deferred[kDeferredCapacity] = {};
    std::atomic<std::uint32_t> head{0}; // written by the producer
    std::atomic<std::uint32_t> tail{0}; // written under the mutex
    std::atomic<std::uint32_t> dropped{0};

    Lock() {
        // Each cell reads as not written yet for its first lap.
        for (std::uint32_t i = 0; i < kRingCapacity; ++i)
            cells[i].store(static_cast<std::uint64_t>(i - kRingCapacity) << 32, std::memory_order_relaxed);
    }
};

AM_SimpleAudioObject::AM_SimpleAudioObject(AM_AudioObjectOwner* owner_, const char* instanceName)
    : AM_AudioObject(owner_, instanceName), lock(std::make_unique<Lock>()) {
    numParameters = 0;
    numOutputs = 0;
    numOutputBuffers = 0;
    numChannels = 2;
    messageMask |= AM_ModuleFlag::kGroupReplicated;
}

AM_SimpleAudioObject::~AM_SimpleAudioObject() {
    destroyVoices();
}

std::int32_t AM_SimpleAudioObject::getVoiceDataSize() {
    return static_cast<std::int32_t>(sizeof(VoiceHeader)) + getVoiceSize();
}

AM_SimpleAudioObject::Voice* AM_SimpleAudioObject::voiceAt(void* voiceMemory) {
    return std::launder(reinterpret_cast<Voice*>(static_cast<char*>(voiceMemory) + sizeof(VoiceHeader)));
}

void* AM_SimpleAudioObject::slot(std::int32_t copy, std::int32_t instance) {
    return static_cast<char*>(getVoiceState(instance)) +
           static_cast<std::ptrdiff_t>(copy) * (voiceStride & ~3);
}

void AM_SimpleAudioObject::destroyVoices() {
    for (std::int32_t k = 0; k < voicesBuilt; ++k) {
        for (std::int32_t i = 0; i < instancesBuilt; ++i) {
            void* memory = slot(k, i);
            Voice* voice = voiceAt(memory);
            voice->release();
            voice->~Voice();
            headerAt(memory)->~VoiceHeader();
        }
    }
    voicesBuilt = 0;
    instancesBuilt = 0;
}

void AM_SimpleAudioObject::updateVoices() {
    if (voicesBuilt == voiceCopies && instancesBuilt == instances) return;
    destroyVoices();
    if (!voiceState) return; // no memory assigned yet
    AM_ProcessContext* context = owner ? owner->getProcessContext() : nullptr;
    for (std::int32_t k = 0; k < voiceCopies; ++k) {
        for (std::int32_t i = 0; i < instances; ++i) {
            void* memory = slot(k, i);
            new (memory) VoiceHeader();
            headerAt(memory)->ringPosition = lock->taken.load(std::memory_order_acquire);
            createVoice(static_cast<char*>(memory) + sizeof(VoiceHeader));
            Voice* voice = voiceAt(memory);
            voice->context = context;
            voice->runRecord = nullptr;
            voice->module = this;
            voice->initialize(context);
            voice->allocate();
        }
    }
    voicesBuilt = voiceCopies;
    instancesBuilt = instances;
}

void AM_SimpleAudioObject::parameterChanged(std::int32_t& index, float&, float&) {
    const ParameterInfo* info = getParameterInfo(index);
    const bool now = info && (info->extraFlags & AM_ParamExtraFlag::kApplyNow);
    if (AM_AudioThread::isCurrent()) {
        // The audio thread never waits for a host or editor thread: the immediate apply waits
        // for the next change made on one of them, the voices get the change as from any thread.
        if (now) {
            const std::uint32_t h = lock->head.load(std::memory_order_relaxed);
            if (h - lock->tail.load(std::memory_order_acquire) < Lock::kDeferredCapacity) {
                lock->deferred[h % Lock::kDeferredCapacity] = index;
                lock->head.store(h + 1, std::memory_order_release);
            } else {
                lock->dropped.fetch_add(1, std::memory_order_relaxed);
            }
        }
        publish(index);
        return;
    }
    boost::lock_guard<boost::mutex> guard(lock->mutex);
    foldDeferredApplies_NoLock();
    if (now) applyParameterNow(index);
    publish(index);
}

void AM_SimpleAudioObject::publish(std::int32_t index) {
    const std::uint32_t position = lock->taken.fetch_add(1, std::memory_order_relaxed);
    // Release: a voice that reads the cell also sees the value changed before it.
    lock->cells[position % kRingCapacity].store((static_cast<std::uint64_t>(position) << 32) |
                                                    static_cast<std::uint32_t>(index),
                                                std::memory_order_release);
}

void AM_SimpleAudioObject::collectChanges(VoiceHeader& header) {
    const std::uint32_t end = lock->taken.load(std::memory_order_acquire);
    std::uint32_t position = header.ringPosition;
    if (position == end) return;
    bool behind = end - position > kRingCapacity;
    while (!behind && position != end) {
        const std::uint64_t cell = lock->cells[position % kRingCapacity].load(std::memory_order_acquire);
        const auto at = static_cast<std::uint32_t>(cell >> 32);
        if (at != position) {
            // Not written yet: its writer is between taking the position and writing it; the
            // voice's next call goes on from here. Otherwise a later lap wrote over it.
            if (static_cast<std::int32_t>(at - position) < 0) break;
            behind = true;
            break;
        }
        listChange(header, static_cast<std::uint32_t>(cell));
        ++position;
    }
    if (behind) {
        // Changes were written over before this voice read them: it gets every parameter.
        position = end;
        header.pendingCount = 0;
        header.overflowed = 1;
    }
    header.ringPosition = position;
}

void AM_SimpleAudioObject::listChange(VoiceHeader& header, std::uint32_t index) {
    if (header.overflowed != 0) return;
    const std::uint64_t entry = index;
    for (std::uint32_t n = 0; n < header.pendingCount; ++n)
        if (header.pendingParameters[n] == entry) return;
    if (header.pendingCount < kPendingCapacity) {
        header.pendingParameters[header.pendingCount++] = entry;
        return;
    }
    // Logged once per overflow; nothing is lost, the voice re-reads every parameter.
    header.overflowed = 1;
    AM_printMessage("%s", "Too many parameterchanges between processing - this would need a dynamic "
                          "pointer and we don't have that yet in SimpleAudioObjects!");
}

void AM_SimpleAudioObject::foldDeferredApplies_NoLock() {
    const std::uint32_t h = lock->head.load(std::memory_order_acquire);
    std::uint32_t t = lock->tail.load(std::memory_order_relaxed);
    for (; t != h; ++t)
        applyParameterNow(lock->deferred[t % Lock::kDeferredCapacity]);
    lock->tail.store(t, std::memory_order_release);
}

std::uint32_t AM_SimpleAudioObject::droppedChanges() const {
    return lock->dropped.load(std::memory_order_relaxed);
}

void AM_SimpleAudioObject::applyPending(std::int32_t&, std::int32_t&, AM_RunRecord& record,
                                        AM_ProcessContext& context) {
    VoiceHeader* header = headerAt(record.voiceState);
    Voice* voice = voiceAt(record.voiceState);
    voice->runRecord = &record;
    voice->context = &context;
    voice->module = this;

    collectChanges(*header);
    if (header->resetPending.exchange(0, std::memory_order_acquire) != 0) voice->reset();
    const std::int64_t kind = header->pendingGate.exchange(-1, std::memory_order_acquire);
    if (kind >= 0)
        voice->gate(static_cast<std::int32_t>(kind), header->gateValueA.load(std::memory_order_relaxed),
                    header->gateValueB.load(std::memory_order_relaxed));
    // Oldest first; after an overflow every parameter follows.
    for (std::uint32_t n = 0; n < header->pendingCount; ++n)
        voice->parameterChanged(static_cast<std::int32_t>(header->pendingParameters[n] & 0xFFFFFFFFu));
    header->pendingCount = 0;
    if (header->overflowed != 0) {
        header->overflowed = 0;
        for (std::int32_t i = 0; i < numParameters; ++i)
            voice->parameterChanged(i);
    }
}

bool AM_SimpleAudioObject::nothingPending(void* voiceMemory) const {
    const VoiceHeader* header = headerAt(voiceMemory);
    return header->pendingCount == 0 && header->overflowed == 0 &&
           header->resetPending.load(std::memory_order_acquire) == 0 &&
           header->pendingGate.load(std::memory_order_acquire) < 0 &&
           header->ringPosition == lock->taken.load(std::memory_order_acquire);
}

void AM_SimpleAudioObject::process(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                                   AM_ProcessContext& context) {
    applyPending(chunkStart, chunkLength, record, context);
    voiceAt(record.voiceState)->process(chunkStart, chunkLength, record, context);
}

void AM_SimpleAudioObject::reset() {
    for (std::int32_t k = 0; k < voicesBuilt; ++k)
        for (std::int32_t i = 0; i < instancesBuilt; ++i)
            headerAt(slot(k, i))->resetPending.store(1, std::memory_order_release);
}

void AM_SimpleAudioObject::receiveGateEvent(std::int32_t& voice, std::int32_t& kind, float& valueA,
                                            float& valueB, AM_ProcessContext&) {
    if (voice < 0 || voice >= voicesBuilt) return;
    for (std::int32_t i = 0; i < instancesBuilt; ++i) {
        VoiceHeader* header = headerAt(slot(voice, i));
        header->gateValueA.store(valueA, std::memory_order_relaxed);
        header->gateValueB.store(valueB, std::memory_order_relaxed);
        header->pendingGate.store(kind, std::memory_order_release);
    }
}
