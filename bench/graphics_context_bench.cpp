// The drawing context: a full editor redraw (1200 x 800: a panel, 100 discs and polygons, a
// gradient), compositing a whole window straight and bilinear, and the per-pixel blend per mode.
// A redraw must stay well inside a 60 Hz frame (16.7 ms).
#include "graphics/AM_BlendMode.h"
#include "graphics/AM_Context.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kWidth = 1200, kHeight = 800;

// Corners of a regular polygon, starting at the angle phase. The first corner is not repeated at
// the end, so closing the outline is left to the fill. Angles are computed in double and narrowed
// only when stored.
std::vector<AM_Point> regular(int n, float cx, float cy, float r, float phase = 0.0f) {
    std::vector<AM_Point> p;
    for (int i = 0; i < n; ++i) {
        const double a = phase + 2.0 * std::numbers::pi * i / n;
        p.push_back({cx + static_cast<float>(r * std::cos(a)), cy + static_cast<float>(r * std::sin(a))});
    }
    return p;
}

void BM_Context_Redraw(benchmark::State& state) {
    AM_Context context;
    context.resize(kWidth, kHeight);
    AM_Colour gradient; // painted through a stand-alone gradient set as the paint colour of a fill
    gradient.setRGBAf(0.1f, 0.1f, 0.15f, 1.0f);
    auto* stop = new AM_Colour();
    stop->setRGBAf(0.3f, 0.3f, 0.4f, 1.0f);
    stop->setLocation(1.0f);
    gradient.addChild(stop);
    // The panel spans the whole surface and both gradient colours have full alpha, so each frame
    // paints over the previous one and the work does not drift between iterations.
    const std::vector<AM_Point> panel{{0, 0}, {kWidth, 0}, {kWidth, kHeight}, {0, kHeight}};
    std::vector<std::vector<AM_Point>> discs, polygons;
    for (int i = 0; i < 100; ++i) {
        // A grid of ten by ten: i = 37 gives x = 60 + 7 * 110 = 830 and y = 50 + 3 * 75 = 275. The
        // last centre, near 1050 by 725, leaves room for the radius of 28.5.
        const float x = 60.0f + static_cast<float>((i % 10) * 110),
                    y = 50.0f + static_cast<float>((i / 10) * 75);
        // The fractional centres keep the edges off whole pixels, so that the fill meets partly
        // covered ones.
        discs.push_back(regular(48, x + 0.3f, y + 0.7f, 28.5f));
        // Five to eight corners by turns, each polygon rotated 0.1 radians further than the last.
        polygons.push_back(regular(5 + i % 4, x + 20.1f, y + 10.4f, 18.0f, 0.1f * i));
    }
    for (auto _ : state) {
        context.fillPolygonWithColour(panel.data(), 4, &gradient);
        for (int i = 0; i < 100; ++i) {
            // Green rises from 0.4 to 0.796 over the discs, so the colour is set anew for every
            // shape.
            context.setColourRGBA(0.8f, 0.4f + 0.004f * i, 0.2f, 0.9f);
            context.fillPolygon(discs[i].data(), static_cast<int>(discs[i].size()), nullptr);
            context.setColourHex(0x40C0FF80);
            context.fillPolygon(polygons[i].data(), static_cast<int>(polygons[i].size()), nullptr);
        }
        benchmark::DoNotOptimize(context.getPixels());
        benchmark::ClobberMemory();
    }
    state.SetLabel("ms per frame = time / 1e6");
}
BENCHMARK(BM_Context_Redraw)->Unit(benchmark::kMillisecond);

void BM_Context_BlendWindow(benchmark::State& state) {
    const bool stretched = state.range(0) != 0;
    AM_Context source, window;
    // The stretched case starts from 600 by 400 and doubles both sides to fill the same window;
    // otherwise the sizes match. Both cases write equally many pixels, so their item rates compare
    // directly.
    source.resize(stretched ? kWidth / 2 : kWidth, stretched ? kHeight / 2 : kHeight);
    window.resize(kWidth, kHeight);
    std::fill(source.getPixels(), source.getPixels() + source.getWidth() * source.getHeight(), 0x80402010u);
    for (auto _ : state) {
        source.blendContext(window, {0, 0, kWidth, kHeight}, 1);
        benchmark::DoNotOptimize(window.getPixels());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
    state.SetLabel(stretched ? "bilinear" : "straight");
}
BENCHMARK(BM_Context_BlendWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BlendPixel(benchmark::State& state) {
    const int32_t mode = static_cast<int32_t>(state.range(0));
    std::vector<uint32_t> row(4096, 0xC0806040u);
    uint32_t source = 0x80402010u;
    for (auto _ : state) {
        // The row is blended in place and not refilled, so each pass works on the result of the
        // one before.
        for (uint32_t& px : row)
            AM_blendPixel(&px, source, mode);
        // Flips the lowest bit of the three lower bytes, so the source alternates between
        // 0x80402010 and 0x80412111 and is not a constant to the compiler. The top byte stays
        // 0x80.
        source ^= 0x00010101u;
        benchmark::DoNotOptimize(row.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(row.size()));
    state.SetLabel(AM_blendModeNames[mode]);
}
// The range includes both ends, which makes 13 runs. Each value is a blend mode and also an index
// into AM_blendModeNames, so it may not go beyond that table.
BENCHMARK(BM_BlendPixel)->DenseRange(0, 12);

} // namespace
