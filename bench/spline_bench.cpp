// The curve model's heavy operations: the upper envelope of two crossing curves (a million samples at
// most, on unit and on envelope x domains) and fitting a curve to a painted stroke.
#include "spline/CurveFitter.h"
#include "spline/UnoSplineArray.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

// count points over 0..span, y a sine of the given phase, straight segments between.
UnoSpline::Array wave(int count, float span, float phase) {
    UnoSpline::Array c;
    for (int i = 0; i < count; ++i) {
        const float u = static_cast<float>(i) / static_cast<float>(count - 1);
        c.points[i].XY = {u * span,
                          0.5f + 0.4f * std::sin(2.0f * std::numbers::pi_v<float> * 3.0f * u + phase)};
        c.points[i].indexUnsorted = static_cast<std::int16_t>(i);
    }
    c.numPoints = count;
    c.sanitize();
    return c;
}

void BM_CombineWith(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const float span = static_cast<float>(state.range(1));
    UnoSpline::Array a = wave(count, span, 0.0f);
    UnoSpline::Array b = wave(count, span, 1.0f);
    if (span > 1) a.curveFlags = b.curveFlags = UnoSpline::Envelope;
    for (auto _ : state) {
        UnoSpline::Array result = a;
        result.combineWith(b, true);
        benchmark::DoNotOptimize(result.numPoints);
    }
}
BENCHMARK(BM_CombineWith)
    ->Args({64, 1})
    ->Args({256, 1})
    ->Args({64, 128})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_CreateCurve(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    CurveFitter fitter;
    for (int i = 0; i < count; ++i) {
        const float x = static_cast<float>(i) / static_cast<float>(count - 1);
        fitter.samples.push_back(
            {x, 0.5f + 0.4f * std::exp(-3.0f * x) * std::sin(2.0f * std::numbers::pi_v<float> * 4.0f * x)});
    }
    for (auto _ : state) {
        fitter.curve = UnoSpline::Array{};
        fitter.createCurve(100, 0.01f);
        benchmark::DoNotOptimize(fitter.curve.numPoints);
    }
}
BENCHMARK(BM_CreateCurve)->Arg(300)->Arg(900)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
