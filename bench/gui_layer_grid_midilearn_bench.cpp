// The MIDI-learn overlay drawn over 200 learnable controls, from its cached picture and rebuilt
// (dimmed layer, mask with holes, blur), and an effects grid of 16 x 4 active cells drawn with all
// its signal curves.
#include "controls/AM_View_Grid.h"
#include "graphics/AM_Context.h"
#include "gui/AM_AGG_ViewMan.h"
#include "gui/AM_View_Interface.h"
#include "gui/AM_View_LayerSelector.h"
#include "gui/AM_View_MidiLearnPane.h"
#include "params/ParameterInfo.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Every parameter connects; none has a value of its own.
class BenchInterface : public AM_View_Interface {
public:
    bool connect(AM_ViewPort*, std::int32_t, bool) override { return true; }
    const void* getParameterValue(std::int32_t) override { return nullptr; }
};

// A learnable control with one parameter.
class LearnableBenchControl : public AM_ViewControl {
public:
    LearnableBenchControl(AM_IViewMan* manager, const AM_Rect& rect, const ParameterInfo* info)
        : AM_ViewControl(manager, rect), parameter(info) {
        setupColoursAndGraphics(0, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    }
    const char* getTypeName() const override { return "LearnableBench"; }
    bool isMidiLearnable() const override { return true; }
    // Appends to the list instead of replacing it, so the entries of other controls are kept.
    void collectLearnableParameters(std::vector<const ParameterInfo*>& list) override {
        list.push_back(parameter);
    }
    // Borrowed, not owned: the ParameterInfo has to stay at its address for as long as the control
    // uses it.
    const ParameterInfo* parameter;
};

// A complete tree for the overlay: a top pane with 200 learnable controls and four layer
// selectors, and the overlay pane over all of them. The overlay is added last and collects its
// controls only once the tree is full and visible.
struct OverlayBench {
    OverlayBench() {
        manager = std::make_unique<AM_AGG_ViewMan>(&vi, nullptr, nullptr);
        manager->initialize(AM_Rect{0, 0, 1000, 600});
        top = new AM_View_Pane(manager.get(), {0, 0, 1000, 600});
        manager->registerControl(top, nullptr);
        // The controls keep pointers to elements of this vector. Room for all 200 is reserved up
        // front because a reallocation would leave those pointers dangling, so the number must
        // grow with the loop bound.
        parameters.reserve(200);
        for (int i = 0; i < 200; ++i) {
            parameters.emplace_back("P", "P", AM_ParamKind::kFloat, 0.0f, 1.0f, 0.0f, "");
            // Ids run from 1 to 200, so each control has its own and none uses 0.
            parameters.back().ParamID = static_cast<std::uint32_t>(i + 1);
            // 20 columns by 10 rows, starting below the selectors, which end at y = 30. The last
            // control starts at (922, 528) and ends at (962, 568), within the 1000 x 600 pane.
            const float x = 10.0f + static_cast<float>(i % 20) * 48.0f,
                        y = 60.0f + static_cast<float>(i / 20) * 52.0f;
            top->addChild(new LearnableBenchControl(manager.get(), {x, y, 40, 40}, &parameters.back()),
                          AM_ViewControl::kAllLayers, false);
        }
        for (int i = 0; i < 4; ++i) {
            auto* tabs = new AM_View_LayerSelector(manager.get(),
                                                   {10.0f + 240.0f * static_cast<float>(i), 10, 200, 20});
            tabs->throughMidiLearn = true;
            top->addChild(tabs, AM_ViewControl::kAllLayers, false);
        }
        pane = new AM_View_MidiLearnPane(manager.get(), {0, 0, 1000, 600});
        pane->setColour(manager->findColour("grey20"), AM_View_Pane::kColourBackground);
        top->addChild(pane, AM_ViewControl::kAllLayers, false);
        top->setVisible(true, AM_ViewControl::kAllLayers, false);
        top->setScriptPersistent(false);
        pane->collectControls();
    }
    ~OverlayBench() {
        // The manager is told first and then destroyed here, in the body, while the parameters
        // still exist. Left to member order, the parameters would go before the manager, since
        // they are declared after it.
        manager->beforeDelete();
        manager.reset();
    }
    // Declared before the manager, which receives its address, so it is constructed earlier and
    // destroyed later.
    BenchInterface vi;
    std::unique_ptr<AM_AGG_ViewMan> manager;
    AM_View_Pane* top = nullptr;
    AM_View_MidiLearnPane* pane = nullptr;
    std::vector<ParameterInfo> parameters;
};

// Shared by both overlay benchmarks. Nothing is painted before the loop, so even the cached case
// includes one first paint in its time.
void overlayDraw(benchmark::State& state, bool rebuilt) {
    OverlayBench b;
    AM_Context* context = b.manager->getContext();
    float alpha = 0.5f;
    for (auto _ : state) {
        // A changed alpha makes the cached picture out of date, so each pass has to rebuild it.
        // The first pass sets 0.4, the next 0.5, and so on. The exact comparison works because
        // alpha only ever holds one of these two literals.
        if (rebuilt) b.pane->clickThroughAlpha = alpha = alpha == 0.5f ? 0.4f : 0.5f;
        b.pane->paint(*context);
        benchmark::ClobberMemory();
    }
    // Reports how many controls the overlay found, so that a result based on fewer than 200 can be
    // noticed.
    state.counters["controls"] = static_cast<double>(b.pane->getLearnableControls().size());
}

void BM_MidiLearnOverlayCached(benchmark::State& state) {
    overlayDraw(state, false);
}
void BM_MidiLearnOverlayRebuilt(benchmark::State& state) {
    overlayDraw(state, true);
}

void BM_GridDraw16x4WithCurves(benchmark::State& state) {
    BenchInterface vi;
    auto manager = std::make_unique<AM_AGG_ViewMan>(&vi, nullptr, nullptr);
    manager->initialize(AM_Rect{0, 0, 400, 640});
    auto* grid = new AM_View_Grid(manager.get(), {0, 0, 400, 640});
    manager->registerControl(grid, nullptr);
    grid->setColour(manager->findColour("white"), AM_View_Grid::kLine);
    grid->setColour(manager->findColour("grey20"), AM_View_Grid::kModuleBack);
    ParameterInfo info("Grid", "Grid Structure", AM_ParamKind::kComplex, 0.0f, 780.0f, 0.0f, "");
    info.ParamID = 1;
    // The port is connected before the structure is pushed into it below.
    grid->connectParameterPort(0, &info);
    // Value initialisation zeroes the structure, so whatever is not set below is zero.
    AM_GridStructure g{};
    g.tag = AM_GridStructure::kTag;
    g.gridChannels = 4;
    g.gridRows = 16;
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 4; ++c) {
            // Names run from Fx0 to Fx63; row 2, column 3 is Fx11. The side-chain bit is 0x4000
            // shifted by the next channel, wrapping at four: column 0 gives 0x8000 and column 3
            // comes back to 0x4000.
            AM_GridCell& cell = g.cells[r][c];
            std::snprintf(cell.name, sizeof cell.name, "Fx%d", r * 4 + c);
            // Every cell reads every channel and a side chain from the next one.
            cell.flags = AM_View_Grid::kActive | AM_View_Grid::kInputMask | AM_View_Grid::kHasSideChain |
                         (0x4000u << ((c + 1) % 4));
        }
    grid->setPortValue(0, &g);
    AM_Context* context = manager->getContext();
    for (auto _ : state) {
        grid->paint(*context);
        benchmark::ClobberMemory();
    }
    // Called while the parameter, the grid structure and the interface all still exist; the
    // unique_ptr deletes the manager afterwards.
    manager->beforeDelete();
}

} // namespace

BENCHMARK(BM_MidiLearnOverlayCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MidiLearnOverlayRebuilt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridDraw16x4WithCurves)->Unit(benchmark::kMicrosecond);
