// Default controls for a module's parameters: real knobs, buttons and displays placed in rows.
#include "controls/AM_View_Display.h"
#include "controls/AM_View_Knob.h"
#include "controls/ButtonRig.h"
#include "gui/AM_RootView.h"
#include "gui/ViewManRig.h"

#include <gtest/gtest.h>

namespace {

// Runs default control placement on a real view manager. The members at the bottom build in the
// order they stand: the manager needs the rig's interface and the pane needs the manager, so that
// order must stay.
class DefaultControls : public testing::Test {
protected:
    DefaultControls() {
        manager->registerBuiltIns();
        manager->registerControl(pane, nullptr);
        pane->setScriptPersistent(false);
    }
    ~DefaultControls() override { kviewman::closeEditor(manager); }
    // Follows the sibling chain from the pane's first child, so the result has the order of the
    // child list, which the index-based checks below rely on.
    std::vector<AM_ViewControl*> placed() {
        std::vector<AM_ViewControl*> out;
        for (AM_ViewControl* c = pane->getFirstChildControl(); c; c = c->getNextSiblingControl())
            out.push_back(c);
        return out;
    }
    kbutton::Rig r;
    AM_ViewMan* manager = new AM_ViewMan(&r.vi, nullptr, nullptr);
    kvc::TestControl* pane = new kvc::TestControl(manager, {0, 0, 200, 300}, true);
};

} // namespace

TEST_F(DefaultControls, KnobsButtonsAndDisplaysInRowsWrappedAtThePaneWidth) {
    ktest::LogCapture log;
    manager->createControlForParameter(pane, r.param("Def", "A")->moduleIndex);
    const std::vector<AM_ViewControl*> controls = placed();
    ASSERT_EQ(controls.size(), 6u) << "four knobs, a button, a display; flagged ones get nothing";
    struct Expect {
        const char* type;
        float x, y;
        const char* parameter;
    };
    // Knobs are 48 wide with a gap of 12, hence 12, 72 and 132. A fourth in that row would run
    // from 192 to 240, beyond the 200-wide pane, so it drops to y = 12 + 48 + 24 = 84.
    const Expect expected[] = {{"Knob", 12, 12, "A"},           {"Knob", 72, 12, "B"},
                               {"Knob", 132, 12, "C"},          {"Knob", 12, 84, "D"},
                               {"Button On-Off", 72, 84, "Sw"}, {"Display", 110, 84, "Num"}};
    for (std::size_t i = 0; i < controls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(controls[i]->getTypeName(), expected[i].type);
        EXPECT_FLOAT_EQ(controls[i]->getRelativeX(), expected[i].x);
        EXPECT_FLOAT_EQ(controls[i]->getRelativeY(), expected[i].y);
        ASSERT_NE(controls[i]->getParamInfo(0), nullptr);
        EXPECT_STREQ(controls[i]->getParamInfo(0)->shortName, expected[i].parameter);
        EXPECT_TRUE(controls[i]->getControlFlags() & 0x10000u) << "saved with the skin";
        EXPECT_TRUE(controls[i]->isVisible(false));
    }
    EXPECT_FLOAT_EQ(controls[0]->getBounds().width, 48.0f);
    EXPECT_NE(dynamic_cast<AM_View_Knob*>(controls[1]), nullptr) << "later knobs are copies of real knobs";
    EXPECT_TRUE(log.contains("ParamID 0"));
    EXPECT_TRUE(log.contains("Parameter Num"));
    EXPECT_FALSE(log.contains("Parameter Hid"));
}

