// The info display over a real engine: its actions and the confirmation box through a real view
// manager's tick, the precedence of what it shows, the preset guard, the large-name fit, jobs with
// an injected clock, the click menus and the init state with its one undo step.
#include "controls/AM_View_InfoDisplay.h"

#include "LabelRig.h"
#include "graphics/AM_AGG_Context.h"
#include "layout/ModalBoxRig.h"
#include "soundsets/SharedProgress.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace infodisplaytest {

// The display is made by a member initializer that calls add(), which uses rig and root. Both are
// declared before info and must stay there.
struct InfoRig {
    klabel::FallbackFont font;
    kvc::ControlRig rig{klabel::buildTextModules};
    kvc::TestControl* root = rig.makeRoot();
    AM_View_InfoDisplay* info = add();

    // Uses the factory and not the constructor, since the factory is what gives the display its
    // button actions. Showing it is part of the setup because the ports are bound then.
    AM_View_InfoDisplay* add(const AM_Rect& rect = {10, 10, 200, 24}) {
        auto* d = static_cast<AM_View_InfoDisplay*>(AM_View_InfoDisplay::create(&rig.viewMan));
        d->setBounds(rect);
        root->addChild(d, AM_ViewControl::kAllLayers, false);
        d->setScriptPersistent(false);
        d->setVisible(true, AM_ViewControl::kAllLayers, false);
        return d;
    }
    // Posts the manager's readout of this kind: 0 is the parameter info that the preset guard
    // holds back, 1 the edit info that passes it.
    void post(int kind) {
        info->receiveMessage(nullptr, AM_View_InfoDisplay::kMsgParameterReadout, kind,
                             rig.viewMan.getParameterReadout(kind));
    }
    // Announces a preset name, which also starts the preset guard. The message carries a plain
    // void pointer, hence the cast.
    void name(const char* text) {
        info->receiveMessage(nullptr, AM_View_InfoDisplay::kMsgPresetPath, 0, const_cast<char*>(text));
    }
    // Calls the display's timer directly, so ticks are counted exactly and no real time has to
    // pass.
    void tick(int n = 1) {
        for (int i = 0; i < n; ++i)
            info->timer();
    }
    // Paints into a new context large enough for the display, which ends at 210,34. The texts come
    // back as "kind|text", for instance "job|Unpacking", so what is shown can be checked without
    // reading pixels.
    std::vector<std::string> paint() {
        AM_AGG_Context context(220, 44);
        context.clear();
        info->paint(context);
        return info->getPaintedTexts();
    }
    // The kind of the first painted text, the part before the bar, or an empty string if nothing
    // was painted.
    std::string first() {
        const auto texts = paint();
        return texts.empty() ? "" : texts.front().substr(0, texts.front().find('|'));
    }
};

// The display is its own action provider. The actions belong to it, so the pointers collected here
// are not deleted by the test and must not be used after their display is gone.
TEST(AM_View_InfoDisplay, TheFactoryRegistersBothActionsByTypeAndTheDisplayDeletesThem) {
    InfoRig r;
    std::vector<View_ButtonAction*> actions;
    View_AbstractButtonActionProvider* provider = r.info->getButtonActionProvider();
    ASSERT_EQ(provider, static_cast<View_AbstractButtonActionProvider*>(r.info));
    provider->collectActions(actions);
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0]->getFullName(), "InfoDisplay:init plugin state");
    EXPECT_EQ(actions[1]->getFullName(), "InfoDisplay:init plugin state confirm");
    EXPECT_TRUE(actions[0]->isByType() && actions[1]->isByType());
    // A provider without actions leaves the caller's list alone.
    auto* plain = new AM_View_InfoDisplay(&r.rig.viewMan);
    // The list still holds the two from above; collecting adds to it and neither clears nor
    // replaces.
    plain->collectActions(actions);
    EXPECT_EQ(actions.size(), 2u);
    delete plain;
    EXPECT_EQ(r.root->getButtonActionProvider(), nullptr);
    // A factory-made display takes its two actions with it (the sanitizer build's leak check).
    auto* made = static_cast<AM_View_InfoDisplay*>(AM_View_InfoDisplay::create(&r.rig.viewMan));
    std::vector<View_ButtonAction*> own;
    made->collectActions(own);
    EXPECT_EQ(own.size(), 2u);
    delete made;
}

