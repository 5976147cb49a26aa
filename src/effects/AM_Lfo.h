// AM_Lfo: the framework's low-frequency oscillator, four modulation outputs per voice (triangle,
// square, random, sine of one cycle), free in hertz or synchronised to the host tempo.
//
// The phase runs over a double cycle (0..2) so that Swing can lengthen the first cycle of each
// pair and shorten the second. A delayed fade-in, depth and frequency modulation shape the output;
// notes restart the cycle by the Restart mode ("sync" jumps to the song position, "gate" and
// "random" restart the voice, "single" shares voice 0's cycle among overlapping notes). The square
// phase is reported as gate messages 80 (rising part) and 81, only when it changes.
//
// Threads: voices may render on worker threads. Each voice's state belongs to its renderer, except
// in "single" mode, where the current voice renders voice 0's state first (needsPreRun asks
// for that pre-run) and the others copy its cache. Random values come from the engine's shared
// multiply-with-carry pair by compare-exchange; the module's own counters are relaxed atomics.
#pragma once

#include "foundation/AM_NameSlot.h"
#include "params/AM_AudioObject.h"
#include "params/AM_StandingChild.h"
#include "params/ParameterInfo.h"

#include <atomic>
#include <cstdint>

struct AM_LfoCycle;
struct AM_LfoValues;
struct AM_ProcessContext;
struct AM_RandomState;

// The shared parameter block.
struct AM_LfoParams {
    std::int32_t sync = 2;    // -3..23: -3..-1 free rates, then AM_SyncNoteNames
    std::int32_t restart = 1; // AM_Lfo::Restart
    float symmetry = 50.0f;
    float phase = 0.0f;
    std::int32_t outputIndex = 0; // first of the four sources (prepare)
    std::int32_t polarity = 0;    // 0 bipolar, 1 positive
    std::uint8_t depthAndDelay = 1;
    std::uint8_t fourOutputs = 1;
    float delay = 0.0f;
    float depthModDepth = 100.0f;
    std::int32_t depthModSource = 0;
    float rate = 0.0f;
    float freqModDepth = 0.0f;
    std::int32_t freqModSource = 0;
    std::int32_t fadeCurve = 0;
    float delayScale = 1.0f;
    float holdScale = 0.0f;
    float swing = 0.0f;
};

// Per-voice state.
struct AM_LfoVoice {
    double phase = 0.0; // 0..2, one double cycle
    float fade = 0.0f;  // 0..1
    std::int32_t unitsSinceRestart = 0;
    // Held at its largest value (a free LFO runs for days): only the fade's hold-off reads it.
    void countUnits(std::int32_t units) {
        unitsSinceRestart = units > INT32_MAX - unitsSinceRestart ? INT32_MAX : unitsSinceRestart + units;
    }
    float randoms[4] = {}; // previous, current, next, after-next
    std::int32_t resyncPending = 0;
    double previousPosition = 0.0;
    float values[4] = {};        // triangle, square, random, sine after Polarity
    float cache[4][16] = {};     // "single": voice 0's outputs of the last span
    double swingSplit = -1.0;    // latched split of the double cycle; not set when <= 0
    float symmetryLatch = -1.0f; // latched symmetry of the current cycle; not set when negative
    std::uint8_t gateSent = 0;
};

class AM_Lfo : public AM_AudioObject, public AM_RenderClockChild<AM_LfoVoice> {
public:
    enum Parameter : std::int32_t {
        kSync,
        kRestart,
        kSymmetry,
        kPhase,
        kValueMeter,
        kPolarity,
        kSwing,
        kDelay,
        kDepthModSource,
        kDepthModDepth,
        kRate,
        kFreqModSource,
        kFreqModDepth,
        kParameterCount
    };
    enum Restart : std::int32_t {
        kSyncRestart = 0,
        kGateRestart = 1,
        kSingleRestart = 2,
        kRandomRestart = 3
    };
    static constexpr std::int32_t kOutputs = 4;

    // Sync and DepthMod Dpt1 default by the name: "1/16" and 100 when its first "1" comes after
    // the first character ("LFO1: LFO1"), else "1/1" and 0.
    AM_Lfo(AM_AudioObjectOwner* owner, const char* instanceName);
    ~AM_Lfo() override;
    AM_Lfo(const AM_Lfo&) = delete;
    AM_Lfo& operator=(const AM_Lfo&) = delete;

