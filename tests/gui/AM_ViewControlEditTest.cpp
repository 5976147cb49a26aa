// Layout editing of the control base and its undo records: edit drags and handles, locks, the
// layer mask, menus as recorded ids and flags, renaming, drawing order, cloning and deletion.
#include "gui/AM_ViewControl.h"

#include "ViewControlRig.h"
#include "gui/AM_ViewControlUndo.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using kvc::ControlRig;
using kvc::TestControl;

namespace {

// Both modules have a "Cut", and "Res" stands right after the filter's "Cut". The clone test
// depends on this layout: stepping one parameter on from the filter's Cut lands on Res, and
// stepping one module on lands on the oscillator's Cut. Reordering the lists changes what those
// steps hit.
void buildEditModules(ktest::TestEngine& e) {
    e.addModule(new ktest::TestModule(
        &e, "Flt: Filter",
        {ktest::floatParam("Cut", "Cutoff", 0, 100, 50), ktest::floatParam("Res", "Resonance", 0, 100, 20)}));
    e.addModule(
        new ktest::TestModule(&e, "Osc: Oscillator", {ktest::floatParam("Cut", "Osc Cutoff", 0, 100, 10)}));
}

// Thirty modules of one parameter each.
void buildManyModules(ktest::TestEngine& e) {
    // The count is tied to the menu test, which multiplies modules by ports: three ports over
    // thirty modules give 90 entries, four give 120, so the two controls fall on either side of
    // the switch between menu forms.
    for (int m = 0; m < 30; ++m) {
        const std::string name = "M" + std::to_string(m) + ": Module " + std::to_string(m);
        e.addModule(new ktest::TestModule(&e, name.c_str(), {ktest::floatParam("P", "Level", 0, 1, 0)}));
    }
}

class ViewControlEdit : public testing::Test {
protected:
    // Runs after the member initialisers below, so the rig, the root and the box already exist
    // when layout editing is switched on.
    void SetUp() override {
        rig.viewMan.editMode = true;
        top->setScriptPersistent(true);
    }
    // Declaration order matters: members are initialised from top to bottom, and both controls are
    // made through the rig, so it has to come first.
    ControlRig rig{buildEditModules};
    TestControl* top = rig.makeRoot();
    // Spans x 20 to 120 and y 20 to 70. The press points in the tests are chosen against these
    // edges: one unit inside the corner at 20/20 takes the handle, a point well inside takes the
    // whole control.
    TestControl* box = rig.add(top, {20, 20, 100, 50}, "box");

    // A drag in layout editing from (x, y) by (dx, dy); the manager commits at the release.
    void drag(AM_ViewControl* c, float x, float y, float dx, float dy) {
        // The gesture is one press, one drag step and a release at the same point as that step, so
        // the expected bounds follow from a single offset of dx/dy.
        c->editModeMouseDown(x, y, 0, 0);
        c->editModeMouseDrag(x + dx, y + dy, 0);
        c->editModeMouseUp(x + dx, y + dy, 0);
        // Turns the records left pending by the gesture into one history step. The titles and undo
        // calls in the tests see nothing of the drag until this has run.
        rig.viewMan.addUndo();
    }
    // Packs the item id as the menus do, with the command code in the low 16 bits and the index
    // above it: code 15 with index 2 gives 0x2000f. A code of 65536 or more would run into the
    // index.
    bool command(AM_ViewControl* c, std::uint32_t code, std::uint32_t index = 0, void* pointer = nullptr) {
        return c->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, code | (index << 16),
                                    pointer);
    }
    static AM_Rect boundsOf(const AM_ViewControl* c) { return c->getBounds(); }
};

// Uses EXPECT rather than ASSERT, so one failure still reports the other three values. The
// coordinates are absolute, also for a nested control.
void expectBounds(const AM_ViewControl* c, float x, float y, float w, float h) {
    const AM_Rect& b = c->getBounds();
    EXPECT_FLOAT_EQ(b.x, x);
    EXPECT_FLOAT_EQ(b.y, y);
    EXPECT_FLOAT_EQ(b.width, w);
    EXPECT_FLOAT_EQ(b.height, h);
}

} // namespace

