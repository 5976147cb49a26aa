// Zelk_Ramp: a per-voice trapezoid: up from 0 to 1, hold at 1, down to 0, rest at 0, stage after
// stage, restarted by every note. Stage lengths run on a free scale of up to about 20 s or as
// percentages of a quarter, a whole or four whole notes at the host tempo; a Rest of exactly 100
// stops the ramp after one pass. A stage lasts at least one unit of 16 frames.
//
// Threads: each voice's state is touched only by the thread that renders the voice.
#pragma once

#include "foundation/AM_NameSlot.h"
#include "params/AM_AudioObject.h"
#include "params/AM_StandingChild.h"
#include "params/ParameterInfo.h"

#include <cstdint>

struct AM_ProcessContext;

struct Zelk_RampParams {
    float up = 0.0f; // percent
    float hold = 0.0f;
    float down = 50.0f;
    float rest = 100.0f;
    std::int32_t clockMode = 0; // 0 "0-20 sec", 1 "1/4 sync", 2 "1/1 sync", 3 "4/1 sync"
    std::int32_t outputIndex = 0;
};

struct Zelk_RampVoice {
    double progress = 0.0;      // through the current stage, 0..1
    std::int32_t stage = 0;     // Zelk_Ramp::Stage
    double cyclePosition = 0.0; // tempo-synced cycle, percent of a quarter note
};

class Zelk_Ramp : public AM_AudioObject, public AM_RenderClockChild<Zelk_RampVoice> {
public:
    enum Parameter : std::int32_t { kUp, kHold, kDown, kRest, kClockMode, kParameterCount };
    enum Stage : std::int32_t { kUpStage = 0, kHoldStage = 1, kDownStage = 2, kRestStage = 3 };

    Zelk_Ramp(AM_AudioObjectOwner* owner, const char* instanceName);
    ~Zelk_Ramp() override;
    Zelk_Ramp(const Zelk_Ramp&) = delete;
    Zelk_Ramp& operator=(const Zelk_Ramp&) = delete;

    std::int32_t getVoiceDataSize() override { return sizeof(Zelk_RampVoice); }
    std::int32_t getSharedDataSize() override { return sizeof(Zelk_RampParams); }
    const ParameterInfo* getParameterInfo(std::int32_t index) override;
    std::int32_t getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) override;
    void* getParameterPointer(std::int32_t index) override;
    // Follows ClockMode at the time the circuit asks (ClockMode announces its changes).
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext& context) override;
    void getOutputInfo(std::int32_t output, ModulationSourceName& out) override;
    void prepare(AM_ProcessContext& context) override;
    // Only a start (kind 1) restarts the voice's ramp.
    void receiveGateEvent(std::int32_t& voice, std::int32_t& kind, float& velocity, float& pitch,
                          AM_ProcessContext& context) override;

    static void processFree(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                            AM_ProcessContext& context);
    static void processSynced(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                              AM_ProcessContext& context);

    // ---- AM_StandingChild (Zelk_RampStanding.cpp) ----
    // The voice's ramp is a clock with a moving output: it reads its block, its voice state, the
    // rate and the tempo alone, so while nothing else in a silent voice reads the output its
    // render runs alone, as moveClock.
    bool mayStand(const AM_RunRecord& record, const AM_ProcessContext& context, Reads& reads) override;
    bool readsSourcesOf(const AM_AudioObject*, std::int32_t, std::int32_t,
                        const AM_RunRecord&) const override {
        return false;
    }

    Zelk_RampVoice* voiceAt(std::int32_t voice);
    // Progress per control value of a stage of p percent (see the .cpp for the laws).
    static double stageStep(float percent, std::int32_t clockMode, double sampleRate, double tempo);

private:
    Zelk_RampParams* params() { return static_cast<Zelk_RampParams*>(sharedState); }
    std::int32_t voiceCount() const { return voiceCopies > 0 ? voiceCopies : 1; }
};
