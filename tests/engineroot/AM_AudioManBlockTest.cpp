// The block entries through the real engine root: a pass-through module, an impulse source and a
// MIDI listener engaged under the framework's main circuit.
#include "engineroot/AM_AudioMan.h"
#include "foundation/AM_AudioThread.h"

#include "engine/AM_CircuitContext.h"
#include "engine/AM_FloatingPointGuard.h"
#include "engine/AM_MainLoopCircuit.h"
#include "engine/CircuitRig.h"
#include "engine/EngineRig.h"
#include "foundation/AM_AudioPrefEnums.h"
#include "support/AllocationCounter.h"
#include "support/AudioThreadChecker.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

using ktest::TestEngine;

namespace {

constexpr std::int32_t kBlockId = 0x426C6B31; // "Blk1"

// Adds a value to both rows at one frame of the rendered stream (counted over all chunks).
class ImpulseModule : public AM_AudioObject {
public:
    // Names the module "Imp" and declares two channels, matching the two work rows that process()
    // writes.
    explicit ImpulseModule(AM_AudioObjectOwner* owner) : AM_AudioObject(owner, "Imp: Impulse") {
        numChannels = 2;
    }
    std::int32_t getVoiceDataSize() override { return 16; }
    std::int32_t getSharedDataSize() override { return 16; }
    // start and length count groups of 16 frames, so start 1 with length 2 covers frames 16 to 47
    // of the chunk. Besides adding the impulse, each call samples the floating-point control state
    // and the audio-thread mark, because both can differ once the engine entry has returned and
    // the tests need them as they were during rendering.
    void process(std::int32_t& start, std::int32_t& length, AM_RunRecord&,
                 AM_ProcessContext& context) override {
        auto& ctx = static_cast<AM_CircuitContext&>(context);
        controlState = AM_FloatingPointGuard::controlState();
        onAudioThread = AM_AudioThread::isCurrent();
        // framesSeen holds the frames of earlier calls, so framesSeen + k is a position in the
        // whole stream: with 64 frames already seen and at = 70, the hit is at k = 6. Both rows
        // get the sum built from row 0, so whatever row 1 held at that frame is replaced.
        for (std::int32_t k = 16 * start; k < 16 * (start + length); ++k)
            if (framesSeen + k == at) ctx.work[0][k] = ctx.work[1][k] = ctx.work[0][k] + value;
        framesSeen += 16 * length;
    }
    std::int64_t framesSeen = 0;
    // The default of -1 switches the impulse off, since a stream position is never negative. Tests
    // set it before the block that should carry the impulse.
    std::int64_t at = -1;
    float value = 1.0f;
    std::uint32_t controlState = 0;
    bool onAudioThread = false;
};

// Records the notes the MIDI event chain brings and the chunk offsets they came at.
class NoteListener : public AM_AudioObject {
public:
    explicit NoteListener(AM_AudioObjectOwner* owner) : AM_AudioObject(owner, "Keys: Keys") {
        // Adds the MIDI event flag to the mask rather than assigning it, so flags the base class
        // has set stay in place.
        messageMask |= AM_ModuleFlag::kMidiEvents;
    }
    std::int32_t getVoiceDataSize() override { return 0; }
    std::int32_t getSharedDataSize() override { return 8; }
    // Runs apart from process(): the event is stored here and, with clicks on, its frame is marked
    // for process() to turn into sound. The range check keeps an offset outside the chunk from
    // writing past the click array; such an event is still recorded in events.
    void receiveMidiEvent(std::int32_t type, std::int32_t channel, float key, float velocity,
                          std::int32_t offset) override {
        // push_back can allocate, so a test that counts allocations has to reserve enough room
        // first.
        events.push_back({type, channel, key, velocity, offset});
        if (clicks && offset >= 0 && offset < AM_CircuitContext::kChunkFrames) click[offset] = true;
    }
    // With clicks on, every event puts a click into the output at its frame of the chunk.
    void process(std::int32_t& start, std::int32_t& length, AM_RunRecord&,
                 AM_ProcessContext& context) override {
        auto& ctx = static_cast<AM_CircuitContext&>(context);
        for (std::int32_t k = 16 * start; k < 16 * (start + length) && k < AM_CircuitContext::kChunkFrames;
             ++k) {
            if (!click[k]) continue;
            ctx.work[0][k] += 1.0f;
            ctx.work[1][k] += 1.0f;
            // Clearing the mark makes each click sound once. Left set, it would sound again at the
            // same offset in every later chunk.
            click[k] = false;
        }
    }
    struct Event {
        std::int32_t type, channel;
        float key, velocity;
        std::int32_t offset;
    };
    std::vector<Event> events;
    bool clicks = false;
    // One flag per frame of the chunk, so two notes on the same frame give a single click of 1.0,
    // not two.
    bool click[AM_CircuitContext::kChunkFrames] = {};
};

// Fixture around a real engine with the three test modules. The constructor brings it to a state
// where input passes at gain 1 and the 16-frame base latency is on; run() then feeds one stereo
// block. Tests that need other entries, more channels or special pointers fill the host block
// themselves.
struct BlockEngine {
    // The order matters: the description and the build callback are set before engage(), while the
    // preference, the rates and the gain follow it because they address objects of the engaged
    // engine. reset() comes last, so the modules start from these settings.
    explicit BlockEngine(std::int32_t outputs = 2, std::int32_t renderMode = 1) {
        engine.description.outputCount = outputs;
        engine.description.channelRenderMode = renderMode;
        // The callback captures this and fills the pass, impulse and keys pointers, so a fixture
        // must not be copied or moved: the callback would go on writing into the old object.
        engine.build = [this](TestEngine& e) {
            pass = new ktest::SignalModule(&e, "Pass: Pass", 2, 0.0f);
            e.addModule(pass);
            impulse = new ImpulseModule(&e);
            e.addModule(impulse);
            keys = new NoteListener(&e);
            e.addModule(keys);
        };
        engine.setPluginId(kBlockId);
        engine.engage();
        engine.setPreference("BaseLatencyBuffer16", "YES");
        AM_CircuitContext& c = *engine.getCircuitContext();
        // These four fields describe one rate in two precisions and as a reciprocal, and are
        // written directly into the context. Change them together, or code reading one would
        // disagree with code reading another.
        c.sampleRate = 48000.0f;
        c.inverseSampleRate = 1.0f / 48000.0f;
        c.sampleRateDouble = 48000.0;
        c.secondsPerFrame = 1.0 / 48000.0;
        engine.getMainLoopCircuit()->setFullLevelOverride(true);
        engine.setParameterValue(engine.getParameter("Pass", "Gain"), 1.0f, false);
        engine.reset();
    }
    // One host block: left and right in, the outputs start as garbage the host left there.
    void run(const std::vector<float>& l, const std::vector<float>& r) {
        // 12345 is a value none of the inputs uses, so a frame the engine failed to write shows up
        // in the comparisons. Both outputs take their length from l, so r must be at least as long
        // as l.
        outL.assign(l.size(), 12345.0f);
        outR.assign(l.size(), 12345.0f);
        AM_HostBlock& io = engine.getHostBlock();
        io.frames = static_cast<std::int32_t>(l.size());
        // The host block keeps these raw pointers after run() returns. A test that calls process()
        // again without refilling them must keep l and r alive and unresized.
        io.inputs[0] = l.data();
        io.inputs[1] = r.data();
        io.outputs[0] = outL.data();
        io.outputs[1] = outR.data();
        engine.process();
    }
    // Gives the text the InterCom object holds for transmission, or an empty string when there is
    // none, so callers can search the result without a null check.
    std::string transmitted() {
        const char* t = static_cast<const char*>(
            engine.getInterCom()->getParameterData(AM_InterComObject::kTransmit, nullptr));
        return t ? t : "";
    }

