// A block at rest and the MIDI dispatch listener: told of the block's frames as when every chunk
// runs (ranges that follow each other, the block's end), in one range over the chunks at rest.
#include "KorvaneRig.h"
#include "engine/AM_HostBlock.h"
#include "engine/AM_MainLoopCircuit.h"
#include "engine/AM_MidiQueue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

using ktest::KorvaneEngine;

namespace {

// Quiet (no host event waits) and keeps every range it is told.
class RestDispatchLog : public AM_MidiDispatchListener {
public:
    void midiDispatched(std::uint32_t start, std::uint32_t end, std::uint32_t, std::int32_t) override {
        ranges.emplace_back(start, end);
    }
    bool quietUntil(std::uint32_t) const override { return true; }
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
};

} // namespace

TEST(AM_BlockRestDispatch, BlocksAtRestTellTheListenerTheirFramesInOneRange) {
    KorvaneEngine engine;
    engine.engage();
    engine.setSampleRate(48000.0f);
    engine.reset();
    AM_MainLoopCircuit* main = engine.getMainLoopCircuit();
    ASSERT_NE(main, nullptr);
    RestDispatchLog log;
    engine.setMidiDispatchListener(&log);
    constexpr std::int32_t kFrames = 256;
    std::vector<float> left(kFrames), right(kFrames);
    AM_HostBlock& io = engine.getHostBlock();
    io.frames = kFrames;
    io.outputs[0] = left.data();
    io.outputs[1] = right.data();
    for (int block = 0; block < 200; ++block) // settled: the blocks rest
        engine.process();
    const std::int64_t rested = main->chunksRestedInBlocks();
    for (int block = 0; block < 20; ++block) {
        log.ranges.clear();
        engine.process();
        // The block's frames from its first, then its end.
        ASSERT_EQ(log.ranges.size(), 2u) << "block " << block;
        EXPECT_EQ(log.ranges[0].second - log.ranges[0].first, static_cast<std::uint32_t>(kFrames));
        EXPECT_EQ(log.ranges[1].first, log.ranges[0].second);
        EXPECT_EQ(log.ranges[1].second, log.ranges[0].second);
    }
    EXPECT_EQ(main->chunksRestedInBlocks() - rested, 20 * kFrames / 64) << "every chunk rested";
    engine.setMidiDispatchListener(nullptr);
}
