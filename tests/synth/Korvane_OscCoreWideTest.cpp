// The AVX2 + FMA steps ahead (Korvane_OscCore::stepsAheadWide) against the four-lane step they
// stand for, bit for bit, across the flags they read, heard lanes, step counts and stereo
// columns. Built as the render builds its kernels: everything but them is included
// before the target pragma.
#include "engine/AM_FloatingPointGuard.h"
#include "synth/Korvane_OscParams.h"
#include "synth/Korvane_OscRenderPath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#include <immintrin.h>
#if defined(KORVANE_SIMD_NAMESPACE)
#error "the kernels must be first included under the target pragma below"
#endif
#define KORVANE_SIMD_AVX2_FMA 1
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#include "synth/Korvane_OscCoreWide.h"

namespace {

struct Rows {
    float steps[64][8];
    float stereo[128];
    float accumulators[4];
};

// steps of the four-lane step, and the same steps ahead, from copies of one voice.
void runBoth(const Korvane_OscVoice& start, const Korvane_OscCore::Selectors& sel, const float increment[4],
             std::int32_t steps, unsigned heard, const std::int32_t* columns, std::int32_t unitSteps,
             Rows& single, Rows& wide) {
    const Korvane_Vec4 stepIncrement = Korvane_Vec4::load(increment);
    auto voice = std::make_unique<Korvane_OscVoice>(start);
    for (std::int32_t k = 0; k < steps; ++k) {
        Korvane_Vec4 raw, level;
        Korvane_OscCore::stepOutputs(*voice, sel, stepIncrement, raw, level);
        raw.store(single.steps[k]);
        level.store(single.steps[k] + 4);
    }
    std::memcpy(single.accumulators, voice->phaseAccumulator, sizeof single.accumulators);
    // Lanes nobody hears read 0 ahead; the stereo steps sum the columns named.
    for (std::int32_t k = 0; k < steps; ++k)
        for (int lane = 0; lane < 4; ++lane)
            if (!(heard & (1u << lane))) single.steps[k][lane] = single.steps[k][lane + 4] = 0.0f;
    if (columns != nullptr)
        for (std::int32_t k = 0; k < steps; ++k) {
            const auto column = [&](int c) { return columns[c] == 8 ? 0.0f : single.steps[k][columns[c]]; };
            single.stereo[2 * k] = column(0) + column(1);
            single.stereo[2 * k + 1] = column(2) + column(3);
        }
    *voice = start;
    Korvane_OscCore::StereoColumns stereo{wide.stereo, {}};
    if (columns != nullptr) std::memcpy(stereo.columns, columns, sizeof stereo.columns);
    stereo.unitSteps = unitSteps;
    Korvane_OscCore::stepsAheadWide(*voice, sel, stepIncrement, steps, heard, wide.steps,
                                    columns != nullptr ? &stereo : nullptr);
    std::memcpy(wide.accumulators, voice->phaseAccumulator, sizeof wide.accumulators);
}

// Two voices' steps ahead in units, each by its own call (single) and both in one (paired).
struct PairSide {
    Korvane_OscVoice* voice;
    const Korvane_OscCore::Selectors* sel;
    const float* increment;
    std::int32_t column; // the second's: 0 (raw wave) or 4 (output)
};
void runPair(const PairSide (&sides)[2], std::int32_t steps, std::int32_t unitSteps, Rows (&single)[2],
             Rows (&paired)[2]) {
    auto copies = std::make_unique<Korvane_OscVoice[]>(2);
    Korvane_OscCore::StereoColumns stereo[2];
    for (int i = 0; i < 2; ++i) {
        const PairSide& side = sides[i];
        copies[i] = *side.voice;
        stereo[i] = {single[i].stereo, {8, side.column, 8, 8}, unitSteps};
        Korvane_OscCore::stepsAheadWide(copies[i], *side.sel, Korvane_Vec4::load(side.increment), steps, 1u,
                                        single[i].steps, &stereo[i]);
        std::memcpy(single[i].accumulators, copies[i].phaseAccumulator, sizeof single[i].accumulators);
        copies[i] = *side.voice;
        stereo[i].steps = paired[i].stereo;
    }
    Korvane_OscCore::stepsAheadWidePair(
        copies[0], *sides[0].sel, Korvane_Vec4::load(sides[0].increment), stereo[0], paired[0].steps,
        copies[1], *sides[1].sel, Korvane_Vec4::load(sides[1].increment), stereo[1], paired[1].steps, steps);
    for (int i = 0; i < 2; ++i)
        std::memcpy(paired[i].accumulators, copies[i].phaseAccumulator, sizeof paired[i].accumulators);
}

} // namespace
#pragma GCC pop_options

namespace {

// A voice's oscillator state at random, every field the steps ahead may read.
template <class In> void randomise(Korvane_OscVoice& v, In& in, const float* table) {
    for (int l = 0; l < 4; ++l) {
        v.phaseAccumulator[l] = in(0.0f, 1.0f);
        v.phaseOffset[l] = in(-1.0f, 2.0f);
        v.fractalValue.value[l] = in(-1.0f, 3.0f);
        v.fractalDepth.value[l] = in(-1.0f, 1.0f);
        v.pdValue.value[l] = in(-0.5f, 1.5f);
        v.volume.value[l] = in(-0.5f, 1.5f);
        for (auto& w : v.fractalWindow)
            w[l] = in(-1.0f, 2.0f);
        for (int i = 0; i < Korvane_OscCore::kRecordValues; ++i) {
            v.waveFirst[i][l] = in(-1.0f, 2.0f);
            v.waveDelta[i][l] = in(-1.0f, 1.0f);
        }
        v.table[l] = table;
    }
}

} // namespace

