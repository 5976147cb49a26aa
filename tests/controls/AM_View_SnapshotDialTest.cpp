// The snapshot dial: the ring step under a point, selecting a step re-targets bound controls
// (message 68), turning wraps through 336 units with autoSelect, copy and paste of a step,
// interpolation between steps, removing a snapshot parameter, and the script lines.
#include "controls/AM_View_SnapshotDial.h"

#include "SliderRig.h"
#include "gui/AM_ViewControlUndo.h"
#include "gui/ViewManInputRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace snapshotdialtest {

// The order of the table matters because the tests reach steps by parameter distance: Dial is
// entry 0, A0 to A7 are 1 to 8, B0 to B7 are 9 to 16 and Txt is 17. That makes 18 entries, and the
// menu counts further down depend on this number.
void buildSnapModule(ktest::TestEngine& e) {
    std::vector<ParameterInfo> table = {ktest::floatParam("Dial", "Dial", 0, 8, 0)};
    static const char* names[16] = {"A0", "A1", "A2", "A3", "A4", "A5", "A6", "A7",
                                    "B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7"};
    for (const char* n : names)
        table.push_back(ktest::floatParam(n, n, 0, 100, 0));
    table.push_back(ParameterInfo("Txt", "Text", AM_ParamKind::kComplexText, 0, 16, 0, ""));
    e.addModule(new keditor::BlockModule(&e, "Snp: Snapshots", std::move(table)));
}

// Each test gets its own rig with a dial holding two snapshot parameters, A0 and B0. Here r must
// stay declared before dial, since dial's initialiser uses it.
class SnapshotDial : public testing::Test {
protected:
    keditor::EditorRig r{buildSnapModule};
    ktest::LogCapture log;
    AM_View_SnapshotDial* dial = r.add(new AM_View_SnapshotDial(&r.viewMan, {0, 0, 129, 129}));
    int32_t id(const char* n) { return r.id("Snp", n); }
    float value(const char* n) { return r.engine.getParameterValue(id(n), false); }
    void set(const char* n, float v) { r.engine.setParameterValue(id(n), v, false); }
    void SetUp() override {
        // Dial's range of 0 to 8 gives the ring its eight steps.
        dial->connectParameterPort(0, r.param("Snp", "Dial"));
        for (const char* p : {"A0", "B0"})
            dial->addSnapshotParameter(id(p));
        // The alias sets the distance between steps: A1 lies one after A0, so step k of the first
        // snapshot parameter is A0 + k, and B1 does the same for the B row.
        dial->setAlias(0, id("A1"));
        dial->setAlias(1, id("B1"));
    }
    // A point on the ring at step k of 8.
    std::pair<float, float> ringPoint(int k) {
        // Step 0 is at the top and y grows downwards, hence sin for x and minus cos for y. Step 2
        // gives a quarter turn, about (124.5, 64.5), on a radius of 60 around the centre of the
        // 129 unit square.
        const float a = static_cast<float>(k) / 8 * 2 * 3.14159265f;
        return {64.5f + 60 * std::sin(a), 64.5f - 60 * std::cos(a)};
    }
    // The command number travels in the high 16 bits. The tests send 1 for AutoSelect, 20 and 21
    // for the two interpolations, 30 for copy and 31 for paste.
    void menuCommand(uint32_t high) { dial->handleEditCommand(0, 0, 0, true, (high << 16) | 5u, nullptr); }
    // The step clicked here is the one the next menuCommand works on, so this call has to come
    // first. It leaves the selected step alone, which the interpolation test relies on.
    void rightClickStep(int k) {
        auto [x, y] = ringPoint(k);
        dial->mouseDown(x, y, AM_View_SnapshotDial::kRightButton);
    }
};

