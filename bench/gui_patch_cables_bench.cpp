// Patch cables over a full editor: repainting 40 strand cables (whole frame and a dirty rectangle),
// rendering one shaded cable as the cache would, and compositing a cached cable.
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_ViewCompressedImageData.h"
#include "patching/AM_WireCacheUpdater.h"
#include "patching/AM_WirePainter.h"
#include "patching/AM_WirePath.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <vector>

namespace {

// Measures the stages a cable goes through, all on the same forty paths: direct painting under a
// clip, rendering into a small context followed by compression, and unpacking that compressed
// image onto a larger target. The paths are computed once before each timed loop. Rendering and
// caching both shift the context's origin by the cable's rectangle, and compositing later uses the
// same rectangle to put the image back in place.
struct BenchCable {
    std::array<AM_Point, 64> points;
    int count = 0;
};

std::vector<BenchCable> fortyCables() {
    std::vector<BenchCable> cables(40);
    for (int i = 0; i < 40; ++i) {
        const float x = 20.0f + 24.0f * static_cast<float>(i);
        // The path function fills the array and returns how many points it used. Start points run
        // right from x = 20 to 956 while end points run left from 960 to 24, so the cables cross.
        // Cable 10 goes from (260, 40) to (720, 550).
        cables[i].count =
            AM_computeWirePath(cables[i].points.data(), {x, 40.0f}, {980.0f - x, 600.0f - 5.0f * i});
    }
    return cables;
}

AM_WireLook benchLook(int weight) {
    AM_WireLook look;
    look.weight = weight;
    return look;
}

void BM_RepaintFortyThickCables(benchmark::State& state) {
    AM_AGG_Context context(1000, 700);
    AM_Colour colour(nullptr, "cable", 0xe04040ffu);
    const auto cables = fortyCables();
    // Argument 1 repaints the whole 1000 x 700 frame, and argument 0 only a 60 x 60 square at
    // (400, 300). The cables are the same in both, so the difference shows what clipping saves.
    const AM_Rect dirty = state.range(0) ? AM_Rect{0, 0, 1000, 700} : AM_Rect{400, 300, 60, 60};
    const AM_WireLook look = benchLook(kWireThick);
    // The paint pass clips to the dirty rectangle.
    context.setClipRect(dirty);
    for (auto _ : state) {
        for (const auto& c : cables)
            AM_paintWire(context, dirty, c.points.data(), c.count, &colour, look);
        benchmark::DoNotOptimize(context.getPixels());
    }
}
BENCHMARK(BM_RepaintFortyThickCables)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

void BM_RenderOneNaturalCable(benchmark::State& state) {
    AM_Colour colour(nullptr, "cable", 0x4070e0ffu);
    const auto cables = fortyCables();
    const BenchCable& c = cables[10];
    const AM_Rect rect = AM_cableRect(c.points.data(), c.count);
    const AM_WireLook look = benchLook(kWireNatural);
    for (auto _ : state) {
        // The context and the compressed image are created inside the loop, so their allocation
        // counts towards the cost of a cable.
        AM_AGG_Context job(static_cast<int>(rect.width), static_cast<int>(rect.height));
        job.clear();
        // Moves the rectangle's top left corner to pixel (0, 0). The points keep their editor
        // coordinates, and without the shift most cables would fall partly or wholly outside this
        // small context.
        job.setOrigin(-rect.x, -rect.y);
        paintWireUsingFillPath(job, c.points.data(), c.count, &colour, true, 3.0f, look);
        AM_ViewCompressedImageData cache;
        cache.compress(job);
        benchmark::DoNotOptimize(cache.getRuns().size());
    }
}
BENCHMARK(BM_RenderOneNaturalCable)->Unit(benchmark::kMillisecond);

// The cached image of a cable as the painter thread leaves it.
struct CachedCable {
    AM_Rect rect;
    AM_ViewCompressedImageData image;
};

// Does the same work as one iteration of the rendering benchmark, but keeps the result together
// with its rectangle, which the caller needs to place the image.
std::unique_ptr<CachedCable> cacheCable(const BenchCable& c) {
    AM_Colour colour(nullptr, "cable", 0x4070e0ffu);
    auto cached = std::make_unique<CachedCable>();
    cached->rect = AM_cableRect(c.points.data(), c.count);
    AM_AGG_Context job(static_cast<int>(cached->rect.width), static_cast<int>(cached->rect.height));
    job.clear();
    job.setOrigin(-cached->rect.x, -cached->rect.y);
    paintWireUsingFillPath(job, c.points.data(), c.count, &colour, true, 3.0f, benchLook(kWireNatural));
    cached->image.compress(job);
    return cached;
}

// range(0) cables composited from their caches over a full editor, as a repaint does.
void BM_CompositeCachedCables(benchmark::State& state) {
    const auto cables = fortyCables();
    std::vector<std::unique_ptr<CachedCable>> cached;
    // The argument indexes the forty paths, so it must not exceed 40. The caches are filled here,
    // before timing starts.
    for (int i = 0; i < state.range(0); ++i)
        cached.push_back(cacheCable(cables[static_cast<std::size_t>(i)]));
    AM_AGG_Context target(1000, 700);
    for (auto _ : state) {
        for (const auto& c : cached) {
            // Each cable gets a scratch context of its own size on every pass, so the timing
            // covers allocation, unpacking and blending into the target.
            AM_AGG_Context scratch(static_cast<int>(c->rect.width), static_cast<int>(c->rect.height));
            AM_unpackWireCache(c->image, scratch);
            scratch.drawContext(target, c->rect, 0);
        }
        benchmark::DoNotOptimize(target.getPixels());
    }
}
BENCHMARK(BM_CompositeCachedCables)->Arg(1)->Arg(40)->Unit(benchmark::kMicrosecond);

} // namespace
