// The on-off button: toggle, momentary timing, groups, pane switch, script lines and button actions.
#include "controls/ButtonRig.h"
#include "controls/SliderRig.h"
#include "gui/AM_ViewMan.h"
#include "support/TempDir.h"

#include <fstream>

#include <gtest/gtest.h>

using kbutton::ActionControl;
using kbutton::Rig;

// A press turns the button on unless the value equals the on-value. After 2 and then 0, an outside
// change to 1 counts as off, so the next press goes to 2 and not to the minimum.
TEST(AM_View_ButtonToggle, AlternatesOnValueAndMinimumAndMirrorsIntoPortOne) {
    Rig r;
    AM_View_Button* b = r.button("Four", 2.0f);
    b->connectParameterPort(1, r.p("Mirror"));
    b->mouseDown(5, 5, 0);
    EXPECT_EQ(r.value("Four"), 2.0f);
    EXPECT_EQ(r.value("Mirror"), 2.0f);
    EXPECT_TRUE(b->isOn());
    b->mouseDown(5, 5, 0);
    EXPECT_EQ(r.value("Four"), 0.0f);
    EXPECT_EQ(r.value("Mirror"), 0.0f);
    r.set("Four", 1.0f);
    EXPECT_FALSE(b->isOn()) << "1 is not the on-value";
    b->mouseDown(5, 5, 0);
    EXPECT_EQ(r.value("Four"), 2.0f);
}

// The button builds a name for each whole step of its parameter, four for the range 0 to 3, and
// puts the name of the current value into readout record 0. Names are indexed from the minimum, so
// value 2 finds its text at index 2.
TEST(AM_View_ButtonToggle, ValueNamesFeedTheReadoutOnlyWithoutAForeignFormatter) {
    Rig r;
    AM_View_Button* b = r.button("Four", 2.0f);
    EXPECT_EQ(b->getValueNames().size(), 4);
    b->mouseDown(5, 5, 0);
    const AM_ParameterReadout& readout = r.viewMan.readouts[0];
    EXPECT_STREQ(readout.key, "Four");
    EXPECT_STREQ(readout.text, b->getValueNames().at(2));
    EXPECT_EQ(readout.reference, r.vi.getModuleRecord(r.p("Four")->moduleIndex));
    EXPECT_EQ(readout.state, 1);

    // Ranges without a sane count of names build none.
    EXPECT_TRUE(r.button("Huge")->getValueNames().empty());
    EXPECT_TRUE(r.button("Back")->getValueNames().empty());

    AM_View_Button* hover = r.button("Hover");
    EXPECT_FALSE(hover->mouseEntered(1, 1)) << "flag 0x100 declines the hover";
    EXPECT_TRUE(b->mouseEntered(1, 1));
}

TEST(AM_View_ButtonToggle, AForeignFormatterKeepsNoNamesAndPublishesNothing) {
    Rig r;
    AM_ValueToStringObject percent("percent");
    auto* b = r.add(new AM_View_Button(&r.viewMan));
    // Set before the parameter connects, so the connect already meets a foreign formatter and no
    // names are built.
    b->getPort(0)->formatter = &percent;
    b->connectParameterPort(0, r.p("Four"));
    EXPECT_TRUE(b->getValueNames().empty());
    b->mouseDown(5, 5, 0);
    // No on-value was given here, and the press sets 1.
    EXPECT_EQ(r.value("Four"), 1.0f);
    // Blanks the record so that a publish by the next call would show up as a filled key.
    r.viewMan.readouts[0] = AM_ParameterReadout{};
    b->publishValueHint();
    EXPECT_STREQ(r.viewMan.readouts[0].key, "") << "readout record 0 untouched";
}

