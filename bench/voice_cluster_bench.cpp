// The voice circuit's cluster dispatch: 16 voices of a child with a fixed cost per frame,
// rendered with MultiCore off, on the 16 workers and on a host-style thread pool: wall time per
// chunk, and the process's CPU time per chunk (every thread; the CPU column). Work 3 costs about
// what a voice of the default patch costs (4-5 us per chunk of 64 frames). With a child that
// costs nothing and every voice handed over, the hand-over cost per dispatched voice.
#include "../tests/voices/VoiceRenderRig.h"
#include "engine/AM_FloatingPointGuard.h"
#include "voices/AM_VoiceClusters.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace {

namespace P = AM_VoiceParam;

// Per voice and frame `work` rounds of a small recurrence, added into the circuit's channel.
class CostVoice : public AM_AudioObject {
public:
    CostVoice(AM_AudioObjectOwner* owner, std::int32_t work_)
        : AM_AudioObject(owner, "Cost: Cost"), work(work_) {}
    // The voice's state is a single float, kept at the start of this block.
    std::int32_t getVoiceDataSize() override { return 16; }
    std::int32_t getSharedDataSize() override { return 16; }
    AM_ProcessRoutine getProcessRoutine(AM_ProcessContext&) override { return &CostVoice::render; }
    // A static routine, so it finds its object through the record. Start and length count units of
    // 16 frames: start 0 and length 4 cover frames 0 to 63.
    static void render(std::int32_t& start, std::int32_t& length, AM_RunRecord& record,
                       AM_ProcessContext& context) {
        auto& ctx = static_cast<AM_CircuitContext&>(context);
        auto* self = static_cast<CostVoice*>(record.module);
        // A reference into the voice's own state, so the recurrence carries on from one chunk to
        // the next and voices do not share it.
        float& x = *static_cast<float*>(record.voiceState);
        for (std::int32_t f = 16 * start; f < 16 * (start + length); ++f) {
            for (std::int32_t i = 0; i < self->work; ++i)
                x = x * 0.999f + 0.001f * std::sin(x + 1.0f);
            // Adds instead of assigning, since the voices share the channel. With work 0 the inner
            // loop is skipped but this addition still runs for each frame.
            ctx.work[record.outputChannel][f] += x;
        }
    }
    std::int32_t work = 0;
};

// A host thread pool: threads that take task indexes from a shared counter.
class BenchPool {
public:
    // The threads start in the body, after the counters declared below the vector have been
    // initialised, so no thread reads them too early.
    explicit BenchPool(AM_AudioMan& engine_, std::int32_t threads) : engine(engine_) {
        for (std::int32_t i = 0; i < threads; ++i)
            pool.emplace_back([this] { loop(); });
    }
    // quit is set before the generation changes, so a thread woken by the change finds it set. The
    // change itself matters as much as the notification: a thread that has not yet begun to wait
    // sees a new value and does not sleep. All threads are joined before the members go away.
    ~BenchPool() {
        quit.store(true);
        generation.fetch_add(1);
        generation.notify_all();
        for (std::thread& t : pool)
            t.join();
    }
    // Static, so that it can be passed as a plain function with the pool as its host pointer. The
    // caller takes no tasks itself; it yields until the threads have finished them all. With a
    // count of 3, next hands out 0, 1 and 2, and the call returns when done reaches 3.
    static bool request(void* host, std::uint32_t count) {
        auto* self = static_cast<BenchPool*>(host);
        self->taskCount.store(count);
        self->next.store(0);
        self->done.store(0);
        // The release makes the new task count and the cleared counters visible to a thread that
        // reads the new generation with acquire.
        self->generation.fetch_add(1, std::memory_order_release);
        self->generation.notify_all();
        while (self->done.load(std::memory_order_acquire) < count)
            std::this_thread::yield();
        return true;
    }

private:
    void loop() {
        AM_AudioThread::Scope audio;
        // Read before any task is taken. If a request arrives while this thread is still busy, the
        // generation no longer equals seen, so the wait below returns at once and the request is
        // not missed.
        std::uint32_t seen = generation.load(std::memory_order_acquire);
        for (;;) {
            // Work that came before this thread first waited is taken too.
            for (std::uint32_t i = next.fetch_add(1); i < taskCount.load(); i = next.fetch_add(1)) {
                engine.runClusterTask(i);
                // Counted only after the task has run. The release pairs with the acquire in
                // request, so the caller sees what the task wrote.
                done.fetch_add(1, std::memory_order_release);
            }
            if (quit.load()) return;
            generation.wait(seen);
            seen = generation.load(std::memory_order_acquire);
        }
    }
    AM_AudioMan& engine;
    std::vector<std::thread> pool;
    std::atomic<std::uint32_t> generation{0}, next{0}, done{0}, taskCount{0};
    std::atomic<bool> quit{false};
};

// The values are passed as benchmark arguments and cast back, so the numbers and the names must
// stay in step.
enum Mode { kOff = 0, kWorkers = 1, kPool = 2 };

