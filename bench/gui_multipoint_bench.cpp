// The multi-point wave editor: a full strip refresh (the peaks of all 16 waves at 32 points) and
// an editor paint with 32 points, the curve fill and the morph curve.
#include "editors/AM_View_Multipoint.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/AM_Colour.h"
#include "gui/ViewInterfaceRig.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace AM_Multipoint;

namespace {

// 32 smooth points per wave, every wave a little different.
void fillFullSet(AM_View_Multipoint& editor) {
    PointSet& set = editor.editPointSet();
    set.pointCount = kMaxPoints;
    for (int w = 0; w < kWaves; ++w)
        for (int i = 0; i < kMaxPoints; ++i) {
            set.xPos[w][i] = static_cast<float>(i) / kMaxPoints;
            set.yPos[w][i] = std::sin(0.37f * static_cast<float>(i * (w + 1)));
            set.inShape[w][i] = set.outShape[w][i] = kSmooth;
        }
}

void BM_StripRefreshPeaks(benchmark::State& state) {
    kgui::RecordingViewMan viewMan;
    AM_View_Multipoint editor(&viewMan);
    fillFullSet(editor);
    for (auto _ : state) {
        float sum = 0.0f;
        for (int w = 0; w < kWaves; ++w)
            sum += editor.getWavePeaks(w, 20)[7];
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_StripRefreshPeaks);

void BM_EditorPaint32Points(benchmark::State& state) {
    kgui::RecordingViewMan viewMan;
    AM_View_Multipoint editor(&viewMan, {0, 0, 400, 200});
    fillFullSet(editor);
    std::unique_ptr<AM_Colour> colours[8];
    for (int i = 0; i < 8; ++i) {
        colours[i] =
            std::make_unique<AM_Colour>(&viewMan, "c", 0x20406080u + static_cast<uint32_t>(i) * 0x10101000u);
        editor.setColour(colours[i].get(), i);
    }
    editor.setColour(nullptr, AM_View_Multipoint::kText);
    AM_AGG_Context context(400, 200);
    for (auto _ : state) {
        editor.paint(context);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_EditorPaint32Points);

} // namespace
