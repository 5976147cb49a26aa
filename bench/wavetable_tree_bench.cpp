// Scanning a wavetable folder of 8,000 files in 80 folders into the selector's tree, and finding a
// file in it by its full path (what every selector step and menu does first).
#include "script/WaveTableTree.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// 80 folders of 100 empty ".wav" files: the scan reads names only.
struct WavetableTreeBenchFolder {
    WavetableTreeBenchFolder() {
        root = fs::temp_directory_path() / ("korvane-wavetable-tree-bench-" + std::to_string(::getpid()));
        for (int f = 0; f < 80; ++f) {
            char folder[32];
            std::snprintf(folder, sizeof folder, "Bank %02d", f);
            fs::create_directories(root / folder);
            for (int i = 0; i < 100; ++i) {
                char file[48];
                std::snprintf(file, sizeof file, "Table %03d-WT%d.wav", i, 64 << (i % 4));
                std::ofstream(root / folder / file);
            }
        }
    }
    ~WavetableTreeBenchFolder() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
};

WavetableTreeBenchFolder& wavetableTreeBenchFolder() {
    static WavetableTreeBenchFolder folder;
    return folder;
}

void BM_WavetableTreeScan8000Files(benchmark::State& state) {
    const std::string root = wavetableTreeBenchFolder().root.string();
    std::int32_t folders = 0, files = 0;
    for (auto _ : state) {
        WaveTableTree tree;
        WaveTableTree::scanFolder(&tree, root, true, &folders, &files);
        benchmark::DoNotOptimize(tree.getFirstChild());
    }
    state.counters["folders"] = folders;
    state.counters["files"] = files;
}
BENCHMARK(BM_WavetableTreeScan8000Files)->Unit(benchmark::kMillisecond);

void BM_WavetableTreeFindByPath(benchmark::State& state) {
    const std::string root = wavetableTreeBenchFolder().root.string();
    WaveTableTree tree;
    WaveTableTree::scanFolder(&tree, root, true);
    const std::string last = WaveTableTree::joinPath(root, "Bank 79/Table 099-WT512.wav");
    for (auto _ : state)
        benchmark::DoNotOptimize(WaveTableTree::findByPath(&tree, last));
}
BENCHMARK(BM_WavetableTreeFindByPath)->Unit(benchmark::kMicrosecond);

} // namespace
