// The control link over two sliders: presses and drags reaching both, the matrix-spot exception,
// the proportional switch with Alt, the mirrored wheel, the active graphic's three ticks, the
// control below, forwarded right clicks, linking through the edit menu, missing and deleted
// controls, the MIDI-learn list and the script lines.
#include "controls/AM_View_ControlLink.h"

#include "SliderRig.h"
#include "controls/AM_View_Slider.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace controllinktest {

// Checks how one control drives two others. The fixture binds two sliders to different parameters
// and puts them in slots 0 and 1 of the link; the tests then send input to the link and read the
// parameter values back from the rig. Sliders and link share one rectangle, so a single point hits
// all three, and the order in which they were added decides which lies on top. The expected
// numbers build on Big starting at 2 and Wide at 0.
class ControlLink : public testing::Test {
protected:
    kslider::Rig r;
    AM_View_Slider* first = r.add(new AM_View_Slider(&r.viewMan, {20, 20, 24, 103}));
    AM_View_Slider* second = r.add(new AM_View_Slider(&r.viewMan, {20, 20, 24, 103}));
    AM_View_ControlLink* link = r.add(new AM_View_ControlLink(&r.viewMan, {20, 20, 24, 103}));

    void SetUp() override {
        first->setName("First");
        second->setName("Second");
        first->connectParameterPort(0, r.p("Big"));
        second->connectParameterPort(0, r.p("Wide"));
        link->setLinkedControl(0, first);
        link->setLinkedControl(1, second);
    }
    // Plays a press, drag and release on the link at a constant x, with the same modifiers
    // throughout. Smaller y is upward, so 60 to 50 is ten units up.
    void gesture(float x, float y, std::uint32_t modifiers, float toY) {
        link->editModeMouseDown(x, y, modifiers, 0);
        link->editModeMouseDrag(x, toY, modifiers);
        link->editModeMouseUp(x, toY, modifiers);
    }
};

TEST_F(ControlLink, APressAndDragReachBothControls) {
    gesture(30, 60, 0, 50);
    // Both sliders get the same ten units of travel, but each turns them into a step of its own
    // parameter: 0.5 for Big, 20 for Wide.
    EXPECT_FLOAT_EQ(r.value("Big"), 2.5f);
    EXPECT_FLOAT_EQ(r.value("Wide"), 20);
}

TEST_F(ControlLink, AProportionalDragRaisesTheSecondAndLowersTheFirstAndAltSwaps) {
    link->setSwitchProportional(true);
    gesture(30, 60, 0, 50);
    EXPECT_FLOAT_EQ(r.value("Big"), 1.5f) << "mirrored through the press point";
    EXPECT_FLOAT_EQ(r.value("Wide"), 20);
    gesture(30, 60, AM_View_Slider::kAlt, 50);
    EXPECT_FLOAT_EQ(r.value("Big"), 2.0f) << "Alt: both the same way";
    EXPECT_FLOAT_EQ(r.value("Wide"), 40);
}

TEST_F(ControlLink, APressOverTheFirstControlsMatrixSpotReachesOnlyTheFirst) {
    // Announces Depth as the modulation of Big, which gives the first slider a matrix spot to
    // press. It has to come before the spot's centre is asked for.
    first->receiveMessage(r.root, AM_View_ModClient::kMsgModulation, r.id("Sld", "Big"),
                          const_cast<ParameterInfo*>(r.p("Depth")));
    const AM_Point spot = first->spotCentre();
    gesture(spot.x, spot.y, 0, spot.y - 3);
    EXPECT_FLOAT_EQ(r.value("Depth"), 4) << "the depth moved by 3";
    EXPECT_FLOAT_EQ(r.value("Big"), 2);
    EXPECT_FLOAT_EQ(r.value("Wide"), 0) << "the second control stays untouched";
}

TEST_F(ControlLink, TheWheelGoesMirroredToTheFirstUnderTheSwitch) {
    link->setSwitchProportional(true);
    r.viewMan.clearHistory();
    link->beginParameterGesture();
    link->mouseWheel(30, 60, 0, 1);
    link->endParameterGesture();
    EXPECT_FLOAT_EQ(r.value("Big"), 1);
    EXPECT_FLOAT_EQ(r.value("Wide"), 1);
    EXPECT_EQ(r.viewMan.titles().size(), 1u) << "one undo step for both";
}

TEST_F(ControlLink, TheActiveGraphicStaysThreeTicksAfterTheLastGesture) {
    kslider::FrameGraphic active(&r.viewMan, 24, 103);
    link->setGraphic(&active, 1);
    gesture(30, 60, 0, 50);
    std::vector<bool> shown;
    for (int i = 0; i < 4; ++i) {
        // Reads the state before the tick, so entry i tells what holds after i ticks: still active
        // after two, off after three.
        shown.push_back(link->isActive());
        link->timer();
    }
    EXPECT_EQ(shown, (std::vector<bool>{true, true, true, false}));
    AM_AGG_Context context(60, 130);
    link->paint(context);
    EXPECT_TRUE(active.positions.empty());
    link->mouseWheel(30, 60, 0, 1);
    link->paint(context);
    EXPECT_EQ(active.positions.size(), 1u);
    // The graphic is a local and the link outlives it, so the link must let go of it before the
    // test returns.
    link->setGraphic(nullptr, 1);
}

