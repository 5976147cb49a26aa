// A parameter processor for the host's per-note parameter modulation: one slot, bound to one
// parameter, with a value per (channel, key) pair, either of which may be "any" (-1). A voice
// gets the value of the entry that matches its note best.
#pragma once

#include "params/AM_VoiceServices.h"

#include <cstdint>
#include <vector>

class AM_ParaMod : public AM_ParameterProcessor {
public:
    struct PModValue {
        float value;
        std::int16_t key;     // -1: any key
        std::int16_t channel; // -1: any channel
    };
    // One entry per (channel or any, key or any) pair at most: setValue replaces the entries its
    // fields cover, so this many are never exceeded and setValue never allocates.
    static constexpr std::int32_t kMaxEntries = 17 * 129;

    // number: 1..16, giving "PMod<n>: ParaMod <n>".
    AM_ParaMod(AM_AudioObjectOwner* owner, std::int32_t number, AM_ParaMod* previous);

    // Drops the entries and the time stamp; the binding stays.
    void reset() override;
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext&) override { return nullptr; }

    std::int32_t getBoundParameter() override { return boundParameter; }
    std::int32_t getSlotCount() override { return 1; }
    float getModulation(AM_AudioObject* target, std::int32_t voice, std::int32_t slot, std::int32_t lastStep,
                        AM_ProcessContext& context, float* value, void* processorData) override;

    virtual void setVoiceManager(iProcessableParamVoiceManager* manager) { voiceManager = manager; }
    // Removes the entries set to 0; true when a value was stored once and no entry is left.
    virtual bool removeZeroEntries();
    // Whether an entry exists whose channel is given exactly when channelGiven and whose key is
    // given exactly when keyGiven.
    virtual bool hasEntries(bool channelGiven, bool keyGiven);
    // Another parameter drops every entry. The slot follows at the next chunk.
    virtual void bindParameter(std::int32_t id);
    // Audio thread (the block's event handling). time: 16-frame units.
    virtual void setValue(std::int16_t channel, std::int16_t key, float value, std::int64_t time);

    std::int64_t getTimeStamp() const { return timeStamp; }
    const std::vector<PModValue>& getEntries() const { return entries; }
    iProcessableParamVoiceManager* getVoiceManager() const { return voiceManager; }

protected:
    std::vector<PModValue> entries; // capacity kMaxEntries from construction

private:
    std::int64_t timeStamp = 0; // 0: no value stored
    std::int32_t boundParameter = -1;
    iProcessableParamVoiceManager* voiceManager = nullptr;
};