TEST_F(SnapshotDial, TheRingStepUnderAPointStartsAtTheTopAndRunsClockwise) {
    for (int k = 0; k < 8; ++k) {
        auto [x, y] = ringPoint(k);
        EXPECT_TRUE(dial->onRing(x, y));
        EXPECT_EQ(dial->stepAt(x, y), k);
    }
    // 0.2 radians is about a quarter of a step, so this point lies at about 7.75. It has to round
    // to 8 and wrap to 0, not stop at 7.
    EXPECT_EQ(dial->stepAt(64.5f - 60 * std::sin(0.2f), 64.5f - 60 * std::cos(0.2f)), 0)
        << "just left of the top";
    // Half the ring's radius is already inside, where a press turns the dial instead of selecting
    // a step.
    EXPECT_FALSE(dial->onRing(64.5f + 30, 64.5f));
}

TEST_F(SnapshotDial, ALeftClickSelectsAStepAndRetargetsBoundControls) {
    auto* knob = r.add(new kvc::TestControl(&r.viewMan));
    knob->connectParameterPort(0, r.param("Snp", "A0"));
    set("A3", 42);
    set("Dial", 1.5f);
    auto [x, y] = ringPoint(3);
    // A ring click answers false, whereas the press in the centre that starts a turn answers true.
    EXPECT_FALSE(dial->mouseDown(x, y, 0));
    EXPECT_EQ(dial->getSelectedStep(), 3);
    ASSERT_NE(knob->getParamInfo(0), nullptr);
    EXPECT_EQ(knob->getParamInfo(0)->ParamID, static_cast<uint32_t>(id("A3")))
        << "the knob follows to p + 3 x offset";
    EXPECT_FLOAT_EQ(knob->getValue(0), 42);
    // 1.5 lies between two steps, so any write of the selected step to the dial's own parameter
    // would show.
    EXPECT_FLOAT_EQ(value("Dial"), 1.5f) << "the dial's value stays";
}

TEST_F(SnapshotDial, TurningWrapsThrough336UnitsAndAutoSelectPicksTheNearestStep) {
    float v = 7.5f;
    dial->setPortValue(0, &v);
    EXPECT_TRUE(dial->mouseDown(64.5f, 64.5f, 0));
    // Moving up raises the value: 42 of 336 units is an eighth of the range of 8, so 7.5 becomes
    // 8.5 and wraps to 0.5.
    dial->mouseDrag(64.5f, 64.5f - 42, 0);
    EXPECT_NEAR(value("Dial"), 0.5f, 1e-4) << "one step is 42 units: past the end to 0.5";
    EXPECT_EQ(dial->getSelectedStep(), 1) << "0.5 rounds to step 1";
    // The release point counts as movement too. It lies 84 units below the last drag point, two
    // steps down, so 0.5 becomes -1.5 and wraps to 6.5, which rounds to step 7.
    dial->mouseUp(64.5f, 64.5f - 42 + 84, 0);
    EXPECT_NEAR(value("Dial"), 6.5f, 1e-4) << "below 0 wraps to the end";
    EXPECT_EQ(dial->getSelectedStep(), 7);
    menuCommand(1);
    EXPECT_FALSE(dial->getAutoSelect());
    dial->mouseDown(64.5f, 64.5f, 0);
    // Two steps up take 6.5 past the end to 0.5, which would select step 1 if autoSelect were
    // still on.
    dial->mouseDrag(64.5f, 64.5f - 84, 0);
    EXPECT_EQ(dial->getSelectedStep(), 7) << "without autoSelect the step stays";
    dial->connectParameterPort(0, nullptr);
    AM_View_SnapshotDial empty(&r.viewMan);
    empty.connectParameterPort(0, r.param("Snp", "A0"));
    // A range from 0 to 0 leaves no steps to turn through. The drag must report this in the log
    // instead of computing with a step count of zero.
    const ParameterInfo zero = ktest::floatParam("Zero", "Zero", 0, 0, 0);
    empty.connectParameterPort(0, &zero);
    empty.mouseDrag(0, 0, 0);
    EXPECT_TRUE(log.contains("numSnapSots == 0"));
}

