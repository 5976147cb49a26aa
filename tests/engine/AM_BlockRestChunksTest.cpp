// A block at rest past its first chunk: the later chunks move the context, the carries and the host
// frames as when every chunk runs, over blocks of any length.
#include "KorvaneRig.h"
#include "engine/AM_HostBlock.h"
#include "engine/AM_MainLoopCircuit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

using ktest::KorvaneEngine;

namespace {

// An engine at 48 kHz writing into its own two rows; blockRest false runs every chunk.
struct RestChunksInstance {
    explicit RestChunksInstance(bool blockRest) {
        engine.engage();
        engine.setSampleRate(48000.0f);
        engine.reset();
        main = engine.getMainLoopCircuit();
        if (main != nullptr) main->setBlockRest(blockRest);
    }
    void run(std::int32_t frames) {
        left.assign(static_cast<std::size_t>(frames), 7.0f); // what the host left there
        right.assign(static_cast<std::size_t>(frames), 7.0f);
        AM_HostBlock& io = engine.getHostBlock();
        io.frames = frames;
        io.outputs[0] = left.data();
        io.outputs[1] = right.data();
        engine.process();
    }
    KorvaneEngine engine;
    AM_MainLoopCircuit* main = nullptr;
    std::vector<float> left, right;
};

bool restChunkRowsAlike(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

constexpr std::int32_t kRestChunkBlocks[] = {100, 37, 256, 17, 64, 250, 16, 129};

} // namespace

TEST(AM_BlockRestChunks, LaterChunksMoveTheContextAndOutputAsWhenEveryChunkRuns) {
    RestChunksInstance rested(true), run(false);
    ASSERT_TRUE(rested.main != nullptr && run.main != nullptr);
    for (int block = 0; block < 200; ++block) { // settled: the blocks rest
        rested.run(100);
        run.run(100);
    }
    const std::int64_t before = rested.main->chunksRestedInBlocks();
    for (int repeat = 0; repeat < 3; ++repeat)
        for (const std::int32_t frames : kRestChunkBlocks) {
            rested.run(frames);
            run.run(frames);
            const AM_CircuitContext& a = *rested.engine.getCircuitContext();
            const AM_CircuitContext& b = *run.engine.getCircuitContext();
            EXPECT_EQ(a.unitCounter, b.unitCounter) << frames << " frames";
            EXPECT_EQ(a.songPosition, b.songPosition) << frames << " frames";
            EXPECT_EQ(a.swingPosition, b.swingPosition) << frames << " frames";
            EXPECT_EQ(a.unitsLeft, b.unitsLeft) << frames << " frames";
            EXPECT_TRUE(restChunkRowsAlike(rested.left, run.left) &&
                        restChunkRowsAlike(rested.right, run.right))
                << frames << " frames";
        }
    // Blocks of more than one chunk rested whole (those of 16 or 17 frames have one or none).
    EXPECT_GT(rested.main->chunksRestedInBlocks() - before, 3 * 12);
    EXPECT_EQ(run.main->chunksRestedInBlocks(), 0);
}

// The frames a resting block's last chunk leaves for the next block are silence, whatever the
// carry held: the next block's first frames are not the ones the block before it delivered.
TEST(AM_BlockRestChunks, TheLastChunkAtRestLeavesSilenceInTheOutputCarry) {
    RestChunksInstance rested(true);
    ASSERT_NE(rested.main, nullptr);
    AM_BlockProcessor& processor = rested.engine.block;
    for (int block = 0; block < 200 || processor.pendingOutputFrames == 0; ++block)
        rested.run(100);
    ASSERT_GT(processor.pendingOutputFrames, 0) << "100-frame blocks leave frames in the carry";
    // As if a sound's last frames waited in the carry.
    for (auto& row : processor.outputCarry)
        for (float& x : row)
            x = 0.5f;
    const std::int32_t pending = processor.pendingOutputFrames;
    const std::int64_t before = rested.main->chunksRestedInBlocks();
    rested.run(100);
    for (std::int32_t k = 0; k < 100; ++k)
        ASSERT_EQ(rested.left[static_cast<std::size_t>(k)], k < pending ? 0.5f : 0.0f) << "frame " << k;
    rested.run(100);
    for (std::int32_t k = 0; k < 100; ++k) {
        ASSERT_EQ(rested.left[static_cast<std::size_t>(k)], 0.0f) << "frame " << k;
        ASSERT_EQ(rested.right[static_cast<std::size_t>(k)], 0.0f) << "frame " << k;
    }
    EXPECT_GE(rested.main->chunksRestedInBlocks() - before, 4) << "both blocks rested";
}
