// The MIDI assignment table at its largest: 1,023 assignments with 70 rows shown, painted whole,
// and one scroll step (the wheel, then the paint it asks for).
#include "graphics/AM_AGG_Context.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "gui/AM_View_Pane.h"
#include "patching/AM_View_MidiAssignMenu.h"
#include "voices/AM_MidiAssignMap.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

// Fills a manager's MIDI assignment map, shows it in a table inside a pane, and times painting
// that table with and without a wheel step before it. The interface stub accepts every connection
// and returns no parameter values, so no engine is needed. Each benchmark builds its own bench,
// whose offscreen context is sized from the table's bounds.
class TablesBenchInterface : public AM_View_Interface {
public:
    bool connect(AM_ViewPort*, std::int32_t, bool) override { return true; }
    const void* getParameterValue(std::int32_t) override { return nullptr; }
};

// DejaVu Sans as the fallback font, in a folder of its own for the program's run: without a font
// every text would try to load one again.
void useTablesBenchFont() {
#ifdef KORVANE_DEJAVU_SANS
    // The static initialiser runs once per process, so the font is copied for the first bench
    // only, and later benches reuse the folder. An older copy is overwritten, and a failed copy is
    // ignored rather than thrown.
    static const std::filesystem::path folder = [] {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / "korvane-tables-bench-fonts";
        std::filesystem::create_directories(dir);
        std::error_code ignored;
        std::filesystem::copy_file(KORVANE_DEJAVU_SANS, dir / "Vera.ttf",
                                   std::filesystem::copy_options::overwrite_existing, ignored);
        return dir;
    }();
    AM_AGG_Context::setFontFolder(folder);
#endif
}

struct TablesBench {
    TablesBench() {
        useTablesBenchFont();
        manager = std::make_unique<AM_AGG_ViewMan>(&vi, nullptr, nullptr);
        AM_ViewPluginDescription d;
        d.product.maker = "tavr";
        d.product.component = "Korvane";
        d.product.product = "KorvaneTablesBench";
        d.instanceKey = "tables-bench";
        manager->setPluginDescription(d);
        manager->initialize(AM_Rect{0, 0, 800, 1400});
        top = new AM_View_Pane(manager.get(), {0, 0, 800, 1400});
        manager->registerControl(top, nullptr);
        // Without a map the table simply gets no rows; the paint benchmark tests for that case.
        if (MidiAssignMap* map = manager->getMidiAssignMap())
            for (int i = 0; i < MidiAssignMap::kMaxRows; ++i) {
                MidiAssignment row;
                // The moduli differ, so neighbouring rows show different texts. Row i = 200 gets
                // channel 9, controller 74, mode 3 and type 0; the mode is 6 for multiples of 3
                // and otherwise 2 or 3.
                row.channel = static_cast<uint8_t>(1 + i % 16);
                row.controller = static_cast<uint8_t>(1 + i % 127);
                row.parameter = -1;
                row.mode = static_cast<uint8_t>(i % 3 == 0 ? 6 : 1 + i % 3);
                row.type = static_cast<uint8_t>(i % 4);
                map->appendAssignment(row);
            }
        table = new AM_View_MidiAssignMenu(manager.get());
        top->addChild(table, AM_ViewControl::kAllLayers, false);
        table->setColour(manager->findColour("grey20"), 0);
        table->readProperty("maxDisplayedRows", 0, "70");
        // Read after the row limit has been set, so that the context gets the size the table has
        // with that limit.
        const AM_Rect b = table->getBounds();
        // The cast drops any fraction, and the added pixel makes up for it: a width of 300.5 gives
        // 301.
        context =
            std::make_unique<AM_AGG_Context>(static_cast<int>(b.width) + 1, static_cast<int>(b.height) + 1);
    }
    ~TablesBench() {
        // The manager is shut down and destroyed by hand while the interface it points to is still
        // alive.
        manager->beforeDelete();
        manager.reset();
    }
    TablesBenchInterface vi;
    std::unique_ptr<AM_AGG_ViewMan> manager;
    AM_View_Pane* top = nullptr;
    AM_View_MidiAssignMenu* table = nullptr;
    std::unique_ptr<AM_AGG_Context> context;
};

void BM_MidiAssignTablePaint70Rows(benchmark::State& state) {
    TablesBench bench;
    // Skipping before the loop keeps it from running at all, so an empty table cannot report a
    // flattering time.
    if (bench.table->getRowCount() != MidiAssignMap::kMaxRows) state.SkipWithError("no assignment map");
    for (auto _ : state) {
        // Clearing is part of the measured time here, while the scroll benchmark paints straight
        // over the previous picture.
        bench.context->clear();
        bench.table->paint(*bench.context);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MidiAssignTablePaint70Rows)->Unit(benchmark::kMicrosecond);

void BM_MidiAssignTableScrollStep(benchmark::State& state) {
    TablesBench bench;
    bench.table->setFirstRow(400);
    // The sign flips after each step, so the table moves back and forth around row 400 instead of
    // running to an end, where the wheel would have nothing left to scroll.
    float step = -1.0f;
    for (auto _ : state) {
        bench.table->mouseWheel(0, 0, 0, step);
        step = -step;
        bench.table->paint(*bench.context);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MidiAssignTableScrollStep)->Unit(benchmark::kMicrosecond);

} // namespace
