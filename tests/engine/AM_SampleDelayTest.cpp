/*
 * Tests three engine helpers apart from the engine: a ring-buffer delay, an in-place sample
 * cleaner and a channel-routing calculator. Each test builds its own objects or arrays and
 * compares public fields or values directly, so no state passes from one test to another. The
 * routing test is table-driven: a row holds the four arguments of compute and the results expected
 * from them, so a new layout is covered by adding a row.
 */
#include "engine/AM_SampleDelay.h"

#include "engine/AM_ChannelLayout.h"
#include "engine/AM_Flush.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

TEST(sampleDelay, AllocatesAZeroedPowerOfTwoRingAndDelaysByItsSetting) {
    sampleDelay d;
    ASSERT_TRUE(d.allocate(4096));
    EXPECT_EQ(d.length, 4096);
    EXPECT_EQ(d.mask, 4095);
    // A fresh ring starts at the longest delay it can hold, length - 1, which for a power-of-two
    // length is the same number as the mask.
    EXPECT_EQ(d.delay, 4095);
    EXPECT_EQ(d.enabled, 1);
    d.setDelay(3);
    std::vector<float> out;
    // The impulse goes in at k = 0 and comes out at k = 3, so setDelay counts whole samples. The
    // three zeros before it show that the ring was cleared.
    for (int k = 0; k < 6; ++k)
        out.push_back(d.process(k == 0 ? 1.0f : 0.0f));
    EXPECT_EQ(out, (std::vector<float>{0, 0, 0, 1, 0, 0}));
    ktest::LogCapture log;
    // 1 << 25 is a power of two, so it is refused for its size, the others for being below two or
    // no power of two. On the first pass d still holds 4096 samples, so the null ring shows that a
    // refused size also drops the earlier allocation.
    for (int bad : {0, 1, 3, 1000, -8, 1 << 25}) {
        EXPECT_FALSE(d.allocate(bad)) << bad;
        EXPECT_EQ(d.ring, nullptr);
        EXPECT_EQ(d.length, 0);
    }
}

TEST(AM_Flush, NonFiniteAndDenormalValuesBecomeZero) {
    float v[8] = {1e-40f, -0.0f, std::numeric_limits<float>::infinity(),  std::nanf(""),
                  1.5f,   -3.0f, -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::min()};
    // The count is in groups of four floats: 2 covers all eight values, including the infinity at
    // index 6.
    AM_flushNonFiniteAndDenormals(v, 2);
    // min() is the smallest normal float and has to survive, while 1e-40f lies below it and is
    // cleared.
    const float expected[8] = {0, 0, 0, 0, 1.5f, -3.0f, 0, std::numeric_limits<float>::min()};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(v[i], expected[i]) << i;
    // -0.0f compares equal to 0.0f, so the loop above can't tell whether the sign was cleared.
    EXPECT_FALSE(std::signbit(v[1]));
}