TEST_F(ViewControlEdit, TheTopLeftHandleResizesDownToSixAndItsUndoRestoresExactly) {
    // The press is one unit inside the corner, so the top left edge moves while the right edge
    // stays at 120 and the bottom at 70: x 20+10 = 30 and width 100-10 = 90, y 30 and height 50-10
    // = 40.
    drag(box, 21, 21, 10, 10);
    expectBounds(box, 30, 30, 90, 40);
    EXPECT_EQ(rig.viewMan.titles(), (std::vector<std::string>{"resize"}));
    EXPECT_STREQ(rig.viewMan.readouts[1].key, "Bounds");
    EXPECT_STREQ(rig.viewMan.readouts[1].text, "x/y 30/30 w/h 90x40");
    // The box now starts at 30/30, so the handle is pressed at 31/31. Taking 200 from a width of
    // 90 would give -110, and the resize stops at 6 instead.
    drag(box, 31, 31, 200, 0);
    EXPECT_FLOAT_EQ(box->getBounds().width, 6.0f);
    // The record of the clamped drag must hold the bounds from before it, since working back from
    // the 200 units dragged would not lead to a width of 90 again.
    ASSERT_TRUE(rig.viewMan.undo());
    expectBounds(box, 30, 30, 90, 40);
    ASSERT_TRUE(rig.viewMan.undo());
    expectBounds(box, 20, 20, 100, 50);
    ASSERT_TRUE(rig.viewMan.redo());
    expectBounds(box, 30, 30, 90, 40);
}

TEST_F(ViewControlEdit, MovesCarryChildrenMoveOnlyMovesOnACornerAndLockedStays) {
    // Added relative to the box, so its absolute position is 30/30.
    TestControl* inner = rig.add(box, {10, 10, 5, 5}, "inner");
    // The point 60/40 lies away from the corners, so this is a move: the box goes from 20/20 to
    // 25/27 and the child from 30/30 to 35/37. The single "move" record has to bring back both.
    drag(box, 60, 40, 5, 7);
    expectBounds(box, 25, 27, 100, 50);
    expectBounds(inner, 35, 37, 5, 5);
    EXPECT_EQ(rig.viewMan.titles(), (std::vector<std::string>{"move"}));
    ASSERT_TRUE(rig.viewMan.undo());
    expectBounds(inner, 30, 30, 5, 5);

    // The undo put the box back at 20/20, so this is the same press and offset that resized it in
    // the handle test. With the flag set the corner moves the box and the size stays 100x50.
    box->setControlFlags(box->getControlFlags() | AM_ViewControl::kMoveOnly);
    drag(box, 21, 21, 10, 10);
    expectBounds(box, 30, 30, 100, 50);

    // Takes the move flag off while setting the lock, so that the refusal below can come from the
    // lock alone.
    box->setControlFlags((box->getControlFlags() & ~AM_ViewControl::kMoveOnly) | AM_ViewControl::kEditLocked);
    // Drops the texts published by the earlier drags, so that the comparison below sees just those
    // of the locked click.
    rig.viewMan.published.clear();
    EXPECT_FALSE(box->editModeMouseDown(31, 31, 0, 0));
    // The drag and release are sent although the press was refused. They must find no drag in
    // progress, otherwise the box would leave 30/30.
    box->editModeMouseDrag(60, 60, 0);
    box->editModeMouseUp(60, 60, 0);
    rig.viewMan.addUndo();
    expectBounds(box, 30, 30, 100, 50);
    EXPECT_EQ(rig.viewMan.published, (std::vector<std::string>{"x/y 30/30 w/h 100x50"}))
        << "the click shows the bounds";
    EXPECT_EQ(rig.viewMan.readouts[1].state, 0);
}

TEST_F(ViewControlEdit, ASelectionMovesTogetherAndUndoesAsOneStep) {
    TestControl* other = rig.add(top, {200, 20, 30, 30}, "other");
    // The second argument tells whether the control joins the existing selection: false starts it
    // with the box, true appends the other control behind it.
    rig.viewMan.selectControl(box, false);
    rig.viewMan.selectControl(other, true);
    ASSERT_EQ(rig.viewMan.head, box);
    ASSERT_EQ(box->getNextSelected(), other);
    // The drag grabs the second control of the selection, not its head, and the offset reaches
    // both: the box goes from 20/20 to 10/25 and the other from 200/20 to 190/25.
    drag(other, 210, 30, -10, 5);
    expectBounds(box, 10, 25, 100, 50);
    expectBounds(other, 190, 25, 30, 30);
    // Two controls changed but the history holds one step, so a single undo has to restore both.
    ASSERT_EQ(rig.viewMan.history.size(), 1u);
    ASSERT_TRUE(rig.viewMan.undo());
    expectBounds(box, 20, 20, 100, 50);
    expectBounds(other, 200, 20, 30, 30);
}

