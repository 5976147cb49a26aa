// Test modules that write known signals, a fake parameter processor and a small engine that
// engages a module tree and runs it chunk by chunk the way the block processing does.
#pragma once

#include "engine/AM_CircuitContext.h"
#include "engine/AM_CircuitObject.h"
#include "engine/AM_ParameterProcessor.h"
#include "foundation/AM_ObjectHost.h"
#include "params/AM_AudioObjectOwner.h"
#include "params/AM_RandomState.h"
#include "params/ParameterInfo.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace ktest {

// Writes value + gain x input on its output channels for the frames of each chunk; its parameter
// block starts with the float "Gain" (what it saw while running is kept in seenGain).
class SignalModule : public AM_AudioObject {
public:
    // The flags are added to the mask the base class set up, not put in its place. blockBytes has
    // to leave room for the float at the start of the block.
    SignalModule(AM_AudioObjectOwner* owner, const char* name, std::int32_t channels, float value_,
                 std::uint32_t flags = 0, std::int32_t blockBytes = 16)
        : AM_AudioObject(owner, name), value(value_), sharedBytes(blockBytes) {
        numChannels = channels;
        messageMask |= flags;
        numParameters = 1;
        record = ParameterInfo("Gain", "Gain", AM_ParamKind::kFloat, 0.0f, 10.0f, 0.0f, "");
    }
    std::int32_t getVoiceDataSize() override { return 16; }
    std::int32_t getSharedDataSize() override { return sharedBytes; }
    bool copiesParametersPerChunk() override { return copies; }
    const ParameterInfo* getParameterInfo(std::int32_t i) override { return i == 0 ? &record : nullptr; }
    // Points at the module's own shared state, while process reads the block named by its run
    // record. The two can differ when parameters are copied for a chunk.
    void* getParameterPointer(std::int32_t i) override { return i == 0 ? sharedState : nullptr; }
    // Dereferences sharedState, so it can be used only once memory has been assigned.
    float& gain() { return *static_cast<float*>(sharedState); }
    void reset() override { ++resets; }
    // Gives each output its own buffer. Call it before engage, which numbers outputs and buffers.
    void setOutputs(std::int32_t n) {
        numOutputs = n;
        numOutputBuffers = n;
    }
    // start and length count units of 16 frames: start 1 and length 2 cover frames 16 to 47 and,
    // at four modulation values a unit, values 4 to 11.
    void process(std::int32_t& start, std::int32_t& length, AM_RunRecord& r,
                 AM_ProcessContext& context) override {
        auto& ctx = static_cast<AM_CircuitContext&>(context);
        // Read from the record's block rather than sharedState, so a test can see what a parameter
        // processor changed for this run.
        seenGain = *static_cast<const float*>(r.parameterBlock);
        ++runs;
        for (std::int32_t i = 0; i < numChannels; ++i)
            for (std::int32_t k = 16 * start; k < 16 * (start + length); ++k)
                ctx.work[r.outputChannel + i][k] = value + seenGain * ctx.work[r.inputChannel + i][k];
        if (writesOutputs)
            for (std::int32_t s = firstOutput; s < firstOutput + numOutputs; ++s)
                for (std::int32_t v = 4 * start; v < 4 * (start + length); ++v)
                    ctx.modWindows[s][v] = outputValue;
    }

    float value = 0.0f;
    std::int32_t sharedBytes = 16;
    bool copies = true;
    bool writesOutputs = true;
    float outputValue = 0.25f;
    // Lies below the parameter's minimum of 0, so it shows that process has not run yet.
    float seenGain = -1.0f;
    int runs = 0;
    int resets = 0;
    ParameterInfo record;
};

