// setParam from host and editor threads while the audio thread runs processChunk. Built into
// its own executable under the "tsan" label (run it in a -DKORVANE_TSAN=ON build) and also part
// of the normal suite.
#include "params/AM_ParaMan.h"

#include "../params/ParaManHarness.h"
#include "foundation/AM_AudioThread.h"

#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>

using ktest::floatParam;
using ktest::intParam;
using ktest::ParaManRig;
using ktest::TestModule;

namespace {

// parameterChanged holds the setting thread inside the table until released.
class GateModule : public TestModule {
public:
    GateModule()
        : TestModule(nullptr, "Gate: Gate",
                     {floatParam("Slow", 0, 1, 0, AM_ParamFlag::kNotify),
                      floatParam("Cut", 0, 100, 0, AM_ParamFlag::kSmoothed)}) {}
    void parameterChanged(std::int32_t& index, float&, float&) override {
        if (index != 0 || !armed.load()) return;
        inside.store(true);
        while (!release.load())
            std::this_thread::yield();
    }
    std::atomic<bool> armed{false}, inside{false}, release{false};
};

// A module of n smoothed floats "P0".. (0 to 100) and an integer "Step" (0 to 1000) after them.
TestModule* smoothedModule(const char* name, int n) {
    static char names[16][16];
    std::vector<ParameterInfo> records;
    for (int i = 0; i < n && i < 16; ++i) {
        std::snprintf(names[i], sizeof names[i], "P%d", i);
        records.push_back(floatParam(names[i], 0, 100, 0, AM_ParamFlag::kSmoothed));
    }
    records.push_back(intParam("Step", 0, 1000, 0));
    return new TestModule(nullptr, name, records);
}

} // namespace

TEST(AM_ParaManThreads, AudioThreadNeverWaitsForAHostThreadInsideTheTable) {
    auto* m = new GateModule();
    ParaManRig rig(0, 0, {m});
    AM_ParaMan& pm = *rig.manager;
    const std::int32_t slow = rig.id(m, 0), cut = rig.id(m, 1);

    std::atomic<bool> audioDone{false};
    std::thread audio([&] {
        AM_AudioThread::Scope audioThread; // as the block entry opens it
        pm.processChunk();
        while (!m->inside.load())
            std::this_thread::yield();
        // The host thread holds the table: none of these may wait for it.
        pm.setParam(cut, 100.0f, 48000.0f, false);
        for (int i = 0; i < 10; ++i)
            pm.processChunk();
        EXPECT_EQ(pm.getPendingCount(), 1);
        EXPECT_EQ(pm.getParameterValue(cut, false), 0.0f);
        audioDone.store(true);
        m->release.store(true);
    });
    m->armed.store(true);
    std::thread host([&] { pm.setParam(slow, 1.0f, 48000.0f, false); });
    host.join();
    audio.join();
    EXPECT_TRUE(audioDone.load());

    // The deferred set is applied by the next chunk on the audio thread, then ramps normally.
    std::thread audio2([&] {
        AM_AudioThread::Scope audioThread; // as the block entry opens it
        pm.processChunk();
        EXPECT_EQ(pm.getPendingCount(), 0);
        for (int i = 0; i < 50; ++i)
            pm.processChunk();
    });
    audio2.join();
    EXPECT_EQ(ktest::variableFloat(m, 1), 100.0f);
    EXPECT_EQ(pm.getParameterValue(slow, false), 1.0f);
}

