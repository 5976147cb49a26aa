// What the module framework needs of the voice and modulation subsystem, as small interfaces that
// the voice circuit and the parameter-modulation modules implement, and the parameter processor
// base: a module that modulates parameters of other modules.
#pragma once

#include "params/AM_AudioObject.h"

#include <cstdint>

class AM_AudioObjectOwner;
class AM_ParameterProcessor;
struct ParameterInfo;

// Framework messages around voices and parameter processors.
namespace AM_VoiceMessage {
constexpr std::int32_t kProcessorConnected =
    28; // processor -> its circuit; remembered when it has no successor
constexpr std::int32_t kFirstVoiceStarted = 82; // voice circuit -> host: the first voice after a pause
constexpr std::int32_t kAllVoicesEnded = 83;
} // namespace AM_VoiceMessage

// The voices as the per-note parameter modulators see them (the voice circuit implements it).
class iProcessableParamVoiceManager {
public:
    virtual ~iProcessableParamVoiceManager() = default;
    // The voice's channel and key and true; -1, -1 and false for voice -1 (none).
    virtual bool getVoiceNote(std::int32_t voice, std::int32_t& channel, std::int32_t& key) = 0;
    // Whether a voice sounds that channel and key.
    virtual bool isNotePlaying(std::int32_t channel, std::int32_t key) = 0;
};

// The input record (slot entry) through which a circuit finds the processors that modulate a
// child. A processor files one record per bound slot with the module it modulates, once per chunk
// (AM_AudioObject::addInput); the record names the processor, so a circuit can walk the records
// of a child and ask each processor in turn. The records belong to the processors.
struct AM_InputRecord {
    AM_ParameterProcessor* processor = nullptr; // the processor that filed the record
    AM_InputRecord* next = nullptr;             // the child's next record, in filing order
    std::int32_t slot = 0;                      // the processor's own slot for this target
    AM_AudioObject* targetModule = nullptr;
    std::int32_t targetId = -1; // global parameter id, -1 = none
    const ParameterInfo* info = nullptr;
    AM_InputRecord* previous = nullptr;
};

// A module that modulates parameters of other modules through up to four slots, each bound to
// one target parameter by its global id. A circuit calls, per chunk and in this order:
// registerForChunk on each processor among its children, applyForVoice once per input record of a
// modulated child, restoreTargets after the child has run. Audio thread (or a voice renderer of
// the voice circuit) only; setTarget also before engage.
class AM_ParameterProcessor : public AM_AudioObject {
public:
    static constexpr std::int32_t kSlots = 4;
    static constexpr std::int32_t kMaxDepth = 4;     // processors modulating processors stop here
    static constexpr std::int32_t kLeadingWords = 4; // shared data: 4 words, then one target id per slot

    // previous: the processor created before this one (the chain runs in creation order).
    AM_ParameterProcessor(AM_AudioObjectOwner* owner, const char* instanceName,
                          AM_ParameterProcessor* previous = nullptr);

    std::int32_t getVoiceDataSize() override { return 1; }
    std::int32_t getSharedDataSize() override { return 4 * (kLeadingWords + kSlots); }
    // Links itself behind the last processor of its chain, else announces itself once (message 28).
    void reset() override;

    // Retargets slots whose id changed in the shared data and files the bound slots with their
    // target modules for this chunk.
    virtual void registerForChunk(AM_ProcessContext& context);
    // A float with flag 8, or a host-modulable parameter with flag 4; anything else is refused.
    virtual void setTarget(AM_AudioObjectOwner* engine, std::int32_t id, std::int32_t slot);
    virtual std::int32_t getBoundParameter() = 0;
    virtual std::int32_t getSlotCount() = 0;
    // The amount added to the target's base value for this voice.
    virtual float getModulation(AM_AudioObject* target, std::int32_t voice, std::int32_t slot,
                                std::int32_t lastStep, AM_ProcessContext& context, float* value,
                                void* processorData) = 0;
    virtual bool performSlot(AM_AudioObject* target, std::int32_t voice, std::int32_t slot,
                             std::int32_t lastStep, AM_ProcessContext& context, void* parameterData,
                             void* processorData);
    // Evaluates the processors that modulate this one first (down to kMaxDepth), then performs the
    // entry's slot on parameterData. lastStep is 4 x (chunk start + chunk length) - 1. True when it
    // applied.
    virtual bool applyForVoice(AM_InputRecord* entry, std::int32_t voice, std::int32_t lastStep,
                               AM_ProcessContext& context, void* parameterData, std::int32_t depth);
    // Writes the saved base back for its modulated slots whose target is module (last slot first).
    virtual void restoreTargets(AM_AudioObject* module);

    // ---- inspection ----
    std::int32_t slotTarget(std::int32_t slot) const {
        return validSlot(slot) ? slots[slot].entry.targetId : -1;
    }
    AM_AudioObject* slotModule(std::int32_t slot) const {
        return validSlot(slot) ? slots[slot].entry.targetModule : nullptr;
    }
    float slotRangePerPercent(std::int32_t slot) const {
        return validSlot(slot) ? slots[slot].rangePerPercent : 0.0f;
    }
    float slotAmount(std::int32_t slot) const { return validSlot(slot) ? slots[slot].amount : 0.0f; }
    bool isRegistered() const { return registered; }
    // The target id slot's entry follows at the next registerForChunk (nothing before engage).
    void writeSlotTarget(std::int32_t slot, std::int32_t id);

    AM_ParameterProcessor* successor = nullptr; // next processor of its chain
    AM_ParameterProcessor* predecessor = nullptr;

private:
    struct Slot {
        float base = 0.0f;
        void* address = nullptr; // the target value while it is modulated
        bool integer = false;    // the target is stored as an int32
        float amount = 0.0f;
        float rangePerPercent = 1.0f;
        AM_InputRecord entry;
    };
    static bool validSlot(std::int32_t slot) { return slot >= 0 && slot < kSlots; }
    AM_AudioObject* findModule(std::int32_t moduleIndex);

    Slot slots[kSlots];
    bool registered = false;
};
