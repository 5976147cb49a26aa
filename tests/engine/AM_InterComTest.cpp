/*
 * Exercises the message ring between engine and editor and the delivery of addressed texts. send()
 * and post() put texts into the ring; the transmit parameter, takeMessages() and poll() take them
 * out in order. deliver() works without the ring: it parses a text and passes it to the addressees
 * that the host can find. Tests with a host that finds nothing run the ring and the parser alone,
 * while those with a whole engine follow a command to its receiver and the answer back into the
 * ring. The threaded tests hold to the rule that an audio thread may post while another thread
 * holds the ring's mutex.
 */
#include "engine/AM_InterCom.h"

#include "EngineRig.h"
#include "foundation/AM_AudioThread.h"
#include "params/AM_ParaMan.h"
#include "support/AudioThreadChecker.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using ktest::TestEngine;

namespace {

// Host whose lookups all fail, so the object under test runs without an engine and delivery ends
// in a logged "addressee not found".
struct NoEngine : AM_InterComHost {
    AM_AudioObject* findModule(const char*) override { return nullptr; }
    AM_PreferencesAudio* getSharedPreferences() override { return nullptr; }
    AM_IParameterProvider* getParameterProvider() override { return nullptr; }
};

std::string next(AM_InterComObject& ic) {
    std::int32_t size = 0;
    const char* text = static_cast<const char*>(ic.getParameterData(AM_InterComObject::kTransmit, &size));
    return text ? std::string(text) : std::string("<none>");
}

} // namespace

TEST(AM_InterCom, FirstMessageGoesToSlotOneAndIsReadBackFromIt) {
    NoEngine host;
    AM_InterComObject ic(nullptr, &host);
    EXPECT_EQ(next(ic), "<none>");
    ic.send("ViewMan", "HELLO", "body text");
    // The index moves on before the slot is written, so the first message lands in slot 1 and not
    // in slot 0. The reader follows the same rule, which is why both indices are 1 at the end.
    EXPECT_EQ(ic.getWriteIndex(), 1);
    EXPECT_STREQ(ic.slotText(1), "\\@ViewMan\\#HELLO\\+body text");
    EXPECT_EQ(*static_cast<float*>(ic.getParameterPointer(AM_InterComObject::kQueued)), 1.0f);
    EXPECT_EQ(next(ic), "\\@ViewMan\\#HELLO\\+body text");
    EXPECT_EQ(ic.getReadIndex(), 1);
    EXPECT_EQ(ic.getQueuedCount(), 0);
}

TEST(AM_InterCom, RingKeepsAtMostSixtyThreeMessagesAndWarns) {
    ktest::LogCapture log;
    NoEngine host;
    AM_InterComObject ic(nullptr, &host);
    // Messages "0" to "62" fill the ring; the 64th, "63", is refused, counted as dropped and
    // logged once.
    for (int i = 0; i < 64; ++i)
        ic.send("ViewMan", "N", std::to_string(i).c_str());
    EXPECT_EQ(ic.getQueuedCount(), 63);
    EXPECT_EQ(log.count("Too many messages queued"), 1);
    EXPECT_EQ(ic.getDroppedCount(), 1u);
    // The 63 that wait are intact and in order; the refused one overwrote nothing.
    for (int i = 0; i < 63; ++i)
        EXPECT_EQ(next(ic), "\\@ViewMan\\#N\\+" + std::to_string(i));
    EXPECT_EQ(next(ic), "<none>");
    // The ring goes on after wrapping round.
    for (int i = 0; i < 10; ++i)
        ic.send("ViewMan", "M", std::to_string(i).c_str());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(next(ic), "\\@ViewMan\\#M\\+" + std::to_string(i));
}

