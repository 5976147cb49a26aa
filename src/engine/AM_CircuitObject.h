// A module that owns an ordered list of child modules and runs them chunk by chunk: the engine's
// top circuit, the effect grid and the voice circuit derive from it.
//
// Calling order: construct; add every child; optionally setChannelGrouping, enableSyncTrigger,
// addRoutingParameter; the framework assigns memory and calls prepare (one thread). From then on
// the process routine and collectActiveModules run on the audio thread, while parameterChanged,
// setModule, setRunOrderCount and layout changes come from other threads.
//
// Threads. Non-audio changes of the run order, the channels and the "Active" switches are made on
// a writer copy (AM_RunPlan) and published whole; the audio thread takes the newest plan at the
// start of its next chunk or refresh and applies it to the run records, which only it writes after
// prepare. An "Active" change therefore reaches the run record at the next chunk, with the
// unitCounter of the moment it was made as its change stamp. An "Active" change made on the audio
// thread (AM_AudioThread: automation, MIDI learn) takes no lock: it goes into a fixed queue that
// the audio thread applies after the newest plan, and the writer side sees it in isActive at once.
// The modules that follow a child's switch (getLinkedModules) are collected once by prepare.
#pragma once

#include "engine/AM_RunPlan.h"
#include "foundation/AM_AudioThread.h"
#include "foundation/AM_FixedQueue.h"
#include "params/AM_AudioObject.h"
#include "params/ParameterInfo.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class AM_ParameterProcessor;
struct AM_CircuitContext;

class AM_CircuitObject : public AM_AudioObject {
public:
    static constexpr int kActiveListSize = 64; // at most 63 entries and the end mark
    static constexpr std::uint8_t kActiveListEnd = 255;
    static constexpr int kTempParameterBytes = 8192;
    static constexpr int kMaxRouting = 8;
    static constexpr int kMaxRunRecords = AM_RunPlan::kMaxRecords;
    static constexpr float kFadeSeconds = 0.1854f;

    struct BypassEntry {
        std::int32_t value = 0; // the "Active" parameter's variable, 0 or 1
        std::int32_t record = 0;
    };
    // The circuit's shared state; a subclass's data follows at subclassData.
    struct SharedState {
        std::int32_t runRecordCount;
        std::int32_t runOrderLength;
        AM_RunRecord* runRecords;
        std::int32_t* runOrder;
        std::int32_t circuitRow;
        std::int32_t routingValues[kMaxRouting];
        std::int32_t bypassEntryCount;
        std::uint8_t activeList[kActiveListSize];
        std::uint8_t needsRunModule[kActiveListSize];
        // 1 where the entry's child publishes modulation sources; read per chunk instead of the module.
        std::uint8_t publishesSources[kActiveListSize];
        BypassEntry* bypassEntries;
        void* subclassData;
    };
    // The circuit's per-voice state; a subclass's per-voice data follows it.
    struct VoiceState {
        std::int32_t chunkLength;
        std::int32_t chunkStart;
        void* subclassVoice;
    };

    // instanceName "short: long"; channels: internal channels offered to the children.
    AM_CircuitObject(AM_AudioObjectOwner* owner, const char* instanceName, std::int32_t channels,
                     std::int32_t baseChannel);
    ~AM_CircuitObject() override;
    AM_CircuitObject(const AM_CircuitObject&) = delete;
    AM_CircuitObject& operator=(const AM_CircuitObject&) = delete;

    // ---- AM_AudioObject ----
    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override;
    // Refuses a child with more channels than the circuit; replicates a grouping child per group.
    void addChild(AM_Tree* node) override;
    std::int32_t getVoiceDataSize() override;
    std::int32_t getSharedDataSize() override;
    void updateVoices() override;
    const ParameterInfo* getParameterInfo(std::int32_t index) override;
    std::int32_t getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) override;
    void* getParameterPointer(std::int32_t index) override;
    void parameterChanged(std::int32_t& index, float& value, float& extra) override;
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext& context) override;
    void prepare(AM_ProcessContext& context) override;
    std::int32_t isActive(std::int32_t moduleIndex) override;

    // ---- configuration (before prepare) ----
    virtual void setChannelGrouping(std::int32_t grouping);
    virtual void enableSyncTrigger(bool on);
    // Returns the selector's index n; its parameter is "CrcR" (n = 0) or "CrcR<n + 1>".
    virtual std::int32_t addRoutingParameter(std::int32_t choices, const char* name,
                                             std::int32_t defaultValue);
    // names stays owned by the caller and must outlive the circuit.
    virtual void setRoutingValueNames(std::int32_t n, const AM_NameSlot* names);

    // ---- run order (any non-audio thread) ----
    virtual std::int32_t getRunOrderEntry(std::int32_t position);
    std::int32_t getRunOrderLength();
    virtual void setRunOrderCount(std::int32_t count);
    // Appends the record of the child with that full instance name to the run order.
    virtual void setModule(const char* instanceName, std::int32_t inputChannel, std::int32_t outputChannel);
    virtual std::int32_t getBaseChannel() { return baseChannel; }
    virtual void setBaseChannel(std::int32_t channel) { baseChannel = channel; }

    // ---- audio thread ----
    virtual void collectActiveModules(AM_RunRecord& own, AM_ProcessContext& context);
    virtual AM_ParameterProcessor* routeInputs(AM_AudioObject* child, void* parameterBlock,
                                               std::int32_t voice, AM_ProcessContext& context);
    virtual void routeOutputs(AM_AudioObject* child, AM_ParameterProcessor* chain,
                              AM_ProcessContext& context);
    void runModule(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                   AM_ProcessContext& context);
    void runModuleChunked(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                          AM_ProcessContext& context);
    static void processChunk(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                             AM_ProcessContext& context);

    // ---- inspection ----
    std::int32_t getChannelCount() const { return channelCount; }
    std::int32_t getRunRecordCount() const { return runRecordCount; }
    std::int32_t getBypassCount() const { return bypassCount; }
    // Routing selectors + bypass switches + sync trigger.
    std::int32_t getCircuitParameterCount() const;
    // The run records (audio side); nullptr before prepare or out of range.
    AM_RunRecord* getRunRecord(std::int32_t i);
    SharedState* getCircuitState() { return static_cast<SharedState*>(sharedState); }
    AM_ParameterProcessor* getLastProcessor() const { return lastProcessor; }
    // The record index of the child with that short name, -1 when none.
    std::int32_t findRecordByShortName(const char* shortName) const;
    AM_AudioObject* getRecordModule(std::int32_t record) const;