// An engine holding one voice circuit with sixteen notes sounding, ready to be rendered chunk by
// chunk.
struct BenchRig {
    BenchRig(Mode mode, std::int32_t work) {
        // The pool is in place before the engine is engaged. In the other two modes no pool is
        // made and no request is set.
        if (mode == kPool) {
            pool = std::make_unique<BenchPool>(engine, 4);
            engine.setThreadPoolRequest(&BenchPool::request, pool.get());
        }
        // The circuit is created inside this function, so vc is null until it has run; everything
        // that uses vc comes after engage.
        engine.build = [this, work](ktest::TestEngine& e) {
            e.addModule(new ktest::ControllerSources(&e));
            vc = new AM_VoiceCircuit(&e);
            vc->useStandardParameters();
            vc->useVoiceCountTable(true);
            vc->add(new CostVoice(&e, work));
            e.addModule(vc);
        };
        engine.engage();
        AM_CircuitContext& c = *engine.getCircuitContext();
        c.sampleRate = 48000.0f;
        // Kept beside the rate as its reciprocal, so the two have to be changed together.
        c.inverseSampleRate = 1.0f / 48000.0f;
        AM_MainLoopCircuit* main = engine.getMainLoopCircuit();
        record = main->getRunRecord(main->findRecordByShortName("VCC"));
        set(P::kVoices, 7);
        set(P::kMultiCore, mode == kOff ? 0.0f : 1.0f);
        AM_AudioThread::Scope audio;
        // Sixteen different notes, 40 to 70 in steps of two, all with velocity 100.
        for (std::int32_t k = 0; k < 16; ++k)
            vc->receiveMidiEvent(AM_MidiEventType::kNote, 0, static_cast<float>(40 + 2 * k), 100.0f, 0,
                                 AM_VoiceCircuit::kNoTag);
        // Renders the first chunk here, so the start of the notes falls outside the measured
        // loops.
        chunk();
    }
    // The body runs before the members are destroyed, so the engine drops its pointer to the pool
    // while the pool still exists.
    ~BenchRig() { engine.setThreadPoolRequest(nullptr, nullptr); }
    // j counts from the circuit's own first parameter; the circuit's offset in the engine is added
    // to reach the engine's index. The value takes effect through applyPendingChanges, which is
    // why the audio scope is opened only for that call.
    void set(std::int32_t j, float value) {
        engine.setParameterValue(vc->parameterOffset + vc->firstOwnParameter() + j, value, false);
        AM_AudioThread::Scope audio;
        vc->applyPendingChanges();
    }
    // The routine takes start and length by reference, so they are fresh locals for each call. The
    // counter moves on by the same four units, which are 64 frames.
    void chunk() {
        std::int32_t start = 0, n = 4;
        AM_CircuitContext& c = *engine.getCircuitContext();
        AM_VoiceCircuit::processChunk(start, n, *record, c);
        c.unitCounter += 4;
    }
    std::unique_ptr<BenchPool> pool; // outlives nothing it serves: the engine goes first
    ktest::TestEngine engine;
    AM_VoiceCircuit* vc = nullptr;
    AM_RunRecord* record = nullptr;
};

void BM_VoiceClusters_SixteenVoices(benchmark::State& state) {
    BenchRig rig(static_cast<Mode>(state.range(0)), static_cast<std::int32_t>(state.range(1)));
    AM_FloatingPointGuard flushToZero;
    // Noted after the rig is built, so voices handed out while setting it up are not counted.
    const std::int64_t before = rig.vc->getClusters()->handedOut();
    for (auto _ : state) {
        AM_AudioThread::Scope audio;
        rig.chunk();
    }
    state.SetLabel(state.range(0) == kOff       ? "MultiCore off"
                   : state.range(0) == kWorkers ? "workers"
                                                : "host pool");
    // A rate would be chunks per second; inverting it gives seconds per chunk. For example, 1000
    // chunks in 0.02 s come out as 20 us.
    state.counters["per_chunk"] = benchmark::Counter(
        static_cast<double>(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["handed_per_chunk"] = static_cast<double>(rig.vc->getClusters()->handedOut() - before) /
                                         static_cast<double>(state.iterations());
}
// Every mode is run with every amount of work, which makes nine runs.
BENCHMARK(BM_VoiceClusters_SixteenVoices)
    ->ArgsProduct({{kOff, kWorkers, kPool}, {3, 8, 64}})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

void BM_VoiceClusters_HandOverPerVoice(benchmark::State& state) {
    BenchRig rig(static_cast<Mode>(state.range(0)), 0);
    // With the threshold at zero, even voices that cost nothing are handed over; that is what this
    // benchmark has to measure.
    rig.vc->getClusters()->setMinimumHandOverWork(0);
    AM_FloatingPointGuard flushToZero;
    const std::int64_t before = rig.vc->getClusters()->handedOut();
    for (auto _ : state) {
        AM_AudioThread::Scope audio;
        rig.chunk();
    }
    const auto handed = static_cast<double>(rig.vc->getClusters()->handedOut() - before);
    state.SetLabel(state.range(0) == kWorkers ? "workers" : "host pool");
    // The elapsed time divided by the voices handed over, so it also carries the fixed cost of
    // each chunk. For example, 16,000 voices in 8 ms give 0.5 us each.
    state.counters["per_handed_voice"] =
        benchmark::Counter(handed, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// Only the two modes that hand voices over are run, since the figure is divided by their number.
BENCHMARK(BM_VoiceClusters_HandOverPerVoice)
    ->Arg(kWorkers)
    ->Arg(kPool)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

} // namespace
