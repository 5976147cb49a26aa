// The polyphonic circuit of the engine: its children are the per-voice modules of the instrument,
// run once per voice.
//
// How the parts fit. The circuit owns 16 voices (voiceData records in its per-voice block), the
// state of every held key (per channel and key counts, the sustain pedal, a 256-entry note
// history), the note scheduler of the arpeggiator mode, the per-channel controller values and the
// note counter that tells the host when a note has really ended.
//   - AM_VoiceCircuit.cpp: construction, memory layout, setup and reset, parameters, messages,
//     reconfiguration after a change of Voices, Voice Stack, Mode or Note Priority.
//   - AM_VoiceCircuitNoteInput.cpp: MIDI events, held keys, sustain, history and priority search,
//     all-notes-off, the return to a still-held key in mono modes.
//   - AM_VoiceCircuitAllocation.cpp: the voice survey, stealing, assignVoice, releaseOldest and
//     the state change a voice takes when its event comes due.
//   - AM_VoiceCircuitRender.cpp: the process routine: each voice's chunk cut at its next event,
//     starts, releases and fades, and the rendering of one voice (its control-rate sources, glide
//     step and module chain).
//   - AM_VoicePitch: key to pitch (transpose, key mask, tuning table or MTS-ESP master, drift) and
//     the glide step; AM_TuningFile: the ".tun" reader.
//   - AM_VoiceCircuitParameters, AM_VoiceCounts, note_scheduler, VoiceCircuit_NoteCountOps: the
//     parameter table, the counts, the arpeggiator's note store and the note-end reporting.
// Voices are grouped in clusters of getStackSize voices; only the first voice of a cluster takes
// part in allocation decisions, and its decisions apply to the whole cluster.
//
// Threads. Note input, allocation and reconfiguration run on the audio thread (AM_AudioThread).
// parameterChanged may come from any thread: off the audio thread a reconfiguration is only
// recorded and carried out on the audio thread before the next event or render
// (applyPendingChanges). Construction, parameter-table queries and destruction happen while the
// engine is not rendering.
#pragma once

#include "engine/AM_CircuitObject.h"
#include "params/AM_VoiceServices.h"
#include "synth/Korvane_OscRenderPath.h"
#include "voices/AM_VoiceCounts.h"
#include "voices/AM_VoiceData.h"
#include "voices/AM_VoiceStand.h"
#include "voices/VoiceCircuit_NoteCountOps.h"
#include "voices/note_scheduler.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class AM_IEngineRoot;
class AM_MainLoopCircuit;
class AM_SourceReader;
class AM_StandingChild;
class AM_VoiceClusters;
struct AM_CircuitContext;
struct MTSClient;

class AM_VoiceCircuit : public AM_CircuitObject, public iProcessableParamVoiceManager {
public:
    static constexpr std::int32_t kMaxVoices = 16;
    static constexpr std::int32_t kMaxClusters = 16;
    static constexpr std::int32_t kChannels = 16;
    static constexpr std::int32_t kKeys = 128;
    static constexpr std::int32_t kHistorySize = 256;
    static constexpr std::int32_t kNoTag = -1;
    static constexpr std::int32_t kHostVoicesChanged = 10;
    static constexpr std::int32_t kMessageReset = 31;
    static constexpr std::int32_t kMessagePresetRead = 89;

    explicit AM_VoiceCircuit(AM_AudioObjectOwner* owner);
    ~AM_VoiceCircuit() override;

