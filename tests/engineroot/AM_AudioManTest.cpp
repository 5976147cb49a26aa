/*
 * Runs the engine through TestEngine and checks what it builds and reports: the numbered module
 * tree, the process block, the timer-driven hooks and latency reports, the instance records and
 * the owned-object table. A test sets its build hook, id or host name first, because engage() is
 * what creates the modules. After that TestEngine::ticks drives the timer, and the results are
 * read from the collected callbacks, from LogCapture or from the engine's getters. Definitions,
 * instance records and timers belong to the whole process, so tests that touch them compare with a
 * starting count or put the old contents back.
 */
#include "engineroot/AM_AudioMan.h"

#include "engine/AM_CircuitContext.h"
#include "engine/AM_InstanceRecs.h"
#include "engine/AM_MainLoopCircuit.h"
#include "engine/AM_PluginDefinition.h"
#include "engine/AM_StandAloneParams.h"
#include "engine/EngineRig.h"
#include "foundation/AM_ObjectHost.h"
#include "foundation/AM_PreferencesAudio.h"
#include "params/AM_ParaMan.h"
#include "params/AM_StopWatch.h"
#include "sdk/win32/Clock.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using ktest::TestEngine;

namespace {

// Two tests use this id, and its record outlives their engines. Each has to leave the instance
// count at 0, since the other one checks exact counts.
constexpr std::int32_t kTestId = 0x45547374; // "ETst"

// Lists the tree depth first: a module, then everything below it, then its next sibling. The flat
// list doesn't show depth, so a child and a following sibling look alike; the numbers show whether
// moduleIndex follows this same order. A null root gives an empty list.
std::vector<std::string> treeOrder(AM_AudioObject* m) {
    std::vector<std::string> out;
    // A lambda can't name itself, so it receives itself as the first argument. The return type has
    // to be written out, because the recursive call comes before the compiler could deduce it.
    auto walk = [&](auto&& self, AM_AudioObject* x) -> void {
        for (; x; x = x->nextModule()) {
            out.push_back(std::string(x->getShortName()) + "#" + std::to_string(x->moduleIndex));
            self(self, x->firstChildModule());
        }
    };
    walk(walk, m);
    return out;
}

} // namespace

TEST(AM_AudioMan, EngagesTheFrameworkTreeNumberedInTreeOrder) {
    TestEngine engine;
    EXPECT_STREQ(engine.getName(), "AudioMan");
    ASSERT_NE(engine.getOwnHost(), nullptr);
    // Holds before engage(): the engine is attached to its own host from construction on.
    EXPECT_EQ(engine.getHost(), engine.getOwnHost());
    EXPECT_STREQ(engine.getOwnHost()->getName(), "AudioHost");
    engine.engage();
    EXPECT_EQ(engine.getState(), AM_AudioMan::kEngaged);
    EXPECT_EQ(treeOrder(engine.getMainLoopCircuit()),
              (std::vector<std::string>{"main#0", "PCore#1", "iCom#2"}));
    EXPECT_STREQ(engine.getMainLoopCircuit()->getName(), "main: Main Output");
    EXPECT_EQ(engine.getModuleCount(), 3);
    EXPECT_EQ(engine.getNumModules(), 3);
    EXPECT_EQ(engine.getCircuitCount(), 1);
    ASSERT_NE(engine.getModuleInfo(2), nullptr);
    EXPECT_STREQ(engine.getModuleInfo(2)->shortName, "iCom");
    EXPECT_EQ(engine.getInterCom(), engine.findModule("iCom"));
    EXPECT_EQ(engine.getModuleByIndex(1), engine.getParameterManager());
    EXPECT_NE(engine.getStopWatch(), nullptr);
    EXPECT_NE(engine.getTimerId(), 0u);
    // The block starts with the context every circuit downcasts to.
    EXPECT_EQ(static_cast<void*>(engine.getCircuitContext()), static_cast<void*>(engine.getProcessContext()));
    // The block's start is aligned to 16 bytes; regions inside it that need the same alignment are
    // measured from there.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(engine.getProcessContext()) % 16, 0u);
    EXPECT_EQ(engine.getCircuitContext()->tempo, 120.0);
}

