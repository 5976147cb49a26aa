// Pointer input of the view manager through synthetic calls: point conversion, presses, releases,
// the wheel gesture, hover, the host click, edit-mode selection and the drop target.
#include "StubPresetList.h"
#include "ViewManInputRig.h"
#include "platform/AM_DragSessionWin.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using kvm::Editor;
using kvm::Log;
using kvm::PaintControl;

// One row of the conversion table: the scale, the view origin, a window point in pixels and the
// layout point it must become.
struct PointCase {
    float scale;
    AM_Point origin, window, layout;
};

class ViewManPointConversion : public ::testing::TestWithParam<PointCase> {};

TEST_P(ViewManPointConversion, WindowPixelsToLayoutUnits) {
    const PointCase& c = GetParam();
    Editor e(200.0f, 120.0f, c.scale);
    e.manager->setViewOrigin(c.origin.x, c.origin.y);
    // toLayoutPoint overwrites its argument, so it gets a copy and the constant parameter stays
    // intact.
    AM_Point p = c.window;
    e.manager->toLayoutPoint(p);
    EXPECT_EQ(p.x, c.layout.x);
    EXPECT_EQ(p.y, c.layout.y);
}

// The origin counts in window pixels and comes off before the division by the scale; the result is
// rounded to whole units, with halves going up. In the third row x is (31 - 10) / 2 = 10.5, which
// gives 11, and y is 9 / 2 = 4.5, which gives 5. Dividing first would give 15.5 - 10 = 5.5 for x.
// The last row rounds both ways: 16 / 1.5 = 10.67 becomes 11 and 14 / 1.5 = 9.33 becomes 9.
INSTANTIATE_TEST_SUITE_P(Cases, ViewManPointConversion,
                         ::testing::Values(PointCase{1.5f, {0, 0}, {15, 15}, {10, 10}},
                                           PointCase{1.0f, {5, 7}, {15, 15}, {10, 8}},
                                           PointCase{2.0f, {10, 0}, {31, 9}, {11, 5}},
                                           PointCase{1.5f, {0, 0}, {16, 14}, {11, 9}}));

TEST(ViewManPointer, APressWhileTrackingSendsTheOldControlItsReleaseFirst) {
    ktest::LogCapture capture;
    Editor e;
    e.add("a", {0, 0, 40, 40}, 0xFF0000FFu);
    e.add("b", {50, 0, 40, 40}, 0x00FF00FFu);
    e.show();
    EXPECT_TRUE(e.press(10, 10));
    EXPECT_TRUE(e.manager->isTracking());
    // No release came after the first press, so "a" is still tracked. Its "up" carries the
    // position of the new press, 60,10, and must be logged before "down b", so that two controls
    // are not held at once.
    EXPECT_TRUE(e.press(60, 10));
    EXPECT_TRUE(capture.contains("dragging was interrupted. sending mouse up"));
    EXPECT_EQ(e.log, (Log{"down a 10,10", "up a 60,10", "down b 60,10"}));
    e.release(61, 11);
    EXPECT_EQ(e.log.back(), "up b 61,11");
    EXPECT_FALSE(e.manager->isTracking());
    EXPECT_FALSE(e.manager->isInputBusy());
}

TEST(ViewManPointer, APressInsideTheExclusionRectangleIsRefused) {
    Editor e;
    PaintControl* a = e.add("a", {0, 0, 40, 40}, 0xFF0000FFu);
    e.add("b", {50, 0, 40, 40}, 0x00FF00FFu);
    e.show();
    e.press(10, 10);
    e.release(10, 10);
    // The rectangle covers "b" exactly. The press at 50,40 lies on its left edge and on its bottom
    // edge, 0 + 40, so both comparisons have to include the border.
    const AM_Rect field{50, 0, 40, 40};
    e.manager->setInputExclusionRect(&field);
    e.log.clear();
    EXPECT_FALSE(e.press(50, 40)) << "edges count";
    // A refused press leaves the active control as the earlier click on "a" set it.
    EXPECT_EQ(e.manager->getActiveControl(), a);
    EXPECT_TRUE(e.log.empty());
}

