/*
 * Checks how the view interface routes parameter values between the engine and the ports of the
 * controls. Ports are connected to a parameter's slots; a value from the engine goes out to them
 * through extern_setParameter, while view_setParameter carries a control's change to the engine
 * and on to the ports. Once watching is on, showMovedValues sweeps for changes that nobody
 * announced. Most tests share a fixture whose recording owners write into one list, so order and
 * count of the deliveries can be compared. The caller has to keep port.parameter in step with
 * connect.
 */
#include "gui/AM_View_Interface.h"

#include "foundation/AM_AudioThread.h"

#include "ViewInterfaceRig.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using kgui::RecordingOwner;
using kgui::TestPort;
using kgui::ViewRig;

namespace {

// The modules cover what routing treats apart: a meter, an internal parameter, one that refreshes
// the browser, a name with an alternative, and two modules sharing the short name Dup.
void buildRoutingModules(ktest::TestEngine& e) {
    ParameterInfo meter("Meter", "Filter Meter", AM_ParamKind::kMeter, 0, 1, 0, "");
    ParameterInfo hidden = ktest::floatParam("Hid", "Hidden Thing", 0, 1, 0, AM_ParamFlag::kInternal);
    ParameterInfo browse =
        ktest::intParam("Brw", "Browser Refresh", 0, 4, 0, AM_ParamFlag::kRefreshesBrowser);
    ParameterInfo cutoff =
        ktest::floatParam("Cutoff", "Filter Cutoff", 0, 100, 50, AM_ParamFlag::kAutomatable);
    // Alternative names stand behind one another, each closed by a zero. Copying 13 bytes takes
    // Cutoff (7), Freq (5) and the literal's own closing zero; a string copy would stop after
    // Cutoff.
    std::memcpy(cutoff.shortName, "Cutoff\0Freq\0", 13);
    cutoff.hasAlternativeNames = 1;
    e.addModule(new ktest::TestModule(
        &e, "Flt: Filter",
        {cutoff, ktest::floatParam("Res", "Resonance", 0, 1, 0.2f, AM_ParamFlag::kAutomatable), meter, hidden,
         browse}));
    e.addModule(new ktest::TestModule(&e, "Dup: First", {ktest::floatParam("A", "First A", 0, 1, 0)}));
    e.addModule(new ktest::TestModule(&e, "Dup: Second", {ktest::floatParam("B", "Second B", 0, 1, 0)}));
}

class ViewInterfaceRouting : public testing::Test {
protected:
    ViewRig rig{buildRoutingModules};
    kgui::EngineViewInterface& vi = rig.vi;
    std::int32_t cutoff = vi.idOf("Flt", "Cutoff");
    std::vector<std::string> received;
    // n ports on n owners that all log into `received`.
    std::vector<std::unique_ptr<RecordingOwner>> owners;
    // The objects sit behind pointers, so the addresses given to connect stay valid while the
    // vectors grow.
    std::vector<std::unique_ptr<TestPort>> ports;
    // Owner and port get the same number, so a delivery reads p2:2=value. A port without an owner
    // still takes up an owner entry, which keeps the numbers of later ports in line.
    TestPort& makePort(bool withOwner = true) {
        owners.push_back(std::make_unique<RecordingOwner>("p" + std::to_string(owners.size())));
        owners.back()->log = &received;
        ports.push_back(std::make_unique<TestPort>(withOwner ? owners.back().get() : nullptr,
                                                   static_cast<std::int32_t>(ports.size())));
        return *ports.back();
    }
    // Connects and, on success, records the parameter in the port; a refused port keeps what it
    // had.
    bool bind(TestPort& p, std::int32_t id) {
        const bool ok = vi.connect(&p.port, id, true);
        if (ok) p.port.parameter = vi.getParameterInfo(id, false);
        return ok;
    }
    // A change as the engine would announce it; false marks the id as a plain one, not a published
    // index.
    void push(std::int32_t id, float v) { vi.extern_setParameter(id, &v, false); }
};

} // namespace

