// The record knob: Alt arms recording into the step after the playing one (wrapping to the first),
// no second write of an unchanged pair, the offset menu, the "Menu" names in the label child, the
// learn commands left to the base, bounded name tables and the script line.
#include "controls/AM_View_Rec_Knob.h"
#include "layout/AM_View_Label.h"

#include "SliderRig.h"

#include <gtest/gtest.h>

namespace recknobtest {

// Builds the module under test. S0 to S3 must stay neighbours in this order, because the tests
// record with an offset of 1 and expect step 2 to land in S2. Pos runs 0 to 3, so a playing step
// of 3 is the last one and the next recorded step is 0. The new module is also kept in
// kslider::sliderModule, which playing() writes through.
void buildRecModule(ktest::TestEngine& e) {
    e.addModule(kslider::sliderModule = new keditor::BlockModule(
                    &e, "Rec: Record",
                    {ktest::floatParam("Val", "Value", 0, 100, 50), ktest::intParam("Menu", "Menu", 2, 5, 2),
                     ktest::floatParam("S0", "Step0", 0, 10, 0), ktest::floatParam("S1", "Step1", 0, 10, 0),
                     ktest::floatParam("S2", "Step2", 0, 10, 0), ktest::floatParam("S3", "Step3", 0, 10, 0),
                     ParameterInfo("Pos", "Position", AM_ParamKind::kMeter, 0, 3, 0, ""),
                     ktest::intParam("Huge", "Huge", 0, 99999, 0)}));
}

class RecKnob : public testing::Test {
protected:
    keditor::EditorRig r{buildRecModule};
    AM_View_Rec_Knob* knob = r.add(new AM_View_Rec_Knob(&r.viewMan, {0, 0, 28, 28}));
    float value(const char* name) { return r.engine.getParameterValue(r.id("Rec", name), false); }
    void SetUp() override {
        // Port 0 carries the knob's own value, port 2 the first step's parameter and port 3 the
        // playing position. Port 1, the menu, stays free for the test that needs it.
        knob->connectParameterPort(0, r.param("Rec", "Val"));
        knob->connectParameterPort(2, r.param("Rec", "S0"));
        knob->connectParameterPort(3, r.param("Rec", "Pos"));
        knob->readProperty("recParamOffset", 0, "1");
    }
    // Sets the position meter from the module's side. The knob's step is checked after a following
    // timer() call, so keep that order: position 1, then a tick, gives step 2.
    void playing(float step) {
        kslider::sliderModule->setVariable(r.param("Rec", "Pos")->parameterIndex, step);
    }
};

TEST_F(RecKnob, AltRecordsIntoTheStepAfterThePlayingOne) {
    EXPECT_TRUE(knob->mouseDown(10, 50, AM_View_Rec_Knob::kAlt));
    EXPECT_EQ(knob->getRecMode(), 1);
    playing(1);
    knob->timer();
    EXPECT_EQ(knob->getRecStep(), 2);
    knob->mouseDrag(10, 46, 0);
    EXPECT_FLOAT_EQ(value("S2"), 2) << "4 pixels x 0.5";
    EXPECT_FLOAT_EQ(value("Val"), 50) << "the knob's own value stays";
    playing(3);
    knob->timer();
    // The height is counted from the press at 50, so 10 pixels x 0.5 give 5.
    knob->mouseDrag(10, 40, 0);
    EXPECT_FLOAT_EQ(value("S0"), 5) << "the playing step is the last: the first step's parameter";
    // The 9 is written behind the knob's back. If the same drag or the next tick wrote again, the
    // 5 would return and show it.
    r.engine.setParameterValue(r.id("Rec", "S0"), 9, false);
    knob->mouseDrag(10, 40, 0);
    knob->timer();
    EXPECT_FLOAT_EQ(value("S0"), 9) << "an unchanged value and step is not written again";
    knob->mouseUp(10, 40, 0);
    EXPECT_EQ(knob->getRecMode(), 0);
    knob->mouseDown(10, 50, 0);
    knob->mouseDrag(10, 30, 0);
    EXPECT_FLOAT_EQ(value("Val"), 60) << "without Alt it is a knob";
}

TEST_F(RecKnob, StepsBeyondThePluginsParametersAreNotWritten) {
    // With this offset the target of step 1 lies far beyond the module's eight parameters, so the
    // write has to be dropped.
    knob->readProperty("recParamOffset", 0, "100000");
    knob->mouseDown(10, 50, AM_View_Rec_Knob::kAlt);
    playing(0);
    knob->timer();
    knob->mouseDrag(10, 40, 0);
    EXPECT_FLOAT_EQ(value("S1"), 0);
}

TEST_F(RecKnob, TheOffsetMenuAndTheScriptLine) {
    r.viewMan.editMode = true;
    knob->buildEditMenu(0, 0, true);
    const auto items = r.viewMan.itemsOf(r.viewMan.submenu({"Rec Param Offset"}));
    // Entry i stands for offset i + 1, so entry 0 is the current 1 and entry 6 sets 7.
    ASSERT_EQ(items.size(), 16u);
    EXPECT_EQ(items[15].text, "Param +16");
    EXPECT_EQ(items[0].flags, 0x60000u) << "the current offset 1 is ticked";
    knob->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, items[6].id, items[6].pointer);
    EXPECT_EQ(knob->getRecParamOffset(), 7);
    knob->setName("rk");
    EXPECT_NE(
        kslider::scriptText(*knob).find("\nPROPERTY control='rk' name='recParamOffset' id='0' value='7'"),
        std::string::npos);
}

