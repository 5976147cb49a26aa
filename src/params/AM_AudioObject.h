// The module base class: every audio module of the engine derives from AM_AudioObject.
//
// How the parts fit. Modules form a tree (AM_Tree): a circuit's children are the modules it runs.
// Almost every walk over the tree visits a module, then its first child's subtree, then its next
// sibling's subtree (depth first, pre-order), so a call on the first child of a chain covers the
// whole chain and everything below it.
//
// At engage, on one thread, the engine root
//   1. adds the modules (add), then numbers them with broadcasts under mask 0x2: modulation-output
//      buffers (12), modulation outputs (11), circuits (26);
//   2. sizes the state with computeSharedMemory / computeVoiceMemory on the tree and hands out one
//      zeroed block with assignMemory, which replicates per-voice state for circuits with several
//      voices and ends with prepare on every module;
//   3. numbers module indices (14), fills the module table (15), links the MIDI and gate event
//      chains, writes the module rows (10) and the circuit map (27);
//   4. lets the parameter manager collect the parameters over the subtree (countParameters,
//      copyParameterInfo, getParameterPointerRecursive) and set parameterOffset;
//   5. calls updateVoicesAll and resetAll.
// Afterwards the audio thread runs the process routines, resets and event chains; parameter
// access may come from GUI and host threads. The base class takes no lock.
#pragma once

#include "foundation/AM_NameSlot.h"
#include "foundation/AM_Tree.h"
#include "params/AM_EventChains.h"
#include "params/AM_RestRun.h"
#include "params/AM_RunRecord.h"

#include <atomic>
#include <cstdint>
#include <vector>

class AM_AudioObjectOwner;
struct AM_ProcessContext;
struct ParameterInfo;
struct AM_ScriptMethod;

// One part of a script's dotted name: at most 31 characters and a zero.
using AM_ScriptNamePart = char[32];

// Bits of a module's flag word (AM_Object::messageMask).
namespace AM_ModuleFlag {
constexpr std::uint32_t kAudioModule = 0x2; // set by every module: broadcasts with mask 0x2 reach it
constexpr std::uint32_t kCircuit = 0x4;     // runs its children itself
constexpr std::uint32_t kParameterManager = 0x8;
constexpr std::uint32_t kGroupReplicated = 0x10;  // may run once per channel group of its circuit
constexpr std::uint32_t kModulationSource = 0x20; // needed only while one of its outputs is used
constexpr std::uint32_t kSideChainInput = 0x40;
constexpr std::uint32_t kAudioProxy = 0x100;        // parameters live in an ancestor; inputs via the parent
constexpr std::uint32_t kMidiEvents = 0x20000;      // linked into the MIDI event chain
constexpr std::uint32_t kGateEvents = 0x40000;      // linked into the gate event chain
constexpr std::uint32_t kBypassable = 0x1000000;    // its circuit gives it an "Active" switch
constexpr std::uint32_t kAlwaysActive = 0x2000000;  // its outputs count as permanently used
constexpr std::uint32_t kGridCellFlag4 = 0x4000000; // copied into grid cell flag 0x4
constexpr std::uint32_t kGridCellFlag8 = 0x8000000; // absent: grid cell flag 0x8
constexpr std::uint32_t kWritesAllSources = 0x40000000;
} // namespace AM_ModuleFlag

// Framework message kinds that modules answer. Numbering messages carry an int32 counter in data
// that each receiver advances in turn.
namespace AM_ModuleMessage {
constexpr std::int32_t kInterCom = 8;        // calls receiveCommand with the sender's subject and body
constexpr std::int32_t kWriteModuleRow = 10; // data: AM_ModuleRow table
constexpr std::int32_t kNumberOutputs = 11;  // data: int32 counter (sources start at 1)
constexpr std::int32_t kNumberOutputBuffers = 12;
constexpr std::int32_t kCollectOutputInfo = 13; // data: ModulationSourceName list
constexpr std::int32_t kNumberModules = 14;
constexpr std::int32_t kFillModuleTable = 15; // data: AM_AudioObject* table
constexpr std::int32_t kAnnounce = 16;        // sent by a module after a change of an announce parameter
constexpr std::int32_t kNumberCircuits = 26;
constexpr std::int32_t kFillCircuitMap = 27; // data: int32 table, circuit index -> module index
constexpr std::int32_t kDataDiagnostics = 32;
} // namespace AM_ModuleMessage