TEST_F(ViewControlEdit, TheLayerMaskKeepsItsLastBitAndAllLayersSetsEveryBit) {
    box->setLayerMask(0x4);
    // Index 2 toggles bit 2, which is 0x4 and the one bit set. Clearing it would leave an empty
    // mask, so the mask stays, yet the command still counts as handled.
    EXPECT_TRUE(command(box, 15, 2));
    EXPECT_EQ(box->getLayerMask(), 0x4u) << "the last layer stays";
    // Toggling bit 0 makes 0x4 into 0x5. With two bits set, bit 2 can now be cleared, which leaves
    // 0x1.
    EXPECT_TRUE(command(box, 15, 0));
    EXPECT_EQ(box->getLayerMask(), 0x5u);
    EXPECT_TRUE(command(box, 15, 2));
    EXPECT_EQ(box->getLayerMask(), 0x1u);
    // Bits are numbered 0 to 31, so index 32 is free to mean all layers.
    EXPECT_TRUE(command(box, 15, 32));
    EXPECT_EQ(box->getLayerMask(), 0xffffffffu);
    EXPECT_FALSE(command(box, 99)) << "unknown commands are not handled";
    // The fourth argument tells whether an item was chosen. A menu closed without a choice is
    // reported as handled even under context 5, while a choice made under that context is turned
    // down.
    EXPECT_TRUE(box->handleEditCommand(0, 0, 5, false, 15, nullptr)) << "nothing chosen";
    EXPECT_FALSE(box->handleEditCommand(0, 0, 5, true, 15, nullptr)) << "another menu";
}

TEST_F(ViewControlEdit, TheEditMenuOffersLockTemplatesOrderAndParametersAsRecordedItems) {
    box->buildEditMenu(5, 5, true);
    EXPECT_EQ(rig.viewMan.menusShown, 1);
    EXPECT_EQ(rig.viewMan.menuContext, AM_ViewControl::kEditMenuContext);
    ASSERT_NE(rig.viewMan.item("locked"), nullptr);
    EXPECT_EQ(rig.viewMan.item("locked")->flags, 0x20000u);
    EXPECT_EQ(rig.viewMan.item("bring to front")->id, 12u);
    // Both order items share command 12 and differ in the index above bit 16: 0 brings to front, 1
    // sends to back, which makes the second id 0x1000c.
    EXPECT_EQ(rig.viewMan.item("send to back")->id, 12u | (1u << 16));
    // The template items carry the name of the template control, so none can appear before one has
    // been picked.
    EXPECT_EQ(rig.viewMan.item("style from box"), nullptr);
    // The path runs from the port name to the module's display name, the part after the colon in
    // "Flt: Filter".
    const std::int32_t cutoffMenu = rig.viewMan.submenu({"Parameters", "value", "Filter"});
    ASSERT_GE(cutoffMenu, 0);
    const auto items = rig.viewMan.itemsOf(cutoffMenu);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].text, "Cutoff");
    EXPECT_EQ(items[0].id, 6u);
    EXPECT_EQ(rig.viewMan.itemsOf(rig.viewMan.submenu({"LayerMask"})).size(), 34u);

    // Command 11 locks the box and 19 makes it the template. The menu has to be built again to
    // show either: the lock item gains 0x40000 in its flags and the "from box" items appear.
    command(box, 11);
    command(box, 19);
    box->buildEditMenu(5, 5, true);
    EXPECT_EQ(rig.viewMan.item("locked")->flags, 0x60000u);
    ASSERT_NE(rig.viewMan.item("style from box"), nullptr);
    EXPECT_EQ(rig.viewMan.item("size from box")->id, 21u);
    // With this flag the lock item is left out altogether, though the box is still locked from
    // command 11.
    box->setControlFlags(box->getControlFlags() | AM_ViewControl::kLockFixed);
    box->buildEditMenu(5, 5, true);
    EXPECT_EQ(rig.viewMan.item("locked"), nullptr);

    // Outside layout editing there is no edit menu.
    rig.viewMan.editMode = false;
    // Emptied by hand because the items of the previous build would otherwise still be recorded
    // and hide that nothing was added.
    rig.viewMan.items.clear();
    box->buildEditMenu(5, 5, true);
    EXPECT_TRUE(rig.viewMan.items.empty());
}

