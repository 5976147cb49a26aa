// The CLAP editor under a private Xvfb: opening it to its first frame with the tests' skin
// (create, set_parent, one tick through the host's timer), one tick of an open editor with nothing
// to redraw (the cost an idle editor adds per tick at the window's rate), and the whole process's
// CPU over 20 s of wall time with the shipped editor open and nothing moving, its timer run at the
// period it asked for, as a host runs it (with the ticks' own share and the untimed floor).
#include "ClapBenchHost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace {

namespace fs = std::filesystem;

using kbench::BenchHost;

// The tests' skin beside a stand-in plug-in file in a scratch folder, and a host window.
struct Scene : kbench::BenchScene {
    Scene() : BenchScene("korvane-editor-bench", 800, 500) {
        const fs::path data = plugData() / "Data";
        fs::create_directories(data / "Scripts");
        fs::create_directories(data / "Images");
        fs::create_directories(data / "Fonts");
        fs::copy_file(sourceRoot() / "tests" / "fixtures" / "skin" / "Scripts" / "Korvane.txt",
                      data / "Scripts" / "Korvane.txt", fs::copy_options::overwrite_existing);
    }
};

void BM_ClapEditorOpenToFirstFrame(benchmark::State& state) {
    kbench::openToFirstFrame<Scene>(state);
}
BENCHMARK(BM_ClapEditorOpenToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_ClapEditorIdleTick(benchmark::State& state) {
    Scene scene;
    BenchHost host;
    if (!host.open(scene.parent)) {
        state.SkipWithError("the editor did not open");
        return;
    }
    for (int i = 0; i < 20; ++i)
        host.tick(); // the first frames, then nothing is dirty
    for (auto _ : state)
        host.tick();
    host.gui->destroy(host.plugin);
}
BENCHMARK(BM_ClapEditorIdleTick)->Unit(benchmark::kMicrosecond);

// Shares of one core over a paced stretch of wall time: the whole process (every thread) and the
// editor's ticks themselves (the calling thread's CPU time inside them).
struct PacedShares {
    double process = 0.0, ticks = 0.0, count = 0.0;
};

// The host's timer at the editor's period for the given time; without ticking, the same pacing
// with the editor open shows what the process costs anyway (the floor).
PacedShares pace(BenchHost& host, std::chrono::milliseconds period, std::chrono::seconds length, bool tick) {
    using Clock = std::chrono::steady_clock;
    PacedShares shares;
    double tickSeconds = 0.0;
    const double cpuBefore = kbench::processCpuSeconds();
    const auto start = Clock::now(), end = start + length;
    auto next = start;
    while (Clock::now() < end) {
        if (tick) {
            const double before = kbench::threadCpuSeconds();
            host.tick();
            tickSeconds += kbench::threadCpuSeconds() - before;
            shares.count += 1.0;
        }
        next += period;
        std::this_thread::sleep_until(next);
    }
    const double wall = std::chrono::duration<double>(Clock::now() - start).count();
    shares.process = 100.0 * (kbench::processCpuSeconds() - cpuBefore) / wall;
    shares.ticks = 100.0 * tickSeconds / wall;
    return shares;
}

// The shipped skin, 20 s of an idle editor paced by the host's timer: the share of one core the
// whole process took (every thread), the ticks' own share and the ticks it ran; then the floor,
// the same time paced with the editor open and not ticked. Argument: seconds of wall time each.
void BM_ClapEditorIdleProcess(benchmark::State& state) {
    kbench::ShippedSkinScene scene("korvane-idle-bench");
    BenchHost host;
    if (!host.open(scene.parent) || host.periods.empty()) {
        state.SkipWithError("the editor did not open");
        return;
    }
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::milliseconds(host.periods.begin()->second);
    // The first frames and the background start-up (preset scan, images) settle first.
    const auto warm = Clock::now() + std::chrono::seconds(3);
    while (Clock::now() < warm) {
        host.tick();
        std::this_thread::sleep_for(period);
    }
    PacedShares ticked, floor;
    const std::chrono::seconds length(state.range(0));
    for (auto _ : state) {
        const PacedShares run = pace(host, period, length, true);
        ticked.process += run.process;
        ticked.ticks += run.ticks;
        ticked.count += run.count;
        floor.process += pace(host, period, length, false).process;
    }
    const auto rounds = static_cast<double>(state.iterations());
    state.counters["core_share_percent"] = benchmark::Counter(ticked.process / rounds);
    state.counters["tick_share_percent"] = benchmark::Counter(ticked.ticks / rounds);
    state.counters["floor_share_percent"] = benchmark::Counter(floor.process / rounds);
    state.counters["ticks"] = benchmark::Counter(ticked.count / rounds);
    state.counters["period_ms"] = benchmark::Counter(static_cast<double>(period.count()));
    host.gui->destroy(host.plugin);
}
BENCHMARK(BM_ClapEditorIdleProcess)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