    TestEngine engine;
    ktest::SignalModule* pass = nullptr;
    ImpulseModule* impulse = nullptr;
    NoteListener* keys = nullptr;
    std::vector<float> outL, outR;
};

} // namespace

// Impulses stand 101 frames apart, which shares no factor with 16, so over the run they fall on
// every position within a 16-frame group. Their heights vary as well: frame 7 carries 1 + 7 = 8
// and must leave at frame 23, frame 108 carries 1 + 4 = 5 and must leave at frame 124. A lost,
// doubled or shifted frame therefore breaks the comparison.
TEST(AM_AudioManBlock, InputImpulsesLeaveExactlySixteenFramesLaterForRandomBlockSizes) {
    BlockEngine e;
    std::mt19937 rng(11);
    std::vector<float> in, out;
    std::int64_t t = 0;
    for (int b = 0; b < 200; ++b) {
        const int n = 1 + static_cast<int>(rng() % 1000);
        std::vector<float> l(n, 0.0f), r(n, 0.0f);
        for (int k = 0; k < n; ++k)
            if ((t + k) % 101 == 7) {
                l[k] = 1.0f + static_cast<float>((t + k) % 13);
                r[k] = -l[k];
            }
        e.run(l, r);
        const AM_BlockProcessor& p = e.engine.getBlockProcessor();
        // A frame in flight is either input not yet rendered or output not yet delivered. How the
        // two share the 16 may change with the block length, but their sum is the latency, so any
        // other total would mean the delay had drifted.
        ASSERT_EQ(p.pendingOutputFrames + p.carriedInputFrames, 16) << "block " << b;
        // Right was fed as the negative of left, so this ties the two channels together at every
        // frame, and checking left against the input afterwards is enough for both.
        for (int k = 0; k < n; ++k)
            ASSERT_EQ(e.outR[k], -e.outL[k]);
        in.insert(in.end(), l.begin(), l.end());
        out.insert(out.end(), e.outL.begin(), e.outL.end());
        t += n;
    }
    for (std::size_t k = 0; k < 16; ++k)
        ASSERT_EQ(out[k], 0.0f) << k;
    for (std::size_t k = 16; k < out.size(); ++k)
        ASSERT_EQ(out[k], in[k - 16]) << "frame " << k;
}

