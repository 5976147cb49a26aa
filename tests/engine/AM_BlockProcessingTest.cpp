/*
 * Checks how AM_BlockProcessor cuts host blocks of many lengths into chunks built from units of 16
 * frames, and what comes out: samples, gain ramps, MIDI offsets, preset fades, modulation tables
 * and meter readings. Input goes from a test's vectors through io into process(), which runs the
 * modules of the main circuit over work rows and writes the host outputs. SourceModule puts known
 * values into that stream, while Host and Recorder note what the processor asks and sends. An
 * Engine keeps carries, gain and fade from block to block, so the calls within a test build on one
 * another and their order matters.
 */
#include "engine/AM_BlockProcessing.h"

#include "CircuitRig.h"
#include "engine/AM_FloatingPointGuard.h"
#include "engine/AM_Flush.h"
#include "engine/AM_MainLoopCircuit.h"
#include "support/AllocationCounter.h"
#include "support/AudioThreadChecker.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

using ktest::CircuitRig;
using ktest::SignalModule;

namespace {

// The main circuit with a settable output level in percent.
class TestMain : public AM_MainLoopCircuit {
public:
    TestMain(AM_AudioObjectOwner* owner) : AM_MainLoopCircuit(owner, 10) {}
    // The processor takes this as a percentage, so 100 means a gain of 1 and 50 a gain of 0.5.
    // When a test changes level between two blocks, the next block ramps to the new gain instead
    // of jumping.
    float getOutputLevel() override { return level; }
    float level = 100.0f;
};

// Writes one value at chosen frames of the rendered stream (counted over all chunks) and records
// the floating-point control state it runs under.
class SourceModule : public AM_AudioObject {
public:
    SourceModule(AM_AudioObjectOwner* owner) : AM_AudioObject(owner, "Src: Source") { numChannels = 2; }
    std::int32_t getVoiceDataSize() override { return 16; }
    std::int32_t getSharedDataSize() override { return 16; }
    void process(std::int32_t& start, std::int32_t& length, AM_RunRecord&,
                 AM_ProcessContext& context) override {
        auto& ctx = static_cast<AM_CircuitContext&>(context);
        controlState = AM_FloatingPointGuard::controlState();
        // start and length count units of 16 frames, not frames: a length of 3 from start 0 covers
        // k = 0 to 47.
        for (std::int32_t k = 16 * start; k < 16 * (start + length); ++k) {
            // The value replaces what both work rows held at this frame, so no input signal is
            // mixed into it.
            if (framesSeen + k == impulseAt) ctx.work[0][k] = ctx.work[1][k] = value;
        }
        // The count moves on only after the loop, because framesSeen must be the stream position
        // of the chunk's first frame while k is added to it. Tests also read it to aim impulseAt
        // at frames still to be rendered.
        framesSeen += 16 * length;
        ++runs;
        unitsSeen += length;
    }
    std::int64_t framesSeen = 0;
    // At -1 nothing is written, since framesSeen + k starts at 0 and only grows.
    std::int64_t impulseAt = -1;
    float value = 1.0f;
    // Kept from the latest run, because a test can look at it only after process() has put the
    // caller's own state back.
    std::uint32_t controlState = 0;
    int runs = 0;
    std::int32_t unitsSeen = 0;
};

// Answers the processor from plain fields and records what it is told. layoutClass starts at -1,
// so a test can tell that a class has been set.
struct Host : AM_BlockHost {
    bool isBaseLatencyOn() override { return baseLatency; }
    void turnBaseLatencyOn() override {
        baseLatency = true;
        ++emergencies;
    }
    void pollMeters(std::int32_t frames) override { polled += frames; }
    void setLayoutClass(std::int32_t c) override { layoutClass = c; }
    std::int32_t getChannelLayout() override { return chLay; }
    // The rig's modules and table are both indexed by parameter id: the first gives the module
    // that owns the parameter, the second its index within that module. An id such as -1 has no
    // entry, so an unassigned modulation slot must not be looked up here.
    float* getParameterValueAddress(std::int32_t id) override {
        return static_cast<float*>(
            rig->owner.modules.at(id)->getParameterPointer(rig->owner.table[id].parameterIndex));
    }
    const ParameterInfo* getParameterRecord(std::int32_t id) override { return &rig->owner.table.at(id); }
    CircuitRig* rig = nullptr;
    // On by default, so tests go through the 16-frame carries unless they clear it.
    // turnBaseLatencyOn() sets it again and leaves a trace in emergencies.
    bool baseLatency = true;
    int emergencies = 0;
    std::int64_t polled = 0;
    std::int32_t layoutClass = -1;
    std::int32_t chLay = 0;
};

// The constructor fills the main circuit, engages the rig at 48000 Hz, and only then sets the pass
// parameter and builds the processor on the host, the context and the circuit. The closing reset()
// gives every test the same starting carries.
struct Engine {
    explicit Engine(bool withPass = true) {
        main = rig.setRoot(new TestMain(&rig.owner));
        if (withPass) {
            pass = new SignalModule(&rig.owner, "Pass: Pass", 2, 0.0f);
            main->add(pass);
        }
        source = new SourceModule(&rig.owner);
        main->add(source);
        rig.engage(48000.0f);
        // With parameter 0 at 1 the pass module hands its input on unchanged. The tests that
        // compare output and input by exact equality depend on this.
        if (pass != nullptr) rig.set(pass, 0, 1.0f);
        host.rig = &rig;
        rig.context.secondsPerFrame = 1.0 / 48000.0;
        block = std::make_unique<AM_BlockProcessor>(host, rig.context, *main);
        block->reset();
    }
    // One host block; input and output in the vectors (output resized to the input).
    void run(const std::vector<float>& inL, const std::vector<float>& inR, std::vector<float>& outL,
             std::vector<float>& outR) {
        outL.assign(inL.size(), 12345.0f); // garbage the host left
        outR.assign(inL.size(), 12345.0f);
        // io keeps the frame count and the pointers after the call, so a test that calls process()
        // itself afterwards must replace any pointer whose vector is gone or has been resized.
        block->io.frames = static_cast<std::int32_t>(inL.size());
        block->io.inputs[0] = inL.data();
        block->io.inputs[1] = inR.data();
        block->io.outputs[0] = outL.data();
        block->io.outputs[1] = outR.data();
        block->process();
    }

