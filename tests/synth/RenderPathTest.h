// Tests that run once on each render path the processor offers: the fixture selects the path
// and gives the best one back afterwards.
#pragma once

#include "synth/Korvane_OscRenderPath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ktest {

class RenderPathTest : public testing::TestWithParam<Korvane_RenderPath> {
protected:
    void SetUp() override { ASSERT_TRUE(Korvane_OscRenderPath::use(GetParam())); }
    void TearDown() override { Korvane_OscRenderPath::use(Korvane_OscRenderPath::best()); }
};

inline std::vector<Korvane_RenderPath> availableRenderPaths() {
    std::vector<Korvane_RenderPath> paths;
    for (Korvane_RenderPath p : {Korvane_RenderPath::kBaseline, Korvane_RenderPath::kAvx2Fma})
        if (Korvane_OscRenderPath::available(p)) paths.push_back(p);
    return paths;
}

inline std::string renderPathName(const testing::TestParamInfo<Korvane_RenderPath>& info) {
    return info.param == Korvane_RenderPath::kAvx2Fma ? "Avx2Fma" : "Baseline";
}

} // namespace ktest
