/*
 * Drives a test engine with text commands and framework messages and checks what comes back:
 * preference values, the smoothing mode, host callbacks, queued replies and log lines. The fixture
 * prepares an engaged engine, command() delivers a framed string to its InterCom, and next() reads
 * the transmit side. Preference changes show in the engine's state at once, while the latency
 * callback waits for a tick. Two tests outside the fixture build their own engine, because one
 * needs prepared folders and the other an engine that is not yet engaged.
 */
#include "engineroot/AM_AudioMan.h"

#include "engine/AM_CircuitContext.h"
#include "engine/EngineRig.h"
#include "foundation/AM_AudioPrefEnums.h"
#include "sdk/win32/KnownFolders.h"
#include "sdk/win32/ModulePath.h"
#include "sdk/win32/SettingsStore.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using ktest::TestEngine;

namespace {

constexpr std::int32_t kMessagesId = 0x4D736773; // "Msgs"

class EngineMessages : public testing::Test {
protected:
    void SetUp() override {
        engine.setPluginId(kMessagesId);
        engine.engage();
        engine.listen();
        engine.setPreference("BaseLatencyBuffer16", "YES");
        engine.setPreference("SmoothMidiCtrls", "LIGHT");
        // Setting the preferences can leave a host callback pending. One tick delivers it and the
        // clear drops it, so that tests counting callbacks start from an empty list.
        TestEngine::ticks(1);
        engine.callbacks.clear();
    }
    // Frames a command as \@AudioMan\#subject\+body, with single backslashes that the source has
    // to double. The tests check the effect right after the call, without a tick in between.
    void command(const std::string& subject, const std::string& body) {
        engine.getInterCom()->deliver(("\\@AudioMan\\#" + subject + "\\+" + body).c_str());
    }
    std::string next() {
        const char* t = static_cast<const char*>(
            engine.getInterCom()->getParameterData(AM_InterComObject::kTransmit, nullptr));
        return t ? t : "<none>";
    }
    TestEngine engine;
};

} // namespace

TEST_F(EngineMessages, SetAudioPrefChangesTheReportedLatencyAtTheNextHook) {
    EXPECT_EQ(engine.getPluginInfo().latency, 16);
    command("COM_SET_AUDIO_PREF", "BaseLatencyBuffer16:NO");
    EXPECT_EQ(engine.getAudioPreference(1), 0);
    EXPECT_EQ(engine.getPluginInfo().latency, 0);
    // getPluginInfo() already says 0 here, but the host is told later: the callback (3, 0) comes
    // with the next tick, and just once.
    EXPECT_TRUE(engine.callbacks.empty());
    TestEngine::ticks(1);
    ASSERT_EQ(engine.callbacks.size(), 1u);
    EXPECT_EQ(engine.callbacks[0], std::make_pair(3, 0));
    command("COM_SET_AUDIO_PREF", "BaseLatencyBuffer16:YES");
    EXPECT_EQ(engine.getPluginInfo().latency, 16);
    EXPECT_STREQ(engine.findAudioPreference("BaseLatencyBuffer16")->getName(), "YES");
}

TEST_F(EngineMessages, SetAudioPrefAppliesTheSmoothingModeAndRefusesWhatMatchesNothing) {
    ktest::LogCapture log;
    command("COM_SET_AUDIO_PREF", "SmoothMidiCtrls:SMOOTH");
    EXPECT_EQ(engine.getCircuitContext()->smoothingMode, 2);
    command("COM_SET_AUDIO_PREF", "SmoothMidiCtrls:OFF");
    EXPECT_EQ(engine.getCircuitContext()->smoothingMode, 0);
    // Everything after the first colon is the value.
    command("COM_SET_AUDIO_PREF", "SmoothMidiCtrls:LIGHT:extra");
    EXPECT_TRUE(log.contains("didn't find matching preference value for \"LIGHT:extra\""));
    EXPECT_TRUE(log.contains("didn't find matching preference for \"SmoothMidiCtrls\""));
    // A refused value leaves the mode as it was, here 0 from OFF; the text is not accepted merely
    // because it begins with LIGHT.
    EXPECT_EQ(engine.getCircuitContext()->smoothingMode, 0);
    command("COM_SET_AUDIO_PREF", "NoSuchPref:YES");
    EXPECT_TRUE(log.contains("didn't find matching preference for \"NoSuchPref\""));
    command("COM_SET_AUDIO_PREF", "no delimiter");
    EXPECT_TRUE(log.contains("error: AM_PreferencesAudio::decodeIntercomMessage no delimiter ':' found"));
    // Over-long names and values are cut, never overrun.
    command("COM_SET_AUDIO_PREF", std::string(200, 'k') + ":" + std::string(300, 'v'));
    EXPECT_TRUE(log.contains("didn't find matching preference for \"" + std::string(31, 'k')));
    EXPECT_EQ(engine.getInterCom()->getQueuedCount(), 0);
}

TEST_F(EngineMessages, RequestAudioPrefReportsToTheEditorOrLogs) {
    ktest::LogCapture log;
    command("COM_REQUEST_AUDIO_PREF", "SmoothMidiCtrls");
    // The report's body has the same name:value form that COM_SET_AUDIO_PREF takes.
    EXPECT_EQ(next(), "\\@ViewMan\\#COM_AUDIO_PREF_STATE_REPORT\\+SmoothMidiCtrls:LIGHT");
    command("COM_REQUEST_AUDIO_PREF", "Unknown");
    EXPECT_EQ(next(), "<none>");
    EXPECT_TRUE(
        log.contains("AM_AudioMan received INTERCOM_MESSAGE_REQUEST_AUDIO_PREF but didn't find matching "
                     "preference for message: Unknown"));
}

