// Layout passes and label repaints: a full pass of a vertical stack of 500 labels and of a line
// flow of 1,000 children, and painting a panel of 200 truncated labels after the first paint (the
// shortened texts are kept, so a repaint does no shortening work).
#include "graphics/AM_AGG_Context.h"
#include "gui/ViewControlRig.h"
#include "layout/AM_LayoutLineFlow.h"
#include "layout/AM_LayoutStack.h"
#include "layout/AM_View_Label.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

// Times two layout passes and a panel repaint on trees that are built once per run. The engine
// gets no modules, since these trees connect to no parameters. BenchRig sets the font folder, then
// makes the root, and its add hangs controls under any parent, so that labels can sit inside a
// layout. The layout loops also empty the rig's list of redraws on each pass, because it would
// otherwise grow with the iteration count.
void noBenchModules(ktest::TestEngine&) {}

// DejaVu Sans as the fallback font, in a folder of its own for the program's run.
void useBenchFont() {
#ifdef KORVANE_DEJAVU_SANS
    // The lambda runs on the first call only; later rigs reuse the folder. Without
    // KORVANE_DEJAVU_SANS the whole function is empty and the font folder is left as it was.
    static const std::filesystem::path folder = [] {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / "korvane-layout-bench-fonts";
        std::filesystem::create_directories(dir);
        std::error_code ignored;
        // The font is copied under the name Vera.ttf, replacing one left by an earlier run. A
        // failed copy ends up in the ignored error code instead of throwing, whereas
        // create_directories above can still throw.
        std::filesystem::copy_file(KORVANE_DEJAVU_SANS, dir / "Vera.ttf",
                                   std::filesystem::copy_options::overwrite_existing, ignored);
        return dir;
    }();
    AM_AGG_Context::setFontFolder(folder);
#endif
}

struct BenchRig {
    BenchRig() {
        // Comes before any control exists, so no label can be measured with a different font
        // folder.
        useBenchFont();
        root = rig.makeRoot();
        root->setBounds({0, 0, 2000, 8000});
    }
    template <typename T> T* add(AM_ViewControl* parent, T* child) {
        parent->addChild(child, AM_ViewControl::kAllLayers, false);
        child->setScriptPersistent(false);
        return child;
    }
    // Initialised before the constructor body runs, which is why the body can call makeRoot on it.
    kvc::ControlRig rig{noBenchModules};
    kvc::TestControl* root = nullptr;
};

void BM_StackPass500Labels(benchmark::State& state) {
    BenchRig b;
    auto* stack = b.add(b.root, new AM_Layout::Stack(&b.rig.viewMan, {0, 0, 300, 8000}));
    stack->setSpacing(2);
    stack->setMargins(4, 4);
    for (int i = 0; i < 500; ++i) {
        auto* label = b.add(stack, new AM_View_Label(&b.rig.viewMan, {0, 0, 200, 12}));
        // The two tests combine into a pattern that repeats every six labels: label 0 is flexible
        // only in width, 1 only in height, 3 in both. The 500 heights of 12 and 499 gaps of 2 come
        // to 6,998, which leaves room within the 8,000.
        if (i % 2) label->setResizeTypeV(AM_Layout::ResizeSetable::kFlexible);
        label->setResizeTypeH(i % 3 == 0 ? AM_Layout::ResizeSetable::kFlexible
                                         : AM_Layout::ResizeSetable::kFixed);
    }
    AM_Context context;
    for (auto _ : state) {
        // Marks the stack as changed so that each pass is a full one and not a repeat with nothing
        // to do.
        AM_Layout::Base::invalidateLayout(stack);
        stack->layout(context, {0, 0, 2000, 8000});
        benchmark::ClobberMemory();
        b.rig.viewMan.redraws.clear(); // the rig records every redraw; a manager merges them
    }
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_StackPass500Labels)->Unit(benchmark::kMicrosecond);

void BM_LineFlowPass1000Children(benchmark::State& state) {
    BenchRig b;
    auto* flow = b.add(b.root, new AM_Layout::LineFlow(&b.rig.viewMan, {0, 0, 1000, 100}));
    flow->setItemSpacing(3);
    flow->setMargins(5, 5);
    // Widths cycle from 20 to 50 in steps of 5, so the lines do not all hold the same children.
    for (int i = 0; i < 1000; ++i)
        b.add(flow,
              new kvc::TestControl(&b.rig.viewMan, {0, 0, 20.0f + static_cast<float>(i % 7) * 5.0f, 14}));
    AM_Context context;
    for (auto _ : state) {
        flow->layout(context, {0, 0, 2000, 8000});
        // Measuring is timed together with the layout pass before it.
        flow->measure();
        benchmark::ClobberMemory();
        b.rig.viewMan.redraws.clear();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_LineFlowPass1000Children)->Unit(benchmark::kMicrosecond);

void BM_RepaintPanelOf200TruncatedLabels(benchmark::State& state) {
    BenchRig b;
    auto* panel = b.rig.add(b.root, {0, 0, 800, 600}, "panel");
    std::vector<AM_View_Label*> labels;
    for (int i = 0; i < 200; ++i) {
        // 8 columns by 25 rows. The last label starts at (700, 576) and ends at (790, 590), so the
        // whole panel lies within the 800 x 600 clip and no label is skipped for being outside it.
        const float x = static_cast<float>(i % 8) * 100.0f, y = static_cast<float>(i / 8) * 24.0f;
        auto* label = b.add(panel, new AM_View_Label(&b.rig.viewMan, {x, y, 90, 14}));
        label->setTextTruncation(AM_View_Label::kTruncateLeft);
        label->setText(("A label text far too long for its width, number " + std::to_string(i)).c_str());
        labels.push_back(label);
    }
    AM_AGG_Context context(800, 600);
    context.setClipRect({0, 0, 800, 600});
    panel->paintTree(context, {0, 0, 800, 600}, true, false, false); // the first paint truncates
    for (auto _ : state) {
        panel->paintTree(context, {0, 0, 800, 600}, true, false, false);
        benchmark::ClobberMemory();
    }
    // Counts the labels that still hold a shown text after the loop. It is reported as a counter
    // and does not fail the run; 200 means that every label kept one.
    int shortened = 0;
    for (const AM_View_Label* label : labels)
        shortened += label->getShownText().empty() ? 0 : 1;
    state.counters["labels kept truncated"] = shortened;
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_RepaintPanelOf200TruncatedLabels)->Unit(benchmark::kMillisecond);

} // namespace
