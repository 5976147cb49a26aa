// A small per-voice rig for the voice-circuit modules (envelopes, LFOs, ramps, the voice module):
// the modules sit under one group of N voices, registered with an object host so that their
// messages reach each other, numbered, given zeroed shared and per-voice memory the way the engine
// hands it out, prepared and reset. Tests then set parameters, send gate events through the gate
// event chain and run a module's process routine on one voice's state and the parameter block,
// with an AM_CircuitContext that holds the source windows and activity ints.
//
// Header-only (tests and benchmarks include it); it uses no test framework.
#pragma once

#include "engine/AM_CircuitContext.h"
#include "foundation/AM_ObjectHost.h"
#include "params/AM_AudioObject.h"
#include "params/AM_AudioObjectOwner.h"
#include "params/AM_EventChains.h"
#include "params/AM_RandomState.h"
#include "params/ParameterInfo.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace ktest {

// The engine root as these modules see it: the context, the random pair, no parameter table.
class VoiceRigOwner : public AM_AudioObjectOwner {
public:
    AM_ProcessContext* getProcessContext() override { return context.get(); }
    std::int32_t findParameterId(const AM_AudioObject*, std::int32_t) override { return -1; }
    const ParameterInfo* getParameterInfo(std::int32_t, bool) override { return nullptr; }
    float getParameterValue(std::int32_t, bool) override { return 0.0f; }
    void setParameterValue(std::int32_t, float, bool) override {}
    void callHostCallback(std::int32_t, std::int32_t) override {}
    AM_RandomState& getRandomState() override { return random; }

    std::unique_ptr<AM_CircuitContext> context = std::make_unique<AM_CircuitContext>();
    AM_RandomState random; // 0x56CA39, 0x3E174BE
};

class VoiceModuleRig {
public:
    explicit VoiceModuleRig(float sampleRate = 44100.0f, std::int32_t voiceCount = 4) : voices(voiceCount) {
        group = std::make_unique<Group>(&owner, voiceCount);
        setSampleRate(sampleRate);
    }
    ~VoiceModuleRig() {
        group.reset(); // the tree deletes the modules; they leave the host first
        std::free(block);
    }
    VoiceModuleRig(const VoiceModuleRig&) = delete;
    VoiceModuleRig& operator=(const VoiceModuleRig&) = delete;

    // Constructs a module with the rig's owner (before engage); the rig's group owns it.
    template <class Module, class... Args> Module& add(const char* instanceName, Args&&... args) {
        auto* m = new Module(&owner, instanceName, std::forward<Args>(args)...);
        group->add(m);
        modules.push_back(m);
        routines.push_back(nullptr);
        return *m;
    }

    // Registration, numbering of sources (from 1), memory, prepare, defaults, gate chain, reset.
    void engage() {
        group->setHost(&host);
        for (AM_AudioObject* m : modules)
            m->setHost(&host);
        std::int32_t sources = 1;
        host.broadcast(nullptr, AM_ModuleFlag::kAudioModule, AM_ModuleMessage::kNumberOutputs, 0, &sources);
        ctx().modSourceCount = sources - 1;
        const std::int32_t shared = group->computeSharedMemory();
        const std::int32_t voice = group->computeVoiceMemory();
        const std::size_t bytes = (static_cast<std::size_t>(shared + voice) + 64 + 15) & ~std::size_t(15);
        block = static_cast<char*>(std::aligned_alloc(16, bytes));
        std::memset(block, 0, bytes);
        char* sharedCursor = block;
        char* voiceCursor = block + shared;
        group->assignMemory(voiceCursor, sharedCursor, ctx());
        for (AM_AudioObject* m : modules)
            applyDefaults(*m);
        group->linkGateEventChain(&chainHead);
        for (AM_AudioObject* m : modules)
            m->reset();
        for (std::size_t i = 0; i < modules.size(); ++i)
            routines[i] = modules[i]->getProcessRoutine(ctx());
    }

    void setSampleRate(float rate) {
        ctx().sampleRate = rate;
        ctx().inverseSampleRate = 1.0f / rate;
        ctx().sampleRateDouble = rate;
        ctx().secondsPerFrame = 1.0 / rate;
    }
    void setTempo(double bpm) { ctx().tempo = bpm; }

    // Writes a parameter's variable as the parameter manager does (clamped to its range), tells the
    // module, and fetches its routine again after a change of an announcing parameter.
    void setParam(AM_AudioObject& m, std::int32_t index, float value) {
        const ParameterInfo* info = m.getParameterInfo(index);
        void* at = m.getParameterPointer(index);
        if (!info || !at) return;
        // A selector's maximum of 0 means every source, as the framework sets it at collection.
        float highest = info->maxValue;
        if ((info->flags & AM_ParamFlag::kModSource) && highest == 0.0f)
            highest = static_cast<float>(AM_CircuitContext::kMaxSources - 1);
        if (value < info->minValue) value = info->minValue;
        if (value > highest && highest >= info->minValue) value = highest;
        store(*info, at, value);
        float extra = 0.0f;
        m.parameterChanged(index, value, extra);
        if (info->flags & AM_ParamFlag::kAnnounce) refetch(m);
    }
    // Writes without the range clamp (for the full-range robustness tests and odd contexts).
    void setParamRaw(AM_AudioObject& m, std::int32_t index, float value) {
        const ParameterInfo* info = m.getParameterInfo(index);
        if (void* at = m.getParameterPointer(index); info && at) store(*info, at, value);
    }

