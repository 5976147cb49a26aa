// One drag step of the curve list selector with 32 used slots and their previews: the drag alone
// (positions restored, placed and pushed) and the drag with the repaint it asks for, on a
// 600 x 120 context. The step and its paint must fit a 60 Hz frame (16.7 ms).
#include "graphics/AM_AGG_Context.h"
#include "splineedit/AM_View_UnoSplineSelect.h"
#include "splineedit/CurveModuleRig.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

UnoSpline::Array selectBenchCurve(int k) {
    std::vector<std::pair<float, float>> points;
    for (int i = 0; i <= 12; ++i) {
        const float u = static_cast<float>(i) / 12.0f;
        points.push_back({u, 0.5f + 0.4f * std::sin(6.0f * u + 0.3f * static_cast<float>(k))});
    }
    UnoSpline::Array a = kcurvemod::makeCurve(points, "bench");
    for (int i = 0; i < a.numPoints; ++i)
        a.points[i].OV = {0.2f, 0.6f}, a.points[i].IV = {0.7f, 0.3f};
    return a;
}

struct SelectBenchRig {
    kcurvemod::CurveModuleRig rig;
    AM_View_UnoSplineSelect* select = rig.add(new AM_View_UnoSplineSelect(&rig.viewMan, {0, 0, 600, 120}));
    AM_AGG_Context context{600, 120};

    SelectBenchRig() {
        for (int k = 0; k < 32; ++k)
            rig.writeCurve(k, selectBenchCurve(k));
        select->connectParameterPort(AM_View_UnoSplineSelect::kPortDescriptor, rig.param("Crv", "CurveMD"));
        select->connectParameterPort(AM_View_UnoSplineSelect::kPortPositions, rig.param("Crv", "CrvPos"));
        std::vector<float> positions;
        for (int k = 0; k < 32; ++k)
            positions.push_back(static_cast<float>(k) * 100.0f / 31.0f);
        rig.writePositions(kcurvemod::usedPositions(positions, 16));
        for (int i = 0; i < 6 * 32; ++i)
            select->timer();
        select->paint(context);
        for (int i = 0; i < 12; ++i)
            select->timer();
        const AM_Point marker = select->getMarker(16);
        select->mouseDown(marker.x, marker.y, 0);
    }
    // Alternates the pointer between two places across other curves, so every step pushes.
    float pointer(std::int64_t step) const {
        const AM_Point a = select->getAxisStart(), b = select->getAxisEnd();
        return a.x + (b.x - a.x) * (step % 2 == 0 ? 0.2f : 0.8f);
    }
};

void BM_SelectorDragStep(benchmark::State& state) {
    SelectBenchRig r;
    std::int64_t step = 0;
    for (auto _ : state) {
        r.select->mouseDrag(r.pointer(step++), r.select->getAxisStart().y, 0);
        benchmark::DoNotOptimize(r.select->getEntry(16).position);
    }
}
BENCHMARK(BM_SelectorDragStep)->Unit(benchmark::kMicrosecond);

void BM_SelectorDragStepAndPaint(benchmark::State& state) {
    SelectBenchRig r;
    std::int64_t step = 0;
    for (auto _ : state) {
        r.select->mouseDrag(r.pointer(step++), r.select->getAxisStart().y, 0);
        r.select->timer();
        r.context.clear();
        r.select->paint(r.context);
        benchmark::DoNotOptimize(r.context.getPixels());
    }
}
BENCHMARK(BM_SelectorDragStepAndPaint)->Unit(benchmark::kMicrosecond);

} // namespace
