// The display's and the info display's hot paths: the target menu of a reference over a large
// parameter table (64 modules of 24 learnable targets each), and painting the info display with a
// 27-character preset name once the name has been fitted.
#include "controls/AM_View_InfoDisplay.h"
#include "controls/DisplayRig.h"
#include "graphics/AM_AGG_Context.h"

#include <benchmark/benchmark.h>

#include <deque>
#include <string>
#include <vector>

namespace {

// Times opening a display's target menu over a large parameter table, and repainting an info
// display whose name is already fitted. buildLargeTable runs while the rig is being set up and
// adds 64 modules of 24 targets to the usual ones. Each benchmark then puts one control under the
// root, makes it visible and gives it its parameter or name before the loop. Checks after the loop
// mark the run as failed if the timed work was not the intended work.
void buildLargeTable(ktest::TestEngine& e) {
    kdisplay::buildModules(e);
    for (int m = 0; m < 64; ++m) {
        std::vector<ParameterInfo> table;
        for (int p = 0; p < 24; ++p) {
            // The table receives c_str pointers, and a deque does not move its elements on
            // push_back, so earlier pointers stay valid. A growing vector would move short strings
            // together with their characters. Being static, the names also outlive the engine that
            // uses them.
            static std::deque<std::string> names;
            names.push_back("P" + std::to_string(m) + "_" + std::to_string(p));
            table.push_back(kdisplay::target(names.back().c_str(), names.back().c_str()));
        }
        static std::deque<std::string> modules;
        modules.push_back("M" + std::to_string(m) + ": Module " + std::to_string(m));
        e.addModule(new ktest::TestModule(&e, modules.back().c_str(), std::move(table)));
    }
}

void BM_DisplayTargetMenuLargeTable(benchmark::State& state) {
    kvc::ControlRig rig{buildLargeTable};
    kvc::TestControl* root = rig.makeRoot();
    auto* d = new AM_View_Display(&rig.viewMan, {10, 10, 64, 12});
    root->addChild(d, AM_ViewControl::kAllLayers, false);
    d->setScriptPersistent(false);
    d->setVisible(true, AM_ViewControl::kAllLayers, false);
    d->connectParameter("integer", "MM", "Tgt", nullptr);
    for (auto _ : state) {
        // The point (20, 15) lies inside the display, which covers x 10 to 74 and y 10 to 22.
        d->showTargetMenu(20, 15);
        benchmark::ClobberMemory();
    }
    // A negative index means the last added module has no submenu, in which case the time would
    // stand for a shorter table.
    if (rig.viewMan.submenu({"Module 63"}) < 0) state.SkipWithError("the last module is not listed");
    // Counts the 1,536 added targets per pass; those from kdisplay::buildModules are left out.
    state.SetItemsProcessed(state.iterations() * 64 * 24);
}
BENCHMARK(BM_DisplayTargetMenuLargeTable)->Unit(benchmark::kMicrosecond);

void BM_InfoDisplayPaintFittedName(benchmark::State& state) {
    kvc::ControlRig rig{kdisplay::buildModules};
    kvc::TestControl* root = rig.makeRoot();
    auto* info = static_cast<AM_View_InfoDisplay*>(AM_View_InfoDisplay::create(&rig.viewMan));
    info->setBounds({10, 10, 200, 24});
    root->addChild(info, AM_ViewControl::kAllLayers, false);
    info->setScriptPersistent(false);
    info->setVisible(true, AM_ViewControl::kAllLayers, false);
    info->receiveMessage(nullptr, 63, 0, const_cast<char*>("Warm Analog Pad With Chorus"));
    // The 200 x 24 control starts at (10, 10), so this size leaves a margin of 10 on each side.
    AM_AGG_Context context(220, 44);
    info->paint(context); // the first paint fits the name
    // Kept for comparison after the loop: an unchanged count proves that no timed paint fitted the
    // name again.
    const int fits = info->getFitCount();
    for (auto _ : state) {
        info->paint(context);
        benchmark::ClobberMemory();
    }
    if (info->getFitCount() != fits) state.SkipWithError("the name was fitted again");
    if (info->getPaintedTexts().empty()) state.SkipWithError("nothing painted");
}
BENCHMARK(BM_InfoDisplayPaintFittedName)->Unit(benchmark::kMicrosecond);

} // namespace
