#include "params/AM_SimpleAudioObject.h"

#include "foundation/AM_AudioThread.h"

#include "ModuleFakes.h"
#include "support/AssertionText.h"
#include "support/LogCapture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

using ktest::FakeEngine;
using ktest::FakeOwner;
using ktest::TestModule;

namespace {

// What each voice saw, in order: "reset", "gate k a b", "param i".
struct VoiceJournal {
    std::vector<std::string> events;
    int processed = 0;
    int released = 0;
    bool markChunks = false; // "|" after each processed chunk
};

class JournalSimple : public AM_SimpleAudioObject {
public:
    class JournalVoice : public Voice {
    public:
        explicit JournalVoice(VoiceJournal* journal) : journal(journal) {}
        void process(std::int32_t&, std::int32_t&, AM_RunRecord&, AM_ProcessContext&) override {
            ++journal->processed;
            if (journal->markChunks) journal->events.push_back("|");
        }
        void reset() override { journal->events.push_back("reset"); }
        void gate(std::int32_t kind, float a, float b) override {
            journal->events.push_back("gate " + std::to_string(kind) + " " +
                                      std::to_string(static_cast<int>(a)) + " " +
                                      std::to_string(static_cast<int>(b)));
        }
        void parameterChanged(std::int32_t index) override {
            journal->events.push_back("param " + std::to_string(index));
        }
        void release() override { ++journal->released; }
        VoiceJournal* journal;
    };

    // journals outlives the module: the base class releases the voices after this class is gone.
    JournalSimple(AM_AudioObjectOwner* owner, int parameters, std::vector<VoiceJournal>& journals)
        : AM_SimpleAudioObject(owner, "SpRev1: Spring"), journals(journals) {
        numParameters = parameters;
        for (int i = 0; i < parameters; ++i)
            records.push_back(ParameterInfo("P", "Param", AM_ParamKind::kFloat, 0.0f, 1.0f, 0.0f, ""));
        messageMask |= 0x40000u;
        journals.reserve(64);
    }
    void createVoice(void* memory) override {
        journals.emplace_back();
        ++created;
        new (memory) JournalVoice(&journals.back());
    }
    std::int32_t getVoiceSize() override { return sizeof(JournalVoice); }
    std::int32_t getSharedDataSize() override { return 0; }
    const ParameterInfo* getParameterInfo(std::int32_t i) override {
        return i >= 0 && i < numParameters ? &records[i] : nullptr;
    }
    void applyParameterNow(std::int32_t index) override {
        appliedNow.push_back(index);
        if (whileApplying) whileApplying();
    }

    std::vector<ParameterInfo> records;
    std::vector<VoiceJournal>& journals; // reserved: voices keep pointers into it
    std::vector<std::int32_t> appliedNow;
    std::function<void()> whileApplying; // runs on the recording thread, under the module's lock
    int created = 0;
};

// A circuit running `copies` voice copies of one simple module, with the engine's memory.
struct SimpleRig {
    SimpleRig(int copies, int parameters) : circuit(&owner, "VCC: Voices") {
        circuit.setVoices(copies);
        simple = new JournalSimple(&owner, parameters, journals);
        circuit.add(simple);
        engine = std::make_unique<FakeEngine>(circuit);
        engine->assign();
        circuit.updateVoicesAll();
        records.resize(copies);
        for (int k = 0; k < copies; ++k) {
            records[k].module = simple;
            records[k].voiceState = static_cast<char*>(simple->voiceState) + k * simple->voiceStride;
        }
    }
    void runChunk(int copy) {
        std::int32_t start = 0, length = 4;
        simple->process(start, length, records[copy], owner.context);
    }
    void change(std::int32_t index) {
        float value = 0.5f, extra = 0.0f;
        simple->parameterChanged(index, value, extra);
    }
    void gate(std::int32_t voice, std::int32_t kind, float a, float b) {
        simple->receiveGateEvent(voice, kind, a, b, owner.context);
    }

