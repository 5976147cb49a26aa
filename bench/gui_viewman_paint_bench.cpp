// The view manager's paint cycle: a full draw of a 1220 x 720 editor with 500 painting controls at
// GUI scales 1 and 2 (one frame is 16 ms), and 10,000 invalidations of small scattered rectangles
// into the eight dirty slots.
#include "graphics/AM_Context.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_ViewControl.h"
#include "gui/AM_View_Interface.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>

namespace {

// Times a view manager painting a flat tree: one root container and 500 children that each fill a
// single solid rectangle. BenchEditor initialises and scales the manager, registers the root, adds
// the children, makes the root visible and draws once, so the first draw stays out of the figures.
// One benchmark then times redrawAll at each scale. The other times only the invalidateRect calls
// and runs draw between rounds with the clock stopped.
class FillControl : public AM_ViewControl {
public:
    FillControl(AM_IViewMan* manager, const AM_Rect& rect, uint32_t rgba)
        : AM_ViewControl(manager, rect), fill(rgba) {
        setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    const char* getTypeName() const override { return "FillControl"; }
    void paint(AM_Context& context) override {
        context.setColourHex(fill);
        context.fillRect(bounds);
    }
    uint32_t fill;
};

constexpr float kWidth = 1220.0f, kHeight = 720.0f;

struct BenchEditor {
    explicit BenchEditor(float scale) {
        manager = std::make_unique<AM_AGG_ViewMan>(&vi, nullptr, nullptr);
        // The manager's area grows with the scale, 2440 x 1440 at scale 2, while the controls keep
        // their 1220 x 720 coordinates.
        manager->initialize(AM_Rect{0, 0, kWidth * scale, kHeight * scale});
        if (scale != 1.0f) manager->setGuiScale(scale);
        auto* top = new FillControl(manager.get(), {0, 0, kWidth, kHeight}, 0x202020FFu);
        top->setContainer(true);
        manager->registerControl(top, nullptr);
        // 25 x 20 controls of 40 x 30 in a grid.
        for (int i = 0; i < 500; ++i) {
            // Control 27 is in column 2 of row 1, at x = 104 and y = 43. The last column ends at
            // 1200 and the last row at 703, so the whole grid lies inside the editor.
            const float x = 8.0f + static_cast<float>(i % 25) * 48.0f,
                        y = 8.0f + static_cast<float>(i / 25) * 35.0f;
            top->addChild(new FillControl(manager.get(), {x, y, 40.0f, 30.0f},
                                          0x406080FFu + (static_cast<uint32_t>(i) << 8)),
                          AM_ViewControl::kAllLayers, false);
        }
        top->setVisible(true, AM_ViewControl::kAllLayers, false);
        top->setScriptPersistent(false);
        manager->draw(nullptr);
    }
    // Runs while the manager and vi both still exist. Members are then destroyed in reverse order,
    // so the manager goes before the interface it was given.
    ~BenchEditor() { manager->beforeDelete(); }
    AM_View_Interface vi;
    std::unique_ptr<AM_AGG_ViewMan> manager;
};

void BM_FullDraw(benchmark::State& state) {
    const float scale = static_cast<float>(state.range(0));
    BenchEditor editor(scale);
    for (auto _ : state) {
        editor.manager->redrawAll();
        benchmark::ClobberMemory();
    }
    state.SetLabel("500 controls, 1220 x 720 at scale " + std::to_string(state.range(0)));
}
BENCHMARK(BM_FullDraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_InvalidateScattered(benchmark::State& state) {
    BenchEditor editor(1.0f);
    // The fixed seed repeats the same rectangles on each run, which keeps the timings comparable.
    std::mt19937 random(7);
    // Stopping 20 short of the far edges keeps each 12 x 12 rectangle wholly inside the editor.
    std::uniform_real_distribution<float> x(0.0f, kWidth - 20.0f), y(0.0f, kHeight - 20.0f);
    std::vector<AM_Rect> rects(10000);
    for (AM_Rect& r : rects)
        r = {x(random), y(random), 12.0f, 12.0f};
    for (auto _ : state) {
        for (const AM_Rect& r : rects)
            editor.manager->invalidateRect(&r);
        state.PauseTiming();
        editor.manager->draw(nullptr); // empties the slots for the next round
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rects.size()));
}
BENCHMARK(BM_InvalidateScattered)->Unit(benchmark::kMicrosecond);

} // namespace
