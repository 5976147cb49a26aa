// "Delay1: Delay": the stereo tempo delay of the effect chain. The input pair runs at twice the host
// rate through one mono line fed with the mid signal and the filtered centre tap; a left, a right
// and a centre tap, each a multiple of a sixteenth note and slowly swung by a three-phase sine
// ("Wow"), read it back. The line lives in the module's shared memory block.
//
// Threads: construction, prepare and reset on the engine's start-up thread (reset also on the
// audio thread); processDelay on the audio thread only. Nothing here allocates after prepare.
#pragma once

#include "engine/AM_Polyphase.h"
#include "params/AM_AudioObject.h"

#include <cstdint>

struct ParameterInfo;

class Mirel_Delay : public AM_AudioObject {
public:
    enum Parameter : std::int32_t {
        kLeftDelay,
        kCenterDelay,
        kRightDelay,
        kSideVol,
        kCenterVol,
        kFeedback,
        kHP,
        kLP,
        kDry,
        kWow,
        kDiffuse,
        kParameterCount
    };
    static constexpr std::int32_t kSharedBlockBytes = 0x202000;
    static constexpr std::int32_t kLineLength = 0x40000; // floats at twice the host rate
    static constexpr float kMaxTap = 262143.0f;

    // A delay line over memory the module does not own. The record lives outside the shared
    // block, whose bytes the line data fills.
    struct Line {
        float* data = nullptr;
        std::int32_t length = 0;
        std::int32_t mask = 0;
        std::int32_t writeIndex = 0;
    };

    struct VoiceState {
        alignas(16) float work[512]; // interleaved stereo at twice the host rate
        AM_Polyphase::UpState up[2]; // the delay uses the first stage
        AM_Polyphase::DownState down[2];
        void* sharedBlock; // set by prepare
        Line* mainLine;    // null until the first reset: the chunk passes through
        std::int32_t needsReset;
        float tapLeft, tapCenter, tapRight; // doubled-rate samples behind the last written value
        float wowPhase;                     // [0, 1)
        float lowpass;
        float highpassX1, highpassY1;
        std::int32_t quietWrites; // writes below -200 dB since the last louder one; the line's length: quiet
        std::int32_t processesSilence; // non-zero: silent chunks take the general path (the tests' reference)
        // The filters' coefficients and the settings and rate they were made for; made again
        // only when one of those moves (filterUpdates counts how often, 0: not yet).
        float filterLp, filterHp, filterRate;
        float lowpassCoefficient, highpassB, highpassC;
        std::uint32_t filterUpdates;
    };

    Mirel_Delay(AM_AudioObjectOwner* owner, const char* instanceName = "Delay1: Delay");
    ~Mirel_Delay() override;

    std::int32_t getVoiceDataSize() override { return static_cast<std::int32_t>(sizeof(VoiceState)); }
    std::int32_t getSharedDataSize() override { return kParameterCount * 4; }
    const ParameterInfo* getParameterInfo(std::int32_t index) override;
    std::int32_t getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) override;
    void* getParameterPointer(std::int32_t index) override;
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext& context) override;
    void reset() override;
    void prepare(AM_ProcessContext& context) override;

    VoiceState* voice() { return static_cast<VoiceState*>(voiceState); }

    static void processDelay(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                             AM_ProcessContext& context);
    // Silent pairs into an empty line with its filters at rest: the taps glide on, the output stays
    // silent.
    bool restsThrough(const AM_RunRecord& record, const AM_RestRun& run,
                      const AM_ProcessContext& context) override;
    void restChunks(AM_RunRecord& record, const AM_RestRun& run, AM_ProcessContext& context) override;

private:
    Line mainLine;
};