    // ---- AM_AudioObject / AM_CircuitObject ----
    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override;
    void addChild(AM_Tree* node) override;
    std::int32_t getVoiceDataSize() override;
    std::int32_t getSharedDataSize() override;
    const ParameterInfo* getParameterInfo(std::int32_t index) override;
    std::int32_t getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) override;
    void* getParameterPointer(std::int32_t index) override;
    void parameterChanged(std::int32_t& index, float& value, float& extra) override;
    // processChunk.
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext& context) override;
    void reset() override;
    void getOutputInfo(std::int32_t output, ModulationSourceName& out) override;
    // The circuit's setup: the base's run records, then the voice records and tables.
    void prepare(AM_ProcessContext& context) override;
    // MIDI event chain link: receiveMidiEvent with kNoTag.
    void receiveMidiEvent(std::int32_t type, std::int32_t channel, float key, float value,
                          std::int32_t position) override;
    void receiveGateEvent(std::int32_t& source, std::int32_t& kind, float& velocity, float& pitch,
                          AM_ProcessContext& context) override;

    // ---- configuration (before engage) ----
    virtual std::int32_t useStandardParameters();
    virtual void useReducedParameters(bool reduce);
    virtual std::int32_t useMinimalParameters();
    virtual void setContinuousEnvelopes(bool on);
    virtual void useVoiceCountTable(bool on);
    // names: count slots of the product's mode names, owned by the caller.
    virtual void setVoiceModeNames(const AM_NameSlot* names, std::int32_t count);
    virtual void setGlideTimeFactors(const float* const* table, std::int32_t count);
    virtual void setAuxFlag(std::uint8_t flag) { auxFlag = flag; }
    virtual void clearAuxCounter() { auxCounter = 0; }

    // ---- note input (audio thread) ----
    // type: AM_MidiEventType; key and value as the engine's MIDI events; position: frames from
    // the block start; tag: carried to assignVoice, never interpreted.
    virtual void receiveMidiEvent(std::int32_t type, std::int32_t channel, float key, float value,
                                  std::int32_t position, std::int32_t tag);
    virtual void noteOn(std::int32_t channel, float key, float velocity);
    virtual void releaseHeldKey(NoteHistoryEntry& entry);
    // Returns the remaining pressed count of the key over all channels.
    virtual std::int32_t noteOff(std::int32_t channel, float key);
    virtual void updateNoteState();
    virtual void compactNoteHistory();
    virtual NoteHistoryEntry* findPriorityNote(std::int32_t channel, std::int32_t& equalCount);
    virtual bool getHistoryKeyRange(std::int32_t channel, float& low, float& high);
    virtual bool getHeldKeyRange(std::int32_t channel, std::int32_t& low, std::int32_t& high);
    virtual bool resumeHeldNote(std::int32_t channel, float key, float velocity, std::int32_t position);
    // After a note's held counts changed: the key state, the voice (or the scheduler) and the history.
    void placeNoteEvent(std::int32_t channel, float key, float value, std::int32_t position, std::int32_t tag,
                        std::int32_t mode, std::int32_t v);
    std::int32_t countHeldOnChannel(std::int32_t channel) const;
    std::int32_t countSustainedOnChannel(std::int32_t channel) const;
    void releaseSustainedNotes(std::int32_t channel, std::int32_t position);

    // ---- allocation (audio thread) ----
    virtual void surveyVoices();
    virtual std::int32_t findNearestDoubledVoice(std::int32_t key);
    virtual voiceData* findVoiceToSteal(std::int32_t key);
    virtual voiceData* getMonoVoice(std::int32_t channel, float key, float key2);
    virtual void releaseOldest(std::int32_t key);
    virtual void assignVoice(std::int32_t channel, float key, float velocity, std::int32_t position,
                             std::int32_t tag);
    // The state change a voice takes when its event comes due (the renderer calls it): the next
    // stamp, then scheduleStart -> active, scheduleRelease -> releasing, releasing -> idle,
    // scheduleFastRelease -> fastReleasing (a 28-unit gate fade), fastReleasing -> idle.
    void advanceVoice(std::int32_t voice);
    // End of a chunk: legato and duo reuse of a channel's voice lasts one chunk.
    void clearMonoVoices();

    // ---- rendering (audio thread) ----
    // The process routine, once per chunk: start and length in 16-frame units.
    static void processChunk(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                             AM_ProcessContext& context);
    // Renders voice record.voiceNumber for the span: its sources, glide and module chain. idle: the
    // voice does not sound (only children with modulation outputs run); current: the circuit's
    // current voice (the children's resulting flags go back to the circuit's run records).
    void renderCluster(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                       AM_ProcessContext& context, bool idle, bool current);
    // Releases a sounding voice whose key is no longer held.
    virtual void releaseVoice(std::int32_t voice);
    // Per-note parameter modulation of the circuit's own parameters for one voice, through the
    // processors that filed input records with the circuit; true when one of them applied.
    virtual bool applyVoiceParameterModulation(AM_RunRecord& record, std::int32_t lastStep,
                                               AM_ProcessContext& context);
    virtual void restoreVoiceParameterModulation(AM_RunRecord& record, AM_ProcessContext& context);
    // Cluster mode, before any voice renders: the children that ask for it (needsPreRun) run
    // once for the current voice.
    void preRunCurrentVoice(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                            AM_ProcessContext& context);
    // The workers or host-pool tasks of the cluster mode; nullptr never after construction.
    AM_VoiceClusters* getClusters() const { return clusterSet.get(); }
    // Host pool task: renders the index-th voice handed out in this chunk.
    void renderClusterTask(std::uint32_t index);
    // pitch(k + interval) - pitch(k), k the voice's key (which 0) or key2 (which 1), any channel.
    virtual float getTunedInterval(std::int32_t interval, std::int32_t voice, std::int32_t which);
    MTSClient* getMtsClient() const { return mtsClient; }
    // Eligible groups of voices render through the voice module's group routine (kOn, the
    // default); kOff renders every voice alone (for tests: the output is the same).
    enum class VoicePairing : std::uint8_t { kOff, kOn };
    void setVoicePairing(VoicePairing mode) { voicePairing = mode; }
    // Voices rendered in groups (of two or more) so far (inspection).
    std::int64_t voicesRenderedInGroups() const { return groupedVoices; }
    // The silent current voice's render is left out while all it reads stands (kOn, the default;
    // AM_VoiceCircuitStand.cpp); kOff renders it every chunk (for tests: the output is the same).
    enum class VoiceStanding : std::uint8_t { kOff, kOn };
    void setVoiceStanding(VoiceStanding mode) {
        voiceStanding = mode;
        standReady.store(false, std::memory_order_relaxed);
    }
    // Chunks the silent current voice stood so far, stands taken so far, and whether one is taken
    // now (inspection).
    std::int64_t chunksStood() const { return stoodChunks; }
    std::int64_t standsTaken() const { return standsTakenCount; }
    bool standing() const { return standReady.load(std::memory_order_relaxed); }
    // Of the chunks stood, those that followed a stood chunk of the same block with nothing
    // between that could move what the stand compares, so the compare was left out, and of those
    // the chunks that ran nothing else of the circuit (restChunk) (inspection);
    // setStandCompareEveryChunk(true) compares in every chunk (for tests: the output is the same).
    std::int64_t chunksStoodUncompared() const { return uncomparedStands; }
    std::int64_t chunksRested() const { return restedChunks; }
    void setStandCompareEveryChunk(bool on) { compareEveryChunk = on; }
    // A block at rest: the rest chunks of the block as restChunk would run them one by one.
    bool restsThrough(const AM_RunRecord& record, const AM_RestRun& run,
                      const AM_ProcessContext& context) override;
    void restChunks(AM_RunRecord& record, const AM_RestRun& run, AM_ProcessContext& context) override;

    // ---- activity and counts ----
    virtual void updateActivity(bool starting);
    virtual std::int32_t* getGateBitsAddress() { return &gateBits; }
    virtual std::int32_t countVoicesPlaying(std::int32_t channel, std::int32_t key);
    virtual void reportNoteEnds();
    virtual std::int32_t getMaxVoiceClusters();
    virtual std::int32_t getClusterCount();
    virtual std::int32_t getStackSize();
    virtual std::int32_t getVoiceCount();
    AM_VoiceCounts counts();
    virtual bool isMonoMode();
    virtual bool isPolyMode();
    // Audio thread: carries out a reconfiguration recorded on another thread.
    void applyPendingChanges();

    // ---- iProcessableParamVoiceManager ----
    bool getVoiceNote(std::int32_t voice, std::int32_t& channel, std::int32_t& key) override;
    bool isNotePlaying(std::int32_t channel, std::int32_t key) override;

    // ---- inspection ----
    // nullptr before setup.
    voiceData* getVoice(std::int32_t voice);
    VoiceCircuitSettings* getSettings() { return settings; }
    VoiceCircuitNoteState* getNoteState() { return noteState; }
    const VoiceSurvey& getSurvey() const { return survey; }
    const NoteHistoryEntry& historyEntry(std::int32_t i) const { return history[i & (kHistorySize - 1)]; }
    std::int32_t getHistoryWrite() const { return historyWrite; }
    std::int32_t heldCountOf(std::int32_t channel, std::int32_t key) const { return heldCount[channel][key]; }
    std::int32_t sustainedOffsOf(std::int32_t channel, std::int32_t key) const {
        return sustainedOffs[channel][key];
    }
    bool isSustained(std::int32_t channel) const { return sustain[channel] != 0; }
    float polyPressureOf(std::int32_t channel, std::int32_t key) const { return polyPressure[channel][key]; }
    float modWheelOf(std::int32_t channel) const { return modWheel[channel]; }
    float pitchBendOf(std::int32_t channel) const { return pitchBend[channel]; }
    float controlAOf(std::int32_t channel) const { return controlA[channel]; }
    float controlBOf(std::int32_t channel) const { return controlB[channel]; }
    std::int32_t monoVoiceOf(std::int32_t channel) const { return monoVoice[channel]; }
    std::int32_t lastVoiceOf(std::int32_t channel) const { return lastVoiceOfChannel[channel]; }
    float lastPitchOf(std::int32_t channel) const { return lastPitch[channel]; }
    float lastPitch2Of(std::int32_t channel) const { return lastPitch2[channel]; }
    float controllerSlopeOf(std::int32_t k, std::int32_t channel) const {
        return controllerSlopes[k & 3][channel];
    }
    std::int32_t firstOwnParameter() const { return getCircuitParameterCount(); }
    std::int32_t ownParameters() const { return ownParameterCount; }
    std::uint32_t getActionCounter() const { return actionCounter; }
    note_scheduler& getScheduler() { return *scheduler; }
    VoiceCircuit_NoteCountOps& getNoteCounter() { return noteCounter; }
    bool hasPendingReconfiguration() const { return reconfigurePending.load(std::memory_order_acquire); }
    std::int32_t getGateBits() const { return gateBits; }
    bool offersDuoMode() const { return offersDuo; }
    // Test hook: held counts of another source replace sustainedOffs in the survey's pedal rule.
    void setExternalCounts(const std::int16_t (*counts)[kKeys]) { externalCounts = counts; }

