// Korvane_Osc, "PhsIV: Korvane": the product's voice module. It owns the voice's shared parameter
// block (Korvane_OscParams) and renders the whole voice; the section modules below it in the tree
// publish the block's fields as their own parameters. The module itself has 37 patch-wide
// parameters, two modulation outputs "CV1" and "CV2", and four gate lanes per voice through which
// the sequencer rows open and close envelope gates (messages 80 and 81).
//
// Threads: construction, prepare and the parameter-table queries run while the engine is not
// rendering; reset, the gate events, setGate and getNamedValue run on the audio thread or on the
// voice-render thread of the voice they name.
#pragma once

#include "params/AM_AudioObject.h"
#include "params/AM_SourceReader.h"
#include "params/AM_StandingChild.h"
#include "synth/Korvane_FilterCalibration.h"
#include "synth/Korvane_FilterTuning.h"
#include "synth/Korvane_OscParams.h"

#include <atomic>
#include <cstdint>

struct AM_CircuitContext;

// The sequencer's step table and the editor's meters, kept in the voice module
// (Korvane_Sequencer's parameters 10..170 point here). The displayed voice's render and the
// sequencer's process routine both write the meters and the morph mark, without a lock.
struct Korvane_SequencerData {
    static constexpr int kSnapshots = 8;
    static constexpr int kSteps = 16;

    float stepTable[kSnapshots][kSteps] = {}; // percent, -100..100, snapshot-major
    float morphedSteps[kSteps] = {};          // the morph of the table times 0.01, -1..1
    float stepIndicators[kSteps] = {};        // 1.0 on the step a row plays, else 0
    float snapshotMeter = 0.0f;               // snapshot index plus morph fraction, 0..8
    std::atomic<std::uint64_t> morphMark{0};  // sample position up to which the morph was done

    // What the last display refresh wrote from, and the mark it left: while these stand and no
    // other writer has moved the mark, the data hold what a refresh would write.
    struct Shown {
        std::int32_t valid = 0;
        std::int32_t a = 0, b = 0;
        std::uint32_t fractionBits = 0;
        std::uint32_t steps = 0; // bit s: step s indicated
        std::uint64_t mark = 0;
        float rows[2][kSteps] = {}; // snapshots a and b of the step table
    } shown;
};

class Korvane_Osc : public AM_AudioObject, public AM_SourceReader, public AM_StandingChild {
public:
    static constexpr std::int32_t kParameterCount = 37;
    static constexpr std::int32_t kOutputCount = 2;
    static constexpr std::int32_t kLanes = 4;
    static constexpr std::int32_t kEditorBlockBytes = 2048;
    static constexpr std::int32_t kGateOnMessage = 80;
    static constexpr std::int32_t kGateOffMessage = 81;
    static constexpr std::int32_t kAnnounceMessage = 16; // "fetch my process routine again"

    // Patch-wide parameter indices that other code refers to.
    static constexpr std::int32_t kParamQuality = 12;
    static constexpr std::int32_t kParamFilterPreShape = 18;
    static constexpr std::int32_t kParamWireSequence = 22;
    static constexpr std::int32_t kParamWireColorMap = 36;

    explicit Korvane_Osc(AM_AudioObjectOwner* owner);
    ~Korvane_Osc() override;
    Korvane_Osc(const Korvane_Osc&) = delete;
    Korvane_Osc& operator=(const Korvane_Osc&) = delete;