// Both answers take the same road: perform asks, a tick brings up the box, a click answers, and
// another tick carries it out. The two runs differ in the button and in whether a state reaches
// the engine.
TEST(AM_View_InfoDisplay, TheConfirmActionAsksFirstAndOkRunsTheInitOnceAbortNothing) {
    for (const char* answer : {"mmCC", "mmAC"}) {
        SCOPED_TRACE(answer);
        kmodal::BoxRig rig;
        // The name turns up twice below, as the author in the init text and at the end of the
        // engine message.
        rig.manager->setPreferencesName("Ana");
        auto* info = static_cast<AM_View_InfoDisplay*>(AM_View_InfoDisplay::create(rig.manager));
        rig.top->addChild(info, AM_ViewControl::kAllLayers, false);
        std::vector<View_ButtonAction*> actions;
        info->collectActions(actions);
        actions[1]->perform();
        // Performing the action has only asked so far; no state may be set before the answer.
        EXPECT_TRUE(rig.vi.states.empty());
        rig.manager->onTimer();
        EXPECT_EQ(rig.text("ModalMessageHeadlineLabel"), "Load Init Preset?");
        EXPECT_EQ(rig.text("ModalMessageMessageLabel"), "Beware, current setting will be lost!");
        EXPECT_EQ(rig.text("ModalMessageConfirmLabel"), "OK");
        EXPECT_NE(rig.find("ModalMessageAbortButton"), nullptr);
        rig.click(answer);
        // The click is acted on at the next tick, which also removes the box.
        rig.manager->onTimer();
        EXPECT_EQ(rig.manager->getCurrentMessageBox(), nullptr);
        const bool confirmed = std::string(answer) == "mmCC";
        ASSERT_EQ(rig.vi.states.size(), confirmed ? 1u : 0u);
        ASSERT_EQ(rig.vi.coms.size(), confirmed ? 1u : 0u);
        if (confirmed) {
            const std::string text = "\n/*@meta\nAuthor:\n'Ana'\n*/\n#cm=main\nCcOp=100.00\n \n";
            // The zero is added as a string of length one, because a literal "\0" would end at its
            // first character and add nothing.
            EXPECT_EQ(rig.vi.states[0], text + std::string(1, '\0') + "|Presets"); // with its zero
            EXPECT_EQ(rig.vi.coms[0], "AudioMan|SET_PLUGIN_INIT_STATE|Ana");
        }
    }
}

// Starts with the lowest rank and puts each higher one on top, so every check shows the new kind
// winning over those still present.
TEST(AM_View_InfoDisplay, PrecedenceIsJobThenStatusThenInfoThenName) {
    InfoRig r;
    r.name("Warm Pad");
    EXPECT_EQ(r.first(), "name");
    r.tick(10); // the preset guard runs out
    r.post(0);
    EXPECT_EQ(r.first(), "info");
    // %1 in the first string is replaced by the second when painted.
    AM_View_InfoDisplay::StatusRecord status{"Copying %1 now", "Bass"};
    r.info->receiveMessage(nullptr, AM_View_InfoDisplay::kMsgStatus, 0, &status);
    EXPECT_EQ(r.paint().front(), "status|Copying Bass now");
    auto job = std::make_shared<SharedProgress>();
    job->addMessage("Installing");
    // The message passes the address of this pointer as void, so it must have exactly the base
    // type that the receiver casts back to; the address of job would be of another type.
    std::shared_ptr<AM_FileArchive::Progress> shared = job;
    r.info->receiveMessage(nullptr, AM_View_InfoDisplay::kMsgPostProgress, 0, &shared);
    r.tick();
    EXPECT_EQ(r.first(), "job");
    // The hover ends the info at once.
    r.info->receiveMessage(nullptr, AM_View_InfoDisplay::kMsgPostProgress, 0, nullptr);
    AM_View_InfoDisplay::StatusRecord none{"", ""};
    r.info->receiveMessage(nullptr, AM_View_InfoDisplay::kMsgStatus, 0, &none);
    r.post(0);
    EXPECT_EQ(r.first(), "info");
    r.info->mouseEntered(20, 20);
    EXPECT_EQ(r.first(), "name");
}

