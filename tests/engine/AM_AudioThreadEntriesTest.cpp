// Every way a host reaches the engine on its audio thread, run under the audio-thread checker:
// blocks with many events, host parameter events and "Active" switches delivered between blocks,
// a reset and a preset fade. None may allocate, wait for one of our locks or write a file, and
// what they log reaches the log afterwards.
#include "engineroot/AM_AudioMan.h"

#include "CircuitRig.h"
#include "EngineRig.h"
#include "engine/AM_CircuitContext.h"
#include "engine/AM_MainLoopCircuit.h"
#include "params/AM_ParaMan.h"
#include "params/AM_SimpleAudioObject.h"
#include "support/AudioThreadChecker.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using ktest::TestEngine;

namespace {

constexpr std::int32_t kEntriesId = 0x456E7431; // "Ent1"

// An effect whose "Active" switch the echo follows.
class LeadingEffect : public ktest::SignalModule {
public:
    LeadingEffect(AM_AudioObjectOwner* owner, AM_AudioObject* follower_)
        : SignalModule(owner, "Fx: Effect", 2, 0.0f, AM_ModuleFlag::kBypassable), follower(follower_) {}
    std::int32_t getLinkedModules(std::vector<AM_AudioObject*>& out) override {
        out.assign(1, follower);
        return 1;
    }
    AM_AudioObject* follower;
};

// A simple module whose only parameter tells it of every change.
class CountingSimple : public AM_SimpleAudioObject {
public:
    class CountingVoice : public Voice {
    public:
        void process(std::int32_t&, std::int32_t&, AM_RunRecord&, AM_ProcessContext&) override {}
        void parameterChanged(std::int32_t) override { ++changes; }
        int changes = 0;
    };
    explicit CountingSimple(AM_AudioObjectOwner* owner) : AM_SimpleAudioObject(owner, "Sim: Simple") {
        numParameters = 1;
        numChannels = 2;
        record = ParameterInfo("Amt", "Amount", AM_ParamKind::kFloat, 0.0f, 1.0f, 0.0f, "");
        record.flags = AM_ParamFlag::kNotify;
    }
    void createVoice(void* memory) override { new (memory) CountingVoice(); }
    std::int32_t getVoiceSize() override { return sizeof(CountingVoice); }
    std::int32_t getSharedDataSize() override { return 16; }
    const ParameterInfo* getParameterInfo(std::int32_t i) override { return i == 0 ? &record : nullptr; }
    void* getParameterPointer(std::int32_t i) override { return i == 0 ? sharedState : nullptr; }
    int changes() { return static_cast<CountingVoice*>(voiceAt(getVoiceState(0)))->changes; }
    ParameterInfo record;
};

struct EntriesEngine {
    EntriesEngine() {
        engine.build = [this](TestEngine& e) {
            echo = new ktest::SignalModule(&e, "Ech: Echo", 2, 0.0f, AM_ModuleFlag::kBypassable);
            effect = new LeadingEffect(&e, echo);
            e.addModule(effect);
            e.addModule(echo);
            simple = new CountingSimple(&e);
            e.addModule(simple);
        };
        engine.setPluginId(kEntriesId);
        engine.engage();
        engine.setPreference("BaseLatencyBuffer16", "YES");
        AM_CircuitContext& c = *engine.getCircuitContext();
        c.sampleRate = 48000.0f;
        c.inverseSampleRate = 1.0f / 48000.0f;
        c.sampleRateDouble = 48000.0;
        c.secondsPerFrame = 1.0 / 48000.0;
        engine.getMainLoopCircuit()->setFullLevelOverride(true);
        in.assign(512, 0.25f);
        outL.assign(512, 0.0f);
        outR.assign(512, 0.0f);
        AM_HostBlock& io = engine.getHostBlock();
        io.frames = 512;
        io.inputs[0] = in.data();
        io.inputs[1] = in.data();
        io.outputs[0] = outL.data();
        io.outputs[1] = outR.data();
        engine.process(); // first-block work
    }
    TestEngine engine;
    ktest::SignalModule* echo = nullptr;
    LeadingEffect* effect = nullptr;
    CountingSimple* simple = nullptr;
    std::vector<float> in, outL, outR;
};

} // namespace