    // ---- AM_AudioObject ----
    std::int32_t getVoiceDataSize() override { return static_cast<std::int32_t>(sizeof(Korvane_OscVoice)); }
    std::int32_t getSharedDataSize() override { return static_cast<std::int32_t>(sizeof(Korvane_OscParams)); }
    const ParameterInfo* getParameterInfo(std::int32_t index) override;
    std::int32_t getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) override;
    void* getParameterPointer(std::int32_t index) override;
    // Only FilterPreShape acts: it runs the filter tuning aid.
    void parameterChanged(std::int32_t& index, float& value, float& extra) override;
    // Every voice starts anew with "Current" at 1.0; the tap maps are copied into the block and
    // the catch phases drawn afresh.
    void reset() override;
    // A rate below 1 (not known yet) gives renderVoices and sets the uncalibrated flag; any other
    // calibrates for max(rate, 36000) and gives renderVoicesCalibrated.
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext& context) override;
    void getOutputInfo(std::int32_t output, ModulationSourceName& out) override;
    std::int32_t getModSourceCount() override { return Korvane_ModSource::kOffered; }
    const AM_NameSlot* getModSourceNames() override { return Korvane_ModSource::names(); }
    // Fills the fixed wiring entries of the block and marks every voice for a fresh start.
    void prepare(AM_ProcessContext& context) override;
    // "GateOn V:<voice>|M:<mask>": the current value of the sequencer row of that gate lane.
    // Masks 1, 2, 4, 8 name lanes 0..3, and so do the values 0..3 themselves; any other mask and
    // any voice the module does not have answer false.
    bool getNamedValue(const char* query, float* value) override;
    // Gate event 1 (a voice starts) closes the voice's four lanes and marks it for a fresh start.
    void receiveGateEvent(std::int32_t& voice, std::int32_t& kind, float& velocity, float& pitch,
                          AM_ProcessContext& context) override;

    // ---- AM_SourceReader ----
    // The envelopes, wheels, LFOs, mappers and ramps it imports that its sections or outputs
    // name, and the mappers whose tap maps an oscillator takes.
    void addSourcesRead(std::uint32_t words[2]) const override;
    // The vibrato, mapper and ramp source selectors.
    bool reportsReadsOf(std::int32_t parameter) const override;

    // ---- AM_StandingChild (Korvane_OscStanding.cpp) ----
    // A silent voice set up already that steps nothing: the step table besides, and the
    // sequencer clock moving alone.
    bool mayStand(const AM_RunRecord& record, const AM_ProcessContext& context, Reads& reads) override;
    int leftOutSpans(Span spans[kMaxSpans]) const override;
    int leftOutBlockSpans(Span spans[kMaxSpans]) const override;
    // Outside the render only setGate, receiveGateEvent, reset and prepare write it.
    bool voiceStateRenderOnly() const override { return true; }
    bool hasClock() const override { return true; }
    bool clockStands(const AM_RunRecord& record) const override;
    void moveClock(std::int32_t start, std::int32_t length, const AM_RunRecord& record,
                   AM_ProcessContext& context) override;
    // Standing, it names no source (mayStand) and takes no module's gates, but its imports move
    // and it reads the voice's once-a-chunk values.
    bool readsSourcesOf(const AM_AudioObject* module, std::int32_t first, std::int32_t count,
                        const AM_RunRecord& record) const override;

    // ---- voice module ----
    // Sends 80 (on) or 81 (off) with the voice and the lane mask 1 << lane when the lane's stored
    // state differs from on, then stores it. Lanes outside 0..3 and unknown voices do nothing.
    void setGate(bool on, std::int32_t voice, std::int32_t lane);
    // The band-limited tap maps of the two modulation mappers (null: the cosine serves).
    void setTapMaps(const float* map1, const float* map2);
    const float* getTapMap(int which) const { return which == 0 ? tapMap1 : tapMap2; }

    // The shared parameter block; null before memory assignment.
    Korvane_OscParams* getParams() { return static_cast<Korvane_OscParams*>(sharedState); }
    // The state of voice v, null when the module has no such voice.
    Korvane_OscVoice* getVoice(std::int32_t voice);
    // Voices the module runs (1 outside a voice circuit).
    std::int32_t getVoiceCount() const { return voiceState ? voiceCopies : 0; }
    // Live Korvane_Osc objects in the process.
    static std::int32_t getInstanceCount();

    // ---- render (Korvane_OscRender.cpp) ----
    // One voice for one chunk (start and length in 16-frame units): the record's voice state and
    // parameter block, audio into work channels outputChannel and outputChannel + 1, "CV1" and
    // "CV2" into the windows from the block's outputBuffer. The first takes the filter coefficient
    // from the formula, the second from the calibrated table. Voice-render threads; no allocation.
    static void renderVoices(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                             AM_ProcessContext& context);
    static void renderVoicesCalibrated(std::int32_t& chunkStart, std::int32_t& chunkLength,
                                       AM_RunRecord& record, AM_ProcessContext& context);
    // The white-noise generator of a routine, shared by every voice and instance in the process.
    static std::atomic<std::uint32_t>& whiteNoiseState(bool calibrated);

    // ---- filters (Korvane_OscFilter.cpp; the kernels are in Korvane_Ladder.h) ----
    // Builds the cutoff table for sampleRate and the block's Quality aside and publishes it whole
    // in the block. Refuses rates below 36000 Hz (the previous table stays) and does nothing when
    // rate and Quality are those of the last calibration. True when a new table was published.
    // Any thread; a call while another is building returns false without work.
    bool calibrate(float sampleRate);
    // The table builder calibrate uses (see Korvane_FilterCalibration); returns the segments written.
    static std::int32_t buildCutoffTable(const Korvane_CalibrationPoint* points, float oversampledRate,
                                         float* out);
    // The uncalibrated path's pitch mapping through this module's tuning table: x itself up to 6,
    // else a Catmull-Rom curve through the mapped pitches.
    float mapFilterPitch(float pitch) const;
    // One oversampled step of the four filters; drive, cutoff pitch and resonance per lane. The
    // coefficient from the formula, or from table (the current chunk's block's cutoffTable).
    static void ladderStep(const float drive[4], const float cutoff[4], const float resonance[4],
                           Korvane_OscVoice& voice);
    static void ladderStepCalibrated(const float drive[4], const float cutoff[4], const float resonance[4],
                                     Korvane_OscVoice& voice, const float* table);
    // A voice start: states cleared, the formula's constants and the feedback high-pass for the
    // block's Quality and FilterHP at sampleRate.
    static void startFilters(Korvane_OscVoice& voice, const Korvane_OscParams& block, float sampleRate);
    // The filters' block set-up for a chunk (start and length in 16-frame units): key follow,
    // the uncalibrated pitch mapping, block-rate FM of filters 3 and 4, resonance and drive, each
    // set to ramp across the chunk (on target at once while the voice's needsInit is set).
    void setUpFilters(Korvane_OscVoice& voice, const Korvane_OscParams& block,
                      const AM_CircuitContext& context, std::int32_t chunkStart, std::int32_t chunkLength);
    // The tuning aid's latest values from a voice's last step (the render calls it after a chunk).
    void publishFilterTuning(const Korvane_OscVoice& voice);
    Korvane_FilterTuning::Data& getFilterTuning() { return filterTuning; }

    // One phase per oscillator in [0, 1) for the "catch" phase reset; written by every voice's
    // render (last writer wins), seeded by reset.
    std::atomic<float> catchPhases[kLanes];
    Korvane_SequencerData sequencer;
    char wireSequence[kEditorBlockBytes] = {}; // editor data; the render does not read it
    char wireColorMap[kEditorBlockBytes] = {}; // editor data