// A module's row in the engine's module table (message 10).
struct AM_ModuleRow {
    char shortName[32] = {};
    char longName[24] = {}; // the text after ": ", cut to 23 characters
    std::int32_t moduleIndex = 0;
    std::int32_t voiceGroup = 0;
    std::uint8_t rowMark = 0; // 1: shortName holds alternative names ended by an empty one
};

// One modulation output in the parameter manager's list of sources.
struct ModulationSourceName {
    char name[24] = {};
    std::uint32_t flags = 0;
    std::int32_t valueCount = 0;
    std::uint8_t bipolar = 0; // 1: the output swings to -1 (modules set it in getOutputInfo)
};

// Memory shared between modules; the creator holds the first reference.
struct SharedMemoryRecord {
    void* data = nullptr; // owned
    std::int32_t size = 0;
    class AM_AudioObject* creator = nullptr;
    std::int32_t refCount = 0;
};

// An InterCom sender: the module that delivers message 8 exposes the message being delivered.
class AM_CommandSource {
public:
    virtual ~AM_CommandSource() = default;
    virtual const char* getCurrentSubject() const = 0;
    virtual const char* getCurrentBody() const = 0;
};

// An input record of the module's audio input list; the records belong to the circuit.
struct AM_InputRecord;

class AM_AudioObject : public AM_Tree, public AM_MidiEventChain, public AM_GateEventChain {
public:
    static constexpr int kNameField = 32;
    static constexpr int kShortNameMax = 7;
    // Usage bits keep 23 bits per word (the parameter manager shows them as floats in [1, 2)).
    static constexpr int kMaxModulationOutputs = 46;

    // The instance name is "short: long" ("PCore: Core"), cut to 31 characters; nullptr gives
    // "untitled". The module is in no tree and no host until add places it.
    AM_AudioObject(AM_AudioObjectOwner* owner, const char* instanceName);
    // Drops the shared-memory reference, then the tree deletes children and following siblings.
    ~AM_AudioObject() override;

    // ---- AM_Object / AM_Tree ----
    void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override;
    const char* getName() const override { return name; }
    // Places a module under this one (children must be AM_AudioObjects); logs a short-name conflict
    // anywhere in the tree and keeps both.
    void addChild(AM_Tree* node) override;
    void add(AM_AudioObject* module) { addChild(module); }

    // ---- sizes and state ----
    virtual void emptyHook() {}
    virtual std::int32_t getVoiceDataSize() = 0;  // bytes of per-voice state, one instance
    virtual std::int32_t getSharedDataSize() = 0; // bytes of shared state (most modules: the parameter block)
    virtual std::int32_t getActiveLatency();
    virtual bool copiesParametersPerChunk() { return true; }
    virtual void updateVoices() {}
    virtual void setRevision(std::int32_t revision);
    virtual std::int32_t getRevision() { return revision; }
    virtual void voicesReplicated() {}
    // The data of this module's shared record, created or grown (and then zeroed) on demand.
    virtual void* getSharedMemory(std::int32_t bytes);
    virtual void useSharedMemory(SharedMemoryRecord* record);
    virtual bool matchesShortName(const char* text);

    // ---- own parameters (local index 0..numParameters-1) ----
    virtual const ParameterInfo* getParameterInfo(std::int32_t /*index*/) { return nullptr; }
    // Value names of an enumerated parameter: entry v - minValue names value v. Returns the count.
    virtual std::int32_t getParameterValueNames(std::int32_t /*index*/, const AM_NameSlot*& names) {
        names = nullptr;
        return 0;
    }
    // The parameter's variable in the parameter block: int32 for kinds 0 and 5, float for kind 1.
    virtual void* getParameterPointer(std::int32_t /*index*/) { return nullptr; }
    virtual float getParameterValue(std::int32_t index);
    virtual void* getParameterData(std::int32_t /*index*/, std::int32_t* /*size*/) { return nullptr; }
    virtual void parameterChanged(std::int32_t& /*index*/, float& /*value*/, float& /*extra*/) {}
    virtual void setParameterComplex(std::int32_t& /*index*/, const void* /*data*/, std::int32_t /*length*/) {
    }
    virtual bool resetParameterToDefault(std::int32_t /*index*/) { return false; }
    // Through the engine's parameter interface, by global id parameterOffset + index.
    virtual void setParameterViaOwner(std::int32_t index, float value, bool notify);
    virtual float getParameterViaOwner(std::int32_t index);
    virtual AM_ScriptMethod* getMethod(const char* /*name*/) { return nullptr; }
    // Scripts on complex parameters: index is the local index, parts the dotted name split at its
    // dots (parts[0] the module, parts[1] the parameter), count how many parts it has. Each answers
    // whether the module took the request; the base takes none.
    virtual bool getComplexMember(std::int32_t /*index*/, const AM_ScriptNamePart* /*parts*/,
                                  std::int32_t /*count*/, float& /*out*/) {
        return false;
    }
    virtual bool setComplexMember(std::int32_t /*index*/, const AM_ScriptNamePart* /*parts*/,
                                  std::int32_t /*count*/, float /*value*/) {
        return false;
    }
    virtual bool callComplexMethod(std::int32_t /*index*/, const AM_ScriptNamePart* /*parts*/,
                                   std::int32_t /*count*/, const float* /*arguments*/,
                                   std::int32_t /*argumentCount*/) {
        return false;
    }
    virtual bool hookFalse1() { return false; }
    virtual bool hookFalse2() { return false; }
    virtual bool hookFalse3() { return false; }
    virtual std::int32_t getParameterOffset() { return parameterOffset; }

