// Vector shapes: one cell-automaton step at the largest radii a script may set (50 + 50; goal:
// under 16 ms, one frame), and each of the eight shapes drawn at 256 x 256, the cell texture's
// 65,536 cells included.
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_CaptionRect.h"
#include "graphics/AM_CellShape.h"
#include "graphics/AM_RoundRect.h"
#include "graphics/AM_ShapeCirc.h"
#include "graphics/AM_ShapeHexaRect.h"
#include "graphics/AM_ShapeRotateTri.h"
#include "graphics/AM_ShapeStar.h"
#include "graphics/AM_ShapeTickRing.h"
#include "graphics/SvgTestOwner.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_CellStepRadius100(benchmark::State& state) {
    ktest::ShapeOwner owner;
    AM_CellShape cells(&owner, 0);
    cells.radius1 = 50.0f;
    cells.radius2 = 50.0f;
    for (auto _ : state) {
        cells.step();
        benchmark::DoNotOptimize(cells.cells().data());
        state.PauseTiming();
        cells.reseed(); // a stepped grid is all 0 or 1; keep the work that of a live texture
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CellStepRadius100)->Unit(benchmark::kMillisecond);

std::unique_ptr<AM_Shape> shapeFor(int kind, AM_IViewMan* owner) {
    switch (kind) {
    case 0:
        return std::make_unique<AM_ShapeCirc>(owner, 0);
    case 1:
        return std::make_unique<AM_ShapeRotateTri>(owner, 0);
    case 2:
        return std::make_unique<AM_ShapeTickRing>(owner, 0);
    case 3:
        return std::make_unique<AM_RoundRect>(owner, 0);
    case 4:
        return std::make_unique<AM_CaptionRect>(owner, 0);
    case 5:
        return std::make_unique<AM_ShapeStar>(owner, 0);
    case 6:
        return std::make_unique<AM_ShapeHexaRect>(owner, 0);
    default:
        return std::make_unique<AM_CellShape>(owner, 0);
    }
}

void BM_DrawShape256(benchmark::State& state) {
    ktest::ShapeOwner owner;
    AM_Colour* a = owner.colour("a", 0x3c8ce6ff);
    AM_Colour* b = owner.colour("b", 0xe6503cff);
    auto shape = shapeFor(static_cast<int>(state.range(0)), &owner);
    for (int i = 0; i < shape->getColourCount(); ++i)
        shape->setColour(i, i % 2 ? b : a);
    if (auto* star = dynamic_cast<AM_ShapeStar*>(shape.get())) {
        star->params[AM_ShapeStar::kCornerRadius] = 10;
        star->params[AM_ShapeStar::kEdgeBow] = 30;
        star->params[AM_ShapeStar::kOutline] = 2;
    }
    if (auto* ring = dynamic_cast<AM_ShapeTickRing*>(shape.get())) ring->numDivs = 3;
    if (auto* hexa = dynamic_cast<AM_ShapeHexaRect*>(shape.get())) hexa->hexOut = 20;
    if (auto* cells = dynamic_cast<AM_CellShape*>(shape.get())) cells->restart = 0.0f;
    AM_AGG_Context context(256, 256);
    float position = 0.0f;
    for (auto _ : state) {
        // The cell texture steps on one draw in six, as on screen.
        shape->drawFrame(context, {0, 0, 256, 256}, position, 0, 0.8f);
        position = position >= 1.0f ? 0.0f : position + 0.125f;
        benchmark::DoNotOptimize(context.getPixels());
    }
    state.SetLabel(shape->getTypeName());
}
BENCHMARK(BM_DrawShape256)->DenseRange(0, 7)->Unit(benchmark::kMicrosecond);

} // namespace
