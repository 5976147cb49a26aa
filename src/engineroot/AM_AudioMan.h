// The engine root of one plug-in instance.
//
// How the parts fit. A format adapter constructs the engine (the product's subclass), sets the
// plug-in id, the host's name and the plug-in API, optionally a standalone host, and calls
// engage. Engaging builds the module tree under the main circuit "main: Main Output" (the
// parameter manager "PCore" with the InterCom "iCom" and, for a standalone host, "StdAlne"
// below it, then the product's modules), numbers it with broadcasts, sizes and carves the one
// processing block every module shares, collects the parameter table, loads the preferences and
// starts the 50 ms idle timer. From then on the adapter feeds blocks, MIDI, parameter changes,
// state and messages; the editor talks to the engine through the InterCom's parameters.
//
// Files: AM_AudioMan.cpp (life cycle, engage, idle, owned objects), AM_AudioManMessages.cpp
// (framework messages, InterCom commands, audio preferences), AM_AudioManParams.cpp (parameter
// access, lookups and editing), AM_AudioManBlock.cpp (the block entries, MIDI inputs and what the
// block processing asks of the engine). The block processing itself (AM_BlockProcessor: the
// latency paths, the MIDI queue, the renderer, meters and preset fade) lives in files of its own.
//
// Threads. Construction, engage, idle ticks, destruction and the editing operations run on the
// host's main thread; parameter access comes from host and editor threads; the block processing
// and the event chains run on the audio thread.
#pragma once

#include "engine/AM_BlockProcessing.h"
#include "engine/AM_FFT.h"
#include "engine/AM_IEditorEngine.h"
#include "engine/AM_IEngineRoot.h"
#include "engine/AM_IModuleDirectory.h"
#include "engine/AM_InterCom.h"
#include "foundation/AM_Object.h"
#include "foundation/AM_ProductRecord.h"
#include "params/AM_EventChains.h"
#include "params/AM_IParameterProvider.h"
#include "params/AM_ParaManEngine.h"
#include "params/AM_RandomState.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class AM_CircuitObject;
class AudioPrefEnum;
class AM_MainLoopCircuit;
class AM_ObjectHost;
class AM_ParaMan;
class AM_ParaManPresetText;
class AM_PreferencesAudio;
class MidiAssignMap;
struct MidiAssignment;
struct MidiAssignPage;
class AM_StopWatch;
struct AM_CircuitContext;
struct sampleDelay;
struct AM_ControllerLayoutPage;
struct AM_InstanceRec;
struct AM_MidiProgram;

// The product record: names, channel layout, latency and version the adapters read.
struct ProcessDescription : AM_ProductRecord {
    char pluginName[32] = "AM_Plugin";
    std::int32_t inputCount = 1;
    std::int32_t channelRenderMode = 1;
    std::int32_t outputCount = 2;
    std::int32_t latency = 16; // reported to the host, samples
    std::int32_t version = 0;  // major bits 16-23, minor 8-15, patch 0-7
    ProcessDescription() {
        maker = "tavr";
        component = "AM_PluginComponent";
        product = "AM_Plugin";
    }
};

// The regions of the processing block beyond the context (carved at engage, zeroed).
struct AM_ProcessBlockRegions {
    float* sourceValues = nullptr;          // 16 per modulation-source buffer
    float* carry = nullptr;                 // 192 per output channel: output, input, side chain (64 each)
    float* work = nullptr;                  // 64 per output and internal channel
    float* work2 = nullptr;                 // 256 per output channel
    float* slotValues = nullptr;            // 16 per matrix slot
    std::int32_t* circuitModules = nullptr; // per circuit
    std::int32_t* applyCounts = nullptr;    // per circuit
    std::int32_t* applyLists = nullptr;     // matrix slots per circuit
    std::int32_t* restoreCounts = nullptr;  // per circuit
    std::int32_t* restoreLists = nullptr;   // matrix slots per circuit
    float* lastSourceValues = nullptr;      // per modulation-source buffer
    char* moduleState = nullptr;            // shared module state, then the per-voice state
};