    CircuitRig rig;
    TestMain* main = nullptr;
    SignalModule* pass = nullptr;
    SourceModule* source = nullptr;
    Host host;
    // Declared last and so destroyed first, while the host, the context and the circuit it was
    // built on still exist.
    std::unique_ptr<AM_BlockProcessor> block;
};

struct Recorder : AM_MidiEventChain {
    // Keeps the first float of an event whatever its type, so keys holds note numbers in one test
    // and controller numbers in another. The timestamp received here is the offset within the
    // chunk, not within the host block.
    void receiveMidiEvent(std::int32_t, std::int32_t, float f1, float, std::int32_t ts) override {
        keys.push_back(f1);
        offsets.push_back(ts);
    }
    std::vector<float> keys;
    std::vector<std::int32_t> offsets;
};

} // namespace

TEST(AM_BlockProcessing, InputLeavesExactlySixteenFramesLaterForAnyBlockSize) {
    Engine e;
    std::mt19937 rng(3);
    std::vector<float> input, output;
    std::int64_t t = 0;
    for (int b = 0; b < 300; ++b) {
        // Lengths from 1 to 1000 include blocks shorter than one unit, which may be served from
        // the carry alone, and blocks that need many chunks.
        const int n = 1 + static_cast<int>(rng() % 1000);
        std::vector<float> l(n), r(n), outL, outR;
        for (int k = 0; k < n; ++k) {
            // The values run from 1 to 997 and are exact as floats. None is 0, so a zero in the
            // output can only come from the latency, and a shift by a few frames shows as a wrong
            // value. The negated right channel reveals swapped or mixed channels.
            l[k] = static_cast<float>((t + k) % 997) + 1.0f;
            r[k] = -l[k];
        }
        e.run(l, r, outL, outR);
        // Rendered frames not yet given to the host and input frames not yet rendered add up to
        // the latency after every block. If the sum drifted, the delay would change in the middle
        // of the stream.
        ASSERT_EQ(e.block->pendingOutputFrames + e.block->carriedInputFrames, 16) << "block " << b;
        for (int k = 0; k < n; ++k) {
            input.push_back(l[k]);
            output.push_back(outL[k]);
            ASSERT_EQ(outR[k], -outL[k]);
        }
        t += n;
    }
    for (std::size_t k = 0; k < 16; ++k)
        ASSERT_EQ(output[k], 0.0f) << k;
    for (std::size_t k = 16; k < output.size(); ++k)
        ASSERT_EQ(output[k], input[k - 16]) << "frame " << k;
}