TEST(AM_AudioMan, StandAloneHostAddsItsModuleUnderTheCore) {
    TestEngine engine;
    int application = 0;
    // Set before engage(), which builds the tree and adds StdAlne only when there is a stand-alone
    // host. Just the pointer is kept and handed back, so any address will do.
    engine.setStandAloneHost(&application);
    engine.engage();
    EXPECT_EQ(treeOrder(engine.getMainLoopCircuit()),
              (std::vector<std::string>{"main#0", "PCore#1", "iCom#2", "StdAlne#3"}));
    auto* module = dynamic_cast<AM_StandAloneParams*>(engine.findModule("StdAlne"));
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->getStandAloneHost(), &application);
    const std::int32_t list = engine.getParameter("StdAlne", "IFList");
    ASSERT_GE(list, 0);
    // The size counts the terminating zero: twelve characters and one more make 13.
    engine.setParameterValueComplex(list, "Built-in,USB", 13);
    EXPECT_STREQ(static_cast<const char*>(engine.getParameterValueComplex(list, false)), "Built-in,USB");
    engine.setParameterValue(engine.getParameter("StdAlne", "IF"), 3.0f, false);
    EXPECT_EQ(engine.getParameterValue(engine.getParameter("StdAlne", "IF"), false), 3.0f);
}

TEST(AM_AudioMan, ProcessBlockIsSizedByTheFormulaAndCarvedInOrder) {
    TestEngine engine;
    // The hook is stored here and runs inside engage(), so the module takes part in the sizing of
    // the block.
    engine.build = [](TestEngine& e) {
        auto* m = new ktest::TestModule(&e, "Src: Source", {ktest::floatParam("A", "Alpha", 0, 1, 0)});
        // Three outputs on two buffers keep the two counters apart; equal numbers would hide a
        // mix-up between them.
        m->setOutputs(3);
        m->setOutputBuffers(2);
        e.addModule(m);
    };
    engine.engage();
    const std::int64_t sources = engine.getModulationBufferCount();
    // Counters start at 1; the main circuit's four controller sources come first.
    EXPECT_EQ(sources, 1 + AM_MainLoopCircuit::kControllerSources + 2);
    // With four controller sources this is 1 + 4 + 3 = 8, while the buffer count above is 1 + 4 +
    // 2 = 7.
    EXPECT_EQ(engine.getModulationOutputCount(), 1 + AM_MainLoopCircuit::kControllerSources + 3);
    AM_MainLoopCircuit* main = engine.getMainLoopCircuit();
    // The formula needs the finished tree, as the buffer count, the circuit count and both memory
    // sizes come from it. For 7 sources the per-source part is 68 * 7 = 476 bytes, of which 448
    // lie between sourceValues and carry. The cast keeps the sum in 64 bits.
    const std::int64_t expected = static_cast<std::int64_t>(sizeof(AM_CircuitContext)) + 68 * sources +
                                  256 * 2 + 2816 * 2 + 12 * engine.getCircuitCount() +
                                  main->computeSharedMemory() + main->computeVoiceMemory() + 256;
    EXPECT_EQ(engine.getProcessBlockSize(), expected);
    const AM_ProcessBlockRegions& r = engine.getBlockRegions();
    const char* base = reinterpret_cast<const char*>(engine.getProcessContext());
    // Both pointers are cast to char so that the difference is in bytes, whatever the element
    // types of the regions are.
    EXPECT_EQ(reinterpret_cast<const char*>(r.carry) - reinterpret_cast<const char*>(r.sourceValues),
              64 * sources);
    EXPECT_EQ(reinterpret_cast<const char*>(r.work) - reinterpret_cast<const char*>(r.carry), 768 * 2);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(r.moduleState) % 16, 0u);
    EXPECT_EQ(static_cast<const char*>(main->getSharedState()), r.moduleState);
    // An upper bound instead of an equality: shared state and voice memory, taken together from
    // moduleState on, must end no later than the block itself.
    EXPECT_LE(r.moduleState + main->computeSharedMemory() + main->computeVoiceMemory(),
              base + engine.getProcessBlockSize());
    // The circuit map names the main circuit's module index.
    EXPECT_EQ(r.circuitModules[0], 0);
}