    // ---- AM_AudioObject ----
    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override;
    std::int32_t getVoiceDataSize() override { return sizeof(AM_LfoVoice); }
    std::int32_t getSharedDataSize() override { return sizeof(AM_LfoParams); }
    const ParameterInfo* getParameterInfo(std::int32_t index) override;
    std::int32_t getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) override;
    void* getParameterPointer(std::int32_t index) override;
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext& context) override;
    // The voice circuit's pre-run query: "single" renders the shared cycle for the current voice first.
    bool needsPreRun() override;
    void reset() override;
    void getOutputInfo(std::int32_t output, ModulationSourceName& out) override;
    void prepare(AM_ProcessContext& context) override;
    void receiveGateEvent(std::int32_t& voice, std::int32_t& kind, float& velocity, float& pitch,
                          AM_ProcessContext& context) override;

    // ---- AM_StandingChild (AM_LfoStanding.cpp) ----
    // A voice's cycle of its own (not "single") is a clock with moving outputs: while nothing
    // else in a silent voice reads them, its render runs alone, as moveClock.
    bool mayStand(const AM_RunRecord& record, const AM_ProcessContext& context, Reads& reads) override;
    // Its rate and depth modulation sources.
    bool readsSourcesOf(const AM_AudioObject* module, std::int32_t first, std::int32_t count,
                        const AM_RunRecord& record) const override;
    // The render's steps but the outputs' arithmetic before each window's last value.
    void moveClockToLastValues(std::int32_t start, std::int32_t length, const AM_RunRecord& record,
                               AM_ProcessContext& context) override;
    // Those steps over a block at rest at once: its set-up once, steps only where the cycle's
    // state changes, the outputs at the last two chunks' ends (not while the fade moves).
    bool moveClockOverRest(const AM_RestRun& run, const AM_RunRecord& record, AM_ProcessContext& context,
                           float* keptBefore, bool mayDraw) override;

    // ---- configuration (before engage) ----
    void setProcessMode(std::int32_t mode) { processMode = mode; }
    void setFadeCurve(std::int32_t curve) { fadeCurve = curve; }
    void setSquarePolarity(bool high) { squareStartsHigh = high; }
    void setDelayScale(float scale) { delayScale = scale; }
    void setHoldScale(float scale) { holdScale = scale; }
    void setDelayLaw(float law) { delayLaw = law; }
    void setTwoStateRestart(bool on) { twoStateRestart = on; }
    // The product drops the bypass switch the constructor asks for.
    void clearModuleFlags(std::uint32_t flags) { messageMask &= ~flags; }

    // Reports the gate state of a voice (messages 80 and 81) when it changed or when forced.
    void setGate(bool on, std::int32_t voice, bool force, const AM_ProcessContext& context);

    static void processFourOutputs(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                                   AM_ProcessContext& context);
    // kLastOnly: the windows' last values alone (a silent voice's clock in a block at rest).
    template <bool kLastOnly>
    static void renderFourOutputs(std::int32_t chunkStart, std::int32_t chunkLength,
                                  const AM_RunRecord& record, AM_ProcessContext& context);

    AM_LfoVoice* voiceAt(std::int32_t voice);
    float getValueMeter() const;
    std::int32_t getPendingRestartVoice() const {
        return pendingRestartVoice.load(std::memory_order_relaxed);
    }