TEST(ViewControlEditMenus, OneHundredTwentyPortModuleEntriesSwitchToTheSelectModuleForm) {
    // These tables are static because the local struct below uses them in its constructor, and a
    // local class may not use automatic variables of the function around it.
    static const std::int32_t kFloats[] = {1};
    static const AM_ViewPortDescriptor kFour[4] = {
        {0, "a", 1, kFloats}, {1, "b", 1, kFloats}, {2, "c", 1, kFloats}, {3, "d", 1, kFloats}};
    // Takes the first few of the four descriptors, so two controls can differ in nothing but their
    // number of ports.
    struct FourPorts : TestControl {
        explicit FourPorts(AM_IViewMan* m, int ports) : TestControl(m) {
            setupColoursAndGraphics(0, ports, kFour, 0, nullptr, 0, nullptr, 0, nullptr, false);
        }
    };
    ControlRig rig{buildManyModules};
    rig.viewMan.editMode = true;
    TestControl* top = rig.makeRoot();
    auto* three = new FourPorts(&rig.viewMan, 3);
    top->addChild(three, AM_ViewControl::kAllLayers, true);
    three->buildEditMenu(0, 0, true);
    // Asked from the plug-in instead of assumed to be 30, since the engine may hold modules of its
    // own.
    const std::int32_t modules = rig.vi.getNumModules();
    ASSERT_GE(modules, 30);
    // Guards the premise of the first half: three ports times the modules must stay at 100 or
    // below, which holds up to 33 modules.
    ASSERT_LE(3 * modules, 100);
    EXPECT_GE(rig.viewMan.submenu({"Parameters", "a", "Module 29"}), 0) << "every module has its submenu";
    EXPECT_EQ(rig.viewMan.submenu({"Parameters", "Select Module"}), -1);

    auto* four = new FourPorts(&rig.viewMan, 4);
    top->addChild(four, AM_ViewControl::kAllLayers, true);
    // The menu module is static and so shared by all controls. An index far outside the list is
    // set here to show that building the menu falls back to 0.
    AM_ViewControl::setMenuModule(999);
    four->buildEditMenu(0, 0, true);
    const std::int32_t select = rig.viewMan.submenu({"Parameters", "Select Module"});
    ASSERT_GE(select, 0);
    const auto listed = rig.viewMan.itemsOf(select);
    ASSERT_EQ(static_cast<std::int32_t>(listed.size()), modules);
    EXPECT_EQ(listed[0].flags, 0x60000u) << "an index outside the modules becomes 0";
    // A module entry is command 7 with the module's index above bit 16, so the sixth entry has the
    // id 0x50007.
    EXPECT_EQ(listed[5].id, 7u | (5u << 16));
    EXPECT_EQ(rig.viewMan.submenu({"Parameters", "a", "Module 29"}), -1);

    // The index comes from the parameter, as the engine's own modules could shift "M7" away from
    // position 7.
    const std::int32_t m7 = rig.param("M7", "P")->moduleIndex;
    EXPECT_TRUE(four->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true,
                                        7u | (std::uint32_t(m7) << 16), nullptr));
    EXPECT_EQ(AM_ViewControl::getMenuModule(), m7);
    four->buildEditMenu(0, 0, true);
    ASSERT_NE(rig.viewMan.item("Module: Module 7"), nullptr);
    // Once a module is chosen, each port's submenu holds that module's parameters directly,
    // without a module level. The item's pointer carries the parameter itself.
    const auto onlyOne = rig.viewMan.itemsOf(rig.viewMan.submenu({"Parameters", "d"}));
    ASSERT_EQ(onlyOne.size(), 1u);
    EXPECT_EQ(onlyOne[0].pointer, rig.param("M7", "P"));
    // The static outlives this test, so it is set back to 0 for those that run after it in the
    // same process.
    AM_ViewControl::setMenuModule(0);
}