protected:
    // Writer side: edit the plan under the writer lock, then publish it.
    std::unique_lock<std::mutex> lockWriter() {
        AM_AudioThread::forbid("AM_CircuitObject::lockWriter");
        return std::unique_lock<std::mutex>(writerMutex);
    }
    AM_RunPlan& writerPlan() { return plan; }
    // Files an activity request for record (writer lock held).
    void requestActive(std::int32_t record, bool on, AM_RunPlan::Kind kind);
    void publishPlan(); // writer lock held
    bool askedActive(std::int32_t record) const;

    // Audio thread: takes and applies the newest published plan. Returns true when one was taken.
    // Most chunks find neither a plan nor an audio-thread request: then no call.
    bool takePublishedPlan() { return planWaiting() ? takeNewPlan() : false; }
    // Whether takePublishedPlan would take one (audio thread).
    bool planWaiting() { return exchange.fresh() || !audioRequests.empty(); }
    // Plans taken so far (audio thread): whoever took one, a reader of the run order sees the change.
    std::uint32_t plansTaken() const { return planCount; }
    // Copies the end-of-chunk values of the child's modulation outputs into the last values.
    static void storeModulationOutputs(AM_AudioObject* child, AM_CircuitContext& context, std::int32_t start,
                                       std::int32_t length);
    // Bytes of the circuit's own shared state, rounded to 16: the subclass's data starts there.
    std::int32_t circuitSharedBytes() const;
    std::int32_t circuitVoiceBytes() const;
    // Whether the circuit gives the child an "Active" switch (its flag 0x1000000).
    virtual bool isBypassable(AM_AudioObject* child);

    std::int32_t channelCount = 0;
    std::int32_t runRecordCount = 0;
    std::int32_t bypassCount = 0;
    struct RoutingParameter {
        std::int32_t choices = 0;
        const AM_NameSlot* names = nullptr;
        ParameterInfo record;
    };
    std::vector<RoutingParameter> routing;
    std::int32_t baseChannel = 0;
    std::vector<ParameterInfo> ownRecords; // built by prepare
    std::int32_t channelGrouping = 0;
    AM_ProcessContext* context = nullptr;
    AM_ParameterProcessor* lastProcessor = nullptr;
    bool syncTrigger = false;

private:
    struct AudioRequest {
        std::int32_t record = 0;
        std::uint8_t value = 0;
        std::uint32_t ticket = 0;
        std::int64_t stamp = 0;
    };
    bool takeNewPlan();
    void applyRequest(AM_RunRecord& record, std::uint8_t value, std::uint8_t kind, std::int64_t stamp);
    void publishVisibleState();
    // Records the newest "Active" request of a record; an older ticket changes nothing.
    void raiseAsked(std::int32_t record, std::uint32_t ticket, bool on);
    void collectLinkedRecords();
    // Audio thread: applies the "Active" changes made there, with their linked records.
    void applyAudioRequests();

    std::vector<AM_AudioObject*> recordModules;          // per run record, fixed after add
    std::vector<std::int32_t> recordGroups;              // channel group per run record
    std::vector<AM_ParameterProcessor*> recordProcessor; // per run record, when the child is one
    std::vector<AM_CircuitObject*> recordCircuit;        // per run record, when the child is one
    std::mutex writerMutex;
    AM_RunPlan plan; // the writer copy
    AM_RunPlanExchange exchange;
    std::vector<std::uint32_t> appliedSeq;   // audio thread only
    std::uint32_t planCount = 0;             // audio thread only
    std::vector<std::int32_t> linkedFirst;   // per run record + 1: range in linkedRecords
    std::vector<std::int32_t> linkedRecords; // records of the modules that follow a switch
    AM_FixedQueue<AudioRequest, 128> audioRequests;
    std::atomic<std::int32_t> audioRequestsDropped{0};
    // What non-audio readers see: bit 1 in the run order.
    std::atomic<std::uint8_t> visible[kMaxRunRecords] = {};
    // Per record the newest activity request: its ticket shifted left by one, the value in bit 0.
    // Tickets order the requests of the writer side and of the audio thread; the audio thread
    // applies a request only when it is newer than the one it applied last (appliedSeq).
    std::atomic<std::uint64_t> asked[kMaxRunRecords] = {};
    std::atomic<std::uint32_t> requestClock{0};
    std::atomic<bool> oversizeLogged[kMaxRunRecords] = {};
};
