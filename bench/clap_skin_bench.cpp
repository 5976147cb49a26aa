// The shipped editor (data/Korvane.data) through clap_entry under a private Xvfb: opening it to
// its first frame, a full redraw of each page at 100 % and 150 %, and the idle cost of an open
// editor per second of host timer ticks, with nothing moving and with the meters moving.
#include "ClapBenchHost.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_View_Pane.h"
#include "guibase/AM_GuiObject.h"
#include "plugin/AM_PluginEditor.h"
#include "plugin/clap/AM_CLAP_Plugin.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <vector>

namespace {

using SkinHost = kbench::BenchHost;

using SkinScene = kbench::ShippedSkinScene;

AM_AGG_ViewMan* managerOf(const clap_plugin_t* p) {
    auto* plugin = static_cast<AM_CLAP_Plugin*>(AM_CLAP_PluginBase::from(p));
    return plugin->getEditor() ? plugin->getEditor()->getViewMan() : nullptr;
}

void BM_SkinOpenToFirstFrame(benchmark::State& state) {
    kbench::openToFirstFrame<SkinScene>(state);
}
BENCHMARK(BM_SkinOpenToFirstFrame)->Unit(benchmark::kMillisecond);

// Arguments: page, scale in percent.
void BM_SkinPageFullRedraw(benchmark::State& state) {
    SkinScene scene;
    SkinHost host;
    AM_AGG_ViewMan* manager = host.open(scene.parent) ? managerOf(host.plugin) : nullptr;
    auto* pages = manager ? dynamic_cast<AM_View_Pane*>(
                                AM_GuiObject::findDescendantByName(manager->getTopView(), "MainPane"))
                          : nullptr;
    if (!pages || state.range(0) >= pages->getLayerCount()) {
        state.SkipWithError("no such page");
        return;
    }
    manager->setGuiScale(static_cast<float>(state.range(1)) / 100.0f);
    pages->selectLayer(static_cast<int>(state.range(0)));
    for (int i = 0; i < 10; ++i)
        host.tick();
    state.SetLabel(pages->getLayerName(static_cast<int>(state.range(0))));
    for (auto _ : state)
        manager->redrawAll();
    host.gui->destroy(host.plugin);
}
BENCHMARK(BM_SkinPageFullRedraw)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {100, 150}})
    ->Unit(benchmark::kMillisecond);

// One second of host timer ticks at 30 Hz on an open editor; the counter is the share of one
// core that the editor takes. Argument: 1 with the level and CPU meters moving, 0 with nothing.
void BM_SkinIdleSecond(benchmark::State& state) {
    SkinScene scene;
    SkinHost host;
    if (!host.open(scene.parent)) {
        state.SkipWithError("the editor did not open");
        return;
    }
    for (int i = 0; i < 20; ++i)
        host.tick();
    AM_AGG_ViewMan* manager = managerOf(host.plugin);
    std::vector<AM_ViewControl*> meters;
    for (const char* name : {"KvVu", "KvPeak", "KvCpu"})
        if (auto* c = manager ? dynamic_cast<AM_ViewControl*>(
                                    AM_GuiObject::findDescendantByName(manager->getTopView(), name))
                              : nullptr)
            meters.push_back(c);
    double busy = 0.0;
    for (auto _ : state) {
        const double before = kbench::processCpuSeconds();
        for (int i = 0; i < 30; ++i) {
            // Moving meters: each redraws its own box every tick.
            if (state.range(0))
                for (AM_ViewControl* m : meters)
                    m->invalidate();
            host.tick();
        }
        busy += kbench::processCpuSeconds() - before;
    }
    state.counters["core_share_percent"] =
        benchmark::Counter(100.0 * busy / static_cast<double>(state.iterations()));
    host.gui->destroy(host.plugin);
}
BENCHMARK(BM_SkinIdleSecond)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
