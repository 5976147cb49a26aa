// Geometry, visibility, colour and graphic slots, prototypes, script lines written and read back,
// and preference registration of the control base.
#include "gui/AM_ViewControl.h"

#include "ViewControlRig.h"
#include "gui/AM_ScriptLine.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

using kvc::ControlRig;
using kvc::TestControl;

namespace {

// "Cut" and "Mode" give the script test one float and one whole-number parameter to bind, one for
// each of the knob's two ports.
void buildGeometryModules(ktest::TestEngine& e) {
    e.addModule(new ktest::TestModule(
        &e, "Flt: Filter",
        {ktest::floatParam("Cut", "Cutoff", 0, 100, 50), ktest::intParam("Mode", "Filter Mode", 0, 3, 1)}));
}

class ViewControlGeometry : public testing::Test {
protected:
    // Has to stand before the root, whose initialiser uses it.
    ControlRig rig{buildGeometryModules};
    TestControl* top = rig.makeRoot();
};

// Writes the control lines of the whole tree first and the properties after them. Prototype and
// listener lines name other controls, so a reader working from top to bottom finds these already
// made.
std::string writeTree(AM_ViewControl* root) {
    std::FILE* file = std::tmpfile();
    root->writeControlTree(file);
    root->writePropertiesTree(file);
    // A stream must be flushed or repositioned between writing and reading; the rewind also takes
    // it back to the first line.
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[4096];
    // Reads until a chunk comes back empty. The buffer has no terminator, so the count n decides
    // how much is appended.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    // Closing a file from tmpfile also deletes it.
    std::fclose(file);
    return text;
}

// The reading side of the lines a control writes, over a fresh tree whose root is named "root".
void readTree(ControlRig& rig, const std::string& text) {
    AM_ViewControl* root = rig.viewMan.rootControl();
    // The search returns the general object type, so the cast is needed to reach the control's own
    // methods. It starts from the root at each call and so sees the controls added so far.
    auto find = [&](const std::string& controlName) {
        return dynamic_cast<AM_ViewControl*>(AM_GuiObject::findDescendantByName(root, controlName.c_str()));
    };
    std::size_t position = 0;
    while (position < text.size()) {
        AM_ScriptLine line;
        // Takes the position by reference and moves it past the line, which is what brings the
        // loop to its end.
        line.split(position, text.c_str(), text.size());
        // A line needs a command and at least one more token; blank lines are passed over here.
        if (line.getTokenCount() < 2) continue;
        std::map<std::string, std::string> a;
        // After the command the tokens come in pairs of key and value, at 1 and 2, 3 and 4 and so
        // on. The condition on i + 1 leaves out a key without a value.
        for (int i = 1; i + 1 < line.getTokenCount(); i += 2)
            a[line.token(i)] = line.token(i + 1);
        const std::string command = line.token(0);
        if (command == "CONTROL") {
            // The root exists before reading starts; a second one would make lookups by name
            // ambiguous.
            if (a["name"] == "root") continue;
            // The bounds given here are a placeholder until the line's own are parsed. The type
            // "Pane" selects a container.
            auto* control = new TestControl(&rig.viewMan, {0, 0, 1, 1}, a["type"] == "Pane");
            control->setName(a["name"]);
            AM_Rect r;
            std::sscanf(a["bounds"].c_str(), "%f %f %f %f", &r.x, &r.y, &r.width, &r.height);
            control->setBounds(r);
            unsigned mask = 0;
            // The mask is written in hexadecimal without a prefix, such as "5" or "ffffffff".
            std::sscanf(a["layerMask"].c_str(), "%x", &mask);
            // The bounds in the line are relative to the parent and the last argument says so, so
            // they must be set before adding. The parent is looked up among controls already read,
            // which requires parents to be written before their children.
            find(a["parent"])->addChild(control, mask, true);
        } else if (command == "PROPERTY") {
            find(a["control"])->readProperty(a["name"].c_str(), std::stoi(a["id"]), a["value"].c_str());
        } else if (command == "PARAMETER") {
            // The value string is optional. Its presence is tested with count, since a[...] would
            // insert an empty entry and pass that instead of null.
            find(a["control"])
                ->connectParameter(a["port"].c_str(), a["module"].c_str(), a["parameter"].c_str(),
                                   a.count("valuestring") ? a["valuestring"].c_str() : nullptr);
        } else if (command == "LISTENER") {
            // Both ends must exist by now: the listening control with its external port, and the
            // control it listens to with the port of that name.
            AM_ViewControl* control = find(a["control"]);
            control->setExtPortConnection(control->findExtPortByName(a["port"].c_str()),
                                          find(a["listento"])->findPortByName(a["extport"].c_str()));
        }
    }
}

} // namespace

