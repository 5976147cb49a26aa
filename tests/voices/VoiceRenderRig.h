// The voice circuit engaged with the sources it reads and a recording child, driven chunk by
// chunk through its process routine on the audio thread.
#pragma once

#include "engine/AM_CircuitContext.h"
#include "engine/AM_MainLoopCircuit.h"
#include "engine/AM_MidiEvent.h"
#include "engine/EngineRig.h"
#include "foundation/AM_AudioThread.h"
#include "foundation/AM_Object.h"
#include "params/AM_SourceReader.h"
#include "voices/AM_VoiceCircuit.h"
#include "voices/AM_VoiceCircuitParameters.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace ktest {

// The four per-channel controller sources, in the main circuit; the voice circuit writes them.
class ControllerSources : public AM_AudioObject {
public:
    explicit ControllerSources(AM_AudioObjectOwner* owner) : AM_AudioObject(owner, "Midi: Midi") {
        numOutputs = 4;
    }
    std::int32_t getVoiceDataSize() override { return 16; }
    std::int32_t getSharedDataSize() override { return 16; }
    void getOutputInfo(std::int32_t output, ModulationSourceName& out) override {
        static const char* const names[] = {"ModWheel", "PitchBend", "CtrlA", "CtrlB"};
        std::snprintf(out.name, sizeof out.name, "%s", names[output & 3]);
        out.flags = 0xA0000;
        out.valueCount = 1;
    }
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext&) override { return nullptr; }
};

// A per-voice child that records every run: the span, and per control step the values of the
// sources it watches. With an output it writes 1000 x (voice + 1) + its run count for that voice.
class SourceTap : public AM_AudioObject, public AM_SourceReader {
public:
    struct Run {
        std::int32_t voice, start, length;
        std::vector<std::vector<float>> values; // per watched source, the span's values
        std::int32_t key, velocity;
        std::int32_t flags; // of the record the circuit ran the tap with
        const void* state;  // the record's voice state and offset
        std::int32_t voiceOffset;
    };
    struct Gate {
        std::int32_t voice, kind;
        float velocity, pitch;
    };
    SourceTap(AM_AudioObjectOwner* owner, const char* name, std::int32_t outputs)
        : AM_AudioObject(owner, name) {
        numOutputs = outputs;
        messageMask |= AM_ModuleFlag::kGateEvents;
    }
    std::int32_t getVoiceDataSize() override { return 16; }
    std::int32_t getSharedDataSize() override { return 16; }
    void getOutputInfo(std::int32_t output, ModulationSourceName& out) override {
        std::snprintf(out.name, sizeof out.name, "%.15s%d", getShortName(), output);
        out.flags = 0xA0000;
        out.valueCount = 1;
    }
    void receiveGateEvent(std::int32_t& voice, std::int32_t& kind, float& velocity, float& pitch,
                          AM_ProcessContext&) override {
        gates.push_back({voice, kind, velocity, pitch});
    }
    void process(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                 AM_ProcessContext& context) override {
        auto& ctx = static_cast<AM_CircuitContext&>(context);
        if (quiet) {
            for (std::int32_t i = 4 * start; i < 4 * (start + length); ++i)
                sum += ctx.modWindows[watchedQuiet][i];
            return;
        }
        Run run{record.voiceNumber,
                start,
                length,
                {},
                ctx.currentKey,
                ctx.currentVelocity,
                record.flags,
                record.voiceState,
                record.voiceOffset};
        for (std::int32_t source : watched)
            run.values.emplace_back(ctx.modWindows[source] + 4 * start,
                                    ctx.modWindows[source] + 4 * (start + length));
        runs.push_back(std::move(run));
        if (probe != nullptr) probed.push_back({record.voiceNumber, *probe});
        if (events != nullptr) events->push_back("run" + std::to_string(record.voiceNumber));
        auto* count = static_cast<std::int32_t*>(record.voiceState);
        ++*count;
        if (numOutputs > 0)
            for (std::int32_t i = 4 * start; i < 4 * (start + length); ++i)
                ctx.modWindows[firstOutput][i] =
                    1000.0f * (record.voiceNumber + 1) + static_cast<float>(*count);
        if (endVoice == record.voiceNumber) record.flags |= 0x20;
    }
    // A modulation source: it runs only while something reads one of its outputs.
    void becomeSource() { messageMask |= AM_ModuleFlag::kModulationSource; }
    // It reads the sources it watches by fixed wiring, so they run for it.
    void addSourcesRead(std::uint32_t words[2]) const override {
        const auto add = [words](std::int32_t s) {
            if (s >= 1 && s <= 23)
                words[0] |= 1u << (s - 1);
            else if (s >= 24 && s <= 46)
                words[1] |= 1u << (s - 24);
        };
        for (std::int32_t s : watched)
            add(s);
        if (quiet) add(watchedQuiet);
    }
    // The latest run of a voice; runs.back() when it has none.
    const Run& lastRunOf(std::int32_t voice) const {
        for (auto it = runs.rbegin(); it != runs.rend(); ++it)
            if (it->voice == voice) return *it;
        return runs.back();
    }
    std::string spans() const {
        std::string out;
        for (const Run& r : runs) {
            if (!out.empty()) out += ' ';
            out += std::to_string(r.voice) + ':' + std::to_string(r.start) + '+' + std::to_string(r.length);
        }
        return out;
    }
    std::vector<std::int32_t> watched;
    std::vector<Run> runs;
    std::vector<Gate> gates;
    std::int32_t endVoice = -1;
    bool quiet = false; // reads one source, records nothing (allocation tests)
    std::int32_t watchedQuiet = 0;
    float sum = 0.0f;
    const float* probe = nullptr;                       // a value read at every run
    std::vector<std::pair<std::int32_t, float>> probed; // voice, value
    std::vector<std::string>* events = nullptr;
};