TEST_F(ViewControlEdit, RenamingRefusesShortAndTakenNames) {
    rig.add(top, {0, 0, 5, 5}, "taken");
    struct Case {
        const char* typed;
        const char* result;
    };
    // "ab" is refused for its length and "taken" because a sibling has that name; in both cases
    // the box keeps its old name.
    const Case cases[] = {{"ab", "box"}, {"taken", "box"}, {"fresh", "fresh"}};
    for (const Case& c : cases) {
        // The refusal is printed to standard output, not logged, so it has to be captured before
        // the command starts.
        testing::internal::CaptureStdout();
        // Command 2 just opens the text input and leaves the control with the manager; the name is
        // judged when endTextInput delivers the typed text.
        ASSERT_TRUE(command(box, 2));
        ASSERT_EQ(rig.viewMan.textInputControl, box);
        rig.viewMan.endTextInput(c.typed);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_STREQ(box->getName(), c.result) << c.typed;
        if (std::string(c.typed) == "taken") {
            EXPECT_NE(out.find("A Control called taken already exists!"), std::string::npos);
        }
        if (std::string(c.result) == "fresh") break;
        // Puts the name back, so that a name accepted by mistake cannot spoil the next case.
        box->setName("box");
    }
}

TEST_F(ViewControlEdit, BringToFrontAndSendToBackChangeTheDrawingOrder) {
    TestControl* b = rig.add(top, {0, 0, 5, 5}, "b");
    TestControl* c = rig.add(top, {0, 0, 5, 5}, "c");
    // Lists the first letter of each child in sibling order, the first being at the back. "box"
    // and "b" both show as b, hence the extra pointer comparisons.
    auto order = [&] {
        std::string names;
        for (AM_ViewControl* x = top->getFirstChildControl(); x; x = x->getNextSiblingControl())
            names += x->getName()[0];
        return names;
    };
    ASSERT_EQ(order(), "bbc");
    // The box goes to the end of the list, so box, b, c becomes b, c, box.
    command(box, 12, 0);
    EXPECT_EQ(order(), "bcb");
    EXPECT_EQ(top->getFirstChildControl(), b);
    command(box, 12, 1);
    EXPECT_EQ(top->getFirstChildControl(), box);
    command(c, 12, 1);
    EXPECT_EQ(top->getFirstChildControl(), c);
    EXPECT_EQ(c->getNextSiblingControl(), box);
}

TEST_F(ViewControlEdit, AClonesPrototypeIsItsSourceAndCloneModesShiftParameters) {
    box->connectParameterPort(0, rig.param("Flt", "Cut"));
    box->amount = 0.9f;
    TestControl* inner = rig.add(box, {5, 5, 10, 10}, "inner");
    (void)inner;
    // Mode 1 moves each bound parameter one on, so the port on the filter's Cut becomes Res in the
    // clone.
    rig.viewMan.cloningMode = 1;
    // The last two arguments shift the copy by 100/0: the box at 20/20 gives a clone at 120/20,
    // and the child at 25/25 gives one at 125/25.
    auto* clone = dynamic_cast<TestControl*>(box->cloneChildren(false, nullptr, 100, 0));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getPrototype(), box);
    EXPECT_EQ(clone->getParentControl(), top);
    expectBounds(clone, 120, 20, 100, 50);
    EXPECT_FLOAT_EQ(clone->amount, 0.9f);
    EXPECT_EQ(clone->getParamInfo(0), rig.param("Flt", "Res")) << "Param +1";
    ASSERT_NE(clone->getFirstChildControl(), nullptr);
    expectBounds(clone->getFirstChildControl(), 125, 25, 10, 10);

    // Switched on after cloning, so the green colour can reach the clone through the prototype
    // link alone and not through the copy.
    rig.viewMan.propagate = true;
    AM_Colour* green = rig.viewMan.addNamedColour("green", 0x00ff00ff);
    box->setColour(green, 0);
    EXPECT_EQ(clone->getColour(0), green);

    // Mode 17 steps to the next module and keeps the parameter. The source still has the filter's
    // Cut, so the copy gets the oscillator's Cut.
    rig.viewMan.cloningMode = 17;
    auto* nextModule = dynamic_cast<TestControl*>(box->cloneChildren(false, nullptr, 0, 100));
    EXPECT_EQ(nextModule->getParamInfo(0), rig.param("Osc", "Cut"));
}

