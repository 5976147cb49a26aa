// The CLAP editor with the tests' skin under a private Xvfb: opening it to its first frame
// (create, set_parent, one tick through the host's timer), and one tick of an open editor with
// nothing to redraw (the cost an idle editor adds per tick at the window's rate).
#include "ClapBenchHost.h"

#include <benchmark/benchmark.h>

#include <filesystem>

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

void BM_ClapEditorOpenToFirstFrame(benchmark::State& state) { kbench::openToFirstFrame<Scene>(state); }
BENCHMARK(BM_ClapEditorOpenToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_ClapEditorIdleTick(benchmark::State& state) {
    Scene scene;
    BenchHost host;
    if (!host.open(scene.parent)) {
        state.SkipWithError("the editor did not open");
        return;
    }
    for (int i = 0; i < 20; ++i) host.tick(); // the first frames, then nothing is dirty
    for (auto _ : state) host.tick();
    host.gui->destroy(host.plugin);
}
BENCHMARK(BM_ClapEditorIdleTick)->Unit(benchmark::kMicrosecond);

} // namespace
