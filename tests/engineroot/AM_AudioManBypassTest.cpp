// The engine root's bypass path: latency rings fed while the engine renders and read while a host
// bypasses it, through a real engine with a pass-through module (16 frames of latency).
#include "engineroot/AM_AudioMan.h"

#include "engine/AM_CircuitContext.h"
#include "engine/AM_MainLoopCircuit.h"
#include "engine/AM_SampleDelay.h"
#include "engine/CircuitRig.h"
#include "engine/EngineRig.h"
#include "support/AudioThreadChecker.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using ktest::TestEngine;

namespace {

// Checks that a bypassed engine puts out its input late by exactly the latency it reports. The
// fixture feeds a ramp whose frames all differ, so a shift of one frame shows up, and run()
// appends input and output to histories that the tests compare at an offset. A rendered block
// feeds the rings and then processes; a bypassed one only calls delayOutputs(), so a switch into
// bypass relies on what the rendered blocks fed. The last test uses an engine whose rings were not
// created.
constexpr std::int32_t kBypassEngineId = 0x42797031; // "Byp1"

struct BypassEngine {
    BypassEngine() {
        // The lambda keeps this, so a BypassEngine must stay at the address where it was
        // constructed.
        engine.build = [this](TestEngine& e) {
            pass = new ktest::SignalModule(&e, "Pass: Pass", 2, 0.0f);
            e.addModule(pass);
        };
        engine.setPluginId(kBypassEngineId);
        engine.engage();
        engine.setPreference("BaseLatencyBuffer16", "YES");
        AM_CircuitContext& c = *engine.getCircuitContext();
        // One rate in two forms and two precisions: a change to 44100 has to be made in all four
        // fields.
        c.sampleRate = 44100.0f;
        c.inverseSampleRate = 1.0f / 44100.0f;
        c.sampleRateDouble = 44100.0;
        c.secondsPerFrame = 1.0 / 44100.0;
        engine.getMainLoopCircuit()->setFullLevelOverride(true);
        // The rendered stream is compared with the input for exact equality, which holds only at
        // unity gain.
        engine.setParameterValue(engine.getParameter("Pass", "Gain"), 1.0f, false);
        engine.reset();
        EXPECT_TRUE(engine.createSampleDelays(AM_AudioMan::kSampleDelays, 4096));
    }
    // One block of frames of the running ramp, processed or bypassed; appends what came out.
    void run(int frames, bool bypassed) {
        std::vector<float> l(static_cast<std::size_t>(frames)), r(static_cast<std::size_t>(frames));
        for (int k = 0; k < frames; ++k) {
            // The ramp starts at 1, so the 0 of a ring not yet filled can't pass for input. The
            // longest run here is 5 blocks of 4096, and 20480 is still exact in a float.
            l[static_cast<std::size_t>(k)] = static_cast<float>(t + k + 1);
            r[static_cast<std::size_t>(k)] = -static_cast<float>(t + k + 1);
        }
        // A frame nobody writes keeps 12345 instead of the 0 expected while the delay fills.
        std::vector<float> outL(l.size(), 12345.0f), outR(l.size(), 12345.0f);
        AM_HostBlock& io = engine.getHostBlock();
        // The pointers set below die with this call's vectors, so whoever uses the host block next
        // must fill it again.
        io = AM_HostBlock();
        io.frames = frames;
        io.inputs[0] = l.data();
        io.inputs[1] = r.data();
        io.outputs[0] = outL.data();
        io.outputs[1] = outR.data();
        if (bypassed) {
            engine.delayOutputs();
        } else {
            engine.feedInputDelays();
            engine.process();
        }
        in.insert(in.end(), l.begin(), l.end());
        left.insert(left.end(), outL.begin(), outL.end());
        right.insert(right.end(), outR.begin(), outR.end());
        t += frames;
    }

    TestEngine engine;
    ktest::SignalModule* pass = nullptr;
    std::int64_t t = 0;
    std::vector<float> in, left, right;
};

} // namespace

TEST(AM_AudioManBypass, BypassedOutputIsTheInputDelayedByTheReportedLatency) {
    BypassEngine e;
    ASSERT_EQ(e.engine.getPluginInfo().latency, 16);
    // 100 is no multiple of 16, and the delay reaches across block borders: frame 100, the first
    // of the second block, must be input frame 84.
    for (int b = 0; b < 6; ++b)
        e.run(100, true);
    for (std::size_t k = 0; k < 16; ++k)
        EXPECT_EQ(e.left[k], 0.0f) << k;
    for (std::size_t k = 16; k < e.left.size(); ++k) {
        ASSERT_EQ(e.left[k], e.in[k - 16]) << "frame " << k;
        ASSERT_EQ(e.right[k], -e.in[k - 16]) << "frame " << k;
    }
}

TEST(AM_AudioManBypass, SwitchingIntoBypassContinuesTheRenderedStreamWithoutAJump) {
    // The rendered stream is the input 16 frames late; the bypassed one must be the same stream.
    struct Case {
        int renderedBlocks, blockFrames;
    };
    // Blocks of 7 are shorter than the latency: after 35 rendered frames the first bypassed one
    // needs input frame 19, fed two blocks earlier. Blocks of 4096 are as long as the ring itself.
    const Case cases[] = {{1, 64}, {3, 100}, {5, 7}, {2, 4096}};
    for (const Case& c : cases) {
        BypassEngine e;
        for (int b = 0; b < c.renderedBlocks; ++b)
            e.run(c.blockFrames, false);
        const std::size_t switchAt = e.left.size();
        for (int b = 0; b < 3; ++b)
            e.run(c.blockFrames, true);
        for (std::size_t k = 16; k < e.left.size(); ++k)
            ASSERT_EQ(e.left[k], e.in[k - 16])
                << "blocks of " << c.blockFrames << ", frame " << k << ", switch at " << switchAt;
    }
}