    // One gate event through the chain, as the voice circuit sends it.
    void gate(std::int32_t voice, std::int32_t kind, float velocity = 1.0f, float pitch = 60.0f) {
        chainHead.handleAndForward(voice, kind, velocity, pitch, ctx());
    }

    // Runs one module's routine on one voice for the span (start, length), in units of 16 frames.
    void run(AM_AudioObject& m, std::int32_t voice, std::int32_t start = 0, std::int32_t length = 4) {
        run(m, voice, start, length, ctx());
    }
    // The same on a context of the caller's (a worker's copy, as voice clusters have).
    void run(AM_AudioObject& m, std::int32_t voice, std::int32_t start, std::int32_t length,
             AM_CircuitContext& context) {
        AM_RunRecord record = recordFor(m, voice);
        record.routine(start, length, record, context);
    }
    // Every module in the order added, for one voice.
    void runAll(std::int32_t voice, std::int32_t start = 0, std::int32_t length = 4) {
        for (AM_AudioObject* m : modules)
            run(*m, voice, start, length);
    }
    AM_RunRecord recordFor(AM_AudioObject& m, std::int32_t voice) {
        AM_RunRecord record;
        record.voiceState =
            static_cast<char*>(m.voiceState) + static_cast<std::ptrdiff_t>(voice) * (m.voiceStride & ~3);
        record.parameterBlock = m.sharedState;
        record.module = &m;
        record.routine = routineOf(m);
        record.voiceNumber = static_cast<std::uint8_t>(voice);
        return record;
    }
    AM_ProcessRoutine routineOf(AM_AudioObject& m) {
        for (std::size_t i = 0; i < modules.size(); ++i)
            if (modules[i] == &m) return routines[i];
        return nullptr;
    }
    void refetch(AM_AudioObject& m) {
        for (std::size_t i = 0; i < modules.size(); ++i)
            if (modules[i] == &m) routines[i] = m.getProcessRoutine(ctx());
    }

    // After a chunk: the block position and the song position move on.
    void advance(std::int32_t units = 4) {
        ctx().unitCounter += units;
        ctx().songPosition += units * 16.0 / ctx().sampleRate * ctx().tempo / 60.0;
    }

    float value(std::int32_t source, std::int32_t i) const { return owner.context->modWindows[source][i]; }
    std::vector<float> span(std::int32_t source, std::int32_t start = 0, std::int32_t length = 4) const {
        const float* w = owner.context->modWindows[source];
        return std::vector<float>(w + 4 * start, w + 4 * (start + length));
    }
    std::int32_t activity(std::int32_t source) const { return owner.context->modActivity[source]; }
    static std::int32_t sourceOf(const AM_AudioObject& m, std::int32_t output = 0) {
        return m.firstOutput + output;
    }

    AM_CircuitContext& ctx() { return *owner.context; }
    VoiceRigOwner& getOwner() { return owner; }
    AM_ObjectHost& getHost() { return host; }
    std::int32_t voiceCount() const { return voices; }

private:
    // The group of voices the modules belong to, as the voice circuit is for the real ones.
    class Group : public AM_AudioObject {
    public:
        Group(AM_AudioObjectOwner* o, std::int32_t n) : AM_AudioObject(o, "Voices: Rig Voices") {
            voices = n;
        }
        std::int32_t getVoiceDataSize() override { return 0; }
        std::int32_t getSharedDataSize() override { return 0; }
    };

    static void store(const ParameterInfo& info, void* at, float value) {
        const std::uint32_t kind = info.kind();
        if (kind == AM_ParamKind::kInteger || kind == AM_ParamKind::kReference) {
            const std::int32_t n = static_cast<std::int32_t>(value < 0 ? value - 0.5f : value + 0.5f);
            std::memcpy(at, &n, 4);
        } else if (kind == AM_ParamKind::kFloat) {
            std::memcpy(at, &value, 4);
        }
    }
    void applyDefaults(AM_AudioObject& m) {
        for (std::int32_t i = 0; i < m.numParameters; ++i) {
            const ParameterInfo* info = m.getParameterInfo(i);
            if (!info) continue;
            const std::uint32_t kind = info->kind();
            if (kind != AM_ParamKind::kInteger && kind != AM_ParamKind::kFloat &&
                kind != AM_ParamKind::kReference)
                continue;
            setParam(m, i, info->defaultValue);
        }
    }

    // Declared before the group: the modules unregister from the host when the group deletes them.
    AM_ObjectHost host{64};
    VoiceRigOwner owner;
    std::int32_t voices = 1;
    std::unique_ptr<Group> group;
    std::vector<AM_AudioObject*> modules; // owned by the group
    std::vector<AM_ProcessRoutine> routines;
    AM_GateEventChain chainHead;
    char* block = nullptr;
};

} // namespace ktest
