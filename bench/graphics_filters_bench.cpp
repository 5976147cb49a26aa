// Strokes and whole-layer filters: a 1000-point patch cable stroked (microseconds), and a Gaussian
// blur of radius 8, a four-pass recursive blur and a fade over a 1200 x 800 layer (milliseconds).
#include "graphics/AM_Context.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int kWidth = 1200, kHeight = 800;

// A sagging cable from one jack to another with a slight wobble, as the patch view draws it.
std::vector<AM_Point> cable(int n) {
    std::vector<AM_Point> p;
    for (int i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(n - 1);
        p.push_back({100.0f + 1000.0f * t,
                     150.0f + 420.0f * t * (1.0f - t) * 4.0f * 0.5f + 3.0f * std::sin(40.0f * t)});
    }
    return p;
}

void fillLayer(AM_Context& c) {
    c.resize(kWidth, kHeight);
    std::uint32_t* px = c.getPixels();
    for (int i = 0; i < kWidth * kHeight; ++i)
        px[i] = (i * 2654435761u) | 0xFF000000u;
}

void BM_StrokeCable(benchmark::State& state) {
    AM_Context context;
    context.resize(kWidth, kHeight);
    context.setColourRGBA(0.9f, 0.3f, 0.2f, 1.0f);
    const std::vector<AM_Point> points = cable(1000);
    for (auto _ : state) {
        context.strokePolyline(points.data(), static_cast<int>(points.size()), 4.0f, false);
        benchmark::DoNotOptimize(context.getPixels());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_StrokeCable)->Unit(benchmark::kMicrosecond);

void BM_BlurGaussian8(benchmark::State& state) {
    AM_Context context;
    fillLayer(context);
    for (auto _ : state) {
        context.blurGaussian(8.0f);
        benchmark::DoNotOptimize(context.getPixels());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlurGaussian8)->Unit(benchmark::kMillisecond);

void BM_BlurRecursive(benchmark::State& state) {
    AM_Context context;
    fillLayer(context);
    for (auto _ : state) {
        context.blurRecursive(0.5f, 0.5f, 0.5f, 0.5f);
        benchmark::DoNotOptimize(context.getPixels());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BlurRecursive)->Unit(benchmark::kMillisecond);

void BM_Fade(benchmark::State& state) {
    AM_Context context;
    fillLayer(context);
    for (auto _ : state) {
        context.fade(0.97f);
        benchmark::DoNotOptimize(context.getPixels());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Fade)->Unit(benchmark::kMillisecond);

} // namespace
