// The older ordered curve editor: one drag step that carries a point past its neighbour (press
// copy restored, merge, walk, split) on a 64-segment curve, and a full paint of that curve on a
// 600 x 300 context. Together they must fit a 60 Hz frame (16.7 ms).
#include "graphics/AM_AGG_Context.h"
#include "guibase/AM_IViewMan.h"
#include "splineedit/AM_SplineWaveEditor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

class SplineWaveBenchMan : public AM_IViewMan {
public:
    int32_t nextRunningNumber() override { return n++; }
    AM_Colour* findColour(const char*) override { return nullptr; }
    void addColour(AM_Colour*) override {}
    int32_t n = 0;
};

// 64 free segments of width 1 with a wavy height.
std::unique_ptr<AM_SplineWaveEditor> splineWaveBenchEditor(SplineWaveBenchMan& man) {
    auto editor = std::make_unique<AM_SplineWaveEditor>(&man, AM_Rect{0, 0, 600, 300});
    SplineContainer& c = editor->container();
    SplineSegment s = c.segments[0];
    while (c.getNumSegments(0) < 64)
        c.insertSegments(s);
    for (int j = 0; j < 64; ++j) {
        SplineSegment& seg = c.segments[static_cast<std::size_t>(j)];
        const float a = 0.5f + 0.4f * std::sin(0.7f * static_cast<float>(j));
        const float b = 0.5f + 0.4f * std::sin(0.7f * static_cast<float>(j + 1));
        seg.y0 = a, seg.y3 = b, seg.x1 = seg.x0 + 0.3f, seg.y1 = a, seg.x2 = seg.x3 - 0.3f, seg.y2 = b;
    }
    return editor;
}

void BM_SplineWaveReinsertDrag(benchmark::State& state) {
    SplineWaveBenchMan man;
    auto editor = splineWaveBenchEditor(man);
    const float length = editor->container().getCurve(0);
    const AM_Point press = editor->curveToScreen({20.0f, editor->container().segments[19].y3}, length);
    editor->mouseDown(press.x, press.y, 0);
    bool far = false;
    for (auto _ : state) {
        // Alternating between two landing places keeps every step a real re-insertion.
        const AM_Point to = editor->curveToScreen({far ? 40.5f : 30.5f, 0.5f}, length);
        editor->mouseDrag(to.x, to.y, 0);
        far = !far;
        benchmark::DoNotOptimize(editor->container().segments[30]);
    }
}
BENCHMARK(BM_SplineWaveReinsertDrag)->Unit(benchmark::kMicrosecond);

void BM_SplineWavePaint(benchmark::State& state) {
    SplineWaveBenchMan man;
    auto editor = splineWaveBenchEditor(man);
    AM_AGG_Context context(600, 300);
    for (auto _ : state) {
        editor->paint(context);
        benchmark::DoNotOptimize(context.getPixels());
    }
}
BENCHMARK(BM_SplineWavePaint)->Unit(benchmark::kMicrosecond);

} // namespace