// The audio thread's sets wait without trying the lock and keep their order: a later set of a
// host thread wins over them, and so does the last of a burst.
TEST(AM_ParaManThreads, AudioThreadSetsTryNoLockKeepTheirOrderAndTheLastSetWins) {
    auto* m = new GateModule();
    ParaManRig rig(0, 0, {m});
    AM_ParaMan& pm = *rig.manager;
    const std::int32_t slow = rig.id(m, 0), cut = rig.id(m, 1);
    auto onAudio = [](auto&& work) {
        std::thread audio([&] {
            AM_AudioThread::Scope audioThread;
            work();
        });
        audio.join();
    };

    // Made while a host thread is inside the table, then a host thread sets the value again.
    m->armed.store(true);
    std::thread holder([&] { pm.setParam(slow, 1.0f, 48000.0f, false); });
    while (!m->inside.load())
        std::this_thread::yield();
    onAudio([&] { pm.setParam(cut, 100.0f, 48000.0f, true); });
    m->armed.store(false);
    m->release.store(true);
    holder.join();
    pm.setParam(cut, 50.0f, 48000.0f, true);
    onAudio([&] {
        for (int i = 0; i < 60; ++i)
            pm.processChunk();
    });
    EXPECT_EQ(pm.getParameterValue(cut, false), 50.0f);
    EXPECT_EQ(ktest::variableFloat(m, 1), 50.0f);

    // A burst far longer than the ring, back to the value the table holds at its end.
    static std::atomic<int> tries{0};
    AM_AudioThread::setTryHook([](const char*) { tries.fetch_add(1); });
    onAudio([&] {
        for (int i = 0; i < 1000; ++i)
            pm.setParam(cut, static_cast<float>(i % 100), 48000.0f, true);
        pm.setParam(cut, 50.0f, 48000.0f, true);
        AM_AudioThread::setTryHook(nullptr);
        EXPECT_EQ(tries.load(), 0);
        EXPECT_TRUE(pm.hasWaitingSets());
        for (int i = 0; i < 60; ++i)
            pm.processChunk();
    });
    EXPECT_FALSE(pm.hasWaitingSets());
    EXPECT_EQ(ktest::variableFloat(m, 1), 50.0f);
    onAudio([&] {
        for (int i = 0; i < 1000; ++i)
            pm.setParam(cut, static_cast<float>(i % 100), 48000.0f, true);
        pm.setParam(cut, 75.0f, 48000.0f, true);
        pm.applyWaitingSets(); // a block that renders no chunk
    });
    EXPECT_EQ(pm.getParameterValue(cut, false), 75.0f);
    EXPECT_EQ(ktest::variableFloat(m, 1), 75.0f);
}

