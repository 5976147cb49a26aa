// Four lanes read from the source list through four selectors. Most patches name a run of the
// list (Osc1..Osc4 into filters 1..4), one entry for all lanes, or one or two entries for the
// first lanes and "none" for the others: those are one load (or two), not four loads and three
// shuffles, found once per block rather than per step. Only runs the step stores as one vector
// count: a vector load of values stored one by one would wait for the stores.
#pragma once

#include "synth/Korvane_ModSources.h"
#include "synth/Korvane_Vec4.h"

#include <cstdint>

namespace Korvane_SourceGather {

// How four selectors read the list: lane by lane, as a run first..first + 3, first in every lane,
// or a run turned by 1, 2 or 3 lanes (lane i reads first + (i + r) % 4: the FM and ring
// modulation rings of Osc1..Osc4), or first in lane 0 (and first + lanes[1] in lane 1) and "none"
// (the list's constant 0) in the others. A zeroed shape reads lane by lane.
enum Kind : std::int32_t {
    kLanes = 0,
    kRun = 1,
    kSingle = 2,
    kTurned1 = 3,
    kTurned2 = 4,
    kTurned3 = 5,
    kFirstAlone = 6,
    kFirstTwo = 7
};
struct Shape {
    std::int32_t kind, first;
    std::int32_t lanes[4]; // a run's or turned run's: lane i reads first + lanes[i]
};

// Built once per instruction set (see Korvane_Vec4.h).
inline namespace KORVANE_SIMD_NAMESPACE {

constexpr bool storedAsOne(std::int32_t first) {
    namespace M = Korvane_ModSource;
    return first == M::kOscRaw || first == M::kOsc || first == M::kLowpass1 || first == M::kMultiple ||
           first == M::kLag || first == M::kFilter3LP;
}

// s: safe selectors (each inside the list).
constexpr Shape shapeOf(const std::int32_t s[4]) {
    namespace M = Korvane_ModSource;
    if (s[1] == s[0] && s[2] == s[0] && s[3] == s[0]) return {kSingle, s[0], {}};
    if (s[2] == M::kNone && s[3] == M::kNone && s[0] != M::kNone)
        return s[1] == M::kNone ? Shape{kFirstAlone, s[0], {}}
                                : Shape{kFirstTwo, s[0], {0, s[1] - s[0], 0, 0}};
    if (s[1] == s[0] + 1 && s[2] == s[0] + 2 && s[3] == s[0] + 3 && storedAsOne(s[0]))
        return {kRun, s[0], {0, 1, 2, 3}};
    for (std::int32_t r = 1; r < 4; ++r) {
        const std::int32_t first = s[0] - r;
        bool turned = storedAsOne(first);
        for (std::int32_t i = 0; i < 4; ++i)
            turned = turned && s[i] == first + ((i + r) & 3);
        if (turned) return {kTurned1 + r - 1, first, {r, (r + 1) & 3, (r + 2) & 3, (r + 3) & 3}};
    }
    return {kLanes, 0, {}};
}

// The lanes values[s[0]] .. values[s[3]], shape being shapeOf(s), values[kNone] being +0. With
// AVX a run and a turned run are one load and one permutation, told apart from the others by
// four compares.
[[gnu::always_inline]] inline Korvane_Vec4 gather(const float* values, const std::int32_t s[4],
                                                  const Shape& shape) {
    const std::int32_t kind = shape.kind;
#if KORVANE_VEC4_AVX2_FMA
    if (kind == kSingle) return Korvane_Vec4::splat(values[shape.first]);
    if (kind == kFirstAlone) return Korvane_Vec4::set(values[shape.first], 0.0f, 0.0f, 0.0f);
    if (kind == kFirstTwo)
        return Korvane_Vec4::set(values[shape.first], values[shape.first + shape.lanes[1]], 0.0f, 0.0f);
    if (kind != kLanes) return permuteLanes(Korvane_Vec4::load(values + shape.first), shape.lanes);
#else
    if (kind == kRun) return Korvane_Vec4::load(values + shape.first);
    if (kind == kSingle) return Korvane_Vec4::splat(values[shape.first]);
    if (kind == kFirstAlone) return Korvane_Vec4::set(values[shape.first], 0.0f, 0.0f, 0.0f);
    if (kind == kFirstTwo)
        return Korvane_Vec4::set(values[shape.first], values[shape.first + shape.lanes[1]], 0.0f, 0.0f);
    if (kind >= kTurned1 && kind <= kTurned3) {
        const Korvane_Vec4 run = Korvane_Vec4::load(values + shape.first);
        if (kind == kTurned1) return turnLanes<1>(run);
        if (kind == kTurned2) return turnLanes<2>(run);
        return turnLanes<3>(run);
    }
#endif
    return Korvane_Vec4::set(values[s[0]], values[s[1]], values[s[2]], values[s[3]]);
}

} // namespace KORVANE_SIMD_NAMESPACE
} // namespace Korvane_SourceGather