TEST(AM_View_ButtonMomentary, StaysOnForThreeTicksOrUntilRelease) {
    // The two counts add up to 3 as long as the release comes early: released after 1 tick, the
    // value stays on until the second further tick drops it. After 5 ticks the minimum time has
    // passed, so the release itself sets the minimum.
    struct Case {
        int ticksBeforeRelease;
        int ticksOnAfterRelease; // ticks after the release until the minimum
    };
    for (const Case c : {Case{0, 3}, Case{1, 2}, Case{2, 1}, Case{5, 0}}) {
        SCOPED_TRACE(c.ticksBeforeRelease);
        Rig r;
        ktest::LogCapture log;
        AM_View_Button* b = r.button("Two");
        b->setPushOnly(true);
        EXPECT_TRUE(b->mouseDown(5, 5, 0));
        EXPECT_TRUE(log.contains("AM_View_Button::mouseDown PushOnly"));
        EXPECT_TRUE(b->wantsTimer());
        EXPECT_EQ(r.value("Two"), 1.0f);
        for (int i = 0; i < c.ticksBeforeRelease; ++i)
            b->timer();
        b->mouseUp(5, 5, 0);
        for (int i = 0; i < c.ticksOnAfterRelease; ++i) {
            EXPECT_EQ(r.value("Two"), 1.0f) << "tick " << i;
            b->timer();
        }
        EXPECT_EQ(r.value("Two"), 0.0f);
        // A further tick must leave the value where it is.
        b->timer();
        EXPECT_EQ(r.value("Two"), 0.0f);
    }
}

TEST(AM_View_ButtonMomentary, DoubleClickIsAPressAndARelease) {
    Rig r;
    AM_View_Button* b = r.button("Two");
    b->setPushOnly(true);
    b->onDoubleClick(5, 5, 0);
    // Three ticks are still due after the release, the same as for a press let go at once.
    EXPECT_EQ(b->getPushCountdown(), -3);
    for (int i = 0; i < 3; ++i)
        b->timer();
    EXPECT_EQ(r.value("Two"), 0.0f);
}

// The members have no parameter of their own: they write their value into the master's and compare
// with it to know whether they are on. Setting one therefore turns the others off.
TEST(AM_View_ButtonGroup, AMemberSetsTheSharedParameterWithOneUndoStep) {
    Rig r;
    AM_View_Button* master = r.button("Four", 0.0f);
    master->setMaster(true);
    AM_View_Button* members[3];
    for (int i = 0; i < 3; ++i) {
        members[i] = r.button(nullptr, static_cast<float>(i + 1));
        members[i]->setMasterButton(master);
    }
    // Taken after the setup, which may itself add records, so the differences below count the
    // presses alone.
    const std::size_t steps = r.viewMan.history.size();
    EXPECT_FALSE(members[1]->mouseDown(5, 5, 0));
    EXPECT_EQ(r.value("Four"), 2.0f);
    EXPECT_EQ(r.viewMan.history.size(), steps + 1);
    EXPECT_FALSE(members[0]->isOn());
    EXPECT_TRUE(members[1]->isOn());
    EXPECT_FALSE(members[2]->isOn());
    members[2]->mouseDown(5, 5, 0);
    EXPECT_EQ(r.value("Four"), 3.0f);
    EXPECT_EQ(r.viewMan.history.size(), steps + 2);
    EXPECT_TRUE(members[2]->isOn());
    EXPECT_FALSE(members[1]->isOn());
    // Takes back the last press alone: 3 returns to 2.
    ASSERT_TRUE(r.viewMan.undo());
    EXPECT_EQ(r.value("Four"), 2.0f);
}

TEST(AM_View_ButtonGroup, NotUndoableParametersOpenNoRecordAndAClonedMasterMakesAMember) {
    Rig r;
    AM_View_Button* master = r.button("Locked", 0.0f);
    master->setMaster(true);
    AM_View_Button* member = r.button(nullptr, 3.0f);
    member->setMasterButton(master);
    const std::size_t steps = r.viewMan.history.size();
    member->mouseDown(5, 5, 0);
    EXPECT_EQ(r.value("Locked"), 3.0f);
    EXPECT_EQ(r.viewMan.history.size(), steps);

    // The copy has to join the original's group, so it is not a master itself and points back to
    // its source.
    auto* clone = dynamic_cast<AM_View_Button*>(master->cloneChildren(false, nullptr, 30, 0));
    ASSERT_NE(clone, nullptr);
    EXPECT_FALSE(clone->isMaster());
    EXPECT_EQ(clone->getMasterButton(), master);
}