TEST_F(ViewControlGeometry, RelativeAddsBecomeAbsoluteAndAreWrittenRelativeAgain) {
    // Each level adds its offset to the absolute position of its parent: x goes 100, 110, 111 and
    // y goes 50, 70, 72.
    TestControl* parent = rig.add(top, {100, 50, 200, 100}, "parent");
    TestControl* child = rig.add(parent, {10, 20, 30, 30}, "child");
    TestControl* grandchild = rig.add(child, {1, 2, 5, 5}, "grandchild");
    EXPECT_FLOAT_EQ(parent->getBounds().x, 100.0f);
    EXPECT_FLOAT_EQ(child->getBounds().x, 110.0f);
    EXPECT_FLOAT_EQ(child->getBounds().y, 70.0f);
    EXPECT_FLOAT_EQ(grandchild->getBounds().x, 111.0f);
    EXPECT_FLOAT_EQ(grandchild->getBounds().y, 72.0f);
    std::FILE* file = std::tmpfile();
    child->writeControlLine(file);
    std::rewind(file);
    // Zeroed, and read one byte short of its size, so the text stays terminated whatever its
    // length.
    char text[512] = {};
    std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    // The absolute 110/70 less the parent's 100/50 gives back the 10/20 it was added with.
    EXPECT_NE(std::string(text).find("CONTROL type='TestKnob' name='child' bounds='10.00 20.00 30.00 30.00' "
                                     "parent='parent' layerMask='ffffffff'"),
              std::string::npos)
        << text;
}

TEST_F(ViewControlGeometry, GrowingStopsAtSixAndScalingMovesChildrenAboutTheTopLeft) {
    TestControl* box = rig.add(top, {100, 0, 50, 40}, "box");
    TestControl* inner = rig.add(box, {10, 0, 20, 10}, "inner");
    // Would leave 50-100 = -50 by 40-37 = 3; each side is held at 6 on its own.
    box->growBy(0, 0, -100, -37, false);
    EXPECT_FLOAT_EQ(box->getBounds().width, 6.0f);
    EXPECT_FLOAT_EQ(box->getBounds().height, 6.0f);
    // From 6x6 this restores 50x40, as growth counts from the clamped size and not from the one
    // asked for.
    box->growBy(0, 0, 44, 34, false);

    // The box keeps its corner at 100/0 and doubles. The child's distance from that corner doubles
    // too, from 10 to 20, so it lands at x 120 with its 20x10 grown to 40x20.
    box->scaleBy(2, 2, false, false);
    EXPECT_FLOAT_EQ(box->getBounds().width, 100.0f);
    EXPECT_FLOAT_EQ(inner->getBounds().x, 120.0f);
    EXPECT_FLOAT_EQ(inner->getBounds().width, 40.0f);
    EXPECT_FLOAT_EQ(inner->getBounds().height, 20.0f);
}