// A fresh engine starts with 16 silent input frames in the carry and no output waiting. A block of
// 37 frames needs three units, so 48 of the 16 + 37 = 53 input frames are rendered. That leaves 53
// - 48 = 5 input frames and 48 - 37 = 11 output frames.
TEST(AM_BlockProcessing, WorkedExamplesOfTheCarries) {
    Engine e;
    std::vector<float> l(37, 0.5f), outL, outR;
    e.run(l, l, outL, outR);
    EXPECT_EQ(e.source->unitsSeen, 3); // one chunk of 48 frames
    EXPECT_EQ(e.source->runs, 1);
    EXPECT_EQ(e.block->pendingOutputFrames, 11);
    EXPECT_EQ(e.block->carriedInputFrames, 5);
    // The 16 silent frames of the starting carry come out first, so the first input frame appears
    // at index 16.
    EXPECT_EQ(outL[15], 0.0f);
    EXPECT_EQ(outL[16], 0.5f);
    // 8 frames with 11 pending: served from the carry, nothing rendered.
    std::vector<float> s(8, 0.25f);
    e.run(s, s, outL, outR);
    EXPECT_EQ(e.source->runs, 1);
    EXPECT_EQ(e.block->pendingOutputFrames, 3);
    EXPECT_EQ(e.block->carriedInputFrames, 13);
    // These 8 frames were rendered from the first block's input, hence 0.5. The new 0.25 samples
    // only join the input carry, which grows from 5 to 13.
    for (float x : outL)
        EXPECT_EQ(x, 0.5f);
}

TEST(AM_BlockProcessing, WithoutBaseLatencyMultiplesOfSixteenRunDirectly) {
    ktest::LogCapture log;
    Engine e;
    e.host.baseLatency = false;
    std::vector<float> l(256), outL, outR;
    for (int k = 0; k < 256; ++k)
        l[k] = float(k + 1);
    e.run(l, l, outL, outR);
    EXPECT_EQ(e.source->runs, 4); // four chunks of 64
    EXPECT_EQ(outL, l);           // no latency
    EXPECT_EQ(e.host.layoutClass, 3);
    EXPECT_EQ(e.host.emergencies, 0);
    // An odd block turns the latency back on for itself and later blocks.
    std::vector<float> odd(100, 1.0f);
    // 100 is 6 * 16 + 4 and cannot be split into whole units, so the processor asks the host for
    // the latency instead of dropping the last 4 frames.
    e.run(odd, odd, outL, outR);
    EXPECT_EQ(e.host.emergencies, 1);
    EXPECT_TRUE(log.contains("resetting base latency pref because num samples"));
    EXPECT_TRUE(e.host.baseLatency);
    EXPECT_EQ(e.block->pendingOutputFrames + e.block->carriedInputFrames, 16);
}

TEST(AM_BlockProcessing, DirectPathWithAnOddLengthWritesEveryHostFrame) {
    ktest::LogCapture log;
    Engine e;
    std::vector<float> l(40, 0.5f), outL(40, 9.0f), outR(40, 9.0f), third(40, 9.0f);
    e.block->io.frames = 40;
    e.block->io.inputs[0] = l.data();
    e.block->io.inputs[1] = l.data();
    e.block->io.outputs[0] = outL.data();
    e.block->io.outputs[1] = outR.data();
    e.block->io.outputs[2] = third.data(); // the stereo layout leaves it unfed
    // Called directly, because process() would not bring 40 frames here: with the latency on they
    // go through the carries, and with it off an odd length turns it on.
    e.block->processChunks16();
    // 40 frames hold two whole units, so the count is cut to 32. The last 8 host frames must still
    // be cleared, or the host would play whatever its buffer held, here 9.
    EXPECT_EQ(e.block->io.frames, 32);
    EXPECT_TRUE(log.contains("ALERT! BUFFERSIZE"));
    for (int k = 0; k < 32; ++k)
        EXPECT_EQ(outL[k], 0.5f) << k;
    for (int k = 32; k < 40; ++k)
        EXPECT_EQ(outL[k], 0.0f) << k;
    for (float x : third)
        EXPECT_EQ(x, 0.0f);
}