TEST_F(ViewControlEdit, DeletionIsUndoneInPlaceRedoneAndDestroysOnceWithItsRecord) {
    TestControl* b = rig.add(top, {0, 0, 5, 5}, "b");
    TestControl* c = rig.add(top, {0, 0, 5, 5}, "c");
    TestControl* follower = rig.add(top, {0, 0, 5, 5}, "follower");
    // The follower listens to a port of the control about to go, so its connection has to be
    // dropped before that port is destroyed.
    follower->setExtPortConnection(0, b->getPort(0));
    int destroyed = 0;
    b->destroyed = &destroyed;
    // Only queues the deletion. The sibling list changes when addUndo commits the record.
    b->deleteControl();
    EXPECT_EQ(box->getNextSiblingControl(), b) << "nothing moves before the commit";
    rig.viewMan.addUndo();
    EXPECT_EQ(box->getNextSiblingControl(), c);
    EXPECT_TRUE(b->isDisposed());
    EXPECT_EQ(b->getParentControl(), nullptr);
    EXPECT_EQ(rig.viewMan.titles(), (std::vector<std::string>{"delete control"}));

    // The control must return between box and c, not at the end of the list, so the record has to
    // keep its place among the siblings.
    ASSERT_TRUE(rig.viewMan.undo());
    EXPECT_EQ(box->getNextSiblingControl(), b);
    EXPECT_EQ(b->getNextSiblingControl(), c);
    EXPECT_EQ(b->getParentControl(), top);
    EXPECT_FALSE(b->isDisposed());
    EXPECT_TRUE(b->isVisible(false));
    ASSERT_TRUE(rig.viewMan.redo());
    EXPECT_EQ(box->getNextSiblingControl(), c);
    // After the redo the control is out of the tree but still alive, because another undo would
    // need it.
    EXPECT_EQ(destroyed, 0);
    testing::internal::CaptureStdout();
    // Dropping the history destroys the records, and a record whose deletion is in force takes its
    // control with it, exactly once.
    rig.viewMan.clearHistory();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(follower->getExtPortConnection(0), nullptr) << "message 38 released the follower";

    // A first child comes back in front of the new first child; an undone deletion stays alive.
    int firstDestroyed = 0;
    box->destroyed = &firstDestroyed;
    box->deleteControl();
    rig.viewMan.addUndo();
    EXPECT_EQ(top->getFirstChildControl(), c);
    ASSERT_TRUE(rig.viewMan.undo());
    EXPECT_EQ(top->getFirstChildControl(), box);
    // This deletion was undone, so the box belongs to the tree again and its record must leave it
    // alone when it goes.
    rig.viewMan.clearHistory();
    EXPECT_EQ(firstDestroyed, 0);
}

TEST_F(ViewControlEdit, APortRecordActsOnTheParameterThePortHasAtUndo) {
    box->connectParameterPort(0, rig.param("Flt", "Cut"));
    // Created before the value changes, so it holds the old 50; the new 70 is taken when the step
    // is committed.
    rig.viewMan.addPendingUndo(new AM_ViewControl_ParameterUndoPort(&rig.viewMan, 0, box));
    const float v = 70.0f;
    box->setPortValueFromNormalized(0, &v);
    rig.viewMan.addUndo();
    ASSERT_EQ(rig.viewMan.titles(), (std::vector<std::string>{"Change Parameter"}));
    // The record keeps the port, not the parameter. After this rebinding, undo writes 50 to Res,
    // which stood at 20, and leaves Cut at 70.
    box->connectParameterPort(0, rig.param("Flt", "Res"));
    ASSERT_TRUE(rig.viewMan.undo());
    EXPECT_FLOAT_EQ(rig.value("Flt", "Res"), 50.0f) << "the old value goes to the newly bound parameter";
    EXPECT_FLOAT_EQ(rig.value("Flt", "Cut"), 70.0f);
    ASSERT_TRUE(rig.viewMan.redo());
    EXPECT_FLOAT_EQ(rig.value("Flt", "Res"), 70.0f);

    // A record on a parameter captures the plug-in's value and drops itself unchanged.
    rig.viewMan.addPendingUndo(
        new AM_ViewControl_ParameterUndo(&rig.viewMan, "Wheel Parameter", rig.param("Flt", "Cut"), box));
    rig.viewMan.addUndo();
    // The one step left is the port record from above.
    EXPECT_EQ(rig.viewMan.history.size(), 1u);
}