TEST_F(ViewControlGeometry, HidingFollowsTheLayerMaskTakesTheSubtreeAndClearsSelection) {
    TestControl* pane = rig.add(top, {0, 0, 100, 100}, "pane");
    TestControl* inner = rig.add(pane, {0, 0, 10, 10}, "inner");
    // The two masks share no bit, so the child can be hidden through its parent but not by a match
    // of its own.
    pane->setLayerMask(0x2);
    inner->setLayerMask(0x4);
    pane->setControlFlags(pane->getControlFlags() | AM_ViewControl::kSelected);
    // 0x1 and the pane's 0x2 have no bit in common, so the call changes neither visibility nor
    // selection.
    pane->setVisible(false, 0x1, false);
    EXPECT_TRUE(pane->isVisible(false)) << "another layer";
    EXPECT_TRUE(pane->isSelected());
    pane->setVisible(false, 0x2, false);
    EXPECT_FALSE(pane->isVisible(false));
    EXPECT_FALSE(inner->isVisible(false)) << "the subtree follows whatever its masks";
    EXPECT_FALSE(pane->isSelected());
    // isShown asks the ancestors and not the control itself: the pane is hidden, but the root
    // above it is visible and that is enough.
    EXPECT_TRUE(inner->isShown()) << "an ancestor is visible";
    top->setVisible(false, AM_ViewControl::kAllLayers, false);
    EXPECT_FALSE(inner->isShown());
    top->setVisible(true, AM_ViewControl::kAllLayers, false);
    pane->setVisible(true, 0x2, false);
    EXPECT_TRUE(inner->isVisible(false));
    // This flag counts only when isVisible is asked with true; isShown pays no heed to it.
    inner->setControlFlags(inner->getControlFlags() | AM_ViewControl::kHiddenWhileEditing);
    EXPECT_FALSE(inner->isVisible(true));
    EXPECT_TRUE(inner->isShown()) << "its parent is visible";
}

TEST_F(ViewControlGeometry, TheVisibleRectIsCutToAContainerParent) {
    // Made as a container, since that is what makes it cut its children. It covers x 10 to 110 and
    // y 10 to 60.
    TestControl* pane = new TestControl(&rig.viewMan, {10, 10, 100, 50}, true);
    top->addChild(pane, AM_ViewControl::kAllLayers, false);
    pane->setScriptPersistent(false);
    // Absolute 90/40 with a size of 40x40, so it would reach 130/80. Cut at 110 and 60 it keeps
    // 20x20.
    TestControl* partly = rig.add(pane, {80, 30, 40, 40}, "partly");
    TestControl* outside = rig.add(pane, {200, 200, 10, 10}, "outside");
    const AM_Rect cut = partly->getVisibleRect();
    EXPECT_FLOAT_EQ(cut.x, 90.0f);
    EXPECT_FLOAT_EQ(cut.y, 40.0f);
    EXPECT_FLOAT_EQ(cut.width, 20.0f);
    EXPECT_FLOAT_EQ(cut.height, 20.0f);
    // A control wholly outside keeps its position in the result and gets a size of zero, which
    // invalidate then uses to drop the request.
    const AM_Rect none = outside->getVisibleRect();
    EXPECT_FLOAT_EQ(none.x, 210.0f);
    EXPECT_FLOAT_EQ(none.width, 0.0f);
    EXPECT_FLOAT_EQ(none.height, 0.0f);
    // Requests without area never reach the manager.
    rig.viewMan.redraws.clear();
    outside->invalidate();
    EXPECT_TRUE(rig.viewMan.redraws.empty());
    partly->invalidate();
    ASSERT_EQ(rig.viewMan.redraws.size(), 1u);
    EXPECT_FLOAT_EQ(rig.viewMan.redraws[0].width, 20.0f);
}