// Each crafted module breaks a different rule of the consistency check. The faults are only
// logged, so the engine must still reach kEngaged.
TEST(AM_AudioMan, ConsistencyCheckLogsCraftedFaultsAndEngages) {
    // Declared before the engine, so it is already listening while the engine is constructed and
    // built.
    ktest::LogCapture log;
    TestEngine engine;
    engine.build = [](TestEngine& e) {
        // Two parameters sharing a short name and a long name.
        e.addModule(new ktest::TestModule(
            &e, "Dup: Duplicates",
            {ktest::floatParam("Same", "One", 0, 1, 0), ktest::floatParam("Same", "One", 0, 1, 0)}));
        // Learnable floats whose variables lie outside the module's parameter block.
        e.addModule(new ktest::TestModule(
            &e, "Out: Outside", {ktest::floatParam("Lvl", "Level", 0, 1, 0, AM_ParamFlag::kMidiLearnable)}));
        // A module below a module that is not a circuit, without the proxy flag.
        auto* outer = new ktest::TestModule(&e, "Outer: Outer");
        e.addModule(outer);
        // Added to Outer and not through addModule, which makes Inner a child of a plain module.
        outer->add(new ktest::TestModule(&e, "Inner: Inner"));
    };
    engine.engage();
    EXPECT_EQ(engine.getState(), AM_AudioMan::kEngaged);
    EXPECT_TRUE(log.contains("ERROR! parameter name One in module Dup: Duplicates is not unique"));
    EXPECT_TRUE(log.contains("ERROR! parameter short name Same in module Dup: Duplicates is not unique"));
    // Only the crafted pair: modules that hand out their records one at a time are not flagged.
    EXPECT_EQ(log.count("is not unique"), 2);
    EXPECT_TRUE(log.contains("ALERT! Parameter Out: Outside:Lvl points"));
    EXPECT_TRUE(log.contains(
        "ALERT! Object Inner: Inner has parameter struct in Outer: Outer but isn't a AM_TYPE_AudioProxy"));
    EXPECT_FALSE(log.contains("has parameter struct in PCore")); // iCom is a proxy
}

// A call made before engage() is dropped, not queued: afterwards there is exactly one entry, the
// one from the second call.
TEST(AM_AudioMan, HostCallbackOnlyWhileEngaged) {
    TestEngine engine;
    engine.listen();
    engine.callHostCallback(3, 7);
    EXPECT_TRUE(engine.callbacks.empty());
    engine.engage();
    engine.callHostCallback(3, 7);
    EXPECT_EQ(engine.callbacks.size(), 1u);
}

// Mode 24 is kAfterReset | kAfterTransport. "Cuba" gets it just as "Cubase 13" does, so the start
// of the name is enough there. Bitwig Studio loses the channel layout only under its exact name,
// since "Bitwig Studio 5" keeps it.
TEST(AM_AudioMan, HostNameRules) {
    struct Case {
        const char* name;
        std::uint32_t mode;
        bool keepLayout;
    };
    const Case cases[] = {{"Cubase 13", 24, true},     {"Nuendo", 24, true},         {"Cuba", 24, true},
                          {"Bitwig Studio", 1, false}, {"Bitwig Studio 5", 1, true}, {"Reaper", 1, true}};
    for (const Case& c : cases) {
        // A new engine for each name, so that the settings of one host can't carry over into the
        // next case.
        TestEngine engine;
        engine.setHostName(c.name);
        EXPECT_EQ(engine.latencyReportMode, c.mode) << c.name;
        EXPECT_EQ(engine.keepChannelLayout, c.keepLayout) << c.name;
        EXPECT_STREQ(engine.getHostName(), c.name);
    }
    TestEngine engine;
    const std::string longName(300, 'h');
    engine.setHostName(longName.c_str());
    // Longer names are cut to 127 characters, and the result is still terminated.
    EXPECT_EQ(std::strlen(engine.getHostName()), 127u);
}

