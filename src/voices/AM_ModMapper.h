// AM_ModMapper: a per-voice modulation source that maps an input (the voice's key, another
// source, or a running note count) onto a drawn list of up to 128 steps in -1..1, optionally
// smoothed. The same steps are published as tap maps for the oscillators: one cycle of the
// staircase in 2048 samples and nine band-limited versions of it (table k keeps harmonics
// 1 .. 2^(10 - k)), each table 2052 floats with entries 2048..2051 repeating 0..3.
//
// Threads: the process routine runs for several voices at once on the audio thread and the voice
// workers. One of them claims the tap-map rebuild with one atomic exchange, no lock: a call that
// finds the build claimed (another voice of the same chunk building) renders with the maps as
// they are and leaves the rebuild to a later call. The live block changes only by a complete copy
// under the claim; the oscillators read it without a lock. Counters shared between voices are
// atomics. Parameter changes come from the parameter manager's thread.
#pragma once

#include "engine/AM_FFT.h"
#include "engine/AM_GraphBlock.h"
#include "foundation/AM_NameSlot.h"
#include "params/AM_AudioObject.h"
#include "params/AM_StandingChild.h"

#include <atomic>
#include <cstdint>

struct AM_ProcessContext;
struct ParameterInfo;

struct AM_ModMapperParams {
    static constexpr int kSteps = 128;
    std::int32_t mode = 3;    // 0 Key, 1 Map Smooth, 2 Map Quantise, 3 Increment
    std::int32_t number = 17; // index into the step counts
    std::int32_t source = 0;  // MSrc
    float steps[kSteps] = {};
    // Filled by prepare and reset.
    std::int32_t outputIndex = 0;
    std::int32_t usageWord = 0; // which usage word holds the output's bit
    std::uint32_t usageBit = 0;
    const float* liveTapMap = nullptr;
};

struct AM_ModMapperVoice {
    std::int32_t key = 0;
    std::int32_t stepCounter = 0;
    float velocity = 0.0f; // smoothing
    float value = 0.0f;
    std::uint8_t jump = 0;
    std::int32_t chunkCounter = 0;
};

class AM_ModMapper : public AM_AudioObject, public AM_StandingChild {
public:
    enum Parameter : std::int32_t { kMode, kSource, kSteps, kRunning, kNumber, kCurve, kParameterCount };
    enum Mode : std::int32_t { kKey = 0, kMapSmooth = 1, kMapQuantise = 2, kIncrement = 3 };
    static constexpr int kTables = 10;
    static constexpr int kTableLength = 2052; // 2048 and 4 guard entries
    static constexpr int kCycle = 2048;
    static constexpr std::int32_t kTapMapBytes = 82144;
    // "Curve": what the map puts out across its input, drawn by the editor; neither stored nor
    // offered to hosts.
    static constexpr int kCurvePoints = 256;
    static constexpr std::int32_t kCurveBytes = AM_GraphBlock::bytes(1, kCurvePoints);

    AM_ModMapper(AM_AudioObjectOwner* owner, const char* instanceName);
    ~AM_ModMapper() override; // frees both blocks
    AM_ModMapper(const AM_ModMapper&) = delete;
    AM_ModMapper& operator=(const AM_ModMapper&) = delete;