TEST_F(ViewInterfaceRouting, ANinthPortIsRefusedAndTheEightKeepReceivingInSlotOrder) {
    ASSERT_GE(cutoff, 0);
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(bind(makePort(), cutoff));
    ktest::LogCapture log;
    // All eight slots are taken, so connect returns false and logs instead of replacing a port.
    EXPECT_FALSE(bind(makePort(), cutoff));
    EXPECT_TRUE(log.contains(
        "Error: AM_View_Interface::connect, no empty slot found to connect parameter. param: Filter Cutoff"));
    push(cutoff, 3.0f);
    ASSERT_EQ(received.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(received[i], "p" + std::to_string(i) + ":" + std::to_string(i) + "=3.000000");
}

TEST_F(ViewInterfaceRouting, ReconnectingLeavesOneEntryMovingFreesTheOldSlotAndDisconnectFreesTheSlot) {
    const std::int32_t res = vi.idOf("Flt", "Res");
    TestPort& a = makePort();
    ASSERT_TRUE(bind(a, cutoff));
    // The port is already in slot 0, so this must not take slot 1 as well, or one change would
    // arrive twice.
    ASSERT_TRUE(bind(a, cutoff));
    push(cutoff, 1.0f);
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(vi.getConnection(cutoff, 1), nullptr);

    // Connecting to another parameter also frees the slot in the old one, with no disconnect in
    // between.
    ASSERT_TRUE(bind(a, res));
    EXPECT_FALSE(vi.isParameterConnected(cutoff));
    EXPECT_EQ(vi.getConnection(res, 0), &a.port);

    EXPECT_TRUE(vi.connect(&a.port, -1, false));
    a.port.parameter = nullptr;
    EXPECT_FALSE(vi.isParameterConnected(res));
    TestPort& b = makePort();
    ASSERT_TRUE(bind(b, res));
    EXPECT_EQ(vi.getConnection(res, 0), &b.port);
}

TEST_F(ViewInterfaceRouting, EngineUpdatesSkipEmptySlotsAndStopAtAPortWithoutControl) {
    struct Case {
        const char* name;
        bool secondOwned;
        std::vector<std::string> expected;
    };
    // An empty slot is stepped over, but a port without an owner ends the round: in the second
    // case the third port gets nothing although it is connected.
    const Case cases[] = {
        {"empty second slot", true, {"p0:0=2.000000", "p2:2=2.000000"}},
        {"second port without a control", false, {"p0:0=2.000000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        owners.clear();
        ports.clear();
        received.clear();
        TestPort& first = makePort();
        TestPort& second = makePort(c.secondOwned);
        TestPort& third = makePort();
        ASSERT_TRUE(bind(first, cutoff));
        ASSERT_TRUE(bind(second, cutoff));
        ASSERT_TRUE(bind(third, cutoff));
        if (c.secondOwned) {
            vi.connect(&second.port, -1, false);
            second.port.parameter = nullptr;
        }
        push(cutoff, 2.0f);
        EXPECT_EQ(received, c.expected);
        // The next case destroys these ports, so none may stay in the table, which holds their
        // plain addresses.
        for (auto& p : ports)
            vi.connect(&p->port, -1, false);
    }
}

TEST_F(ViewInterfaceRouting, ANullValueOrAManagerBeingDeletedReachesNoPort) {
    ASSERT_TRUE(bind(makePort(), cutoff));
    ktest::LogCapture log;
    vi.extern_setParameter(cutoff, nullptr, false);
    EXPECT_TRUE(log.contains("AM_View_Interface::extern_setParameter with NULL value"));
    rig.viewMan.deleting = true;
    push(cutoff, 4.0f);
    EXPECT_TRUE(received.empty());
}

TEST_F(ViewInterfaceRouting, AutomatableIndexesResolveThroughTheHostTable) {
    ASSERT_TRUE(bind(makePort(), cutoff));
    // The published index is a position in the host's table and can differ from the id; with true
    // the interface translates it back before looking for ports.
    const std::int32_t published = rig.engine.getPublishedIndex(cutoff);
    ASSERT_GE(published, 0);
    const float v = 7.0f;
    vi.extern_setParameter(published, &v, true);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], "p0:0=7.000000");
}

TEST_F(ViewInterfaceRouting, AGuiChangeReachesTheEngineEveryPortAndTheFirstPortsHint) {
    TestPort& a = makePort();
    TestPort& b = makePort();
    ASSERT_TRUE(bind(a, cutoff));
    ASSERT_TRUE(bind(b, cutoff));
    const float v = 61.0f;
    vi.view_setParameter(cutoff, &v);
    EXPECT_FLOAT_EQ(rig.engine.getParameterValue(cutoff, false), 61.0f);
    EXPECT_EQ(received, (std::vector<std::string>{"p0:0=61.000000", "p1:1=61.000000"}));
    EXPECT_EQ(owners[0]->hints, std::vector<std::int32_t>{0});
    EXPECT_TRUE(owners[1]->hints.empty());
    EXPECT_EQ(rig.viewMan.fullRefreshes, 0);
}

TEST_F(ViewInterfaceRouting, AChangeOfABrowserParameterAsksForAFullRefresh) {
    vi.addList("Presets", 0)->suffix = "vkp";
    ktest::LogCapture log;
    const float v = 2.0f;
    vi.view_setParameter(vi.idOf("Flt", "Brw"), &v);
    EXPECT_EQ(rig.viewMan.fullRefreshes, 1);
    EXPECT_TRUE(log.contains("AM_View_Interface::view_setParameter 1 currentSuffix vkp"));
    EXPECT_TRUE(log.contains("AM_View_Interface::view_setParameter 2 currentSuffix vkp"));
}

TEST_F(ViewInterfaceRouting, RefreshSkipsBinaryBlocksMetersAndInternalParameters) {
    const std::int32_t levels = vi.idOf("PCore", "Levels");
    const std::int32_t meter = vi.idOf("Flt", "Meter");
    const std::int32_t hidden = vi.idOf("Flt", "Hid");
    ASSERT_GE(levels, 0);
    ASSERT_GE(meter, 0);
    ASSERT_GE(hidden, 0);
    // The ports are numbered in this order, so the single delivery from p3 is Cutoff's default of
    // 50.
    for (std::int32_t id : {levels, meter, hidden, cutoff})
        ASSERT_TRUE(bind(makePort(), id));
    vi.refreshAllParameters();
    EXPECT_EQ(received, std::vector<std::string>{"p3:3=50.000000"});
    received.clear();
    // No port is bound to Dup; a delivery here would mean that the refresh reached into another
    // module's parameters.
    vi.refreshModuleParameters(rig.engine.findModuleId("Dup"));
    EXPECT_TRUE(received.empty());
}

TEST_F(ViewInterfaceRouting, IdResolutionRefusesBadIdsWithTheirTexts) {
    const std::int32_t all = vi.getNumParametersDefault();
    const std::int32_t automatable = rig.engine.getNumParameters(true);
    struct Case {
        std::int32_t index;
        bool automatable;
        std::int32_t expected;
        std::string text;
    };
    // Valid indexes end at the count less one, so the count itself is the first refused, once for
    // ids and once for the published table. A good index must resolve without a message.
    const Case cases[] = {
        {-3, false, -1, "AM_View_Interface::getParameterIdSafe with paramID -3"},
        {all, false, -1,
         "AM_View_Interface::getParameterIdSafe with excessive paramID " + std::to_string(all)},
        {automatable, true, -1,
         "AM_View_Interface::getParameterIdSafe with numAutomatable paramID " + std::to_string(automatable) +
             " (>=" + std::to_string(automatable) + ")"},
        {cutoff, false, cutoff, ""},
        {rig.engine.getPublishedIndex(cutoff), true, cutoff, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        ktest::LogCapture log;
        EXPECT_EQ(vi.getParameterIdSafe(c.index, c.automatable), c.expected);
        if (!c.text.empty())
            EXPECT_TRUE(log.contains(c.text)) << log.joined();
        else
            EXPECT_EQ(log.messages(), 0);
    }
}

TEST_F(ViewInterfaceRouting, NameLookupLetsTheFirstModuleOfAShortNameDecide) {
    struct Case {
        const char* module;
        const char* parameter;
        const char* longName; // nullptr: not found
    };
    // The search ends at the first module named Dup, so B in the second one is not found. Freq is
    // Cutoff's alternative name, and the lookup tells upper from lower case.
    const Case cases[] = {
        {"Dup", "A", "First A"},          {"Dup", "B", nullptr},       {"Flt", "Freq", "Filter Cutoff"},
        {"Flt", "cutoff", nullptr},       {"Flt", "Res", "Resonance"}, {"Nope", "Res", nullptr},
        {"iCom", "iMSG", "intercom MSG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.module) + ":" + c.parameter);
        const ParameterInfo* info = vi.findParameterByName(c.module, c.parameter);
        if (!c.longName) {
            EXPECT_EQ(info, nullptr);
        } else {
            ASSERT_NE(info, nullptr);
            EXPECT_STREQ(info->longName, c.longName);
        }
    }
    // Every module starts its search at its lowest parameter.
    EXPECT_EQ(vi.firstOf(rig.engine.findModuleId("Flt")), cutoff);
}

TEST_F(ViewInterfaceRouting, ValueTextsFollowTheParameterKind) {
    char text[32];
    const float v = 42.7f;
    // The qualified call runs the base class's own formatting even if the rig's class overrides
    // it. Cutoff shows a whole number, cut and not rounded: 42.7 gives 42, while the meter keeps
    // two decimals.
    vi.AM_View_Interface::formatParameterValue(cutoff, &v, text, sizeof text);
    EXPECT_STREQ(text, "42");
    vi.AM_View_Interface::formatParameterValue(vi.idOf("Flt", "Meter"), &v, text, sizeof text);
    EXPECT_STREQ(text, "42.70");
    // With no value given, the engine's current one is shown, here the default of 50.
    vi.AM_View_Interface::formatParameterValue(cutoff, nullptr, text, sizeof text);
    EXPECT_STREQ(text, "50");
    // The base class on its own, with no engine attached, answers with a fixed text.
    AM_View_Interface bare;
    bare.formatParameterValue(0, nullptr, text, sizeof text);
    EXPECT_STREQ(text, "void");
}

TEST_F(ViewInterfaceRouting, PagesShowOnlyWhilePagesAreOnAndTheLedGoesToTheIndicator) {
    const std::int32_t page = vi.idOf("PCore", "PAGE");
    const std::int32_t pagesOn = vi.idOf("PCore", "PagesOn");
    ASSERT_GE(page, 0);
    ASSERT_GE(pagesOn, 0);
    struct Case {
        float pagesOnValue;
        std::vector<std::string> shown;
    };
    const Case cases[] = {{0.0f, {}}, {1.0f, {"#page3"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pagesOnValue);
        rig.viewMan.pages.clear();
        rig.engine.setParameterValue(pagesOn, c.pagesOnValue, false);
        // The page number is the value cut to an integer, 3.7 to 3, and nothing is shown while
        // PagesOn is 0.
        push(page, 3.7f);
        EXPECT_EQ(rig.viewMan.pages, c.shown);
    }
    rig.viewMan.pages.clear();
    // PagesOn is still 1 from the last case, which this call needs to show its page.
    vi.selectPageByNumber(5);
    EXPECT_FLOAT_EQ(rig.engine.getParameterValue(page, false), 5.0f);
    EXPECT_EQ(rig.viewMan.pages, std::vector<std::string>{"#page5"});
    push(vi.idOf("PCore", "LED"), 0.25f);
    EXPECT_EQ(rig.viewMan.indicator, std::vector<float>{0.25f});
}

// The formats read every value into one buffer. The page's ports (the pane, the tabs) look at other
// values while they switch pages: each port still gets the page handed in.
TEST(ViewInterfacePages, EveryPortOfThePageGetsThePageThoughTheReadingBufferIsRefilled) {
    struct OneBuffer : kgui::EngineViewInterface {
        using EngineViewInterface::EngineViewInterface;
        const void* getParameterValue(std::int32_t id) override {
            const void* value = EngineViewInterface::getParameterValue(id);
            // A complex value need not have the size of a float, so it is passed on unchanged and
            // not squeezed into the buffer.
            if (!value || getParameterInfo(id, false)->kind() == AM_ParamKind::kComplex) return value;
            std::memcpy(&buffer, value, sizeof buffer);
            return &buffer;
        }
        float buffer = 0.0f;
    };
    struct LookingOwner : AM_IPortOwner {
        void setPortValue(std::int32_t, const void* value) override {
            // The value is copied before look runs, since look may refill the memory that value
            // points to.
            std::memcpy(&got.emplace_back(), value, sizeof(float));
            if (look) look();
        }
        void updateValueString(std::int32_t, const void*) override {}
        std::vector<float> got;
        std::function<void()> look;
    };
    ktest::TestEngine engine;
    engine.build = buildRoutingModules;
    engine.engage();
    kgui::RecordingViewMan viewMan;
    OneBuffer vi{engine};
    vi.attach(&viewMan);
    const std::int32_t page = vi.idOf("PCore", "PAGE"), cutoff = vi.idOf("Flt", "Cutoff");
    ASSERT_GE(page, 0);
    engine.setParameterValue(vi.idOf("PCore", "PagesOn"), 1.0f, false);
    engine.setParameterValue(cutoff, 42.0f, false);
    engine.setParameterValue(page, 3.0f, false);
    LookingOwner pane, tabs;
    // The first port's owner reads Cutoff, which puts 42 into the shared buffer between the two
    // deliveries.
    pane.look = [&] { vi.getParameterValue(cutoff); };
    TestPort first(nullptr), second(nullptr, 1);
    first.port.owner = &pane;
    second.port.owner = &tabs;
    for (TestPort* p : {&first, &second}) {
        ASSERT_TRUE(vi.connect(&p->port, page, true));
        p->port.parameter = vi.getParameterInfo(page, false);
    }
    // The pointer handed in is the shared buffer itself. The page 3 therefore has to be copied
    // before the first port is served, or the second would read 42.
    vi.extern_setParameter(page, vi.getParameterValue(page), false);
    EXPECT_EQ(viewMan.pages, std::vector<std::string>{"#page3"});
    EXPECT_EQ(pane.got, std::vector<float>{3.0f});
    EXPECT_EQ(tabs.got, std::vector<float>{3.0f}) << "the second port read what the first one looked at";
}

TEST_F(ViewInterfaceRouting, AOneByteBlockOfAnotherParameterIsNotReadAsAPageNumber) {
    // Under the address sanitizer a four-byte read of this block would be caught.
    auto block = std::make_unique<std::uint8_t[]>(1);
    block[0] = 7;
    // The id decides whether the value is read at all: Dup:A is neither the page nor the LED, so
    // its block must not be taken for a float.
    vi.extern_setParameter(vi.idOf("Dup", "A"), block.get(), false);
    EXPECT_TRUE(rig.viewMan.pages.empty());
    EXPECT_TRUE(rig.viewMan.indicator.empty());
}

TEST_F(ViewInterfaceRouting, LocksChangeTheFlagOnlyOnChangeAndTellTheEngine) {
    ParameterInfo* res = vi.findParameterByName("Flt", "Res");
    ASSERT_NE(res, nullptr);
    ktest::LogCapture log;
    vi.setParameterLocked(res, true);
    vi.setParameterLocked(res, true);
    EXPECT_NE(res->flags & AM_ParamFlag::kLocked, 0u);
    EXPECT_NE(rig.engine.getParameterInfo(static_cast<std::int32_t>(res->ParamID), false)->flags &
                  AM_ParamFlag::kLocked,
              0u);
    // Counted before unlocking, because the unlock message contains this text too and would raise
    // the count to 2.
    EXPECT_EQ(log.count("locked Resonance"), 1);
    vi.setParameterLocked(res, false);
    vi.setParameterLocked(res, false);
    EXPECT_EQ(res->flags & AM_ParamFlag::kLocked, 0u);
    EXPECT_EQ(log.count("unlocked Resonance"), 1);
}

TEST_F(ViewInterfaceRouting, ModulationRelevantChangesAskForAnIndicatorUpdate) {
    push(cutoff, 1.0f);
    EXPECT_TRUE(rig.viewMan.modulationRequests.empty());
    push(vi.idOf("PCore", "ModU1"), 1.0f);
    EXPECT_EQ(rig.viewMan.modulationRequests.size(), 1u);
}

TEST_F(ViewInterfaceRouting, UnconnectedAutomatableParametersAreReported) {
    ASSERT_TRUE(bind(makePort(), cutoff));
    ktest::LogCapture log;
    vi.reportUnconnectedParameters();
    EXPECT_TRUE(log.contains("WARNING: Automatable Parameter w/o UI Control: "));
    EXPECT_TRUE(log.contains("Flt:Res"));
    EXPECT_FALSE(log.contains("Flt:Cutoff"));
    EXPECT_EQ(log.count("w/o UI Control"), 1); // one line, however many there are
    EXPECT_TRUE(log.contains(" in all)"));
}

// Values moved behind the editor's back (host, automation, a preset) reach their ports at the
// next sweep, once; the editor's own edits and parameters without a control cost nothing.
TEST_F(ViewInterfaceRouting, TheSweepShowsUnannouncedChangesOnceAndNeverEchoesAnEdit) {
    const std::int32_t res = vi.idOf("Flt", "Res");
    ASSERT_TRUE(bind(makePort(), cutoff));
    EXPECT_EQ(vi.showMovedValues(), 0) << "a format that does not watch";
    // Watching takes the present values as the starting point, so the first sweep after it finds
    // nothing.
    vi.watchValues();
    EXPECT_EQ(vi.showMovedValues(), 0) << "nothing moved";

    rig.engine.setParameterValue(cutoff, 80.0f, false);
    rig.engine.setParameterValue(res, 0.7f, false); // no control: not watched
    EXPECT_EQ(vi.showMovedValues(), 1);
    EXPECT_EQ(received, (std::vector<std::string>{"p0:0=80.000000"}));
    EXPECT_EQ(vi.showMovedValues(), 0);

    const float edited = 20.0f;
    // The edit updates what the sweep remembers as shown; without that the next sweep would send
    // the control's own value back to it.
    vi.view_setParameter(cutoff, &edited);
    received.clear();
    EXPECT_EQ(vi.showMovedValues(), 0) << "the edit was shown when it was made";
    EXPECT_TRUE(received.empty());

    // A change that comes while a new control connects is still found, by both controls.
    rig.engine.setParameterValue(cutoff, 30.0f, false);
    // Connecting must not take the new value as already shown, or the first port would stay at 20.
    ASSERT_TRUE(bind(makePort(), cutoff));
    EXPECT_EQ(vi.showMovedValues(), 1);
    EXPECT_EQ(received, (std::vector<std::string>{"p0:0=30.000000", "p1:1=30.000000"}));
}

// A control not shown costs the sweep nothing unless others listen to it; shown again, it gets the
// value that moved meanwhile at once, and nothing when nothing moved.
TEST_F(ViewInterfaceRouting, TheSweepLeavesOutHiddenControlsAndShowingOneCatchesItUp) {
    const std::int32_t res = vi.idOf("Flt", "Res");
    vi.watchValues();
    TestPort& knob = makePort();
    TestPort& heard = makePort();
    ASSERT_TRUE(bind(knob, cutoff));
    ASSERT_TRUE(bind(heard, res));
    // A listener counts as an audience, so this port stays in the sweep although its owner is
    // hidden.
    heard.port.listenerCount = 1;
    owners[0]->shown = owners[1]->shown = false;
    vi.portShownChanged(cutoff, false);
    EXPECT_EQ(vi.showMovedValues(), 0);

    rig.engine.setParameterValue(cutoff, 80.0f, false);
    rig.engine.setParameterValue(res, 0.5f, false);
    // Cutoff moved as well, but its change stays pending until the control is shown.
    EXPECT_EQ(vi.showMovedValues(), 1) << "only the port others listen to";
    EXPECT_EQ(received, (std::vector<std::string>{"p1:1=0.500000"}));
    received.clear();

    owners[0]->shown = true;
    // The missed value is delivered inside this call, and the sweep's memory is brought up to date
    // with it, which is why the sweep after it returns 0.
    vi.portShownChanged(cutoff, true);
    EXPECT_EQ(received, (std::vector<std::string>{"p0:0=80.000000"})) << "caught up before the next tick";
    EXPECT_EQ(vi.showMovedValues(), 0);
    rig.engine.setParameterValue(cutoff, 70.0f, false);
    EXPECT_EQ(vi.showMovedValues(), 1) << "shown, it is swept again";
    received.clear();

    // Moved and moved back while hidden: what it shows is right, nothing to show.
    owners[0]->shown = false;
    vi.portShownChanged(cutoff, false);
    rig.engine.setParameterValue(cutoff, 10.0f, false);
    EXPECT_EQ(vi.showMovedValues(), 0);
    rig.engine.setParameterValue(cutoff, 70.0f, false);
    owners[0]->shown = true;
    // The value last delivered was 70, so the detour to 10 leaves nothing to send.
    vi.portShownChanged(cutoff, true);
    EXPECT_EQ(vi.showMovedValues(), 0);
    EXPECT_TRUE(received.empty());
}

// A tick with nothing changed reads no value; a change from any source moves the engine's count,
// so the next sweep finds it and shows it.
TEST_F(ViewInterfaceRouting, AQuietSweepReadsNoValueAndAChangeFromAnySourceIsShownByTheNext) {
    vi.watchValues();
    ASSERT_TRUE(bind(makePort(), cutoff));
    AM_ParaMan& table = *rig.engine.getParameterManager();
    std::int32_t size = 0;
    const auto* state = table.getBinaryParameterState(size);
    ASSERT_GT(size, 0);
    // The values are kept as they are now, since the last case loads them after the others have
    // moved Cutoff.
    const std::vector<std::uint8_t> saved(state, state + size); // cutoff at its default, 50
    EXPECT_EQ(vi.showMovedValues(), 0);                         // the first sweep learns what is shown
    struct Case {
        const char* source;
        std::function<void()> change;
        float shown;
    };
    // The cases build on one another, and each has to leave a value other than the one before it:
    // from 50 to 80, 25, 60 and back to 50. A normalized 0.25 on 0 to 100 gives 25.
    const Case cases[] = {
        {"the host", [&] { rig.engine.setParameterValue(cutoff, 80.0f, false); }, 80.0f},
        {"the host, normalized by its published index",
         [&] { rig.engine.setParameterNormalized(rig.engine.getPublishedIndex(cutoff), 0.25f, true); },
         25.0f},
        {"automation on the audio thread",
         [&] {
             // While the scope lives, this thread counts as the audio thread, and a value set from
             // it waits until the waiting sets are applied.
             AM_AudioThread::Scope audio;
             rig.engine.setParameterValue(cutoff, 60.0f, false);
             rig.engine.applyWaitingParameterSets(); // what the block does with it
         },
         60.0f},
        {"a state load", [&] { ASSERT_TRUE(table.setBinaryParameterState(saved.data(), size)); }, 50.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        // The counter is reset just before a sweep with nothing changed. The engine's change count
        // is enough to end that sweep, so a read here would mean that values were compared one by
        // one.
        vi.reads = 0;
        EXPECT_EQ(vi.showMovedValues(), 0);
        EXPECT_EQ(vi.reads, 0) << "a quiet tick reads nothing";
        received.clear();
        c.change();
        EXPECT_EQ(vi.showMovedValues(), 1);
        EXPECT_EQ(received, (std::vector<std::string>{"p0:0=" + std::to_string(c.shown)}));
    }
}

TEST_F(ViewInterfaceRouting, TextParametersAreSentCutToTheirCapacity) {
    const ParameterInfo* file = vi.findParameterByName("PCore", "PFile");
    ASSERT_NE(file, nullptr);
    // For a text parameter the maximum is its capacity in bytes, closing zero included; 200
    // characters are therefore cut to the capacity less one.
    const std::size_t capacity = static_cast<std::size_t>(file->maxValue);
    struct Case {
        std::string text, stored;
    };
    const Case cases[] = {
        {"Bank/Pad.vkp", "Bank/Pad.vkp"},
        {std::string(200, 'x'), std::string(capacity - 1, 'x')},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.size());
        vi.setStringParameter(file, c.text.c_str());
        const auto* stored = static_cast<const char*>(
            rig.engine.getParameterValueComplex(static_cast<std::int32_t>(file->ParamID), false));
        ASSERT_NE(stored, nullptr);
        // The length is bounded by the capacity, so the read ends there even if no closing zero
        // were stored.
        EXPECT_EQ(std::string(stored, strnlen(stored, capacity)), c.stored);
    }
}