TEST(AM_View_ButtonPane, ShowsAndHidesItsPaneAndResetsOnceWhenOthersHideIt) {
    Rig r;
    auto* pane = r.add(new kvc::TestControl(&r.viewMan, {100, 100, 50, 50}, true));
    pane->setName("Client");
    // Hidden first, so the first press has something to show.
    pane->setVisible(false, AM_ViewControl::kAllLayers, false);
    AM_View_Button* b = r.button("Two");
    b->setClientPane(pane);
    b->mouseDown(5, 5, 0);
    EXPECT_TRUE(pane->isVisible(false));
    b->mouseDown(5, 5, 0);
    EXPECT_FALSE(pane->isVisible(false));
    b->mouseDown(5, 5, 0);
    ASSERT_TRUE(pane->isVisible(false));

    ktest::LogCapture log;
    // The pane is hidden without the button while the button is on. The first tick finds that,
    // sets the value to 0 and logs; the second finds the button already off and must stay silent,
    // hence a single log line.
    pane->setVisible(false, AM_ViewControl::kAllLayers, false);
    b->timer();
    b->timer();
    EXPECT_EQ(b->getValue(), 0.0f);
    EXPECT_EQ(log.count("resetting button state because client pane is null / not visible"), 1);
}

TEST(AM_View_ButtonPane, AZLayeredPaneIsPutOnTopAgain) {
    Rig r;
    auto* low = r.add(new kvc::TestControl(&r.viewMan, {0, 0, 50, 50}, true));
    auto* pane = r.add(new kvc::TestControl(&r.viewMan, {0, 0, 50, 50}, true));
    pane->setZLayer(2);
    low->setZLayer(1);
    AM_View_Button* b = r.button("Two");
    b->setClientPane(pane);
    b->mouseDown(5, 5, 0);
    EXPECT_TRUE(pane->isVisible(false));
    // A negative index would mean that the pane is absent from the z-order.
    EXPECT_GE(r.viewMan.getZLayerIndex(pane), 0) << "in the z-order again";
}

TEST(AM_View_ButtonScript, LinesRoundTripAndUnknownNamesAreReported) {
    Rig r;
    auto* pane = r.add(new kvc::TestControl(&r.viewMan, {0, 0, 50, 50}, true));
    // The names come first because readProperty below looks up the pane and the master by name.
    pane->setName("Client");
    AM_View_Button* master = r.button("Four", 0.0f);
    master->setName("Leader");
    master->setMaster(true);
    auto* provider = r.add(new ActionControl(&r.viewMan, "Table 1"));
    (void)provider;
    AM_View_Button* b = r.button(nullptr, 2.0f);
    b->setName("B");
    b->readProperty("clientpane", 1, "Client");
    b->readProperty("master", 1, "Leader");
    b->readProperty("ActionID", 1, "6E657072");
    b->readProperty("PushOnly", 1, "Yes");
    b->readProperty("buttonAction", 0, "Table 1->next Page");
    const std::string text = kslider::scriptText(*b);
    EXPECT_NE(text.find("name='clientpane' id='1' value='Client'"), std::string::npos) << text;
    EXPECT_NE(text.find("name='master' id='1' value='Leader'"), std::string::npos);
    EXPECT_NE(text.find("name='ActionID' id='1' value='6E657072'"), std::string::npos);
    EXPECT_NE(text.find("name='PushOnly' id='1' value='Yes'"), std::string::npos);
    EXPECT_NE(text.find("name='buttonAction' id='0' value='Table 1->next Page'"), std::string::npos);

    ktest::LogCapture log;
    // References that match no control are logged and left out, and the button still toggles its
    // own parameter.
    AM_View_Button* lost = r.button("Two");
    lost->setName("Lost");
    lost->readProperty("master", 1, "Nobody");
    lost->readProperty("clientpane", 1, "Nowhere");
    lost->readProperty("PushOnly", 1, "yes");
    EXPECT_TRUE(log.contains("WOOOPS... Lost wants master Nobody, but it doesn't exist...\n"));
    EXPECT_TRUE(log.contains("WOOOPS... Lost wants clientpane Nowhere, but it doesn't exist...\n"));
    EXPECT_FALSE(lost->isPushOnly()) << "only exactly \"Yes\"";
    lost->mouseDown(5, 5, 0);
    EXPECT_EQ(r.value("Two"), 1.0f) << "works without them";
}