private:
    // Points the block at the published cutoff table.
    void publishCutoffTable(Korvane_OscParams& block);

    const float* tapMap1 = nullptr;
    const float* tapMap2 = nullptr;
    // addSourcesRead's answer and the settings it came from (audio thread): the voice circuit
    // asks every chunk, the settings seldom change.
    struct SourcesReadKey {
        std::int32_t selectors[Korvane_OscSelector::kCount];
        std::int32_t wiring[19]; // keySource .. ramp2Source, which follow the selectors in the block
        std::int32_t fractalType[Korvane_OscParams::kLanes];
        std::int32_t tapTheMap[Korvane_OscParams::kLanes];
    };
    static void findSourcesRead(const Korvane_OscParams& block, std::uint32_t words[2]);
    mutable SourcesReadKey sourcesReadKey{};
    mutable std::uint32_t sourcesReadWords[2] = {0, 0};
    mutable bool sourcesReadValid = false;
    Korvane_FilterTuning::Data filterTuning;
    // Two cutoff tables: voices read the published one while calibrate builds the other.
    alignas(16) float cutoffTables[2][Korvane_OscParams::kCutoffTableSize] = {};
    std::atomic<std::int32_t> publishedTable{0};
    std::atomic<bool> calibrating{false};

public:
    // Units whose two voices' filters did not pair and whose steps ran side by side up to them
    // (last, so that the render's members keep their places).
    std::atomic<std::int64_t> unitsSideBySide{0};
    // Units of a group whose oscillators stepped a voice a lane.
    std::atomic<std::int64_t> unitsInOscillatorLanes{0};
};