TEST_F(ViewControlEdit, SizeFromTemplateAndSizeToFitAreUndoableResizes) {
    TestControl* pattern = rig.add(top, {0, 100, 30, 12}, "pattern");
    // Command 19 makes the pattern the template and 21 copies its size to the box, which keeps its
    // position at 20/20.
    command(pattern, 19);
    EXPECT_TRUE(command(box, 21));
    expectBounds(box, 20, 20, 30, 12);
    kvc::TestGraphic* dial = rig.viewMan.addNamedGraphic("dial", 64, 32);
    // The graphic travels in the pointer argument, and its 64x32 becomes the size of the box.
    EXPECT_TRUE(command(box, 25, 0, dial));
    expectBounds(box, 20, 20, 64, 32);
    EXPECT_EQ(rig.viewMan.titles(), (std::vector<std::string>{"size from template", "size to fit"}));
    ASSERT_TRUE(rig.viewMan.undo());
    ASSERT_TRUE(rig.viewMan.undo());
    expectBounds(box, 20, 20, 100, 50);
}

TEST_F(ViewControlEdit, ATextRecordCopiesTheDataAndRestoresItByteForByte) {
    // This module is not among those the builder adds; it comes with the rig's engine.
    const ParameterInfo* file = rig.param("PCore", "PFile");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->type, AM_ParamKind::kComplexText);
    const std::int32_t id = static_cast<std::int32_t>(file->ParamID);
    // Reads the parameter afresh and copies the characters at each call, so an earlier result
    // cannot change with the data.
    auto text = [&] { return std::string(static_cast<const char*>(rig.vi.getParameterValue(id))); };
    rig.vi.view_setParameter(id, "first.vkp");
    rig.viewMan.addPendingUndo(new AM_ViewControl_ParameterUndo(&rig.viewMan, "Name", file, box));
    rig.viewMan.addUndo();
    EXPECT_TRUE(rig.viewMan.history.empty()) << "unchanged text: no step";

    // The record has to copy "first.vkp" now. Keeping just a pointer to the parameter's data could
    // make undo bring back the text written on the next line.
    rig.viewMan.addPendingUndo(new AM_ViewControl_ParameterUndo(&rig.viewMan, "Name", file, box));
    rig.vi.view_setParameter(id, "second.vkp");
    rig.viewMan.addUndo();
    ASSERT_EQ(rig.viewMan.titles(), (std::vector<std::string>{"Name"}));
    ASSERT_TRUE(rig.viewMan.undo());
    EXPECT_EQ(text(), "first.vkp");
    ASSERT_TRUE(rig.viewMan.redo());
    EXPECT_EQ(text(), "second.vkp");
}

TEST_F(ViewControlEdit, AContextClickOpensTheEditMenuAndAClickThroughControlWarnsAndTakesThePress) {
    // Flag 0x2 makes it a context click: the menu opens, no drag begins and the control itself
    // gets no press.
    EXPECT_FALSE(box->editModeMouseDown(30, 30, 0x2, 0));
    EXPECT_EQ(rig.viewMan.menusShown, 1);
    EXPECT_EQ(box->getControlFlags() & AM_ViewControl::kDragBits, 0u);
    EXPECT_TRUE(box->downs.empty());

    box->setControlFlags(box->getControlFlags() | AM_ViewControl::kClickThrough);
    ktest::LogCapture log;
    // The point lies away from the corners, so besides the warning and the press passed on to the
    // control a move begins, which the release has to end.
    EXPECT_TRUE(box->editModeMouseDown(60, 40, 0, 0));
    EXPECT_TRUE(log.contains("Achtung! AM_EditMode_ClickThru should not be sued by any Control."));
    EXPECT_EQ(box->downs.size(), 1u);
    EXPECT_EQ(box->getControlFlags() & AM_ViewControl::kDragBits, AM_ViewControl::kDragMove);
    box->editModeMouseUp(60, 40, 0);
    EXPECT_EQ(box->getControlFlags() & AM_ViewControl::kDragBits, 0u);
}