TEST(AM_BlockProcessing, OutputIsCleanMonoAtHalfGainAndRampsToTheOutputLevel) {
    struct Case {
        float value;
        float expected;
    };
    for (const Case c :
         {Case{std::numeric_limits<float>::quiet_NaN(), 0.0f},
          Case{std::numeric_limits<float>::infinity(), 0.0f}, Case{1e-39f, 0.0f}, Case{0.75f, 0.75f}}) {
        Engine e;
        // Stream frame 20 comes out at output frame 20 and not 36, because the 16-frame delay
        // applies to host input and not to what a module generates while rendering.
        e.source->impulseAt = 20;
        e.source->value = c.value;
        std::vector<float> zero(64, 0.0f), outL, outR;
        e.run(zero, zero, outL, outR);
        EXPECT_EQ(outL[20], c.expected)
            << c.value; // a fresh engine renders its carry first: no delay for the source
        // Checks the frames around the written one too: each must be finite and either zero or
        // well above the denormal range, so one bad value cannot spread over its neighbours.
        for (float x : outL)
            EXPECT_TRUE(std::isfinite(x) && (x == 0.0f || std::fabs(x) > 1e-30f));
    }
    Engine e;
    std::vector<float> l(64, 0.5f), r(64, 0.25f), out(64, 9.0f);
    e.block->io.frames = 64;
    e.block->io.inputs[0] = l.data();
    e.block->io.inputs[1] = r.data();
    e.block->io.outputs[0] = out.data();
    e.block->io.outputs[1] = nullptr; // mono: right is left
    e.block->process();
    // The first block ramps the gain from 1 down to the mono half, so only the second is at a
    // constant gain. There out[40] is 0.5 * (0.5 + 0.25) = 0.375.
    e.block->process(); // the gain settles at half
    EXPECT_FLOAT_EQ(out[40], 0.5f * (0.5f + 0.25f));
    // A new output level ramps over the block, frame by frame.
    Engine g;
    std::vector<float> ones(128, 1.0f), outL, outR;
    g.run(ones, ones, outL, outR);
    g.main->level = 50.0f;
    g.run(ones, ones, outL, outR);
    // Frame k of the ramp has the gain 1 - 0.5 * k / 128, so the last frame stands at about 0.504
    // and the target of 0.5 is reached only in the following block.
    EXPECT_NEAR(outL[127], 1.0f - 0.5f * 127.0f / 128.0f, 1e-5f);
    for (int k = 1; k < 128; ++k)
        EXPECT_LE(outL[k], outL[k - 1] + 1e-7f);
    g.run(ones, ones, outL, outR);
    EXPECT_NEAR(outL[127], 0.5f, 1e-5f);
}

TEST(AM_BlockProcessing, ProcessingFlushesDenormalsAllocatesNothingAndRestoresTheCallersState) {
    Engine e;
    Recorder chain;
    e.block->setMidiChain(&chain);
    std::vector<float> l(512, 0.1f), outL(512), outR(512);
    e.block->io.frames = 512;
    e.block->io.inputs[0] = l.data();
    e.block->io.inputs[1] = l.data();
    e.block->io.outputs[0] = outL.data();
    e.block->io.outputs[1] = outR.data();
    e.block->process(); // warm-up: first-block work
    // Recorder appends inside the rendered block, so its vectors need their room beforehand;
    // otherwise their growth would count as an allocation of the processor.
    chain.keys.reserve(1000);
    chain.offsets.reserve(1000);
    for (int i = 0; i < 200; ++i)
        e.block->midiInput.receiveMidiEvent(AM_MidiEventType::kNote, 0, float(i % 128), 100.0f, i * 3);
    // Two extra bits are set so that the caller's state differs from the one the test began with.
    // Merely going back to a default would then fail the comparison with after.
    const std::uint32_t callers = AM_FloatingPointGuard::controlState() | 0x6000u;
    AM_FloatingPointGuard::setControlState(callers);
    std::int64_t allocations = 0;
    {
        ktest::AllocationCounter scope;
        ktest::AudioThreadChecker check; // no lock, no file either
        e.block->process();
        // Read before finish(), so that nothing the checker does while finishing is counted.
        allocations = scope.count();
        check.finish();
    }
    const std::uint32_t after = AM_FloatingPointGuard::controlState();
    // The two bits are cleared before the expectations, so that neither they nor later tests run
    // with them set.
    AM_FloatingPointGuard::setControlState(callers & ~0x6000u);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(after, callers);
    EXPECT_EQ(e.source->controlState & AM_FloatingPointGuard::kFlushToZero,
              AM_FloatingPointGuard::kFlushToZero);
    EXPECT_EQ(e.source->controlState & AM_FloatingPointGuard::kDenormalsAreZero,
              AM_FloatingPointGuard::kDenormalsAreZero);
    // Event i lands at frame 3 * i + 16, which is below 512 up to i = 165: events 0 to 165 make
    // 166, and the rest wait in the queue.
    EXPECT_EQ(chain.keys.size(), 166u); // timestamps that fall 16 frames later below the 512 frames rendered
}

TEST(AM_BlockProcessing, ChunksGetTheirMidiAtOffsetsAndLateEventsWaitForTheNextBlock) {
    Engine e;
    Recorder chain;
    e.block->setMidiChain(&chain);
    // Queued out of time order on purpose of the check below: the chain must receive 40 before 90.
    for (std::int32_t t : {90, 40, 120})
        e.block->midiInput.receiveMidiEvent(AM_MidiEventType::kController, 0, float(t), 0.0f, t);
    std::vector<float> l(100, 0.0f), outL, outR;
    e.run(l, l, outL, outR); // renders 64 + 48 = 112 frames; events fall 16 frames later
    EXPECT_EQ(chain.keys, (std::vector<float>{40.0f, 90.0f}));
    // The event at 40 falls at 56 in the first chunk. The one at 90 falls at 106, which is 106 -
    // 64 = 42 in the second. The one at 120 falls at 136, past the 112 rendered frames.
    EXPECT_EQ(chain.offsets, (std::vector<std::int32_t>{56, 42}));
    EXPECT_EQ(e.block->midiLed, 0.97f);
    chain.keys.clear();
    chain.offsets.clear();
    // 136 lies 24 frames past the 112 rendered: kept there, not delayed again by the next block.
    e.run(l, l, outL, outR);
    EXPECT_EQ(chain.keys, std::vector<float>{120.0f});
    EXPECT_EQ(chain.offsets, std::vector<std::int32_t>{24});
}