TEST(AM_AudioMan, SetLatencyAddsTheBaseLatencyAndFlagsChangesOnce) {
    TestEngine engine;
    engine.engage();
    engine.listen();
    // With preference 1 on, 16 is added to what setLatency gets: 0 becomes 16 and 10 becomes 26.
    // Switching it off at the end leaves the bare 10.
    engine.applyAudioPreference(1, 1);
    engine.setLatency(0);
    EXPECT_EQ(engine.getPluginInfo().latency, 16);
    TestEngine::ticks(1);
    EXPECT_TRUE(engine.callbacks.empty()); // 16 was already reported
    // The plug-in info changes at once, but the host callback waits for the next tick.
    engine.setLatency(10);
    EXPECT_EQ(engine.getPluginInfo().latency, 26);
    TestEngine::ticks(1);
    ASSERT_EQ(engine.callbacks.size(), 1u);
    EXPECT_EQ(engine.callbacks[0], std::make_pair(3, 26));
    // The same value again is no change, so the tick that follows reports nothing.
    engine.setLatency(10);
    TestEngine::ticks(1);
    EXPECT_EQ(engine.callbacks.size(), 1u);
    engine.applyAudioPreference(1, 0); // re-evaluated at once
    EXPECT_EQ(engine.getPluginInfo().latency, 10);
}

TEST(AM_AudioMan, LatencyReportModesDecideWhenTheHookRuns) {
    TestEngine engine;
    engine.engage();
    engine.listen();
    // Mode 2: once a second, every 20th tick.
    engine.latencyReportMode = AM_AudioMan::kEverySecond;
    TestEngine::ticks(20); // align the countdown
    // Set right after the countdown was aligned, so the report is due on exactly the 20th tick
    // from here: 19 ticks stay silent and one more brings it.
    engine.setLatency(5);
    TestEngine::ticks(19);
    EXPECT_TRUE(engine.callbacks.empty());
    TestEngine::ticks(1);
    EXPECT_EQ(engine.callbacks.size(), 1u);

    // Mode 24: only after a reset or transport information; the tick that finds both runs it twice.
    engine.latencyReportMode = AM_AudioMan::kAfterReset | AM_AudioMan::kAfterTransport;
    engine.callbacks.clear();
    engine.setLatency(6);
    // Forty ticks would contain two reports in mode 2, so silence shows that only the two pending
    // flags count now.
    TestEngine::ticks(40);
    EXPECT_TRUE(engine.callbacks.empty());
    engine.resetPending = true;
    engine.transportPending = true;
    TestEngine::ticks(1);
    EXPECT_EQ(engine.callbacks.size(), 1u); // the second run finds nothing changed

    // Mode 0: never reports.
    engine.latencyReportMode = 0;
    engine.callbacks.clear();
    engine.setLatency(7);
    // A pending reset and 25 ticks, more than a full second's 20, would trigger the other modes;
    // without mode bits neither has any effect.
    engine.resetPending = true;
    TestEngine::ticks(25);
    EXPECT_TRUE(engine.callbacks.empty());
}

// The mode bits are tested one by one, and each test that passes runs the hook once. One tick can
// therefore run it several times.
TEST(AM_AudioMan, IdleHookRunsOncePerPassingTest) {
    struct HookCounter : TestEngine {
        // Replaces the base hook without calling it, so this engine counts the runs but sends no
        // latency reports.
        void idleHook() override { ++hooks; }
        int hooks = 0;
    };
    HookCounter engine;
    engine.engage();
    engine.latencyReportMode = AM_AudioMan::kAfterReset | AM_AudioMan::kAfterTransport;
    TestEngine::ticks(3);
    EXPECT_EQ(engine.hooks, 0);
    engine.resetPending = true;
    engine.transportPending = true;
    TestEngine::ticks(1);
    EXPECT_EQ(engine.hooks, 2);
    // kEveryTick passes without any flag and the reset adds a second run, which makes 2.
    engine.latencyReportMode = AM_AudioMan::kEveryTick | AM_AudioMan::kAfterReset;
    engine.resetPending = true;
    engine.hooks = 0;
    TestEngine::ticks(1);
    EXPECT_EQ(engine.hooks, 2);
}

