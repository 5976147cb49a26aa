// Context menus and the messages controls exchange: locking and MIDI learn from the normal menu,
// the colour and listener menus built from broadcast answers, the instance offset of ports,
// selection replies, control lists and the edit marks; the menus part's own learn list and rename.
#include "gui/AM_ViewControl.h"

#include "ViewControlRig.h"
#include "graphics/AM_AGG_Context.h"
#include "gui/AM_ViewControlMenus.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

using kvc::ControlRig;
using kvc::TestControl;

namespace {

// Cut and Res stand next to each other, so an offset of 1 leads from one to the other. The meter
// is there as a parameter that refuses to be locked.
void buildMenuModules(ktest::TestEngine& e) {
    ParameterInfo meter("Meter", "Filter Meter", AM_ParamKind::kMeter, 0, 1, 0, "");
    e.addModule(new ktest::TestModule(&e, "Flt: Filter",
                                      {ktest::floatParam("Cut", "Cutoff", 0, 100, 50),
                                       ktest::floatParam("Res", "Resonance", 0, 100, 30), meter}));
}

class ViewControlMenus : public testing::Test {
protected:
    ControlRig rig{buildMenuModules};
    TestControl* top = rig.makeRoot();
    TestControl* knob = rig.add(top, {10, 10, 40, 40}, "knob");
    std::int32_t id(const char* name) { return rig.vi.idOf("Flt", name); }
    // Lists the texts of all items added so far, whichever menu they belong to, in the order they
    // were added. Tests that build a second menu must clear the items first, or they read the old
    // ones too.
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const kvc::MenuItem& item : rig.viewMan.items)
            out.push_back(item.text);
        return out;
    }
};

} // namespace

// Builds the menu, then sends its commands back to the control as a click would. Command 32
// without a pointer works on every connected port and switches the lock: Cut is locked by the
// first call and freed by the second.
TEST_F(ViewControlMenus, TheLearnMenuLocksUnlocksLearnsAndTogglesTheWheelRaster) {
    knob->connectParameterPort(0, rig.param("Flt", "Cut"));
    knob->connectParameterPort(1, rig.param("Flt", "Meter"));
    knob->addMidiLearnMenu(0);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Lock", "-", "MidiLearn", "MidiUnLearn", "-",
                                                 "MouseWheel is rastered"}));
    // An item id carries the command in its low bits and an index from bit 16 up: here command 33
    // with index 1.
    EXPECT_EQ(rig.viewMan.item("MouseWheel is rastered")->id, 33u | (1u << 16));
    EXPECT_EQ(rig.viewMan.item("MouseWheel is rastered")->flags, 0x20000u);

    ktest::LogCapture log;
    EXPECT_TRUE(knob->handleEditCommand(0, 0, 0, true, 32, nullptr));
    EXPECT_TRUE(log.contains("LOCKING Cutoff"));
    EXPECT_TRUE(log.contains("CAN NOT LOCK Filter Meter"));
    EXPECT_NE(rig.param("Flt", "Cut")->flags & AM_ParamFlag::kLocked, 0u);
    rig.viewMan.items.clear();
    knob->addMidiLearnMenu(0);
    EXPECT_EQ(rig.viewMan.items[0].text, "Locked");
    // A checked item has 0x40000 set on top of the 0x20000 that the unchecked items here carry.
    EXPECT_EQ(rig.viewMan.items[0].flags, 0x60000u);
    knob->handleEditCommand(0, 0, 0, true, 32, nullptr);
    EXPECT_EQ(rig.param("Flt", "Cut")->flags & AM_ParamFlag::kLocked, 0u) << "a checked lock unlocks";

    const kvc::MenuItem* learn = rig.viewMan.item("MidiLearn");
    // The item's pointer is read next, so a missing item must end the test here.
    ASSERT_NE(learn, nullptr);
    knob->handleEditCommand(0, 0, 0, true, learn->id, learn->pointer);
    knob->handleEditCommand(0, 0, 0, true, 31, learn->pointer);
    // Unlearning is logged as -id - 1 and not as -id, so that even id 0 differs from learning it:
    // it gives -1.
    EXPECT_EQ(rig.viewMan.learnCalls, (std::vector<std::int32_t>{id("Cut"), -id("Cut") - 1}));

    // The raster command stores the setting but returns false, unlike the lock command above.
    // Sending it twice writes YES and then NO, so it switches the stored state.
    EXPECT_FALSE(knob->handleEditCommand(0, 0, 0, true, 33u | (1u << 16), nullptr));
    EXPECT_FALSE(knob->handleEditCommand(0, 0, 0, true, 33u | (1u << 16), nullptr));
    EXPECT_EQ(rig.viewMan.stores, (std::vector<std::string>{"All|MouseWheel Raster=YES saved",
                                                            "All|MouseWheel Raster=NO saved"}));

    // With a MIDI-learn pane the menu stops after the lock item.
    rig.add(top, {0, 0, 1, 1}, "MidiLearnPane");
    rig.viewMan.items.clear();
    knob->addMidiLearnMenu(0);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Lock"}));
}

