// What a pane's cache rebuild costs with the filter, noise and shading controls (milliseconds):
// a standard filter, a shadow and a bump filter over a 400 x 300 pane; Perlin noise with 8 octaves
// over 400 x 300; a 200 x 200 primitive under 4 soft-shadowing lights and 3 other primitives.
#include "controls/AM_ViewShading.h"
#include "controls/AM_View_BumpFilter.h"
#include "controls/AM_View_Shadow.h"
#include "controls/AM_View_StandardFilter.h"
#include "graphics/AM_Context.h"
#include "graphics/AM_PerlinNoise.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Times pixel work done directly on an AM_Context: three filters in a row, Perlin noise, and one
// lit primitive. The controls are made with a null manager and their effect methods are called
// directly, so no view tree or engine is involved. kWidth and kHeight size both the context and
// the prepared panel, which is what lets the whole panel be copied into it. After each pass
// DoNotOptimize and ClobberMemory make the compiler treat the pixels as read.
constexpr int kWidth = 400, kHeight = 300;

// A panel with a few opaque blocks on a transparent ground, as a pane draws before its filters.
std::vector<std::uint32_t> panelPixels() {
    // Zero pixels are fully transparent, and the 20-pixel border around the blocks stays that way.
    std::vector<std::uint32_t> p(static_cast<std::size_t>(kWidth) * kHeight, 0u);
    for (int y = 20; y < 280; ++y)
        for (int x = 20; x < 380; ++x) {
            // A chequerboard on a 60-pixel grid that starts at the pane's corner: (20, 20) gives 0
            // + 0 and is inner, (70, 20) gives 1 + 0 and is not. The first column is only 40
            // pixels wide because drawing starts at 20.
            const bool inner = (x / 60 + y / 60) % 2 == 0;
            p[static_cast<std::size_t>(y) * kWidth + x] = inner ? 0xFF6070A0u : 0xFFA0A0B0u;
        }
    return p;
}

void BM_PaneFilters(benchmark::State& state) {
    AM_Context context;
    context.resize(kWidth, kHeight);
    const std::vector<std::uint32_t> panel = panelPixels();
    AM_View_StandardFilter standard(nullptr, {0, 0, 4, 4});
    standard.brightness = 0.1f;
    standard.hue = 0.1f;
    standard.gauss = 2.0f;
    AM_View_Shadow shadow(nullptr, {0, 0, 4, 4});
    shadow.highLight = 1.0f;
    shadow.shade = 1.0f;
    shadow.depth = 0.5f;
    AM_View_BumpFilter bump(nullptr, {0, 0, 4, 4});
    for (auto _ : state) {
        // The filters work in place, so without this copy each pass would filter the result of the
        // one before. The copy of 120,000 pixels is included in the time.
        std::copy(panel.begin(), panel.end(), context.getPixels());
        standard.applyTo(context);
        shadow.paintShadow(context);
        bump.applyBump(context);
        benchmark::DoNotOptimize(context.getPixels());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PaneFilters)->Unit(benchmark::kMillisecond);

void BM_PerlinNoise8Octaves(benchmark::State& state) {
    AM_Context context;
    context.resize(kWidth, kHeight);
    // Filled once only: later passes paint on what the earlier ones left, unlike the filter
    // benchmark, which restores its pixels.
    std::fill(context.getPixels(), context.getPixels() + kWidth * kHeight, 0xFFFFFFFFu);
    for (auto _ : state) {
        AM_paintPerlinNoise(context, 4.0f, 4.0f, 2.0f, 2.0f, 8);
        benchmark::DoNotOptimize(context.getPixels());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PerlinNoise8Octaves)->Unit(benchmark::kMillisecond);

void BM_PrimitiveUnderSoftLights(benchmark::State& state) {
    AM_Context context;
    context.resize(200, 200);
    AM_ViewPrimitive shaded(nullptr, {0, 0, 200, 200});
    shaded.extent2 = 0.48f;
    std::vector<std::unique_ptr<AM_ViewPrimitive>> others;
    for (int i = 0; i < 3; ++i) {
        // The three spheres start at x = 40, 90 and 140 and are 30 wide, so they stand apart from
        // each other within the shaded primitive's 200 x 200 area.
        others.push_back(
            std::make_unique<AM_ViewPrimitive>(nullptr, AM_Rect{40.0f + 50.0f * i, 40.0f, 30.0f, 30.0f}));
        others.back()->baseShape = AM_ViewPrimitive::kSphere;
        others.back()->extrusion = 40.0f;
    }
    std::vector<std::unique_ptr<AM_ViewLight>> lights;
    for (int i = 0; i < 4; ++i) {
        // The context is given raw pointers. Holding each light in a unique_ptr keeps its address
        // fixed while the vector grows.
        lights.push_back(std::make_unique<AM_ViewLight>(nullptr, AM_Rect{92, 92, 16, 16}));
        // The low and high bits of i pick the signs, which puts the lights at the four corners
        // (-6, -6), (6, -6), (-6, 6) and (6, 6).
        lights.back()->x = (i % 2 ? 6.0f : -6.0f);
        lights.back()->y = (i / 2 ? 6.0f : -6.0f);
        lights.back()->z = 10.0f;
        lights.back()->size = 2.0f;
        context.addLight(lights.back().get(), nullptr, nullptr);
    }
    // The shaded primitive is registered along with the other three, so the context holds four in
    // all.
    context.addPrimitive(&shaded, nullptr, nullptr);
    for (auto& p : others)
        context.addPrimitive(p.get(), nullptr, nullptr);
    for (auto _ : state) {
        // Only this primitive is rendered; the spheres take part just by being registered with the
        // context.
        shaded.render(context);
        benchmark::DoNotOptimize(context.getPixels());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PrimitiveUnderSoftLights)->Unit(benchmark::kMillisecond);

} // namespace
