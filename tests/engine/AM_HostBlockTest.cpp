#include "engine/AM_HostBlock.h"

#include <gtest/gtest.h>

// A cleared block has no frames and no channel, whatever the adapter left in it.
TEST(AM_HostBlock, ClearLeavesNoFramesAndEveryChannelNull) {
    AM_HostBlock io;
    float sample = 0.0f;
    io.frames = 64;
    for (int c = 0; c < AM_HostBlock::kChannels; ++c) {
        io.outputs[c] = &sample;
        io.inputs[c] = &sample;
        io.sideChains[c] = &sample;
    }
    io.clear();
    EXPECT_EQ(io.frames, 0);
    for (int c = 0; c < AM_HostBlock::kChannels; ++c) {
        EXPECT_EQ(io.outputs[c], nullptr) << c;
        EXPECT_EQ(io.inputs[c], nullptr) << c;
        EXPECT_EQ(io.sideChains[c], nullptr) << c;
    }
}