TEST_F(DefaultControls, TheRowBreakUsesTheTallestControlOfTheWholeCall) {
    const AM_View_ControlType* knob = manager->getControlTypeList();
    // Stops at the named type or at the null that ends the list; the assertion below catches a
    // missing name before the dereference.
    while (knob && std::string(knob->scriptName) != "Knob")
        knob = knob->next;
    const AM_View_ControlType* button = manager->getControlTypeList();
    while (button && std::string(button->scriptName) != "Button On-Off")
        button = button->next;
    ASSERT_TRUE(knob && button);
    // Carries the running position and the row height from call to call, so one object has to
    // serve the whole sequence.
    AM_ViewMan::DefaultControlLayout state;
    state.limit = 188;
    const ParameterInfo& a = *r.param("Def", "A");
    const ParameterInfo& sw = *r.param("Def", "Sw");
    manager->placeDefaultControl(state, pane, 0, *knob, a);
    // Buttons advance by 38, a width of 26 plus the gap of 12. After the knob they start at 72,
    // 110 and 148; the next would end at 186 + 26 = 212, past the limit of 188, so the fourth
    // opens the second row.
    for (int i = 0; i < 6; ++i)
        manager->placeDefaultControl(state, pane, 1, *button, sw); // wraps after the knob row
    const std::vector<AM_ViewControl*> controls = placed();
    ASSERT_EQ(controls.size(), 7u);
    EXPECT_FLOAT_EQ(controls[6]->getRelativeY(), 12.0f + 48.0f + 24.0f)
        << "the knob's height, not the buttons'";
    // The second row already holds buttons at 12, 50 and 88. These two aim for 126 and 164, and
    // 164 + 26 = 190 passes 188, so the last one opens a third row. That break still adds 48 + 24
    // although the second row has no knob.
    manager->placeDefaultControl(state, pane, 1, *button, sw);
    manager->placeDefaultControl(state, pane, 1, *button, sw);
    EXPECT_FLOAT_EQ(placed().back()->getRelativeY(), 12.0f + 2 * (48.0f + 24.0f));
}

TEST_F(DefaultControls, SnapToGridForwardsToTheRootView) {
    AM_Point offset{0, 0};
    EXPECT_FALSE(manager->snapToGrid({43, 100}, offset)) << "no root view: nothing snaps";
    manager->createRootControl();
    ASSERT_NE(manager->getRootView(), nullptr);
    manager->getRootView()->gridSpacing = 20;
    manager->getRootView()->showGrid = 1;
    offset = {0, 0};
    // 43 lies 3 past the grid line at 40, hence an x offset of -3; 100 is on a line already.
    EXPECT_TRUE(manager->snapToGrid({43, 100}, offset)) << "the root view's 20-unit grid";
    EXPECT_FLOAT_EQ(offset.x, -3.0f);
    EXPECT_FLOAT_EQ(offset.y, 0.0f);
    manager->getRootView()->gridSpacing = 32;
    offset = {0, 0};
    EXPECT_FALSE(manager->snapToGrid({50, 50}, offset)) << "18 from the line: out of reach";
}

namespace {

// Records command codes and texts in call order. A null text is stored as a marker, because
// building a std::string from a null pointer is undefined.
class CommandViewMan : public AM_ViewMan {
public:
    using AM_ViewMan::AM_ViewMan;
    void handleCommand(uint32_t code, const char* text) override {
        calls.emplace_back(code, text ? text : "<none>");
    }
    std::vector<std::pair<uint32_t, std::string>> calls;
};

} // namespace

TEST(AM_View_ButtonCommands, LinkTextTableCodesAndTheWebSiteItemReachTheManager) {
    kbutton::Rig r;
    auto* manager = new CommandViewMan(&r.vi, nullptr, nullptr);
    auto* b = new AM_View_Button(manager);
    manager->registerControl(b, nullptr);
    b->setScriptPersistent(false);
    b->setCommand(AM_ViewMan::commandCode("_lnk"), "https://tavr.example/", false);
    EXPECT_FALSE(b->mouseDown(2, 2, 0));
    b->setCommand(AM_ViewMan::commandCode("nepr"), "next", false);
    b->mouseDown(2, 2, 0);
    // The web item hands over the button's name as its address, not the command's own text, so the
    // name has to be set before the item is chosen.
    b->setName("https://tavr.example/manual");
    b->setCommand(AM_ViewMan::commandCode("_web"), "?", false);
    EXPECT_TRUE(b->handleEditCommand(0, 0, 0, true, 616u << 16 | 5u, nullptr));
    const std::vector<std::pair<uint32_t, std::string>> expected = {
        {AM_ViewMan::commandCode("_lnk"), "https://tavr.example/"},
        {AM_ViewMan::commandCode("nepr"), "<none>"},
        {AM_ViewMan::commandCode("_web"), "https://tavr.example/manual"}};
    EXPECT_EQ(manager->calls, expected);
    kviewman::closeEditor(manager);
}