// The port number sits from bit 24 up. Port 5 doesn't exist on the knob, and port 1 exists but has
// no parameter. Both calls return false, and each writes its own log line.
TEST_F(ViewControlMenus, MetaAssignmentRefusesMissingAndEmptyPorts) {
    ktest::LogCapture log;
    EXPECT_FALSE(knob->handleEditCommand(0, 0, 0, true, 28u | (5u << 24), nullptr));
    EXPECT_TRUE(log.contains("AssignMeta Parameter Port exceeded"));
    EXPECT_FALSE(knob->handleEditCommand(0, 0, 0, true, 28u | (1u << 24), nullptr));
    EXPECT_TRUE(log.contains("AssignMeta Parameter Port empty"));
}

// The menu is filled from the colours' answers to a broadcast, and each answer is sorted into a
// submenu: plain goes straight into the slot's menu, marked colours under "standard", and names
// that start with "default" under "default".
TEST_F(ViewControlMenus, TheColoursMenuSortsTheColoursAnswersAndChecksTheSlotsColour) {
    rig.viewMan.editMode = true;
    AM_Colour* plain = rig.viewMan.addNamedColour("plain", 0x123456ff);
    AM_Colour* standard = rig.viewMan.addNamedColour("theme", 0x654321ff);
    AM_Colour* fallback = rig.viewMan.addNamedColour("defaultFrame", 0x111111ff);
    standard->setMarks(false, true, false);
    // Colours need a host before the menu is built, since the broadcast that asks for them goes
    // through it.
    for (AM_Colour* c : {plain, standard, fallback})
        c->setHost(&rig.viewMan.host);
    knob->setColour(plain, 0);
    knob->buildEditMenu(0, 0, true);
    // Background is slot 0, so its ids are plain 18, while Frame is slot 1 and adds 1 << 16. The
    // two entries are "none" and the one colour that belongs in neither submenu, checked because
    // slot 0 holds it.
    const auto inSlot = rig.viewMan.itemsOf(rig.viewMan.submenu({"Colours", "Background"}));
    ASSERT_EQ(inSlot.size(), 2u);
    EXPECT_EQ(inSlot[0].text, "none");
    EXPECT_EQ(inSlot[1].text, "plain");
    EXPECT_EQ(inSlot[1].flags, 0x60000u);
    EXPECT_EQ(inSlot[1].id, 18u);
    const auto standards = rig.viewMan.itemsOf(rig.viewMan.submenu({"Colours", "Frame", "standard"}));
    ASSERT_EQ(standards.size(), 1u);
    EXPECT_EQ(standards[0].pointer, standard);
    EXPECT_EQ(standards[0].id, 18u | (1u << 16));
    EXPECT_EQ(standards[0].flags, 0x20000u);
    ASSERT_EQ(rig.viewMan.itemsOf(rig.viewMan.submenu({"Colours", "Frame", "default"})).size(), 1u);
    // The id names the slot and the pointer the colour, so both have to come from the same menu
    // item.
    knob->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, standards[0].id,
                            standards[0].pointer);
    EXPECT_EQ(knob->getColour(1), standard);
}