// Adds amount to the child's "Gain" in the block it is handed and restores the child's own block.
class FakeProcessor : public AM_ParameterProcessor {
public:
    FakeProcessor(AM_AudioObjectOwner* owner, const char* name, float amount_)
        : AM_ParameterProcessor(owner, name), amount(amount_) {}
    std::int32_t getVoiceDataSize() override { return 0; }
    std::int32_t getSharedDataSize() override { return 16; }
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext&) override { return nullptr; }
    // There is one input record and one target, so a processor serves one child; connecting
    // another replaces target.
    void connect(AM_AudioObject* child) {
        target = child;
        input.processor = this;
        child->addInput(&input, 1);
        child->addInputConnection(true);
    }
    void registerForChunk(AM_ProcessContext&) override { ++prepared; }
    std::int32_t getBoundParameter() override { return -1; }
    std::int32_t getSlotCount() override { return 0; }
    float getModulation(AM_AudioObject*, std::int32_t, std::int32_t, std::int32_t, AM_ProcessContext&, float*,
                        void*) override {
        return amount;
    }
    // The old value is saved before the amount is added: with Gain at 2 and amount 0.5, previous
    // is 2 and the block holds 2.5. Only one value is kept, so restoreTargets has to run before
    // the next call on the same block.
    bool applyForVoice(AM_InputRecord*, std::int32_t, std::int32_t index, AM_ProcessContext&, void* block,
                       std::int32_t) override {
        valueIndex = index;
        auto* gain = static_cast<float*>(block);
        previous = *gain;
        *gain += amount;
        remembered = true;
        return true;
    }
    // Counts each call, whether or not there is anything to put back. The saved value goes to the
    // child's shared state, and only if applyForVoice has run since the last restore.
    void restoreTargets(AM_AudioObject* child) override {
        ++restores;
        if (child == target && remembered) *static_cast<float*>(child->getSharedState()) = previous;
        remembered = false;
    }

    AM_InputRecord input;
    AM_AudioObject* target = nullptr;
    float amount = 0.0f;
    float previous = 0.0f;
    bool remembered = false;
    int prepared = 0;
    int restores = 0;
    std::int32_t valueIndex = -1;
};

// The engine root as modules see it: parameters by global id through the modules' variables.
class RigOwner : public AM_AudioObjectOwner {
public:
    AM_ProcessContext* getProcessContext() override { return context; }
    // A global id is the position in table and modules, two parallel vectors that engage fills
    // together. An unknown pair gives -1.
    std::int32_t findParameterId(const AM_AudioObject* module, std::int32_t i) override {
        for (std::size_t id = 0; id < modules.size(); ++id)
            if (modules[id] == module && table[id].parameterIndex == i) return static_cast<std::int32_t>(id);
        return -1;
    }
    // An id out of range gives null here, whereas the two value methods below throw through at().
    const ParameterInfo* getParameterInfo(std::int32_t id, bool) override {
        return id >= 0 && id < static_cast<std::int32_t>(table.size()) ? &table[id] : nullptr;
    }
    float getParameterValue(std::int32_t id, bool) override {
        return modules.at(id)->getParameterValue(table[id].parameterIndex);
    }
    // The storage is written first, so the module already holds the new value when
    // parameterChanged is called. An integer parameter drops the fraction (2.9 becomes 2), and a
    // parameter without a pointer gets just the notification.
    void setParameterValue(std::int32_t id, float v, bool) override {
        AM_AudioObject* m = modules.at(id);
        std::int32_t index = table[id].parameterIndex;
        if (void* p = m->getParameterPointer(index)) {
            if (table[id].kind() == AM_ParamKind::kInteger)
                *static_cast<std::int32_t*>(p) = static_cast<std::int32_t>(v);
            else if (table[id].kind() == AM_ParamKind::kFloat)
                *static_cast<float*>(p) = v;
        }
        float extra = 0.0f;
        m->parameterChanged(index, v, extra);
    }
    void callHostCallback(std::int32_t, std::int32_t) override {}
    AM_RandomState& getRandomState() override { return random; }

    AM_ProcessContext* context = nullptr;
    AM_RandomState random;
    std::vector<ParameterInfo> table;
    std::vector<AM_AudioObject*> modules;
};

// Owns the tree (root deletes its children), numbers it, assigns its memory and runs chunks.
struct CircuitRig {
    CircuitRig() { owner.context = &context; }
    // The modules hold pointers into block, so the tree goes before the memory. The host, owner
    // and context are members and still exist while this body runs.
    ~CircuitRig() {
        delete root;
        std::free(block);
    }
    // A copy would delete the same tree and block twice, and its owner would point at the first
    // rig's context.
    CircuitRig(const CircuitRig&) = delete;
    CircuitRig& operator=(const CircuitRig&) = delete;

