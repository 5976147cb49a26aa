// The preset browser's frame costs on the tests' browser (a 400 x 300 editor built by its layout
// script over a real database): laying the three panes out, and painting the whole editor with a
// selected folder of 2,000 presets, once in the folder mode (tree, list, inspector) and once in the
// search mode (tag filter, the search's 2,000 results, inspector). A paint must fit a 60 Hz frame
// (16.7 ms). Release build, this machine (load 5 to 8): pane layout 7.4 us, folder mode 7.4 ms,
// search mode 8.2 ms.
#include "browserviews/PresetBrowserRig.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

struct PresetBrowserBench {
    kpb::PresetBrowserRig t;

    PresetBrowserBench() {
        const std::string state = t.lib.model().presetWith("VCC", "Porta", 5.0f);
        char name[32];
        for (int i = 0; i < 2000; ++i) {
            std::snprintf(name, sizeof name, "Many %04d.vkp", i);
            ktest::writeFile(t.lib.localDir / "Many" / name, state);
        }
        t.list().rescanDatabase();
        ktest::waitForScan(t.impl());
        t.list().rebuildFileFolders();
        t.list().selectFolder(t.lib.folder("\\Local\\Many"), true);
        t.list().setCurrentPreset("Many 0007", ".vkp", t.lib.presetId("Many 0007"));
        for (int i = 0; i < 4; ++i) {
            t.manager->onTimer();
            t.paint();
        }
    }
    void searchMode() {
        t.browser->receiveMessage(nullptr, AM_View_PresetBrowser::kMsgSearchMode, 0,
                                  const_cast<char*>("Presets"));
        t.type("Many");
        for (int i = 0; i < 4; ++i) {
            t.manager->onTimer();
            t.paint();
        }
    }
};

void BM_PresetBrowserPaneLayout(benchmark::State& state) {
    PresetBrowserBench b;
    for (auto _ : state) {
        b.t.browser->updatePanes();
        b.t.browser->layoutPanes();
        benchmark::DoNotOptimize(b.t.browser->getPaneColumns().data());
    }
}
BENCHMARK(BM_PresetBrowserPaneLayout)->Unit(benchmark::kMicrosecond);

void presetBrowserPaintLoop(benchmark::State& state, PresetBrowserBench& b) {
    state.counters["entries"] = static_cast<double>(b.t.list().entries().size());
    for (auto _ : state) {
        // The panes are laid out again and everything is drawn, as after a resize.
        b.t.browser->updatePanes();
        b.t.manager->draw(nullptr);
        benchmark::DoNotOptimize(b.t.manager->getWindowContext().getPixels());
    }
}

void BM_PresetBrowserPaintFolderMode(benchmark::State& state) {
    PresetBrowserBench b;
    presetBrowserPaintLoop(state, b);
}
BENCHMARK(BM_PresetBrowserPaintFolderMode)->Unit(benchmark::kMillisecond);

void BM_PresetBrowserPaintSearchMode(benchmark::State& state) {
    PresetBrowserBench b;
    b.searchMode();
    presetBrowserPaintLoop(state, b);
}
BENCHMARK(BM_PresetBrowserPaintSearchMode)->Unit(benchmark::kMillisecond);

} // namespace
