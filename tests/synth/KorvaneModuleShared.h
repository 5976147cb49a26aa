// What the voices of one voice module share through it (the noise generator, the catch phases,
// the tuning aid): taken and put back by tests that render the same chunk twice.
#pragma once

#include "KorvaneRenderRig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace ktest {

struct ModuleShared {
    std::uint32_t white;
    float catchPhases[4];
    float tuning[3];
};

inline ModuleShared moduleSharedOf(KorvaneRenderRig& r, bool calibrated) {
    Korvane_FilterTuning::Data& t = r.rig.osc->getFilterTuning();
    ModuleShared s{Korvane_Osc::whiteNoiseState(calibrated).load(),
                   {},
                   {t.latestCoefficient, t.latestFilter1Pitch, t.latestOsc1Pitch}};
    for (int lane = 0; lane < 4; ++lane)
        s.catchPhases[lane] = r.rig.osc->catchPhases[lane].load();
    return s;
}

inline void restoreModuleShared(KorvaneRenderRig& r, bool calibrated, const ModuleShared& s) {
    Korvane_Osc::whiteNoiseState(calibrated).store(s.white);
    for (int lane = 0; lane < 4; ++lane)
        r.rig.osc->catchPhases[lane].store(s.catchPhases[lane]);
    Korvane_FilterTuning::Data& t = r.rig.osc->getFilterTuning();
    t.latestCoefficient = s.tuning[0];
    t.latestFilter1Pitch = s.tuning[1];
    t.latestOsc1Pitch = s.tuning[2];
}

// count voices, each record's routine in turn from start for units, into its own context: what
// they leave of the module's shared values, which are then put back as before was.
inline ModuleShared renderEachInTurn(KorvaneRenderRig& r, AM_RunRecord* records,
                                     AM_ProcessContext* const* contexts, int count, std::int32_t start,
                                     std::int32_t units, const ModuleShared& before) {
    for (int v = 0; v < count; ++v) {
        std::int32_t s = start, n = units;
        records[v].routine(s, n, records[v], *contexts[v]);
    }
    const ModuleShared after = moduleSharedOf(r, true);
    restoreModuleShared(r, true, before);
    return after;
}

// A group's render against its voices rendered one by one: the module's shared values, and each
// voice's two work channels and its output windows (the pair of sources from outputBuffer on).
inline void expectSameModuleShared(const ModuleShared& group, const ModuleShared& singles) {
    EXPECT_EQ(group.white, singles.white);
    EXPECT_EQ(std::memcmp(group.catchPhases, singles.catchPhases, sizeof group.catchPhases), 0);
    EXPECT_EQ(std::memcmp(group.tuning, singles.tuning, sizeof group.tuning), 0);
}

inline void expectSameVoiceOutput(const AM_CircuitContext& single, const AM_CircuitContext& grouped,
                                  std::int32_t outputBuffer) {
    for (int c = 0; c < 2; ++c)
        EXPECT_EQ(std::memcmp(single.work[c], grouped.work[c], sizeof single.work[c]), 0);
    EXPECT_EQ(std::memcmp(single.modWindows[outputBuffer], grouped.modWindows[outputBuffer],
                          2 * sizeof single.modWindows[0]),
              0);
}

} // namespace ktest
