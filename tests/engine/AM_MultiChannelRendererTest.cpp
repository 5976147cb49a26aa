/*
 * Drives the renderer with a fake engine whose output is a frame counter, so an output sample
 * tells which rendered frame it came from and how late it arrived. A rig wires the engine into the
 * renderer's run record, sets up host buffers and renders one block per call. Engine, context and
 * renderer keep their state between calls, so successive runs form one continuous stream.
 */
#include "engine/AM_MultiChannelRenderer.h"

#include "engine/AM_CircuitContext.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Renders a running frame counter (1, 2, 3 ...) on rows 0 and 1 and records the MIDI ranges.
struct CounterEngine : AM_MultiChannelRenderer::Engine {
    void dispatchMidiEvents(std::uint32_t start, std::uint32_t end) override {
        ranges.push_back({start, end});
    }
    float getOutputLevel() override { return 100.0f; }
    std::int32_t getInternalChannels() override { return 10; }
    static void routine(std::int32_t& start, std::int32_t& units, AM_RunRecord& record,
                        AM_ProcessContext& context) {
        auto& ctx = static_cast<AM_CircuitContext&>(context);
        auto* self = static_cast<CounterEngine*>(record.voiceState);
        // start and units count 16-frame units, so start 0 with 4 units fills frames 0 to 63. The
        // counter lives in the engine and carries on across calls, so a dropped or repeated unit
        // breaks the sequence.
        for (std::int32_t k = 16 * start; k < 16 * (start + units); ++k) {
            ++self->frames;
            ctx.work[0][k] = float(self->frames);
            ctx.work[1][k] = -float(self->frames);
        }
    }
    std::int64_t frames = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
};

struct Rig {
    Rig() {
        renderer.processRoutine = &CounterEngine::routine;
        renderer.runRecord.voiceState = &engine;
    }
    std::int32_t run(std::int32_t n) {
        // Filled with 99 so that a frame the renderer leaves unwritten is not mistaken for a
        // silent latency frame.
        outL.assign(static_cast<std::size_t>(n), 99.0f);
        outR.assign(static_cast<std::size_t>(n), 99.0f);
        in.assign(static_cast<std::size_t>(n), 0.5f);
        io.frames = n;
        io.inputs[0] = io.inputs[1] = in.data();
        io.outputs[0] = outL.data();
        io.outputs[1] = outR.data();
        return renderer.render(engine, *context, io);
    }
    CounterEngine engine;
    std::unique_ptr<AM_CircuitContext> context = std::make_unique<AM_CircuitContext>();
    AM_MultiChannelRenderer renderer;
    AM_HostBlock io;
    std::vector<float> outL, outR, in;
};

} // namespace

TEST(AM_MultiChannelRenderer, FirstBlockOf64FramesDeliversSixteenLatencyFramesThenTheChunk) {
    Rig r;
    EXPECT_EQ(r.run(64), 64);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(r.outL[k], 0.0f) << k;
    for (int k = 16; k < 64; ++k)
        EXPECT_EQ(r.outL[k], float(k - 15)) << k;
    EXPECT_EQ(r.outR[20], -5.0f);
    EXPECT_EQ(r.renderer.outLatencyCounter, 16);
    EXPECT_EQ(r.renderer.inLatencyCounter, 0);
    EXPECT_EQ(r.renderer.outputLatency[0][0], 49.0f); // the chunk's last 16 frames wait
    EXPECT_EQ(r.engine.ranges, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 64}}));
}

// Every whole 16-frame unit of what is available is rendered, so blocks of 16 (and any other
// length) keep a steady 16-frame delay and every host frame is written.
TEST(AM_MultiChannelRenderer, AnyBlockLengthKeepsSixteenFramesOfLatency) {
    for (int fixed : {16, 32, 37, 0}) {
        Rig r;
        std::mt19937 rng(9);
        std::vector<float> out;
        for (int b = 0; b < 120; ++b) {
            const int n = fixed != 0 ? fixed : 1 + static_cast<int>(rng() % 700);
            r.run(n);
            // The two queues must add up to 16 frames after each block. With blocks of 37, the
            // first renders 32 frames, leaves 5 inputs waiting and keeps 16 + 32 - 37 = 11
            // outputs.
            ASSERT_EQ(r.renderer.inLatencyCounter + r.renderer.outLatencyCounter, 16)
                << fixed << " block " << b;
            out.insert(out.end(), r.outL.begin(), r.outL.end());
        }
        for (std::size_t k = 0; k < 16; ++k)
            ASSERT_EQ(out[k], 0.0f) << fixed;
        for (std::size_t k = 16; k < out.size(); ++k)
            ASSERT_EQ(out[k], float(k - 15)) << fixed << " frame " << k;
    }
}

TEST(AM_MultiChannelRenderer, GainRampsFromTheStoredGainAndAMonoPairIsWrittenOnce) {
    struct Half : CounterEngine {
        float getOutputLevel() override { return level; }
        float level = 100.0f;
    };
    Rig r;
    Half half;
    // The routine counts in the object voiceState points at, so half's counter runs even in the
    // first block, where run still passes the rig's own engine and its level of 100.
    r.renderer.runRecord.voiceState = &half;
    r.run(64);
    EXPECT_EQ(r.renderer.gain, 1.0f);
    half.level = 50.0f;
    std::vector<float> mono(64, 0.0f);
    r.io.outputs[0] = r.io.outputs[1] = mono.data();
    r.renderer.render(half, *r.context, r.io);
    EXPECT_EQ(mono[0], 49.0f); // from the output latency, gain 1
    // Frame 63 holds counter 112 at a gain of 1 - 0.5 * 63/64 = 0.508, about 56.9. The right
    // channel is negative, so writing or adding it to the shared buffer would give another value.
    EXPECT_NEAR(mono[63], float(63 + 49) * (1.0f - 0.5f * 63.0f / 64.0f), 1e-3f); // left only, ramped
    EXPECT_EQ(r.renderer.gain, 0.5f);
}