TEST(AM_ParaManThreads, HostAndEditorSetsWhileRampsRunKeepTheTableConsistent) {
    auto* m = smoothedModule("Many: Many", 16);
    ParaManRig rig(0, 0, {m});
    AM_ParaMan& pm = *rig.manager;
    const std::int32_t first = rig.id(m, 0);
    std::atomic<bool> stop{false};

    std::thread audio([&] {
        AM_AudioThread::Scope audioThread; // as the block entry opens it
        // At least one round, however late a loaded machine starts this thread.
        do {
            pm.processChunk();
            pm.setParam(first + 16, 5.0f, 48000.0f, false); // MIDI from the audio thread
            (void)pm.getParameterValue(first, false);
        } while (!stop.load());
    });
    auto setter = [&](int offset) {
        for (int round = 0; round < 2000; ++round)
            for (int p = offset; p < 16; p += 2)
                pm.setParam(first + p, static_cast<float>((round * 7 + p) % 101), 48000.0f, false);
    };
    std::thread host(setter, 0), editor(setter, 1);
    std::thread reader([&] {
        for (int i = 0; i < 20000; ++i) {
            const float v = pm.getParameterValue(first + (i % 16), false);
            ASSERT_GE(v, 0.0f);
            ASSERT_LE(v, 100.0f);
        }
    });
    host.join();
    editor.join();
    reader.join();
    // Final targets are known: let the ramps finish on the audio thread.
    for (int p = 0; p < 16; ++p)
        pm.setParam(first + p, 42.0f, 48000.0f, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop.store(true);
    audio.join();
    std::thread finish([&] {
        AM_AudioThread::Scope audioThread; // as the block entry opens it
        for (int i = 0; i < 60; ++i)
            pm.processChunk();
    });
    finish.join();
    for (int p = 0; p < 16; ++p)
        EXPECT_EQ(ktest::variableFloat(m, p), 42.0f) << p;
    EXPECT_EQ(ktest::variableInt(m, 16), 5);
    EXPECT_LE(pm.getTable()->activeRampCount, 16);
}

namespace {

// A preset reader that sets one value, as the real reader does for every line.
struct OneValueReader : AM_PresetTextHandler {
    bool createSetting(AM_ParaMan&, std::string&) override { return true; }
    bool setStateInfo(AM_ParaMan& manager, char*, std::size_t, std::int32_t) override {
        manager.setParam(id, 30.0f, 48000.0f, false);
        return true;
    }
    std::int32_t id = 0;
};

} // namespace

TEST(AM_ParaManThreads, PresetLoadsOnAHostThreadWhileTheAudioThreadSets) {
    auto* m =
        new TestModule(nullptr, "Ld: Load",
                       {floatParam("Cut", 0, 100, 0, AM_ParamFlag::kSmoothed), intParam("Step", 0, 10, 0)});
    ParaManRig rig(0, 0, {m});
    AM_ParaMan& pm = *rig.manager;
    OneValueReader reader;
    reader.id = rig.id(m, 0);
    pm.setPresetTextHandler(&reader);
    std::atomic<bool> stop{false}, running{false};
    std::thread audio([&] {
        AM_AudioThread::Scope audioThread; // as the block entry opens it
        do {
            pm.processChunk();
            pm.setParam(rig.id(m, 1), 3.0f, 48000.0f, false);
            running.store(true);
        } while (!stop.load());
    });
    std::thread host([&] {
        while (!running.load())
            std::this_thread::yield();
        for (int i = 0; i < 500; ++i)
            EXPECT_TRUE(pm.setStateInfo("x", 1, 1));
    });
    host.join();
    stop.store(true);
    audio.join();
    std::thread finish([&] {
        AM_AudioThread::Scope audioThread; // as the block entry opens it
        for (int i = 0; i < 50; ++i)
            pm.processChunk();
    });
    finish.join();
    EXPECT_EQ(ktest::variableFloat(m, 0), 30.0f);
    EXPECT_EQ(ktest::variableInt(m, 1), 3);
    EXPECT_EQ(pm.getLoadNesting(), -1);
}

// While the engine is active the audio thread owns the table: host and editor sets, a lock
// command and state loads on other threads meet its chunks without it ever trying the lock; each
// host reads its own last set back at once, and once the chunks have run the last sets win.
TEST(AM_ParaManThreads, WhileActiveTheAudioThreadAloneWritesTheTableAndTriesNoLock) {
    auto* m = smoothedModule("Own: Own", 8);
    ParaManRig rig(0, 0, {m});
    AM_ParaMan& pm = *rig.manager;
    OneValueReader reader;
    reader.id = rig.id(m, 7);
    pm.setPresetTextHandler(&reader);
    const std::int32_t first = rig.id(m, 0);
    pm.setEngineActive(true);

    static std::atomic<int> tries{0};
    tries.store(0);
    AM_AudioThread::setTryHook([](const char*) { tries.fetch_add(1); });
    std::atomic<bool> stop{false}, readBackFailed{false};
    std::thread audio([&] {
        AM_AudioThread::Scope audioThread; // as the block entry opens it
        do {
            pm.processChunk();
            pm.setParam(first + 8, 5.0f, 48000.0f, false); // MIDI from the audio thread
            pm.applyWaitingSets();
        } while (!stop.load());
    });
    auto setter = [&](int offset) {
        for (int round = 0; round < 1500; ++round)
            for (int p = offset; p < 6; p += 2) {
                const float v = static_cast<float>((round * 7 + p) % 101);
                pm.setParam(first + p, v, 48000.0f, false);
                if (pm.getParameterValue(first + p, false) != v) readBackFailed.store(true);
            }
    };
    std::thread host(setter, 0), editor(setter, 1);
    std::thread loader([&] {
        for (int i = 0; i < 100; ++i)
            EXPECT_TRUE(pm.setStateInfo("x", 1, 1));
        pm.lockParameter("lock Parameter", std::to_string(first + 6).c_str());
    });
    host.join();
    editor.join();
    loader.join();
    for (int p = 0; p < 6; ++p)
        pm.setParam(first + p, 42.0f, 48000.0f, false);
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(pm.getParameterValue(first + p, false), 42.0f) << p;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop.store(true);
    audio.join();
    std::thread finish([&] {
        AM_AudioThread::Scope audioThread;
        for (int i = 0; i < 60; ++i)
            pm.processChunk();
    });
    finish.join();
    AM_AudioThread::setTryHook(nullptr);
    EXPECT_EQ(tries.load(), 0);
    EXPECT_FALSE(readBackFailed.load()); // each setter is alone on its parameters
    for (int p = 0; p < 6; ++p)
        EXPECT_EQ(ktest::variableFloat(m, p), 42.0f) << p;
    EXPECT_EQ(ktest::variableFloat(m, 7), 30.0f);
    EXPECT_EQ(ktest::variableInt(m, 8), 5);
    EXPECT_NE(pm.getInfo(first + 6)->flags & AM_ParamFlag::kLocked, 0u);
    EXPECT_FALSE(pm.hasWaitingSets());
    pm.setEngineActive(false);
}

namespace {

// A notify parameter "Gate" whose first change runs duringGate on the applying thread, a smoothed
// "Cut" (0 to 100) and an integer "Step" (0 to 1000) after it, so the sets waiting for them are
// applied after Gate's.
class OvertakeModule : public TestModule {
public:
    OvertakeModule()
        : TestModule(nullptr, "Ovt: Overtake",
                     {floatParam("Gate", 0, 1, 0, AM_ParamFlag::kNotify),
                      floatParam("Cut", 0, 100, 0, AM_ParamFlag::kSmoothed), intParam("Step", 0, 1000, 0)}) {}
    void parameterChanged(std::int32_t& index, float&, float&) override {
        if (index != 0 || !duringGate) return;
        const std::function<void()> run = std::move(duringGate);
        duringGate = nullptr;
        run();
    }
    std::function<void()> duringGate;
};

} // namespace

// A drain applies the ring's sets, then the newest-value slots of the ids whose sets found the ring
// full. Sets made in between (here, while Gate's newest value is being applied) put an older set of
// an id in the ring and a later one in its slot: the later one is applied first and must stay the
// value, for the host that reads its set back and for the module.
TEST(AM_ParaManThreads, AnOlderWaitingSetNeverOvertakesALaterOneOfItsId) {
    constexpr int kRing = AM_ParaMan::kPendingMax;
    struct Case {
        const char* name;
        bool engineActive; // the later sets come from a host thread, else from the audio thread
    };
    for (const Case& c : {Case{"host sets while active", true}, Case{"audio sets while inactive", false}}) {
        SCOPED_TRACE(c.name);
        auto* m = new OvertakeModule();
        ParaManRig rig(0, 0, {m});
        AM_ParaMan& pm = *rig.manager;
        const std::int32_t gate = rig.id(m, 0), cut = rig.id(m, 1), step = rig.id(m, 2);
        pm.setEngineActive(c.engineActive);
        // A full ring of Step sets, then the set of id that finds it full.
        const auto fillThenSet = [&](std::int32_t id, float value) {
            for (int k = 0; k < kRing; ++k)
                pm.setParam(step, static_cast<float>(k), 48000.0f, false);
            pm.setParam(id, value, 48000.0f, false);
        };
        float readBack = -1.0f;
        m->duringGate = [&] {
            const auto later = [&] {
                pm.setParam(cut, 10.0f, 48000.0f, false); // into the emptied ring
                fillThenSet(cut, 20.0f);                  // into Cut's newest-value slot
                readBack = pm.getParameterValue(cut, false);
            };
            if (c.engineActive) {
                std::thread host(later);
                host.join();
            } else {
                later();
            }
        };
        const auto onAudio = [&](const std::function<void()>& work) {
            std::thread audio([&] {
                AM_AudioThread::Scope audioThread;
                work();
            });
            audio.join();
        };
        if (c.engineActive)
            fillThenSet(gate, 1.0f);
        else
            onAudio([&] { fillThenSet(gate, 1.0f); });
        onAudio([&] {
            pm.processChunk(); // applies Gate's newest value, and the sets made meanwhile after it
            for (int i = 0; i < 60; ++i)
                pm.processChunk();
        });
        EXPECT_FALSE(m->duringGate); // the interleaving took place
        if (c.engineActive) {
            EXPECT_EQ(readBack, 20.0f);
        }
        EXPECT_EQ(pm.getParameterValue(cut, false), 20.0f);
        EXPECT_EQ(ktest::variableFloat(m, 1), 20.0f);
        EXPECT_EQ(ktest::variableInt(m, 2), kRing - 1);
        EXPECT_FALSE(pm.hasWaitingSets());
        pm.setEngineActive(false);
    }
}