TEST(AM_AudioManBlock, NotesReachTheModuleAtTheirChunkOffsetAndAreCounted) {
    BlockEngine e;
    AM_NoteCounter counter;
    e.engine.setNoteCounter(&counter);
    // Status 0x93 is a note-on for channel 3, counted from zero, followed by key 60 and velocity
    // 100. It takes the raw-byte way in, while the next two calls use the event way in with values
    // that must be dropped.
    const std::uint8_t noteOn[3] = {0x93, 60, 100};
    EXPECT_EQ(e.engine.receiveMidiBytes(noteOn, 3, 70), 3);
    e.engine.receiveMidiEvent(AM_MidiEventType::kNote, 16, 61.0f, 100.0f, 0); // channel out of range
    e.engine.receiveMidiEvent(AM_MidiEventType::kNote, 0, -1.0f, 100.0f, 0);  // wildcard key
    std::vector<float> silence(128, 0.0f);
    e.run(silence, silence);
    // One event out of three sent: neither the note on channel 16 nor the one with key -1 may
    // reach the module.
    ASSERT_EQ(e.keys->events.size(), 1u);
    EXPECT_EQ(e.keys->events[0].channel, 3);
    EXPECT_EQ(e.keys->events[0].key, 60.0f);
    EXPECT_EQ(e.keys->events[0].velocity, 100.0f);
    EXPECT_EQ(e.keys->events[0].offset, 22); // frame 70 falls on rendered frame 86, in the second chunk of 64
    EXPECT_EQ(counter.channels[3].pressedTotal, 1);
    EXPECT_EQ(counter.channels[3].pressed[60], 1);
    EXPECT_EQ(e.engine.getNoteCounter(), &counter);
    // The MIDI light behind "MidiLed" was lit by the note and decays per block.
    EXPECT_FLOAT_EQ(e.engine.getParameterValue(e.engine.getParameter("PCore", "MidiLed"), false), 0.97f);
}

// A note sounds as late as the input leaves: its click comes out exactly the latency after its
// host frame, on every entry, for any block length, also when a block renders nothing or the note
// falls beyond what its block rendered.
TEST(AM_AudioManBlock, NotesLeaveTheLatencyAfterTheirHostFrameLikeTheInput) {
    struct Case {
        const char* name;
        std::int32_t outputs, renderMode;
        bool baseLatency;
    };
    const Case cases[] = {{"stereo", 2, 1, true},
                          {"four outputs", 4, 1, true},
                          {"renderer", 2, 2, true},
                          {"direct", 2, 1, false}};
    for (const Case& c : cases) {
        BlockEngine e(c.outputs, c.renderMode);
        if (!c.baseLatency) e.engine.setPreference("BaseLatencyBuffer16", "NO");
        e.keys->clicks = true;
        std::mt19937 rng(5);
        std::vector<std::int64_t> sent, heard;
        std::int64_t at = 0;
        for (int b = 0; b < 150; ++b) {
            // Without base latency the block length has to be a multiple of 16, here 16 to 192,
            // because another length would switch the latency back on in mid-run. With it, any
            // length from 1 to 300 will do, including blocks shorter than one 16-frame group.
            const int n =
                c.baseLatency ? 1 + static_cast<int>(rng() % 300) : 16 * (1 + static_cast<int>(rng() % 12));
            const int t = static_cast<int>(rng() % static_cast<unsigned>(n));
            std::vector<std::vector<float>> in(c.outputs, std::vector<float>(n, 0.0f));
            std::vector<std::vector<float>> out(c.outputs, std::vector<float>(n, 0.0f));
            e.engine.receiveMidiEvent(AM_MidiEventType::kNote, 0, 60.0f, 100.0f, t);
            sent.push_back(at + t);
            AM_HostBlock& io = e.engine.getHostBlock();
            // Starts from an empty host block, so no pointer from the previous round, whose
            // buffers are gone, survives in a slot this layout does not fill.
            io = AM_HostBlock{};
            io.frames = n;
            for (int ch = 0; ch < c.outputs; ++ch) {
                io.inputs[ch] = in[ch].data();
                io.outputs[ch] = out[ch].data();
            }
            e.engine.process();
            // The input is silent, so a nonzero output frame can only be a click. Each block sends
            // one note at its own stream frame, which lets heard and sent be compared index by
            // index.
            for (int k = 0; k < n; ++k)
                if (out[0][k] != 0.0f) heard.push_back(at + k);
            at += n;
        }
        const std::int64_t latency = c.baseLatency ? 16 : 0;
        ASSERT_GE(heard.size(), sent.size() - 2) << c.name; // the last notes may still be on their way
        for (std::size_t i = 0; i < heard.size(); ++i)
            ASSERT_EQ(heard[i], sent[i] + latency) << c.name << " note " << i;
    }
}