class AM_AudioMan : public AM_Object,
                    public AM_MidiEventChain,
                    public AM_GateEventChain,
                    public AM_IParameterProvider,
                    public AM_ParaManEngine,
                    public AM_IModuleDirectory,
                    public AM_InterComHost,
                    public AM_FFT,
                    public AM_BlockHost,
                    public AM_MidiInputHandler,
                    public AM_IEngineRoot,
                    public AM_IEditorEngine {
public:
    // (kind, value, user data, value): kinds 0 page, 1 parameter, 2 program or preset, 3 latency, 8 control.
    using HostCallback = void (*)(std::int32_t kind, std::int32_t value, void* userData, std::int32_t value2);
    using IdleCallback = void (*)(void* userData);

    static constexpr std::int32_t kOwnedObjects = 16;
    static constexpr std::int32_t kSampleDelays = 16;
    static constexpr std::int32_t kAudioPreferences = 32;
    static constexpr std::int32_t kBaseLatency = 16; // frames added while "BaseLatencyBuffer16" is on
    static constexpr std::uint32_t kIdleIntervalMs = 50;
    static constexpr std::int32_t kTicksPerSecond = 20;
    static constexpr std::int64_t kWatchdogNanoseconds = 2'000'000'000;
    static constexpr std::int32_t kMaxNameText = 127;
    static constexpr std::int32_t kRingSlots = 64, kRingSlotSize = 512;

    enum State : std::int32_t { kConstructed = 0, kEngaging = 1, kEngaged = 2 };
    // latencyReportMode bits: when idleHook runs.
    enum LatencyReport : std::uint32_t {
        kEveryTick = 1,
        kEverySecond = 2,
        kInReset = 4,
        kAfterReset = 8,
        kAfterTransport = 16
    };

    // host: the object host to register with; nullptr: the engine creates its own "AudioHost".
    AM_AudioMan(AM_ObjectHost* host, std::int32_t internalChannels);
    ~AM_AudioMan() override;
    AM_AudioMan(const AM_AudioMan&) = delete;
    AM_AudioMan& operator=(const AM_AudioMan&) = delete;

    // ---- AM_Object ----
    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override;
    const char* getName() const override { return "AudioMan"; }

    // ---- life cycle (main thread) ----
    virtual void beforeDelete();
    virtual void setPluginId(std::int32_t id);
    virtual std::int32_t getPluginId() const { return pluginId; }
    // The controller pages offered to a kind of host (5 NKS, 0xBABE CLAP quick controls), with
    // controllersPerPage slots each. This product offers none: pages stays as it is.
    virtual void getControllerLayout(std::int32_t /*kind*/, std::int32_t /*controllersPerPage*/,
                                     std::vector<AM_ControllerLayoutPage>& /*pages*/) {}
    virtual void setHostName(const char* name);
    const char* getHostName() override { return hostName; }
    virtual void setPluginApi(const char* name);
    virtual const char* getPluginApi() const { return pluginApi; }
    virtual void setStandAloneHost(void* host) { standAloneHost = host; }
    virtual void setMetaConfiguration(std::int32_t metaControls, std::int32_t targetsPerMeta);
    void addModule(AM_AudioObject* module) override;
    virtual void engage();
    virtual void createModules();
    virtual void adjustParameters() {}
    virtual void initState() {}
    virtual void loadPreferences();
    std::int32_t getState() const { return state.load(std::memory_order_acquire); }
    bool isShuttingDown() const { return shuttingDown; }

    // ---- host and idle callbacks ----
    virtual void setHostCallback(HostCallback function, void* userData);
    virtual void setIdleCallback(IdleCallback function, void* userData);
    // Calls the host callback only while engaged. Any thread.
    void callHostCallback(std::int32_t kind, std::int32_t value) override;
    // One idle tick; also run by the CLAP adapter from the host's main-thread callback.
    virtual void idle();
    virtual void idleTick(double /*milliseconds*/) {}
    void idleHook() override;
    static void timerProc(void* window, std::uint32_t message, std::uintptr_t id, std::uint32_t time);
    std::uintptr_t getTimerId() const { return timerId; }
    // Latency of the modules, samples; reports it (+16 with the base latency on) when it changed.
    virtual void setLatency(std::int32_t samples);
    std::uint32_t latencyReportMode = kEveryTick;
    std::atomic<bool> resetPending{false};     // set by reset
    std::atomic<bool> transportPending{false}; // set by the adapters when transport information arrived

    // ---- identity and records ----
    virtual ProcessDescription& getPluginInfo() { return description; }
    AM_ProcessContext* getProcessContext() override;
    AM_CircuitContext* getCircuitContext() { return context; }
    const AM_ProcessBlockRegions& getBlockRegions() const { return regions; }
    std::int64_t getProcessBlockSize() const { return blockSize; }
    virtual AM_InstanceRec* getInstanceRec();
    virtual std::int32_t getInstanceCount();
    AM_AudioObject* getMainCircuit() override;
    AM_MainLoopCircuit* getMainLoopCircuit() const override { return mainCircuit; }
    AM_ParaMan* getParameterManager() const override { return paraMan; }
    virtual void setParameterInterface(AM_ParaMan* manager) { parameterInterface = manager; }
    AM_InterComObject* getInterCom() const { return interCom; }
    AM_StopWatch* getStopWatch() const { return stopWatch; }
    AM_ObjectHost* getOwnHost() const { return ownHost; }
    std::int32_t getModulationOutputCount() const { return modulationOutputs; }
    std::int32_t getModulationBufferCount() const { return modulationBuffers; }
    std::int32_t getCircuitCount() const { return circuits; }
    std::int32_t getModuleCount() const { return moduleCount; }
    AM_AudioObject* getModuleByIndex(std::int32_t moduleIndex) const;
    virtual void renderModeChanged(std::int32_t mode);
    virtual std::int32_t getRenderMode() const { return renderMode; }
    virtual void requestModulationRebuild() {
        modulationRebuildPending.store(true, std::memory_order_release);
    }
    // The voice circuit's note counter, kept by the MIDI input; nullptr: notes are not counted.
    void setNoteCounter(AM_NoteCounter* counter) override { block.midiInput.setNoteCounter(counter); }
    AM_NoteCounter* getNoteCounter() const override { return block.midiInput.getNoteCounter(); }
    AM_RandomState& getRandomState() override { return random; }

    // ---- owned objects ----
    // The index of the entry it took, -1 (logged, object not taken) when all 16 are in use.
    virtual std::int32_t addOwnedObject(AM_Object* object);
    virtual AM_Object* findOwnedObject(const char* name);

    // ---- framework messages, InterCom, audio preferences (AM_AudioManMessages.cpp) ----
    virtual void messageToInterCom(const char* addressees, const char* subject, const char* body);
    virtual void setPreference(const char* name, const char* value);
    virtual void applyAudioPreference(std::int32_t number, std::int32_t value);
    virtual std::int32_t getAudioPreference(std::int32_t number) const;
    virtual const AudioPrefEnum* findAudioPreference(const char* name);
    AM_PreferencesAudio* getSharedPreferences() override;

    // ---- AM_IParameterProvider (AM_AudioManParams.cpp) ----
    const ParameterInfo* getParameterInfo(std::int32_t index, bool published) override;
    std::int32_t getNumParameters(bool published) override;
    std::int32_t getNumParametersDefault() override;
    std::int32_t getNumModules() override;
    const AM_ModuleInfo* findModuleInfo(const char* name) override;
    const AM_ModuleInfo* getModuleInfo(std::int32_t moduleIndex) override;
    bool hasBypassParameter() override { return bypassParameter != nullptr; }
    float getParameterValue(std::int32_t index, bool published) override;
    void setParameterValue(std::int32_t index, float value, bool published) override;

    // ---- parameter editing (during adjustParameters) ----
    virtual void makeParameterPresetOnly(const char* module, const char* parameter);
    virtual void hideParameter(const char* module, const char* parameter);
    virtual void hideParameterFromHostModulation(const char* module, const char* parameter);
    virtual void hideParameterFromMIDILearn(const char* module, const char* parameter);
    virtual void makeParameterInternal(const char* module, const char* parameter, bool keepMidiLearn);
    virtual void makeParameterInternal(const char* module, const char* parameter);
    virtual void hideModuleParameters(const char* module);
    virtual void setParameterRevision(const char* module, const char* parameter, std::uint32_t revision);
    virtual void setParameterRange(const char* module, const char* parameter, float minimum, float maximum,
                                   float defaultValue);
    virtual void makeAutomatable(const char* module, const char* parameter, std::uint32_t revision);
    virtual void setDefaultModulation(const char* module, const char* parameter, const char* source);
    virtual void increaseMaxValue(const char* module, const char* parameter, std::int32_t amount);
    virtual void setParameterDefault(const char* module, const char* parameter, float value);
    virtual void setParameterDefault(AM_AudioObject* module, const char* parameter, float value);
    virtual void setParameterMaximum(const char* module, const char* parameter, float value);
    virtual void markHostModulation();

    // ---- parameter access ----
    virtual void setParameterNormalized(std::int32_t index, float normalized, bool published);
    virtual const char* getParameterValueText(std::int32_t index, bool published);
    virtual const void* getParameterValueComplex(std::int32_t index, bool published);
    void setParameterValueComplex(std::int32_t index, const void* data, std::int32_t length) override;
    virtual std::int32_t getParameterValueNames(std::int32_t index, const AM_NameSlot*& names,
                                                bool published);
    virtual float getValueForValueString(std::int32_t index, const char* text, bool published);
    virtual std::int32_t getPublishedIndex(std::int32_t internalIndex);
    std::int32_t getInternalIndex(std::int32_t publishedIndex) override;
    virtual void importStateInfo();
    // Per-note modulation from the host (channel and key -1: any; offset: frames into the block).
    // The framework has no modulators: nothing happens.
    virtual void modulateParameter(std::int32_t /*parameter*/, float /*value*/, float /*unused*/,
                                   std::int16_t /*channel*/, std::int16_t /*key*/,
                                   std::int32_t /*sampleOffset*/) {}
    std::int32_t getLastHostParameter() const { return lastHostParameter.load(std::memory_order_relaxed); }

    // ---- lookups ----
    virtual std::int32_t findParameterIndex(std::int32_t moduleIndex, std::int32_t parameterIndex);
    ParameterInfo* findParameterByName(const char* name) override;
    virtual ParameterInfo* findParameter(const char* module, const char* parameter);
    virtual ParameterInfo* findParameter(std::int32_t moduleIndex, const char* parameter);
    virtual std::int32_t getParameter(const char* module, const char* parameter);
    virtual std::int32_t findModuleId(const char* module);
    std::int32_t findModSource(const char* name) override;
    virtual const char* getModuleName(std::int32_t moduleIndex);
    AM_AudioObject* findModule(const char* name) override;
    virtual AM_AudioObject* getModuleByRecord(std::int32_t record);
    AM_IParameterProvider* getParameterProvider() override { return this; }

    // ---- AM_AudioObjectOwner / AM_ParaManEngine ----
    std::int32_t findParameterId(const AM_AudioObject* module, std::int32_t localIndex) override;
    std::int32_t getModulationSourceCount() override { return modulationOutputs; }
    bool hasModSources() override { return description.hasModSources; }
    std::int32_t getOutputCount() override { return description.outputCount; }
    const char* getPluginApiName() override { return pluginApi; }
    const char* getProductName() override { return description.product.c_str(); }
    const AM_ProductNames* getProductRecord() override { return &description; }
    std::uint32_t getPluginVersion() override { return static_cast<std::uint32_t>(description.version); }
    void adjustParameters(ParameterInfo* infos, std::int32_t count) override;
    bool getPreferenceValue(const char* key, float& value) override;

    // ---- AM_IModuleDirectory ----
    bool getModuleInfo(std::int32_t moduleIndex, AM_ModuleRow& out) override;
    bool findModuleInfo(const char* shortName, AM_ModuleRow& out) override;
    void recomputeModUsage(bool resetUnused) override;

    // ---- block processing (AM_AudioManBlock.cpp): audio thread, one call at a time, after engage ----
    // The adapter fills the host block (and the context's time base), then calls process.
    AM_HostBlock& getHostBlock() { return block.io; }
    virtual void reset();
    virtual void processMultiChannel();
    virtual void process();
    virtual void processMultiOut();
    virtual void processChunks16();
    // At the end of an adapter's block: the parameter sets made after its last chunk (or in a block
    // that rendered none) are applied now, so the host reads back what it set. A block's start
    // applies those made before it.
    void applyWaitingParameterSets();
    // The host's activation (true) and deactivation (false), on a thread that runs no block at the
    // same time: while active the audio thread alone writes the parameter table, and the sets of
    // other threads wait for its next block (they read back at once).
    void setProcessingActive(bool active);
    virtual void measureLevels(int which, int channels, int frames);
    virtual void rebuildModulationTables();
    void presetFade();
    bool isResetting() const override { return block.resetting; }
    AM_MultiChannelRenderer& getRenderer() { return block.renderer; }
    // Set by the state loader around a state (any thread): the fade's gain and stage.
    AM_PresetFade& getPresetFade() { return block.fade; }
    // Set by the VST3 adapter while the host bypasses a product without a bypass parameter.
    void setHostBypassed(bool bypassed) { hostBypassed.store(bypassed, std::memory_order_relaxed); }
    const AM_BlockProcessor& getBlockProcessor() const { return block; }

    // ---- the bypass path (AM_AudioManBypass.cpp), for hosts that bypass without a parameter ----
    // Main thread, before the first block: count rings (at most kSampleDelays) of length frames,
    // replacing any earlier ones; false (logged) when a ring could not be made.
    virtual bool createSampleDelays(std::int32_t count, std::int32_t length);
    const sampleDelay* getSampleDelay(std::int32_t channel) const;
    // Audio thread, in place of process while bypassed: each output channel that has an input
    // becomes that input delayed by the reported latency; the engine does not render.
    virtual void delayOutputs();
    // Audio thread, before process otherwise: keeps the rings filled with the latest input, so a
    // switch to bypass continues the stream without a gap.
    virtual void feedInputDelays();

    // ---- MIDI inputs (any thread) ----
    void receiveMidiEvent(std::int32_t type, std::int32_t id, float field1, float field2,
                          std::int32_t timestamp) override;
    // One raw MIDI message of length bytes; the bytes used (3, 2) or 0.
    virtual std::int32_t receiveMidiBytes(const std::uint8_t* bytes, std::int32_t length,
                                          std::int32_t timestamp);
    virtual bool queueMidiEvent(const AM_MidiEvent& event) { return block.midiQueue.queueMidiEvent(event); }
    virtual void setMidiDispatchListener(AM_MidiDispatchListener* listener) {
        block.midiInput.setDispatchListener(listener);
    }
    // Audio thread, right after process: events delivered while on belong to the block just
    // rendered, past its end, timed in frames from where the next block's rendering starts.
    void setMidiLateDelivery(bool on) { block.midiInput.setLateDelivery(on); }

    // ---- AM_BlockHost, AM_MidiInputHandler and the meters of "PCore" (AM_AudioManBlock.cpp) ----
    void runIdleOnce() override { idle(); }
    bool isBaseLatencyOn() override { return getAudioPreference(1) != 0; }
    void turnBaseLatencyOn() override;
    void pollMeters(std::int32_t frames) override;
    void setCpuLoad(float load) override;
    AM_StopWatch* getStopWatch() override { return stopWatch; }
    void setResetPending() override { resetPending.store(true); }
    std::int32_t getChannelLayout() override { return channelLayoutValue ? *channelLayoutValue : 0; }
    std::int32_t getSurroundOption() override { return surroundOptionValue ? *surroundOptionValue : 0; }
    void setLayoutClass(std::int32_t layoutClass) override { channelMeter = static_cast<float>(layoutClass); }
    float* getParameterValueAddress(std::int32_t id) override;
    const ParameterInfo* getParameterRecord(std::int32_t id) override;
    void setParameterNow(std::int32_t id, float value) override;
    float* getMeterVariable(Meter meter) override;
    float getLevelMeter(std::int32_t index) override { return block.meters.meterValue(index); }

    bool keepChannelLayout = true; // cleared for "Bitwig Studio"

    // ---- state, presets and MIDI programs (AM_AudioManState.cpp) ----
    // State calls of one engine run one at a time, whichever host threads make them.
    // The state text (hostFlag 1: host state); prefix: a first line ("#pgm=..."), may be null. The
    // text stays valid until the next state call of this engine. Throws std::runtime_error before
    // engage ("ParameterInterface was NULL. Cannot get state info.").
    const char* getStateInfo(std::int32_t* length, std::int32_t hostFlag, const char* prefix) override;
    // getStateInfo sealed with its checksum, for a host to store: a damaged copy is refused when it
    // comes back (AM_HostStateCheck). Same lifetime and throws as getStateInfo.
    const char* getHostStateInfo(std::int32_t* length, std::int32_t hostFlag, const char* prefix);
    // The two-step form: prepare returns the length, fetch the text prepared (nullptr when none).
    virtual std::int32_t prepareStateInfo(const char* prefix);
    virtual const char* fetchStateInfo(std::int32_t* length);
    // Applies a state text behind the preset fade; readerFlag: 0 preset, 1 project recall, 2 one module.
    bool setStateInfo(const char* text, std::int32_t length, std::int32_t readerFlag) override;
    // The same without a copy (a host stream's bytes): text is read in place and left changed.
    bool setStateInfoInPlace(std::string& text, std::int32_t readerFlag);
    // Loads a preset file by its extension (".vkp", ".fxp", ".nksf", ".nksfx"); false when nothing applied.
    virtual bool loadPreset(const std::filesystem::path& path);
    virtual void getPresetName(char* buffer, std::int32_t length);
    virtual void setPresetName(const char* text);
    virtual void getPresetFolder(char* buffer, std::int32_t length);
    virtual void saveMidiAssignments();
    virtual void createMidiPrograms();
    virtual void createMidiBank(const std::vector<std::filesystem::path>& files, std::int32_t bank,
                                std::vector<AM_MidiProgram>& programs);
    // Applies program of the current bank; outName (64 bytes) gets its name. On the audio thread
    // the change is queued for the idle work and answered true when it exists.
    virtual bool setMidiProgram(std::int32_t program, char* outName);
    bool setMidiProgram(std::int32_t program) override { return setMidiProgram(program, nullptr); }
    std::int32_t getMidiBank() const { return midiBankSelect.load(std::memory_order_relaxed); }
    // The programs of the current bank: how many, and the one with that number (nullptr when none).
    std::int32_t getMidiProgramCount() const;
    const AM_MidiProgram* findMidiProgram(std::int32_t program) const;
    AM_ParaManPresetText* getPresetText() const { return presetText.get(); }

    // ---- MIDI controllers and MIDI learn (AM_AudioManMidi.cpp) ----
    virtual void setPage(std::int32_t page);
    std::int32_t getPage() const { return currentPage.load(std::memory_order_relaxed); }
    virtual std::int32_t setMidiLearnParameter(std::int32_t index);
    virtual void removeMidiAssignment(std::int32_t parameter);
    virtual void addMidiLearnParameter(std::int32_t index);
    virtual void clearMidiAssignments();
    virtual void clearMidiLearnParameters() { setMidiLearnParameter(-1); }
    // A copy of the page record (false when there is none; logged).
    virtual bool getMidiPage(std::int32_t page, MidiAssignPage& out);
    void handleMidiController(std::int32_t channel, std::int32_t controller, std::int32_t value,
                              std::int32_t timestamp) override;
    void midiLearnCommand(std::int32_t command, std::int32_t argument) override;
    // The shared assignment map of the product (created on first use); nullptr without preferences.
    MidiAssignMap* getMidiAssignMap();
    std::int32_t getMidiLearnTargetCount() const {
        return midiLearnTargetCount.load(std::memory_order_acquire);
    }
    std::int32_t getLastTouchedParameter() const { return lastTouchedParameter; }
    // Runs the MIDI work the audio thread queued (learns, 14-bit upgrades, program changes).
    void runQueuedMidiWork();

    // ---- the host's thread pool (set by an adapter whose host offers one, before the modules
    // are built) ----
    // Asks the host to run taskCount tasks, each through runClusterTask; true when it ran all.
    using ThreadPoolRequest = bool (*)(void* host, std::uint32_t taskCount);
    // The voice circuit's task: renders the task-index-th handed-out cluster.
    void setThreadPoolRequest(ThreadPoolRequest request, void* host) {
        threadPoolRequest = request;
        threadPoolHost = host;
    }
    bool hasThreadPoolRequest() const override { return threadPoolRequest != nullptr; }
    bool requestThreadPool(std::uint32_t taskCount) override {
        return threadPoolRequest != nullptr && threadPoolRequest(threadPoolHost, taskCount);
    }
    void setClusterTask(ClusterTask task, void* target) override {
        clusterTask = task;
        clusterTaskTarget = target;
    }
    bool hasClusterTask(const void* target) const override {
        return clusterTask != nullptr && clusterTaskTarget == target;
    }
    // Any thread of the host's pool, while requestThreadPool runs.
    void runClusterTask(std::uint32_t taskIndex) {
        if (clusterTask != nullptr) clusterTask(clusterTaskTarget, taskIndex);
    }

protected:
    // ---- block processing: the processor holds the audio thread's state; these flags come from
    // other threads and are handed to it at the start of every entry. ----
    std::atomic<bool> modulationRebuildPending{false};
    std::atomic<bool> hostBypassed{false};
    std::int32_t renderMode = -1;
    AM_BlockProcessor block{*this};

    ProcessDescription description;
    std::int32_t internalChannels = 0;
    std::int32_t pluginId = -1;
    bool countedInRecord = false; // this engine is counted in its id's instance record
    char hostName[kMaxNameText + 1] = "unknown";
    char pluginApi[kMaxNameText + 1] = "unknown";
    void* standAloneHost = nullptr;
    std::int32_t metaControls = 0, targetsPerMeta = 0, matrixSlots = 0;

    std::int32_t audioPreferences[kAudioPreferences] = {};
    std::int32_t page = -1;
    const ParameterInfo* bypassParameter = nullptr;

    // State, presets and programs.
    std::recursive_mutex stateMutex; // one state call at a time
    std::atomic<bool> stateLoading{false};
    std::unique_ptr<AM_ParaManPresetText> presetText;
    char* stateCache = nullptr; // tracked
    std::int32_t stateCacheLength = 0;
    std::int32_t stateCachePhase = 0; // 0 empty or fetched, 1 prepared
    std::string stateText;            // what getStateInfo answered last
    std::atomic<std::int32_t> midiBankSelect{0};

    // MIDI learn (see AM_AudioManMidi.cpp).
    static constexpr std::int32_t kLearnTargets = 8;
    std::atomic<std::int32_t> midiLearnTargets[kLearnTargets];
    std::atomic<std::int32_t> midiLearnTargetCount{0};
    float lastMidiLearnTime = -1.0f;
    std::int32_t lastTouchedParameter = 0;
    std::atomic<std::int32_t> currentPage{-1};

private:
    struct QueuedMidiWork;
    void applyAssignments(std::int32_t channel, std::int32_t controller, std::int32_t value);
    // Audio thread: hands a controller message to the idle work, in order, without a lock.
    void queueController(std::int32_t channel, std::int32_t controller, std::int32_t value);
    // Idle work, after the queue: the newest values of controllers the full queue could not take.
    void applyOverflowedControllers();
    void learnController(std::int32_t channel, std::int32_t controller, std::int32_t learnMode,
                         std::int32_t learnType, double now, std::int32_t target);
    void checkFourteenBit(std::int32_t channel, std::int32_t controller, double now);
    double renderedSeconds() const;
    void setParameterAndNotify(std::int32_t id, float value);
    bool applyMidiProgram(std::int32_t bank, std::int32_t program);
    void addFactoryPrograms(std::vector<AM_MidiProgram>& programs);
    void applyProgramFile(const AM_MidiProgram& program);
    void setProgramFolder(const std::string& folder);
    std::unique_ptr<QueuedMidiWork> midiWork;
    MidiAssignment* lastMidiLearnAssignment = nullptr; // owned copy
    std::int32_t lastLearnChannel = -1, lastLearnController = -1;

    void releaseSampleDelays();
    void carveProcessBlock();
    void attachBlockProcessing();
    void prepareBlock();
    // Around every block entry: false while a state loads (the block was skipped, leave nothing).
    bool enterBlock();
    void leaveBlock();
    void checkModuleTree();
    void checkModule(AM_AudioObject* module);
    void removeTimer();
    // Lowers the live count of this engine's record; the last instance clears its lists.
    void releaseInstanceRec();
    bool nameMatches(const AM_ModuleInfo& info, const char* name) const;

    std::atomic<std::int32_t> state{kConstructed};
    bool shuttingDown = false;
    AM_ObjectHost* ownHost = nullptr;
    AM_MainLoopCircuit* mainCircuit = nullptr; // owns the module tree
    AM_ParaMan* paraMan = nullptr;
    AM_ParaMan* parameterInterface = nullptr;
    AM_InterComObject* interCom = nullptr;
    AM_StopWatch* stopWatch = nullptr;

    void* rawBlock = nullptr;             // tracked
    AM_CircuitContext* context = nullptr; // at the start of rawBlock
    std::int64_t blockSize = 0;
    AM_ProcessBlockRegions regions;
    AM_AudioObject** moduleTable = nullptr; // tracked, by module index
    std::int32_t moduleCount = 0;
    std::vector<AM_ModuleRow> moduleRows;
    std::vector<AM_ModuleInfo> moduleInfos;
    std::int32_t moduleRowCount = 0; // audio objects counted by message 25
    std::int32_t modulationBuffers = 0, modulationOutputs = 0, circuits = 0;

    std::uintptr_t timerId = 0;
    // idle() runs on the timer's thread, the adapter's main-thread callback and once on the first
    // block of an offline render: the claim keeps two of them from running at once (the audio
    // thread only exchanges it), the mutex orders the host threads among themselves.
    void idleWork();
    std::recursive_mutex idleMutex;
    std::atomic<bool> idleClaimed{false};
    std::int32_t idleDepth = 0; // host threads' calls in the idle work (guarded by idleMutex)
    std::int64_t lastTickTicks = 0;
    std::int32_t tickCountdown = kTicksPerSecond;
    std::atomic<bool> latencyChanged{false};
    std::int32_t lastModuleLatency = 0;
    std::int32_t modulesLatency = 0;
    HostCallback hostCallback = nullptr;
    void* hostCallbackData = nullptr;
    IdleCallback idleCallback = nullptr;
    void* idleCallbackData = nullptr;

    AM_Object* ownedObjects[kOwnedObjects] = {};
    sampleDelay* sampleDelays[kSampleDelays] = {}; // owned
    AM_RandomState random;
    const std::int32_t* channelLayoutValue = nullptr;  // "ChLay"
    const std::int32_t* surroundOptionValue = nullptr; // "SurrO"
    float channelMeter = 0.0f;                         // "ChanMet"
    std::atomic<std::int32_t> lastHostParameter{-1};
    ThreadPoolRequest threadPoolRequest = nullptr;
    void* threadPoolHost = nullptr;
    ClusterTask clusterTask = nullptr;
    void* clusterTaskTarget = nullptr;
};