TEST(AM_AudioManBypass, BypassLeavesTheEngineAloneAndAllocatesNothing) {
    BypassEngine e;
    e.run(64, false);
    // An unchanged count after the bypass shows that no unit was rendered.
    const std::int64_t units = e.engine.getCircuitContext()->unitCounter;
    std::vector<float> l(256, 0.5f), outL(256, 0.0f), outR(256, 0.0f);
    AM_HostBlock& io = e.engine.getHostBlock();
    io = AM_HostBlock();
    io.frames = 256;
    io.inputs[0] = io.inputs[1] = l.data();
    io.outputs[0] = outL.data();
    io.outputs[1] = outR.data();
    {
        ktest::AudioThreadChecker checker;
        e.engine.delayOutputs();
        checker.finish();
        EXPECT_TRUE(checker.calls().empty()) << checker.calls().front();
    }
    EXPECT_EQ(e.engine.getCircuitContext()->unitCounter, units);
    const AM_LevelMeter& m = e.engine.getBlockProcessor().meters;
    // Channels 0 and 1 are connected and expected at 0 although the input is 0.5, so the bypass
    // does not measure the signal. Channel 2 has no input, which reads as -1.
    EXPECT_EQ(m.inputLevels[0], 0.0f);
    EXPECT_EQ(m.outputLevels[1], 0.0f);
    EXPECT_EQ(m.inputLevels[2], -1.0f);
    EXPECT_EQ(m.outputPeaks[2], 0.0f);
}

TEST(AM_AudioManBypass, TheFirstChannelWithoutInputOrOutputEndsTheCopy) {
    BypassEngine e;
    std::vector<float> l(32, 1.0f), outL(32, 7.0f), outR(32, 7.0f);
    AM_HostBlock& io = e.engine.getHostBlock();
    io = AM_HostBlock();
    io.frames = 32;
    io.inputs[0] = nullptr; // no left input: nothing is copied
    io.inputs[1] = l.data();
    io.outputs[0] = outL.data();
    io.outputs[1] = outR.data();
    e.engine.delayOutputs();
    EXPECT_EQ(outL[20], 7.0f);
    // The right channel has both buffers, yet it must stay untouched: the copy stops at channel 0
    // instead of skipping it. Frame 20 lies past the 16 frames of delay, so a copy would have left
    // 1 there.
    EXPECT_EQ(outR[20], 7.0f);
    EXPECT_EQ(e.engine.getBlockProcessor().meters.inputLevels[0], -1.0f);
}

TEST(AM_AudioManBypass, ALatencyBeyondTheRingIsCutToItAndLogged) {
    struct Case {
        std::int32_t latency, expectedDelay;
        bool logged;
    };
    // A ring of 4096 frames can delay by 4095 at most: 4095 fits and logs nothing, 4096 loses one
    // frame and is logged.
    const Case cases[] = {
        {0, 0, false}, {1, 1, false}, {4095, 4095, false}, {4096, 4095, true}, {100000, 4095, true}};
    for (const Case& c : cases) {
        BypassEngine e;
        ktest::LogCapture log;
        // Changed after the rings were created, so the new delay has to be picked up by the bypass
        // call itself.
        e.engine.description.latency = c.latency;
        // One block longer than the ring, which leaves 905 frames to compare even at a delay of
        // 4095.
        e.run(5000, true);
        EXPECT_EQ(log.contains("ALERT! sampleDelay::set(): inLen (" + std::to_string(c.latency) +
                               ") >= mask (4095)"),
                  c.logged)
            << c.latency;
        ASSERT_NE(e.engine.getSampleDelay(0), nullptr);
        EXPECT_EQ(e.engine.getSampleDelay(0)->delay, c.expectedDelay);
        const std::size_t d = static_cast<std::size_t>(c.expectedDelay);
        for (std::size_t k = d; k < e.left.size(); k += 97)
            ASSERT_EQ(e.left[k], e.in[k - d]) << c.latency << " frame " << k;
    }
}

TEST(AM_AudioManBypass, WithoutRingsTheBypassWritesNothing) {
    TestEngine engine;
    engine.setPluginId(kBypassEngineId);
    engine.engage();
    std::vector<float> l(16, 1.0f), out(16, 3.0f);
    AM_HostBlock& io = engine.getHostBlock();
    io.frames = 16;
    io.inputs[0] = io.inputs[1] = l.data();
    io.outputs[0] = io.outputs[1] = out.data();
    // Feeding must also cope with having no rings, since a rendered block calls it first.
    engine.feedInputDelays();
    engine.delayOutputs();
    EXPECT_EQ(out[3], 3.0f);
    EXPECT_FALSE(engine.createSampleDelays(2, 1000)); // not a power of two
    // A refused size leaves no ring behind, not even for the first channel.
    EXPECT_EQ(engine.getSampleDelay(0), nullptr);
}