TEST_F(SnapshotDial, CopyAndPasteAStepInOneUndoGroup) {
    set("A2", 11), set("B2", 22);
    rightClickStep(2);
    menuCommand(30);
    // The scrapbook index is the snapshot parameter's slot, not the step: 0 is the A row and 1 the
    // B row.
    EXPECT_TRUE(log.contains("scrapBook[ 0 ] = 11"));
    EXPECT_TRUE(log.contains("scrapBook[ 1 ] = 22"));
    rightClickStep(5);
    // The count is taken before A5 and B5 are set. Those writes go straight to the engine and add
    // no undo group, so the single new group comes from the paste.
    const std::size_t groups = r.viewMan.history.size();
    set("A5", 1), set("B5", 2);
    menuCommand(31);
    EXPECT_FLOAT_EQ(value("A5"), 11);
    EXPECT_FLOAT_EQ(value("B5"), 22);
    EXPECT_TRUE(log.contains("paste Snapshotdial"));
    ASSERT_EQ(r.viewMan.history.size(), groups + 1) << "the paste is one undo group";
    ASSERT_TRUE(r.viewMan.undo());
    EXPECT_FLOAT_EQ(value("A5"), 1) << "one undo takes back both parameters";
    EXPECT_FLOAT_EQ(value("B5"), 2);
}

TEST_F(SnapshotDial, ADoubleClickOnTheRingRecordsThePortsUndo) {
    set("Dial", 0);
    auto [x, y] = ringPoint(3);
    dial->onDoubleClick(x, y, 0);
    ASSERT_NE(r.viewMan.pending, nullptr);
    EXPECT_NE(dynamic_cast<AM_ViewControl_ParameterUndoPort*>(r.viewMan.pending), nullptr)
        << "the port's record";
    EXPECT_NE(value("Dial"), 0) << "the step under the point";
    // The double click leaves its record pending; addUndo moves it into the history, and undo
    // needs it there.
    r.viewMan.addUndo();
    ASSERT_TRUE(r.viewMan.undo());
    EXPECT_FLOAT_EQ(value("Dial"), 0) << "undone to the value before";
}

TEST_F(SnapshotDial, InterpolationFillsTheStepsBetweenInEitherDirection) {
    for (int k = 0; k < 8; ++k)
        set(("A" + std::to_string(k)).c_str(), 5);
    set("A6", 60), set("A1", 10);
    auto [x, y] = ringPoint(6);
    // The left click fixes step 6 as the selected end, and the right click that follows gives step
    // 1 as the other end.
    dial->mouseDown(x, y, 0);
    rightClickStep(1);
    menuCommand(20);
    EXPECT_TRUE(log.contains("interpolate Snapshotdial counter clockwise 6 - 1"));
    // The path 6, 7, 0, 1 has three intervals, so the 50 between the end values splits into
    // thirds: A7 becomes about 43.33 and A0 about 26.67.
    EXPECT_NEAR(value("A7"), 60 + (10 - 60) / 3.0f, 1e-3);
    EXPECT_NEAR(value("A0"), 60 + (10 - 60) * 2 / 3.0f, 1e-3);
    EXPECT_FLOAT_EQ(value("A3"), 5) << "the other way round is untouched";
    // The same two ends now join the other way, through 2, 3, 4 and 5. Five intervals of 10 give
    // 20, 30, 40 and 50.
    menuCommand(21);
    for (int s = 2; s <= 5; ++s)
        EXPECT_NEAR(value(("A" + std::to_string(s)).c_str()), 10 + (60 - 10) * (s - 1) / 5.0f, 1e-3) << s;
    // Step 6 is still selected, and 7 is its neighbour, so there is no step between them to fill.
    rightClickStep(7);
    menuCommand(20);
    EXPECT_TRUE(log.contains("two adjacent steps, nothing to interpolate"));
}