TEST(AM_AudioThreadEntries, HostParameterAndActiveEventsBetweenBlocksNeitherWaitNorAllocate) {
    EntriesEngine e;
    ktest::LogCapture log;
    const std::int32_t amount = e.engine.getParameter("Sim", "Amt");
    const std::int32_t activeFx = e.engine.getParameter("main", "Fx");
    ASSERT_GE(amount, 0);
    ASSERT_GE(activeFx, 0);
    auto* main = e.engine.getMainLoopCircuit();
    const std::int32_t changesBefore = e.simple->changes();
    {
        ktest::AudioThreadChecker check;
        e.engine.receiveMidiEvent(AM_MidiEventType::kParameter, amount, 0.5f, 0.0f, 0);
        e.engine.receiveMidiEvent(AM_MidiEventType::kParameter, activeFx, 0.0f, 0.0f, 0);
        const std::uint8_t noteOn[3] = {0x90, 64, 90};
        e.engine.receiveMidiBytes(noteOn, 3, 3);
        for (int block = 0; block < 4; ++block)
            e.engine.process();
        check.finish();
    }
    // The switch reached the writer side at once and the run records by the next chunk; the
    // follower went with it. The simple module heard of its parameter.
    EXPECT_EQ(main->isActive(e.effect->moduleIndex), 0);
    EXPECT_EQ(main->isActive(e.echo->moduleIndex), 0);
    const std::int32_t fxRecord = main->findRecordByShortName("Fx");
    const std::int32_t echoRecord = main->findRecordByShortName("Ech");
    EXPECT_EQ(main->getRunRecord(fxRecord)->flags & 1, 0);
    EXPECT_EQ(main->getRunRecord(echoRecord)->flags & 1, 0);
    EXPECT_GT(e.simple->changes(), changesBefore);
    EXPECT_FLOAT_EQ(e.engine.getParameterValue(amount, false), 0.5f);

    // And back on from a host thread, the editor's way.
    e.engine.setParameterValue(activeFx, 1.0f, false);
    e.engine.process();
    EXPECT_EQ(main->getRunRecord(fxRecord)->flags & 1, 1);
    EXPECT_EQ(main->getRunRecord(echoRecord)->flags & 1, 1);
}

TEST(AM_AudioThreadEntries, ABlockWithTwoHundredEventsLogsOnlyIntoTheRing) {
    EntriesEngine e;
    ktest::LogCapture log;
    {
        ktest::AudioThreadChecker check;
        // Delivered on the audio thread, as hosts do: 200 events, a duplicate pair, >16 note-ons.
        for (int i = 0; i < 196; ++i)
            e.engine.receiveMidiEvent(AM_MidiEventType::kNote, i % 16, float(20 + i % 100), 100.0f, i * 2);
        e.engine.receiveMidiEvent(AM_MidiEventType::kNote, 0, 10.0f, 100.0f, 400);
        e.engine.receiveMidiEvent(AM_MidiEventType::kNote, 0, 10.0f, 100.0f, 401);
        e.engine.receiveMidiEvent(AM_MidiEventType::kNote, 0, 10.0f, 0.0f, 402);
        e.engine.receiveMidiEvent(AM_MidiEventType::kNote, 0, 10.0f, 0.0f, 403);
        e.engine.process();
        check.finish();
    }
    EXPECT_TRUE(log.contains("Removing 1 duplicate NoteOn/Offs"));
    EXPECT_TRUE(log.contains("totalNoteOns 197 - totalNoteOffs 1"));
}