    FakeOwner owner;
    std::vector<VoiceJournal> journals;
    std::unique_ptr<FakeEngine> engine; // the memory outlives the modules
    TestModule circuit;
    JournalSimple* simple = nullptr;
    std::vector<AM_RunRecord> records;
};

} // namespace

TEST(AM_SimpleAudioObject, ConstructorSetsTwoChannelsAndGroupReplication) {
    std::vector<VoiceJournal> journals;
    JournalSimple m(nullptr, 0, journals);
    EXPECT_EQ(m.getNumChannels(), 2);
    EXPECT_NE(m.getMessageMask() & AM_ModuleFlag::kGroupReplicated, 0u);
    EXPECT_EQ(m.getVoiceDataSize(),
              static_cast<std::int32_t>(sizeof(AM_SimpleAudioObject::VoiceHeader)) + m.getVoiceSize());
    EXPECT_EQ(m.voicesBuilt, 0);
}

TEST(AM_SimpleAudioObject, VoicesAreBuiltOncePerVoiceCopyAndReleasedOnDestruction) {
    auto rig = std::make_unique<SimpleRig>(2, 3);
    JournalSimple* simple = rig->simple;
    EXPECT_EQ(simple->voicesBuilt, 2);
    EXPECT_EQ(simple->created, 2);
    simple->updateVoices();
    EXPECT_EQ(simple->created, 2);
    for (int k = 0; k < 2; ++k) {
        auto* voice = AM_SimpleAudioObject::voiceAt(rig->records[k].voiceState);
        EXPECT_EQ(voice->module, simple);
        EXPECT_EQ(voice->context, &rig->owner.context);
        EXPECT_EQ(AM_SimpleAudioObject::headerAt(rig->records[k].voiceState)->pendingGate.load(), -1);
    }
    EXPECT_EQ(rig->journals[0].released, 0);
    std::vector<VoiceJournal> journals;
    std::swap(journals, rig->journals); // keep the journals past the rig
    rig.reset();
    EXPECT_EQ(journals[0].released, 1);
    EXPECT_EQ(journals[1].released, 1);
}

TEST(AM_SimpleAudioObject, ManyChangesOfOneParameterReachEachVoiceOnce) {
    SimpleRig rig(2, 4);
    for (int i = 0; i < 10; ++i)
        rig.change(2);
    rig.change(1);
    rig.change(2);
    for (int k = 0; k < 2; ++k) {
        rig.runChunk(k);
        EXPECT_EQ(rig.simple->journals[k].events, (std::vector<std::string>{"param 2", "param 1"})) << k;
        EXPECT_EQ(rig.simple->journals[k].processed, 1);
    }
    rig.runChunk(0);
    EXPECT_EQ(rig.simple->journals[0].events.size(), 2u); // nothing left over
}

TEST(AM_SimpleAudioObject, PendingWorkArrivesAsResetThenGateThenParameters) {
    SimpleRig rig(2, 4);
    rig.change(3);
    rig.gate(1, AM_GateKind::kGateOn, 0.75f, 60.0f);
    rig.simple->reset();
    rig.gate(1, AM_GateKind::kFadeOut, 0.0f, 0.0f); // replaces the unapplied start
    rig.gate(7, AM_GateKind::kGateOn, 1.0f, 1.0f);  // no such voice copy: ignored
    rig.runChunk(0);
    rig.runChunk(1);
    EXPECT_EQ(rig.simple->journals[0].events, (std::vector<std::string>{"reset", "param 3"}));
    EXPECT_EQ(rig.simple->journals[1].events, (std::vector<std::string>{"reset", "gate 2 0 0", "param 3"}));
    auto* voice = AM_SimpleAudioObject::voiceAt(rig.records[1].voiceState);
    EXPECT_EQ(voice->runRecord, &rig.records[1]);
}

TEST(AM_SimpleAudioObject, ApplyNowParametersAreAppliedOnTheCallersThreadAndStillQueued) {
    SimpleRig rig(1, 3);
    rig.simple->records[1].extraFlags = AM_ParamExtraFlag::kApplyNow;
    rig.change(1);
    rig.change(0);
    EXPECT_EQ(rig.simple->appliedNow, (std::vector<std::int32_t>{1}));
    rig.runChunk(0);
    EXPECT_EQ(rig.simple->journals[0].events, (std::vector<std::string>{"param 1", "param 0"}));
}