TEST_F(RecKnob, MenuNamesReachTheLabelAndLearnCommandsTheBase) {
    auto* label = new AM_View_Label(&r.viewMan);
    knob->connectParameterPort(1, r.param("Rec", "Menu"));
    // The range 2 to 5 includes both ends, which makes four names; name 2 belongs to value 4.
    ASSERT_EQ(knob->getMenuNames().size(), 4);
    knob->addChild(label, AM_ViewControl::kAllLayers, false);
    knob->handleEditCommand(0, 0, 0, true, (2u << 16) | 5u, nullptr);
    EXPECT_FLOAT_EQ(value("Menu"), 4) << "menuMin + 2";
    EXPECT_STREQ(label->getText(), knob->getMenuNames().at(2));
    knob->handleEditCommand(0, 0, 0, true, (201u << 16) | 5u, nullptr);
    EXPECT_FLOAT_EQ(value("Menu"), 4) << "unlearn is not a menu value";
    // The upper half of the command id is the menu index: 2 + 9 = 11 lies above the maximum of 5,
    // so the value stays at 4.
    knob->handleEditCommand(0, 0, 0, true, (9u << 16) | 5u, nullptr);
    EXPECT_FLOAT_EQ(value("Menu"), 4) << "outside the parameter's range";
    knob->connectParameterPort(1, r.param("Rec", "Huge"));
    EXPECT_TRUE(knob->getMenuNames().empty()) << "100000 values get no table";
}

// Flag 2 is the fine one. Without it the factor grows with the span, from 1 at 100 to 4 at 200;
// with it short spans are slowed, down to 0.04 at 5, while 100 still gives 1.
TEST(RecKnobDragFactor, FollowsTheSpanAndTheFineFlag) {
    const struct {
        float span;
        uint32_t flags;
        float factor;
    } cases[] = {{200, 0, 4},   {150, 0, 2},   {100, 0, 1},   {5, 0, 1},
                 {5, 2, 0.04f}, {10, 2, 0.2f}, {50, 2, 0.4f}, {100, 2, 1}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(AM_recKnobDragFactor(c.span, c.flags), c.factor) << c.span;
}

} // namespace recknobtest
