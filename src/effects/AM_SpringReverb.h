// The stereo spring reverb "SpRev1: Spring Reverb". Per channel: a band-limited, saturating drive
// at the host rate; decimation to about 11 to 16 kHz; a spring of four delay lines whose inputs
// pass chains of sixteen all-passes (the chirp), with feedback and cross-coupling; a shake
// generator that turns movements of the Shake control into rattle; interpolation back; an
// output band-pass, saturation and tone; a width, wet and dry mix.
//
// Threads: the voice runs on the audio thread and reads the eight values from the module at the
// start of each chunk. The parameter manager writes them from any thread, the voice writes Shake
// (0) when it clears; both as whole relaxed atomics. Message 89 comes from the thread that loads
// presets and only sets or withdraws the atomic clear request. The processing state and the
// delay lines are made in allocate and freed in release, never on the audio thread.
#pragma once

#include "effects/AM_Biquad.h"
#include "effects/AM_OnePole.h"
#include "engine/AM_Polyphase.h"
#include "engine/AM_SampleDelay.h"
#include "params/AM_SimpleAudioObject.h"

#include <atomic>
#include <cstdint>
#include <limits>

class AM_SpringReverb : public AM_SimpleAudioObject {
public:
    enum Index : std::int32_t {
        kDrive = 0,
        kTone,
        kTension,
        kDecay,
        kWidth,
        kDry,
        kWet,
        kShake,
        kParameterCount
    };
    static constexpr std::int32_t kLineLength = 32768;
    static constexpr std::int32_t kAllPasses = 64;
    static constexpr std::int32_t kTableSize = 2048;

    struct EnvelopeFollower {
        float state = AM_OnePole::kRestState;
        float attack = 0.0f, release = 0.0f;
        float process(float v) {
            const float a = v < 0.0f ? -v : v;
            const float k = a > state ? attack : release;
            state = a + (state - a) * k;
            return state;
        }
    };

    struct SineOscillator {
        float table[kTableSize] = {};
        float phase = 0.0f; // in table entries
        float increment = 0.0f;
        bool filled = false;
        void fill();
        float step() {
            const int i = static_cast<int>(phase);
            const float u = phase - static_cast<float>(i);
            const int j = i + 1 < kTableSize ? i + 1 : 0;
            const float value = table[i] + (table[j] - table[i]) * u;
            phase += increment;
            if (phase >= static_cast<float>(kTableSize)) phase -= static_cast<float>(kTableSize);
            return value;
        }
    };

    // One spring: four delay lines with all-pass chains, feedback and cross-coupling.
    struct SpringChannel {
        SpringChannel() = default;
        SpringChannel(const SpringChannel&) = delete;
        SpringChannel& operator=(const SpringChannel&) = delete;

        bool createLines(); // false (logged) when a line could not be allocated
        void releaseLines();
        bool hasLines() const { return lines[0].ring && lines[1].ring && lines[2].ring && lines[3].ring; }
        void setFilterFrequencies(float highPass, float lowPass);
        void reset();
        float process(float x);

        float rate = 11025.0f;
        sampleDelay lines[4];            // A, B, C, D
        AM_Biquad allPasses[kAllPasses]; // chain k: k, k + 4, ..., k + 60
        AM_OnePole highPassB, feedbackLowPass, highPassC;
        float g1 = 0.0f, g2 = 0.0f;
        float m = 0.0f;
        float hB = 0.0f, hC = 0.0f, lF = 0.0f;
        std::int32_t lenA = 1, lenB = 1, lenC = 1, lenD = 1;
        std::int32_t index = 0;
        float peak = 0.0f; // the largest magnitude written to the lines since the owner last cleared it
    };

    struct ReverbState {
        ReverbState();
        float fullRate = 44100.0f;
        bool linesPresent = false;
        AM_OnePole inputTone[2], outputTone[2], rattleHighPass[2];
        AM_Biquad inputBand[2], outputBand[2];
        SpringChannel channels[2];
        AM_OnePole shakeHighPass, shakeLowPass;
        AM_Biquad rattle1, rattle2, rattleP, rattleQ;
        EnvelopeFollower followers[2];
        SineOscillator oscillators[2];
        float reducedRate = 11025.0f;
        float drive = 1.0f, trim = 1.0f, outputGain = 1.0f, toneGain = 1.0f;
        float f1 = AM_OnePole::kRestState, f2 = AM_OnePole::kRestState;
        float s = 0.0f;
        // The rate and the controls the coefficients were computed for (NaN: none yet).
        float setForRate = std::numeric_limits<float>::quiet_NaN();
        float setForControls[4] = {std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 0.0f};
    };