TEST(AM_View_ButtonCommand, SetCommandSetsBothTexts) {
    Rig r;
    AM_View_Button* b = r.button(nullptr);
    // The last argument switches the button to momentary.
    b->setCommand(AM_ViewMan::commandCode("pbSD"), "DIRECTORY", true);
    EXPECT_STREQ(b->getOnText(), "DIRECTORY");
    EXPECT_STREQ(b->getOffText(), "DIRECTORY");
    EXPECT_TRUE(b->isPushOnly());
    EXPECT_EQ(b->getCommand(), AM_ViewMan::commandCode("pbSD"));
}

TEST(AM_View_ButtonActions, PropertyValuesAddWhatTheyNameAndLogTheRest) {
    struct Case {
        const char* value;
        std::size_t added;
        // Null means that the log is not checked, not that it has to stay empty.
        const char* logged;
    };
    const std::string longName(40, 'x');
    const std::string cut = std::string(30, 'x');
    // Needs a variable of its own: the table keeps the pointer from c_str(), so the string must
    // outlive the loop.
    const std::string overLong = longName + "->next Page";
    // The value splits at the separator without trimming, so a space after it makes a different
    // action name. A provider name of 40 characters counts by its first 30, which is why it finds
    // the control named with 30. Plain exists but offers no actions, so nothing is added.
    const Case cases[] = {
        {"Table 1->next Page", 1, nullptr},
        {"Table 1-> next Page", 0, nullptr},
        {"Table 1 next Page", 0,
         "View_ButtonActionClient::setButtonActionProperty no delimiter '->' found, will ignore: Table 1 "
         "next Page"},
        {"Table 9->next Page", 0, "Okay.. provider control with name Table 9 totally not found.."},
        {"Plain->next Page", 0, nullptr},
        {overLong.c_str(), 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Rig r;
        r.add(new ActionControl(&r.viewMan, "Table 1"));
        r.add(new ActionControl(&r.viewMan, cut.c_str()));
        r.add(new kvc::TestControl(&r.viewMan))->setName("Plain");
        AM_View_Button* b = r.button(nullptr);
        ktest::LogCapture log;
        b->readProperty("buttonAction", 0, c.value);
        EXPECT_EQ(b->getActionList().size(), c.added);
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged));
        }
    }
}

TEST(AM_View_ButtonActions, RepeatedLinesRunTwiceAndADeletedProviderRunsNothing) {
    Rig r;
    auto* table = r.add(new ActionControl(&r.viewMan, "Table 1"));
    AM_View_Button* b = r.button("Two");
    // Duplicates are kept: with both lines read, one press adds 2 to the run count.
    b->readProperty("buttonAction", 0, "Table 1->next Page");
    b->readProperty("buttonAction", 0, "Table 1->next Page");
    ASSERT_EQ(b->getActionList().size(), 2u);
    b->mouseDown(5, 5, 0);
    EXPECT_EQ(table->runs["next Page"], 2);

    table->dispose(true, false); // deleted in the editor, kept for undo: listed, but does not run
    b->mouseDown(5, 5, 0);
    EXPECT_EQ(table->runs["next Page"], 2);
    EXPECT_EQ(b->getActionList().size(), 2u);
    // The writer leaves out lines whose provider is disposed, though the entries stay in the list.
    EXPECT_EQ(kslider::scriptText(*b).find("buttonAction"), std::string::npos);

    auto* reloaded = r.add(new ActionControl(&r.viewMan, "Table 2"));
    // The list now holds three entries, two for the disposed table and one for this control.
    b->readProperty("buttonAction", 0, "Table 2->previous Page");
    delete reloaded;       // the last child: its siblings stay
    b->mouseDown(5, 5, 0); // would run freed actions
    // The deleted control took its actions with it, so the press has to tell live entries from
    // dead ones before running them. The disposed table's two entries still exist and stay.
    EXPECT_EQ(b->getActionList().size(), 2u) << "only the gone provider's action left the list";
}

