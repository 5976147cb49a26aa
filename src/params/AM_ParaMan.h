// The parameter manager: the module "PCore: Core" that owns the global parameter table of one
// plug-in instance. Every parameter of every module gets a global id (its index in the table);
// the GUI, presets, scripts and MIDI learn address parameters by global id, hosts by published
// index, and every value change ends in setParam.
//
// Life: constructed first at engage; collectParameters builds the table once, on the engaging
// thread, after all modules exist. Then processChunk runs once per chunk on the audio thread,
// advancing the 50-chunk ramps of smoothed parameters and applying the meta controls.
//
// Threads: setParam, getParameterValue and the state calls may come from the audio thread and
// from host and editor threads at once. The audio thread's sets never touch the table lock: they
// wait, in the order made, in a fixed ring (and, once it is full, in one slot per id holding the
// newest value) and are applied at the start of the next block (before its events), by the next
// chunk, or at the end of a block or flush.
// While the engine is active (setEngineActive, between a host's activation and deactivation) the
// audio thread owns the table: sets of host and editor threads join the same ring, with their
// value readable at once through a per-id read-back slot, and only the audio thread applies them
// (modules hear of them there); a state load, which holds the blocks off through the state gate,
// writes directly. While it is not active, other threads write the table under AM_ParaManLock,
// applying the waiting sets first so a later set always wins, and the audio thread's chunk work
// only tries that lock. Stored values are read without the lock.
#pragma once

#include "foundation/AM_FixedQueue.h"
#include "params/AM_AudioObject.h"
#include "params/AM_CoreParameters.h"
#include "params/AM_ParaManEngine.h"
#include "params/AM_ParaManLock.h"
#include "params/AM_ParameterTable.h"
#include "params/AM_StateLoadGate.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class AM_ParaMan;
class CustomParamTable;
class KeyWordMan;

// The script layer makes the manager's keyword manager (ParamKeyWords) and deletes it.
KeyWordMan* AM_createParamKeyWords(AM_ParaMan& manager);
void AM_deleteParamKeyWords(KeyWordMan* keyWords);

// The preset text writer and reader (a subsystem of its own) plugs in here.
class AM_PresetTextHandler {
public:
    virtual ~AM_PresetTextHandler() = default;
    // Appends the preset text of all parameters (meta block, values, lock lines, binary section).
    virtual bool createSetting(AM_ParaMan& manager, std::string& out) = 0;
    // Applies a preset or state text, reading it in place: text[0, length) may be changed and
    // text[length] is zero. mode 1 = project recall, 2 = one module (message 91).
    virtual bool setStateInfo(AM_ParaMan& manager, char* text, std::size_t length, std::int32_t mode) = 0;
};

class AM_ParaMan : public AM_AudioObject {
public:
    static constexpr std::int32_t kPendingMax = 256; // sets waiting for the audio thread to apply them
    static constexpr std::int32_t kRampSteps = 50;
    static constexpr std::int32_t kDefaultMeterInterval = 2048; // samples
    static constexpr std::int32_t kComplexQueueSize = 32;

    // d meta controls, e targets per meta control, c matrix slots (0, 0, 0 in this product).
    AM_ParaMan(AM_ParaManEngine* engine, std::int32_t d, std::int32_t e, std::int32_t c);
    ~AM_ParaMan() override;