    // Takes ownership of the circuit. Call it before engage, which uses root without a check.
    template <typename T> T* setRoot(T* circuit) {
        root = circuit;
        root->setHost(&host);
        return circuit;
    }
    // The steps build on each other: outputs and circuits are counted, memory is sized and
    // assigned, modules are numbered, and then the parameter table and the top run record are
    // filled from the result. Call it once per rig, as the block pointer is overwritten.
    void engage(float sampleRate = 48000.0f) {
        context.sampleRate = sampleRate;
        context.inverseSampleRate = 1.0f / sampleRate;
        // Buffers and sources start at 1 and the extra one is taken off modSourceCount below;
        // circuits and modules start at 0.
        std::int32_t buffers = 1, sources = 1, circuits = 0, modules = 0;
        host.broadcast(nullptr, AM_ModuleFlag::kAudioModule, AM_ModuleMessage::kNumberOutputBuffers, 0,
                       &buffers);
        host.broadcast(nullptr, AM_ModuleFlag::kAudioModule, AM_ModuleMessage::kNumberOutputs, 0, &sources);
        host.broadcast(nullptr, AM_ModuleFlag::kAudioModule, AM_ModuleMessage::kNumberCircuits, 0, &circuits);
        context.modSourceCount = sources - 1;
        context.circuitCount = circuits;
        const std::int32_t shared = root->computeSharedMemory();
        const std::int32_t voice = root->computeVoiceMemory();
        // Rounds down to a multiple of 16 after adding 32, as aligned_alloc wants a size that is a
        // multiple of the alignment. With 40 bytes needed, 72 becomes 64, so there is always some
        // room to spare.
        const std::size_t bytes = static_cast<std::size_t>(shared + voice + 32) & ~std::size_t(15);
        block = static_cast<char*>(std::aligned_alloc(16, bytes));
        std::memset(block, 0, bytes);
        // Shared state sits at the front of the block and voice state behind it, though
        // assignMemory takes the voice pointer first.
        char* s = block;
        char* v = block + shared;
        root->assignMemory(v, s, context);
        // findModuleByIndex below looks modules up by number, so the numbering has to come before
        // the table is filled.
        host.broadcast(nullptr, AM_ModuleFlag::kAudioModule, AM_ModuleMessage::kNumberModules, 0, &modules);
        const std::int32_t n = root->countParameters(true);
        owner.table.assign(static_cast<std::size_t>(n), ParameterInfo());
        owner.modules.assign(static_cast<std::size_t>(n), nullptr);
        for (std::int32_t i = 0; i < n; ++i) {
            root->copyParameterInfo(i, owner.table[i]);
            owner.table[i].ParamID = static_cast<std::uint32_t>(i);
            owner.modules[i] = root->findModuleByIndex(owner.table[i].moduleIndex);
        }
        // Built last because it copies the state pointers that assignMemory handed out.
        top = AM_RunRecord();
        top.module = root;
        top.routine = root->getProcessRoutine(context);
        top.voiceState = root->getVoiceState(0);
        top.parameterBlock = root->getSharedState();
        top.flags = 3;
    }
    // Sets a parameter by module and local index, as the parameter manager would.
    void set(AM_AudioObject* module, std::int32_t index, float value) {
        // An unknown parameter records a failure and lets the test go on, so a wrong index can't
        // pass unnoticed.
        for (std::size_t id = 0; id < owner.modules.size(); ++id)
            if (owner.modules[id] == module && owner.table[id].parameterIndex == index) {
                owner.setParameterValue(static_cast<std::int32_t>(id), value, false);
                return;
            }
        ADD_FAILURE() << "no parameter " << index << " in " << module->name;
    }
    void refresh() {
        if (auto* c = dynamic_cast<AM_CircuitObject*>(root)) c->collectActiveModules(top, context);
    }
    // One 64-frame chunk with the given input on every work row.
    void chunk(float input = 0.0f, std::int32_t start = 0, std::int32_t length = 4) {
        // Wipes what the last chunk wrote, so a test has to read its results before running the
        // next one.
        for (auto& row : context.work)
            for (float& x : row)
                x = input;
        // The unit counter moves on after the routine, so modules see the time at which the chunk
        // starts. The default of 4 units is the 64 frames.
        top.routine(start, length, top, context);
        // As the product's chunk epilogue does: editor threads read it atomically.
        std::atomic_ref<std::int64_t>(context.unitCounter)
            .store(context.unitCounter + length, std::memory_order_relaxed);
    }

    AM_ObjectHost host{64};
    RigOwner owner;
    AM_CircuitContext context;
    AM_AudioObject* root = nullptr;
    AM_RunRecord top;
    char* block = nullptr;
};

} // namespace ktest