TEST(AM_ChannelLayout, MapsAndPositionsPerLayout) {
    struct Case {
        const char* name;
        // Bit masks with one bit per channel: 0x3 is channels 0 and 1, 0x3F is channels 0 to 5.
        std::uint32_t inputs, outputs;
        std::int32_t chLay, surrO;
        std::int32_t layout, layoutClass;
        // -1 marks an entry with nothing mapped. In "pair 2-3" inputs 2 and 3 fill the first two
        // entries, and outputs 2 and 3 take entries 0 and 1.
        std::vector<std::int32_t> inputMap, outputMap; // first 8 entries
        // Not simply the reverse of outputMap: "mono forces 6" leaves outputs 1 to 7 at -1 without
        // flagging them, while "pair 2-3" flags its unmapped outputs.
        std::vector<std::int32_t> silent;              // first 8 entries
        std::vector<std::int32_t> positions;           // first 6 entries
    };
    const std::vector<Case> cases = {
        {"stereo forces 2",
         0x3,
         0x3,
         0,
         0,
         2,
         3,
         {0, 1, -1, -1, -1, -1, -1, -1},
         {0, 1, -1, -1, -1, -1, -1, -1},
         {0, 0, 1, 1, 1, 1, 1, 1},
         {-1, 1, 0, 0, 0, 0}},
        {"mono forces 6",
         0x3,
         0x1,
         2,
         0,
         6,
         7,
         {0, 0, -1, -1, -1, -1, -1, -1},
         {0, -1, -1, -1, -1, -1, -1, -1},
         {0, 0, 0, 0, 0, 0, 0, 0},
         {0, 0, 0, 0, 0, 0}},
        {"stereo keeps 8",
         0x1,
         0x3,
         8,
         0,
         8,
         9,
         {0, 0, -1, -1, -1, -1, -1, -1},
         {0, 1, -1, -1, -1, -1, -1, -1},
         {0, 0, 0, 0, 0, 0, 0, 0},
         {-1, 1, 0, 0, -2, 2}},
        {"surround 0, odd inputs",
         0x7,
         0xFF,
         0,
         0,
         0,
         1,
         {0, 1, 2, -1, -1, -1, -1, -1},
         {0, 1, 2, 3, 4, 5, 6, 7},
         {0, 0, 0, 0, 0, 0, 0, 0},
         {-1, 1, 0, -2, 2, -3}},
        {"surround 0, even inputs",
         0x3,
         0xFF,
         0,
         0,
         0,
         0,
         {0, 1, -1, -1, -1, -1, -1, -1},
         {0, 1, 2, 3, 4, 5, 6, 7},
         {0, 0, 0, 0, 0, 0, 0, 0},
         {-1, 1, 0, 0, -2, 2}},
        {"discrete 1",
         0xFF,
         0xFF,
         1,
         0,
         1,
         8,
         {0, 1, 2, 3, 4, 5, 6, 7},
         {0, 1, 2, 3, 4, 5, 6, 7},
         {0, 0, 0, 0, 0, 0, 0, 0},
         {0, 1, 2, 3, 4, 5}},
        {"pair 2-3",
         0xFF,
         0xFF,
         3,
         0,
         3,
         4,
         {2, 3, -1, -1, -1, -1, -1, -1},
         {-1, -1, 0, 1, -1, -1, -1, -1},
         {1, 1, 0, 0, 1, 1, 1, 1},
         {-1, 1, 0, 0, 0, 0}},
        {"pair 6-7",
         0xFF,
         0xFF,
         5,
         0,
         5,
         6,
         {6, 7, -1, -1, -1, -1, -1, -1},
         {-1, -1, -1, -1, -1, -1, 0, 1},
         {1, 1, 1, 1, 1, 1, 0, 0},
         {-1, 1, 0, 0, 0, 0}},
        {"spread 7",
         0x3,
         0x3F,
         7,
         0,
         7,
         9,
         {0, 1, 0, 1, 0, 1, -1, -1},
         {0, 1, 2, 3, 4, 5, -1, -1},
         {0, 0, 0, 0, 0, 0, 0, 0},
         {-1, 1, 0, 0, -2, 2}},
        {"spread 7, SurrO 2",
         0x3,
         0x3F,
         7,
         2,
         7,
         9,
         {0, 1, 0, 1, 0, 1, -1, -1},
         {0, 1, -1, -1, 4, 5, -1, -1},
         {0, 0, 1, 1, 0, 0, 0, 0},
         {-1, 1, 0, 0, -2, 2}},
        {"spread 8, SurrO 1",
         0x1,
         0x3F,
         8,
         1,
         8,
         9,
         {0, 0, 0, 0, 0, 0, -1, -1},
         {0, 1, 2, 3, 4, 5, -1, -1},
         {0, 0, 0, 0, 0, 0, 0, 0},
         {-1, 1, 0, 0, -2, 2}},
        {"out of range layout",
         0x3,
         0xF,
         42,
         7,
         0,
         0,
         {0, 1, -1, -1, -1, -1, -1, -1},
         {0, 1, 2, 3, -1, -1, -1, -1},
         {0, 0, 0, 0, 0, 0, 0, 0},
         {-1, 1, 0, 0, -2, 2}},
    };
    for (const Case& c : cases) {
        AM_ChannelLayout l;
        l.compute(c.inputs, c.outputs, c.chLay, c.surrO);
        EXPECT_EQ(l.layout, c.layout) << c.name;
        EXPECT_EQ(l.layoutClass, c.layoutClass) << c.name;
        EXPECT_EQ(std::vector<std::int32_t>(l.inputMap, l.inputMap + 8), c.inputMap) << c.name;
        EXPECT_EQ(std::vector<std::int32_t>(l.outputMap, l.outputMap + 8), c.outputMap) << c.name;
        EXPECT_EQ(std::vector<std::int32_t>(l.silent, l.silent + 8), c.silent) << c.name;
        EXPECT_EQ(std::vector<std::int32_t>(l.positions, l.positions + 6), c.positions) << c.name;
    }
}
