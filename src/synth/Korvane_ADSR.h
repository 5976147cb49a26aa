// Korvane_ADSR: the product's envelope generator, one modulation output per voice.
//
// An attack, decay, sustain, release contour of exponential segments on a 0..100 level scale,
// scaled by velocity and a level source into a 0..1 output. The sustain may keep falling or
// rising (Fall-Rise), rates follow a modulation source, and the loop mode repeats the stages while
// the note is held. It starts on the voice circuit's gate events or, in the external trigger
// modes, on gate messages (80 on, 81 off) of the module the "Trigger" parameter names: an LFO's
// square phase or a sequencer lane of the voice module.
//
// Threads: gate events and the process routine run on the thread that renders the voice; gate
// messages for voice -1 write every voice from whichever thread renders the sender, so the fields
// they touch are accessed with relaxed atomics.
#pragma once

#include "foundation/AM_NameSlot.h"
#include "params/AM_AudioObject.h"
#include "params/AM_SourceReader.h"
#include "params/AM_StandingChild.h"
#include "params/ParameterInfo.h"

#include <atomic>
#include <cstdint>

struct AM_CircuitContext;
struct AM_ProcessContext;

// The shared parameter block, in parameter order where a field is a parameter.
struct Korvane_ADSRParams {
    float attack = 1.0f;
    float decay = 50.0f;
    float sustain = 100.0f;
    float fallRise = 0.0f;
    float release = 20.0f;
    float velocity = 0.0f;
    std::int32_t velocitySource = 0; // stored only
    float rateMod = 0.0f;
    std::int32_t rateModSource = 0;
    float levelMod = 0.0f;
    std::int32_t levelModSource = 0;
    std::int32_t outputIndex = 0; // the module's own source index (prepare)
    std::int32_t constantRate = 0;
    std::int32_t snappyMode = 0;
    float fallRiseRange = 100.0f;
    float attract = 0.0f;
    float lag = 0.0f; // stored only
    std::int32_t trigger = 0;
    std::int32_t triggerMode = 0; // Korvane_ADSR::TriggerMode
};

// Per-voice state.
struct Korvane_ADSRVoice {
    float level = 0.0f; // 0..100 (above 100 only at the start of a decay or release)
    float lastOutput = 0.0f;
    std::int32_t stage = 4; // Korvane_ADSR::Stage; 4 and above: finished
    std::int32_t noteGate = 0;
    float velocity = 0.0f; // 0..1; written by gate messages of other threads
    float amplitude = 0.0f;
    std::int32_t externalGate = 0; // written by gate messages of other threads
    float externalVelocity = 0.0f; // written by gate messages of other threads
    std::int32_t externalGateSeen = 0;
    std::uint8_t amplitudePending = 0;
    std::uint8_t restartPending = 0;
    // The last stage factor and the time and rate it was computed for: a stage holds its time
    // for many units, and the exponential is the dearest part of one.
    float factorTime = 0.0f;
    double factorRate = 0.0;
    double factor = 0.0;
    // What a span whose last unit stood (and went on in its stage) read: while every one of them
    // is the same, bit for bit, the next span's units stand as it did (a gate event, reset and
    // the trigger's change forget it).
    std::uint8_t held = 0;
    float heldVelocity = 0.0f;
    float heldSampleRate = 0.0f;
    float heldLevelIn = 0.0f; // the level source's value
    float heldRateIn = 0.0f;  // the rate source's value
    Korvane_ADSRParams heldBlock;
};