// A post that is taken up sets the countdown to kInfoTicks. No tick follows the post, so an equal
// value means it was shown and any other that it was held back.
TEST(AM_View_InfoDisplay, AfterAPresetChangeParameterInfoWaitsTenTicksEditInfoDoesNot) {
    struct Case {
        int kind;
        int ticks;
        const char* mask;
        bool shown;
    };
    // After 9 ticks parameter info is still held back, after 10 it passes, while edit info passes
    // at once. The mask is read as hexadecimal with a bit for each kind: "1" lets kind 0 through
    // and blocks kind 1 even when the guard has run out.
    const Case cases[] = {{0, 0, "FFFF", false}, {0, 9, "FFFF", false}, {0, 10, "FFFF", true},
                          {1, 0, "FFFF", true},  {1, 10, "1", false},   {0, 10, "1", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " after " + std::to_string(c.ticks) + " mask " + c.mask);
        InfoRig r;
        r.info->readProperty("infodisplaytype", 0, c.mask);
        r.name("Pad");
        r.tick(c.ticks);
        r.post(c.kind);
        EXPECT_EQ(r.info->getInfoCountdown() == AM_View_InfoDisplay::kInfoTicks, c.shown);
    }
}

// A control that records the messages it is sent.
class RecordingListener : public AM_ViewControl {
public:
    explicit RecordingListener(AM_IViewMan* manager) : AM_ViewControl(manager, {0, 0, 10, 10}) {}
    const char* getTypeName() const override { return "RecordingListener"; }
    void receiveMessage(AM_Object*, int32_t kind, int32_t index, void* data) override {
        // Keeps the bare pointer and not what it points to, so the test can check that the very
        // same data was passed on.
        got.push_back({kind, index, data});
    }
    struct Got {
        int32_t kind, index;
        void* data;
    };
    std::vector<Got> got;
};

// Info posts reach the listener whether shown or not, preset names too; status, jobs and the
// guard message stay the display's; a deleted listener is not called.
TEST(AM_View_InfoDisplay, InfoPostsAndPresetNamesAlsoReachTheListener) {
    InfoRig r;
    auto* listener = new RecordingListener(&r.rig.viewMan);
    r.info->setListener(listener);
    // A named array gives the data a known address, which is compared with what the listener
    // received.
    char name[] = "Pad";
    r.info->receiveMessage(nullptr, AM_View_InfoDisplay::kMsgPresetPath, 0, name);
    r.post(0); // held back by the preset guard
    // The display did not take up this post, yet the listener gets it; the list of expected
    // messages below includes it.
    EXPECT_EQ(r.info->getInfoCountdown(), 0);
    r.post(1);
    EXPECT_EQ(r.info->getInfoCountdown(), AM_View_InfoDisplay::kInfoTicks);
    // These three messages are for the display alone and must leave no entry with the listener.
    AM_View_InfoDisplay::StatusRecord status{"Copying", ""};
    r.info->receiveMessage(nullptr, AM_View_InfoDisplay::kMsgStatus, 0, &status);
    r.info->receiveMessage(nullptr, AM_View_InfoDisplay::kMsgPostProgress, 0, nullptr);
    r.info->receiveMessage(nullptr, AM_View_InfoDisplay::kMsgRefreshParameters, 0, nullptr);
    const struct {
        int32_t kind, index;
        void* data;
    } expected[] = {{63, 0, name},
                    {60, 0, r.rig.viewMan.getParameterReadout(0)},
                    {60, 1, r.rig.viewMan.getParameterReadout(1)}};
    // The sizes must match before the loop, which indexes both lists.
    ASSERT_EQ(listener->got.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(listener->got[i].kind, expected[i].kind) << i;
        EXPECT_EQ(listener->got[i].index, expected[i].index) << i;
        EXPECT_EQ(listener->got[i].data, expected[i].data) << i;
    }
    EXPECT_EQ(r.info->getPresetName(), "Pad");
    // Deleting the listener clears the display's pointer to it. The post and the name that follow
    // would otherwise go to a destroyed object.
    delete listener;
    EXPECT_EQ(r.info->getListener(), nullptr);
    r.post(1);
    r.name("Lead");
    EXPECT_EQ(r.info->getPresetName(), "Lead");
}