TEST_F(ControlLink, TheControlBelowIsNeverTheLinkItself) {
    EXPECT_EQ(link->getControlInPoint(30, 60, false, nullptr), link) << "outside the probe the link answers";
    // Both sliders cover this place; second is found because it was added after first. The root
    // lookup that follows shows that the search leaves the link itself hittable.
    EXPECT_EQ(link->findControlBelow(), second);
    EXPECT_EQ(r.root->getControlInPoint(30, 60, false, nullptr), link);
}

TEST_F(ControlLink, ARightClickIsForwardedToTheControlUnderThePoint) {
    auto* left = r.add(new kvc::TestControl(&r.viewMan, {100, 100, 40, 20}));
    auto* right = r.add(new kvc::TestControl(&r.viewMan, {20, 20, 40, 20}));
    link->setLinkedControl(0, left);
    link->setLinkedControl(1, right);
    link->setForwardRightClick(true);
    // (30, 30) lies inside the right control's rectangle, x 20 to 60 and y 20 to 40, and outside
    // the left one's, so the point and not the slot order decides who gets the click.
    EXPECT_FALSE(link->mouseDown(30, 30, 2));
    EXPECT_TRUE(left->downs.empty());
    EXPECT_EQ(right->downs.size(), 1u);
}

TEST_F(ControlLink, TheEditMenuLinksTheChosenSlider) {
    ktest::LogCapture log;
    r.viewMan.editMode = true;
    link->buildEditMenu(30, 60, true);
    const auto offered = r.viewMan.itemsOf(r.viewMan.submenu({"Linked Control 1"}));
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].text, "First");
    EXPECT_EQ(offered[0].flags, 0x60000u) << "the linked one is ticked";
    // The choice goes back with the item's own id and pointer. Menu titles count slots from 1 and
    // the accessors from 0, so Linked Control 1 is slot 0.
    link->handleEditCommand(30, 60, AM_ViewControl::kEditMenuContext, true, offered[1].id,
                            offered[1].pointer);
    EXPECT_EQ(link->getLinkedControl(0), second);
    EXPECT_TRUE(log.contains("linked control 1: Second"));
    r.viewMan.editMode = false;
}

TEST_F(ControlLink, AMissingNamedControlLeavesTheLinkWorkingWithTheOther) {
    ktest::LogCapture log;
    link->setName("Link");
    // A failed lookup clears the slot instead of keeping the earlier link to first, so the gesture
    // below has to get by with a null slot.
    link->readProperty("linkedControl1", 1, "Nobody");
    EXPECT_TRUE(log.contains("WOOOPS... Link wants linkedControl1 Nobody, but it doesn't exist...\n"));
    EXPECT_EQ(link->getLinkedControl(0), nullptr);
    gesture(30, 60, 0, 50);
    EXPECT_FLOAT_EQ(r.value("Wide"), 20);
    link->readProperty("linkedControl1", 1, "First");
    EXPECT_EQ(link->getLinkedControl(0), first);
}

TEST_F(ControlLink, ADeletedLinkedControlIsDropped) {
    // The slider leaves the tree before it is deleted, so the tree keeps no pointer to freed
    // memory. From here on first dangles and must not be used.
    first->dispose(true, false);
    first->unlinkFromTree();
    delete first;
    EXPECT_EQ(link->getLinkedControl(0), nullptr);
    gesture(30, 60, 0, 50);
    EXPECT_FLOAT_EQ(r.value("Wide"), 20);
}

TEST_F(ControlLink, TheMidiLearnListIsInAscendingLongNames) {
    const auto list = link->learnList();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0]->longName, "Big");
    EXPECT_STREQ(list[1]->longName, "Wide");
    // Swapping the slots must not change the list, which shows that its order comes from the
    // names.
    link->setLinkedControl(0, second);
    link->setLinkedControl(1, first);
    EXPECT_STREQ(link->learnList()[0]->longName, "Big");
    EXPECT_FALSE(link->mouseDown(30, 60, 2));
    const auto learn = r.viewMan.itemsOf(r.viewMan.submenu({"MidiLearn"}));
    ASSERT_EQ(learn.size(), 2u);
    EXPECT_EQ(learn[0].text, "Big");
    EXPECT_EQ(learn[1].text, "Wide");
}

TEST_F(ControlLink, LinkedControlsAndIsMidiLearnableAreWrittenAndRead) {
    link->setName("Link");
    link->setMidiLearnable(false);
    const std::string all = kslider::scriptText(*link);
    for (const char* line : {"\nPROPERTY control='Link' name='linkedControl1' id='1' value='First'",
                             "\nPROPERTY control='Link' name='linkedControl2' id='1' value='Second'",
                             "\nPROPERTY control='Link' name='isMidiLearnable' id='1' value='no'"})
        EXPECT_NE(all.find(line), std::string::npos) << line;
    link->setMidiLearnable(true);
    link->readProperty("isMidiLearnable", 1, "no");
    EXPECT_FALSE(link->isMidiLearnable());
}

} // namespace controllinktest
