// AM_SimpleVoiceMixer: the per-voice VCA and panner at the end of a voice's module chain. It
// multiplies one input channel of the voice by its "VCA" source (scaled by an optional amplitude
// modulation), adds it into a stereo pair with an equal-power pan law and a volume, and clears the
// input after reading it. It ends the voice (run flag 0x20) when its VCA source has stopped, and
// fades a stolen voice out over 28 units as a squared ramp.
//
// A linked mixer (linkTo) reads the channel after its partner's, follows its partner's
// "AttackSmooth" and ends the voice only when the partner has found its source stopped too.
//
// Threads: the process routine runs on the audio thread or a voice worker; each voice's state is
// touched only by the thread that renders the voice. Gate events and reset come on the audio thread.
#pragma once

#include "foundation/AM_NameSlot.h"
#include "params/AM_AudioObject.h"

#include <cstddef>
#include <cstdint>

struct AM_ProcessContext;
struct ParameterInfo;

// The parameter block; the last five fields come from the module's settings at prepare.
struct AM_SimpleVoiceMixerParams {
    float pan = 0.0f;      // -100 all left .. 100 all right
    float volume = 30.0f;  // percent
    std::int32_t gate = 0; // selector, not read by the routines
    std::int32_t vca = 0;  // index into the context's table of selectable sources
    std::int32_t modSource = 0;
    float modDepth = 0.0f; // percent
    std::int32_t panSource = 0;
    float panModDepth = 0.0f; // percent
    std::int32_t outputChannel = 0;
    std::int32_t channelCount = 1;
    std::int32_t inputOffset = 0;
    std::int32_t attackSmooth = 1;
    std::uint8_t panDepthAsPan = 0;
};

struct AM_SimpleVoiceMixerVoice {
    std::int32_t startPending = 0;
    float leftGain = 0.0f;
    float rightGain = 0.0f;
    float envelope = 0.0f;          // smoothed VCA value
    std::int32_t fadeCountdown = 0; // units left of a fade-out, 0 = none
    float fadeLevel = 0.0f;
    float attackRamp = 0.0f;   // 0..1 over the first 64 samples with AttackSmooth on
    float fadeBuffer[16] = {}; // the VCA values of the span under the fade
};

class AM_SimpleVoiceMixer : public AM_AudioObject {
public:
    enum Parameter : std::int32_t {
        kPan,
        kVolume,
        kGate,
        kVca,
        kModSource,
        kModDepth,
        kPanSource,
        kPanModDepth,
        kAttackSmooth,
        kParameterCount
    };
    static constexpr std::int32_t kFadeUnits = 28;
    static constexpr std::int32_t kEndedFlag = 0x20;

    AM_SimpleVoiceMixer(AM_AudioObjectOwner* owner, const char* instanceName);
    ~AM_SimpleVoiceMixer() override;
    AM_SimpleVoiceMixer(const AM_SimpleVoiceMixer&) = delete;
    AM_SimpleVoiceMixer& operator=(const AM_SimpleVoiceMixer&) = delete;

    std::int32_t getVoiceDataSize() override { return sizeof(AM_SimpleVoiceMixerVoice); }
    std::int32_t getSharedDataSize() override { return sizeof(AM_SimpleVoiceMixerParams); }
    const ParameterInfo* getParameterInfo(std::int32_t index) override;
    std::int32_t getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) override;
    // 0..7 the first eight fields of the block, 8 AttackSmooth.
    void* getParameterPointer(std::int32_t index) override;
    // The selectors Gate, VCA and ModSrc are stored back as ints.
    void parameterChanged(std::int32_t& index, float& value, float& extra) override;
    // Mode 2 the two-input routine, any other the one-input routine.
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext& context) override;
    void reset() override;
    void prepare(AM_ProcessContext& context) override;
    // Kind 1 restarts the voice, kind 2 starts its fade-out; the others pass.
    void receiveGateEvent(std::int32_t& voice, std::int32_t& kind, float& velocity, float& pitch,
                          AM_ProcessContext& context) override;

    // Before engage. The product links VCA2 to VCA1 with input offset 1.
    void linkTo(std::int32_t inputOffset, AM_SimpleVoiceMixer* partner);
    void setPanDepthAsPan(bool on) { panDepthAsPan = on; }
    void setProcessMode(std::int32_t mode) { processMode = mode; }
    bool isPrimary() const { return partner == nullptr; }
    AM_SimpleVoiceMixerParams* getPartnerSharedState() const;
    // The partner's AttackSmooth when linked, else the own one (any thread).
    std::int32_t getAttackSmooth();

    static void processOneInput(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                                AM_ProcessContext& context);
    static void processTwoInputs(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                                 AM_ProcessContext& context);

    // Whether record (a voice's copy) may mix in mixGroup for a circuit whose channels are rows
    // [firstRow, firstRow + rows): one of the two routines, its mix inside them, its inputs not.
    static bool mixesInGroup(const AM_RunRecord& record, std::int32_t firstRow, std::int32_t rows);
    // A group's mixers in one call, voice after voice and each voice's in chain order, as their
    // routines on the voices' copies of the records one after the other would leave them: voice
    // i's state lies stateOffsets[i] bytes past each record's, its sources and inputs in
    // contexts[i]; every mix goes onto the channels of contexts[0]. ended[i]: the voice's ended
    // flag (0x20) before its first mixer, then after its last; flags[i * mixerCount + m]: the
    // flags its copy of record m is left with.
    static void mixGroup(std::int32_t start, std::int32_t length, const AM_RunRecord* const* mixers,
                         std::int32_t mixerCount, const std::ptrdiff_t* stateOffsets,
                         AM_ProcessContext* const* contexts, std::int32_t count, std::int32_t* ended,
                         std::int32_t* flags);

    AM_SimpleVoiceMixerVoice* voiceAt(std::int32_t voice);
    AM_SimpleVoiceMixerParams* params() const { return static_cast<AM_SimpleVoiceMixerParams*>(sharedState); }

private:
    std::int32_t voiceCount() const { return voiceCopies > 0 ? voiceCopies : 1; }

    std::int32_t processMode = 1;
    std::int32_t mixerOutputChannel = 0;
    std::int32_t inputOffset = 0;
    AM_SimpleVoiceMixer* partner = nullptr;
    bool panDepthAsPan = false;
};