// Both added controls have ports, but only the one whose name starts with an underscore gets a
// submenu. Choosing one of its ports makes the knob's first external port listen to it.
TEST_F(ViewControlMenus, OnlyControlsNamedWithAnUnderscoreOfferTheirPortsToListeners) {
    rig.viewMan.editMode = true;
    TestControl* provider = rig.add(top, {100, 100, 10, 10}, "_provider");
    rig.add(top, {120, 100, 10, 10}, "plain");
    knob->buildEditMenu(0, 0, true);
    // The lookup gives -1 for a submenu that doesn't exist.
    EXPECT_EQ(rig.viewMan.submenu({"Listeners", "follow", "plain"}), -1);
    const auto offered = rig.viewMan.itemsOf(rig.viewMan.submenu({"Listeners", "follow", "_provider"}));
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[1].text, "second");
    EXPECT_EQ(offered[1].id, 24u);
    // The id has no index, which stands for the knob's external port 0. The provider's port to
    // follow travels in the pointer.
    knob->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, offered[1].id, offered[1].pointer);
    EXPECT_EQ(knob->getExtPortConnection(0), provider->getPort(1));
    EXPECT_EQ(provider->getPort(1)->listenerCount, 1);
}

// The offset message names a base parameter, and a port bound to it moves on by the offset: Cut
// plus 1 is Res, which starts at 30. The script line must still say Cut, or loading it and
// applying the offset again would shift the port twice.
TEST_F(ViewControlMenus, AnInstanceOffsetRebindsPortsAndScriptsKeepTheBaseParameter) {
    knob->connectParameterPort(0, rig.param("Flt", "Cut"));
    std::int32_t offset = 1;
    rig.viewMan.broadcast(AM_ViewControl::kStateIsControl, AM_ViewControl::kMsgParameterOffset, id("Cut"),
                          &offset);
    EXPECT_EQ(knob->getParamInfo(0), rig.param("Flt", "Res"));
    EXPECT_FLOAT_EQ(knob->getValue(0), 30.0f);
    // The move must also release the old binding, or Cut would still count as connected with no
    // port on it.
    EXPECT_FALSE(rig.vi.isParameterConnected(id("Cut")));
    std::FILE* file = std::tmpfile();
    knob->writeControlLine(file);
    std::rewind(file);
    char text[1024] = {};
    // One byte less than the buffer is read, and the buffer starts out zeroed, so the text always
    // ends in a zero.
    std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    EXPECT_NE(std::string(text).find("port='value' module='Flt' parameter='Cut'"), std::string::npos) << text;
}

// Controls find each other by message: the asker sends a question through the host, and the
// controls it fits either reply or add themselves to a menu.
TEST_F(ViewControlMenus, SelectedControlsAnswerAndListsCollectControlsByKind) {
    struct Collector : TestControl {
        using TestControl::TestControl;
        // A reply carries kMsgReplyIfSelected as its index, whereas the question carries it as its
        // kind, so the question itself isn't taken for an answer. The rest goes to the base class,
        // or the asker would stop reacting to normal messages.
        void receiveMessage(AM_Object* sender, std::int32_t kind, std::int32_t index, void* data) override {
            if (index == kMsgReplyIfSelected)
                answers.push_back(dynamic_cast<AM_ViewControl*>(sender));
            else
                TestControl::receiveMessage(sender, kind, index, data);
        }
        std::vector<AM_ViewControl*> answers;
    };
    auto* asker = new Collector(&rig.viewMan);
    top->addChild(asker, AM_ViewControl::kAllLayers, true);
    TestControl* other = rig.add(top, {0, 0, 1, 1}, "other");
    // The flag is added to those already set, because setControlFlags replaces them all.
    other->setControlFlags(other->getControlFlags() | AM_ViewControl::kSelected);
    asker->sendToHost(AM_ViewControl::kStateIsControl, AM_ViewControl::kMsgReplyIfSelected, 77, nullptr);
    EXPECT_EQ(asker->answers, (std::vector<AM_ViewControl*>{other}));

    // The query holds the type name to list and the control to show as checked. Its address goes
    // along as the message data, so it must live until the sending returns.
    AM_ViewControl::ControlListQuery query{"TestKnob", knob};
    asker->sendToHost(AM_ViewControl::kStateIsControl, AM_ViewControl::kMsgListOfType, 4, &query);
    std::vector<std::string> listed;
    for (const kvc::MenuItem& item : rig.viewMan.items) {
        listed.push_back(item.text);
        EXPECT_EQ(item.menu, 4);
        EXPECT_EQ(item.flags, item.pointer == knob ? 0x60000u : 0x20000u);
    }
    EXPECT_EQ(listed, (std::vector<std::string>{"knob", "other"}));
    // Without this the container list would be appended to the type list, and texts() would give
    // both.
    rig.viewMan.items.clear();
    asker->sendToHost(AM_ViewControl::kStateIsControl, AM_ViewControl::kMsgListAllContainers, 4, &query);
    EXPECT_EQ(texts(), (std::vector<std::string>{"root"}));
}

