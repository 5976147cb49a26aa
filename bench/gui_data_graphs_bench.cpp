// The data graphs' work per refresh tick: without the drawing context the spectrum path of a
// 230-wide graph, the trail recolouring of a 460 x 256 layer (230 x 128 at 2x) in each style, and
// the parsing and mapping of a render block of 8 graphs of 1000 points; with it one whole tick and
// paint of a 230 x 128 data graph at 2x in each style (path, layer treatment, mask, composite) and
// of a multi graph of 8 graphs of 1000 points. Each must stay well inside a 16 ms frame.
#include "editors/AM_DataGraphPath.h"
#include "editors/AM_DataGraphSpectrum.h"
#include "editors/AM_DataGraphStyle.h"
#include "editors/AM_RenderData.h"
#include "editors/AM_View_DataGraph.h"
#include "editors/AM_View_MultiDataGraph.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/ViewControlRig.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

// Feeds hand-built byte blocks to the data graphs at two levels. Three benchmarks call the
// spectrum builder, the trail recolouring and the render-block parser directly. The other two
// attach real controls to a test module whose parameter pointers lead to its own byte buffers,
// then time timer() followed by paint(). The offsets written here have to agree with what the
// readers expect. The graph style is static state of the view classes, so these two set it before
// the loop and set a fixed one after it.
static void BM_SpectrumPath(benchmark::State& state) {
    // An 8-byte header and 2048 floats: 8 + 4 * 2048 = 8200.
    std::vector<std::uint8_t> block(8200, 0);
    const std::int32_t size = 2048;
    const float rate = 48000.0f;
    // memcpy places the values without any alignment or aliasing assumptions about the byte
    // buffer.
    std::memcpy(block.data(), &size, 4);
    std::memcpy(block.data() + 4, &rate, 4);
    for (int k = 0; k < 2048; ++k) {
        // Falls from 1 to 1/97 and starts again every 97 values, giving a row of sharp peaks
        // instead of a flat line.
        const float v = 1.0f / (1.0f + static_cast<float>(k % 97));
        std::memcpy(block.data() + 8 + 4 * k, &v, 4);
    }
    auto spectrum = std::make_unique<AM_DataGraphSpectrum>();
    AM_DataGraphPath path;
    for (auto _ : state) {
        spectrum->build(block.data(), block.size(), 230.0f, 128.0f, 48.0f, path);
        benchmark::DoNotOptimize(path.points.data());
    }
}
BENCHMARK(BM_SpectrumPath);

static void BM_TrailStyle(benchmark::State& state) {
    const int w = 460, h = 256;
    // Filled once and not refilled between iterations.
    std::vector<std::uint32_t> layer(static_cast<std::size_t>(w) * h, 0x80406020u);
    const int style = static_cast<int>(state.range(0));
    for (auto _ : state) {
        AM_DataGraphStyle::recolourTrails(layer.data(), w, h, w, style, false);
        benchmark::DoNotOptimize(layer.data());
    }
}
BENCHMARK(BM_TrailStyle)
    ->Arg(AM_DataGraphStyle::Glow)
    ->Arg(AM_DataGraphStyle::Fire)
    ->Arg(AM_DataGraphStyle::Wind);