TEST(AM_BlockProcessing, HostBypassWritesTheDryInputOrSilenceAndStillDrainsMidi) {
    Engine e;
    e.block->hostBypassed = true;
    for (int i = 0; i < 100; ++i)
        e.block->midiInput.receiveMidiEvent(AM_MidiEventType::kController, 0, 1.0f, 0.0f, 0);
    std::vector<float> l(64, 0.3f), r(64, -0.3f), outL, outR;
    Recorder chain;
    e.block->setMidiChain(&chain);
    e.run(l, r, outL, outR);
    // The dry input is copied without the 16-frame delay, and the source module does not run at
    // all.
    EXPECT_EQ(outL, l);
    EXPECT_EQ(outR, r);
    EXPECT_EQ(e.source->runs, 0);
    EXPECT_EQ(e.block->midiQueue.pendingCount(), 0); // swapped, not piled up
    std::vector<float> silent(64, 9.0f);
    // The frame count of 64 left by run() still applies. With no input to copy, the block must
    // overwrite the host's 9s with silence.
    e.block->io.inputs[0] = e.block->io.inputs[1] = nullptr;
    e.block->io.outputs[0] = silent.data();
    e.block->io.outputs[1] = nullptr;
    e.block->process();
    for (float x : silent)
        EXPECT_EQ(x, 0.0f);
}

TEST(AM_BlockProcessing, StateLoadFadesOutResetsOnceAndFadesInOverAtLeast2000Frames) {
    Engine e;
    std::vector<float> ones(256, 1.0f), outL, outR;
    e.run(ones, ones, outL, outR);
    const int resetsBefore = e.pass->resets;
    e.block->fade.beginLoad();
    e.run(ones, ones, outL, outR);
    EXPECT_EQ(e.pass->resets, resetsBefore);
    e.block->fade.endLoad();
    int fadeInFrames = 0;
    bool silentSeen = false;
    // 40 blocks of 256 frames bound the wait at 10240 frames, so a fade that stalls ends in a
    // failed expectation instead of an endless loop.
    for (int b = 0; b < 40; ++b) {
        e.run(ones, ones, outL, outR);
        if (e.block->fade.stage() < presetFade_FadeIn && outL[255] < 0.01f) silentSeen = true;
        if (e.block->fade.stage() == presetFade_FadeIn && fadeInFrames >= 0) {
            // Frames are counted in whole blocks that end in the fade-in stage, so the limit of
            // 2000 below means at least 8 blocks, or 2048 frames.
            fadeInFrames += 256;
            if (e.block->fade.gain() == 1.0f) break;
        }
    }
    EXPECT_TRUE(silentSeen);
    // Exactly one reset may happen, and not while the load is still open: the check before
    // endLoad() has already shown the count unchanged there.
    EXPECT_EQ(e.pass->resets, resetsBefore + 1);
    EXPECT_GE(fadeInFrames, 2000);
    EXPECT_EQ(e.block->fade.gain(), 1.0f);
}

TEST(AM_BlockProcessing, RebuildPutsEachSlotIntoItsCircuitsRows) {
    Engine e;
    AM_ModulationSlot slots[3];
    slots[1].targetId = -1;
    std::int32_t passGain = -1;
    // The loop keeps the last id that belongs to the pass module. The expectation on
    // getParameterPointer(0) further down needs that id to be its parameter 0.
    for (std::size_t id = 0; id < e.rig.owner.modules.size(); ++id)
        if (e.rig.owner.modules[id] == e.pass) passGain = static_cast<std::int32_t>(id);
    ASSERT_GE(passGain, 0);
    slots[0].targetId = passGain;
    slots[2].targetId = passGain;
    e.rig.context.circuitCount = 1;
    e.rig.context.circuitModules[0] = e.main->getModuleIndex();
    // The tables built from this array hold pointers to its elements, so it has to stay alive and
    // in place while blocks are rendered.
    e.block->setModulationSlots(slots, 3);
    e.block->rebuildModulationPending = true;
    std::vector<float> l(64, 0.0f), outL, outR;
    e.run(l, l, outL, outR);
    EXPECT_FALSE(e.block->rebuildModulationPending);
    // Row 0 belongs to circuitModules[0], the main circuit. Slot 1 has no target and is left out
    // without a gap, so slot 2 takes the second place in the row.
    ASSERT_EQ(e.rig.context.applyTable[0].count, 2);
    EXPECT_EQ(e.rig.context.applyTable[0].slots[0], &slots[0]);
    EXPECT_EQ(e.rig.context.applyTable[0].slots[1], &slots[2]);
    EXPECT_EQ(e.rig.context.restoreTable[0].count, 2);
    EXPECT_EQ(slots[0].target, static_cast<float*>(e.pass->getParameterPointer(0)));
    EXPECT_FLOAT_EQ(slots[0].scale, 0.1f); // range 0..10
    EXPECT_EQ(slots[1].target, nullptr);
}