// The knob covers 10 to 50, so 30, 10 is the middle of its top edge, 12, 12 lies in the corner
// where a handle goes, and 30, 30 is the centre. Making the root script-persistent puts the
// controls into layout editing first.
TEST_F(ViewControlMenus, EditMarksOutlineControlsAndDrawHandlesOnTheSelectedOne) {
    top->setScriptPersistent(true);
    AM_AGG_Context context(100, 100);
    context.setClipRect({0, 0, 100, 100});
    auto alpha = [&](int x, int y) { return context.getPixels()[y * context.getRowLength() + x] >> 24; };
    knob->paintEditMarks(context);
    EXPECT_GT(alpha(30, 10), 0u) << "the outline";
    EXPECT_EQ(alpha(12, 12), 0u) << "no handle unselected";
    knob->setControlFlags(knob->getControlFlags() | AM_ViewControl::kSelected);
    knob->paintEditMarks(context);
    const std::uint32_t handle = context.getPixels()[12 * context.getRowLength() + 12];
    EXPECT_EQ(handle >> 24, 255u);
    EXPECT_EQ(handle >> 16 & 255, 255u) << "red handles on a plain control";
    EXPECT_EQ(alpha(30, 30), 0u) << "the inside stays clear";
    // The earlier handles would still be in the pixels, so the context is cleared. The knob stays
    // selected, which leaves the added lock flag as the one reason for missing handles.
    context.clear();
    knob->setControlFlags(knob->getControlFlags() | AM_ViewControl::kEditLocked);
    knob->paintEditMarks(context);
    EXPECT_EQ(alpha(12, 12), 0u) << "locked controls show no handles";
}

namespace {

// Makes a source selector and a destination with a list of sources it admits. Src runs from 0 to
// 3, which gives the four modulators counted in the test.
void buildSourceModules(ktest::TestEngine& e) {
    ParameterInfo destination =
        ktest::floatParam("Dst", "Destination", 0, 1, 0, AM_ParamFlag::kMidiLearnable);
    // Switches the source mask on. Bit n stands for source n, so 0x5 has bits 0 and 2 set.
    destination.allowedSourcesValid = 1;
    destination.allowedSources[0] = 0x5; // sources 0 and 2
    e.addModule(new ktest::TestModule(
        &e, "Mod: Modulation",
        {ktest::intParam("Src", "Source", 0, 3, 0, AM_ParamFlag::kModSource), destination}));
}

} // namespace

// A dropped source arrives as a pointer to its index. The destination checks it against its mask,
// while the selector takes the index as its own new value. This test makes its own rig because the
// fixture's modules have no sources.
TEST(ViewControlSources, DroppedSourcesGoToAdmittingDestinationsAndSelectors) {
    ControlRig rig{buildSourceModules};
    TestControl* top = rig.makeRoot();
    TestControl* target = rig.add(top, {0, 0, 10, 10}, "target");
    TestControl* selector = rig.add(top, {20, 0, 10, 10}, "selector");
    target->connectParameterPort(0, rig.param("Mod", "Dst"));
    selector->connectParameterPort(0, rig.param("Mod", "Src"));
    ASSERT_EQ(rig.vi.getModulatorCount(), 4);
    const std::int32_t one = 1, two = 2, missing = 9;
    // Source 1 is bit 0x2, which 0x5 lacks, and source 2 is bit 0x4, which it has.
    EXPECT_FALSE(target->canAssignModule(1, nullptr, &one)) << "the mask admits 0 and 2 only";
    EXPECT_TRUE(target->canAssignModule(1, nullptr, &two));
    EXPECT_FALSE(target->canAssignModule(0, nullptr, &two)) << "kind 1 only";
    EXPECT_FALSE(target->canAssignModule(1, nullptr, &missing));
    EXPECT_EQ(target->findPortForParameter(1, nullptr, &two), rig.param("Mod", "Dst"));
    EXPECT_EQ(target->findPortForParameter(1, nullptr, &one), nullptr);
    // An unknown index is treated differently by the two calls: canAssignModule refuses 9, but
    // findPortForParameter still returns the destination, so a port found here doesn't mean that
    // the source can be assigned.
    EXPECT_EQ(target->findPortForParameter(1, nullptr, &missing), rig.param("Mod", "Dst"))
        << "an unknown source";
    EXPECT_TRUE(selector->acceptsModuleSelection(0, nullptr, &one));
    EXPECT_FALSE(target->acceptsModuleSelection(0, nullptr, &two));

    selector->handleMidiLearnMessage(0, nullptr, &two);
    EXPECT_FLOAT_EQ(rig.value("Mod", "Src"), 2.0f);
    ktest::LogCapture log;
    // The target is a destination and not a selector, so it has no value to set and just logs its
    // own name and the text passed in.
    target->handleMidiLearnMessage(0, "two", &two);
    EXPECT_TRUE(log.contains("target doesn't know how to actually handle two"));
}

