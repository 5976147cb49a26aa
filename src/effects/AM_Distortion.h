// The stereo distortion "Dist1: Distortion": DC removal, a pre tilt, the input gain, one of six
// shapers (three valve models, hard clip, rectifier, wave folder), a post tilt, an optional post
// filter (a two-band shelf or a 4x12 guitar cabinet), the output gain and a cubic soft limiter,
// all at 4x the host rate below 64 kHz, 2x below 128 kHz, else 1x.
//
// Threads: the voice runs on the audio thread and reads the parameter block at the start of each
// chunk; the parameter manager writes it from any thread (whole 4-byte values).
#pragma once

#include "effects/AM_OnePole.h"
#include "engine/AM_Polyphase.h"
#include "params/AM_SimpleAudioObject.h"
#include "script/AM_MultiModeFilter.h"

#include <cstdint>

class AM_Distortion : public AM_SimpleAudioObject {
public:
    enum Type : std::int32_t {
        TubeClassA = 0,
        TubeClassAB = 1,
        Tube2Stages = 2,
        HardClip = 3,
        Rectify = 4,
        Foldback = 5
    };
    enum PostFilter : std::int32_t { DualBandShelf = 0, GuitarCab = 1 };
    enum Index : std::int32_t {
        kType = 0,
        kInput,
        kOutput,
        kPreTilt,
        kPostTilt,
        kCenterFreq,
        kLow,
        kHigh,
        kPostFilter,
        kParameterCount
    };

    // The module's parameter block; its order is not the index order (see getParameterPointer).
    struct Parameters {
        std::int32_t type = 0;
        std::int32_t postFilter = 0;
        float input = 0.0f, output = 0.0f, preTilt = 0.0f, postTilt = 0.0f, centerFreq = 100.0f, low = 0.0f,
              high = 0.0f;
    };

    // Tube input and output scales: 10^-0.6 and 10^0.325.
    static const float kTubeInputScale;
    static const float kTubeOutputScale;

    // One valve stage: a grid low-pass with bias feedback, the plate curve and a DC-removing output.
    struct TubeStage {
        static constexpr float kRestBias = -0.78f, kRestGrid = -0.78f, kRestBiasFilter = -337.25f,
                               kRestOutputFilter = -57.25f;
        void setRate(float rate);
        void rest();
        float process(float u) {
            const float g = grid.lowpass(u + bias);
            const float q = -g;
            float y = 0.0f;
            if (q > 1.0f)
                y = -80.0f;
            else if (q > 0.0f) {
                const float q3 = q * q * q;
                y = -80.0f * q3 * (2.0f - q3);
            }
            bias = 0.0023f * biasFilter.lowpass(y - 280.0f);
            const float c = outputFilter.lowpass(y);
            return (y - c) * (1.0f / 80.0f);
        }
        float rate = 44100.0f;
        float bias = 0.0f;
        AM_OnePole grid, biasFilter, outputFilter;
    };

    class DistortionVoice : public Voice {
    public:
        DistortionVoice();
        void process(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                     AM_ProcessContext& context) override;
        void reset() override;

        // Set-up of the filters for one chunk (public for the tests of the responses).
        void setSampleRate(float rate);
        void setTilt(bool post, float f1, float gain1, float q1, float f2, float gain2, float q2);
        // Bands for Dual-Band Shelf (0) and Guitar Cab 4x12 (1); any other value sets up nothing.
        void setPostFilter(std::int32_t postFilter, float low, float high);
        void setFilterSection(std::int32_t section, std::int32_t filterType, float frequency, float q,
                              float gainDb);
        // One chunk's set-up from a parameter block at host rate fs (what process does first).
        void setUp(const Parameters& p, float fs);

        static constexpr int kSections = 20;
        static constexpr int kMaxOversampledFrames = 256;

        AM_Polyphase::UpState up1, up2;
        AM_Polyphase::DownState down1, down2;
        float rate = 44100.0f;
        float inputGain = 1.0f, outputGain = 1.0f;
        float rateFactor = 1.0f;
        float feedback[2] = {0.0f, 0.0f};
        std::int32_t type = 0;
        std::int32_t postFilter = 0;
        std::int32_t factor = 4; // oversampling of the last set-up
        TubeStage stages[4];
        AM_MultiModeFilter sections[kSections];
        // Input DC filters L/R, second high-passes L/R, two-stage feedback low-passes L/R.
        AM_OnePole onePoles[6];

        // Everything from up1 to here is the processing state. A chunk of silence that left it
        // unchanged and wrote zeros does the same again with the same parameters: such chunks
        // are skipped (the valves rest on a fixed point of their own, not at zero).
        bool restsOnSilence = true; // off: every chunk runs (the reference of the tests)
        bool resting = false;
        Parameters restingParameters;
        float restingRate = 0.0f;
        std::uint64_t skippedChunks = 0;
    };

    explicit AM_Distortion(AM_AudioObjectOwner* owner, const char* instanceName = "Dist1: Distortion");

    std::int32_t getSharedDataSize() override { return static_cast<std::int32_t>(sizeof(Parameters)); }
    const ParameterInfo* getParameterInfo(std::int32_t index) override;
    std::int32_t getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) override;
    void* getParameterPointer(std::int32_t index) override;
    void createVoice(void* memory) override;
    std::int32_t getVoiceSize() override { return static_cast<std::int32_t>(sizeof(DistortionVoice)); }
    // Resting on silent pairs with nothing waiting: the chunks are skipped as they would skip them.
    bool restsThrough(const AM_RunRecord& record, const AM_RestRun& run,
                      const AM_ProcessContext& context) override;
    void restChunks(AM_RunRecord& record, const AM_RestRun& run, AM_ProcessContext& context) override;

    // Oversampling factor for a host rate: 4 below 64000 Hz, 2 below 128000, else 1.
    static std::int32_t oversampling(float fs);
    // Tilt centre in Hz for a Center Freq value, by the fast 2^x.
    static float tiltCentre(float centerFreq);

    DistortionVoice* voice = nullptr; // the last voice built
};