// The large size is a multiple of the font size and falls with the length of the name. At size 9,
// 15 characters get 2.4 * 9 = 21.6 and 27 characters get 1.15 * 9 = 10.35.
TEST(AM_View_InfoDisplay, LargeNamesAreFittedOnceByLength) {
    ASSERT_TRUE(klabel::FallbackFont::available())
        << "DejaVu Sans is missing: scripts/setup installs fonts-dejavu-core";
    InfoRig r;
    r.info->setFontSize(9);
    r.name("Fifteen letters"); // 15 characters
    r.paint();
    EXPECT_FLOAT_EQ(r.info->getLargeSize(), 2.4f * 9.0f);
    EXPECT_EQ(r.info->getLargeVerticalAlignment(), AM_FontControl::kAlignTop);
    r.name("A name of twenty-seven char");
    r.paint();
    r.paint();
    EXPECT_FLOAT_EQ(r.info->getLargeSize(), 1.15f * 9.0f);
    // Three paints but two names, so two fits.
    EXPECT_EQ(r.info->getFitCount(), 2); // no refitting while the name stays
    // These two names are painted as a title and not as a preset name.
    for (const char* title : {"initialize", "-- INIT --"}) {
        r.name(title);
        EXPECT_EQ(r.first(), "title") << title;
    }
}

TEST(AM_View_InfoDisplay, JobsShowTheirCountAndPercentAndStaySixSecondsAfterTheyFinish) {
    InfoRig r;
    // The clock callback reads this variable by reference, so adding to it moves the display's
    // time without waiting.
    auto now = std::chrono::steady_clock::time_point{};
    r.info->setClock([&] { return now; });
    auto job = std::make_shared<SharedProgress>();
    std::shared_ptr<AM_FileArchive::Progress> shared = job;
    r.info->receiveMessage(nullptr, AM_View_InfoDisplay::kMsgPostProgress, 0, &shared);
    job->addMessage("Unpacking");
    // A total of 1 shows the bare message with no count in front.
    job->setTotal(1);
    r.tick();
    EXPECT_EQ(r.paint().front(), "job|Unpacking");
    // With a total of 5 the count 2/5 is put before the message, and the fraction 40.4 is painted
    // as a percentage without decimals.
    job->setTotal(5);
    job->setCurrent(2);
    job->setFraction(40.4f);
    r.tick();
    EXPECT_EQ(r.paint(), (std::vector<std::string>{"job|2/5:Unpacking", "percent| 40%"}));
    job->setFinished();
    // The tick lets the display see the end of the job while the clock still stands, so the six
    // seconds run from here. At 5900 ms the job is still there, at 6100 ms it is gone.
    r.tick();
    now += std::chrono::milliseconds(5900);
    r.tick();
    EXPECT_TRUE(r.info->hasJob());
    now += std::chrono::milliseconds(200);
    r.tick();
    EXPECT_FALSE(r.info->hasJob());
}