namespace {

// FNV-1a over the bits of what a host would receive.
struct OutputHash {
    // Works on bytes rather than float values, so a -0 in place of a +0 changes the result
    // although the two compare equal. value carries on between calls, which makes the order of the
    // calls part of the hash.
    void add(const void* data, std::size_t bytes) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < bytes; ++i)
            value = (value ^ p[i]) * 1099511628211ull;
    }
    std::uint64_t value = 14695981039346656037ull;
};

// What a fixed session delivers: the output bits and the events with their offsets, hashed apart.
struct SessionHashes {
    std::uint64_t audio = 0;
    std::uint64_t midi = 0;
};

// A fixed session: random block sizes through the latency path and the no-latency path, input
// with NaN, infinities, denormals and minus zero, a moving output level and MIDI events.
SessionHashes renderReferenceSession() {
    Engine e;
    Recorder chain;
    e.block->setMidiChain(&chain);
    // All choices in the session come from this one generator. Adding, removing or moving a draw
    // shifts everything after it and changes both hashes, even when the processor is untouched.
    std::mt19937 rng(20261215);
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              1e-39f,
                              -1e-40f,
                              -0.0f};
    OutputHash hash;
    std::vector<float> inL, inR, outL, outR;
    for (int b = 0; b < 120; ++b) {
        // Every third block runs without the latency and so needs a multiple of 16 frames, here 16
        // to 640. The others have 1 to 700.
        e.host.baseLatency = b % 3 != 2;
        const int n =
            e.host.baseLatency ? 1 + static_cast<int>(rng() % 700) : 16 * (1 + static_cast<int>(rng() % 40));
        inL.resize(n);
        inR.resize(n);
        for (int k = 0; k < n; ++k) {
            inL[k] = sample(rng);
            inR[k] = rng() % 53 == 0 ? specials[rng() % 6] : sample(rng);
        }
        if (b % 10 == 0) e.main->level = 20.0f + static_cast<float>(rng() % 80);
        // Aims at one of the next 64 frames to be rendered. A block that renders fewer may miss
        // it, and the next block then sets a new position.
        e.source->impulseAt = e.source->framesSeen + static_cast<std::int64_t>(rng() % 64);
        e.source->value = b % 7 == 0 ? std::numeric_limits<float>::quiet_NaN() : 0.5f;
        const int events = static_cast<int>(rng() % 40);
        // Timestamps reach up to 79 frames past the block's end, so some events must wait in the
        // queue for a later block.
        for (int i = 0; i < events; ++i)
            e.block->midiInput.receiveMidiEvent(AM_MidiEventType::kController,
                                                static_cast<std::int32_t>(rng() % 16), float(rng() % 128),
                                                0.5f, static_cast<std::int32_t>(rng() % (n + 80)));
        e.run(inL, inR, outL, outR);
        hash.add(outL.data(), sizeof(float) * outL.size());
        hash.add(outR.data(), sizeof(float) * outR.size());
    }
    OutputHash midi;
    midi.add(chain.keys.data(), sizeof(float) * chain.keys.size());
    midi.add(chain.offsets.data(), sizeof(std::int32_t) * chain.offsets.size());
    // Two hashes let a failure show whether the samples or the event delivery changed.
    return {hash.value, midi.value};
}

} // namespace

TEST(AM_BlockProcessing, AFixedSessionRendersBitIdenticalToTheReference) {
    // Recorded before the block loops were vectorised; any change of the rendered bits shows here.
    const SessionHashes h = renderReferenceSession();
    EXPECT_EQ(h.audio, 0xd5e185edcbe0a6cfull) << std::hex << h.audio;
    EXPECT_EQ(h.midi, 0xafa4b99cd627aa0aull) << std::hex << h.midi;
}

