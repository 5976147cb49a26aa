// EQ view repaints: the spline view (four band responses of 202 samples each, their splines and
// the mixed curve) at its design size and at 800 x 400, and the generic view's stylised bands at
// twice its design size. Each must stay well inside a 16 ms frame.
#include "editors/AM_View_GenericEQ_View.h"
#include "editors/AM_View_SplineEQ.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/ViewControlRig.h"

#include <benchmark/benchmark.h>

namespace {

// Measures the repaint of two EQ views whose colours and values are set before the loop, so that
// only paint is timed. EqBenchRig supplies the root control, hangs a view under it and makes the
// named colours. The engine gets no modules, because the benchmarks connect no parameters and push
// values straight into the ports. Each context has the same size as its view.
void noEqBenchModules(ktest::TestEngine&) {}

struct EqBenchRig {
    // Must stay declared before root, whose initialiser calls makeRoot on it.
    kvc::ControlRig rig{noEqBenchModules};
    kvc::TestControl* root = rig.makeRoot();
    template <typename T> T* add(T* child) {
        root->addChild(child, AM_ViewControl::kAllLayers, false);
        child->setScriptPersistent(false);
        return child;
    }
    AM_Colour* colour(const char* name, uint32_t rgba) { return rig.viewMan.addNamedColour(name, rgba); }
};

void BM_SplineEQPaint(benchmark::State& state) {
    // The two Args values are width and height. They size both the view and the context, so the
    // picture fills its target at 221 x 117 and at 800 x 400.
    const auto w = static_cast<float>(state.range(0)), h = static_cast<float>(state.range(1));
    EqBenchRig b;
    auto* v = b.add(new AM_View_SplineEQ(&b.rig.viewMan, {0, 0, w, h}));
    v->setColour(b.colour("mixed", 0xFFFFFFFF), AM_View_SplineEQ::kMixedCurve);
    v->setColour(b.colour("zero", 0x607080FF), AM_View_SplineEQ::kZeroLine);
    for (int k = 0; k < 4; ++k) {
        // Adding k to the first constant relies on the four slots of a kind being numbered
        // consecutively. The names differ per band, from c0 to c3.
        v->setColour(b.colour(("c" + std::to_string(k)).c_str(), 0x40A0FFC0), AM_View_SplineEQ::kCurve1 + k);
        v->setColour(b.colour(("f" + std::to_string(k)).c_str(), 0x40A0FF40), AM_View_SplineEQ::kFill1 + k);
        v->setColour(b.colour(("h" + std::to_string(k)).c_str(), 0xFFFFFFFF), AM_View_SplineEQ::kHandle1 + k);
        // Alternating signs keep the mixed curve from being flat: bands 0 and 2 get 8, bands 1 and
        // 3 get -6, on ports 8 to 11.
        const float gain = k % 2 ? -6.0f : 8.0f;
        v->setPortValue(8 + k, &gain);
    }
    AM_AGG_Context context(static_cast<int>(w), static_cast<int>(h));
    for (auto _ : state) {
        v->paint(context);
        benchmark::DoNotOptimize(v->getMixedCurve().data());
    }
}
BENCHMARK(BM_SplineEQPaint)->Args({221, 117})->Args({800, 400})->Unit(benchmark::kMicrosecond);

void BM_GenericEQPaintAtTwiceTheDesignSize(benchmark::State& state) {
    EqBenchRig b;
    // 442 x 234 is 221 x 117 doubled in both directions.
    auto* v = b.add(new AM_View_GenericEQ_View(&b.rig.viewMan, {0, 0, 442, 234}));
    v->setColour(b.colour("value", 0xFFFFFFFF), AM_View_GenericEQ_View::kValue);
    v->setColour(b.colour("meter", 0xFFB030FF), AM_View_GenericEQ_View::kMeter);
    v->setColour(b.colour("ring", 0xFFFFFFFF), AM_View_GenericEQ_View::kHandleOutline);
    for (int k = 0; k < AM_View_GenericEQ_View::kMaxBands; ++k) {
        v->setColour(b.colour(("fill" + std::to_string(k)).c_str(), 0x40A0FF50),
                     AM_View_GenericEQ_View::kFill1 + k);
        v->setColour(b.colour(("line" + std::to_string(k)).c_str(), 0x40A0FFFF),
                     AM_View_GenericEQ_View::kOutline1 + k);
        v->setColour(b.colour(("handle" + std::to_string(k)).c_str(), 0x40A0FFFF),
                     AM_View_GenericEQ_View::kHandle1 + k);
        // The bands are spread out in steps of 11, so band 0 gets 10 and band 3 gets 43, with
        // gains alternating between 9 and -8.
        const float f = 10.0f + 11.0f * static_cast<float>(k), g = k % 2 ? -8.0f : 9.0f, q = 40.0f;
        // Each band writes the same three values to two groups of ports. Band 2 uses 2, 10 and 18,
        // then 27, 35 and 43. The groups start eight ports apart, so a band index of 8 or more
        // would run into the next group.
        v->setPortValue(k, &f), v->setPortValue(8 + k, &g), v->setPortValue(16 + k, &q);
        v->setPortValue(25 + k, &f), v->setPortValue(33 + k, &g), v->setPortValue(41 + k, &q);
    }
    AM_AGG_Context context(442, 234);
    for (auto _ : state) {
        v->paint(context);
        benchmark::DoNotOptimize(v->getCurvePoints().data());
    }
}
BENCHMARK(BM_GenericEQPaintAtTwiceTheDesignSize)->Unit(benchmark::kMicrosecond);

} // namespace