TEST(AM_AudioManBlock, OutputIsCleanOfNonFiniteAndDenormalValuesAndMonoMixesAtHalfGain) {
    // 1e-39 is below the smallest normal float, about 1.18e-38, so it stands for the denormals
    // beside NaN and infinity. The impulse at rendered frame 20 lands inside the 64-frame block
    // even with 16 frames of latency, and as the input is silent the whole output must be exactly
    // zero.
    for (float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e-39f}) {
        BlockEngine e;
        e.impulse->at = 20;
        e.impulse->value = bad;
        std::vector<float> silence(64, 0.0f);
        e.run(silence, silence);
        for (float x : e.outL)
            ASSERT_EQ(x, 0.0f) << bad;
    }
    BlockEngine e;
    std::vector<float> l(64, 0.5f), r(64, 0.25f), out(64, 9.0f);
    AM_HostBlock& io = e.engine.getHostBlock();
    io.frames = 64;
    io.inputs[0] = l.data();
    io.inputs[1] = r.data();
    io.outputs[0] = out.data();
    io.outputs[1] = nullptr; // mono: right is left
    e.engine.process();
    e.engine.process(); // the gain reaches half
    // Expected is 0.5 * (0.5 + 0.25) = 0.375. The second call overwrites the first one's output,
    // and frame 40 lies well inside the block, beyond the 16 frames of latency.
    EXPECT_FLOAT_EQ(out[40], 0.5f * (0.5f + 0.25f));
}

TEST(AM_AudioManBlock, ABlockAllocatesNothingRunsFlushToZeroAndRestoresTheCallersState) {
    BlockEngine e;
    std::vector<float> l(512, 0.1f);
    e.run(l, l); // first-block work
    // Room for more than the 200 notes sent below, so that the listener's own push_back does not
    // show up in the allocation count.
    e.keys->events.reserve(512);
    // Offsets run from 0 to 398, within the 512-frame block even after the latency is added, so
    // all 200 notes must arrive in the one measured block.
    for (int i = 0; i < 200; ++i)
        e.engine.receiveMidiEvent(AM_MidiEventType::kNote, i % 16, float(i % 128), 100.0f, i * 2);
    // Both flush bits are cleared in the caller's state. Had they been set already, the test could
    // not tell whether the engine turns them on for rendering and puts the old state back.
    const std::uint32_t callers =
        AM_FloatingPointGuard::controlState() &
        ~(AM_FloatingPointGuard::kFlushToZero | AM_FloatingPointGuard::kDenormalsAreZero);
    AM_FloatingPointGuard::setControlState(callers);
    // Starts at -1, so the expectation of zero holds only if the count was really read. It is read
    // while the counter is still in scope, and the expectations stand outside so their own work is
    // not counted.
    std::int64_t allocations = -1;
    {
        ktest::AllocationCounter scope;
        ktest::AudioThreadChecker check; // no lock, no file either
        e.engine.process();
        allocations = scope.count();
        check.finish();
    }
    const std::uint32_t after = AM_FloatingPointGuard::controlState();
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(after, callers);
    // The module saved this state from inside process(), so it shows what held during rendering,
    // whereas after shows what the caller got back.
    EXPECT_EQ(e.impulse->controlState & AM_FloatingPointGuard::kFlushToZero,
              AM_FloatingPointGuard::kFlushToZero);
    EXPECT_EQ(e.impulse->controlState & AM_FloatingPointGuard::kDenormalsAreZero,
              AM_FloatingPointGuard::kDenormalsAreZero);
    EXPECT_EQ(e.keys->events.size(), 200u);
}