private:
    AM_LfoParams* params() { return static_cast<AM_LfoParams*>(sharedState); }
    std::int32_t voiceCount() const { return voiceCopies > 0 ? voiceCopies : 1; }
    AM_RandomState& random();
    void restartVoice(AM_LfoVoice& state, std::int32_t voice, const AM_ProcessContext& context);
    // Phase increment per control value without frequency modulation beyond x (= Rate + FM).
    static double increment(const AM_LfoParams& p, const AM_ProcessContext& context, float x);

    // Configuration.
    bool fourOutputs = true;
    bool depthAndDelay = true;
    std::int32_t fadeCurve = 0;
    float delayScale = 1.0f;
    float holdScale = 0.0f;
    std::int32_t processMode = 0;
    bool squareStartsHigh = false; // stored only
    float delayLaw = 0.0f;         // stored only
    bool twoStateRestart = false;  // stored only

    float valueMeter = 0.0f;
    std::atomic<std::int32_t> restartArmed{0};
    std::atomic<std::int32_t> pendingRestartVoice{-1};
    std::atomic<std::int64_t> lastGateOnPosition{0};
    std::atomic<std::int64_t> renderedUntil{0};
    AM_RandomState* randomState = nullptr;
    // The standing voice's cycle between events over blocks at rest (AM_LfoStanding.cpp): from
    // the state it was found in, `steps` more steps of `delta` move nothing but the phase and g.
    // Past those, where the step after them moves nothing else either (most often the step into
    // the next binade of the phase), the run goes on from that step's phase (across) by nextSteps
    // more of nextDelta: a block at rest across that step takes it from here too.
    struct QuietRun {
        const AM_LfoVoice* voice = nullptr;
        double phase = 0.0, previous = 0.0, inc = 0.0, offset = 0.0, split = 0.0, delta = 0.0;
        float symmetry = 0.0f;
        bool latched = false, firstHalf = false;
        std::int32_t steps = 0;
        double across = 0.0, nextDelta = 0.0;
        std::int32_t nextSteps = -1; // -1: none
        // The phase after k steps from phase (k up to steps, or up to steps + 1 + nextSteps across).
        template <bool kAcross> double phaseAfter(std::int32_t k) const {
            if (!kAcross || k <= steps) return phase + k * delta;
            return across + (k - steps - 1) * nextDelta;
        }
    };
    QuietRun quietRun;
    // The rest's last increment and what it was found from (the sources and parameters mostly
    // stand over a rest): found again only for other inputs.
    struct KeptIncrement {
        std::uint64_t tempo = 0;
        std::uint32_t x = 0, sampleRate = 0;
        std::int32_t sync = 0;
        bool valid = false;
        double inc = 0.0;
    };
    KeptIncrement keptIncrement;
    double increment(const AM_LfoParams& p, const AM_ProcessContext& context, float x, KeptIncrement& kept);
    // A block at rest in the quiet run, from its set-up: the chunk before the last's end (into
    // keptBefore), the last value, the gate, the state (AM_LfoStanding.cpp).
    struct QuietSetUp {
        double inc = 0.0, offset = 0.0, split = 0.0;
        float symmetry = 0.0f, fullLevel = 0.0f, lastLevel = 0.0f;
        std::int32_t out = 0;
        bool latched = false, positive = false;
    };
    // 1: the run holds the block's values, -1: across the step after it, 0: neither.
    int quietRunHolds(const AM_LfoVoice& s, const QuietSetUp& u, std::int32_t values) const;
    template <bool kAcross>
    void restQuietly(const AM_RestRun& run, AM_LfoVoice& s, const QuietSetUp& u, std::int32_t voice,
                     const AM_LfoVoice* gateState, AM_ProcessContext& context, float* keptBefore);
    // What every rest ends with: the last value's windows, the quiet run ahead, the voice's state.
    void finishRest(const AM_RestRun& run, AM_LfoVoice& s, const AM_LfoCycle& cycle, const AM_LfoValues& v,
                    bool firstHalf, double inc, double offset, std::int32_t out, float lastLevel,
                    AM_ProcessContext& context);
    // The last rest's inputs, bit for bit, and its set-up: a block at rest whose inputs are all
    // the same takes the set-up as it is (the parameters and sources mostly stand over a rest).
    struct RestRepeat {
        bool valid = false;
        const void* block = nullptr;
        const AM_LfoVoice* voice = nullptr;
        std::int32_t voiceNumber = -1, chunks = 0, last = 0;
        // What voiceAt reads, and the gate's state it found.
        const void* states = nullptr;
        std::int32_t stride = 0, copies = 0;
        const AM_LfoVoice* gateState = nullptr;
        std::uint64_t tempo = 0, swingSplit = 0;
        std::uint32_t sampleRate = 0, fade = 0, symmetryLatch = 0;
        std::uint32_t sources[4] = {}; // frequency then depth source, at the full and last lengths
        AM_LfoParams params;
        QuietSetUp setUp;
    };
    RestRepeat restRepeat;
    bool repeatRest(const AM_RestRun& run, const AM_RunRecord& record, AM_ProcessContext& context,
                    float* keptBefore, bool mayDraw);
    ParameterInfo records[kParameterCount];
};