TEST(AM_InterCom, LongTextsAreCutInsideTheSlotAtACharacterBoundary) {
    NoEngine host;
    AM_InterComObject ic(nullptr, &host);
    ic.send("ViewMan", "S", std::string(600, 'a').c_str());
    // 511 bytes of text leave room for the terminator in a slot of 512.
    EXPECT_EQ(std::strlen(ic.slotText(1)), 511u);
    std::string wide;
    for (int i = 0; i < 300; ++i)
        wide += "\xC3\xA9"; // é
    // The markers, name and subject take 14 bytes, which leaves 497 for the body. Each character
    // here has two bytes, so a plain cut at 511 would split the last one; at most 248 whole
    // characters fit, 510 bytes in all.
    ic.send("ViewMan", "S", wide.c_str());
    const std::string cut = ic.slotText(2);
    EXPECT_LE(cut.size(), 511u);
    EXPECT_EQ((cut.size() - std::strlen("\\@ViewMan\\#S\\+")) % 2, 0u); // whole characters only
}

TEST(AM_InterComThreads, TheAudioThreadPostsWithoutALockWhileTheEditorReadsAndOrderIsKept) {
    NoEngine host;
    AM_InterComObject ic(nullptr, &host);
    ic.send("ViewMan", "METER", "0");
    bool queued = false;
    int tries = -1;
    {
        // The editor is in the ring: the audio thread neither waits nor drops.
        std::lock_guard<std::mutex> editor(AM_InterComObject::ringMutex());
        // The thread is joined while this scope still holds the mutex, so a post() that waited for
        // the lock would hang the test here. The join also makes the plain variables queued and
        // tries readable afterwards.
        std::thread audio([&] {
            ktest::AudioThreadChecker check;
            queued = ic.post("ViewMan", "METER", "1") && ic.post("ViewMan", "METER", "2");
            check.finish();
            tries = check.tryCount();
        });
        audio.join();
    }
    EXPECT_TRUE(queued);
    // Not even a try_lock is allowed: post() has to get by without touching the mutex at all.
    EXPECT_EQ(tries, 0);
    EXPECT_EQ(ic.getDroppedCount(), 0u);
    ic.send("ViewMan", "METER", "3");
    // The two posts made while the mutex was held count as queued and keep their place: after "0"
    // from the first send() and before "3" from the last.
    EXPECT_EQ(ic.getQueuedCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(next(ic), "\\@ViewMan\\#METER\\+" + std::to_string(i));
    EXPECT_EQ(next(ic), "<none>");
}

// Each sender puts its own number in the subject and a running counter in the body, so the reader
// can check the order per sender while the four streams mix freely.
TEST(AM_InterComThreads, SendersOnFourThreadsAndAPollingEditorLoseNothingAndKeepEachSendersOrder) {
    NoEngine host;
    AM_InterComObject ic(nullptr, &host);
    constexpr int kSenders = 4, kEach = 2000;
    std::atomic<int> running{kSenders};
    std::vector<std::thread> senders;
    for (int s = 0; s < kSenders; ++s)
        senders.emplace_back([&, s] {
            AM_AudioThread::Scope audio; // audio threads and workers alike
            // The counter advances only when post() accepts the message. A refused one is tried
            // again with the same number, so a full ring delays a sender but leaves no gap in its
            // sequence.
            for (int i = 0; i < kEach;)
                if (ic.post("ViewMan", std::to_string(s).c_str(), std::to_string(i).c_str())) ++i;
            running.fetch_sub(1);
        });
    std::vector<int> nextOf(kSenders, 0);
    int wrong = 0, total = 0;
    char texts[AM_InterComObject::kMaxQueued][AM_InterComObject::kSlotSize];
    // The running count is read before the queue count. A sender signs off after its last post, so
    // an empty queue seen after the count reached zero means that nothing more is to come.
    while (running.load() > 0 || ic.getQueuedCount() > 0) {
        const std::int32_t n = ic.takeMessages(texts, AM_InterComObject::kMaxQueued);
        for (std::int32_t k = 0; k < n; ++k) {
            int sender = -1, value = -1;
            // The sender's range is tested before it is used as an index, and the expected number
            // advances only when the text was parsed and the sender is valid.
            if (std::sscanf(texts[k], "\\@ViewMan\\#%d\\+%d", &sender, &value) != 2 || sender < 0 ||
                sender >= kSenders || value != nextOf[static_cast<std::size_t>(sender)]++)
                ++wrong;
            ++total;
        }
    }
    for (auto& t : senders)
        t.join();
    total += ic.takeMessages(texts, AM_InterComObject::kMaxQueued);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(total, kSenders * kEach);
    EXPECT_EQ(ic.getQueuedCount(), 0);
}

// The host finds no addressee, so every name that the parser isolates is reported in the log, and
// the log shows how the text was split.
TEST(AM_InterCom, ParsesFieldsWithinTheirLimits) {
    struct Recorder : AM_InterComHost {
        AM_AudioObject* findModule(const char*) override { return nullptr; }
        AM_PreferencesAudio* getSharedPreferences() override { return nullptr; }
        AM_IParameterProvider* getParameterProvider() override { return nullptr; }
    } host;
    ktest::LogCapture log;
    AM_InterComObject ic(nullptr, &host);
    struct Case {
        std::string text;
        std::vector<std::string> notFound; // addressees reported, in order
    };
    const std::string longName(40, 'n');
    // A text without markers names nobody. A name is cut to 31 characters, the ninth addressee of
    // a list is ignored, and a backslash that starts no marker stays part of the name.
    const Case cases[] = {
        {"no markers at all", {}},
        {"\\@One,Two\\#S\\+B", {"One", "Two"}},
        {"\\@" + longName + "\\#S", {std::string(31, 'n')}},
        {"\\@a1,a2,a3,a4,a5,a6,a7,a8,a9\\#S", {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8"}},
        {"\\@x\\y\\#S", {"x\\y"}},
    };
    for (const Case& c : cases) {
        log.clear();
        ic.deliver(c.text.c_str());
        for (const std::string& name : c.notFound)
            EXPECT_TRUE(log.contains("addressee not found for name: \"" + name + "\""))
                << c.text << " / " << name;
        EXPECT_EQ(log.count("addressee not found"), static_cast<int>(c.notFound.size())) << c.text;
    }
    EXPECT_FALSE(log.contains("\"a9\""));
}

TEST(AM_InterCom, DeliversByClassNameModuleNameAndPreferences) {
    TestEngine engine;
    ktest::NamedModule* module = nullptr;
    // The callback stores the module in a variable of the test, so the commands the module records
    // can be examined after delivery. It is set before engage() so that the module is part of the
    // engine.
    engine.build = [&](TestEngine& e) {
        module = new ktest::NamedModule(&e, "Tgt: Target");
        e.addModule(module);
    };
    engine.setPluginId(0x49436f6d);
    engine.engage();
    // The audio preferences outlive an engine; another test may have left this one off.
    engine.setPreference("BaseLatencyBuffer16", "YES");
    ktest::LogCapture log;
    AM_InterComObject* ic = engine.getInterCom();
    // The engine root by class, a module by name (the subject and body with a kept escape).
    ic->deliver("\\@AudioMan,Tgt\\#COM_REQUEST_AUDIO_PREF\\+BaseLatencyBuffer16");
    ASSERT_EQ(module->commands.size(), 1u);
    EXPECT_EQ(module->commands[0], "COM_REQUEST_AUDIO_PREF|BaseLatencyBuffer16");
    EXPECT_EQ(next(*ic), "\\@ViewMan\\#COM_AUDIO_PREF_STATE_REPORT\\+BaseLatencyBuffer16:YES");
    // Modules as a class: every audio object with bit 0x2 hears message 8.
    ic->deliver("\\@AudioObject\\#PING\\+a\\,b");
    ASSERT_EQ(module->commands.size(), 2u);
    EXPECT_EQ(module->commands[1], "PING|a\\,b");
    // The parameter manager answers its lock command by name.
    const std::int32_t id = engine.getParameter("iCom", "MSGqd");
    ic->deliver(("\\@PCore\\#lock Parameter\\+" + std::to_string(id)).c_str());
    EXPECT_TRUE(engine.getParameterInfo(id, false)->flags & AM_ParamFlag::kLocked);
    // The preferences by name.
    ic->deliver("\\@Preferences\\#SOMETHING_ELSE\\+x");
    EXPECT_TRUE(log.contains("AM_PreferencesAudio::receiveCom"));
    EXPECT_FALSE(log.contains("addressee not found"));
    // The subject is known only while a delivery runs; afterwards the pointer must be null again
    // and not refer to a text that has gone.
    EXPECT_EQ(ic->getLastSubject(), nullptr);
}

TEST(AM_InterCom, EditorPollThroughTheParametersDeliversAfterReleasingTheRing) {
    TestEngine engine;
    engine.setPluginId(0x49436f6d);
    engine.engage();
    engine.setPreference("BaseLatencyBuffer16", "YES");
    const std::int32_t queuedId = engine.getParameter("iCom", "MSGqd");
    const std::int32_t transmitId = engine.getParameter("iCom", "iMSGt");
    const std::int32_t messageId = engine.getParameter("iCom", "iMSG");
    ASSERT_GE(queuedId, 0);
    ASSERT_GE(transmitId, 0);
    ASSERT_GE(messageId, 0);
    engine.messageToInterCom("ViewMan", "FIRST", "1");
    engine.messageToInterCom("ViewMan", "SECOND", "2");
    EXPECT_EQ(engine.getParameterValue(queuedId, false), 2.0f);
    // Reading the transmit parameter consumes "FIRST", so the poll below finds only "SECOND".
    EXPECT_STREQ(static_cast<const char*>(engine.getParameterValueComplex(transmitId, false)),
                 "\\@ViewMan\\#FIRST\\+1");

    // A handler that answers through "iMSG" while the poll runs: the engine replies at once.
    std::vector<std::string> delivered;
    // The handler causes a new message to be queued from within the poll, so poll() must have left
    // the ring before it calls the handler. The answer is not handed out by the same poll: it
    // returns 1, and the answer is still waiting afterwards.
    const int n = engine.getInterCom()->poll([&](const char* text) {
        delivered.emplace_back(text);
        const std::string ask = "\\@AudioMan\\#COM_REQUEST_AUDIO_PREF\\+BaseLatencyBuffer16";
        engine.setParameterValueComplex(messageId, ask.c_str(), static_cast<std::int32_t>(ask.size() + 1));
    });
    EXPECT_EQ(n, 1);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], "\\@ViewMan\\#SECOND\\+2");
    EXPECT_EQ(engine.getParameterValue(queuedId, false), 1.0f);
    EXPECT_EQ(next(*engine.getInterCom()),
              "\\@ViewMan\\#COM_AUDIO_PREF_STATE_REPORT\\+BaseLatencyBuffer16:YES");
}

TEST(AM_InterCom, ParameterRecordsAndDeliveryOfUnterminatedText) {
    NoEngine host;
    ktest::LogCapture log;
    AM_InterComObject ic(nullptr, &host);
    ASSERT_NE(ic.getParameterInfo(0), nullptr);
    EXPECT_STREQ(ic.getParameterInfo(0)->shortName, "iMSG");
    EXPECT_EQ(ic.getParameterInfo(0)->type, AM_ParamKind::kComplexText);
    // The largest text length without its terminator, the same 511 bytes that a slot holds.
    EXPECT_EQ(ic.getParameterInfo(0)->maxValue, 511.0f);
    EXPECT_EQ(ic.getParameterInfo(0)->flags, 0x8001180u);
    EXPECT_STREQ(ic.getParameterInfo(1)->shortName, "iMSGt");
    EXPECT_EQ(ic.getParameterInfo(2)->kind(), AM_ParamKind::kMeter);
    EXPECT_EQ(ic.getParameterInfo(2)->maxValue, 64.0f);
    EXPECT_EQ(ic.getParameterInfo(3), nullptr);
    // Both bits, 0x100 and 0x8, must be set; the mask may hold others as well.
    EXPECT_EQ(ic.getMessageMask() & 0x108u, 0x108u);
    // 700 bytes without a terminator: only the first 512 are read.
    std::string text = "\\@Nobody\\#S\\+" + std::string(700, 'x');
    std::int32_t index = 0;
    // The length passed in exceeds the limit, so the text is cut. The addressee stands at the
    // front and survives the cut, which is why its name can still be reported in full.
    ic.setParameterComplex(index, text.data(), static_cast<std::int32_t>(text.size()));
    EXPECT_TRUE(log.contains("addressee not found for name: \"Nobody\""));
}