TEST(AM_View_ButtonActions, WriterSkipsNamesWithTheSeparator) {
    Rig r;
    r.add(new ActionControl(&r.viewMan, "Odd->Name"));
    r.add(new ActionControl(&r.viewMan, "Table 1"));
    AM_View_Button* b = r.button(nullptr);
    b->setName("B");
    // Gathers actions from the whole control tree, so both providers' next Page can be added
    // without passing through the text parser.
    std::vector<View_ButtonAction*> all = View_ButtonActionClient::liveActions(r.viewMan.getRootControl());
    for (View_ButtonAction* a : all)
        if (a->getName() == "next Page") b->addAction(a);
    ASSERT_EQ(b->getActionList().size(), 2u);
    ktest::LogCapture log;
    const std::string text = kslider::scriptText(*b);
    // Written out, the line would read Odd->Name->next Page, and a reader could not tell which
    // separator ends the provider's name. The writer skips and logs it instead.
    EXPECT_EQ(text.find("Odd"), std::string::npos);
    EXPECT_NE(text.find("value='Table 1->next Page'"), std::string::npos);
    EXPECT_TRUE(log.contains("ERROR! And the lord said: You shall not use \"->\""));
    EXPECT_TRUE(log.contains("provider: Odd->Name"));
    EXPECT_TRUE(log.contains("provider: next Page"));
}

TEST(AM_View_ButtonActions, EditMenuListsByTypeActionsOnceAndNamedOnesPerControl) {
    Rig r;
    r.add(new ActionControl(&r.viewMan, "Info A", "InfoDisplay"));
    r.add(new ActionControl(&r.viewMan, "Info B", "InfoDisplay"));
    AM_View_Button* b = r.button("Two");
    b->setName("B");
    b->buildEditMenu(0, 0, true);
    const std::int32_t menu = r.viewMan.submenu({"Button Actions"});
    ASSERT_GE(menu, 0);
    std::vector<std::string> labels;
    for (const kvc::MenuItem& item : r.viewMan.itemsOf(menu))
        labels.push_back(item.text);
    // Each control offers three actions. The two page actions are listed per control under its
    // name; the plugin state action belongs to the type, so it appears once, after the first
    // control's entries. That makes 2 * 3 - 1 = 5 rows.
    const std::vector<std::string> expected = {"Info A:next Page", "Info A:previous Page",
                                               "InfoDisplay:init plugin state", "Info B:next Page",
                                               "Info B:previous Page"};
    EXPECT_EQ(labels, expected);
    EXPECT_NE(r.viewMan.item("Push Only"), nullptr);
    EXPECT_GE(r.viewMan.submenu({"Attach Pane"}), 0);
    EXPECT_GE(r.viewMan.submenu({"Value To String"}), 0);

    // Choosing an item adds the action; choosing it again removes it.
    const kvc::MenuItem* first = r.viewMan.item("Info A:next Page");
    ASSERT_NE(first, nullptr);
    b->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, first->id, first->pointer);
    EXPECT_EQ(b->getActionList().size(), 1u);
    b->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, first->id, first->pointer);
    EXPECT_TRUE(b->getActionList().empty());
}