TEST_F(SnapshotDial, RemovingAMiddleSnapshotParameterMovesTheLastIntoItsPlace) {
    // Txt takes slot 2 and gets no alias, which makes it distinguishable from B0 after the move.
    dial->addSnapshotParameter(id("Txt"));
    dial->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, (2u << 16) | 5u,
                            const_cast<ParameterInfo*>(r.param("Snp", "B0")));
    EXPECT_EQ(dial->getParamCount(), 2);
    EXPECT_EQ(dial->getSnapshotParam(1), id("Txt"));
    // The alias has to move together with its parameter. If only the parameter moved, Txt would
    // inherit B1 from the removed slot.
    EXPECT_EQ(dial->getAliasParam(1), -1);
    EXPECT_EQ(dial->getSnapshotParam(2), -1);
}

TEST_F(SnapshotDial, TheEditMenuAddsRemovesAndAliasesSnapshotParameters) {
    r.viewMan.editMode = true;
    dial->buildEditMenu(0, 0, true);
    const auto added = r.viewMan.itemsOf(r.viewMan.submenu({"Add SnapShotParam", "Snapshots"}));
    ASSERT_EQ(added.size(), 18u);
    // The list follows the module's table from Dial onwards, so entry 3 is A2.
    dial->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, added[3].id, added[3].pointer);
    EXPECT_EQ(dial->getParamCount(), 3);
    EXPECT_EQ(dial->getSnapshotParam(2), id("A2"));
    dial->buildEditMenu(0, 0, true);
    const auto aliases = r.viewMan.itemsOf(r.viewMan.submenu({"Set AliasParam", "A0"}));
    // This list starts at the snapshot parameter itself, so an entry's index equals the step
    // distance it sets: entry 1 is A1, entry 2 is A2.
    ASSERT_EQ(aliases.size(), 17u) << "from A0 to the end of the parameters";
    EXPECT_EQ(aliases[1].flags, 0x60000u) << "the current alias A1";
    dial->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, aliases[2].id, aliases[2].pointer);
    EXPECT_EQ(dial->getAliasParam(0), id("A2"));
}

TEST_F(SnapshotDial, ScriptLinesWithModuleAndShortNames) {
    dial->setName("sd");
    const std::string text = kslider::scriptText(*dial);
    EXPECT_NE(text.find("\nPROPERTY control='sd' name='s_parameter' id='0' value='Snp:A0'"),
              std::string::npos);
    EXPECT_NE(text.find("\nPROPERTY control='sd' name='s_offset' id='1' value='Snp:B1'"), std::string::npos);
    AM_View_SnapshotDial other(&r.viewMan);
    // Filling slot 3 first leaves slots 0 to 2 empty, yet the count becomes 4, because it follows
    // the highest slot used.
    other.readProperty("s_parameter", 3, "Snp:B0");
    other.readProperty("s_offset", 3, "Snp:B1");
    // Slot numbers 64 and -1 are out of range and are ignored, as is the overlong name for slot 5.
    // Had any of them been stored, the count below would not be 4.
    other.readProperty("s_parameter", 64, "Snp:A0");
    other.readProperty("s_parameter", -1, "Snp:A0");
    other.readProperty("s_parameter", 5, "Snp:ThisNameIsFarTooLong");
    EXPECT_EQ(other.getParamCount(), 4);
    EXPECT_EQ(other.getSnapshotParam(3), id("B0"));
    EXPECT_EQ(other.getAliasParam(3), id("B1"));
    // A name that matches no parameter leaves the slot at -1.
    other.readProperty("s_parameter", 2, "Missing");
    EXPECT_EQ(other.getSnapshotParam(2), -1);
}

TEST_F(SnapshotDial, StepsBeyondThePluginsParametersAreSkipped) {
    // With a distance of 100000, step 3 of slot 0 lands far past the last parameter and
    // stepParameter answers 0. Step 0 adds no distance, so it still finds A0.
    dial->setAlias(0, id("A0") + 100000);
    EXPECT_EQ(dial->stepParameter(0, 3), 0);
    EXPECT_EQ(dial->stepParameter(0, 0), id("A0"));
    // Paste and copy at step 3 must both pass over slot 0; a scrapbook line for it would mean the
    // copy had read a parameter that does not exist.
    rightClickStep(3);
    menuCommand(31);
    menuCommand(30);
    EXPECT_FALSE(log.contains("scrapBook[ 0 ]"));
}

