// The control tree's two hot paths: drawing a tree of 500 controls into a window-sized context,
// and finding the control under the pointer in the same tree.
#include "graphics/AM_AGG_Context.h"
#include "gui/ViewControlRig.h"

#include <benchmark/benchmark.h>

namespace {

void buildBenchModules(ktest::TestEngine& e) {
    e.addModule(new ktest::TestModule(&e, "Flt: Filter", {ktest::floatParam("Cut", "Cutoff", 0, 100, 50)}));
}

// 20 panes of 24 controls each: 500 controls under the root, laid out in a grid.
struct BenchTree {
    BenchTree() {
        top = rig.makeRoot();
        top->setBounds({0, 0, 1000, 800});
        for (int p = 0; p < 20; ++p) {
            const float px = static_cast<float>(p % 5) * 200.0f, py = static_cast<float>(p / 5) * 200.0f;
            kvc::TestControl* pane = rig.add(top, {px, py, 190, 190}, ("pane" + std::to_string(p)).c_str());
            pane->fill = 0x202020ffu;
            for (int k = 0; k < 24; ++k) {
                const float kx = static_cast<float>(k % 6) * 30.0f, ky = static_cast<float>(k / 6) * 45.0f;
                rig.add(pane, {kx + 5, ky + 5, 28, 40},
                        ("k" + std::to_string(p) + "_" + std::to_string(k)).c_str())
                    ->fill = 0x8090a0ffu;
            }
        }
    }
    kvc::ControlRig rig{buildBenchModules};
    kvc::TestControl* top = nullptr;
};

void BM_PaintTree500Controls(benchmark::State& state) {
    BenchTree tree;
    AM_AGG_Context context(1000, 800);
    context.setClipRect({0, 0, 1000, 800});
    for (auto _ : state) {
        tree.top->paintTree(context, {0, 0, 1000, 800}, true, true, false);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_PaintTree500Controls)->Unit(benchmark::kMillisecond);

void BM_HitTest500Controls(benchmark::State& state) {
    BenchTree tree;
    float x = 0.0f;
    for (auto _ : state) {
        x = x >= 999.0f ? 0.0f : x + 7.3f;
        benchmark::DoNotOptimize(tree.top->getControlInPoint(x, 0.77f * x, false, nullptr));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HitTest500Controls);

} // namespace
