// Polyphase 2x/4x/8x up and down in 64-frame chunks, as a module calls them; items are low-rate
// stereo frames.
#include "engine/AM_Polyphase.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <vector>
#include <xmmintrin.h>

namespace {

constexpr int kChunk = 64;

struct Buffers {
    // The buffer is sized for the largest factor: two channels of 64 frames at 8x make 2 * 8 * 64
    // = 1024 floats, which is 16 * kChunk. Factor 2 uses the first 256 and factor 4 the first 512.
    alignas(16) float work[16 * kChunk] = {};
    float left[kChunk] = {};
    float right[kChunk] = {};
    Buffers() {
        for (int i = 0; i < kChunk; ++i) {
            left[i] = static_cast<float>(std::sin(0.1 * i));
            right[i] = static_cast<float>(std::cos(0.07 * i));
        }
        for (int i = 0; i < 16 * kChunk; ++i)
            work[i] = static_cast<float>(std::sin(0.013 * i));
    }
};

// Flush-to-zero as the engine's processing entry sets it.
struct FlushToZero {
    // Read before the constructor body changes the register, so the destructor can put back the
    // caller's exact mode. The register belongs to the thread, so the guard covers only the thread
    // that made it.
    unsigned saved = _mm_getcsr();
    FlushToZero() { _mm_setcsr(saved | 0x8040u); }
    ~FlushToZero() { _mm_setcsr(saved); }
};

void BM_Upsample(benchmark::State& state) {
    const int factor = static_cast<int>(state.range(0));
    FlushToZero ftz;
    auto b = std::make_unique<Buffers>();
    // One state per doubling stage: 2x uses s1, 4x adds s2, 8x adds s3. They live outside the loop
    // so that each call continues from the filter history the last one left.
    AM_Polyphase::UpState s1, s2, s3;
    for (auto _ : state) {
        if (factor == 2)
            AM_Polyphase::upsample2x(b->work, b->left, b->right, kChunk, s1);
        else if (factor == 4)
            AM_Polyphase::upsample4x(b->work, b->left, b->right, kChunk, s1, s2);
        else
            AM_Polyphase::upsample8x(b->work, b->left, b->right, kChunk, s1, s2, s3);
        benchmark::DoNotOptimize(b->work);
        benchmark::ClobberMemory();
    }
    // Counts 64 low-rate frames per call whatever the factor, so the rates of the three factors
    // compare directly.
    state.SetItemsProcessed(state.iterations() * kChunk);
}

void BM_Downsample(benchmark::State& state) {
    const int factor = static_cast<int>(state.range(0));
    FlushToZero ftz;
    auto b = std::make_unique<Buffers>();
    // A copy of the sine taken before the first call, from which the loop restores the work
    // buffer.
    std::vector<float> source(b->work, b->work + 16 * kChunk);
    AM_Polyphase::DownState s1, s2, s3;
    for (auto _ : state) {
        // The work buffer is overwritten by each call; refilling it is part of a module's chunk.
        std::copy(source.begin(), source.begin() + 2 * factor * kChunk, b->work);
        if (factor == 2)
            AM_Polyphase::downsample2x(b->left, b->right, b->work, kChunk, s1);
        else if (factor == 4)
            AM_Polyphase::downsample4x(b->left, b->right, b->work, kChunk, s1, s2);
        else
            AM_Polyphase::downsample8x(b->left, b->right, b->work, kChunk, s1, s2, s3);
        benchmark::DoNotOptimize(b->left);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kChunk);
}

} // namespace

// The argument arrives as range(0). The last branch takes anything other than 2 or 4 as 8x, so a
// new factor needs its own branch first.
BENCHMARK(BM_Upsample)->Arg(2)->Arg(4)->Arg(8);
BENCHMARK(BM_Downsample)->Arg(2)->Arg(4)->Arg(8);