class Korvane_ADSR : public AM_AudioObject, public AM_SourceReader, public AM_StandingChild {
public:
    enum Parameter : std::int32_t {
        kAttack,
        kDecay,
        kSustain,
        kFallRise,
        kRelease,
        kVelocity,
        kVelocitySource,
        kRateMod,
        kRateModSource,
        kLevelMod,
        kLevelModSource,
        kConstantRate,
        kSnappyMode,
        kFallRiseRange,
        kLabel,
        kAttract,
        kLag,
        kTrigger,
        kParameterCount
    };
    enum Stage : std::int32_t {
        kAttackStage = 0,
        kDecayStage = 1,
        kSustainStage = 2,
        kReleaseStage = 3,
        kFinished = 4
    };
    enum TriggerMode : std::int32_t { kGateMode = 0, kLoopMode = 2, kModuleGateMode = 3, kLaneGateMode = 4 };

    // The instance number of the display name is the last decimal digit of the name.
    Korvane_ADSR(AM_AudioObjectOwner* owner, const char* instanceName);
    ~Korvane_ADSR() override;
    Korvane_ADSR(const Korvane_ADSR&) = delete;
    Korvane_ADSR& operator=(const Korvane_ADSR&) = delete;

    // ---- AM_AudioObject ----
    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override;
    std::int32_t getVoiceDataSize() override { return sizeof(Korvane_ADSRVoice); }
    std::int32_t getSharedDataSize() override { return sizeof(Korvane_ADSRParams); }
    const ParameterInfo* getParameterInfo(std::int32_t index) override;
    std::int32_t getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) override;
    void* getParameterPointer(std::int32_t index) override;
    void parameterChanged(std::int32_t& index, float& value, float& extra) override;
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext& context) override;
    void reset() override;
    void getOutputInfo(std::int32_t output, ModulationSourceName& out) override;
    void prepare(AM_ProcessContext& context) override;
    void receiveGateEvent(std::int32_t& voice, std::int32_t& kind, float& velocity, float& pitch,
                          AM_ProcessContext& context) override;

    // ---- AM_SourceReader ----
    // The outputs of the module whose gates trigger the envelope: it sends them as it runs.
    void addSourcesRead(std::uint32_t words[2]) const override;

    // ---- AM_StandingChild ----
    // Its render reads its block, the voice's state, the windows and the rate alone.
    bool mayStand(const AM_RunRecord&, const AM_ProcessContext&, Reads&) override { return true; }
    // Its two modulation sources and its trigger module.
    bool readsSourcesOf(const AM_AudioObject* module, std::int32_t first, std::int32_t count,
                        const AM_RunRecord& record) const override;

    // The "Trigger" names; the list stays the caller's (one static list serves every envelope).
    void setTriggerSourceNames(const AM_NameSlot* names, std::int32_t count);

    static void processEnvelope(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                                AM_ProcessContext& context);

    const char* getDisplayName() const { return displayName; }
    AM_AudioObject* getTriggerSource() const { return triggerSource; }
    std::int32_t getLaneMask() const { return laneMask; }
    // Voice k's state, nullptr outside the voices the memory holds.
    Korvane_ADSRVoice* voiceAt(std::int32_t voice);

private:
    // processEnvelope past a held voice that stands: the span's units, [first, end) within 0..3.
    static void processSpan(Korvane_ADSRVoice& s, const Korvane_ADSRParams& p, AM_CircuitContext& c,
                            std::int32_t own, std::int32_t first, std::int32_t end);
    Korvane_ADSRParams* params() { return static_cast<Korvane_ADSRParams*>(sharedState); }
    std::int32_t voiceCount() const { return voiceCopies > 0 ? voiceCopies : 1; }
    AM_AudioObject* findModuleByLongName(const char* longName);

    char displayName[32] = {};
    AM_AudioObject* triggerSource = nullptr;
    // The trigger module's first source and output count while a module's gates trigger (else
    // none), kept as the words addSourcesRead adds; read by the audio thread.
    void keepTrigger(std::int32_t first, std::int32_t count);
    std::int32_t laneMask = 1;
    const AM_NameSlot* triggerNames = nullptr;
    std::int32_t triggerNameCount = 0;
    ParameterInfo triggerInfo; // record 17 with its maximum set from the name count
};