TEST(AM_BlockProcessing, TheFlushKeepsExactlyTheNormalValuesOfEveryExponent) {
    std::vector<float> values, expected;
    std::mt19937 rng(7);
    for (std::uint32_t exponent = 0; exponent < 256; ++exponent)
        for (std::uint32_t sign = 0; sign < 2; ++sign)
            for (std::uint32_t mantissa :
                 {0u, 1u, 0x400000u, 0x7FFFFFu, static_cast<std::uint32_t>(rng()) & 0x7FFFFFu}) {
                const std::uint32_t bits = (sign << 31) | (exponent << 23) | mantissa;
                float v;
                std::memcpy(&v, &bits, 4);
                values.push_back(v);
                // Exponent 0 holds the zeros and denormals, exponent 255 the infinities and NaNs,
                // and all of them must become +0. The smallest normal value, exponent 1 with
                // mantissa 0, has to survive with its sign.
                expected.push_back(exponent == 0 || exponent == 255 ? 0.0f : v);
            }
    while (values.size() % 4 != 0) {
        values.push_back(1.0f);
        expected.push_back(1.0f);
    }
    // The count is in groups of four floats, so the length must be a multiple of four: 256
    // exponents * 2 signs * 5 mantissas make 2560 values, or 640 groups.
    AM_flushNonFiniteAndDenormals(values.data(), static_cast<std::int32_t>(values.size() / 4));
    ASSERT_EQ(values.size(), expected.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint32_t got, want;
        std::memcpy(&got, &values[i], 4);
        std::memcpy(&want, &expected[i], 4);
        // Bits are compared because == would accept a -0 where +0 is wanted.
        ASSERT_EQ(got, want) << i;
    }
}

// Blocks without host input render silence, also for the frames they take from the input carry;
// blocks with input render it 16 frames late, and the frames they carry over from a block without
// input are silent, however often the input comes and goes.
TEST(AM_BlockProcessing, AnInputThatComesAndGoesCarriesOnlyItsOwnFrames) {
    Engine e;
    std::mt19937 rng(5);
    std::vector<float> input, output;
    std::vector<bool> renderedWithInput; // per rendered frame
    for (int b = 0; b < 240; ++b) {
        const int n = 1 + static_cast<int>(rng() % 300);
        // The input is missing for three blocks, present for the next three, and so on, so the
        // carry crosses a change in both directions.
        const bool present = (b / 3) % 2 == 1;
        std::vector<float> l(n, 0.0f), outL(n, 12345.0f), outR(n, 12345.0f);
        if (present)
            for (int k = 0; k < n; ++k)
                l[k] = static_cast<float>((input.size() + k) % 997) + 1.0f;
        e.block->io.frames = n;
        e.block->io.inputs[0] = e.block->io.inputs[1] = present ? l.data() : nullptr;
        e.block->io.outputs[0] = outL.data();
        e.block->io.outputs[1] = outR.data();
        e.block->process();
        // Marks the frames this block has just rendered with whether it had input; earlier marks
        // stay. Rendered frame k is also output frame k, and at least as many frames are rendered
        // as delivered, so the loop at the end can index with k.
        renderedWithInput.resize(static_cast<std::size_t>(e.source->framesSeen), present);
        input.insert(input.end(), l.begin(), l.end());
        output.insert(output.end(), outL.begin(), outL.end());
        ASSERT_EQ(outR, outL) << "block " << b;
    }
    for (std::size_t k = 0; k < output.size(); ++k) {
        // A frame rendered without input is silent even if the carry held real samples. One
        // rendered with input shows the sample 16 frames back, which is 0 if it came from a block
        // without input.
        const float expected = k >= 16 && renderedWithInput[k] ? input[k - 16] : 0.0f;
        ASSERT_EQ(output[k], expected) << "frame " << k;
    }
}