TEST(ViewManPointer, AReleaseWithoutAPressIsLoggedOnly) {
    ktest::LogCapture capture;
    Editor e;
    e.add("a", {0, 0, 40, 40}, 0xFF0000FFu);
    e.show();
    e.release(10, 10);
    EXPECT_TRUE(capture.contains("MouseUp Without Tracking\n"));
    EXPECT_TRUE(e.log.empty());
}

// Wheel events have no natural end, so a run is closed either by a count of timer ticks or by a
// wheel event over another control. The undo record belongs to the run, not to the single event.
TEST(ViewManPointer, AWheelRunIsOneGestureAndOneUndoRecord) {
    Editor e;
    PaintControl* knob = e.add("knob", {0, 0, 40, 40}, 0xFF0000FFu);
    PaintControl* other = e.add("other", {50, 0, 40, 40}, 0x00FF00FFu);
    for (PaintControl* c : {knob, other}) {
        c->setWheelGesturesFlag(true);
        // The factory captures the control pointer by value, because the loop variable changes,
        // and the record is given the address of that control's wheelValue.
        c->undoTarget = [c] { return new kvm::FloatUndo("Wheel", &c->wheelValue); };
    }
    e.show();
    for (int i = 0; i < 3; ++i)
        e.wheel(10, 10, 1.0f);
    EXPECT_EQ(e.count("begin knob"), 1);
    EXPECT_EQ(e.count("wheel knob"), 3);
    EXPECT_EQ(e.manager->getWheelTarget(), knob);
    // Nineteen ticks must leave the gesture open; the single tick after the loop is the twentieth
    // and closes it.
    for (int tick = 0; tick < 19; ++tick)
        e.manager->onTimer();
    EXPECT_EQ(e.count("end knob"), 0);
    e.manager->onTimer();
    EXPECT_EQ(e.count("end knob"), 1) << "20 ticks after the last event";
    EXPECT_EQ(e.undoRecords(), 1);
    e.manager->undo();
    EXPECT_EQ(knob->wheelValue, 0.0f) << "the record holds the whole run";

    // This starts a second run on the knob. The log is not cleared in between, so the expected
    // "end knob" count of 2 is the timed end above plus the end forced by the event at 60,10, with
    // no tick in between.
    e.wheel(10, 10, 1.0f);
    e.wheel(60, 10, -1.0f);
    EXPECT_EQ(e.count("end knob"), 2) << "a wheel event outside ends the run at once";
    EXPECT_EQ(e.count("begin other"), 1);
    EXPECT_EQ(e.manager->getWheelTarget(), other);
}

// The number after the name is the phase: 4 on entering, 3 on moving inside and 5 on leaving. The
// control being left hears of it before the new one is entered, and the phase is back at 0 once
// the move has been handled.
TEST(ViewManPointer, HoverPhasesOnEnterMoveAndLeave) {
    Editor e;
    e.add("a", {0, 0, 40, 40}, 0xFF0000FFu);
    e.show();
    // This puts the pointer over Top first, so that the next move has something to leave and "exit
    // Top 5" opens the log.
    e.move(100, 100); // over the top view only
    e.log.clear();
    e.move(10, 10);
    e.move(12, 10);
    e.move(100, 100);
    EXPECT_EQ(e.log, (Log{"exit Top 5", "enter a 4", "move a 3", "exit a 5", "enter Top 4"}));
    EXPECT_EQ(e.manager->getInputPhase(), 0);
}

TEST(ViewManPointer, AClickTheHostTakesIsNotTheControls) {
    Editor e;
    PaintControl* a = e.add("a", {0, 0, 40, 40}, 0xFF0000FFu);
    ParameterInfo info;
    info.ParamID = 17;
    info.flags = AM_ParamFlag::kAutomatable;
    a->parameter = &info;
    e.show();
    // While the host takes clicks, the press returns false, the host gets the parameter's id, 17,
    // and the control logs no "down".
    e.vi.hostTakesClicks = true;
    EXPECT_FALSE(e.press(10, 10, 4));
    EXPECT_EQ(e.vi.clicked, (std::vector<std::int32_t>{17}));
    EXPECT_EQ(e.count("down"), 0);
    e.vi.hostTakesClicks = false;
    // With the host declining, the press reaches the control and its parameter becomes the one
    // getRecentParameter(1) returns.
    EXPECT_TRUE(e.press(10, 10));
    EXPECT_EQ(e.manager->getRecentParameter(1), &info);
}