protected:
    // Cluster hand-over hooks (AM_VoiceCircuitClusters.cpp).
    // beginClusters: whether this chunk renders in clusters ("MultiCore" on and a poly-like mode
    // or a stack of 3 or more), before any voice is rendered; runs preRunCurrentVoice then.
    virtual bool beginClusters(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                               AM_ProcessContext& context);
    // beginClusters past its first test (most chunks stop there: "MultiCore" off).
    bool beginClustersOn(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                         AM_ProcessContext& context);
    // Hands the rest of a voice's chunk to its cluster; false: render it here.
    virtual bool dispatchCluster(std::int32_t start, std::int32_t length, AM_RunRecord& record,
                                 AM_ProcessContext& context);
    // Waits for the clusters and sums every voice of the chunk into the circuit's channels.
    virtual void finishClusters(AM_RunRecord& record, AM_ProcessContext& context);
    // A span rendered on the audio thread: in a cluster-mode chunk into the voice's cluster.
    void renderSpan(std::int32_t start, std::int32_t length, AM_RunRecord& record, AM_ProcessContext& context,
                    bool idle, bool current, bool clusters);

private:
    // The current voice's updates of the shared run records (a child's flags and crossfade) in a
    // cluster-mode chunk, applied once the workers are done with the records.
    struct RecordWriteBack {
        std::int32_t flags = 0;
        float fadePosition = 0.0f;
        bool crossfading = false;
        bool pending = false;
    };
    void applyPendingWriteBack();
    RecordWriteBack pendingWriteBack[kMaxRunRecords] = {};
    bool deferRecordWriteBack = false;

    // Per chunk, by run record: for a modulation source none of whose outputs anything reads (no
    // selector in use, no module's fixed wiring, no modulation slot) kSkipUnheard, and the voices
    // skip it; kRunUnheard for one with work beside its outputs (a mapper's tap maps), which then
    // runs told so (AM_RunFlag::kUnheardOutputs). Always-active sources count as read only by
    // selectors, not by their permanent usage marks.
    static constexpr std::uint8_t kSkipUnheard = 1;
    static constexpr std::uint8_t kRunUnheard = 2;
    void markUnheardSources(AM_CircuitContext& context, bool planChanged);
    std::uint8_t unheardSource[kMaxRunRecords] = {};
    std::uint8_t mapperChild[kMaxRunRecords] = {}; // 1: the run record's module is a mapper
    // A kRunUnheard child's work is the module's, not the voice's: run for the current voice and
    // once more in a chunk (the chunk count when it last ran), not for every voice.
    std::uint64_t unheardChunks = 0;
    std::uint64_t unheardRanInChunk[kMaxRunRecords] = {};
    // The children that read sources by fixed wiring, found again when the run plan changes.
    static constexpr std::int32_t kMaxSourceReaders = 8;
    const AM_SourceReader* sourceReaders[kMaxSourceReaders] = {};
    std::int32_t sourceReaderCount = -1; // -1: not looked for yet
    std::int32_t askedReaderCount = 0;   // the first ones, asked; the others keep their words
    bool optionalSources = false;        // a modulation-source child
    // What the marks were last made from: they stand while the plan and these words do.
    std::uint32_t markedPlan = 0;
    std::uint32_t markedUsed[2] = {0, 0}, markedSelected[2] = {0, 0};

    // Per chunk, by run record: how the voices run each child (the same for every voice of the
    // chunk, so asked once rather than per voice), and whether the circuit's own parameters take
    // per-note modulation. The check inline, the marking out of line (most chunks mark nothing).
    void markChildRoutes() {
        // Read before the modules are asked: a connection made meanwhile marks them again next chunk.
        const std::uint32_t connections = connectionChangeCount();
        if (!routesMarked || routedPlan != plansTaken() || routedConnections != connections)
            markChildRoutesAgain(connections);
    }
    void markChildRoutesAgain(std::uint32_t connections);
    static constexpr std::uint8_t kRouteModulationOutputs = 1; // runs for a silent voice
    static constexpr std::uint8_t kRouteInputs = 2;            // its parameters are modulated
    std::uint8_t childRoute[kMaxRunRecords] = {};
    bool circuitModulated = false;
    // The routes stand while the plan and every module's input connections do.
    bool routesMarked = false;
    std::uint32_t routedPlan = 0, routedConnections = 0;
    // The record indices, in run order, of the children a silent voice may run (routed for their
    // modulation outputs, not skipped as unheard): found again in the chunk after either mark moved,
    // before any voice renders, so that the voices skip the others without asking.
    void findIdleChain();
    std::int32_t idleChain[kMaxRunRecords] = {};
    std::int32_t idleChainLength = 0;
    bool idleChainStale = true;
    // Found with it, for a sounding voice: the run-order positions of the children that may run (a
    // module, not skipped as unheard), and for each position the first of them at or after it, so
    // that a chain's part walks only those (a skipped child's record is not even read).
    std::int32_t soundChain[kMaxRunRecords] = {};
    std::int32_t soundChainFrom[kMaxRunRecords + 1] = {};
    std::int32_t soundOrderLength = -1; // the run order's length when found
    // Found with them: the sources below 64 (bit l: source l) only skipped children write, which
    // nothing reads (0 where a child writes every source). A group's set-ups leave their windows
    // and kept values alone.
    std::uint64_t skippedSources = 0;
    // And by run record, the sources [first, end) whose last values storeModulationOutputs stores
    // after its module (module null: one that writes every source), taken inline (storeOutputs)
    // while the record's module is the one found.
    struct OutputStore {
        const AM_AudioObject* module = nullptr;
        std::int32_t first = 0, end = 0;
    };
    OutputStore outputStores[kMaxRunRecords] = {};
    void storeOutputs(std::int32_t recordIndex, AM_AudioObject* child, AM_CircuitContext& context,
                      std::int32_t start, std::int32_t length);
    // Chains found: the chain, the unheard marks and the routes are as found while this count
    // stands and the chain is not stale (every change of a mark or route makes it stale).
    std::uint32_t idleChainsFound = 0;

    void renderChunk(std::int32_t start, std::int32_t length, AM_RunRecord& record,
                     AM_CircuitContext& context);
    // One voice's event in the chunk: release, retrigger fade or start. s and n: the rest of the
    // chunk from the event on; t: the event time, rewritten with the next one.
    void takeVoiceEvent(voiceData& v, std::int32_t& s, std::int32_t& t, std::int32_t length,
                        AM_CircuitContext& context, std::int32_t& current);
    void startVoice(voiceData& v, std::int32_t s, std::int32_t& t, std::int32_t length,
                    AM_CircuitContext& context, std::int32_t& current);
    // A voice's state change when its event comes due: next stamp, then 0 -> 1, 3 -> 4, 4 -> 7,
    // 5 -> 6, 6 -> 7.
    void stepVoiceState(voiceData& v);
    void beginFadeOut(voiceData& v, float velocity, AM_CircuitContext& context);
    void sendGateEvent(std::int32_t voice, std::int32_t kind, float velocity, float pitch,
                       AM_CircuitContext& context);
    void smoothControllers(voiceData& v, std::int32_t s, std::int32_t n, AM_CircuitContext& context);
    void runVoiceChain(voiceData& v, std::int32_t& s, std::int32_t& n, AM_CircuitContext& context, bool idle,
                       bool current);
    // renderCluster in parts, for a pair of voices: the set-up (the voice's sources, glide, release
    // countdown), children [from, to) of the run order, the chain's end, and steps 14-16 (slots
    // off, parameters back, the voice's stored source values).
    struct VoiceSetUp {
        std::int32_t last;      // the span's last control step
        std::int32_t row;       // the circuit's slot row
        std::int32_t sourceTop; // sources stored per voice: [1, sourceTop)
        bool slots;
        bool parameterModulated;
    };
    // What a chunk's set-ups share, the same for every voice of it: from the settings and the
    // context's usage words and source count.
    struct VoiceSetUpShared {
        std::int32_t firstOutput; // the voice's own sources [firstOutput, firstOutput + written)
        std::int32_t written;
        bool inRange;
        bool duo;
        float rangeUp, rangeDown; // the bend's range up and down, over 64
        float fine;
        float slew;
        std::int32_t sourceTop; // sources stored per voice: [1, sourceTop)
        std::int32_t lowest;    // the first source above the circuit's own
        std::uint64_t used[2];  // the kept sources a set-up fills (as vrKeptSourcesUsed)
        // The group path's finish keeps the last values of these sources alone (bit l: source l):
        // those from lowest to sourceTop but the used ones only skipped children write.
        bool keepsBits;
        std::uint64_t keptBack;
    };
    VoiceSetUpShared setUpShared(const AM_CircuitContext& context) const;
    VoiceSetUp setUpVoice(voiceData& v, std::int32_t start, std::int32_t length, AM_RunRecord& record,
                          AM_CircuitContext& context, bool idle, const VoiceSetUpShared& common);
    void finishVoice(voiceData& v, AM_RunRecord& record, AM_CircuitContext& context, const VoiceSetUp& up,
                     const VoiceSetUpShared& common);
    // Where a voice's copies of its children's states lie, the same for every child: found once
    // for a voice's chain, not for each child it runs.
    struct ChildVoice {
        std::ptrdiff_t stateOffset; // bytes from the first voice's copy
        std::int32_t voiceOffset;   // the same in floats
        std::uint8_t number;
    };
    ChildVoice childVoiceOf(const voiceData& v) const;
    void runChainPart(const ChildVoice& at, std::int32_t& s, std::int32_t& n, AM_CircuitContext& context,
                      bool idle, bool current, std::int32_t from, std::int32_t to, std::int32_t& ended);
    void runChild(const ChildVoice& at, std::int32_t& s, std::int32_t& n, AM_CircuitContext& context,
                  bool idle, bool current, std::int32_t recordIndex, std::int32_t& ended);
    // runChild for a child childToRun gave base for (the same for every voice of a chunk).
    void runChildOf(const AM_RunRecord& base, const ChildVoice& at, std::int32_t& s, std::int32_t& n,
                    AM_CircuitContext& context, bool idle, bool current, std::int32_t recordIndex,
                    std::int32_t& ended);
    void endVoiceChain(voiceData& v, std::int32_t ended);
    // A child's run record for the voice at at, made at place (a default record and false: the voice
    // skips the child), and the record's flags taken back after the child ran. childToRun: the
    // shared record to copy, or null when the voice skips the child; recordForVoice makes the
    // copy the voice's.
    bool childRecordFor(const ChildVoice& at, std::int32_t recordIndex, bool idle, std::int32_t ended,
                        void* place);
    const AM_RunRecord* childToRun(std::int32_t recordIndex, bool idle);
    void recordForVoice(const ChildVoice& at, std::int32_t recordIndex, bool idle, std::int32_t ended,
                        AM_RunRecord& copy);
    void childRan(AM_RunRecord& copy, std::int32_t recordIndex, bool current, std::int32_t& ended);
    // Releases voice's note (releaseVoice) would change something now. keyed: a poly or mono mode
    // (isPolyMode() || isMonoMode(), asked once a chunk by those that ask for many voices).
    bool releaseActs(const voiceData& v);
    bool releaseActsIn(const voiceData& v, bool keyed) const;

    // Up to kGroupMost voices in one call of the voice module's group routine (renderGroup beside
    // renderCluster, the rest in AM_VoiceCircuitPairs.cpp): in a chunk that renders voice by voice,
    // consecutive sounding voices, the current one among them or not, each without an event in the
    // chunk. The first renders in the circuit's context, each other one in a context of its own
    // (groupContexts, prepared from the one before as a cluster's is), whose children after the
    // module mix onto the channels as the voice before left them: the same samples as one voice
    // after the other.
    static constexpr std::int32_t kGroupMost = Korvane_OscRenderPath::kGroupMost;
    struct GroupPlan {
        std::int32_t modulePos = -1; // run order position of the child with a group routine
        Korvane_OscRenderPath::GroupRoutine routine = nullptr;
    };
    GroupPlan planGroups(std::int32_t length, AM_CircuitContext& context);
    bool pairsWith(const voiceData& v, std::int32_t length, bool keyed) const;
    // The sources' windows a group's voice takes from the voice before (bit k of word w: source
    // 64 w + k): all but those its set-up writes over the span.
    static void groupWindowsToCopy(const VoiceSetUpShared& common, std::int32_t modWheelSource,
                                   std::uint64_t (&windows)[2]);
    // current: the current voice's index (its records written back as its single render does).
    void renderGroup(voiceData* const* group, std::int32_t count, const GroupPlan& plan, std::int32_t start,
                     std::int32_t length, AM_RunRecord& record, AM_CircuitContext& context,
                     std::int32_t current);
    // renderGroup's children after the module when they are voice mixers alone: every voice's in
    // one call (false, nothing run: they run voice by voice).
    bool mixGroupTail(voiceData* const* group, std::int32_t count, const GroupPlan& plan,
                      std::int32_t firstRow, std::int32_t rows, const std::int32_t* s, const std::int32_t* n,
                      AM_ProcessContext* const* contexts, const bool* isCurrent, std::int32_t* ended);
    // Whether voices may render apart: no per-note modulation, no modulation slots of the circuit.
    bool voicesRenderApart(AM_CircuitContext& context);
    // Its answer for the connections (the circuit's and its children's), kept while the plan and
    // the count of connection changes stand.
    bool apartKept = false, apartConnected = false;
    std::uint32_t apartPlan = 0, apartConnections = 0;
    std::unique_ptr<AM_CircuitContext> groupContexts[kGroupMost - 1];
    // Moved at each chunk's start and after each voice rendered outside a group: a group context
    // whose process part was copied at the same count holds the circuit context's (only the
    // block moves it, between chunks), so a chunk's second group copies none.
    std::uint64_t groupPartCount = 0;
    std::uint64_t groupPartCopied[kGroupMost - 1] = {};
    VoicePairing voicePairing = VoicePairing::kOn;
    std::int64_t groupedVoices = 0;

    // The silent current voice's stand: the bytes its last render read and left as they were, the
    // children it ran (their counts and clocks), and how long to wait after a stand that failed.
    void renderSilentCurrent(voiceData& v, std::int32_t s, std::int32_t n, AM_RunRecord& record,
                             AM_CircuitContext& context, bool clusters);
    bool gatherStand(voiceData& v, AM_CircuitContext& context);
    // After a render of n units from the stand's bytes: whether it left them whole (the stand
    // then holds for that length too), or the stand ends.
    void keepStand(const voiceData& v, std::int32_t n, const AM_CircuitContext& context);
    bool standHolds() { return standHoldsButTheCompare() && stand->same(); }
    bool standHoldsButTheCompare();
    // Whether the stand holds for this chunk: compared, or left so since the last stood chunk.
    bool standStillHolds(const AM_CircuitContext& context);
    bool standLeftSince(const AM_CircuitContext& context) const;
    // The stand went on to this unit with no note action and no voice sounding since (what the
    // counts standLeftSince adds, or a compare, tells of the rest).
    bool standGoesOn(const AM_CircuitContext& context) const;
    // A chunk in which the stand goes on as it stood in the last chunk and no voice sounds or
    // meets an event: the stood chunk's work and the counts the whole path would move, nothing
    // else. False: the whole path renders the chunk.
    bool restChunk(std::int32_t start, std::int32_t length, AM_RunRecord& record, AM_CircuitContext& context);
    // The voice such chunks from unit 0 of the lengths in lengthBits (bit n - 1: length n), units
    // in all, run for, or -1 where the whole path must render them.
    std::int32_t restVoice(std::uint32_t lengthBits, std::int32_t units, const AM_CircuitContext& context);
    // Those chunks' work and counts, the last of last units.
    // blockRests: every module of the block rests through them (nothing reads the clocks' windows).
    void restUnits(std::int32_t current, std::int32_t last, std::int32_t units, std::int32_t chunks,
                   AM_RunRecord& record, AM_CircuitContext& context, bool blockRests);
    // Stood chunks from unit 0, units in all, the last of last units: the values the stand kept,
    // the clocks moved alone, and what the next chunk's standLeftSince compares against.
    void runStoodChunks(std::int32_t last, std::int32_t units, std::int32_t chunks,
                        AM_CircuitContext& context, bool blockRests);
    // Voice's render, start, release or reset by any other path than the stand's: the stand, which
    // no longer compares what only those paths write, ends. Cluster workers end voices too, hence
    // the atomics (relaxed: a clustered chunk never stands).
    void endStand(std::int32_t voice) {
        if (voice == standVoice.load(std::memory_order_relaxed))
            standReady.store(false, std::memory_order_relaxed);
    }
    // The unit at which the chunk after the last stood one starts (-1: none), and the main
    // circuit's break count and the action count then (standStillHolds).
    AM_MainLoopCircuit* standWatch = nullptr;
    std::int64_t standNextUnit = -1;
    std::uint32_t standBreaksSeen = 0, standActionsSeen = 0, standBlockEndsSeen = 0;
    // At the first chunk of the last block that stood from it: the manager's value count and the
    // context's fields the stand reads that the host and the block's start move (their bytes).
    // While neither has moved since, the stand is not compared there again (betweenBlocksStand).
    static constexpr std::size_t kBetweenBlocksBytes = 160;
    bool standBlockStartSeen = false, blockStartCompared = false;
    std::uint32_t standValuesSeen = 0, blockStartValues = 0;
    unsigned char standContextSeen[kBetweenBlocksBytes] = {};
    bool betweenBlocksStand(const AM_CircuitContext& context, std::uint32_t values) const;
    void keepBetweenBlocks(const AM_CircuitContext& context, std::uint32_t values);
    std::int64_t uncomparedStands = 0, restedChunks = 0;
    bool compareEveryChunk = false;
    static constexpr std::int32_t kMaxStandChildren = 16;
    struct StandChild {
        AM_StandingChild* child;
        AM_RunRecord record; // the voice's copy
        std::int32_t markCount;
        std::uint32_t marks[4];
        bool clock;
        // A moving clock's used outputs (bit l - firstOutput) and whether it reads its own, as the
        // stand holds them (the usage words and parameter blocks are among what it compares).
        std::uint32_t usedOutputs;
        bool readsOwnOutputs;
    };
    std::unique_ptr<AM_VoiceStand> stand = std::make_unique<AM_VoiceStand>();
    // What only the paths that end the stand write: compared once, after the render that takes it.
    std::unique_ptr<AM_VoiceStand> standOnce = std::make_unique<AM_VoiceStand>();
    StandChild standChildren[kMaxStandChildren] = {};
    std::int32_t standChildCount = 0;
    // Of those, the ones with marks and with clocks (each chunk walks these alone).
    std::uint8_t standMarked[kMaxStandChildren] = {}, standClocks[kMaxStandChildren] = {};
    std::int32_t standMarkedCount = 0, standClockCount = 0;
    // The clocks whose outputs move (in chain order): moved chunk by chunk, their sources kept as
    // the render keeps them (moveOutputClocks).
    std::uint8_t standMoving[kMaxStandChildren] = {};
    std::int32_t standMovingCount = 0;
    bool movingClocksAlone(const AM_CircuitContext& context) const;
    // Whether a child of the idle chain reads a moving clock's outputs.
    bool movingOutputsRead(const SharedState& shared);
    // The idle chain (its idleChainsFound) last looked at for moving clocks, and whether it has one.
    std::uint32_t movingClocksChain = 0;
    bool movingClocksLooked = false, chainHasMovingClocks = false;
    void moveOutputClocks(std::int32_t last, std::int32_t chunks, AM_CircuitContext& context,
                          bool blockRests);
    std::uint8_t standValueSources[128] = {}; // the sources' last values the render writes
    // A chunk's length in units, as the stand tells lengths apart; those it holds for (bit n - 1)
    // and the values the render of each leaves.
    static constexpr std::int32_t kStandLengths = 4;
    std::uint8_t standLengths = 0;
    float standValues[kStandLengths][128] = {};
    std::int32_t standValueCount = 0;
    std::atomic<std::int32_t> standVoice{-1};
    std::uint32_t standChainsFound = 0; // idleChainsFound when the stand was taken
    std::int32_t standWait = 0, standBackOff = 0;
    std::atomic<bool> standReady{false};
    VoiceStanding voiceStanding = VoiceStanding::kOn;
    std::int64_t stoodChunks = 0;
    std::int64_t standsTakenCount = 0;
    void reconfigure();
    void allNotesOff(std::int32_t channel, std::int32_t position, std::int32_t tag);
    void sustainEvent(std::int32_t channel, float value, std::int32_t position);
    void pressureEvent(std::int32_t channel, float key, float value);
    void assignNoteOn(std::int32_t channel, float key, float velocity, std::int32_t position);
    void assignNoteOff(std::int32_t channel, float key, float velocity, std::int32_t position);
    bool eventMatches(const voiceData& v, std::int32_t channel, std::int32_t key) const;
    std::int32_t effectiveMode() const;
    void setParameterSet(std::int32_t count, std::int32_t outputs);
    AM_IEngineRoot* engine() const { return engineRoot; }

    AM_IEngineRoot* engineRoot = nullptr;
    MTSClient* mtsClient = nullptr;
    bool offersDuo = true;
    bool reducedSet = false;
    bool minimalSet = false;
    std::int32_t modeNameCount = 0;
    const AM_NameSlot* modeNames = nullptr;
    ParameterInfo modeRecord; // Mode with the product's mode count
    std::int32_t continuousEnvDefault = 0;
    std::int32_t ownParameterCount = 0;
    std::int32_t maxVoices = kMaxVoices;
    std::int32_t circuitRecords = 1;
    std::int32_t sideChildren = 0; // children with flag 0x10 or 0x40
    std::int32_t otherChildren = 0;
    std::unique_ptr<note_scheduler> scheduler;
    VoiceCircuit_NoteCountOps noteCounter{*this};
    std::int32_t gateBits = 0;
    bool voiceCountTable = false;
    const float* const* glideTimeFactors = nullptr;
    std::int32_t glideTimeFactorCount = 0;
    VoiceCircuitSettings* settings = nullptr;
    VoiceCircuitNoteState* noteState = nullptr;
    voiceData* myVoiceData = nullptr;
    std::int32_t suppressActivity = 0;
    std::int32_t auxCounter = 0;
    std::int32_t lastVoices = -1000, lastVoiceStack = -1000, lastMode = -1000, lastPriority = -1000;
    VoiceSurvey survey;
    std::uint8_t auxFlag = 0;
    std::int32_t monoVoice[kChannels];
    std::uint32_t actionCounter = 0;
    std::int32_t historyWrite = 0;
    NoteHistoryEntry history[kHistorySize];
    std::uint8_t sustain[kChannels] = {};
    std::int16_t sustainedOffs[kChannels][kKeys] = {};
    std::int16_t heldCount[kChannels][kKeys] = {};
    const std::int16_t (*externalCounts)[kKeys] = nullptr;
    float modWheel[kChannels] = {};
    float pitchBend[kChannels] = {};
    float controlA[kChannels] = {};
    float controlB[kChannels] = {};
    float controllerSlopes[4][kChannels] = {};
    float polyPressure[kChannels][kKeys] = {};
    // Moved by every write of the controllers above (the wheels, the A and B controls, the slopes,
    // the pressures) that may change one: the stand compares the count, not the tables. Renders in
    // clusters store slopes too.
    std::uint32_t controllerChanges = 0;
    std::uint32_t standControllerChanges = 0; // the count the stand was taken with
    void controllersChanged() {
        std::atomic_ref<std::uint32_t>(controllerChanges).fetch_add(1, std::memory_order_relaxed);
    }
    std::uint32_t controllerChangeCount() const {
        return std::atomic_ref<std::uint32_t>(const_cast<std::uint32_t&>(controllerChanges))
            .load(std::memory_order_relaxed);
    }
    void storeSlope(std::int32_t k, std::int32_t channel, float e);
    std::int32_t lastVoiceOfChannel[kChannels] = {};
    float lastPitch[kChannels];
    float lastPitch2[kChannels];
    float internalModWheel = 0.0f;
    float modWheelMeter = 0.0f;
    float internalPitchWheel = 0.0f;
    float pitchWheelMeter = 0.0f;
    std::vector<std::int32_t> clusterIndices; // sized by setup, used by the renderer
    bool modWheelLooked = false;
    bool highSourceLogged[128] = {}; // sources without an activity status, logged once each
    std::atomic<bool> reconfigurePending{false};
    std::unique_ptr<AM_VoiceClusters> clusterSet;
};