TEST(Korvane_OscCoreWide, StepsAheadAreTheFourLaneStepsBitForBit) {
    if (!Korvane_OscRenderPath::available(Korvane_RenderPath::kAvx2Fma)) GTEST_SKIP() << "no AVX2 + FMA";
    AM_FloatingPointGuard guard;
    std::mt19937 rng(20261217);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto in = [&](float low, float high) { return low + (high - low) * unit(rng); };
    std::vector<float> table(2052);
    for (float& t : table)
        t = in(-1.0f, 1.0f);
    auto start = std::make_unique<Korvane_OscVoice>();
    int failures = 0;
    // Each mix of flags, step count, stereo and heard lanes once: without fractals, then with them
    // (the second half), the plain fixed shape (4) among them.
    for (int trial = 0; trial < 2 * 8 * 4 * 2 * 16 && failures < 5; ++trial) {
        randomise(*start, in, table.data());
        Korvane_OscCore::Selectors sel{};
        const unsigned flags = 2u * static_cast<unsigned>(trial % 8) + static_cast<unsigned>(trial / 1024);
        sel.anyFractal = flags & 1u;
        sel.anyBlend = flags & 2u;
        sel.fixedShape = flags & 4u;
        sel.anyWindow = flags & 8u;
        for (auto& s : sel.shape)
            for (float& x : s)
                x = in(-0.5f, 2.0f);
        const unsigned heard = static_cast<unsigned>(trial / 64) % 16u;
        const std::int32_t steps = 8 << ((trial / 8) % 4);
        const float increment[4] = {in(0.0f, 0.05f), in(0.0f, 0.05f), in(0.0f, 0.5f), in(0.0f, 0.01f)};
        std::int32_t columns[4];
        for (std::int32_t& c : columns)
            c = static_cast<std::int32_t>(rng() % 9u);
        const bool stereo = (trial / 32) % 2 == 1;
        // Every other stereo trial takes the default patch's shape: only the second column, the
        // first oscillator's output or raw wave.
        if (stereo && (trial / 2) % 2 == 1) {
            const std::int32_t only[4] = {8, (trial / 8) % 2 == 0 ? 4 : 0, 8, 8};
            std::memcpy(columns, only, sizeof columns);
        }
        // Stereo steps of two or four units of 16 in every other trial that has them.
        const std::int32_t unitSteps = stereo && steps >= 32 && (trial / 16) % 2 == 1 ? 16 : 0;
        Rows single{}, wide{};
        runBoth(*start, sel, increment, steps, heard, stereo ? columns : nullptr, unitSteps, single, wide);
        const auto same = [](const void* a, const void* b, std::size_t n) {
            return std::memcmp(a, b, n) == 0;
        };
        // With stereo only the last eight rows are written, of each unit one after the other's.
        const std::int32_t firstRow = stereo ? steps - 8 : 0;
        bool rowsOk = true;
        if (unitSteps > 0)
            for (std::int32_t u = 0; u < steps / unitSteps; ++u)
                rowsOk = rowsOk && same(single.steps[(u + 1) * unitSteps - 8], wide.steps[8 * u],
                                        sizeof(float) * 8 * 8);
        else
            rowsOk =
                same(single.steps[firstRow], wide.steps[firstRow], sizeof(float) * 8 * (steps - firstRow));
        const bool ok = rowsOk && same(single.accumulators, wide.accumulators, sizeof single.accumulators) &&
                        (!stereo || same(single.stereo, wide.stereo, sizeof(float) * 2 * steps));
        if (!ok) ++failures;
        EXPECT_TRUE(ok) << "trial " << trial << " flags " << flags << " heard " << heard << " steps " << steps
                        << (stereo ? " stereo" : "") << " units of " << unitSteps;
    }
}
// Two voices of the default patch's shape in one pass, against each one's own steps ahead.
TEST(Korvane_OscCoreWide, PairedStepsAheadAreEachVoicesOwnBitForBit) {
    if (!Korvane_OscRenderPath::available(Korvane_RenderPath::kAvx2Fma)) GTEST_SKIP() << "no AVX2 + FMA";
    AM_FloatingPointGuard guard;
    std::mt19937 rng(20261218);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const auto in = [&](float low, float high) { return low + (high - low) * unit(rng); };
    std::vector<float> tables[2] = {std::vector<float>(2052), std::vector<float>(2052)};
    for (auto& table : tables)
        for (float& t : table)
            t = in(-1.0f, 1.0f);
    auto voices = std::make_unique<Korvane_OscVoice[]>(2);
    // Steps and units: a chunk of four units, of one, and one of two at 2x.
    const std::int32_t shapes[][2] = {{64, 16}, {32, 32}, {64, 32}};
    for (int trial = 0; trial < 24; ++trial) {
        Korvane_OscCore::Selectors sel[2]{};
        float increments[2][4];
        PairSide sides[2];
        for (int i = 0; i < 2; ++i) {
            randomise(voices[i], in, tables[i].data());
            sel[i].fixedShape = true;
            for (auto& shape : sel[i].shape)
                for (float& x : shape)
                    x = in(-0.5f, 2.0f);
            for (float& x : increments[i])
                x = in(0.0f, 0.05f);
            sides[i] = {&voices[i], &sel[i], increments[i], (trial >> i) % 2 == 0 ? 4 : 0};
        }
        const auto [steps, unitSteps] = std::pair{shapes[trial % 3][0], shapes[trial % 3][1]};
        Rows single[2]{}, paired[2]{};
        runPair(sides, steps, unitSteps, single, paired);
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(std::memcmp(&single[i], &paired[i], sizeof single[i]), 0)
                << "trial " << trial << " voice " << i;
    }
}
#endif
