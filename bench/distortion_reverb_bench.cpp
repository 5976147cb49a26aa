// The distortion (each type with each post filter, at 44.1 kHz with 4x and 96 kHz with 2x
// oversampling) and the spring reverb (44.1 and 96 kHz), in ns per stereo frame: their voices run
// 64-frame chunks in place on a work pair, the way the effect grid runs them. Goal: the four
// effects of the chain together under 5 % of one core at 48 kHz, that is under about 1040 ns per
// stereo frame for all four.
#include "effects/AM_Distortion.h"
#include "effects/AM_SpringReverb.h"
#include "engine/AM_CircuitContext.h"
#include "engine/AM_FloatingPointGuard.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

struct Pair {
    Pair(float fs) : context(std::make_unique<AM_CircuitContext>()) {
        context->sampleRate = fs;
        context->inverseSampleRate = 1.0f / fs;
        record.inputChannel = record.outputChannel = 0;
    }
    // A fresh 64-frame chunk of a loud tone pair.
    void fill(std::int64_t& t) {
        for (int k = 0; k < 64; ++k, ++t) {
            context->work[0][k] = 0.7f * std::sin(0.031f * static_cast<float>(t));
            context->work[1][k] = 0.7f * std::sin(0.047f * static_cast<float>(t));
        }
    }
    std::unique_ptr<AM_CircuitContext> context;
    AM_RunRecord record;
};

void distortion(benchmark::State& state) {
    const float fs = static_cast<float>(state.range(0));
    Pair pair(fs);
    AM_Distortion::Parameters p;
    p.type = static_cast<std::int32_t>(state.range(1));
    p.postFilter = static_cast<std::int32_t>(state.range(2));
    p.input = 12.0f;
    p.preTilt = 3.0f;
    p.postTilt = -3.0f;
    pair.record.parameterBlock = &p;
    auto voice = std::make_unique<AM_Distortion::DistortionVoice>();
    voice->reset();
    AM_FloatingPointGuard guard;
    std::int64_t t = 0;
    std::int32_t start = 0, length = 4;
    for (auto _ : state) {
        pair.fill(t);
        voice->process(start, length, pair.record, *pair.context);
        benchmark::DoNotOptimize(pair.context->work[0][63]);
    }
    state.counters["ns/frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 64.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void springReverb(benchmark::State& state) {
    const float fs = static_cast<float>(state.range(0));
    Pair pair(fs);
    AM_SpringReverb module(nullptr);
    auto voice = std::make_unique<AM_SpringReverb::SpringReverbVoice>();
    voice->module = &module;
    voice->allocate();
    voice->reset();
    AM_FloatingPointGuard guard;
    std::int64_t t = 0;
    std::int32_t start = 0, length = 4;
    for (auto _ : state) {
        pair.fill(t);
        voice->process(start, length, pair.record, *pair.context);
        benchmark::DoNotOptimize(pair.context->work[0][63]);
    }
    voice->release();
    state.counters["ns/frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 64.0,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(distortion)
    ->ArgsProduct({{44100, 96000}, {0, 1, 2, 3, 4, 5}, {0, 1}})
    ->ArgNames({"fs", "type", "post"});
BENCHMARK(springReverb)->Arg(44100)->Arg(96000)->ArgName("fs");
