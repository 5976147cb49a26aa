// Small fakes for module tests: an engine root with a flat parameter table, a configurable module,
// and an engage that runs the start-up steps in the engine's order.
#pragma once

#include "foundation/AM_ObjectHost.h"
#include "params/AM_AudioObject.h"
#include "params/AM_AudioObjectOwner.h"
#include "params/AM_ProcessContext.h"
#include "params/AM_RandomState.h"
#include "params/ParameterInfo.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace ktest {

// A module with a table of parameters whose variables live in its parameter block.
class TestModule : public AM_AudioObject {
public:
    TestModule(AM_AudioObjectOwner* owner, const char* name, std::vector<ParameterInfo> table = {},
               std::int32_t voiceBytes = 0, std::uint32_t extraFlags = 0)
        : AM_AudioObject(owner, name), records(std::move(table)), voiceBytes(voiceBytes) {
        numParameters = static_cast<std::int32_t>(records.size());
        messageMask |= extraFlags;
        // The storage must have its final size before setVariable writes the defaults, and it is
        // not resized afterwards, so pointers from getParameterPointer stay valid.
        values.resize(records.size());
        for (std::size_t i = 0; i < records.size(); ++i)
            setVariable(static_cast<int>(i), records[i].defaultValue);
    }
    std::int32_t getVoiceDataSize() override { return voiceBytes; }
    std::int32_t getSharedDataSize() override { return 8; }
    // With missingInfo set, every record lookup fails while numParameters keeps its count, which
    // lets a test try a module that announces parameters it cannot describe.
    const ParameterInfo* getParameterInfo(std::int32_t i) override {
        return i >= 0 && i < static_cast<std::int32_t>(records.size()) && !missingInfo ? &records[i]
                                                                                       : nullptr;
    }
    void* getParameterPointer(std::int32_t i) override {
        return i >= 0 && i < static_cast<std::int32_t>(values.size()) ? &values[i] : nullptr;
    }
    // Events are logged as text with the module's short name in front, so that several modules can
    // share one log and still be told apart.
    void receiveMidiEvent(std::int32_t type, std::int32_t, float, float, std::int32_t) override {
        received->push_back(std::string(getShortName()) + ":midi" + std::to_string(type));
    }
    void receiveGateEvent(std::int32_t& voice, std::int32_t& kind, float&, float&,
                          AM_ProcessContext&) override {
        received->push_back(std::string(getShortName()) + ":gate" + std::to_string(voice) + "/" +
                            std::to_string(kind));
    }
    void reset() override { received->push_back(std::string(getShortName()) + ":reset"); }
    // Does nothing for a module without assigned voice memory or with fewer than four voice bytes,
    // since the mark takes four.
    void prepare(AM_ProcessContext&) override {
        // Voice 0 gets a mark before replication, so every copy must carry it.
        if (voiceState && voiceBytes >= 4) std::memcpy(voiceState, &mark, 4);
    }
    // Stores the value in the form its kind calls for: integers and references as an int32,
    // truncated toward zero (2.9 becomes 2), other kinds as float bits. The index is not checked.
    // memcpy moves the bits without reading one type through a pointer to another.
    void setVariable(int i, float v) {
        const std::uint32_t kind = records[i].kind();
        if (kind == AM_ParamKind::kInteger || kind == AM_ParamKind::kReference) {
            const std::int32_t n = static_cast<std::int32_t>(v);
            std::memcpy(&values[i], &n, 4);
        } else {
            std::memcpy(&values[i], &v, 4);
        }
    }
    void addFlags(std::uint32_t f) { messageMask |= f; }
    void clearFlags(std::uint32_t f) { messageMask &= ~f; }
    void setVoices(std::int32_t n) { voices = n; }
    void setInstances(std::int32_t n) { instances = n; }
    void setOutputs(std::int32_t n) { numOutputs = n; }
    void setOutputBuffers(std::int32_t n) { numOutputBuffers = n; }

    std::vector<ParameterInfo> records;
    std::vector<std::uint32_t> values; // 4-byte variables (int32 or float bits)
    std::int32_t voiceBytes = 0;
    std::uint32_t mark = 0xC0FFEE00u;
    bool missingInfo = false;
    std::vector<std::string> ownLog;
    // Points to the module's own log by default. A test can aim several modules at one vector to
    // see the order of calls across them, and that vector must then outlive their use.
    std::vector<std::string>* received = &ownLog;
};

// The engine root as modules see it: a flat table of every collected parameter.
class FakeOwner : public AM_AudioObjectOwner {
public:
    AM_ProcessContext* getProcessContext() override { return &context; }
    std::int32_t findParameterId(const AM_AudioObject* module, std::int32_t i) override {
        // A negative offset means the module has not been collected yet. With offset 5 and three
        // parameters, index 2 gives id 7 and index 3 gives -1.
        if (module->parameterOffset < 0 || i < 0 || i >= module->numParameters) return -1;
        return module->parameterOffset + i;
    }
    const ParameterInfo* getParameterInfo(std::int32_t id, bool) override {
        return id >= 0 && id < static_cast<std::int32_t>(table.size()) ? &table[id] : nullptr;
    }
    // Unlike getParameterInfo, which returns null for a bad id, value access throws through at(),
    // so a wrong id shows up in the test at once.
    float getParameterValue(std::int32_t id, bool) override { return values.at(id); }
    void setParameterValue(std::int32_t id, float value, bool) override {
        values.at(id) = value;
        // Keeps the ids in call order, repeats included, so a test can check which parameters were
        // set and how often.
        sets.push_back(id);
    }
    void callHostCallback(std::int32_t kind, std::int32_t value) override {
        callbacks.push_back({kind, value});
    }
    AM_RandomState& getRandomState() override { return random; }