TEST_F(ViewControlGeometry, SlotsOutOfRangeAndOverlongTextsNeverReachTheControl) {
    TestControl* knob = rig.add(top, {0, 0, 10, 10}, "knob");
    AM_Colour* red = rig.viewMan.addNamedColour("red", 0xff0000ff);
    ktest::LogCapture log;
    // The knob has colour slots 0 and 1, so 2 is the first index past the end.
    knob->setColour(red, 2);
    EXPECT_TRUE(log.contains("Error! Index out of bounds in AM_ViewControl::setColour(colour*, index)."));
    for (const char* slot : {"colours", "graphics"}) {
        log.clear();
        // Script input is checked at both ends: 5 is too high and -1 too low, and each must log
        // once and change nothing.
        knob->readProperty(slot, 5, "red");
        knob->readProperty(slot, -1, "red");
        EXPECT_EQ(log.count("out of range"), 2) << slot;
    }
    EXPECT_EQ(knob->getColour(0), nullptr);
    const std::string longText(100, 'x');
    // The text of 100 characters is cut to 15, so the caption's buffer is not overrun.
    knob->readProperty("Caption", 0, longText.c_str());
    EXPECT_EQ(std::string(knob->caption), std::string(15, 'x'));
    knob->readProperty("colours", 1, "red");
    EXPECT_EQ(knob->getColour(1), red);
    // "none" clears a slot, and it is also what the writer puts out for an empty one. An unknown
    // colour name likewise ends as null.
    knob->readProperty("colours", 1, "none");
    EXPECT_EQ(knob->getColour(1), nullptr);
    knob->readProperty("colours", 0, "no such colour");
    EXPECT_EQ(knob->getColour(0), nullptr);
}

TEST_F(ViewControlGeometry, DefaultColoursAndGraphicsComeFromTheManagerByName) {
    AM_Colour* background = rig.viewMan.addNamedColour("defaultBackground", 0x112233ff);
    kvc::TestGraphic* face = rig.viewMan.addNamedGraphic("defaultFace");
    // Built after the names are registered, because the constructor is what looks up the defaults.
    // Slot 1 finds no colour under its default name and stays null.
    TestControl knob(&rig.viewMan);
    EXPECT_EQ(knob.getColour(0), background);
    EXPECT_EQ(knob.getColour(1), nullptr);
    EXPECT_EQ(knob.getGraphic(0), face);
    // The knob counts as a user of the graphic it took.
    EXPECT_EQ(face->getUserCount(), 1);
    TestControl pane(&rig.viewMan, {0, 0, 10, 10}, true);
    EXPECT_EQ(pane.getGraphic(0), nullptr) << "containers take no default graphics";
}

TEST_F(ViewControlGeometry, PrototypeEditsReachFollowersWhilePropagatingAndSelectedFollowersKeepTheirSize) {
    TestControl* source = rig.add(top, {0, 0, 50, 50}, "source");
    TestControl* follower = rig.add(top, {100, 0, 50, 50}, "follower");
    TestControl* picked = rig.add(top, {200, 0, 50, 50}, "picked");
    follower->setPrototype(source);
    picked->setPrototype(source);
    // Selected controls are the exception in the growth step below, where this one keeps its 50
    // while the other follower changes.
    picked->setControlFlags(picked->getControlFlags() | AM_ViewControl::kSelected);
    AM_Colour* blue = rig.viewMan.addNamedColour("blue", 0x0000ffff);
    // The link alone passes nothing on. The same call is repeated after propagation is switched on
    // and then reaches the follower.
    source->setColour(blue, 1);
    EXPECT_EQ(follower->getColour(1), nullptr) << "no propagation yet";
    rig.viewMan.propagate = true;
    source->setColour(blue, 1);
    EXPECT_EQ(follower->getColour(1), blue);
    // The follower grows by the same 10 and 5, from 50x50 to 60x55.
    source->growBy(0, 0, 10, 5, false);
    EXPECT_FLOAT_EQ(follower->getBounds().width, 60.0f);
    EXPECT_FLOAT_EQ(follower->getBounds().height, 55.0f);
    EXPECT_FLOAT_EQ(picked->getBounds().width, 50.0f);
}