TEST_F(EngineMessages, FrameworkMessagesOfTheRoot) {
    struct Sender : AM_Object {
        void receiveMessage(AM_Object* s, std::int32_t kind, std::int32_t index, void* d) override {
            got.push_back({kind, index});
            from = s;
            AM_Object::receiveMessage(s, kind, index, d);
        }
        std::vector<std::pair<std::int32_t, std::int32_t>> got;
        AM_Object* from = nullptr;
    } sender;
    engine.receiveMessage(&sender, AM_Object::kMsgReplyAsked, 25, nullptr);
    ASSERT_EQ(sender.got.size(), 1u);
    // The answer swaps the two numbers: the request's index 25 comes back as the kind, and
    // kMsgReplyAsked as the index.
    EXPECT_EQ(sender.got[0], std::make_pair(25, AM_Object::kMsgReplyAsked));
    EXPECT_EQ(sender.from, &engine);

    engine.receiveMessage(&sender, 191, 0, nullptr);
    // Unlike the latency change, this callback needs no tick.
    ASSERT_EQ(engine.callbacks.size(), 1u);
    EXPECT_EQ(engine.callbacks[0], std::make_pair(8, 0));

    AM_CircuitContext& c = *engine.getCircuitContext();
    c.songPosition = 12.5;
    c.swingPosition = 3.0;
    c.swingTrigger = 0;
    engine.receiveMessage(&sender, 82, 0, nullptr);
    EXPECT_EQ(c.swingOrigin, 0.0); // trigger off: nothing moves
    c.swingTrigger = 1;
    // With the trigger on, message 82 copies songPosition (12.5) to swingOrigin and puts
    // swingPosition back from 3.0 to 0.
    engine.receiveMessage(&sender, 82, 0, nullptr);
    EXPECT_EQ(c.swingOrigin, 12.5);
    EXPECT_EQ(c.swingPosition, 0.0);
}

TEST_F(EngineMessages, GuiCommandsAreBroadcastToTheModules) {
    struct Listener : ktest::TestModule {
        using TestModule::TestModule;
        void receiveMessage(AM_Object* s, std::int32_t kind, std::int32_t index, void* d) override {
            if (kind == 90) ++presetChanges;
            // The payload is read as a C string and copied, so the later check does not depend on
            // the sender's buffer.
            if (kind == 197) initState = static_cast<const char*>(d);
            TestModule::receiveMessage(s, kind, index, d);
        }
        int presetChanges = 0;
        std::string initState;
    };
    Listener listener(&engine, "Lis: Listener");
    // Joins the listener to the engine's host so that broadcasts reach it. The nullptr call at the
    // end undoes this while both objects still exist.
    listener.setHost(engine.getOwnHost());
    command("PRESET_CHANGED_VIA_GUI", "");
    command("SET_PLUGIN_INIT_STATE", "state text");
    command("SOMETHING_UNKNOWN", "ignored");
    EXPECT_EQ(listener.presetChanges, 1);
    EXPECT_EQ(listener.initState, "state text");
    listener.setHost(nullptr);
}

TEST(AM_AudioManMessages, ViewInitializedOpensTheRelocationOnlyWithoutDataFolders) {
    ktest::TempDir dir;
    win32::MemorySettingsStore store;
    // The store, the folders root and the module path are set globally, so they are in place
    // before the engine is built and reset after it is gone. The store is a local object, and its
    // address must not stay registered beyond this test.
    win32::setSettingsStore(&store);
    win32::setPublicFoldersRoot(dir / "public");
    ktest::writeFile(dir / "plug" / "Korvane.so", "not really a library");
    win32::setModulePathOverride(dir / "plug" / "Korvane.so");
    {
        TestEngine engine;
        engine.engage();
        ktest::ScriptedDialogs dialogs; // declines
        engine.getInterCom()->deliver("\\@AudioMan\\#COM_VIEW_INITIALIZED\\+");
        EXPECT_EQ(dialogs.boxes.size(), 1u);

        // Creating this folder beside the module is the only change between the two deliveries to
        // the same engine, so the message has to look at the disk when it arrives.
        std::filesystem::create_directories(dir / "plug" / "EngineTestComponent.data" / "Data");
        ktest::ScriptedDialogs quiet;
        engine.getInterCom()->deliver("\\@AudioMan\\#COM_VIEW_INITIALIZED\\+");
        EXPECT_TRUE(quiet.boxes.empty());
        EXPECT_TRUE(quiet.pickers.empty());
    }
    win32::setModulePathOverride(std::nullopt);
    win32::setPublicFoldersRoot(std::nullopt);
    win32::setSettingsStore(nullptr);
}

TEST(AM_AudioManMessages, MessageToInterComBeforeEngageLogs) {
    ktest::LogCapture log;
    TestEngine engine;
    // engage() has not run, so there is no InterCom yet; the call must log and return.
    engine.messageToInterCom("ViewMan", "S", "B");
    EXPECT_TRUE(log.contains("AM_AudioMan::messageToInterCom can't send InterCom is NULL"));
}