    // ---- AM_AudioObject ----
    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override;
    std::int32_t getVoiceDataSize() override { return 0; } // the table block is the manager's own
    std::int32_t getSharedDataSize() override { return 0; }
    // Core parameters by core-local index.
    const ParameterInfo* getParameterInfo(std::int32_t index) override;
    std::int32_t getParameterValueNames(std::int32_t index, const AM_NameSlot*& names) override;
    void* getParameterPointer(std::int32_t index) override;
    void* getParameterData(std::int32_t index, std::int32_t* size) override;
    void parameterChanged(std::int32_t& index, float& value, float& extra) override;
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext& context) override;
    void reset() override;
    void receiveCommand(const char* subject, const char* body) override { lockParameter(subject, body); }

    // ---- the parameter interface ----
    void setParameterValue(std::int32_t id, float value, float sampleRate, bool immediate) {
        setParam(id, value, sampleRate, immediate);
    }
    void setParameterValueComplex(std::int32_t id, const void* data, std::int32_t length);
    // The state text: the preset text followed by the binary section. Empty without a handler.
    std::string getStateInfo();
    bool setStateInfo(const char* text, std::int32_t length, std::int32_t mode);
    // The same without a copy: text[0, length) is read in place (changed) and text[length] is zero.
    bool setStateInfoInPlace(char* text, std::size_t length, std::int32_t mode);
    bool createSetting(std::string& out);
    void setPresetTextHandler(AM_PresetTextHandler* handler) { presetText = handler; }
    // Packs all saveable values into the state buffer; size receives the bytes to store.
    const std::uint8_t* getBinaryParameterState(std::int32_t& size);
    // Grows the state buffer (the state text code sizes it before getBinaryParameterState).
    void reserveBinaryState(std::int32_t capacity);
    // Applies a binary state; a corrupt one is refused with a log line and changes nothing.
    bool setBinaryParameterState(const void* data, std::int32_t length);
    // Both loads above apply behind this gate: the engine's blocks skip while it is closed.
    AM_StateLoadGate& getStateLoadGate() { return stateLoadGate; }
    void setParam(std::int32_t id, float value, float sampleRate, bool immediate);
    void queueComplexUpdate(std::int32_t id);
    // Whether "updCplx" has a module to answer: the editor's tick reads it only then.
    bool complexUpdateWaiting() const { return complexQueued.load(std::memory_order_acquire) > 0; }
    using AM_AudioObject::getParameterValue; // the module-local form stays visible
    float getParameterValue(std::int32_t index, bool byPublishedIndex);
    void* getValuePointer(std::int32_t id);
    void collectParameters(AM_ProcessContext& context);
    void resetPresetName();
    void clearMetaTargets();
    void updateMetaParameters();
    void setValuePointer(std::int32_t id, void* pointer);
    void setMetaTarget(std::int32_t meta, std::int32_t slot, std::int32_t target);
    MetaTargetSlot* getMetaTarget(std::int32_t meta, std::int32_t slot);
    const std::int32_t* getPublishedList() const { return table ? table->publishedList : nullptr; }
    // Applies a public parameter table: host slot i publishes the table's parameter of slot i,
    // named by the table's display name (at most 22 characters into the long name).
    void getInternalIDFromPublished(const CustomParamTable& custom);
    std::uint8_t getReaderOption() const { return readerOption; }
    // Changed complex values (flag 0x4000000) as binary chunks; clears the marks.
    void collectChangedComplex(std::vector<std::uint8_t>& out);
    void setModUsageBit(std::int32_t source);
    void countModUsage(std::int32_t source, bool add);
    void recomputeModUsage(bool resetUnused);
    void setProgram(std::int32_t program, bool silently);
    std::int32_t getStateInfoLevel() const { return stateInfoLevel; }
    void setStateInfoLevel(std::int32_t level) { stateInfoLevel = level; }
    void resizeMetaBuffers(std::int32_t author, std::int32_t description, std::int32_t usage,
                           std::int32_t categories, std::int32_t features, std::int32_t character,
                           std::int32_t bank);
    void setReaderOption(std::uint8_t option) { readerOption = option; }
    void prepareMeters();
    void pollMeters(std::int32_t samples);
    void setMeterInterval(std::int32_t samples) { meterInterval = samples; }
    void setCpuLoad(float value) { cpuLoad = value; }
    // InterCom: "lock Parameter" / "unlock Parameter" with a decimal global id.
    void lockParameter(const char* command, const char* argument);

    // Advances ramps and applies the meta controls; the manager's process routine (audio thread).
    void processChunk();
    // Nothing waits and no ramp runs: its chunks leave the table alone.
    bool restsThrough(const AM_RunRecord& record, const AM_RestRun& run,
                      const AM_ProcessContext& context) override;
    // The host's activation and deactivation, on a thread that runs no block at the same time:
    // while active the audio thread owns the table (see Threads above). Both apply what waits.
    void setEngineActive(bool active);

    // ---- lookups ----
    std::int32_t getParameterCount() const { return count; }
    const ParameterInfo* getInfo(std::int32_t id) const {
        return id >= 0 && id < count ? &infos[id] : nullptr;
    }
    ParameterInfo* getInfoForEdit(std::int32_t id) { return id >= 0 && id < count ? &infos[id] : nullptr; }
    // Value names of any global id (selectors answer the source lists).
    std::int32_t getValueNames(std::int32_t id, const AM_NameSlot*& names);
    std::int32_t getPublishedCount() const { return publishedCount; }
    std::int32_t getCoreFirstId() const { return parameterOffset; }
    std::int32_t getFixedFirstLocal() const {
        return metaCount * (3 * targetsPerMeta + 1) + 2 + 5 * matrixCount;
    }
    // Global id of core fixed parameter f.
    std::int32_t fixedId(int f) const { return parameterOffset + getFixedFirstLocal() + f; }
    const ParameterTable* getTable() const { return table; }
    // The bytes the table block takes: 4 x (7N + 5S + M + 4de + d + 100) + 12t.
    std::int64_t getTableBlockSize() const;
    const ModulationSourceName* getSourceNames(std::int32_t& n) const {
        n = static_cast<std::int32_t>(sourceNames.size());
        return sourceNames.data();
    }
    const ModulationSourceName* getSelectableSourceNames(std::int32_t& n) const {
        n = static_cast<std::int32_t>(selectableNames.size());
        return selectableNames.data();
    }
    const std::int32_t* getSourceOffsets() const { return sourceOffsets; }
    const std::int32_t* getSourceSizes() const { return sourceSizes; }
    const std::int32_t* getSelectableSources() const { return selectableSources; }
    std::int32_t getProgram() const { return program; }
    std::int32_t getUsageCounter(std::int32_t source) const {
        return source >= 1 && source <= 64 ? usage[source] : 0;
    }
    std::int32_t getSelectionCounter(std::int32_t source) const {
        return source >= 1 && source <= 64 ? selections[source] : 0;
    }
    void setChangeListener(AM_ParameterChangeListener* listener) { changeListener = listener; }
    bool isLoading() const { return loading != 0; }
    bool isPresetLoading() const { return presetLoading; }
    std::int32_t getLoadNesting() const { return loadNesting; }
    char* getMetaText(int which) { return metaText[which].data(); } // author..bank
    std::int32_t getMetaTextSize(int which) const {
        return static_cast<std::int32_t>(metaText[which].size());
    }
    // Sets of the audio thread that wait for the next chunk, in the ring (a snapshot).
    std::int32_t getPendingCount() const { return static_cast<std::int32_t>(pending.size()); }
    // Whether any set of the audio thread waits (ring or newest-value slots).
    bool hasWaitingSets() const {
        return pending.size() != 0 || overflowWaiting.load(std::memory_order_acquire);
    }
    // Applies the waiting sets now, with the same try a chunk makes on the audio thread (none when
    // nothing waits): at the start of a block, so that the sets made before it (an editor's edits)
    // come before its events, and at the end of a block or flush, so that what it set is read back
    // before it returns.
    void applyWaitingSets();
    std::int32_t getSelectedModule() const { return selectedModule; }
    // Moves with every change of a value getParameterValue answers, from any source and thread:
    // a reader that finds it where it was knows no value moved. Acquire: what moved is visible.
    std::uint32_t getValueChangeCount() const { return valueChanges.load(std::memory_order_acquire); }
    // Moves with every block the engine finished (meters and held notes change only then).
    std::uint32_t getBlockCount() const { return blocksFinished.load(std::memory_order_acquire); }

    // ---- scripts (AM_ParaManScript.cpp) ----
    // The keyword manager through which scripts reach modules and parameters; lives as long as the
    // manager.
    KeyWordMan* getKeyWords() const { return keyWords; }
    // Module index by short name ("Current" and "Selected" included), or -1.
    std::int32_t findModule(const char* name);
    // Module index by long name (the part of the module's name after ": "), "Current" and
    // "Selected" included, or -1. Scripts address modules this way; its cache is its own.
    std::int32_t findModuleByName(const char* name);
    // Global id of the module's own parameter with that long name, or -1.
    std::int32_t findParameter(std::int32_t moduleIndex, const char* name);
    // The module the preset reader or writer is working on, -1 for none ("Current" in scripts).
    void setCurrentModule(std::int32_t index) { currentModule = index; }
    std::int32_t getCurrentModule() const { return currentModule; }

    // ---- for the preset text (AM_ParaManPresetAccess.cpp) ----
    AM_ParaManEngine* getEngine() const { return engine; }
    // The module table of the collected tree, by module index; nullptr for an unused index.
    std::int32_t getModuleCount() const { return static_cast<std::int32_t>(modules.size()); }
    AM_AudioObject* getModuleByIndex(std::int32_t index) const;
    // Ends every running ramp at its target (a state load starts from settled values).
    void stopRamps();
    // The next chunk restarts the ramp list; sets until then apply at once.
    void restartRamps();