static void BM_RenderBlock(benchmark::State& state) {
    const int graphs = 8, points = 1000;
    // Points start 40 bytes into a record and take two floats each, so a record is 40 + 8 * 1000 =
    // 8040 bytes and the block 68 + 8 * 8040 = 64,388.
    const std::size_t recordBytes = 36 + 4 + 8 * points;
    std::vector<std::uint8_t> block(68 + graphs * recordBytes, 0);
    // Writes as many bytes as the argument's type has, so the casts at the calls are part of the
    // layout: a changed type would spill into the next field or leave part of this one unset.
    auto put = [&](std::size_t at, auto v) { std::memcpy(block.data() + at, &v, sizeof(v)); };
    // The header holds the graph count at 8, the offset of the first record at 16 and the distance
    // between records at 24.
    put(8, static_cast<std::uint32_t>(graphs));
    put(16, static_cast<std::uint64_t>(68));
    put(24, static_cast<std::uint64_t>(recordBytes));
    for (int g = 0; g < graphs; ++g) {
        const std::size_t rec = 68 + g * recordBytes;
        // The offset of the points is counted from the start of the record, not of the block:
        // graph 1 starts at 8108 and its points at 8148.
        put(rec + 8, static_cast<std::uint64_t>(40));
        put(rec + 20, static_cast<std::uint32_t>(points));
        block[rec + 24] = 1;
        for (int i = 0; i < points; ++i) {
            // x and y alternate as floats; x runs from 0 to 0.999 and y stays between 0.1 and 0.9.
            put(rec + 40 + 8 * i, static_cast<float>(i) / points);
            put(rec + 44 + 8 * i, 0.5f + 0.4f * std::sin(static_cast<float>(i + g) * 0.01f));
        }
    }
    AM_RenderData data;
    // Room for an x and a y per point. It is shared by all graphs, so it must fit the largest one.
    std::vector<float> mapped(2 * points);
    for (auto _ : state) {
        AM_RenderData::parse(block.data(), block.size(), data);
        for (const AM_RenderGraph& g : data.graphs)
            AM_MultiDataGraph::mapPoints(data.config, g.points.data(), g.pointCount(), 460.0f, 256.0f,
                                         mapped.data());
        benchmark::DoNotOptimize(mapped.data());
    }
}
BENCHMARK(BM_RenderBlock);