    class SpringReverbVoice : public Voice {
    public:
        SpringReverbVoice() = default;
        ~SpringReverbVoice() override;
        void allocate() override;
        void release() override;
        void initialize(AM_ProcessContext* context) override;
        void process(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                     AM_ProcessContext& context) override;
        void reset() override;

        ReverbState* state = nullptr; // tracked memory, made in allocate
        alignas(16) AM_Polyphase::UpState up[3];
        AM_Polyphase::UpState upExtra;
        AM_Polyphase::DownState down[3];
        AM_Polyphase::DownState downExtra;
        alignas(16) float work[2 * 64] = {};
        alignas(16) float decimatedLeft[64] = {};
        alignas(16) float decimatedRight[64] = {};
        std::atomic<bool> clearRequest{false};
        bool missingLogged = false;
        // Gains and mix of the last chunk's end.
        struct Mix {
            float tone = 1.0f, drive = 1.0f, trim = 1.0f, output = 1.0f, width = 0.0f, dry = 1.0f, wet = 0.5f;
        };
        Mix mix;
        bool mixValid = false;
        // Rest: after a silent input and a tail far below hearing the chunks are skipped.
        bool resting = false;
        bool mayRest = true;              // false: never rests (the reference the tests compare with)
        bool recomputeEveryChunk = false; // true: coefficients every chunk (the tests' reference)
        std::int32_t quietFrames = 0;     // reduced-rate frames of silent input and a tail below kRestLevel
        float lastShake = 0.0f;           // S of the last chunk processed

    private:
        void clearTail(); // the tail, the resamplers and the mix; not the Shake control
        void setCoefficients(ReverbState& s, float fs, std::int32_t D, float tension, float decay, float tone,
                             float drive);
    };

    // Every value written to the lines stays below this (about -252 dB) before the tail is cut.
    static constexpr float kRestLevel = 2.5e-13f;

    explicit AM_SpringReverb(AM_AudioObjectOwner* owner, const char* instanceName = "SpRev1: Spring Reverb");

    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override;
    std::int32_t getSharedDataSize() override { return 0; }
    const ParameterInfo* getParameterInfo(std::int32_t index) override;
    void* getParameterPointer(std::int32_t index) override;
    void createVoice(void* memory) override;
    std::int32_t getVoiceSize() override { return static_cast<std::int32_t>(sizeof(SpringReverbVoice)); }
    void updateVoices() override;
    // Resting on silent pairs with nothing waiting: the chunks write silence and change nothing.
    bool restsThrough(const AM_RunRecord& record, const AM_RestRun& run,
                      const AM_ProcessContext& context) override;

    // Decimation factor for a host rate: 16 above 128000 Hz, 8 above 64000, 4 above 32000, else 2.
    static std::int32_t decimation(float fs);

    // Set-up of the processing state (public for the tests).
    // Both channels' four delay lines; false (logged, none kept) when they could not be allocated.
    static bool createDelayLines(ReverbState& s);
    static void setRates(ReverbState& s, float fs, float reducedRate);
    // The four tone filters at frequency (at the full rate fs) and the tone gain of Tone dB.
    static void setTone(ReverbState& s, float frequency, float tone, float fs);
    static void setSpringLengths(ReverbState& s, int channel, float l1, float l2, float tension);
    static void setDispersion(ReverbState& s, int channel, float frequency, float q, float factor);
    static void clearState(ReverbState& s);

    float value(std::int32_t index) const;
    void setValue(std::int32_t index, float v);

    SpringReverbVoice* voice = nullptr; // the last voice built

private:
    float values[kParameterCount] = {0.0f, 12.0f, 0.0f, 50.0f, 0.0f, 100.0f, 50.0f, 0.0f};
};