// Both popups answer what the manager's menu answered.
TEST_F(SnapshotDial, BothPopupsAnswerTheMenusResult) {
    for (const bool result : {true, false}) {
        r.viewMan.menuResult = result;
        const int before = r.viewMan.menusShown;
        auto [x, y] = ringPoint(2);
        EXPECT_EQ(dial->mouseDown(x, y, AM_View_SnapshotDial::kRightButton), result) << "ring menu";
        EXPECT_EQ(r.viewMan.items.front().text, "Copy");
        EXPECT_EQ(dial->mouseDown(64.5f, 64.5f, AM_View_SnapshotDial::kRightButton), result) << "centre menu";
        EXPECT_EQ(r.viewMan.items.front().text, "AutoSelect");
        EXPECT_EQ(r.viewMan.menusShown, before + 2);
    }
}

// The dial's popups through the window's manager: the chosen item reaches the dial (the
// AutoSelect switch inside the ring, an interpolation on the ring), and a dial freed while its
// menu is open is not told the choice (ASan).
TEST(SnapshotDialMenus, TheChoiceReachesTheDialUnlessItWasFreedWhileTheMenuWasOpen) {
    kvm::Editor editor(140.0f, 140.0f);
    auto* dial = new AM_View_SnapshotDial(editor.manager.get(), {0, 0, 129, 129});
    editor.top->addChild(dial, AM_ViewControl::kAllLayers, false);
    editor.show();
    std::vector<std::string> offered;
    // The chooser stored here runs later, when a menu opens, so text is captured by value; a
    // reference to this lambda's argument would dangle by then.
    const auto choose = [&](const char* text) {
        editor.manager->chooser = [&offered, text](const AM_PopupMenuDescription& d) {
            offered.clear();
            for (const AM_PopupEntry& e : d.menus.at(0))
                offered.push_back(e.label);
            return kvm::CountingViewMan::itemNamed(d, text);
        };
    };
    ASSERT_TRUE(dial->getAutoSelect());
    choose("AutoSelect");
    AM_Point centre{64.5f, 64.5f};
    EXPECT_FALSE(editor.manager->handleMouseDown(centre, AM_View_SnapshotDial::kRightButton));
    EXPECT_FALSE(dial->getAutoSelect()) << "offered: " << offered.size();
    {
        ktest::LogCapture log;
        choose("Interpolate ->");
        AM_Point step2{124.0f, 64.5f}; // on the ring, a quarter turn: step 2 of 8
        editor.manager->handleMouseDown(step2, AM_View_SnapshotDial::kRightButton);
        // No parameter is connected and no step was selected, so the selected end is step 0. The
        // clockwise path runs from the clicked step 2 up through 7 to 0.
        EXPECT_TRUE(log.contains("interpolate Snapshotdial clockwise 2 - 0")) << log.joined();
    }
    editor.manager->handleMouseUp(centre);
    // Freed while its menu is open (a skin reload in the menu's loop): the choice goes nowhere.
    editor.manager->chooser = [&](const AM_PopupMenuDescription& d) {
        // The dial leaves the view tree before it is deleted, so the tree keeps no pointer to
        // freed memory.
        dial->unlinkFromTree();
        delete dial;
        dial = nullptr;
        return kvm::CountingViewMan::itemNamed(d, "AutoSelect");
    };
    // The chooser sets dial to null during the call, so the call goes through a copy. After it
    // returns, doomed points at freed memory and must not be used.
    auto* doomed = dial;
    doomed->mouseDown(64.5f, 64.5f, AM_View_SnapshotDial::kRightButton);
    EXPECT_EQ(dial, nullptr);
    EXPECT_FALSE(editor.manager->getMenuTable().isOpen());
}

} // namespace snapshotdialtest
