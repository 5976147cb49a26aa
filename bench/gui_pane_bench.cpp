// Pane drawing: a 1220 x 720 pane of 200 children drawn through its kept offscreen cache against
// drawn plainly every time, and one layer switch on a pane of 200 children (half on each layer).
#include "graphics/AM_Context.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "gui/AM_View_Pane.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

namespace {

// Draws a pane filled with plain coloured rectangles, and switches the layers of such a pane, with
// a fresh manager, pane and children for each run. The cached and plain variants share one routine
// and differ only in the pane's offscreen flag, so their times compare directly. The layer
// benchmark reuses the same grid with the children split between two masks.
class PaneBenchChild : public AM_ViewControl {
public:
    PaneBenchChild(AM_IViewMan* manager, const AM_Rect& rect, uint32_t rgba)
        : AM_ViewControl(manager, rect), fill(rgba) {
        setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    const char* getTypeName() const override { return "PaneBenchChild"; }
    void paint(AM_Context& context) override {
        context.setColourHex(fill);
        context.fillRect(bounds);
    }
    uint32_t fill;
};

constexpr float kPaneWidth = 1220.0f, kPaneHeight = 720.0f;

struct PaneBench {
    explicit PaneBench(bool cached, bool twoLayers) {
        manager = std::make_unique<AM_AGG_ViewMan>(&vi, nullptr, nullptr);
        manager->initialize(AM_Rect{0, 0, kPaneWidth, kPaneHeight});
        pane = new AM_View_Pane(manager.get(), {0, 0, kPaneWidth, kPaneHeight});
        pane->setColour(manager->findColour("grey20"), AM_View_Pane::kColourBackground);
        pane->useOffscreen = cached;
        manager->registerControl(pane, nullptr);
        if (twoLayers) pane->createLayer();
        // 20 x 10 children of 50 x 60.
        for (int i = 0; i < 200; ++i) {
            // The last child, i = 199, falls in column 19 and row 9, at x = 1150 and y = 640. It
            // ends at 1200 and 700, so the whole grid lies inside the pane.
            const float x = 10.0f + static_cast<float>(i % 20) * 60.0f,
                        y = 10.0f + static_cast<float>(i / 20) * 70.0f;
            // The lowest byte stays FF for every child, while the sum carries upwards: i = 64
            // gives 0x408100FF.
            auto* c = new PaneBenchChild(manager.get(), {x, y, 50, 60},
                                         0x4080C0FFu + static_cast<uint32_t>(i) * 0x100u);
            // The mask holds one bit per layer: an even i gives 1 and an odd i gives 2.
            pane->addChild(c, twoLayers ? (1u << (i % 2)) : AM_ViewControl::kAllLayers, false);
        }
        pane->setVisible(true, AM_ViewControl::kAllLayers, false);
        pane->setScriptPersistent(false);
    }
    ~PaneBench() {
        // The manager gets its warning call while it is still whole, and is then destroyed ahead
        // of the interface whose address it holds.
        manager->beforeDelete();
        manager.reset();
    }
    AM_View_Interface vi;
    std::unique_ptr<AM_AGG_ViewMan> manager;
    AM_View_Pane* pane = nullptr;
};

void drawPane(benchmark::State& state, bool cached) {
    PaneBench b(cached, false);
    AM_Context* context = b.manager->getContext();
    const AM_Rect all{0, 0, kPaneWidth, kPaneHeight};
    // This untimed draw lets a caching pane fill its cache first, so the loop measures drawing
    // from it. The plain run makes the same call to keep both alike.
    b.pane->paintTree(*context, all, true, false, false);
    for (auto _ : state) {
        b.pane->paintTree(*context, all, true, false, false);
        benchmark::DoNotOptimize(context->getPixels());
    }
}

void BM_PaneDrawCached(benchmark::State& state) {
    drawPane(state, true);
}
void BM_PaneDrawPlain(benchmark::State& state) {
    drawPane(state, false);
}

void BM_PaneLayerSwitch(benchmark::State& state) {
    PaneBench b(false, true);
    int layer = 0;
    for (auto _ : state) {
        // Alternates 1, 0, 1, so each call asks for another layer than the call before it.
        layer ^= 1;
        b.pane->selectLayer(layer);
    }
}

} // namespace

BENCHMARK(BM_PaneDrawCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaneDrawPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaneLayerSwitch)->Unit(benchmark::kMicrosecond);