TEST(AM_SimpleAudioObject, AFullPendingListIsLoggedAndTheVoiceGetsEveryParameterAfterTheListedOnes) {
    SimpleRig rig(1, 1001);
    for (int i = 0; i < AM_SimpleAudioObject::kPendingCapacity; ++i)
        rig.change(i);
    ktest::LogCapture log;
    {
        AM_AudioThread::Scope audio; // as host automation on the audio thread
        EXPECT_NO_THROW(rig.change(1000));
        EXPECT_NO_THROW(rig.change(5));
    }
    rig.runChunk(0);
    EXPECT_EQ(log.count("Too many parameterchanges between processing"), 1);
    const std::vector<std::string>& events = rig.simple->journals[0].events;
    ASSERT_EQ(events.size(), 1000u + 1001u);
    EXPECT_EQ(events.front(), "param 0"); // the oldest change first
    EXPECT_EQ(events[999], "param 999");
    EXPECT_EQ(events[1000 + 1000], "param 1000"); // the change that did not fit is not lost
    rig.runChunk(0);
    EXPECT_EQ(events.size(), 2001u); // and applied once
    EXPECT_NO_THROW(rig.change(1000));
}

// Changes from a GUI thread against processing on the audio thread. Run under ThreadSanitizer too.
TEST(AM_SimpleAudioObjectThreads, ChangesFromAnotherThreadReachEveryVoiceInOrder) {
    SimpleRig rig(2, 8);
    for (VoiceJournal& j : rig.simple->journals)
        j.markChunks = true;
    constexpr int kRounds = 4000;
    std::atomic<bool> done{false};

    std::thread gui([&] {
        for (int round = 0; round < kRounds; ++round) {
            if (round % 97 == 0) rig.simple->reset();
            if (round % 13 == 0)
                rig.gate(round % 2, AM_GateKind::kGateOn, 1.0f, static_cast<float>(round % 128));
            rig.change(round % 8);
        }
        done.store(true);
    });
    while (!done.load()) {
        rig.runChunk(0);
        rig.runChunk(1);
    }
    gui.join();
    rig.runChunk(0);
    rig.runChunk(1);

    for (int k = 0; k < 2; ++k) {
        const std::vector<std::string>& events = rig.simple->journals[k].events;
        // Each chunk's delivery: at most one reset, then at most one gate, then distinct parameters.
        std::vector<std::string> batch;
        std::set<std::string> seen;
        for (const std::string& e : events) {
            if (e == "|") {
                for (std::size_t n = 0; n < batch.size(); ++n) {
                    if (batch[n] == "reset") {
                        ASSERT_EQ(n, 0u);
                    }
                    if (batch[n].rfind("gate", 0) == 0) {
                        ASSERT_TRUE(n == 0 || (n == 1 && batch[0] == "reset"));
                    }
                }
                std::set<std::string> params;
                for (const std::string& b : batch)
                    if (b.rfind("param", 0) == 0) {
                        ASSERT_TRUE(params.insert(b).second) << b;
                    }
                seen.insert(batch.begin(), batch.end());
                batch.clear();
            } else {
                batch.push_back(e);
            }
        }
        EXPECT_TRUE(batch.empty());
        for (int p = 0; p < 8; ++p)
            EXPECT_EQ(seen.count("param " + std::to_string(p)), 1u) << p;
        EXPECT_EQ(seen.count("reset"), 1u);
        EXPECT_EQ(AM_SimpleAudioObject::headerAt(rig.records[k].voiceState)->pendingCount, 0u);
        EXPECT_EQ(AM_SimpleAudioObject::headerAt(rig.records[k].voiceState)->pendingGate.load(), -1);
    }
}