// The block tells the output meters which host outputs it wrote as silence, so that they are not
// scanned again: the meters must read exactly what a meter that scans every block reads, as either
// output turns from silence to a signal and back, in the carry's frames too, stereo and mono.
TEST(AM_BlockProcessing, OutputMetersReadAlikeWithAndWithoutTheSilenceTheBlockFound) {
    enum class Layout { kStereo, kMonoSameBuffer, kMonoWithoutRight };
    for (const Layout layout : {Layout::kStereo, Layout::kMonoSameBuffer, Layout::kMonoWithoutRight}) {
        SCOPED_TRACE(static_cast<int>(layout));
        Engine e; // the input passes through, 16 frames late
        // A second meter fed with the same outputs, lengths and times. Its levels and peaks depend
        // on earlier blocks, so it has to measure every block, just as the processor's own meter
        // does.
        AM_LevelMeter scanning;
        std::mt19937 rng(11);
        for (int b = 0; b < 600; ++b) {
            const int n = 1 + static_cast<int>(rng() % 200);
            std::vector<float> l(n, 0.0f), r(n, 0.0f), outL(n, 12345.0f), outR(n, 12345.0f);
            if (rng() % 3 == 0) l[rng() % n] = 0.5f;   // a click on the left alone,
            if (rng() % 3 == 0) r[rng() % n] = -0.25f; // on the right alone, or both
            e.block->io.frames = n;
            e.block->io.inputs[0] = l.data();
            e.block->io.inputs[1] = r.data();
            e.block->io.outputs[0] = outL.data();
            e.block->io.outputs[1] = layout == Layout::kStereo           ? outR.data()
                                     : layout == Layout::kMonoSameBuffer ? outL.data()
                                                                         : nullptr;
            e.block->process();
            const float* outputs[AM_HostBlock::kChannels] = {e.block->io.outputs[0], e.block->io.outputs[1]};
            scanning.measureLevels(1, outputs, 2, n, e.rig.context.secondsPerFrame, e.block->inputCount);
            const AM_LevelMeter& told = e.block->meters;
            for (int c = 0; c < 2; ++c) {
                ASSERT_EQ(told.outputLevels[c], scanning.outputLevels[c])
                    << "block " << b << " channel " << c;
                ASSERT_EQ(told.outputPeaks[c], scanning.outputPeaks[c]) << "block " << b << " channel " << c;
            }
            ASSERT_EQ(told.outVU, scanning.outVU) << "block " << b;
            ASSERT_EQ(told.outPeak, scanning.outPeak) << "block " << b;
            ASSERT_EQ(told.outputPeakHold, scanning.outputPeakHold) << "block " << b;
        }
    }
}

// Chunks whose rows hold only +0 are written without the flush and scaling: the host must get
// exactly what those would give, for every value the flush treats apart (a -0, a denormal, NaN,
// infinity) in an otherwise silent stream, under gains of either sign, in host frames and carry
// frames alike.
TEST(AM_BlockProcessing, SilentChunksGetWhatTheFlushAndTheGainWouldGive) {
    const float values[] = {0.0f,
                            -0.0f,
                            std::numeric_limits<float>::denorm_min(),
                            -1e-40f,
                            std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            1e-30f,
                            -0.5f};
    const float levels[] = {100.0f, 37.0f, -50.0f, 1e38f};
    const auto bitsOf = [](float x) {
        std::uint32_t b;
        std::memcpy(&b, &x, 4);
        return b;
    };
    for (const bool mono : {false, true})
        for (const float level : levels)
            for (const float value : values) {
                SCOPED_TRACE(testing::Message()
                             << "mono " << mono << " level " << level << " value " << value);
                Engine e;
                e.main->level = level;
                std::vector<float> in(512, 0.0f), outL, outR;
                e.run(in, in, outL, outR);
                e.block->reset(); // the gain stands on the level from here
                // Counted from the frames already rendered, because the source keeps its count
                // over the processor's reset. The value then falls on element 700 of got, which
                // starts empty after the reset.
                e.source->impulseAt = e.source->framesSeen + 700;
                e.source->value = value;
                float g = level * 0.01f;
                if (mono) g *= 0.5f;
                const float v = AM_flushedValue(value);
                std::mt19937 rng(3);
                std::vector<float> got;
                // Block lengths vary from 1 to 300, so frame 700 lies well inside the stream, with
                // silent chunks before and after it.
                while (got.size() < 2000) {
                    const int n = 1 + static_cast<int>(rng() % 300);
                    std::vector<float> l(n, 0.0f), oL(n, 12345.0f), oR(n, 12345.0f);
                    e.block->io.frames = n;
                    e.block->io.inputs[0] = e.block->io.inputs[1] = l.data();
                    e.block->io.outputs[0] = oL.data();
                    e.block->io.outputs[1] = mono ? oL.data() : oR.data();
                    e.block->process();
                    if (!mono) {
                        ASSERT_EQ(std::memcmp(oL.data(), oR.data(), sizeof(float) * n), 0);
                    }
                    got.insert(got.end(), oL.begin(), oL.end());
                }
                for (std::size_t k = 0; k < got.size(); ++k) {
                    // No frames wait in the carry after the reset. The mono gain still ramps down to its
                    // half: there only the sign of the silent frames is known.
                    if (mono && k == 700) continue;
                    const float x = k == 700 ? v : 0.0f;
                    // Mono output is the sum of both rows at half gain. It is computed as two
                    // products and then a sum, as the bit comparison below allows no rounding
                    // difference.
                    const float want = mono ? x * g + x * g : x * g;
                    if (std::isnan(want))
                        ASSERT_TRUE(std::isnan(got[k])) << "frame " << k;
                    else if (want == 0.0f) // the output stage writes either zero as +0
                        ASSERT_EQ(got[k], 0.0f) << "frame " << k;
                    else
                        ASSERT_EQ(bitsOf(got[k]), bitsOf(want)) << "frame " << k;
                }
            }
}