// Modules run with the thread marked, so shared services (InterCom, simple modules) never block it.
TEST(AM_AudioManBlock, EveryEntryMarksTheAudioThreadWhileItRenders) {
    struct Case {
        const char* name;
        std::int32_t outputs, renderMode;
        void (AM_AudioMan::*entry)();
    };
    const Case cases[] = {
        {"process", 2, 1, &AM_AudioMan::process},
        {"processChunks16", 2, 1, &AM_AudioMan::processChunks16},
        {"processMultiOut", 4, 1, &AM_AudioMan::processMultiOut},
        {"processMultiChannel", 2, 2, &AM_AudioMan::processMultiChannel},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BlockEngine e(c.outputs, c.renderMode);
        std::vector<float> in(64, 0.0f);
        std::vector<std::vector<float>> out(c.outputs, std::vector<float>(64, 0.0f));
        AM_HostBlock& io = e.engine.getHostBlock();
        io.frames = 64;
        io.inputs[0] = in.data();
        io.inputs[1] = in.data();
        for (std::int32_t k = 0; k < c.outputs; ++k)
            io.outputs[k] = out[k].data();
        // Cleared just before the call, so a true value afterwards must come from this entry's own
        // rendering. The mark must also be gone once the entry returns, or the calling thread
        // would still count as the audio thread.
        e.impulse->onAudioThread = false;
        (e.engine.*c.entry)();
        EXPECT_TRUE(e.impulse->onAudioThread);
        EXPECT_FALSE(AM_AudioThread::isCurrent());
    }
}

TEST(AM_AudioManBlock, HostBypassWritesTheDryInput) {
    BlockEngine e;
    e.engine.setHostBypassed(true);
    std::vector<float> l(100, 0.3f), r(100, -0.3f);
    e.run(l, r);
    // Frame for frame equal: bypassed audio comes out without the 16-frame delay. framesSeen
    // staying 0 shows that the modules did not run at all.
    EXPECT_EQ(e.outL, l);
    EXPECT_EQ(e.outR, r);
    EXPECT_EQ(e.impulse->framesSeen, 0);
}

TEST(AM_AudioManBlock, HostBypassHoldsForTheMultiOutAndNoLatencyEntriesCalledDirectly) {
    using Entry = void (AM_AudioMan::*)();
    for (Entry entry : {&AM_AudioMan::processMultiOut, &AM_AudioMan::processChunks16}) {
        BlockEngine e(4);
        e.engine.setHostBypassed(true);
        std::vector<float> l(128, 0.3f), r(128, -0.3f);
        std::vector<std::vector<float>> out(4, std::vector<float>(128, 12345.0f));
        AM_HostBlock& io = e.engine.getHostBlock();
        io.frames = 128;
        io.inputs[0] = l.data();
        io.inputs[1] = r.data();
        for (int k = 0; k < 4; ++k)
            io.outputs[k] = out[k].data();
        (e.engine.*entry)();
        EXPECT_EQ(out[0], l);
        EXPECT_EQ(out[1], r);
        // Outputs 2 and 3 have no host input behind them, so they must be written with silence
        // instead of keeping the 12345 put there.
        EXPECT_EQ(out[2], std::vector<float>(128, 0.0f));
        EXPECT_EQ(out[3], std::vector<float>(128, 0.0f));
        EXPECT_EQ(e.impulse->framesSeen, 0);
    }
}

TEST(AM_AudioManBlock, WithoutBaseLatencyOddBlocksTurnItBackOnAndTellTheEditor) {
    ktest::LogCapture log;
    BlockEngine e;
    e.engine.setPreference("BaseLatencyBuffer16", "NO");
    std::vector<float> l(256);
    // Each frame gets a different value, 1 to 256, so a delay of even one frame would fail the
    // comparison. 256 is a multiple of 16 and is accepted as it is.
    for (int k = 0; k < 256; ++k)
        l[k] = float(k + 1);
    e.run(l, l);
    EXPECT_EQ(e.outL, l); // no latency
    // 100 is 6 * 16 + 4, so it does not divide into groups of 16. The expectations below follow
    // the consequences: a log line, the preference back at "YES" and a message waiting for the
    // editor.
    std::vector<float> odd(100, 1.0f);
    e.run(odd, odd);
    EXPECT_TRUE(log.contains("resetting base latency pref because num samples"));
    EXPECT_EQ(e.engine.getAudioPreference(1), 1);
    EXPECT_STREQ(e.engine.findAudioPreference("BaseLatencyBuffer16")->getName(), "YES");
    EXPECT_NE(e.transmitted().find("COM_LATENCY_EMERGENCY"), std::string::npos) << e.transmitted();
}