TEST(AM_AudioThreadEntries, AResetAndAPresetFadeNeitherWaitNorAllocate) {
    EntriesEngine e;
    ktest::LogCapture log;
    e.engine.getPresetFade().endLoad(); // a state was applied on another thread
    {
        ktest::AudioThreadChecker check;
        e.engine.reset();
        for (int block = 0; block < 12; ++block)
            e.engine.process(); // out, reset, settle, in
        check.finish();
    }
    EXPECT_EQ(e.engine.getPresetFade().stage(), presetFade_FadeIn);
    // The log writes a repeated line once and holds the repeats as a count until another line.
    EXPECT_GE(log.count("AM_AudioMan::reset()"), 1);
}

TEST(AM_AudioThreadEntriesThreads, ActiveSwitchesOfTheAudioThreadAndAnEditorThreadEndInTheLastOne) {
    EntriesEngine e;
    const std::int32_t activeFx = e.engine.getParameter("main", "Fx");
    auto* main = e.engine.getMainLoopCircuit();
    std::thread editor([&] {
        for (int i = 0; i < 200; ++i)
            e.engine.setParameterValue(activeFx, static_cast<float>(i % 2), false);
    });
    for (int i = 0; i < 200; ++i) {
        e.engine.receiveMidiEvent(AM_MidiEventType::kParameter, activeFx, static_cast<float>((i + 1) % 2),
                                  0.0f, 0);
        e.engine.process();
    }
    editor.join();
    e.engine.setParameterValue(activeFx, 0.0f, false);
    for (int block = 0; block < 40; ++block)
        e.engine.process();
    const std::int32_t fxRecord = main->findRecordByShortName("Fx");
    EXPECT_EQ(main->getRunRecord(fxRecord)->flags & 1, 0);
    EXPECT_FALSE(main->getRunRecord(fxRecord)->crossfading);
    EXPECT_EQ(main->isActive(e.effect->moduleIndex), 0);
}

TEST(AM_AudioThreadEntries, TheIdleTimerWritesWhatTheAudioThreadLogged) {
    ktest::LogCapture log;
    const auto file = log.desktop() / "Korvane.data.log";
    ktest::writeFile(file, "");
    EntriesEngine e;
    AM_printMessage("before the block"); // opens the file, off the audio thread
    e.engine.reset();                    // an audio-thread entry: its line waits in the ring
    EXPECT_EQ(ktest::readFile(file).find("AM_AudioMan::reset()"), std::string::npos);
    TestEngine::ticks(1);
    const std::string text = ktest::readFile(file);
    EXPECT_NE(text.find("before the block\n"), std::string::npos) << text;
    EXPECT_NE(text.find("AM_AudioMan::reset()\n"), std::string::npos) << text;
}

// Parameter changes from an editor thread and from the audio thread reach a simple module's voices
// while the blocks render, and no chunk tries a lock for them: not the module's pending changes.
TEST(AM_AudioThreadEntries, SimpleModulesTakeChangesFromEveryThreadWithoutTryingALock) {
    EntriesEngine e;
    const std::int32_t amount = e.engine.getParameter("Sim", "Amt");
    ASSERT_GE(amount, 0);
    std::vector<std::string> tries;
    int before = 0, afterEditor = 0;
    before = e.simple->changes();
    std::thread editor([&] { e.engine.setParameterValue(amount, 0.75f, false); });
    editor.join();
    {
        ktest::AudioThreadChecker check;
        e.engine.process();
        afterEditor = e.simple->changes();
        e.engine.receiveMidiEvent(AM_MidiEventType::kParameter, amount, 0.25f, 0.0f, 0);
        for (int block = 0; block < 3; ++block)
            e.engine.process();
        check.finish();
        tries = check.tries();
    }
    for (const std::string& tried : tries)
        EXPECT_EQ(tried.rfind("AM_SimpleAudioObject", 0), std::string::npos) << "tried " << tried;
    EXPECT_GT(afterEditor, before);
    EXPECT_GT(e.simple->changes(), afterEditor);
    EXPECT_FLOAT_EQ(e.engine.getParameterValue(amount, false), 0.25f);
}