    // ---- processing (audio thread) ----
    virtual AM_ProcessRoutine getProcessRoutine(AM_ProcessContext& context);
    virtual void process(std::int32_t& /*chunkStart*/, std::int32_t& /*chunkLength*/,
                         AM_RunRecord& /*record*/, AM_ProcessContext& /*context*/) {}
    virtual bool needsPreRun() { return false; }
    // A block at rest, from its first chunk or after it: whether record's routine over the
    // block's chunks from there would do nothing but what restChunks does at once (the children
    // are asked in their order, before any rests). Asks and changes nothing.
    virtual bool restsThrough(const AM_RunRecord& /*record*/, const AM_RestRun& /*run*/,
                              const AM_ProcessContext& /*context*/) {
        return false;
    }
    // Leaves what the routine over those chunks would leave (only after restsThrough said so).
    virtual void restChunks(AM_RunRecord& /*record*/, const AM_RestRun& /*run*/,
                            AM_ProcessContext& /*context*/) {}
    virtual bool hasModulationOutputs() { return numOutputs > 0; }
    virtual void reset() {}

    // ---- modulation outputs ----
    virtual void getOutputInfo(std::int32_t output, ModulationSourceName& out);
    virtual std::int32_t getModSourceCount() { return 0; }
    virtual const AM_NameSlot* getModSourceNames() { return nullptr; }

    // ---- tree, groups and inputs ----
    virtual void setVoiceGroup(std::int32_t group, bool children, bool siblings);
    virtual std::int32_t getVoiceGroup() { return voiceGroup; }
    virtual bool isCircuit() { return (messageMask & AM_ModuleFlag::kCircuit) != 0; }
    virtual std::int32_t addInputConnection(bool add);
    virtual bool hasInputConnections();
    // Counts every input connection made or removed, in any module: what caches the answers of
    // hasInputConnections compares.
    static std::uint32_t connectionChangeCount() { return connectionChanges.load(std::memory_order_acquire); }
    virtual bool hookTrue() { return true; }
    // Files record in this chunk's input list. Returns the previous last record when the list
    // already belongs to chunkId (the caller links it to the new one), else nullptr.
    virtual AM_InputRecord* addInput(AM_InputRecord* record, std::int32_t chunkId);
    virtual AM_InputRecord* getFirstInput() { return firstInput; }
    virtual AM_InputRecord* getLastInput() { return lastInput; }

    // ---- diagnostics ----
    virtual void printDataDiagnostics(void* data);
    virtual void setTestValuePointer(float* value) { testValue = value; }
    virtual void printTestValue(const char* label);