// Fill and outline are chosen separately: the fill tells whether the parameter has a controller,
// the outline whether it is the one being learned. The point 11, 30 lies on the knob's left edge
// and 30, 30 in its centre.
TEST_F(ViewControlMenus, TheMidiMarkFillsAssignedParametersAndOutlinesLearnTargets) {
    rig.viewMan.addNamedColour("CC set", 0x00ff00ff);
    rig.viewMan.addNamedColour("CC unset", 0xff0000ff);
    rig.viewMan.addNamedColour("CC select", 0x0000ffff);
    knob->connectParameterPort(0, rig.param("Flt", "Cut"));
    AM_AGG_Context context(60, 60);
    context.setClipRect({0, 0, 60, 60});
    // Alpha is masked off, so an untouched pixel and a black one look alike here. The check for
    // "not filled" therefore reads the alpha byte itself.
    auto rgb = [&](int x, int y) { return context.getPixels()[y * context.getRowLength() + x] & 0xffffffu; };
    knob->paintMidiAssignMark(context);
    EXPECT_EQ(rgb(11, 30), 0xff0000u) << "unassigned: outlined in CC unset";
    EXPECT_EQ(context.getPixels()[30 * context.getRowLength() + 30] >> 24, 0u) << "and not filled";

    MidiAssignment row;
    row.controller = 7;
    row.parameter = id("Cut");
    ASSERT_TRUE(rig.viewMan.assignMap.appendAssignment(row));
    // The parameter is now both assigned and the learn target, so a single painting has to show
    // both colours.
    rig.viewMan.learnTarget = id("Cut");
    context.clear();
    knob->paintMidiAssignMark(context);
    EXPECT_EQ(rgb(30, 30), 0x00ff00u) << "assigned: filled in CC set";
    EXPECT_EQ(rgb(11, 30), 0x0000ffu) << "a learn target: outlined in CC select";
}

// Builds the menu twice with an assignment in between, so the check mark can only come from that
// command. Both entries start unchecked, and afterwards just the chosen one is checked.
TEST(ViewControlMetaMenus, AssignToListsMetaControllersAndChecksTheOnesHoldingTheParameter) {
    ControlRig rig(
        [](ktest::TestEngine& e) {
            e.addModule(new ktest::TestModule(
                &e, "Flt: Filter",
                {ktest::floatParam("Cut", "Cutoff", 0, 100, 50, AM_ParamFlag::kMidiLearnable)}));
        },
        2, 2);
    TestControl* top = rig.makeRoot();
    TestControl* knob = rig.add(top, {0, 0, 10, 10}, "knob");
    knob->connectParameterPort(0, rig.param("Flt", "Cut"));
    knob->buildAssignMenu(0);
    const std::int32_t assign = rig.viewMan.submenu({"assign to"});
    ASSERT_GE(assign, 0);
    auto items = rig.viewMan.itemsOf(assign);
    ASSERT_EQ(items.size(), 2u);
    // Index 1 from bit 16 up is the second meta controller, and nothing from bit 24 up means port
    // 0. The command needs no pointer, as the id says it all.
    EXPECT_EQ(items[1].id, 28u | (1u << 16));
    EXPECT_EQ(items[1].flags, 0x20000u);
    EXPECT_TRUE(knob->handleEditCommand(0, 0, 0, true, items[1].id, nullptr));
    rig.viewMan.items.clear();
    // The submenus of the first build must go as well, or the lookup by title would find the old
    // "assign to". The first entry is kept.
    rig.viewMan.submenus.resize(1);
    knob->buildAssignMenu(0);
    items = rig.viewMan.itemsOf(rig.viewMan.submenu({"assign to"}));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].flags, 0x20000u);
    EXPECT_EQ(items[1].flags, 0x60000u) << "meta 2 now holds the parameter";
}

