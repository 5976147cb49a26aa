// "Phase1: Phaser": the modulation effect of the effect chain, two effects behind one "Type":
// "Stoned", four saturating all-pass stages per channel with feedback around them, and "Flanged",
// one short swept line per channel with a low-pass and a tanh saturator in its feedback. Both run
// at four times the host rate, share a free or tempo-locked triangle sweep, a wet level that
// glides across each chunk and a bypass that copies the input once the output has been silent
// for 21 chunks.
//
// Threads: construction, prepare and reset on the start-up thread (reset also on the audio
// thread); the process routines on the audio thread only. Nothing allocates after prepare.
#pragma once

#include "effects/Mirel_Delay.h"
#include "engine/AM_Polyphase.h"
#include "params/AM_AudioObject.h"

#include <cstdint>

// One stage of the "Stoned" chain: a first-order all-pass whose state passes a soft clipper.
struct SaturatingAllpass {
    float a = 0.0f;
    float x1 = 0.0f;
    float s = 0.0f;

    // The stage's pole p = e^(-2 pi T f(note)), a = 1 - p; notes above 155 are held there.
    void setFromNote(float note, float period);
    float process(float x) {
        const float v = -(x + x1 + s);
        const float y = v < 0.0f ? -v : v;
        const float c = y < 1.2471f ? y : 1.2471f; // the clipper's curve peaks at 0.83595 here
        float q = (((0.18f - 0.16f * c) * c - 0.24f) * c + 1.0f) * c;
        if (v < 0.0f) q = -q;
        s += a * q;
        x1 = x;
        return s + x;
    }
};

// First-order high-pass (bilinear, not pre-warped).
struct DcBlocker {
    float b = 0.0f;
    float c = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;

    void setFromNote(float note, float period);
    float process(float x) {
        const float y = b * (x - x1) + c * y1;
        x1 = x;
        y1 = y;
        return y;
    }
};

// A biquad whose coefficients glide from the old to the new set across one chunk; one section
// serves both channels with separate states.
struct RampedBiquad {
    float s1L = 0.0f, s2L = 0.0f, s1R = 0.0f, s2R = 0.0f;
    float step[5] = {};    // b0, b1, b2, a1, a2
    float current[5] = {}; // b0, b1, b2, a1, a2

    // A low-pass at note (resonance term rho, sample period T); reset zeroes the states and
    // starts without a glide.
    void setLowpass(float note, float rho, float period, float rampRate, bool reset);
    void beginRamp(const float (&target)[5], float rampRate, bool reset);
};

class Mirel_Phaser : public AM_AudioObject {
public:
    enum Parameter : std::int32_t {
        kType,
        kRate,
        kFeedback,
        kStereo,
        kSync,
        kPhase,
        kWet,
        kDepth,
        kCenter,
        kParameterCount
    };
    static constexpr std::int32_t kSharedBlockBytes = 0x10000;
    static constexpr std::int32_t kLineLength = 8192;
    // Chunks of silent output after which the bypass holds.
    static constexpr std::int32_t kSilentChunks = 20;
    static constexpr float kSilence = 1e-7f;

    struct VoiceState {
        alignas(16) float work[512]; // interleaved stereo at four times the host rate
        AM_Polyphase::UpState up[2];
        AM_Polyphase::DownState down[2];
        RampedBiquad feedbackFilter; // "Flanged"
        void* sharedBlock;           // set by prepare
        Mirel_Delay::Line* lineA;    // null until the first reset: the chunk passes through
        Mirel_Delay::Line* lineB;
        SaturatingAllpass stages[8]; // left 1, right 1, left 2, right 2, ...
        DcBlocker dcLeft, dcRight;
        float lastLeft, lastRight; // the chain outputs fed back
        std::int32_t needsReset;
        float phase; // sweep phase, [0, 1)
        std::int32_t silentChunks;
        float wetRamp;
    };

    Mirel_Phaser(AM_AudioObjectOwner* owner, const char* instanceName = "Phase1: Phaser");
    ~Mirel_Phaser() override;

    std::int32_t getVoiceDataSize() override { return static_cast<std::int32_t>(sizeof(VoiceState)); }
    std::int32_t getSharedDataSize() override { return kParameterCount * 4; }
    const ParameterInfo* getParameterInfo(std::int32_t index) override;
    std::int32_t getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) override;
    void* getParameterPointer(std::int32_t index) override;
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext& context) override;
    void reset() override;
    // The clamp query (clampsModulatedParameters): the routines clamp Feedback and Wet themselves
    // and take every other modulated value as it comes.
    bool hookTrue() override { return false; }
    bool clampsModulatedParameters() { return hookTrue(); }
    void prepare(AM_ProcessContext& context) override;

    VoiceState* voice() { return static_cast<VoiceState*>(voiceState); }

    static void processType0(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                             AM_ProcessContext& context);
    static void processType1(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                             AM_ProcessContext& context);
    // Silent pairs while the bypass holds (or without lines): the chunks copy the silence, nothing moves.
    bool restsThrough(const AM_RunRecord& record, const AM_RestRun& run,
                      const AM_ProcessContext& context) override;

private:
    Mirel_Delay::Line lineA;
    Mirel_Delay::Line lineB;
};
