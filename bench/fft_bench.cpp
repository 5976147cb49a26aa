// AM_FFT against KISS FFT called directly, 1024 and 4096 points: the cost of packing and scaling.
#include "engine/AM_FFT.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <vector>

#include "kiss_fftr.h"

namespace {

// The frequencies, 0.05 and 0.31 radians per sample, fall between bins at both sizes (0.05 lands
// near bin 8.15 of 1024), so the energy spreads over many bins. The samples depend on n alone, so
// both libraries transform the same data.
std::vector<float> signal(int n) {
    std::vector<float> v(n);
    for (int i = 0; i < n; ++i)
        v[i] = static_cast<float>(std::sin(0.05 * i) + 0.25 * std::cos(0.31 * i));
    return v;
}

// The code is the exponent of two: 1024 = 2^10 and 4096 = 2^12. Everything but 1024 maps to 12, so
// another size in the registrations needs its own case here first.
int sizeCode(int n) {
    return n == 1024 ? 10 : 12;
}

void BM_AM_FFT_Forward(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    AM_FFT fft;
    std::vector<float> in = signal(n), out(n);
    for (auto _ : state) {
        fft.forward(sizeCode(n), in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Kiss_Forward(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // The plan is made once outside the timed loop. With null memory arguments Kiss allocates it
    // itself, and kiss_fftr_free releases it.
    kiss_fftr_cfg cfg = kiss_fftr_alloc(n, 0, nullptr, nullptr);
    std::vector<float> in = signal(n);
    // A real transform of n points yields n / 2 + 1 complex bins, 513 for 1024.
    std::vector<kiss_fft_cpx> out(n / 2 + 1);
    for (auto _ : state) {
        kiss_fftr(cfg, in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    kiss_fftr_free(cfg);
    state.SetItemsProcessed(state.iterations());
}

void BM_AM_FFT_Inverse(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    AM_FFT fft;
    std::vector<float> spectrum = signal(n), out(n);
    // The spectrum is prepared once before timing, in the same buffer that the loop then hands to
    // the inverse.
    fft.forward(sizeCode(n), spectrum.data(), nullptr);
    for (auto _ : state) {
        fft.inverse(sizeCode(n), spectrum.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Kiss_Inverse(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    // A Kiss plan has a fixed direction, so two are needed; the forward one only prepares the
    // spectrum.
    kiss_fftr_cfg fwd = kiss_fftr_alloc(n, 0, nullptr, nullptr);
    kiss_fftr_cfg inv = kiss_fftr_alloc(n, 1, nullptr, nullptr);
    std::vector<float> in = signal(n), out(n);
    std::vector<kiss_fft_cpx> spectrum(n / 2 + 1);
    kiss_fftr(fwd, in.data(), spectrum.data());
    for (auto _ : state) {
        // Kiss leaves its inverse unscaled: this output is n times the original signal.
        kiss_fftri(inv, spectrum.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    kiss_fftr_free(fwd);
    kiss_fftr_free(inv);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_AM_FFT_Forward)->Arg(1024)->Arg(4096);
BENCHMARK(BM_Kiss_Forward)->Arg(1024)->Arg(4096);
BENCHMARK(BM_AM_FFT_Inverse)->Arg(1024)->Arg(4096);
BENCHMARK(BM_Kiss_Inverse)->Arg(1024)->Arg(4096);