// The list is held by each control's own menus part and has room for kLearnMenuSize entries. The
// five surplus ones are dropped, and an index outside the list gives null instead of reading past
// it.
TEST_F(ViewControlMenus, EachControlsPartKeepsItsOwnLearnListCutAtTheMenuSize) {
    TestControl* other = rig.add(top, {60, 10, 40, 40}, "other");
    const ParameterInfo* cut = rig.param("Flt", "Cut");
    const ParameterInfo* res = rig.param("Flt", "Res");
    std::vector<const ParameterInfo*> many(AM_ViewControl::kLearnMenuSize + 5, cut);
    many[1] = res;
    // The last entry that fits is Res and the next one Cut, so the checks below show exactly where
    // the list is cut.
    many[AM_ViewControl::kLearnMenuSize - 1] = res;
    AM_ViewControlMenus& menus = knob->editMenus();
    menus.setLearnParameters(many);
    EXPECT_EQ(menus.getLearnParameter(AM_ViewControl::kLearnMenuSize - 1), res);
    EXPECT_EQ(menus.getLearnParameter(AM_ViewControl::kLearnMenuSize), nullptr);
    EXPECT_EQ(menus.getLearnParameter(-1), nullptr);
    EXPECT_EQ(other->editMenus().getLearnParameter(1), nullptr);

    // A learn command without a pointer takes the parameter at its index in the control's own list.
    EXPECT_TRUE(knob->handleEditCommand(0, 0, 0, true, 30u | (1u << 16), nullptr));
    // The other control's list is empty, so the command counts as handled but starts no learning,
    // and the log keeps its single call.
    EXPECT_TRUE(other->handleEditCommand(0, 0, 0, true, 30u | (1u << 16), nullptr));
    EXPECT_EQ(rig.viewMan.learnCalls, (std::vector<std::int32_t>{id("Res")}));

    menus.setLearnParameters({cut});
    EXPECT_EQ(menus.getLearnParameter(0), cut);
    EXPECT_EQ(menus.getLearnParameter(1), nullptr) << "a shorter list clears the rest";
}

// The control being renamed is remembered once for the whole class, not per control. Each control
// must therefore compare itself with it before it takes the text, and a control that goes away has
// to clear it.
TEST_F(ViewControlMenus, OnlyTheRenamedControlTakesTheFieldsEndAndAGoneOneIsForgotten) {
    rig.viewMan.editMode = true;
    TestControl* other = rig.add(top, {60, 10, 40, 40}, "other");
    for (TestControl* c : {knob, other})
        c->setScriptPersistent(true); // written controls are the layout editor's
    knob->editMenus().beginRename();
    EXPECT_EQ(AM_ViewControl::getRenamedControl(), knob);
    ASSERT_EQ(rig.viewMan.textInputControl, knob);
    // The message data is a pointer to non-const, so the text needs an array of its own and can't
    // be a string literal.
    char typed[] = "fresh";
    other->receiveMessage(nullptr, AM_ViewControl::kMsgTextInputEnded, 0, typed);
    EXPECT_STREQ(other->getName(), "other");
    // Ending the field through the view manager reaches the knob, which takes the name and also
    // closes the renaming.
    rig.viewMan.endTextInput("fresh");
    EXPECT_STREQ(knob->getName(), "fresh");
    EXPECT_EQ(AM_ViewControl::getRenamedControl(), nullptr);

    other->editMenus().beginRename();
    ASSERT_EQ(AM_ViewControl::getRenamedControl(), other);
    // It is unlinked before the delete so that its parent doesn't keep a pointer to a deleted
    // child.
    other->unlink();
    delete other;
    EXPECT_EQ(AM_ViewControl::getRenamedControl(), nullptr) << "no dangling rename target";
}
