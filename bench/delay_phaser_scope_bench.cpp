// The delay, both phaser types, the phaser's silence bypass and the scope, each run on its own
// through its process routine in 64-frame chunks, at 44.1 and 96 kHz: ns per stereo frame. The
// chain's goal is the four effects together under 5 % of one core at 48 kHz (about 1 us per frame).
#include "effects/AM_Oscilloscope.h"
#include "effects/Mirel_Delay.h"
#include "effects/Mirel_Phaser.h"
#include "engine/AM_CircuitContext.h"
#include "engine/AM_FloatingPointGuard.h"
#include "params/AM_AudioObjectOwner.h"
#include "params/AM_RandomState.h"
#include "params/ParameterInfo.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// The owner handed to a module under test. Only the context and the random state are real; every
// parameter lookup answers "none" (-1, nullptr or 0) and writes and host callbacks are dropped, so
// settings have to be written straight into the module's own block.
class BenchOwner : public AM_AudioObjectOwner {
public:
    AM_ProcessContext* getProcessContext() override { return context; }
    std::int32_t findParameterId(const AM_AudioObject*, std::int32_t) override { return -1; }
    const ParameterInfo* getParameterInfo(std::int32_t, bool) override { return nullptr; }
    float getParameterValue(std::int32_t, bool) override { return 0.0f; }
    void setParameterValue(std::int32_t, float, bool) override {}
    void callHostCallback(std::int32_t, std::int32_t) override {}
    AM_RandomState& getRandomState() override { return random; }
    AM_ProcessContext* context = nullptr;
    AM_RandomState random;
};

// One module with its state carved by hand, defaults in its block, prepared and reset.
template <typename Module> struct EffectBench {
    // The context and its rate are filled in before the module is built, because the module
    // receives the owner, and through it the context, in its constructor.
    explicit EffectBench(float fs) {
        owner.context = context.get();
        context->sampleRate = fs;
        context->inverseSampleRate = 1.0f / fs;
        module = std::make_unique<Module>(&owner);
        // Rounds up to a multiple of 16 (20 becomes 35 & ~15 = 32): aligned_alloc wants such a
        // size, and the shared state placed after the voice state stays 16-byte aligned too.
        const auto voiceBytes = static_cast<std::size_t>((module->getVoiceDataSize() + 15) & ~15);
        const auto sharedBytes = static_cast<std::size_t>((module->getSharedDataSize() + 15) & ~15);
        memory = static_cast<char*>(std::aligned_alloc(16, voiceBytes + sharedBytes));
        std::memset(memory, 0, voiceBytes + sharedBytes);
        module->voiceState = memory;
        module->sharedState = memory + voiceBytes;
        for (std::int32_t i = 0; i < module->numParameters; ++i) {
            const ParameterInfo* p = module->getParameterInfo(i);
            // A parameter without info or storage is skipped, and one of another kind keeps its
            // zero bytes.
            if (void* at = module->getParameterPointer(i); p && at) {
                if (p->kind() == AM_ParamKind::kInteger)
                    *static_cast<std::int32_t*>(at) = static_cast<std::int32_t>(p->defaultValue);
                else if (p->kind() == AM_ParamKind::kFloat)
                    *static_cast<float*>(at) = p->defaultValue;
            }
        }
        module->prepare(*context);
        module->reset();
        record.voiceState = module->voiceState;
        record.parameterBlock = module->sharedState;
        record.module = module.get();
        for (int k = 0; k < 64; ++k)
            signal[k] = 0.3f * std::sin(0.05f * static_cast<float>(k));
    }
    ~EffectBench() {
        // The module goes first, while the memory its state pointers refer to still exists; left
        // to the member destructors, it would go after the free.
        module.reset();
        std::free(memory);
    }
    EffectBench(const EffectBench&) = delete;
    EffectBench& operator=(const EffectBench&) = delete;

    void run(benchmark::State& state, bool silent = false) {
        // Fetched here and not in the constructor, so a setting written in between, such as the
        // phaser type, is already in place.
        const AM_ProcessRoutine routine = module->getProcessRoutine(*context);
        // Flush-to-zero keeps decaying tails from slowing into denormal arithmetic; the thread's
        // former state is put back after the loop.
        const std::uint32_t saved = AM_FloatingPointGuard::controlState();
        AM_FloatingPointGuard::setControlState(saved | AM_FloatingPointGuard::kFlushToZero |
                                               AM_FloatingPointGuard::kDenormalsAreZero);
        for (auto _ : state) {
            // The input is refilled each round since the routine works on these buffers; the two
            // copies count in the measured time.
            for (int c = 0; c < 2; ++c)
                std::memcpy(context->work[c], silent ? silence : signal, sizeof signal);
            // A length of 4 covers the 64 frames just filled, 16 frames to the unit.
            std::int32_t start = 0, length = 4;
            routine(start, length, record, *context);
            benchmark::DoNotOptimize(context->work[0][5]);
        }
        AM_FloatingPointGuard::setControlState(saved);
        // An inverted rate over CPU time, hence seconds per frame: 1000 rounds in 64 us are 64000
        // frames, reported as 1e-9.
        state.counters["ns/frame"] =
            benchmark::Counter(static_cast<double>(state.iterations()) * 64.0,
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    }

    BenchOwner owner;
    std::unique_ptr<AM_CircuitContext> context = std::make_unique<AM_CircuitContext>();
    std::unique_ptr<Module> module;
    char* memory = nullptr;
    AM_RunRecord record;
    float signal[64] = {};
    float silence[64] = {};
};

float rateOf(const benchmark::State& state) {
    return static_cast<float>(state.range(0));
}

void BM_Delay(benchmark::State& state) {
    EffectBench<Mirel_Delay> b(rateOf(state));
    b.run(state);
}

// Runs the type the constructor wrote as the parameter's default.
void BM_PhaserStoned(benchmark::State& state) {
    EffectBench<Mirel_Phaser> b(rateOf(state));
    b.run(state);
}

void BM_PhaserFlanged(benchmark::State& state) {
    EffectBench<Mirel_Phaser> b(rateOf(state));
    *static_cast<std::int32_t*>(b.module->getParameterPointer(Mirel_Phaser::kType)) = 1;
    b.run(state);
}

void BM_PhaserSilenceBypass(benchmark::State& state) {
    EffectBench<Mirel_Phaser> b(rateOf(state));
    // Set after the constructor's reset and already past the threshold, so the timing need not
    // first run through the silent chunks that lead up to the bypass.
    b.module->voice()->silentChunks = Mirel_Phaser::kSilentChunks + 1;
    b.run(state, true);
}

void BM_Scope(benchmark::State& state) {
    EffectBench<AM_Oscilloscope> b(rateOf(state));
    b.run(state);
}

} // namespace

// The argument is the sample rate; a frame lasts 22.7 us at 44100 and 10.4 us at 96000, so equal
// ns per frame weigh over twice as much at the higher rate.
BENCHMARK(BM_Delay)->Arg(44100)->Arg(96000);
BENCHMARK(BM_PhaserStoned)->Arg(44100)->Arg(96000);
BENCHMARK(BM_PhaserFlanged)->Arg(44100)->Arg(96000);
BENCHMARK(BM_PhaserSilenceBypass)->Arg(44100)->Arg(96000);
BENCHMARK(BM_Scope)->Arg(44100)->Arg(96000);
