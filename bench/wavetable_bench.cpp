// The wavetable builder: a 256-frame Wave command of a two-sine formula with one low-pass (warm-up
// and stored pass: 1,048,576 evaluations; goal: under 0.3 s in a Release build), and a peak-morph
// Interpolate across 256 frames.
#include "script/AM_WavCodes.h"
#include "script/AM_WavLoader.h"
#include "sdk/win32/DebugOutput.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// Drops each message it gets, so log output written inside the timed loops doesn't count towards
// the measured time.
void quiet(const char*, void*) {}

void BM_WaveCommand256Frames(benchmark::State& state) {
    win32::setDebugOutputHook(&quiet, nullptr);
    auto b = std::make_unique<AM_WavLoader>();
    b->allocateBuffers(256);
    b->setSeed(AM_WavLoader::kDefaultSeed);
    // Both ends count: frames 0 to 255 of 2048 samples are 524,288 evaluations a pass, 1,048,576
    // over the two passes.
    b->start = 0;
    b->end = 255;
    for (auto _ : state)
        benchmark::DoNotOptimize(b->compileFormula(
            "lowpass(sin(2*pi*phase)*0.5 + 0.3*sin(2*pi*3*phase + table) + value*0.01, table, 0.2)", 0));
    win32::setDebugOutputHook(nullptr, nullptr);
}
BENCHMARK(BM_WaveCommand256Frames)->Unit(benchmark::kMillisecond);

void BM_InterpolateMorph1Over256Frames(benchmark::State& state) {
    win32::setDebugOutputHook(&quiet, nullptr);
    auto b = std::make_unique<AM_WavLoader>();
    b->allocateBuffers(256);
    // Fills just the two end frames, outside the timed loop; the frames between them are the
    // interpolation's to make.
    for (int i = 0; i < AM_WavLoader::kFrameSize; ++i) {
        double s = 0.0, e = 0.0;
        for (int k = 1; k <= 24; ++k) {
            s += std::sin(2 * M_PI * k * i / 2048.0) / k;
            // Odd k alone add a partial, at harmonic 2k with amplitude 1/k: 2, 6, 10 up to 46,
            // against 1 to 24 in the first frame, so the peaks of the two ends differ in place and
            // number.
            e += (k % 2 ? 1.0 : 0.0) * std::sin(2 * M_PI * 2 * k * i / 2048.0) / k;
        }
        b->main[i] = static_cast<float>(s * 0.5);
        // Frames lie back to back in main, so frame 255 starts at sample 522,240.
        b->main[255 * 2048 + i] = static_cast<float>(e * 0.5);
    }
    b->interpolationType = AM_WavCode::Morph1;
    b->start = 0;
    b->end = 255;
    for (auto _ : state)
        b->interpolateFrames();
    win32::setDebugOutputHook(nullptr, nullptr);
}
BENCHMARK(BM_InterpolateMorph1Over256Frames)->Unit(benchmark::kMillisecond);

} // namespace
