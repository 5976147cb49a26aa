// A module whose processing lives in one Voice object per voice copy, built inside the module's
// own per-voice state. Parameter changes, resets and gate events arrive on any thread; they are
// applied at the start of each voice's next processing call, always in the order reset, gate,
// parameters. Resets and gates are flag words in a small header in front of each voice object;
// parameter changes go to one fixed ring of the module, written without a lock by every thread,
// which each voice reads from its own position into its header's list. No thread waits for
// another, and the audio side tries no lock.
//
// A subclass supplies the voice class (deriving from Voice alone, so that the Voice part sits at
// the start of the object), createVoice, getVoiceSize, getSharedDataSize and its parameters.
#pragma once

#include "params/AM_AudioObject.h"

#include <atomic>
#include <cstdint>
#include <memory>

class AM_SimpleAudioObject : public AM_AudioObject {
public:
    // Distinct parameter indices one voice copy can hold between two processing calls; beyond it the
    // overflow is logged and the voice gets every parameter again after the listed ones.
    static constexpr int kPendingCapacity = 1000;
    // Changes the module's ring holds; a voice that falls further behind (one that has not run
    // for that many changes) gets every parameter instead.
    static constexpr std::uint32_t kRingCapacity = 2048;

    class Voice {
    public:
        Voice() = default;
        virtual ~Voice() = default;
        Voice(const Voice&) = delete;
        Voice& operator=(const Voice&) = delete;

        // Own buffers: allocate after initialize, release before destruction (not on the audio thread).
        virtual void allocate() {}
        virtual void release() {}
        virtual void initialize(AM_ProcessContext* /*context*/) {}
        virtual void process(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                             AM_ProcessContext& context) = 0;
        virtual void reset() {}
        virtual void gate(std::int32_t /*kind*/, float /*a*/, float /*b*/) {}
        virtual void parameterChanged(std::int32_t /*index*/) {}

        AM_RunRecord* runRecord = nullptr; // of the current call
        AM_ProcessContext* context = nullptr;
        AM_SimpleAudioObject* module = nullptr; // not owned
    };

    // The header in front of each voice object, in the engine's per-voice memory. The flag words
    // are written by any thread (reset and gate events), so they are atomics; the rest belongs to
    // the thread that processes the voice.
    struct VoiceHeader {
        std::atomic<std::uint64_t> resetPending{0};
        std::atomic<std::int64_t> pendingGate{-1}; // kind of the last unapplied gate event, -1 none
        std::atomic<float> gateValueA{0.0f};
        std::atomic<float> gateValueB{0.0f};
        std::uint32_t pendingCount = 0;
        // Set when a change found the list full: every parameter is applied again after the list.
        std::uint32_t overflowed = 0;
        std::uint32_t ringPosition = 0; // the next change of the module's ring this voice reads
        std::uint32_t padding[3] = {};  // the voice object after the header stays 16-byte aligned
        std::uint64_t pendingParameters[kPendingCapacity] = {};
    };
    static_assert(sizeof(VoiceHeader) % 16 == 0, "the voice object follows the header 16-byte aligned");

    AM_SimpleAudioObject(AM_AudioObjectOwner* owner, const char* instanceName);
    // Releases and destroys the voices (their memory is the engine's).
    ~AM_SimpleAudioObject() override;

    // Constructs the subclass's voice object in place at memory.
    virtual void createVoice(void* memory) = 0;
    virtual std::int32_t getVoiceSize() = 0;
    // Audio thread, before every voice's processing call.
    virtual void applyPending(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                              AM_ProcessContext& context);
    // Audio thread: whether applyPending would apply nothing to the voice whose header starts at
    // voiceMemory (no reset, gate or parameter change waits for it).
    bool nothingPending(void* voiceMemory) const;
    // Under the lock on the caller's thread, for parameters with AM_ParamExtraFlag::kApplyNow; for a
    // change made on the audio thread, by the next change made on another one.
    virtual void applyParameterNow(std::int32_t /*index*/) {}

    std::int32_t getVoiceDataSize() override;
    // Rebuilds the voice objects when the number of voice copies changed.
    void updateVoices() override;
    // Any thread: queues the index for every voice copy; it reaches each voice once. On the audio
    // thread (AM_AudioThread) it takes no lock: an immediate apply it asks for is left to the next
    // change made on another thread.
    void parameterChanged(std::int32_t& index, float& value, float& extra) override;
    // Immediate applies of audio-thread changes that were dropped because their list was full.
    std::uint32_t droppedChanges() const;
    void process(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                 AM_ProcessContext& context) override;
    // Any thread: every voice resets before its next processing call.
    void reset() override;
    // Keeps the event for that voice copy (an unapplied earlier one is replaced).
    void receiveGateEvent(std::int32_t& voice, std::int32_t& kind, float& valueA, float& valueB,
                          AM_ProcessContext& context) override;

    // The voice object whose header starts at voiceMemory (a voice copy's per-voice state).
    static Voice* voiceAt(void* voiceMemory);
    static VoiceHeader* headerAt(void* voiceMemory) { return static_cast<VoiceHeader*>(voiceMemory); }

    std::int32_t voicesBuilt = 0;

private:
    struct Lock;
    // Per-voice state of voice copy k, channel-group instance i.
    void* slot(std::int32_t copy, std::int32_t instance);
    void destroyVoices();
    void publish(std::int32_t index);
    // The ring's changes this voice has not read yet, into its list.
    void collectChanges(VoiceHeader& header);
    void listChange(VoiceHeader& header, std::uint32_t index);
    void foldDeferredApplies_NoLock();

    std::unique_ptr<Lock> lock;
    std::int32_t instancesBuilt = 0;
};