TEST(ViewManPointer, EditModeSelectionGestures) {
    ktest::LogCapture capture;
    Editor e;
    PaintControl* group = e.add("group", {0, 0, 100, 100}, 0x404040FFu);
    group->setContainer(true);
    PaintControl* child = e.add("child", {10, 10, 20, 20}, 0xFF0000FFu, group);
    PaintControl* other = e.add("other", {120, 0, 40, 40}, 0x00FF00FFu);
    e.show(true);

    // Shift toggles the selection.
    EXPECT_TRUE(e.press(130, 10, 1));
    EXPECT_TRUE(other->isSelected());
    e.release(130, 10);
    // The same modifier on a control that is already selected takes it out of the selection again.
    e.press(130, 10, 1);
    EXPECT_FALSE(other->isSelected());
    e.release(130, 10);

    // A press selects; a second press on a grouped child takes its parent.
    e.press(15, 15);
    EXPECT_TRUE(child->isSelected());
    EXPECT_EQ(e.manager->getSelectionHead(), child);
    e.release(15, 15);
    // The flag is set by hand on top of the existing ones. With it on the child, a press at the
    // same point makes the group active instead of the child.
    child->setControlFlags(child->getControlFlags() | AM_ViewControl::kInsideSelected);
    e.press(15, 15);
    EXPECT_EQ(e.manager->getActiveControl(), group);
    e.release(15, 15);

    // Control and Alt clone the selection; the clone becomes active.
    e.press(130, 10);
    e.release(130, 10);
    // The clone is made from the selection, so the test stops here if the plain click did not
    // select "other".
    ASSERT_EQ(e.manager->getSelectionHead(), other);
    e.press(130, 10, 4 | 8);
    AM_GuiObject* clone = e.manager->getActiveControl();
    EXPECT_NE(clone, other);
    EXPECT_STREQ(clone->getName(), "Clone");
    e.release(130, 10);

    // With these marks selectControl logs a refusal; the check rests on that message.
    other->setMarks(true, true, false);
    e.manager->selectControl(other, true);
    EXPECT_TRUE(capture.contains("Can't select immutable control"));
}

TEST(ViewManPointer, DropsGoToTheReceiverUnderThePointer) {
    Editor e;
    e.add<kvm::DropControl>("taker", {0, 0, 40, 40}, 0xFF0000FFu);
    auto* refuser = e.add<kvm::DropControl>("refuser", {50, 0, 40, 40}, 0x00FF00FFu);
    refuser->accepts = false;
    e.show();
    AM_DragDrop::SessionCore core;
    AM_DragDrop::Session session(core);
    EXPECT_EQ(e.manager->dropEnter(session, {10, 10}), AM_DropEffect::kCopy);
    // Repeated dropEnter calls act as pointer moves. The first call gives "enter" and "over", a
    // second one over the same receiver gives another "over", and a change of receiver gives
    // "leave" before the new "enter".
    EXPECT_EQ(e.manager->dropEnter(session, {12, 10}), AM_DropEffect::kCopy);
    EXPECT_EQ(e.manager->dropEnter(session, {60, 10}), 0u);
    EXPECT_EQ(core.currentDropInfo.message, "Not Allowed");
    EXPECT_EQ(e.manager->dropEnter(session, {150, 100}), 0u) << "the top view takes no drops";
    EXPECT_EQ(e.log, (Log{"enter taker", "over taker", "over taker", "leave taker", "enter refuser",
                          "over refuser", "leave refuser"}));
    e.log.clear();
    // The pointer was last over the top view, so the drop has to find its receiver from its own
    // point. The refuser is handed the drop too, and its refusal comes back as false.
    EXPECT_TRUE(e.manager->dropPerform(session, {10, 10}));
    EXPECT_FALSE(e.manager->dropPerform(session, {60, 10}));
    EXPECT_EQ(e.log, (Log{"drop taker", "drop refuser"}));
}

