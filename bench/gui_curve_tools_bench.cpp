// One drag step of the point tool and of the paint tool on a 256-point curve, as the controller
// runs it (snapshot restored, tool, repair), and a full edit-mode paint with grid, guide and
// handles on a 600 x 300 context. A drag step plus a paint must fit a 60 Hz frame (16.7 ms).
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Colour.h"
#include "guibase/AM_IViewMan.h"
#include "splineedit/UNO_Curve_EditController.h"
#include "splineedit/UNO_ToolCode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

namespace {

// Times curve editing on generated sine curves. Both drag benchmarks keep a snapshot and copy it
// back before each step, since the tools change the curve in place and edits would otherwise add
// up; sanitize then runs after the tool, inside the timing. The paint benchmark instead connects
// an edit controller to tools, a grid, a guide curve and a small colour table, and repaints an
// unchanged curve. The tools and the controller work through raw pointers to objects owned by the
// benchmark function.
UnoSpline::Array dense(int count, float phase) {
    UnoSpline::Array c;
    for (int i = 0; i < count; ++i) {
        // Runs from 0 to exactly 1, so 256 points lie 1/255 apart. The division needs a count of
        // at least 2.
        const float u = static_cast<float>(i) / static_cast<float>(count - 1);
        // Four full waves between 0.1 and 0.9, which keeps the points clear of the 0 and 1 levels.
        c.points[i].XY = {u, 0.5f + 0.4f * std::sin(2.0f * std::numbers::pi_v<float> * 4.0f * u + phase)};
        c.points[i].indexUnsorted = static_cast<std::int16_t>(i);
    }
    // The count is set before sanitize, which has to know how many points are in use.
    c.numPoints = count;
    c.sanitize();
    return c;
}

// A colour table that owns its entries and looks them up by exact name with a linear search. An
// unknown or null name gives null.
class Colours : public AM_IViewMan {
public:
    Colours() {
        for (const auto& [name, rgba] :
             std::vector<std::pair<const char*, uint32_t>>{{"green", 0x40E060FF},
                                                           {"orange", 0xFF9020FF},
                                                           {"white", 0xFFFFFFFF},
                                                           {"trans white", 0xFFFFFF80},
                                                           {"grey", 0x808080FF},
                                                           {"blue", 0x4080FFFF},
                                                           {"yellow", 0xFFE040FF},
                                                           {"red", 0xFF3030FF}})
            list.push_back(std::make_unique<AM_Colour>(this, name, rgba));
    }
    int32_t nextRunningNumber() override { return n++; }
    AM_Colour* findColour(const char* name) override {
        for (auto& c : list)
            if (name && std::strcmp(c->getName(), name) == 0) return c.get();
        return nullptr;
    }
    // Does nothing, because the constructor already puts each colour into the list.
    void addColour(AM_Colour*) override {}
    std::vector<std::unique_ptr<AM_Colour>> list;
    int32_t n = 0;
};

void BM_PointToolDragStep(benchmark::State& state) {
    auto curve = std::make_unique<UnoSpline::Array>(dense(256, 0));
    // Selects points 100 to 139, so the dragged point 120 lies within a selection of 40 points.
    for (int i = 100; i < 140; ++i)
        curve->points[i].flags |= UnoSpline::Selected;
    // The flags were set directly on the points, so the segment marks are brought up to date here,
    // before the snapshot is taken with them.
    curve->markSelectedSegments();
    auto snapshot = std::make_unique<UnoSpline::Array>(*curve);
    UNO_Point_Tool tool;
    tool.curve = curve.get();
    tool.setPoint(120);
    tool.mouseDown({0, 0});
    float travel = 0;
    for (auto _ : state) {
        curve->copyFrom(*snapshot);
        // The offset grows by 0.01 per step and returns to 0 once past 0.2. It is added to the
        // press position, so the drag does not wander away over many iterations.
        travel = travel > 0.2f ? 0.0f : travel + 0.01f;
        tool.mouseDrag({tool.pressX + travel, tool.pressY + 0.1f});
        curve->sanitize();
        benchmark::DoNotOptimize(curve->numPoints);
    }
}
BENCHMARK(BM_PointToolDragStep)->Unit(benchmark::kMicrosecond);

void BM_PaintToolDragStep(benchmark::State& state) {
    auto curve = std::make_unique<UnoSpline::Array>(dense(256, 0));
    auto snapshot = std::make_unique<UnoSpline::Array>(*curve);
    UNO_Paint_Tool tool;
    tool.curve = curve.get();
    tool.mouseDown({0.1f, 0.5f});
    // A stroke of 100 samples so far, then one more step per iteration.
    for (int i = 1; i <= 100; ++i)
        tool.mouseDrag({0.1f + 0.005f * i, 0.5f + 0.3f * std::sin(0.1f * i)});
    // The stroke so far, ending at x = 0.1 + 0.005 * 100 = 0.6. Both values are put back before
    // each timed step; otherwise the stroke would grow with every iteration and later steps would
    // cost more.
    const auto samples = tool.samples;
    const int reduced = tool.reducedUpTo;
    for (auto _ : state) {
        tool.samples = samples;
        tool.reducedUpTo = reduced;
        curve->copyFrom(*snapshot);
        tool.mouseDrag({0.62f, 0.4f});
        curve->sanitize();
        benchmark::DoNotOptimize(curve->numPoints);
    }
}
BENCHMARK(BM_PaintToolDragStep)->Unit(benchmark::kMicrosecond);

void BM_EditControllerPaint(benchmark::State& state) {
    Colours colours;
    UNO_StandardTools standard;
    UNO_Grid_NormalizedAdjustable grid;
    UNO_Curve_EditController edit;
    auto curve = std::make_unique<UnoSpline::Array>(dense(256, 0));
    auto guide = std::make_unique<UnoSpline::Array>(dense(64, 1));
    // Every second point, so 128 of the 256 are selected and both point states are present.
    for (int i = 0; i < 256; i += 2)
        curve->points[i].flags |= UnoSpline::Selected;
    edit.standardTools = &standard;
    edit.setGrid(&grid);
    edit.guides = {guide.get()};
    edit.attach(&colours, nullptr);
    // The view leaves a margin of 10 pixels on each side of the 600 x 300 context.
    edit.setView({10, 10, 580, 280}, curve.get(), nullptr, 0, 1);
    edit.selectCode(ToolCode::Guide1, 0);
    edit.selectCode(ToolCode::Handles, 1);
    edit.attach(&colours, nullptr);
    AM_AGG_Context context(600, 300);
    for (auto _ : state) {
        // Clearing is part of each iteration, so translucent drawing does not build up on the
        // previous frame; its cost is in the measured time.
        context.setColourHex(0x101418FF);
        context.fillRect({0, 0, 600, 300});
        edit.paint(context);
        benchmark::DoNotOptimize(context.getPixels()[0]);
    }
}
BENCHMARK(BM_EditControllerPaint)->Unit(benchmark::kMillisecond);

} // namespace
