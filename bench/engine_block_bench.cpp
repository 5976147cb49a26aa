// One engine block of 512 frames through the latency path with an empty main circuit, without and
// with 200 queued MIDI events: the engine's fixed overhead per block, in ns per frame. Measured
// twice: on the block processor alone, and through the engine root's process entry (whose main
// circuit holds only the parameter manager, the InterCom and a module that takes MIDI).
//
// Queueing the events is the host's side and stays out of the timed region. Pausing the timer
// around it for every block would cost more than the block (on some machines each pause reads a
// clock through the kernel) and count partly in the measurement, so the runs with events queue
// the next block's events for a batch of engines at once, then let each engine render its block.
// The batch's "/0" run shows what the batch itself costs beside the single engine's loop.
#include "engine/AM_BlockProcessing.h"
#include "engine/AM_MainLoopCircuit.h"
#include "engineroot/AM_AudioMan.h"
#include "foundation/AM_ObjectHost.h"
#include "params/AM_AudioObjectOwner.h"
#include "params/AM_RandomState.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

class Owner : public AM_AudioObjectOwner {
public:
    AM_ProcessContext* getProcessContext() override { return context; }
    std::int32_t findParameterId(const AM_AudioObject*, std::int32_t) override { return -1; }
    const ParameterInfo* getParameterInfo(std::int32_t, bool) override { return nullptr; }
    float getParameterValue(std::int32_t, bool) override { return 0.0f; }
    void setParameterValue(std::int32_t, float, bool) override {}
    void callHostCallback(std::int32_t, std::int32_t) override {}
    AM_RandomState& getRandomState() override { return random; }
    AM_ProcessContext* context = nullptr;
    AM_RandomState random;
};

struct BenchEngine {
    BenchEngine() {
        owner.context = context.get();
        main = new AM_MainLoopCircuit(&owner, 10);
        main->setHost(&objects);
        main->setFullLevelOverride(true);
        context->sampleRate = 48000.0f;
        context->inverseSampleRate = 1.0f / 48000.0f;
        context->sampleRateDouble = 48000.0;
        context->secondsPerFrame = 1.0 / 48000.0;
        std::int32_t buffers = 1, sources = 1, circuits = 0, modules = 0;
        objects.broadcast(nullptr, AM_ModuleFlag::kAudioModule, AM_ModuleMessage::kNumberOutputBuffers, 0,
                          &buffers);
        objects.broadcast(nullptr, AM_ModuleFlag::kAudioModule, AM_ModuleMessage::kNumberOutputs, 0,
                          &sources);
        objects.broadcast(nullptr, AM_ModuleFlag::kAudioModule, AM_ModuleMessage::kNumberCircuits, 0,
                          &circuits);
        context->modSourceCount = sources - 1;
        context->circuitCount = circuits;
        const std::int32_t shared = main->computeSharedMemory();
        const std::int32_t voice = main->computeVoiceMemory();
        const std::size_t bytes = static_cast<std::size_t>(shared + voice + 32) & ~std::size_t(15);
        memory = static_cast<char*>(std::aligned_alloc(16, bytes));
        std::memset(memory, 0, bytes);
        char* s = memory;
        char* v = memory + shared;
        main->assignMemory(v, s, *context);
        objects.broadcast(nullptr, AM_ModuleFlag::kAudioModule, AM_ModuleMessage::kNumberModules, 0,
                          &modules);
        block = std::make_unique<AM_BlockProcessor>(host, *context, *main);
        block->setMidiChain(main);
        block->reset();
        block->io.frames = 512;
        block->io.inputs[0] = inL.data();
        block->io.inputs[1] = inR.data();
        block->io.outputs[0] = outL.data();
        block->io.outputs[1] = outR.data();
        block->process();
    }
    ~BenchEngine() {
        block.reset();
        delete main;
        std::free(memory);
    }
    BenchEngine(const BenchEngine&) = delete;
    BenchEngine& operator=(const BenchEngine&) = delete;

    AM_ObjectHost objects{64};
    Owner owner;
    std::unique_ptr<AM_CircuitContext> context = std::make_unique<AM_CircuitContext>();
    AM_MainLoopCircuit* main = nullptr;
    char* memory = nullptr;
    AM_BlockHost host;
    std::unique_ptr<AM_BlockProcessor> block;
    std::vector<float> inL = std::vector<float>(512, 0.1f), inR = std::vector<float>(512, 0.1f);
    std::vector<float> outL = std::vector<float>(512), outR = std::vector<float>(512);
};

constexpr int kBatchEngines = 16;

// Controllers and pressure spread over the block (no notes: their counting and duplicate removal
// are the voice side's and the duplicate pass's own costs, measured with the queue).
template <typename Queue> void queueBlockEvents(int events, Queue&& queue) {
    for (int i = 0; i < events; ++i)
        queue(i % 2 == 0 ? AM_MidiEventType::kController : AM_MidiEventType::kPressure, i % 16,
              float(i % 128), 0.5f, (i * 509) % 512);
}