// The window point less the top view's position becomes the origin, and layout points follow it.
TEST(ViewManPointer, TheWindowOriginIsTakenLessTheTopViewsPositionAndPressesFollowIt) {
    Editor e;
    e.add("a", {0, 0, 40, 40}, 0xFF0000FFu);
    e.show();
    e.top->moveTo(20.0f, 10.0f, false);
    ASSERT_EQ(e.top->getBounds().x, 20.0f);
    // The origin becomes 50 - 20 = 30 and 40 - 10 = 30, so the window point 45,41 maps to 15,11.
    EXPECT_TRUE(e.manager->setWindowOrigin(50.0f, 40.0f));
    EXPECT_EQ(e.manager->getViewOrigin().x, 30.0f);
    EXPECT_EQ(e.manager->getViewOrigin().y, 30.0f);
    AM_Point p{45.0f, 41.0f};
    e.manager->toLayoutPoint(p);
    EXPECT_EQ(p.x, 15.0f);
    EXPECT_EQ(p.y, 11.0f);
}

// A preset list that counts its polls.
class PollingList : public ktest::StubPresetList {
public:
    explicit PollingList(std::string name) : name(std::move(name)) {}
    const char* getName() const override { return name.c_str(); }
    void pollDatabase() override { ++polls; }
    std::string name;
    int polls = 0;
};

// Hands each new list to the caller through the unique_ptr and keeps a plain pointer for the
// checks. Those pointers stay valid just as long as the owner keeps its lists.
class PollingInterface : public AM_View_Interface {
public:
    std::unique_ptr<AM_IModulePresetList> createPresetList(const char* name, const char*, std::int32_t,
                                                           std::uint64_t) override {
        auto list = std::make_unique<PollingList>(name);
        made.push_back(list.get());
        return list;
    }
    std::vector<PollingList*> made;
};

// The drag's initiator names the list it started from.
class NamedInitiator : public AM_GuiClipboard::Initiator {
public:
    explicit NamedInitiator(std::string name) : name(std::move(name)) {}
    void fillContent(AM_GuiClipboard::Clipboard&, int32_t, void*) override {}
    uint32_t getAllowedActions() const override { return 2; }
    std::string getSourceListName() const override { return name; }
    std::string name;
};

// The end of a drag makes every list of the starting list's name poll its database; a drag with
// no list (another initiator, or none) polls nothing.
TEST(ViewManPointer, TheEndOfADragMakesTheListsOfItsStartingListPollTheirDatabase) {
    PollingInterface vi;
    auto* manager = new AM_ViewMan(&vi, nullptr, nullptr);
    manager->initialize();
    // The name "Presets" is added twice on purpose: both calls must create a list, and both lists
    // must poll later.
    vi.addModulePresetList("Presets", "P", 0, 0);
    vi.addModulePresetList("Presets", "P", 0, 0);
    vi.addModulePresetList("Tuning", "T", 0, 0);
    ASSERT_EQ(vi.made.size(), 3u);
    AM_DragDrop::SessionCoreWin core;
    AM_DragDrop::Session session(core);
    // No initiator has been set on the session core yet, so this is the drag without one.
    manager->dropFinished(session, {5, 5});
    NamedInitiator other("");
    core.content.initiator = &other;
    manager->dropFinished(session, {5, 5});
    EXPECT_EQ(vi.made[0]->polls + vi.made[1]->polls + vi.made[2]->polls, 0);
    NamedInitiator presets("Presets");
    core.content.initiator = &presets;
    manager->dropFinished(session, {5, 5});
    EXPECT_EQ(vi.made[0]->polls, 1);
    EXPECT_EQ(vi.made[1]->polls, 1);
    EXPECT_EQ(vi.made[2]->polls, 0);
    // The initiators are locals declared after the core and die before it, so the pointer is
    // cleared while they still exist.
    core.content.initiator = nullptr;
    manager->beforeDelete();
    delete manager;
}

} // namespace
