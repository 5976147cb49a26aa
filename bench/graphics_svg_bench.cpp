// SVG images: reading a 200-shape document, drawing it at 1200 x 800, and one frame of a morph
// shape moving between its layers.
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_SvgReader.h"
#include "graphics/AM_View_SVG.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Rounded rects, circles and curved paths of many colours, in groups with transforms, as a
// detailed skin image would hold.
std::string document(int shapes) {
    // Width and height equal the viewBox, so one user unit is one pixel at natural size, and the
    // 1200 x 800 draw scales by exactly 2. The gradient is defined once and referenced by each
    // rect.
    std::string text =
        "<?xml version='1.0'?><svg xmlns='http://www.w3.org/2000/svg' width='600' height='400' "
        "viewBox='0 0 600 400'><defs><linearGradient id='g'><stop offset='0' stop-color='#203040'/>"
        "<stop offset='1' stop-color='#a0b0c0'/></linearGradient></defs>";
    for (int i = 0; i < shapes; ++i) {
        // The strides scatter the shapes while keeping their origins inside the page: shape 16
        // lands at x = 592 % 560 = 32, y = 848 % 360 = 128.
        const int x = (i * 37) % 560, y = (i * 53) % 360;
        text += "<g id='part" + std::to_string(i) + "' transform='translate(" + std::to_string(x) + " " +
                std::to_string(y) + ") rotate(" + std::to_string(i % 90) + " 20 20)'>";
        // With 200 shapes this gives 67 rects, 67 circles and 66 paths.
        switch (i % 3) {
        case 0:
            text += "<rect width='40' height='30' rx='6' fill='url(#g)' stroke='#112233' stroke-width='2'/>";
            break;
        case 1:
            text += "<circle cx='20' cy='20' r='18' style='fill:#c04020;stroke:#000;stroke-width:1.5'/>";
            break;
        default:
            // Mixes absolute and relative commands, smooth continuations and an arc. In "q10-10"
            // the minus sign alone separates two numbers.
            text += "<path d='M0 20 C10 0 30 0 40 20 S70 40 80 20 q10-10 20 0 t20 0 a10 10 0 0 1 -20 10 z' "
                    "fill='rgb(40,160,90)' stroke='navy'/>";
        }
        text += "</g>";
    }
    return text + "</svg>";
}

void BM_SvgRead200Shapes(benchmark::State& state) {
    const std::string text = document(200);
    for (auto _ : state) {
        // A new image per iteration, so shapes do not pile up; its destruction is timed as well.
        AM_SvgImage image;
        AM_SvgReader::parse(text, image);
        benchmark::DoNotOptimize(image.shapes.data());
    }
}
BENCHMARK(BM_SvgRead200Shapes)->Unit(benchmark::kMillisecond);

void BM_SvgDraw200ShapesAt1200x800(benchmark::State& state) {
    // The text is handed over once, before the loop, so building the view is not timed.
    AM_View_SVG svg(document(200));
    AM_AGG_Context context(1200, 800);
    for (auto _ : state) {
        svg.draw(context, {0, 0, 1200, 800}, 0.0f);
        benchmark::DoNotOptimize(context.getPixels());
    }
}
BENCHMARK(BM_SvgDraw200ShapesAt1200x800)->Unit(benchmark::kMillisecond);

void BM_SvgMorphFrame(benchmark::State& state) {
    std::string text = "<svg width='200' height='200'><g id='needle morph' fill='#e0e0e0' stroke='#202020'>";
    for (int layer = 0; layer < 8; ++layer) {
        const int d = layer * 10;
        // Each layer has the same command sequence, M C C Z, and differs only in its numbers.
        // Layer 7 has d = 70, so it starts and ends at x = 30.
        text += "<path d='M" + std::to_string(100 - d) + " 20 C150 " + std::to_string(40 + d) +
                " 160 150 100 180 "
                "C40 150 50 " +
                std::to_string(40 + d) + " " + std::to_string(100 - d) + " 20 Z'/>";
    }
    AM_View_SVG svg(text + "</g></svg>");
    AM_AGG_Context context(200, 200);
    float value = 0.0f;
    for (auto _ : state) {
        // Sweeps the morph position upwards in steps of 0.01 and restarts at 0 after reaching 1,
        // so about a hundred frames cover all the layers.
        value = value >= 1.0f ? 0.0f : value + 0.01f;
        svg.draw(context, {0, 0, 200, 200}, value);
        benchmark::DoNotOptimize(context.getPixels());
    }
}
BENCHMARK(BM_SvgMorphFrame)->Unit(benchmark::kMicrosecond);

} // namespace