class RenderEngine : public TestEngine {
public:
    using TestEngine::TestEngine;
};

struct RenderRig {
    // tapOutputs: outputs of the first tap; secondTap: a second child with one output; make: a
    // circuit of a derived class (the plain circuit when empty).
    explicit RenderRig(float sampleRate = 48000.0f, std::function<void(AM_VoiceCircuit&)> configure = {},
                       std::int32_t tapOutputs = 0, bool secondTap = false,
                       std::function<AM_VoiceCircuit*(TestEngine&)> make = {}) {
        engine.build = [=, this](TestEngine& e) {
            e.addModule(new ControllerSources(&e));
            vc = make ? make(e) : new AM_VoiceCircuit(&e);
            vc->useStandardParameters();
            vc->useVoiceCountTable(true);
            vc->setAuxFlag(0);
            if (configure) configure(*vc);
            tap = new SourceTap(&e, "Tap: Tap", tapOutputs);
            vc->add(tap);
            if (secondTap) {
                tap2 = new SourceTap(&e, "Tap2: Tap2", 1);
                vc->add(tap2);
            }
            e.addModule(vc);
        };
        engine.engage();
        AM_CircuitContext& c = context();
        c.sampleRate = sampleRate;
        c.inverseSampleRate = 1.0f / sampleRate;
        c.sampleRateDouble = sampleRate;
        c.secondsPerFrame = 1.0 / sampleRate;
        AM_MainLoopCircuit* main = engine.getMainLoopCircuit();
        record = main->getRunRecord(main->findRecordByShortName("VCC"));
        b = vc->firstOutput;
        tap->watched = {b + 0, b + 3, b + 4};
    }
    RenderRig(const RenderRig&) = delete;
    RenderRig& operator=(const RenderRig&) = delete;

    AM_CircuitContext& context() { return *engine.getCircuitContext(); }
    std::int32_t id(std::int32_t j) { return vc->parameterOffset + vc->firstOwnParameter() + j; }
    void set(std::int32_t j, float value) {
        engine.setParameterValue(id(j), value, false);
        AM_AudioThread::Scope audio;
        vc->applyPendingChanges();
    }
    // As set, and the value in place at once (smoothed parameters otherwise ramp over blocks).
    void setNow(std::int32_t j, float value) {
        set(j, value);
        const std::int32_t local = vc->firstOwnParameter() + j;
        const ParameterInfo* info = vc->getParameterInfo(local);
        void* field = vc->getParameterPointer(local);
        if (info == nullptr || field == nullptr) return;
        if (info->kind() == AM_ParamKind::kFloat)
            *static_cast<float*>(field) = value;
        else
            *static_cast<std::int32_t*>(field) = static_cast<std::int32_t>(value);
    }
    void event(std::int32_t type, std::int32_t channel, float key, float value, std::int32_t position = 0) {
        AM_AudioThread::Scope audio;
        vc->receiveMidiEvent(type, channel, key, value, position, AM_VoiceCircuit::kNoTag);
    }
    void on(std::int32_t channel, float key, float velocity = 100.0f, std::int32_t position = 0) {
        event(AM_MidiEventType::kNote, channel, key, velocity, position);
    }
    void off(std::int32_t channel, float key, std::int32_t position = 0) {
        event(AM_MidiEventType::kNote, channel, key, 0.0f, position);
    }
    // One chunk of length units through the circuit's process routine.
    void chunk(std::int32_t length = 4) {
        AM_AudioThread::Scope audio;
        std::int32_t start = 0, n = length;
        engine.getMainLoopCircuit()->collectActiveModules(*engine.getMainLoopCircuit()->getRunRecord(0),
                                                          context());
        AM_VoiceCircuit::processChunk(start, n, *record, context());
        context().unitCounter += length;
    }
    void chunks(std::int32_t count, std::int32_t length = 4) {
        for (std::int32_t i = 0; i < count; ++i)
            chunk(length);
    }
    voiceData& voice(std::int32_t i) { return *vc->getVoice(i); }
    // The current value (end of the last span) of voice source i.
    float current(std::int32_t i) { return context().modLastValues[b + i]; }
    // The last rendered value of KeyFollow of the most recent run.
    float lastKeyFollow() { return tap->runs.empty() ? 0.0f : tap->runs.back().values[1].back(); }

    RenderEngine engine;
    AM_VoiceCircuit* vc = nullptr;
    SourceTap* tap = nullptr;
    SourceTap* tap2 = nullptr;
    AM_RunRecord* record = nullptr;
    std::int32_t b = 0;
};

} // namespace ktest