void countFrames(benchmark::State& state) {
    state.counters["ns_per_frame"] =
        benchmark::Counter(512.0 * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 512);
}

void BM_EngineBlock512(benchmark::State& state) {
    BenchEngine e;
    for (auto _ : state) {
        e.block->process();
        benchmark::DoNotOptimize(e.outL.data());
    }
    countFrames(state);
}

// Engines of one batch share the host's buffers, as plug-ins of one host do.
void BM_EngineBlock512Events(benchmark::State& state) {
    const int events = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<BenchEngine>> engines;
    for (int i = 0; i < kBatchEngines; ++i) {
        engines.push_back(std::make_unique<BenchEngine>());
        BenchEngine& e = *engines.back();
        e.block->io.inputs[0] = engines[0]->inL.data();
        e.block->io.inputs[1] = engines[0]->inR.data();
        e.block->io.outputs[0] = engines[0]->outL.data();
        e.block->io.outputs[1] = engines[0]->outR.data();
    }
    while (state.KeepRunningBatch(kBatchEngines)) {
        state.PauseTiming();
        for (auto& e : engines)
            queueBlockEvents(events, [&](std::int32_t type, std::int32_t channel, float key, float value,
                                         std::int32_t at) {
                e->block->midiInput.receiveMidiEvent(type, channel, key, value, at);
            });
        state.ResumeTiming();
        for (auto& e : engines) {
            e->block->process();
            benchmark::DoNotOptimize(engines[0]->outL.data());
        }
    }
    countFrames(state);
}

// Takes the MIDI events of the chain and does nothing else.
class MidiSink : public AM_AudioObject {
public:
    explicit MidiSink(AM_AudioObjectOwner* owner) : AM_AudioObject(owner, "Sink: Sink") {
        messageMask |= AM_ModuleFlag::kMidiEvents;
    }
    std::int32_t getVoiceDataSize() override { return 0; }
    std::int32_t getSharedDataSize() override { return 8; }
    void receiveMidiEvent(std::int32_t, std::int32_t, float, float velocity, std::int32_t) override {
        sum += velocity;
    }
    float sum = 0.0f;
};

class BenchRoot : public AM_AudioMan {
public:
    BenchRoot() : AM_AudioMan(nullptr, 10) {}
    void createModules() override { addModule(new MidiSink(this)); }
};

// An engaged root on the latency path, rendering into the host buffers it is given.
std::unique_ptr<BenchRoot> makeRoot(std::vector<float>& inL, std::vector<float>& inR,
                                    std::vector<float>& outL, std::vector<float>& outR) {
    auto engine = std::make_unique<BenchRoot>();
    engine->engage();
    engine->applyAudioPreference(1, 1); // "BaseLatencyBuffer16" on: the latency path
    AM_CircuitContext& context = *engine->getCircuitContext();
    context.sampleRate = 48000.0f;
    context.inverseSampleRate = 1.0f / 48000.0f;
    context.sampleRateDouble = 48000.0;
    context.secondsPerFrame = 1.0 / 48000.0;
    AM_HostBlock& io = engine->getHostBlock();
    io.frames = 512;
    io.inputs[0] = inL.data();
    io.inputs[1] = inR.data();
    io.outputs[0] = outL.data();
    io.outputs[1] = outR.data();
    engine->process();
    return engine;
}

void BM_EngineRootBlock512(benchmark::State& state) {
    std::vector<float> inL(512, 0.1f), inR(512, 0.1f), outL(512), outR(512);
    auto engine = makeRoot(inL, inR, outL, outR);
    for (auto _ : state) {
        engine->process();
        benchmark::DoNotOptimize(outL.data());
    }
    countFrames(state);
    engine->beforeDelete();
}

void BM_EngineRootBlock512Events(benchmark::State& state) {
    const int events = static_cast<int>(state.range(0));
    std::vector<float> inL(512, 0.1f), inR(512, 0.1f), outL(512), outR(512);
    std::vector<std::unique_ptr<BenchRoot>> engines;
    for (int i = 0; i < kBatchEngines; ++i)
        engines.push_back(makeRoot(inL, inR, outL, outR));
    while (state.KeepRunningBatch(kBatchEngines)) {
        state.PauseTiming();
        for (auto& e : engines)
            queueBlockEvents(events,
                             [&](std::int32_t type, std::int32_t channel, float key, float value,
                                 std::int32_t at) { e->receiveMidiEvent(type, channel, key, value, at); });
        state.ResumeTiming();
        for (auto& e : engines) {
            e->process();
            benchmark::DoNotOptimize(outL.data());
        }
    }
    countFrames(state);
    for (auto& e : engines)
        e->beforeDelete();
}

} // namespace

BENCHMARK(BM_EngineBlock512);
BENCHMARK(BM_EngineBlock512Events)->Arg(0)->Arg(200);
BENCHMARK(BM_EngineRootBlock512);
BENCHMARK(BM_EngineRootBlock512Events)->Arg(0)->Arg(200);