    // ---- whole-tree operations ----
    // Moves every own float and integer parameter by up to percent towards a random value.
    virtual void randomize(float percent);
    virtual std::int32_t getLinkedModules(std::vector<AM_AudioObject*>& out) {
        out.clear();
        return 0;
    }
    // Called on the first module with the engine root's link; returns the last link.
    virtual AM_MidiEventChain* linkMidiEventChain(AM_MidiEventChain* link);
    virtual AM_GateEventChain* linkGateEventChain(AM_GateEventChain* link);
    virtual void assignMemory(char*& voiceCursor, char*& sharedCursor, AM_ProcessContext& context);
    virtual void prepare(AM_ProcessContext& /*context*/) {}
    virtual void updateVoicesAll();
    virtual void replicateVoices(std::int32_t copies, std::int32_t stride);
    virtual std::int32_t countParameters(bool subtree);
    // Subtree index: own parameters first, then the first child's subtree, then the next sibling's.
    virtual const ParameterInfo* getParameterInfoRecursive(std::int32_t index);
    virtual void copyParameterInfo(std::int32_t index, ParameterInfo& out);
    virtual void* getParameterPointerRecursive(std::int32_t index);
    virtual void setParameterOffset(std::int32_t id) { parameterOffset = id; }
    // Per-voice state of one channel-group instance (voice 0).
    virtual void* getVoiceState(std::int32_t instance);
    virtual void* getSharedState() { return sharedState; }
    virtual void emptyHook2() {}
    virtual void resetAll();
    virtual void randomizeAll(float percent);
    virtual std::int32_t getModuleIndex() { return moduleIndex; }
    virtual bool isNeeded(const AM_ProcessContext* context);
    // 1 = active; circuits answer other switch states for their children, passed on unchanged.
    virtual std::int32_t isActive(std::int32_t childIndex);
    virtual bool isActiveNow() { return isActive(moduleIndex) != 0; }
    virtual void setAlwaysActive(bool on);
    virtual void receiveCommand(const char* /*subject*/, const char* /*body*/) {}
    virtual bool getNamedValue(const char* /*query*/, float* /*value*/) { return false; }
    virtual std::int32_t getNumChannels() { return numChannels; }
    virtual void setChannelOffsets(std::int32_t input, std::int32_t output) {
        inputChannel = input;
        outputChannel = output;
    }
    virtual std::int32_t getInputChannelOffset() { return inputChannel; }
    virtual std::int32_t getOutputChannelOffset() { return outputChannel; }
    virtual void setSideChainBuffer(std::int32_t sideChain, float* buffer);

    // ---- non-virtual ----
    // Bytes of the subtree and following siblings, each module rounded up to 16.
    std::int32_t computeSharedMemory();
    std::int32_t computeVoiceMemory();
    // Depth first over this module, its subtree and its following siblings; the first hit wins.
    AM_AudioObject* findModuleByName(const char* text);
    AM_AudioObject* findModuleByShortName(const char* text);
    AM_AudioObject* findModuleByIndex(std::int32_t index);

    const char* getShortName() const { return shortName; }
    AM_AudioObject* firstChildModule() const { return static_cast<AM_AudioObject*>(firstChild); }
    AM_AudioObject* nextModule() const { return static_cast<AM_AudioObject*>(nextSibling); }
    AM_AudioObject* parentModule() const { return static_cast<AM_AudioObject*>(parent); }

    // Fields, in the order of the engine's records (see the class comment for who sets what).
    std::int32_t latency = 0; // samples the module adds
    std::int32_t inputChunkId = -1;
    AM_InputRecord* firstInput = nullptr;
    AM_InputRecord* lastInput = nullptr;
    float* testValue = nullptr;
    AM_AudioObjectOwner* owner = nullptr; // the engine root, not owned
    char name[kNameField] = {};
    char shortName[kNameField] = {};
    std::uint8_t rowMark = 0;
    std::int32_t voiceStateWords = 0; // 4-byte words of per-voice state, all instances
    std::int32_t sharedStateWords = 0;
    std::int32_t voices = 1;      // circuits: voices run (the subtree's state exists that often)
    std::int32_t voiceStride = 0; // bytes from one voice copy to the next
    std::int32_t voiceCopies = 1;
    std::int32_t numParameters = 0;
    std::int32_t numChannels = 1;
    std::int32_t inputChannel = 0;
    std::int32_t outputChannel = 0;
    std::int32_t instances = 1; // copies kept for channel groups
    std::int32_t numOutputs = 0;
    std::int32_t firstOutput = 0; // source number of output 0 (0 is "none")
    std::int32_t numOutputBuffers = 0;
    std::int32_t firstOutputBuffer = 0;
    std::uint32_t usageBits[2] = {0, 0}; // sources 1..23: word 0 bits 0..22; 24..46: word 1
    std::int32_t parameterOffset = -1;   // global id of parameter 0; -1 until collected
    std::int32_t moduleIndex = 0;
    std::int32_t voiceGroup = -1;
    std::int32_t circuitIndex = -1;
    std::int32_t inputConnections = 0;
    std::int32_t revision = 0;
    void* voiceState = nullptr; // voice 0; voice k at + k x voiceStride
    void* sharedState = nullptr;
    SharedMemoryRecord* sharedMemory = nullptr;

private:
    static std::atomic<std::uint32_t> connectionChanges;
    static void defaultProcessRoutine(std::int32_t& chunkStart, std::int32_t& chunkLength,
                                      AM_RunRecord& record, AM_ProcessContext& context);
    void setUsageBit(std::int32_t source);
};