TEST(AM_AudioManBlock, AStateLoadResetsTheModulesOnceAndFadesIn) {
    BlockEngine e;
    std::vector<float> ones(256, 1.0f);
    e.run(ones, ones);
    // Taken after the first block, so resets made while the fixture was set up do not count
    // towards the one expected from the load.
    const int resets = e.pass->resets;
    e.engine.getPresetFade().beginLoad();
    e.run(ones, ones);
    e.engine.getPresetFade().endLoad();
    int fadeIn = 0;
    // The bound of 40 blocks, 10240 frames, ends the loop if the gain never reaches 1. A block
    // counts with all its 256 frames when the stage is still fade-in after it, so at least 2000
    // frames means at least eight such blocks: 7 * 256 = 1792 is too few, 8 * 256 = 2048 is
    // enough.
    for (int b = 0; b < 40 && e.engine.getPresetFade().gain() < 1.0f; ++b) {
        e.run(ones, ones);
        if (e.engine.getPresetFade().stage() == presetFade_FadeIn) fadeIn += 256;
    }
    EXPECT_EQ(e.pass->resets, resets + 1);
    EXPECT_GE(fadeIn, 2000);
    EXPECT_EQ(e.engine.getPresetFade().gain(), 1.0f);
}

// What each host output carries through the path without latency, per speaker layout: the value
// of the host input it is fed from (inputs carry 1, 2, 3 ...), or silence; and "ChanMet".
TEST(AM_AudioManBlock, SpeakerLayoutsRouteHostChannelsWithoutLatency) {
    struct Case {
        const char* name;
        std::int32_t outputs, chLay, surrO;
        std::vector<float> expected; // per host output
        float chanMet;
    };
    const std::vector<Case> cases = {
        {"discrete", 4, 1, 0, {1, 2, 3, 4}, 8},
        {"pair 2-3 on the first pair", 4, 3, 0, {0, 0, 3, 4}, 4},
        {"all from input 0", 4, 6, 0, {1, 1, 1, 1}, 7},
        {"spread of the stereo input", 4, 7, 0, {1, 2, 1, 2}, 9},
        {"spread, SurrO 2 with even inputs silences outputs 2 and 3", 4, 7, 2, {1, 2, 0, 0}, 9},
        {"stereo forced for two outputs", 2, 0, 0, {1, 2}, 3},
    };
    for (const Case& c : cases) {
        BlockEngine e(c.outputs);
        e.engine.setParameterValue(e.engine.getParameter("PCore", "ChLay"), float(c.chLay), false);
        e.engine.setParameterValue(e.engine.getParameter("PCore", "SurrO"), float(c.surrO), false);
        std::vector<std::vector<float>> in(4), out(c.outputs);
        AM_HostBlock& io = e.engine.getHostBlock();
        io.frames = 64;
        // All four inputs are filled even for the layout with two outputs. Input i carries i + 1,
        // so an output value names its source directly and 0 can only mean silence.
        for (int i = 0; i < 4; ++i) {
            in[i].assign(64, float(i + 1));
            io.inputs[i] = in[i].data();
        }
        for (int o = 0; o < c.outputs; ++o) {
            out[o].assign(64, 99.0f);
            io.outputs[o] = out[o].data();
        }
        e.engine.processChunks16();
        // The first call lets the two parameters take effect; refilling with 99 makes the checks
        // judge the second call alone. Assigning the same length keeps each vector's storage, so
        // the pointers in the host block stay valid.
        for (auto& o : out)
            o.assign(64, 99.0f);
        e.engine.processChunks16();
        for (int o = 0; o < c.outputs; ++o)
            for (float x : out[o])
                ASSERT_EQ(x, c.expected[o]) << c.name << " output " << o;
        EXPECT_EQ(e.engine.getParameterValue(e.engine.getParameter("PCore", "ChanMet"), false), c.chanMet)
            << c.name;
    }
}

