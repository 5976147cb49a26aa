// "Scope1: Scope1": captures a signal of the main circuit into the small display the editor's
// scope view draws, one column of average, maximum and minimum bytes per slice of time. It
// re-triggers on a fall through one level followed by a rise through another, alternates two
// buffers in "Buffered" mode, and can log the measured frequency of its left input.
//
// Threads: processScope runs on the audio thread; getParameterData is the editor's call. The
// display bytes, the buffer index and Update are written and read whole (relaxed atomics), and the
// editor gets a copy it owns, so a picture may mix two captures but no access races.
#pragma once

#include "params/AM_AudioObject.h"

#include <cstdint>

class AM_Oscilloscope : public AM_AudioObject {
public:
    enum Parameter : std::int32_t {
        kMode,
        kFrequency,
        kScale,
        kUpdate,
        kPlot,
        kInput,
        kCrossing1,
        kCrossing2,
        kPitchCrossings,
        kModSource,
        kParameterCount
    };
    static constexpr std::int32_t kColumns = 512;
    static constexpr std::int32_t kBufferBytes = 3 * kColumns; // averages, maxima, minima
    static constexpr std::uint8_t kCentre = 127;

    struct Block {
        std::int32_t mode;
        float frequency, scale;
        std::int32_t input;
        float crossing1, crossing2;
        std::int32_t pitchCrossings;
        std::int32_t modSource;
    };

    struct VoiceState {
        std::uint8_t display[2][kBufferBytes];
        float maximum, minimum, sum;
        std::int32_t count;   // samples in the current column
        std::int32_t column;  // 0..512; 512: full, waiting for the trigger
        std::int32_t writing; // buffer being written
        float previous;
        std::int32_t armed;
        std::int32_t restart;
        float previousLeft; // frequency measurement
        std::uint32_t crossings;
        std::uint32_t samples;
    };

    AM_Oscilloscope(AM_AudioObjectOwner* owner, const char* instanceName = "Scope1: Scope1");
    ~AM_Oscilloscope() override;

    std::int32_t getVoiceDataSize() override { return static_cast<std::int32_t>(sizeof(VoiceState)); }
    std::int32_t getSharedDataSize() override { return static_cast<std::int32_t>(sizeof(Block)); }
    const ParameterInfo* getParameterInfo(std::int32_t index) override;
    std::int32_t getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) override;
    void* getParameterPointer(std::int32_t index) override;
    // Id 4 (editor thread): clears Update and hands out a copy of the finished buffer (1536 bytes).
    void* getParameterData(std::int32_t id, std::int32_t* size) override;
    void parameterChanged(std::int32_t& index, float& value, float& extra) override;
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext& context) override;
    void reset() override;
    void prepare(AM_ProcessContext& context) override;
    void receiveGateEvent(std::int32_t& voice, std::int32_t& kind, float& velocity, float& pitch,
                          AM_ProcessContext& context) override;
    // A gate on (kind 1) restarts that voice's capture.
    void gateEvent(std::int32_t voice, std::int32_t kind);

    VoiceState* voice(std::int32_t index = 0);
    float updateFlag() const;

    static void processScope(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                             AM_ProcessContext& context);
    // Waiting for the trigger on an input that stays silent over the chunks: only the last
    // sample is kept.
    bool restsThrough(const AM_RunRecord& record, const AM_RestRun& run,
                      const AM_ProcessContext& context) override;
    void restChunks(AM_RunRecord& record, const AM_RestRun& run, AM_ProcessContext& context) override;

private:
    std::int32_t voiceCount() const;
    // The chunk's capture, trigger and display (processScope's whole work).
    [[gnu::noinline]] static void capture(std::int32_t& chunkStart, std::int32_t& chunkLength,
                                          AM_RunRecord& record, AM_ProcessContext& context);

    float update = 0.0f; // "Update": 1 when new display data is ready
    std::uint8_t editorCopy[kBufferBytes] = {};
};