// A host thread holds the module's lock while the audio thread changes a parameter and renders:
// the audio thread must not wait (it would deadlock here), its own change reaches the voices at
// once, and the host's follows when the host is done.
TEST(AM_SimpleAudioObjectThreads, AudioThreadNeverWaitsForTheLockAndItsChangeStillArrives) {
    SimpleRig rig(2, 4);
    rig.simple->records[1].extraFlags = AM_ParamExtraFlag::kApplyNow;
    std::atomic<bool> hostInside{false}, audioDone{false}, hostGaveUp{false};
    rig.simple->whileApplying = [&] {
        hostInside = true;
        // A waiting audio thread would never finish: give up after a while so the test fails, not hangs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!audioDone.load() && !hostGaveUp.load())
            if (std::chrono::steady_clock::now() > deadline)
                hostGaveUp = true;
            else
                std::this_thread::yield();
    };
    std::thread host([&] { rig.change(1); });
    while (!hostInside.load())
        std::this_thread::yield();
    {
        AM_AudioThread::Scope audio;
        rig.change(3);   // the lock is held by the host: not waited for
        rig.runChunk(0); // nor here
        audioDone = true;
    }
    host.join();
    rig.simple->whileApplying = nullptr;
    ASSERT_FALSE(hostGaveUp.load()) << "the audio thread waited for the host's lock";
    EXPECT_EQ(rig.simple->journals[0].events, (std::vector<std::string>{"param 3"}));
    {
        AM_AudioThread::Scope audio;
        rig.runChunk(0);
        rig.runChunk(1);
    }
    for (int k = 0; k < 2; ++k)
        EXPECT_EQ(rig.simple->journals[k].events, (std::vector<std::string>{"param 3", "param 1"})) << k;
    EXPECT_EQ(rig.simple->droppedChanges(), 0u);
}

// An immediate apply asked for on the audio thread is made by the next change from another thread,
// under the module's lock, before that change's own.
TEST(AM_SimpleAudioObject, AnImmediateApplyFromTheAudioThreadIsMadeByTheNextHostChange) {
    SimpleRig rig(1, 3);
    rig.simple->records[1].extraFlags = AM_ParamExtraFlag::kApplyNow;
    rig.simple->records[2].extraFlags = AM_ParamExtraFlag::kApplyNow;
    {
        AM_AudioThread::Scope audio;
        rig.change(1);
        rig.runChunk(0);
    }
    EXPECT_TRUE(rig.simple->appliedNow.empty());
    rig.change(2);
    EXPECT_EQ(rig.simple->appliedNow, (std::vector<std::int32_t>{1, 2}));
    rig.runChunk(0);
    EXPECT_EQ(rig.simple->journals[0].events, (std::vector<std::string>{"param 1", "param 2"}));
}

// A voice that did not run while more changes were made than the ring holds has lost track of
// which ones: it gets every parameter once, and the voice that kept up only its own changes.
TEST(AM_SimpleAudioObject, AVoiceThatMissedMoreChangesThanTheRingHoldsGetsEveryParameterOnce) {
    SimpleRig rig(2, 5);
    const int total = static_cast<int>(AM_SimpleAudioObject::kRingCapacity) + 10;
    for (int i = 0; i < total; ++i) {
        rig.change(i % 2 == 0 ? 1 : 3);
        if (i % 100 == 0) {
            rig.simple->journals[0].events.clear();
            rig.runChunk(0);
        }
    }
    rig.simple->journals[0].events.clear();
    rig.runChunk(0);
    rig.runChunk(1);
    EXPECT_EQ(rig.simple->journals[0].events, (std::vector<std::string>{"param 3", "param 1"}));
    EXPECT_EQ(rig.simple->journals[1].events,
              (std::vector<std::string>{"param 0", "param 1", "param 2", "param 3", "param 4"}));
    rig.runChunk(1);
    EXPECT_EQ(rig.simple->journals[1].events.size(), 5u);
    rig.change(4);
    rig.runChunk(1);
    EXPECT_EQ(rig.simple->journals[1].events.back(), "param 4");
    EXPECT_EQ(rig.simple->journals[1].events.size(), 6u);
}