TEST_F(ViewControlGeometry, ScriptLinesOfASmallTreeReadBackEqual) {
    rig.viewMan.addNamedColour("red", 0xff0000ff);
    rig.viewMan.addNamedGraphic("dial");
    TestControl* panel = new TestControl(&rig.viewMan, {10, 20, 200, 100}, true);
    panel->setName("panel");
    top->addChild(panel, 0x5, true);
    TestControl* k1 = rig.add(panel, {5, 6, 40, 40}, "k1");
    TestControl* k2 = rig.add(panel, {60, 6, 40, 40}, "k2");
    TestControl* hidden = rig.add(panel, {0, 0, 4, 4}, "hidden");
    rig.add(hidden, {0, 0, 2, 2}, "hiddenChild");
    // The second mark keeps this control out of the script. Its child has no mark of its own and
    // must be left out along with it.
    hidden->setMarks(false, true, false);
    k1->readProperty("colours", 0, "red");
    k1->readProperty("graphics", 0, "dial");
    k1->connectParameter("value", "Flt", "Cut", "percent");
    k1->connectParameter("second", "Flt", "Mode", nullptr);
    // Values equal to their defaults are not written, so each one is changed here to make its line
    // appear.
    k1->amount = 0.75f, k1->fine = 0.0025f, k1->shape = 2, k1->glow = false;
    std::snprintf(k1->caption, sizeof k1->caption, "hi there");
    k2->setPrototype(k1);
    // Port 1 of k1 is named "second", and that name is what the LISTENER line refers to.
    k2->setExtPortConnection(0, k1->getPort(1));

    const std::string text = writeTree(top);
    EXPECT_NE(text.find("PROPERTY control='k1' name='colours' id='0' value='red'"), std::string::npos);
    EXPECT_NE(text.find("PROPERTY control='k1' name='colours' id='1' value='none'"), std::string::npos);
    EXPECT_NE(
        text.find("PARAMETER control='k1' port='value' module='Flt' parameter='Cut' valuestring='percent'"),
        std::string::npos);
    EXPECT_NE(text.find("PARAMETER control='k1' port='second' module='Flt' parameter='Mode'\n"),
              std::string::npos);
    EXPECT_NE(text.find("PROPERTY control='k2' name='prototype' id='0' value='k1'"), std::string::npos);
    EXPECT_NE(text.find("LISTENER control='k2' port='follow' listento='k1' extport='second'"),
              std::string::npos);
    EXPECT_NE(text.find("name='Amount' id='0' value='0.75'"), std::string::npos);
    // The small value is written with five decimals, as 0.0025 would be lost with two.
    EXPECT_NE(text.find("name='Fine' id='0' value='0.00250'"), std::string::npos);
    EXPECT_NE(text.find("name='Shape' id='0' value='Square'"), std::string::npos);
    EXPECT_NE(text.find("name='Glow' id='0' value='NO'"), std::string::npos);
    EXPECT_EQ(text.find("control='k2' name='Amount'"), std::string::npos) << "defaults are not written";
    EXPECT_EQ(text.find("hidden"), std::string::npos) << "a mark-B subtree is not written";

    // The lines refer to modules, colours and graphics by name, so the second rig needs the same
    // ones before reading.
    ControlRig other{buildGeometryModules};
    other.viewMan.addNamedColour("red", 0xff0000ff);
    other.viewMan.addNamedGraphic("dial");
    TestControl* otherTop = other.makeRoot();
    otherTop->setScriptPersistent(true);
    readTree(other, text);
    // Writing the copy out again and comparing whole texts covers bounds, masks, properties, ports
    // and listeners at once, including the order of the lines.
    EXPECT_EQ(writeTree(otherTop), text);
    auto* read = dynamic_cast<TestControl*>(AM_GuiObject::findDescendantByName(otherTop, "k1"));
    ASSERT_NE(read, nullptr);
    // The relative 5 from the script plus the panel's 10.
    EXPECT_FLOAT_EQ(read->getBounds().x, 15.0f);
    EXPECT_FLOAT_EQ(read->amount, 0.75f);
    EXPECT_EQ(read->getParamInfo(0), other.param("Flt", "Cut"));
    EXPECT_EQ(read->getPort(1)->listenerCount, 1);
}