TEST(AM_AudioManBlock, FourOutputsKeepTheLatencyOnEveryChannelAndClearSilentOnes) {
    BlockEngine e(4);
    e.engine.setParameterValue(e.engine.getParameter("PCore", "ChLay"), 1.0f, false); // discrete
    std::mt19937 rng(5);
    std::vector<std::vector<float>> streamIn(4), streamOut(4);
    std::int64_t t = 0;
    for (int b = 0; b < 60; ++b) {
        const int n = 1 + static_cast<int>(rng() % 300);
        std::vector<std::vector<float>> in(4, std::vector<float>(n)), out(4, std::vector<float>(n, 77.0f));
        AM_HostBlock& io = e.engine.getHostBlock();
        io.frames = n;
        for (int c = 0; c < 4; ++c) {
            // The value encodes frame and channel: frame 5 of channel 2 carries 6 * 3 = 18. It is
            // never 0, so a frame wrongly cleared is noticed too.
            for (int k = 0; k < n; ++k)
                in[c][k] = float((t + k) % 1000 + 1) * float(c + 1);
            io.inputs[c] = in[c].data();
            io.outputs[c] = out[c].data();
        }
        e.engine.process();
        const AM_BlockProcessor& p = e.engine.getBlockProcessor();
        ASSERT_EQ(p.pendingOutputFrames + p.carriedInputFrames, 16);
        if (b < 2) continue; // "ChLay" reaches the engine with the parameter manager's first chunk
        // The skipped blocks did not advance t, so the recorded streams begin at frame value 1 on
        // both sides. The first 16 recorded output frames still belong to the block before, which
        // is why the comparison starts at 16.
        for (int c = 0; c < 4; ++c) {
            streamIn[c].insert(streamIn[c].end(), in[c].begin(), in[c].end());
            streamOut[c].insert(streamOut[c].end(), out[c].begin(), out[c].end());
        }
        t += n;
    }
    (void)t;
    for (int c = 0; c < 4; ++c)
        for (std::size_t k = 16; k < streamOut[c].size(); ++k)
            ASSERT_EQ(streamOut[c][k], streamIn[c][k - 16]) << c << " " << k;
}

TEST(AM_AudioManBlock, RenderModeTwoRendersThroughTheMultiChannelRendererWithSixteenFramesLatency) {
    BlockEngine e(2, 2);
    // Stream frame 0 must come out at host frame 16, with frame 15 still silent, which pins the
    // delay from both sides.
    e.impulse->at = 0; // the first rendered frame
    e.impulse->value = 0.5f;
    std::vector<float> silence(64, 0.0f);
    e.run(silence, silence);
    EXPECT_EQ(e.outL[15], 0.0f);
    EXPECT_EQ(e.outL[16], 0.5f);
    EXPECT_EQ(e.engine.getRenderer().outLatencyCounter, 16);
}

// Every entry, every block length: each host frame is written (no garbage the host left stays),
// nothing beyond the block is touched (the buffers are exactly as long, checked by the sanitizers
// and by a guard value), and what comes out is finite.
TEST(AM_AudioManBlock, EveryEntryWritesEachHostFrameAndNothingBeyondForAnyBlockLength) {
    enum Entry { kStereo, kMono, kFourOutputs, kDirect, kRenderer };
    struct Case {
        const char* name;
        Entry entry;
        std::int32_t outputs, renderMode;
    };
    const Case cases[] = {{"stereo", kStereo, 2, 1},
                          {"mono", kMono, 2, 1},
                          {"four outputs", kFourOutputs, 4, 1},
                          {"direct", kDirect, 2, 1},
                          {"renderer", kRenderer, 2, 2}};
    constexpr float kGarbage = 12345.0f;
    for (const Case& c : cases) {
        BlockEngine e(c.outputs, c.renderMode);
        if (c.entry == kDirect) e.engine.setPreference("BaseLatencyBuffer16", "NO");
        const int channels = c.entry == kFourOutputs ? 4 : 2;
        // The lengths sit on and beside the 16- and 64-frame borders, go far beyond one chunk and
        // include empty blocks. One engine takes them in sequence, so frames carried over from one
        // length meet the next. On the direct entry, lengths such as 15 do not fit groups of 16,
        // yet every frame must still be written.
        for (int n : {0, 1, 15, 16, 17, 63, 64, 65, 100, 4096, 5000, 1, 0, 33}) {
            // One element more than the block: a guard value behind the last frame.
            std::vector<std::vector<float>> in(channels, std::vector<float>(n + 1, 0.25f));
            std::vector<std::vector<float>> out(channels, std::vector<float>(n + 1, kGarbage));
            AM_HostBlock& io = e.engine.getHostBlock();
            io = AM_HostBlock{};
            io.frames = n;
            for (int ch = 0; ch < channels; ++ch) {
                io.inputs[ch] = in[ch].data();
                io.outputs[ch] = out[ch].data();
            }
            if (c.entry == kMono) io.outputs[1] = nullptr;
            if (c.entry == kDirect)
                e.engine.processChunks16();
            else
                e.engine.process();
            // In the mono case the second output pointer is null, so that buffer rightly keeps its
            // garbage and is left out of the check.
            const int written = c.entry == kMono ? 1 : channels;
            for (int ch = 0; ch < written; ++ch) {
                for (int k = 0; k < n; ++k) {
                    ASSERT_NE(out[ch][k], kGarbage)
                        << c.name << " n " << n << " channel " << ch << " frame " << k;
                    ASSERT_TRUE(std::isfinite(out[ch][k])) << c.name << " n " << n;
                }
                ASSERT_EQ(out[ch][n], kGarbage)
                    << c.name << " n " << n << " channel " << ch << " wrote past the block";
            }
        }
    }
}

