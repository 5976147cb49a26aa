// The source list's four-lane reads: whatever shape the selectors take (a run, one entry, a run
// turned by some lanes, one or two entries in the first lanes and "none" in the others, anything
// else), each lane reads its own selector's entry, in the baseline build and in the AVX2 + FMA one
// (Korvane_SourceGatherAvx2.cpp), which reads runs otherwise.
#include "synth/Korvane_SourceGather.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ktest {
bool gatherAvx2Fma(const float* values, const std::int32_t s[4], float out[4]);
} // namespace ktest

namespace {
namespace M = Korvane_ModSource;
namespace G = Korvane_SourceGather;

struct GatherCase {
    const char* name;
    std::int32_t selectors[4];
    std::int32_t kind;
};

TEST(Korvane_SourceGather, EveryShapeReadsEachLanesOwnEntry) {
    float values[M::kListSize];
    for (std::int32_t i = 0; i < M::kListSize; ++i)
        values[i] = 0.5f + static_cast<float>(i);
    values[M::kNone] = 0.0f; // the list's constant 0
    const GatherCase cases[] = {
        {"run", {M::kOsc, M::kOsc + 1, M::kOsc + 2, M::kOsc + 3}, G::kRun},
        {"single", {M::kLowpass1, M::kLowpass1, M::kLowpass1, M::kLowpass1}, G::kSingle},
        {"FM ring", {M::kOsc + 1, M::kOsc + 2, M::kOsc + 3, M::kOsc}, G::kTurned1},
        {"ring modulation", {M::kOsc + 2, M::kOsc + 3, M::kOsc, M::kOsc + 1}, G::kTurned2},
        {"turned by three", {M::kLag + 3, M::kLag, M::kLag + 1, M::kLag + 2}, G::kTurned3},
        {"raw waves turned", {M::kOscRaw + 1, M::kOscRaw + 2, M::kOscRaw + 3, M::kOscRaw}, G::kTurned1},
        {"reversed", {M::kOsc + 3, M::kOsc + 2, M::kOsc + 1, M::kOsc}, G::kLanes},
        {"turned, one lane off", {M::kOsc + 1, M::kOsc + 2, M::kOsc + 3, M::kOsc + 1}, G::kLanes},
        {"a run not stored as one", {M::kOsc + 2, M::kOsc + 3, M::kOsc + 4, M::kOsc + 5}, G::kLanes},
        {"turned across runs", {M::kOsc + 3, M::kOsc + 4, M::kOsc + 5, M::kOsc + 2}, G::kLanes},
        {"first lane alone", {M::kOsc + 1, M::kNone, M::kNone, M::kNone}, G::kFirstAlone},
        {"first lane alone, a late entry", {M::kListSize - 1, M::kNone, M::kNone, M::kNone}, G::kFirstAlone},
        {"none", {M::kNone, M::kNone, M::kNone, M::kNone}, G::kSingle},
        {"none first, one entry later", {M::kNone, M::kOsc, M::kNone, M::kNone}, G::kLanes},
        {"first two lanes", {M::kRamp1, M::kOsc + 2, M::kNone, M::kNone}, G::kFirstTwo},
        {"first two lanes, one entry", {M::kRamp1, M::kRamp1, M::kNone, M::kNone}, G::kFirstTwo},
        {"first two lanes, falling", {M::kListSize - 1, M::kCurrent, M::kNone, M::kNone}, G::kFirstTwo},
        {"three lanes", {M::kOsc, M::kOsc + 1, M::kOsc + 2, M::kNone}, G::kLanes},
        {"first and last lanes", {M::kOsc, M::kNone, M::kNone, M::kOsc}, G::kLanes},
    };
    for (const GatherCase& c : cases) {
        SCOPED_TRACE(c.name);
        const G::Shape shape = G::shapeOf(c.selectors);
        EXPECT_EQ(shape.kind, c.kind);
        float lanes[4], wide[4];
        G::gather(values, c.selectors, shape).store(lanes);
        const bool avx2 = ktest::gatherAvx2Fma(values, c.selectors, wide);
        for (int lane = 0; lane < 4; ++lane) {
            EXPECT_EQ(lanes[lane], values[c.selectors[lane]]) << "lane " << lane;
            if (avx2) {
                EXPECT_EQ(wide[lane], values[c.selectors[lane]]) << "AVX2 + FMA, lane " << lane;
            }
        }
    }
}

} // namespace