TEST_F(ViewControlGeometry, RegisteringPreferencesTwiceAppendsEachRecordOnceAndStoresDefaultsOnce) {
    TestControl* knob = rig.add(top, {0, 0, 10, 10}, "knob");
    // The first item keeps its default scope, which files it under the control's name; the others
    // go under the type, under "All", and, with scope 2, nowhere.
    AM_ViewPreferenceItem byName, byType, all, other;
    std::snprintf(byName.name, sizeof byName.name, "Speed");
    std::snprintf(byName.defaultValue, sizeof byName.defaultValue, "3");
    std::snprintf(byType.name, sizeof byType.name, "Look");
    byType.scope = AM_ViewPreferenceItem::kScopeControlType;
    std::snprintf(all.name, sizeof all.name, "Everything");
    all.scope = AM_ViewPreferenceItem::kScopeAll;
    other.scope = 2;
    knob->preferences = {byName, byType, all, other};
    knob->listens = "Speed";
    std::vector<const AM_ViewPreferenceItem*> list;
    top->registerPreferences(false, list);
    // The second pass must add no record and store no default again, but it does register the
    // listener once more, hence the two equal entries below.
    top->registerPreferences(false, list);
    EXPECT_EQ(list.size(), 3u) << "scope 2 is skipped";
    EXPECT_EQ(rig.viewMan.stores,
              (std::vector<std::string>{"knob|Speed=3", "TestKnob|Look=", "All|Everything="}));
    EXPECT_EQ(rig.viewMan.listeners, (std::vector<std::string>{"knob|Speed", "knob|Speed"}));
    // Message 74 reads the stored values back in.
    rig.viewMan.prefs["|Speed"] = "7";
    knob->receiveMessage(nullptr, AM_ViewControl::kMsgGuiInitialised, 0, nullptr);
    EXPECT_EQ(knob->changes, (std::vector<std::string>{"Speed=7"}));
    ktest::LogCapture log;
    // One removal is enough even though the listener was registered twice.
    top->unregisterPreferences(false);
    EXPECT_EQ(rig.viewMan.removed, (std::vector<std::string>{"knob|Speed"}));
    EXPECT_TRUE(log.contains("unregister knob:'Speed' from prefs"));
}

TEST_F(ViewControlGeometry, APrototypeCycleRelaysEachEditOnceInsteadOfForever) {
    TestControl* a = rig.add(top, {0, 0, 50, 50}, "a");
    TestControl* b = rig.add(top, {100, 0, 50, 50}, "b");
    TestControl* c = rig.add(top, {200, 0, 50, 50}, "c");
    // a and b follow each other, so an edit relayed from a to b comes straight back to a. c hangs
    // off b to show that stopping the circle does not cut off the chain behind it.
    a->setPrototype(b);
    b->setPrototype(a);
    c->setPrototype(b);
    rig.viewMan.propagate = true;
    AM_Colour* blue = rig.viewMan.addNamedColour("blue", 0x0000ffff);
    a->setColour(blue, 0);
    EXPECT_EQ(b->getColour(0), blue);
    EXPECT_EQ(c->getColour(0), blue) << "a chain goes on through the follower";
    // Growth adds up, so a second round through the circle would show: 60 means the 10 was applied
    // once, 70 that it came back.
    a->growBy(0, 0, 10, 0, false);
    EXPECT_FLOAT_EQ(a->getBounds().width, 60.0f);
    EXPECT_FLOAT_EQ(b->getBounds().width, 60.0f);
    EXPECT_FLOAT_EQ(c->getBounds().width, 60.0f);
}