// Hosts may process in place: the same buffer as input and output of a channel.
TEST(AM_AudioManBlock, InPlaceHostBuffersStillGiveTheInputSixteenFramesLater) {
    for (int outputs : {2, 4}) {
        BlockEngine e(outputs);
        e.engine.setParameterValue(e.engine.getParameter("PCore", "ChLay"), 1.0f, false); // discrete
        std::mt19937 rng(11);
        std::vector<std::vector<float>> streamIn(outputs), streamOut(outputs);
        std::int64_t t = 0;
        for (int b = 0; b < 100; ++b) {
            const int n = 1 + static_cast<int>(rng() % 300);
            std::vector<std::vector<float>> buffers(outputs, std::vector<float>(n));
            AM_HostBlock& io = e.engine.getHostBlock();
            io.frames = n;
            for (int c = 0; c < outputs; ++c) {
                for (int k = 0; k < n; ++k)
                    buffers[c][k] = float((t + k) % 1000 + 1) * float(c + 1);
                io.inputs[c] = io.outputs[c] = buffers[c].data();
                // The input has to be saved before process(), because the engine writes its output
                // over the same buffer.
                streamIn[c].insert(streamIn[c].end(), buffers[c].begin(), buffers[c].end());
            }
            e.engine.process();
            for (int c = 0; c < outputs; ++c)
                streamOut[c].insert(streamOut[c].end(), buffers[c].begin(), buffers[c].end());
            t += n;
        }
        // Four outputs: "ChLay" reaches the engine with the parameter manager's first chunk.
        const std::size_t settled = outputs == 2 ? 16 : 1000;
        for (int c = 0; c < outputs; ++c)
            for (std::size_t k = settled; k < streamOut[c].size(); ++k)
                ASSERT_EQ(streamOut[c][k], streamIn[c][k - 16])
                    << outputs << " outputs, channel " << c << " frame " << k;
    }
}

// The first block runs the idle work once; while the timer's thread is inside the idle work, the audio
// thread must skip it rather than wait or run it alongside.
TEST(AM_AudioManBlockThreads, FirstBlockNeverWaitsForTheTimersIdleWork) {
    BlockEngine e;
    e.engine.renderModeChanged(1); // real-time rendering: the first block runs the idle work
    // Shared by the timer thread and the test's own thread, which plays the audio thread, hence
    // the atomics. inside says the timer has entered the idle work, audioDone lets it leave, and
    // gaveUp records that the wait ran out.
    struct Gate {
        std::atomic<bool> inside{false}, audioDone{false}, gaveUp{false};
        std::atomic<int> calls{0};
    } gate;
    e.engine.setIdleCallback(
        [](void* user) {
            auto* g = static_cast<Gate*>(user);
            ++g->calls;
            if (g->inside.exchange(true)) return; // only the timer's first call holds on
            // If the audio thread did wait for the idle work, audioDone would never come and both
            // threads would hang. The 20-second limit turns that into a failed expectation.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!g->audioDone.load() && !g->gaveUp.load())
                if (std::chrono::steady_clock::now() > deadline)
                    g->gaveUp = true;
                else
                    std::this_thread::yield();
        },
        &gate);
    std::thread timer([&] { e.engine.idle(); });
    // Holds the first block back until the timer is really inside the callback; otherwise the
    // block could run first and the test would prove nothing.
    while (!gate.inside.load())
        std::this_thread::yield();
    std::vector<float> l(64, 0.0f);
    e.run(l, l); // the first block
    gate.audioDone = true;
    // Joining before the callback is removed and the gate goes out of scope keeps the timer thread
    // from using either too late. It also makes the call count final.
    timer.join();
    e.engine.setIdleCallback(nullptr, nullptr);
    EXPECT_FALSE(gate.gaveUp.load()) << "the first block waited for the timer's idle work";
    EXPECT_EQ(gate.calls.load(), 1) << "the first block ran the idle work alongside the timer";
}
