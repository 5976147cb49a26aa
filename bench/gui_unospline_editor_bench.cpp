// The curve editor "UnoSplineWave": one full paint of a 256-point edit curve with its morph target,
// three guides (one shown as the companion curve) and a 32 x 24 grid on a 600 x 300 context, in edit
// and in morph mode. A paint must fit well inside a 60 Hz frame (16.7 ms).
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Colour.h"
#include "guibase/AM_IViewMan.h"
#include "splineedit/AM_UnorderedSplineEditor.h"
#include "splineedit/UNO_ToolCode.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

class UnoEditorBenchMan : public AM_IViewMan {
public:
    UnoEditorBenchMan() {
        for (const char* n : {"green", "orange", "white", "trans white", "grey", "blue", "yellow", "red"})
            colours.push_back(std::make_unique<AM_Colour>(this, n, 0x80C0FFFFu));
    }
    int32_t nextRunningNumber() override { return n++; }
    AM_Colour* findColour(const char* name) override {
        for (auto& c : colours)
            if (name && std::string(c->getName()) == name) return c.get();
        return nullptr;
    }
    void addColour(AM_Colour*) override {}
    std::vector<std::unique_ptr<AM_Colour>> colours;
    int32_t n = 0;
};

UnoSpline::Array unoBenchCurve(int points, float phase) {
    UnoSpline::Array a;
    for (int i = 0; i < points; ++i) {
        UnoSpline::Point p;
        const float x = static_cast<float>(i) / static_cast<float>(points - 1);
        p.XY = {x, 0.5f + 0.4f * std::sin(phase + 19.0f * x)};
        p.IV = {0.6f, 0.6f};
        p.OV = {0.3f, 0.2f};
        a.insertPoint(p, -1);
    }
    a.renumber();
    return a;
}

std::unique_ptr<AM_UnorderedSplineEditor> unoBenchEditor(UnoEditorBenchMan& man) {
    auto editor = std::make_unique<AM_UnorderedSplineEditor>(&man, AM_Rect{0, 0, 600, 300});
    editor->getEditCurve() = unoBenchCurve(256, 0.0f);
    editor->getMorphTarget() = unoBenchCurve(200, 1.0f);
    for (int k = 0; k < 3; ++k)
        editor->getGuide(k) = unoBenchCurve(64, 2.0f + static_cast<float>(k));
    editor->itemClicked(ToolCode::GX, 32);
    editor->itemClicked(ToolCode::GY, 24);
    return editor;
}

void BM_UnoSplineEditorPaintEdit(benchmark::State& state) {
    UnoEditorBenchMan man;
    auto editor = unoBenchEditor(man);
    AM_AGG_Context context(600, 300);
    editor->paint(context); // the first paint registers the tools
    editor->itemClicked(ToolCode::Guide1, 1);
    for (auto _ : state) {
        editor->paint(context);
        benchmark::DoNotOptimize(context.getPixels()[0]);
    }
}
BENCHMARK(BM_UnoSplineEditorPaintEdit)->Unit(benchmark::kMillisecond);

void BM_UnoSplineEditorPaintMorph(benchmark::State& state) {
    UnoEditorBenchMan man;
    auto editor = unoBenchEditor(man);
    AM_AGG_Context context(600, 300);
    editor->itemClicked(ToolCode::Morph, 1);
    for (auto _ : state) {
        editor->paint(context);
        benchmark::DoNotOptimize(context.getPixels()[0]);
    }
}
BENCHMARK(BM_UnoSplineEditorPaintMorph)->Unit(benchmark::kMillisecond);

} // namespace
