// The palette as the spline editor's tool box: 150 items in 10 groups laid out, painted into an
// offscreen context, and one animation tick while every cell glides.
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Colour.h"
#include "patching/AM_View_Palette.h"
#include "patching/iPaletteClient.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// Times three palette costs on the same invented content: a client supplies group names and items,
// and each benchmark connects its own palette to such a client. One loop repeats the item setup,
// one paints into a context of the palette's own size, and one runs the animation step. Building
// the palette stays outside the timed loops, and only the animation loop has to restore its items
// between iterations.
class BenchToolBox : public iPaletteClient {
public:
    BenchToolBox() {
        for (int g = 0; g < 10; ++g)
            names.push_back("Group " + std::to_string(g));
        for (int i = 0; i < 150; ++i) {
            PaletteItem item;
            item.identifier = i + 1;
            item.group = i / 15;
            // The first test wins: i = 0, 5, 10 and so on become toggles, and other multiples of 7
            // become integers. So i = 7 is an integer, but i = 35, which passes both tests, is a
            // toggle.
            item.kind = i % 5 == 0   ? PaletteItem::kToggle
                        : i % 7 == 0 ? PaletteItem::kInteger
                                     : PaletteItem::kButton;
            item.maximum = 16;
            item.column = i % 11 == 0 ? PaletteItem::kTwo : PaletteItem::kDefault;
            char label[32];
            std::snprintf(label, sizeof label, "Tool %d", i + 1);
            item.setLabel(label);
            items.push_back(item);
        }
    }
    void updateItems() override {}
    void itemClicked(int32_t, int32_t) override {}
};

struct BenchPalette {
    BenchPalette() {
        palette = std::make_unique<AM_View_Palette>(nullptr, AM_Rect{0, 0, 320, 700});
        palette->setColour(&back, AM_View_Palette::kBackground);
        palette->setColour(&cell, AM_View_Palette::kCellBack);
        palette->setColour(&select, AM_View_Palette::kCellBackSelect);
        palette->setColour(&heading, AM_View_Palette::kHeaderBack);
        palette->setColour(&text, AM_View_Palette::kCellText);
        AM_View_Palette::connectClient(palette.get(), &client, true);
        // The items are reached through the palette, so this loop has to follow the connection. It
        // makes the layout and paint loops start from opaque cells.
        for (PaletteItem* item : palette->getItems())
            item->opacity = 1.0f;
    }
    // Disconnects while both sides still exist. Members then go in reverse order of declaration,
    // so the palette is destroyed before the client and the colours whose addresses it was given.
    ~BenchPalette() { AM_View_Palette::connectClient(palette.get(), &client, false); }
    AM_Colour back{nullptr, "back", 0x1d2127ffu}, cell{nullptr, "cell", 0x2a3039ffu},
        select{nullptr, "select", 0xe3a33fffu}, heading{nullptr, "heading", 0x33566effu},
        text{nullptr, "text", 0xe6e9edffu};
    BenchToolBox client;
    std::unique_ptr<AM_View_Palette> palette;
};

void BM_PaletteLayout150(benchmark::State& state) {
    BenchPalette b;
    for (auto _ : state) {
        b.palette->setupItems();
        benchmark::DoNotOptimize(b.palette->getItems().data());
    }
}
BENCHMARK(BM_PaletteLayout150)->Unit(benchmark::kMicrosecond);

void BM_PalettePaint150(benchmark::State& state) {
    BenchPalette b;
    AM_AGG_Context context(320, 700);
    for (auto _ : state) {
        b.palette->paint(context);
        benchmark::DoNotOptimize(context.getPixels());
    }
}
BENCHMARK(BM_PalettePaint150)->Unit(benchmark::kMicrosecond);

void BM_PaletteAnimationTick150(benchmark::State& state) {
    BenchPalette b;
    b.palette->setScriptPersistent(false);
    for (auto _ : state) {
        // Resetting the items is kept off the clock. Without it the cells would close in on their
        // targets, and later iterations would time less work.
        state.PauseTiming();
        // Every cell far from its place and fading in: the tick does all its work.
        for (PaletteItem* item : b.palette->getItems()) {
            item->x = item->targetX + 100.0f;
            item->y = item->targetY + 50.0f;
            item->opacity = 0.5f;
            item->iconPhase = 0.0f;
        }
        state.ResumeTiming();
        benchmark::DoNotOptimize(b.palette->animate());
    }
}
BENCHMARK(BM_PaletteAnimationTick150)->Unit(benchmark::kMicrosecond);

} // namespace