// Button 0 opens the click menu and button 2 the one for right clicks. No list is registered in
// this rig, so the click menu has no presets to offer.
TEST(AM_View_InfoDisplay, WithoutAPresetListTheClickMenuOffersOnlyInitAndRightClickTheControllers) {
    ktest::LogCapture log;
    InfoRig r;
    r.info->mouseDown(20, 20, 0);
    ASSERT_EQ(r.rig.viewMan.itemsOf(0).size(), 1u);
    EXPECT_EQ(r.rig.viewMan.itemsOf(0)[0].text, "init");
    // The item's id has 400 in its upper half and 5 in the lower. The undo test further down sends
    // this same value to handleEditCommand.
    EXPECT_EQ(r.rig.viewMan.itemsOf(0)[0].id, (400u << 16) | 5u);
    // The framework's core module has both learn parameters: shown, the display binds them, and
    // the right-click menu offers the controllers.
    ASSERT_NE(r.rig.param("PCore", "MidiL"), nullptr);
    ASSERT_NE(r.rig.param("PCore", "MidiT"), nullptr);
    r.info->mouseDown(20, 20, 2);
    EXPECT_GE(r.rig.viewMan.submenu({"MIDI Controllers"}), 0);
    // The log must not hold this line, which would mean that one of the two learn ports was left
    // unbound.
    EXPECT_FALSE(log.contains("( inModifiers & AM_ctrl && ports[ 1 ].ParamInfo != NULL && ports[ 2 "
                              "].ParamInfo != NULL ) false"));
}

// Shown, the display binds its mode port to "Vers" of the module the manager names as its version
// module, and says so; a manager that names none leaves the port unbound.
TEST(AM_View_InfoDisplay, TheManagersVersionModuleBindsTheModePortWhenShown) {
    for (const bool named : {false, true}) {
        SCOPED_TRACE(named);
        ktest::LogCapture log;
        // The engine gets an additional module with one integer parameter from 0 to 3. Its full
        // name is "Ver: Version", and it is looked up by the part before the colon.
        kvc::ControlRig rig([](ktest::TestEngine& e) {
            e.addModule(new ktest::TestModule(
                &e, "Ver: Version", {ParameterInfo("Vers", "Version", AM_ParamKind::kInteger, 0, 3, 0, "")}));
        });
        // Has to be set before the display is shown, because the binding happens at that moment.
        if (named) rig.viewMan.versionModule = "Ver";
        kvc::TestControl* root = rig.makeRoot();
        auto* info = static_cast<AM_View_InfoDisplay*>(AM_View_InfoDisplay::create(&rig.viewMan));
        info->setBounds(AM_Rect{10, 10, 200, 24});
        root->addChild(info, AM_ViewControl::kAllLayers, false);
        info->setScriptPersistent(false);
        info->setVisible(true, AM_ViewControl::kAllLayers, false);
        // The port must hold the very parameter of that module, or null if the manager names none.
        EXPECT_EQ(info->getPort(0)->parameter, named ? rig.param("Ver", "Vers") : nullptr);
        EXPECT_EQ(log.contains("Version Info is up!"), named);
    }
}

// Runs the init command as the menu would and then undoes it. The file name serves as the witness:
// set before, gone after the init, and back after one undo.
TEST(AM_View_InfoDisplay, TheInitStateReachesTheEngineAsOneUndoStep) {
    InfoRig r;
    const std::int32_t file = r.rig.vi.idOf("PCore", "PFile");
    ASSERT_GE(file, 0);
    r.rig.vi.setStringParameter(r.rig.param("PCore", "PFile"), "Lead.vkp");
    // Setting the file name is part of the preparation; with the history cleared, the single title
    // counted below belongs to the init.
    r.rig.viewMan.clearHistory();
    // The last number is the id of the menu's "init" item.
    r.info->handleEditCommand(0, 0, 0, true, (400u << 16) | 5u, nullptr);
    // The init text replaced the sound: the file name is no longer the lead's.
    EXPECT_NE(std::string(static_cast<const char*>(r.rig.vi.getParameterValue(file))), "Lead.vkp");
    EXPECT_EQ(r.rig.viewMan.titles().size(), 1u);
    ASSERT_TRUE(r.rig.viewMan.undo());
    EXPECT_EQ(std::string(static_cast<const char*>(r.rig.vi.getParameterValue(file))), "Lead.vkp");
}

} // namespace infodisplaytest
