// The data graphs' work per refresh tick without the drawing context: the spectrum path of a
// 230-wide graph, the trail recolouring of a 460 x 256 layer (230 x 128 at 2x) in each style, and
// the parsing and mapping of a render block of 8 graphs of 1000 points.
#include "editors/AM_DataGraphPath.h"
#include "editors/AM_DataGraphSpectrum.h"
#include "editors/AM_DataGraphStyle.h"
#include "editors/AM_RenderData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

static void BM_SpectrumPath(benchmark::State& state) {
    std::vector<std::uint8_t> block(8200, 0);
    const std::int32_t size = 2048;
    const float rate = 48000.0f;
    std::memcpy(block.data(), &size, 4);
    std::memcpy(block.data() + 4, &rate, 4);
    for (int k = 0; k < 2048; ++k) {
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
    std::vector<std::uint32_t> layer(static_cast<std::size_t>(w) * h, 0x80406020u);
    const int style = static_cast<int>(state.range(0));
    for (auto _ : state) {
        AM_DataGraphStyle::recolourTrails(layer.data(), w, h, w, style, false);
        benchmark::DoNotOptimize(layer.data());
    }
}
BENCHMARK(BM_TrailStyle)->Arg(AM_DataGraphStyle::Glow)->Arg(AM_DataGraphStyle::Fire)->Arg(AM_DataGraphStyle::Wind);

static void BM_RenderBlock(benchmark::State& state) {
    const int graphs = 8, points = 1000;
    const std::size_t recordBytes = 36 + 4 + 8 * points;
    std::vector<std::uint8_t> block(68 + graphs * recordBytes, 0);
    auto put = [&](std::size_t at, auto v) { std::memcpy(block.data() + at, &v, sizeof(v)); };
    put(8, static_cast<std::uint32_t>(graphs));
    put(16, static_cast<std::uint64_t>(68));
    put(24, static_cast<std::uint64_t>(recordBytes));
    for (int g = 0; g < graphs; ++g) {
        const std::size_t rec = 68 + g * recordBytes;
        put(rec + 8, static_cast<std::uint64_t>(40));
        put(rec + 20, static_cast<std::uint32_t>(points));
        block[rec + 24] = 1;
        for (int i = 0; i < points; ++i) {
            put(rec + 40 + 8 * i, static_cast<float>(i) / points);
            put(rec + 44 + 8 * i, 0.5f + 0.4f * std::sin(static_cast<float>(i + g) * 0.01f));
        }
    }
    AM_RenderData data;
    std::vector<float> mapped(2 * points);
    for (auto _ : state) {
        AM_RenderData::parse(block.data(), block.size(), data);
        for (const AM_RenderGraph& g : data.graphs)
            AM_MultiDataGraph::mapPoints(data.config, g.points.data(), g.pointCount(), 460.0f, 256.0f, mapped.data());
        benchmark::DoNotOptimize(mapped.data());
    }
}
BENCHMARK(BM_RenderBlock);