TEST(AM_AudioMan, IdleCallbackAndModuleLatencyFollowTheTimer) {
    TestEngine engine;
    ktest::TestModule* module = nullptr;
    // Captures by reference, so the pointer is filled only when engage() runs the hook and must
    // not be used before that.
    engine.build = [&](TestEngine& e) {
        module = new ktest::TestModule(&e, "Lat: Latency");
        e.addModule(module);
    };
    engine.engage();
    int idles = 0;
    // A lambda without captures converts to a plain function pointer; the counter reaches it
    // through the user pointer.
    engine.setIdleCallback([](void* user) { ++*static_cast<int*>(user); }, &idles);
    TestEngine::ticks(3);
    EXPECT_EQ(idles, 3);
    module->latency = 32;
    // With the preference off no 16 is added, so the module's own 32 is the whole latency.
    engine.applyAudioPreference(1, 0);
    TestEngine::ticks(1);
    EXPECT_EQ(engine.getPluginInfo().latency, 32);
}

TEST(AM_AudioMan, WatchdogLogsOncePerProcess) {
    ktest::LogCapture log;
    TestEngine a, b;
    a.engage();
    b.engage();
    for (AM_AudioMan* e : {static_cast<AM_AudioMan*>(&a), static_cast<AM_AudioMan*>(&b)}) {
        // Makes the watch look like a render that began long ago and never ended, without
        // rendering anything.
        e->getStopWatch()->running = 1;
        e->getStopWatch()->startTime = win32::highResolutionTicks() - 3'000'000'000LL;
    }
    // Once per process: a repeated run of the suite (--gtest_repeat) sees the line no more.
    static int expected = 1;
    TestEngine::ticks(3);
    // Both engines are over the limit, yet one line is expected: the mark that it was logged is
    // shared by all engines of the process.
    EXPECT_EQ(log.count("ALERT: Render longer than 2 sec. Crash?"), expected);
    TestEngine::ticks(3);
    EXPECT_EQ(log.count("ALERT: Render longer than 2 sec. Crash?"), expected);
    expected = 0;
    for (AM_AudioMan* e : {static_cast<AM_AudioMan*>(&a), static_cast<AM_AudioMan*>(&b)})
        e->getStopWatch()->running = 0;
}

TEST(AM_AudioMan, DestructionKillsTheTimerAndTheLastInstanceClearsItsRecord) {
    // Taken as a baseline, because other live engines may hold timers of their own.
    const int before = win32::timerCount();
    auto first = std::make_unique<TestEngine>();
    auto second = std::make_unique<TestEngine>();
    first->setPluginId(kTestId);
    second->setPluginId(kTestId);
    first->engage();
    second->engage();
    EXPECT_EQ(win32::timerCount(), before + 2);
    AM_InstanceRec* rec = AM_InstanceRecs::find(kTestId);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(first->getInstanceCount(), 2);
    AM_PreferencesAudio* prefs = rec->preferences;
    ASSERT_NE(prefs, nullptr);
    // Something to lose: the folder must survive the first engine's end and be gone after the
    // second's.
    rec->midiBankFolders.push_back("Bank A");

    // This step alone already stops the timer, so the destructor that follows must not lower the
    // timer count or the instance count a second time.
    first->beforeDelete();
    EXPECT_EQ(win32::timerCount(), before + 1);
    first.reset();
    EXPECT_EQ(rec->instanceCount, 1);
    EXPECT_EQ(rec->midiBankFolders.size(), 1u);
    second.reset();
    EXPECT_EQ(win32::timerCount(), before);
    // The record itself stays in place at count 0, which is why rec can still be read here.
    EXPECT_EQ(rec->instanceCount, 0);
    EXPECT_TRUE(rec->midiBankFolders.empty());
    EXPECT_EQ(rec->preferences, prefs); // kept for the next instance
    TestEngine::ticks(2);               // a tick for a dead engine finds nobody

    TestEngine third;
    third.setPluginId(kTestId);
    third.engage();
    EXPECT_EQ(third.getSharedPreferences(), prefs);
}