private:
    struct PendingSet {
        enum Command : std::uint8_t { kSet, kLock, kUnlock };
        std::int32_t id = 0;
        float value = 0.0f;
        std::uint64_t ticket = 0; // the set's place in time: orders the sets of one id
        bool immediate = false;
        Command command = kSet;
    };
    struct MatrixSlot {
        std::int32_t source = 0;
        std::int32_t targetId = -1;
        float depth = 0.0f;
        std::int32_t viaSource = 0;
        float viaDepth = 0.0f;
    };

    static void processRoutine(std::int32_t& chunkStart, std::int32_t& chunkLength, AM_RunRecord& record,
                               AM_ProcessContext& context);
    void setParamLocked(std::int32_t id, float value, bool immediate);
    void processChunkLocked();
    void drainPending();
    void applyPending(const PendingSet& set);
    void queueSet(std::int32_t id, float value, bool immediate);
    void queueHostSet(std::int32_t id, float value, bool immediate);
    void pushPending(std::int32_t id, float value, bool immediate, std::uint64_t ticket);
    std::uint64_t nextTicket() { return tickets.fetch_add(1, std::memory_order_relaxed) + 1; }
    void clearHostSet(std::int32_t id, std::uint64_t ticket);
    // A host set's value while it waits for the audio thread (false when none waits).
    bool waitingHostValue(std::int32_t id, float& value) const;
    void setLockFlag(std::int32_t id, bool lock);
    // Whether this thread must hand table work to the audio thread: the engine is active and
    // the thread holds no load of its own.
    bool handsToAudio() const {
        return audioOwned.load(std::memory_order_acquire) && !stateLoadGate.heldHere();
    }
    // The table to this host thread alone: the lock, and while the audio thread owns the table
    // the blocks held off (a load of this thread already holds them).
    class HostTable;
    void layOutTable();
    void buildSourceLists();
    void adjustSelector(ParameterInfo& info, AM_AudioObject* module);
    void buildPublishedOrder();
    AM_AudioObject* moduleOf(std::int32_t id) const;
    AM_AudioObject* mainCircuit();
    bool moduleActive(AM_AudioObject* module) const;
    const void* readComplex(std::int32_t id, std::int32_t& size);
    void loadTextVariable(int fixed, const char* text);
    const ParameterInfo* coreInfo(std::int32_t a);

    AM_ParaManEngine* engine = nullptr;
    AM_ProcessContext* context = nullptr;
    AM_ParaManLock tableLock;
    // Filled by threads with the audio-thread marker open, drained by the next chunk.
    AM_FixedQueue<PendingSet, kPendingMax> pending;
    std::atomic<std::int32_t> pendingDropped{0};
    // Per id, once the ring was full for it: its newest value (bit 63 set, bit 32 immediate, the
    // float's bits below); later sets of that id land here too until the next drain applies it
    // after the ring, so a burst longer than the ring still ends at its last value.
    std::unique_ptr<std::atomic<std::uint64_t>[]> overflowSets;
    std::atomic<bool> overflowWaiting{false};
    // While the engine is active: the audio thread owns the table (see Threads above).
    std::atomic<bool> audioOwned{false};
    // Per id, a host set waiting in the ring: bit 63, its ticket in bits 32..61, the value the
    // table will answer below; cleared by the apply of that set or a later one of the id.
    std::unique_ptr<std::atomic<std::uint64_t>[]> hostSets;
    static constexpr std::uint32_t kTicketMask = 0x3fffffffu;
    std::atomic<std::uint64_t> tickets{0}; // never wraps; the slots keep its low 30 bits
    // Per id, the ticket of the last waiting set applied, so an older one that reaches the drain
    // after it (it entered the ring while a newer set of its id waited in the newest-value slot)
    // is dropped. Touched by the draining thread only, and drains never overlap.
    std::unique_ptr<std::uint64_t[]> appliedTickets;
    // Whether the next chunk has table work (a running ramp, a new ramp list, meta controls):
    // raised inside the lock by every change, lowered by a chunk that leaves none, so a quiet
    // chunk does not touch the lock.
    std::atomic<bool> chunkWork{true};
    void markChunkWork() { chunkWork.store(true, std::memory_order_release); }
    // Lock-free counters for readers on other threads (see getValueChangeCount, getBlockCount).
    std::atomic<std::uint32_t> valueChanges{0};
    std::atomic<std::uint32_t> blocksFinished{0};
    void noteValueChange() { valueChanges.fetch_add(1, std::memory_order_release); }

    // Counts.
    std::int32_t metaCount = 0, targetsPerMeta = 0, matrixCount = 0;
    std::int32_t count = 0, smoothedCount = 0, learnableCountM = 0, sourceCount = 0, selectableCount = 0;
    std::int32_t publishedCount = 0, firstAfterMeta = 0;
    std::int32_t categoryDefault[16] = {};
    std::int32_t flaggedDefault = 0, selectableDefault = 0;
    std::vector<std::int32_t> category14Sources;

    // The table.
    std::unique_ptr<ParameterInfo[]> infos;
    std::unique_ptr<std::uint8_t[]> block;
    ParameterTable* table = nullptr;
    std::int32_t* sourceOffsets = nullptr;
    std::int32_t* sourceSizes = nullptr;
    std::int32_t* selectableSources = nullptr;
    std::vector<AM_AudioObject*> modules; // by module index
    std::vector<ModulationSourceName> sourceNames, selectableNames;
    struct NameSlotRow {
        AM_NameSlot text = {};
    };
    std::vector<NameSlotRow> sourceNameSlots, selectableNameSlots; // the names as 32-byte value names

    // Setting state.
    std::uint8_t loading = 0;
    // Raised by a preset load on a host thread while the audio thread's sets read them.
    std::atomic<std::int32_t> loadNesting{-1};
    std::atomic<bool> presetLoading{false};
    AM_StateLoadGate stateLoadGate;
    std::int32_t stateInfoLevel = 0;
    std::uint8_t readerOption = 0;
    bool message41Flag = false, message106Flag = false;
    std::int32_t usage[65] = {};
    // Per source, the active selectors that name it, counted apart from the permanent marks in
    // usage (255), so the process context can tell the two apart (modSelectedWords).
    std::int32_t selections[65] = {};
    void storeSelectedWords();
    // The walk of recomputeModUsage; selectionsOnly recounts the selections alone and leaves the
    // usage counters and words as they are.
    void rebuildModUsage(bool resetUnused, bool selectionsOnly);
    std::int32_t program = 0;
    std::vector<std::uint8_t> stateBuffer;

    // Meters.
    std::vector<std::int32_t> meterIds;
    std::vector<float> meterLast;
    std::int32_t meterInterval = 0, meterAccumulator = 0;
    AM_ParameterChangeListener* changeListener = nullptr;

    // Core parameter variables.
    ParameterInfo scratch;
    std::vector<float> metaValues;
    std::vector<MatrixSlot> matrix;
    std::int32_t selectedModule = 0, presetFormat = 0, presetCompression = 0, presetNamed = 0,
                 presetProject = 0;
    std::int32_t guiScale = 0, channelLayout = 0, surroundOptions = 0, page = 0, midiLearn = 0, midiType = 0;
    std::int32_t midiCommand[2] = {};
    std::int32_t pagesOn = 0, guiOpens = 0, doNotSaveInstance = 0, controlA = 2, controlB = 11;
    std::uint8_t coreN[64] = {};
    float ledColour = 0.0f, cpuLoad = 0.0f, outdated = 0.0f;
    float ownMeters[6] = {};
    char presetFolder[256] = {}, presetFile[64] = {}, guiFile[64] = {}, displayFolder[256] = {};
    char midiA[256] = {}, midiP[128] = {};
    std::vector<char> metaText[AM_Core::kMetaTextCount]; // author, description, usage, categories, features,
                                                         // character, bank
    AM_NameSlot apiName = {}, archName = {}, branchName = {}, commitHash = {};
    std::int32_t complexQueue[kComplexQueueSize] = {};
    std::atomic<std::int32_t> complexQueued{0}; // entries of complexQueue that are not 0
    std::int32_t presetRevision = AM_Core::kPresetRevision;
    bool projectNoticeSent = false;
    std::uint8_t levels[16] = {};
    std::int32_t updCplxOut = 0;
    AM_PresetTextHandler* presetText = nullptr;

    // Scripts: the keyword manager (owned) and the caches of findModule and findParameter.
    KeyWordMan* keyWords = nullptr;
    std::int32_t moduleCache = 0, moduleNameCache = 0, parameterCache = 0, currentModule = -1;
};