    // Collects the subtree's parameters as the parameter manager does.
    void collect(AM_AudioObject& root) {
        const std::int32_t n = root.countParameters(true);
        // Every entry is reset first, so a second collect does not keep records from the earlier
        // one.
        table.assign(n, ParameterInfo());
        for (std::int32_t i = 0; i < n; ++i)
            root.copyParameterInfo(i, table[i]);
        values.resize(n);
        for (std::int32_t i = 0; i < n; ++i) {
            // The id is the position in the flat table, which is what getParameterInfo and the
            // value functions index by.
            table[i].ParamID = static_cast<std::uint32_t>(i);
            values[i] = table[i].defaultValue;
            // A module's offset is the id of its first parameter: modules with two and three
            // parameters, collected in that order, get 0 and 2. A module without parameters has no
            // table entry and gets no offset here.
            if (AM_AudioObject* m = root.findModuleByIndex(table[i].moduleIndex))
                if (table[i].parameterIndex == 0) m->setParameterOffset(i);
        }
    }

    AM_ProcessContext context;
    AM_RandomState random;
    std::vector<ParameterInfo> table;
    std::vector<float> values;
    std::vector<std::int32_t> sets;
    struct Callback {
        std::int32_t kind, value;
    };
    std::vector<Callback> callbacks;
};

// Engage steps on a module tree registered with a host: numbering, memory, chains, tables.
struct FakeEngine {
    explicit FakeEngine(AM_AudioObject& root_) : root(root_) {}
    // The destructor frees the block without touching root, so the engine may outlive the modules
    // and keep their memory valid while they are destroyed.
    ~FakeEngine() { std::free(block); }
    // Copying is disabled because two copies would free the same block.
    FakeEngine(const FakeEngine&) = delete;
    FakeEngine& operator=(const FakeEngine&) = delete;

    // Performs the numbering broadcasts, with each counter passed by address for the modules to
    // advance. Memory is assigned before modules are numbered. It calls assign itself, so a test
    // uses either this or assign alone.
    void number(AM_ObjectHost& host) {
        std::int32_t buffers = 0, sources = 1, circuits = 0, modules = 0;
        host.broadcast(nullptr, AM_ModuleFlag::kAudioModule, AM_ModuleMessage::kNumberOutputBuffers, 0,
                       &buffers);
        host.broadcast(nullptr, AM_ModuleFlag::kAudioModule, AM_ModuleMessage::kNumberOutputs, 0, &sources);
        host.broadcast(nullptr, AM_ModuleFlag::kAudioModule, AM_ModuleMessage::kNumberCircuits, 0, &circuits);
        bufferCount = buffers;
        // The source counter starts at 1, so that start value is taken off again to get the number
        // of sources.
        sourceCount = sources - 1;
        circuitCount = circuits;
        assign();
        host.broadcast(nullptr, AM_ModuleFlag::kAudioModule, AM_ModuleMessage::kNumberModules, 0, &modules);
        moduleCount = modules;
        // The table needs its full size before the fill broadcast, because modules receive only a
        // bare pointer to its first element.
        moduleTable.assign(modules, nullptr);
        host.broadcast(nullptr, AM_ModuleFlag::kAudioModule, AM_ModuleMessage::kFillModuleTable, 0,
                       moduleTable.data());
    }
    void assign() {
        // Both sizes must be known before allocating, as shared and voice data live in one block.
        sharedBytes = root.computeSharedMemory();
        voiceBytes = root.computeVoiceMemory();
        blockBytes = static_cast<std::size_t>(sharedBytes + voiceBytes + 16);
        // aligned_alloc is given a size that is a multiple of the alignment, so the size is
        // rounded up: 8 shared and 20 voice bytes plus 16 spare make 44, which becomes 48.
        block = static_cast<char*>(std::aligned_alloc(16, (blockBytes + 15) & ~std::size_t(15)));
        std::memset(block, 0, blockBytes);
        char* shared = block;
        // Voice data starts directly behind the shared data. Note that assignMemory takes the
        // voice position first.
        char* voice = block + sharedBytes;
        root.assignMemory(voice, shared, context);
        // Both positions are kept after the call so that a test can compare them with the computed
        // sizes.
        voiceEnd = voice;
        sharedEnd = shared;
    }

    AM_AudioObject& root;
    AM_ProcessContext context;
    char* block = nullptr;
    std::size_t blockBytes = 0;
    std::int32_t sharedBytes = 0, voiceBytes = 0;
    char* voiceEnd = nullptr;
    char* sharedEnd = nullptr;
    std::int32_t bufferCount = 0, sourceCount = 0, circuitCount = 0, moduleCount = 0;
    std::vector<AM_AudioObject*> moduleTable;
};

// The one name serves as both short and long name. Flags are set after construction and replace
// whatever the constructor put there.
inline ParameterInfo floatParam(const char* name, float lo, float hi, float def, std::uint32_t flags = 0) {
    ParameterInfo p(name, name, AM_ParamKind::kFloat, lo, hi, def, "");
    p.flags = flags;
    return p;
}
// Limits and default are floats for integers too; TestModule converts the default to an int32 when
// it stores it.
inline ParameterInfo intParam(const char* name, float lo, float hi, float def, std::uint32_t flags = 0) {
    ParameterInfo p(name, name, AM_ParamKind::kInteger, lo, hi, def, "");
    p.flags = flags;
    return p;
}

} // namespace ktest