TEST(AM_AudioMan, AnEngineCountsOnceInTheRecordOfItsCurrentId) {
    constexpr std::int32_t kOther = 0x4F746872; // "Othr"
    {
        // Setting the same id twice counts once, and a new id moves the count from the old record
        // to the new one.
        TestEngine engine;
        engine.setPluginId(kTestId);
        engine.setPluginId(kTestId);
        EXPECT_EQ(engine.getInstanceCount(), 1);
        engine.setPluginId(kOther);
        EXPECT_EQ(engine.getInstanceCount(), 1);
        ASSERT_NE(AM_InstanceRecs::find(kTestId), nullptr);
        EXPECT_EQ(AM_InstanceRecs::find(kTestId)->instanceCount, 0);
    }
    // The engine was destroyed at the end of the inner scope, which takes its count out of the
    // record of its last id.
    EXPECT_EQ(AM_InstanceRecs::find(kOther)->instanceCount, 0);
}

TEST(AM_AudioMan, PluginDefinitionGivesChannelsAndFlags) {
    ktest::LogCapture log;
    // A reference into the process-wide table: the test overwrites the first entry and has to put
    // the saved copy back.
    PluginDefinition& def = AM_pluginDefinitions()[0];
    const PluginDefinition saved = def;
    def = PluginDefinition();
    def.pluginId = 0x44656631; // "Def1"
    std::strcpy(def.name, "DefProduct");
    def.outputCount = 4;
    def.inputCount = 0;
    def.channelRenderMode = 2;
    TestEngine engine("DefProduct");
    engine.setPluginId(0x44656631);
    // Channel counts and render mode are copied from the definition when the id is set, before
    // engage().
    EXPECT_EQ(engine.getPluginInfo().outputCount, 4);
    EXPECT_EQ(engine.getPluginInfo().channelRenderMode, 2);
    engine.engage();
    EXPECT_TRUE(engine.getPluginInfo().firstDefinitionFlag);
    EXPECT_TRUE(engine.hasModSources());
    // An ASSERT failing above this line would leave the test with the table still changed; EXPECT
    // carries on to the restore.
    def = saved;

    TestEngine unknown;
    unknown.setPluginId(0x12AB);
    EXPECT_TRUE(log.contains("ALERT! No plug-in definition for Plug-In ID 12AB"));
    EXPECT_EQ(unknown.getPluginInfo().outputCount, 2);
}

// addOwnedObject returns the slot, 0 to 15, or -1 when the table is full. A refused object is not
// taken over, so it can live on the stack here and a search by name doesn't find it.
TEST(AM_AudioMan, OwnedObjectTableRefusesTheSeventeenth) {
    ktest::LogCapture log;
    struct Named : AM_Object {
        explicit Named(std::string n) : text(std::move(n)) {}
        const char* getName() const override { return text.c_str(); }
        std::string text;
    };
    TestEngine engine;
    for (int i = 0; i < AM_AudioMan::kOwnedObjects; ++i)
        EXPECT_EQ(engine.addOwnedObject(new Named("owned" + std::to_string(i))), i);
    Named extra("extra");
    EXPECT_EQ(engine.addOwnedObject(&extra), -1);
    EXPECT_TRUE(log.contains("addOwnedObject no free entry"));
    ASSERT_NE(engine.findOwnedObject("owned7"), nullptr);
    EXPECT_STREQ(engine.findOwnedObject("owned7")->getName(), "owned7");
    EXPECT_EQ(engine.findOwnedObject("extra"), nullptr);
}

// The listener hears of a mode through message kind 110, with the mode in the index argument. The
// second 2 equals the current mode and sends nothing, so three calls give two messages.
TEST(AM_AudioMan, RenderModeChangeIsBroadcastOnce) {
    struct Listener : AM_Object {
        void receiveMessage(AM_Object* s, std::int32_t kind, std::int32_t index, void* d) override {
            if (kind == 110) modes.push_back(index);
            AM_Object::receiveMessage(s, kind, index, d);
        }
        std::vector<std::int32_t> modes;
    };
    TestEngine engine;
    Listener listener;
    listener.setHost(engine.getOwnHost());
    engine.renderModeChanged(2);
    engine.renderModeChanged(2);
    engine.renderModeChanged(3);
    EXPECT_EQ(listener.modes, (std::vector<std::int32_t>{2, 3}));
    EXPECT_EQ(engine.getRenderMode(), 3);
    // Takes the listener off the host while both still exist; declared last, it is destroyed
    // before the engine.
    listener.setHost(nullptr);
}