    std::int32_t getVoiceDataSize() override { return sizeof(AM_ModMapperVoice); }
    std::int32_t getSharedDataSize() override { return sizeof(AM_ModMapperParams); }
    const ParameterInfo* getParameterInfo(std::int32_t index) override;
    std::int32_t getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) override;
    void* getParameterPointer(std::int32_t index) override;
    // "Curve": the output at kCurvePoints positions from the input's foot (0) to its top, by the
    // mode's own mapping (Key and Increment hold a step as Map Quantise does), 0 at the graph's
    // middle, -1 and 1 near its foot and top. Editor thread; the steps are read relaxed.
    void* getParameterData(std::int32_t index, std::int32_t* size) override;
    // "Steps": clamps the values to -1..1 and counts a change when any differs from the last seen;
    // "Number": counts a change of value.
    void parameterChanged(std::int32_t& index, float& value, float& extra) override;
    // The preset reader's question for a binary parameter its text lacks.
    bool resetParameterToDefault(std::int32_t index) override { return setBinaryParameterDefault(index); }
    bool setBinaryParameterDefault(std::int32_t index);
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext&) override { return &AM_ModMapper::updateTapMaps; }
    void reset() override;
    void getOutputInfo(std::int32_t output, ModulationSourceName& out) override;
    void prepare(AM_ProcessContext& context) override;
    void receiveGateEvent(std::int32_t& voice, std::int32_t& kind, float& velocity, float& pitch,
                          AM_ProcessContext& context) override;

    // Allocates and zeroes the live and the build block; the product calls it after construction.
    void allocateTapMaps();
    // 128 steps drawn from the process-wide fast random generator in [-1, 1).
    void randomizeSteps();

    // The process routine: rebuilds the tap maps when the steps changed, then (while the output is
    // in use) writes the voice's mapped value.
    static void updateTapMaps(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                              AM_ProcessContext& context);
    // A mapper stands while its output is unheard and its tap maps are built for the steps it has;
    // its change, build and step counts are the marks.
    bool mayStand(const AM_RunRecord& record, const AM_ProcessContext& context, Reads& reads) override;
    int standingMarks(std::uint32_t marks[4]) const override;
    // Unheard and built, it reads none of its steps.
    int leftOutBlockSpans(Span spans[kMaxSpans]) const override;
    // Its one source.
    bool readsSourcesOf(const AM_AudioObject* module, std::int32_t first, std::int32_t count,
                        const AM_RunRecord& record) const override;

    // The live tap maps (kTables x kTableLength floats); null before allocateTapMaps.
    const float* getTapMap() const { return liveBlock; }
    // Holds the build claim for its life, waiting for a build under way to end: for a thread off the
    // audio side that must see a whole live block or change the steps between two builds.
    class TapMapHold {
    public:
        explicit TapMapHold(AM_ModMapper& mapper);
        ~TapMapHold();
        TapMapHold(const TapMapHold&) = delete;
        TapMapHold& operator=(const TapMapHold&) = delete;

    private:
        AM_ModMapper& mapper;
    };
    std::int32_t getChangeCount() const { return changeCounter.load(std::memory_order_acquire); }
    std::int32_t getBuiltCount() const { return builtCounter.load(std::memory_order_acquire); }
    float getRunning() const;
    std::int32_t getNoteCounter() const { return noteCounter.load(std::memory_order_relaxed); }
    static std::int32_t stepCount(std::int32_t number);

    AM_ModMapperVoice* voiceAt(std::int32_t voice);
    AM_ModMapperParams* params() const { return static_cast<AM_ModMapperParams*>(sharedState); }

private:
    std::int32_t voiceCount() const { return voiceCopies > 0 ? voiceCopies : 1; }
    // Under the build claim: staircase, band-limited tables, copy into the live block.
    void rebuild(const AM_ModMapperParams& p, std::int32_t steps);
    // The step count's check and, when the steps or the count moved, the rebuild; returns the count.
    std::int32_t refreshTapMaps(const AM_ModMapperParams& p);
    void buildBandLimited(float* block);
    float smoothingCoefficient(float sampleRate);
    void meter(std::int32_t voice, std::int64_t position);

    float* liveBlock = nullptr;
    float* buildBlock = nullptr;
    std::atomic<bool> building{false}; // the build claim
    std::atomic<AM_ModMapper*> buildMarker{nullptr};
    float running = 0.0f;                             // the meter; relaxed loads and stores
    float seenSteps[AM_ModMapperParams::kSteps] = {}; // parameter thread only; 2.0 = unknown
    std::atomic<std::int32_t> noteCounter{0};
    std::atomic<double> restartPosition{-1.0};
    std::atomic<bool> transportRunning{false};
    std::atomic<std::int32_t> changeCounter{0};
    std::atomic<std::int32_t> builtCounter{0};
    std::atomic<std::int32_t> lastStepCount{0};
    std::atomic<float> coefficient{0.0f}; // 0 = not computed yet
    std::atomic<float> coefficientRate{0.0f};
    bool smoothing = true;
    std::int32_t lastNumber = -1; // parameter thread only
    std::atomic<std::int32_t> meteredVoice{0};
    std::atomic<std::int64_t> meteredTime{0};
    AM_FFT fft;                                 // serves the rebuild, one thread at a time under the claim
    unsigned char curveBlock[kCurveBytes] = {}; // the editor's copy of "Curve"
};