namespace {

// The same 64,388 bytes as in BM_RenderBlock. BM_MultiDataGraphTickAndPaint fills the buffer using
// its own record size, so both must change together or its writes would run past the end.
constexpr std::size_t kBenchRenderBytes = 68 + 8 * (36 + 4 + 8 * 1000);

// Graph data the control reads: the scope's levels and a render block, each of its declared size.
class GraphBenchModule : public ktest::TestModule {
public:
    explicit GraphBenchModule(AM_AudioObjectOwner* owner)
        : ktest::TestModule(
              owner, "Bench: Bench",
              {ParameterInfo("Scope", "Scope", 260, 0, 1536, 0, ""),
               ParameterInfo("Render", "Render", 4, 0, static_cast<float>(kBenchRenderBytes), 0, "")}),
          scope(1536), render(kBenchRenderBytes) {}
    // The indices follow the order of the ParameterInfo list in the constructor. The vectors keep
    // their size, so the returned pointers stay valid for the module's lifetime.
    void* getParameterPointer(std::int32_t i) override {
        if (i == 0) return scope.data();
        if (i == 1) return render.data();
        return ktest::TestModule::getParameterPointer(i);
    }
    std::vector<std::uint8_t> scope, render;
};

struct GraphBenchRig {
    // Must stay above rig: the rig's callback assigns it, and a null initialiser running after
    // that would wipe the pointer.
    GraphBenchModule* module = nullptr;
    kvc::ControlRig rig{[this](ktest::TestEngine& e) {
        module = new GraphBenchModule(&e);
        e.addModule(module);
    }};
    kvc::TestControl* root = rig.makeRoot();
    // Hangs a new control under the root and makes it visible on all layers, then returns it with
    // its own type so that the caller can go on setting it up.
    template <typename T> T* add(T* child) {
        root->addChild(child, AM_ViewControl::kAllLayers, false);
        child->setScriptPersistent(false);
        child->setVisible(true, AM_ViewControl::kAllLayers, false);
        return child;
    }
};

void BM_DataGraphTickAndPaint(benchmark::State& state) {
    GraphBenchRig b;
    // About four waves with levels between 27 and 227 in the first 512 bytes; the other 1024 stay
    // 0.
    for (int k = 0; k < 512; ++k)
        b.module->scope[static_cast<std::size_t>(k)] =
            static_cast<std::uint8_t>(127 + 100 * std::sin(k * 0.05));
    auto* graph = b.add(new AM_View_DataGraph(&b.rig.viewMan, {0, 0, 230, 128}));
    // Matches the context's scale of 2: a 230 x 128 control covers the 460 x 256 pixels exactly.
    graph->setLayerScale(2.0f);
    graph->setColour(b.rig.viewMan.addNamedColour("value", 0x4FA3E0FF), AM_View_DataGraph::kValue);
    graph->setColour(b.rig.viewMan.addNamedColour("border", 0x4A5460FF), AM_View_DataGraph::kBorder);
    graph->setGraphic(b.rig.viewMan.addNamedGraphic("mask", 230, 128), AM_View_DataGraph::kGraphicAlphaMask);
    graph->connectParameterPort(AM_View_DataGraph::kPortScope, b.rig.param("Bench", "Scope"));
    AM_View_DataGraph::setStyle(static_cast<int>(state.range(0)));
    AM_AGG_Context context(460, 256);
    context.setScale(2.0f);
    for (auto _ : state) {
        graph->timer();
        graph->paint(context);
        benchmark::DoNotOptimize(context.getPixels());
    }
    // Leaves a known style behind for whatever runs next in this process.
    AM_View_DataGraph::setStyle(AM_DataGraphStyle::Glow);
}
BENCHMARK(BM_DataGraphTickAndPaint)
    ->Arg(AM_DataGraphStyle::Eco)
    ->Arg(AM_DataGraphStyle::Fast)
    ->Arg(AM_DataGraphStyle::Glow)
    ->Arg(AM_DataGraphStyle::Fire)
    ->Arg(AM_DataGraphStyle::Wind)
    ->Unit(benchmark::kMicrosecond);

void BM_MultiDataGraphTickAndPaint(benchmark::State& state) {
    GraphBenchRig b;
    // A reference, not a copy: the control reads these same bytes through the module's parameter
    // pointer.
    std::vector<std::uint8_t>& block = b.module->render;
    const std::size_t recordBytes = 36 + 4 + 8 * 1000;
    auto put = [&](std::size_t at, auto v) { std::memcpy(block.data() + at, &v, sizeof(v)); };
    put(8, static_cast<std::uint32_t>(8));
    put(16, static_cast<std::uint64_t>(68));
    put(24, static_cast<std::uint64_t>(recordBytes));
    for (int g = 0; g < 8; ++g) {
        const std::size_t rec = 68 + g * recordBytes;
        put(rec + 8, static_cast<std::uint64_t>(40));
        put(rec + 20, static_cast<std::uint32_t>(1000));
        block[rec + 24] = 1;
        put(rec + 28, static_cast<std::int32_t>(g));
        put(rec + 32, static_cast<std::int32_t>(g % 5));
        for (int i = 0; i < 1000; ++i) {
            put(rec + 40 + 8 * i, static_cast<float>(i) / 1000);
            // Each graph is shifted by 50 samples, or 0.5 radians, from the one before, so the
            // eight curves do not coincide.
            put(rec + 44 + 8 * i, 0.5f + 0.4f * std::sin(static_cast<float>(i + 50 * g) * 0.01f));
        }
    }
    auto* multi = b.add(new AM_View_MultiDataGraph(&b.rig.viewMan, {0, 0, 230, 128}));
    multi->setLayerScale(2.0f);
    for (int g = 0; g < 8; ++g)
        multi->setColour(b.rig.viewMan.addNamedColour(("c" + std::to_string(g)).c_str(), 0x40A0FFC0), g);
    multi->connectParameterPort(AM_View_MultiDataGraph::kPortRenderData, b.rig.param("Bench", "Render"));
    AM_View_MultiDataGraph::setStyle(static_cast<int>(state.range(0)));
    AM_AGG_Context context(460, 256);
    context.setScale(2.0f);
    for (auto _ : state) {
        // Two ticks per iteration, so that each measured pass includes one rebuild and the times
        // do not alternate between cheap and costly passes.
        multi->timer();
        multi->timer(); // rebuilt every second tick
        multi->paint(context);
        benchmark::DoNotOptimize(context.getPixels());
    }
    AM_View_MultiDataGraph::setStyle(AM_DataGraphStyle::Fast);
}
BENCHMARK(BM_MultiDataGraphTickAndPaint)
    ->Arg(AM_DataGraphStyle::Fast)
    ->Arg(AM_DataGraphStyle::Glow)
    ->Unit(benchmark::kMicrosecond);

} // namespace