TEST(AM_View_ButtonActions, AttachPaneListsEveryPaneAndTicksTheAttachedOne) {
    Rig r;
    auto* pages = r.add(new kvc::TestControl(&r.viewMan, {0, 0, 40, 20}, true));
    pages->setName("Pages");
    auto* side = r.add(new kvc::TestControl(&r.viewMan, {0, 0, 40, 20}, true));
    side->setName("Side");
    AM_View_Button* b = r.button("Two");
    // Rebuilds the menu on each call, because the tick marks are fixed when it is built. A pane
    // missing from the menu reads as 0 through operator[], so it fails the comparison with
    // 0x20000.
    auto panes = [&] {
        b->buildEditMenu(0, 0, true);
        std::map<std::string, std::uint32_t> flags;
        for (const kvc::MenuItem& item : r.viewMan.itemsOf(r.viewMan.submenu({"Attach Pane"})))
            flags[item.text] = item.flags;
        return flags;
    };
    std::map<std::string, std::uint32_t> listed = panes();
    EXPECT_EQ(listed["Pages"], 0x20000u) << "listed, not ticked";
    EXPECT_EQ(listed["Side"], 0x20000u);
    const kvc::MenuItem* side_item = r.viewMan.item("Side");
    ASSERT_NE(side_item, nullptr);
    b->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, side_item->id, side_item->pointer);
    listed = panes();
    EXPECT_EQ(listed["Pages"], 0x20000u);
    // The tick adds 0x40000 to the 0x20000 that both listed panes carry.
    EXPECT_EQ(listed["Side"], 0x60000u) << "the attached pane is ticked";
}

// The steps add files to the same folder, so their order matters: no match, one match under
// another name, two matches and therefore no choice, and at last the exact name, which wins over
// the other two.
TEST(AM_View_ButtonHelp, UserGuideIsTheNamedFileOrTheOnlyMatch) {
    ktest::TempDir dir;
    const std::filesystem::path docs = dir.path();
    EXPECT_FALSE(AM_View_Button::findUserGuide(docs / "missing", "Korvane"));
    EXPECT_FALSE(AM_View_Button::findUserGuide(docs, "Korvane")) << "none";
    std::ofstream(docs / "A user guide.pdf") << "x";
    EXPECT_EQ(AM_View_Button::findUserGuide(docs, "Korvane"), docs / "A user guide.pdf") << "exactly one";
    std::ofstream(docs / "B user guide.pdf") << "x";
    EXPECT_FALSE(AM_View_Button::findUserGuide(docs, "Korvane")) << "two";
    std::ofstream(docs / "Korvane user guide.pdf") << "x";
    EXPECT_EQ(AM_View_Button::findUserGuide(docs, "Korvane"), docs / "Korvane user guide.pdf");
}

TEST(AM_View_ButtonHelp, TheHelpMenuOffersTheRevisionOnlyWithShift) {
    Rig r;
    AM_View_Button* b = r.button(nullptr);
    b->setCommand(AM_ViewMan::commandCode("_web"), "?", false);
    // With this command a press opens the help menu instead of toggling, and returns true.
    EXPECT_TRUE(b->mouseDown(5, 5, 0));
    EXPECT_EQ(r.viewMan.item("Copy Revision Number"), nullptr);
    ASSERT_NE(r.viewMan.item("Install Soundset..."), nullptr);
    EXPECT_EQ(r.viewMan.item("Install Soundset...")->flags, 0u) << "no job runs";
    EXPECT_EQ(r.viewMan.item("User Guide"), nullptr) << "no documentation folder";
    EXPECT_NE(r.viewMan.item("Docs Folder"), nullptr);
    // A modifier of 1 stands for Shift. The press builds the menu again, now with the extra item.
    b->mouseDown(5, 5, 1);
    const kvc::MenuItem* revision = r.viewMan.item("Copy Revision Number");
    ASSERT_NE(revision, nullptr);
    // Entry 626 in the high 16 bits, 5 in the low ones.
    EXPECT_EQ(revision->id, 626u << 16 | 5u);
}
