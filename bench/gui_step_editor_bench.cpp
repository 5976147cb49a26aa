// The step editor: 1,000 freehand drag events across a 128-step row bound to the real "MMap1"
// (every event sends the 512-byte row to the engine and posts the hint), and painting a 128-step
// bars editor drawn at 1220 x 720.
#include "editors/AM_View_GenericStep.h"
#include "editors/StepEditorRig.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

void BM_StepEditorFreehandDrag1000(benchmark::State& state) {
    kstep::EditorRig r;
    AM_View_GenericStep* c = r.addStep({0, 0, 1220, 720});
    r.bindMapper(c);
    const AM_Rect inner = c->getInnerRect();
    for (auto _ : state) {
        c->mouseDown(inner.x + 1, inner.y + inner.height * 0.5f, 0);
        for (int k = 0; k < 1000; ++k) {
            const float t = static_cast<float>(k % 200) / 200.0f;
            const float x = inner.x + inner.width * (k / 200 % 2 ? 1.0f - t : t);
            const float y = inner.y + inner.height * (0.5f + 0.4f * std::sin(0.05f * static_cast<float>(k)));
            c->mouseDrag(x, y, 0);
        }
        c->mouseUp(inner.x + 1, inner.y + 1, 0);
        benchmark::DoNotOptimize(c->getSteps()[64]);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_StepEditorFreehandDrag1000)->Unit(benchmark::kMillisecond);

void BM_StepEditorPaintBars128(benchmark::State& state) {
    kstep::EditorRig r;
    AM_View_GenericStep* c = r.addStep({0, 0, 1220, 720});
    r.colourAll(c);
    r.bindMapper(c);
    kstep::Row row{};
    for (int i = 0; i < 128; ++i)
        row[i] = std::sin(0.1f * static_cast<float>(i));
    r.setEngineRow(row);
    c->connectParameterPort(AM_View_GenericStep::kPortMeter, r.rig.param("MMap1", "Run"));
    r.setMeter("MMap1", "Run", 40.0f);
    c->timer();
    AM_AGG_Context context(1220, 720);
    for (auto _ : state) {
        c->paint(context);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StepEditorPaintBars128)->Unit(benchmark::kMicrosecond);

} // namespace
