// The value edits every control bound to a number shares outside layout editing: the normal
// context menu's reset, typed entry and host items, the arrow and page key steps, each one undo
// step bracketed by a host gesture.
#include "gui/AM_ViewControl.h"

#include "ViewControlRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using kvc::ControlRig;
using kvc::TestControl;

namespace {

// Drives the value edits of a bound control from the user's side: choosing menu items, typing into
// the text field and pressing step keys. Each edit runs through the knob to the engine, and the
// tests then compare the engine's value, the undo history and the host gestures recorded by the
// rig. Helpers set a starting value directly in the engine, so that the preparation itself adds no
// undo step. A menu has to be built before one of its items can be chosen.
void buildEntryModules(ktest::TestEngine& e) {
    // Lvl is an integer without the automatable flag, Ro is display only, and Flat has the same
    // minimum and maximum. These are the cases where gestures, menu items or steps must be left
    // out.
    e.addModule(new ktest::TestModule(
        &e, "Flt: Filter",
        {ktest::floatParam("Cut", "Cutoff", 0, 100, 50, AM_ParamFlag::kAutomatable),
         ktest::intParam("Lvl", "Level", -100, 100, 7), ktest::floatParam("Bend", "Bent Range", 0, 1000, 0),
         ktest::floatParam("Ro", "Read Only", 0, 1, 0, AM_ParamFlag::kDisplayOnly),
         ktest::floatParam("Flat", "No Range", 1, 1, 1)}));
}

class ViewControlValueEntry : public testing::Test {
protected:
    ControlRig rig{buildEntryModules};
    TestControl* top = rig.makeRoot();
    TestControl* knob = rig.add(top, {10, 10, 40, 40}, "knob");
    std::int32_t id(const char* name) { return rig.vi.idOf("Flt", name); }
    // Always uses port 0, so binding another name moves the knob from its earlier parameter to the
    // new one.
    void bind(const char* name) { knob->connectParameterPort(0, rig.param("Flt", name)); }
    void set(const char* name, float v) { rig.engine.setParameterValue(id(name), v, false); }
    float value(const char* name) { return rig.value("Flt", name); }
    // Builds the menu afresh for the knob and returns the item texts in order. The items stay in
    // the view manager, where choose looks them up.
    std::vector<std::string> menuTexts() {
        rig.viewMan.createMainMenu(knob, 0, 0, 0);
        knob->addValueMenu(0);
        std::vector<std::string> out;
        for (const kvc::MenuItem& item : rig.viewMan.items)
            out.push_back(item.text);
        return out;
    }
    // Runs an item as the menu would, with its own id and pointer. Gives false when the item is
    // missing, so a test that forgot to build the menu fails here.
    bool choose(const std::string& text) {
        const kvc::MenuItem* item = rig.viewMan.item(text);
        return item && knob->handleEditCommand(0, 0, 0, true, item->id, item->pointer);
    }
};

} // namespace

TEST_F(ViewControlValueEntry, TheMenuOffersResetAndTypingOnlyForValuesTheUserMayEdit) {
    struct Case {
        const char* parameter;
        bool offered;
    };
    for (const Case c :
         {Case{"Cut", true}, {"Lvl", true}, {"Ro", false}, {"Flat", false}, {nullptr, false}}) {
        SCOPED_TRACE(c.parameter ? c.parameter : "unbound");
        knob->connectParameterPort(0, c.parameter ? rig.param("Flt", c.parameter) : nullptr);
        const std::vector<std::string> texts = menuTexts();
        // A refused parameter adds nothing at all, not even the separator that otherwise opens the
        // group.
        EXPECT_EQ(texts, c.offered ? (std::vector<std::string>{"-", "Reset to Default", "Enter Value..."})
                                   : std::vector<std::string>{});
    }
    // In layout editing the control's menu is the edit menu: no value items.
    bind("Cut");
    knob->setScriptPersistent(true);
    EXPECT_TRUE(menuTexts().empty());
}

TEST_F(ViewControlValueEntry, ResetToDefaultIsOneUndoStepInsideAHostGesture) {
    bind("Cut");
    set("Cut", 80.0f);
    ASSERT_EQ(menuTexts().size(), 3u);
    EXPECT_TRUE(choose("Reset to Default"));
    EXPECT_FLOAT_EQ(value("Cut"), 50.0f);
    EXPECT_FLOAT_EQ(knob->getValue(0), 50.0f) << "the control shows it at once";
    const std::string cut = std::to_string(id("Cut"));
    // One touch and one release, both for Cut. An unpaired touch would leave the host believing
    // that the user still holds the control.
    EXPECT_EQ(rig.vi.touches, (std::vector<std::string>{"+" + cut, "-" + cut}));
    ASSERT_EQ(rig.viewMan.titles(), (std::vector<std::string>{"Change Parameter"}));
    ASSERT_TRUE(rig.viewMan.undo());
    EXPECT_FLOAT_EQ(value("Cut"), 80.0f);

    // A reset where the value already is the default changes nothing and records nothing.
    ASSERT_TRUE(rig.viewMan.redo());
    // The redo has put the value back to 50, the default. With the history emptied, any entry
    // found below must come from the next reset.
    rig.viewMan.clearHistory();
    // Still answers true: the command was handled, although the value was already right.
    EXPECT_TRUE(knob->resetToDefault());
    EXPECT_TRUE(rig.viewMan.history.empty());

    bind("Lvl");
    set("Lvl", -40.0f);
    EXPECT_TRUE(knob->resetToDefault());
    EXPECT_FLOAT_EQ(value("Lvl"), 7.0f);
    // Two entries belong to the first reset and two to the later steps on Cut, so the reset of Lvl
    // has added none.
    EXPECT_EQ(rig.vi.touches.size(), 4u) << "an integer that is not automatable has no host gesture";
}

TEST_F(ViewControlValueEntry, EnterValueOpensTheFieldOnTheValueAndTakesWhatWasTyped) {
    bind("Cut");
    set("Cut", 12.5f);
    menuTexts();
    EXPECT_TRUE(choose("Enter Value..."));
    ASSERT_EQ(rig.viewMan.textInputControl, knob);
    // The field opens on the current value without trailing zeros, so the user can correct it
    // instead of typing it anew.
    EXPECT_STREQ(rig.viewMan.textInputBuffer, "12.5");
    EXPECT_TRUE(knob->isValueEntryOpen());
    EXPECT_FALSE(knob->beginValueEntry()) << "one field at a time";

    // The step count is the running total of undo entries, not the number for one row. It stays at
    // 4 for the last two rows because they change nothing.
    struct Typed {
        const char* text;
        float wanted;
        std::size_t steps;
    };
    // Units and a decimal comma are read; out of range is clamped; nonsense changes nothing.
    for (const Typed t : {Typed{"75 Hz", 75.0f, 1},
                          {"2,5", 2.5f, 2},
                          {"250", 100.0f, 3},
                          {"-3", 0.0f, 4},
                          {"loud", 0.0f, 4},
                          {"", 0.0f, 4}}) {
        SCOPED_TRACE(t.text);
        // For the first row the field is still open from the menu command above. Later rows must
        // open it again, since each end of input closes it.
        if (!knob->isValueEntryOpen()) {
            ASSERT_TRUE(knob->beginValueEntry());
        }
        rig.viewMan.endTextInput(t.text);
        // The field closes even when the text could not be read, so a typing mistake cannot block
        // the next entry.
        EXPECT_FALSE(knob->isValueEntryOpen());
        EXPECT_FLOAT_EQ(value("Cut"), t.wanted);
        EXPECT_EQ(rig.viewMan.history.size(), t.steps);
    }

    // A cancelled field changes nothing; an integer takes the nearest whole number.
    ASSERT_TRUE(knob->beginValueEntry());
    // The buffer holds a perfectly readable 60, so a value that stays 0 shows that the cancel flag
    // in the message decides, not the text.
    std::snprintf(rig.viewMan.textInputBuffer, 8, "%s", "60");
    knob->receiveMessage(nullptr, AM_ViewControl::kMsgTextInputEnded, 1, rig.viewMan.textInputBuffer);
    EXPECT_FLOAT_EQ(value("Cut"), 0.0f);
    bind("Lvl");
    // Opens again, which also shows that the cancelled entry was closed properly.
    ASSERT_TRUE(knob->beginValueEntry());
    EXPECT_STREQ(rig.viewMan.textInputBuffer, "7");
    rig.viewMan.endTextInput("-12.6");
    // Rounded to the nearest whole number and not cut off: -12.6 gives -13, where dropping the
    // decimals would give -12.
    EXPECT_FLOAT_EQ(value("Lvl"), -13.0f);
}

TEST_F(ViewControlValueEntry, TheHostsItemsFollowOursAndRunByTheirNumber) {
    bind("Cut");
    // The second entry is a separator, the third is checked and the fourth is disabled. The menu
    // built from the list must carry over all three states.
    rig.vi.hostItems = {{"Show Automation", false, false, false},
                        {"", true, false, false},
                        {"Touch Mode", false, false, true},
                        {"Learn", false, true, false}};
    const std::vector<std::string> texts = menuTexts();
    EXPECT_EQ(texts, (std::vector<std::string>{"-", "Reset to Default", "Enter Value...", "-",
                                               "Show Automation", "-", "Touch Mode", "Learn"}));
    // The host is asked once for this menu, and by the parameter's id, since its items depend on
    // the parameter.
    EXPECT_EQ(rig.vi.hostMenuAsked, (std::vector<std::int32_t>{id("Cut")}));
    // Both bits of the mask must be set for a checked item, so the masked value is compared with
    // the whole mask and not just with zero.
    EXPECT_EQ(rig.viewMan.item("Touch Mode")->flags & 0x60000u, 0x60000u) << "checked";
    EXPECT_NE(rig.viewMan.item("Learn")->flags & 0x400000u, 0u) << "disabled";
    EXPECT_TRUE(choose("Touch Mode"));
    EXPECT_TRUE(choose("Show Automation"));
    // The numbers are positions in the host's own list, separator included, so Touch Mode is 2.
    // Counting the menu's visible entries instead would run the wrong command.
    EXPECT_EQ(rig.vi.hostItemsRun, (std::vector<std::int32_t>{2, 0})) << "the host's own numbering";
}

TEST_F(ViewControlValueEntry, ArrowAndPageKeysStepAlongTheTravelAndClamp) {
    struct Step {
        const char* parameter;
        float from;
        std::int32_t key;
        std::uint32_t modifiers;
        float to;
    };
    constexpr std::int32_t up = 30, down = 31, left = 28, right = 29, pageUp = 11, pageDown = 12;
    // An arrow moves one percent of the travel, a page key ten, and modifier 1 makes the arrow a
    // tenth as large: 1, 10 and 0.1 on Cut. Lvl spans 200, so a page is 20 and 7 becomes 27, but
    // an arrow moves it by one whole number, with or without the modifier.
    const Step steps[] = {
        {"Cut", 50.0f, up, 0, 51.0f},
        {"Cut", 50.0f, down, 0, 49.0f},
        {"Cut", 50.0f, up, 1, 50.1f},
        {"Cut", 50.0f, pageUp, 0, 60.0f},
        {"Cut", 50.0f, pageDown, 0, 40.0f},
        {"Cut", 99.5f, up, 0, 100.0f},
        {"Cut", 3.0f, pageDown, 0, 0.0f},
        {"Cut", 50.0f, right, 0, 51.0f},
        {"Cut", 50.0f, left, 0, 49.0f},
        {"Lvl", 7.0f, up, 0, 8.0f},
        {"Lvl", 7.0f, up, 1, 8.0f},
        {"Lvl", 7.0f, pageUp, 0, 27.0f},
        {"Lvl", -95.0f, pageDown, 0, -100.0f},
        {"Lvl", 100.0f, up, 0, 100.0f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.parameter) + " key " + std::to_string(s.key) + " from " +
                     std::to_string(s.from));
        bind(s.parameter);
        set(s.parameter, s.from);
        // Holds at the end of the range too, as for Lvl at 100: the key counts as taken although
        // the value cannot move.
        EXPECT_TRUE(knob->dispatchKey(s.key, s.modifiers)) << "a step key is the control's";
        EXPECT_NEAR(value(s.parameter), s.to, 1e-4f);
    }
}

TEST_F(ViewControlValueEntry, StepsFollowTheCurveAndLeftRightNavigateWhenKeyboardControlIsOn) {
    // A strongly bent range: even steps of travel are small at the bottom and large at the top.
    auto* bent = const_cast<ParameterInfo*>(rig.param("Flt", "Bend"));
    // Written into the shared description, so the knob and the engine see the same curve. With 0.1
    // the middle of the travel, 500 of 0..1000, stands for the value 100.
    bent->curvation = 0.1f;
    bind("Bend");
    set("Bend", knob->convertNormalizedValue(0, 0, 500.0f));
    const float middle = value("Bend");
    ASSERT_TRUE(knob->dispatchKey(30, 0));
    const float stepUp = value("Bend") - middle;
    // Converted back to a position, the new value lies at 510: the step is 10, one percent of
    // 1000, measured along the travel and not in the value.
    EXPECT_NEAR(knob->convertNormalizedValue(0, 1, value("Bend")), 510.0f, 0.05f) << "one percent of travel";
    set("Bend", knob->convertNormalizedValue(0, 0, 10.0f));
    const float low = value("Bend");
    ASSERT_TRUE(knob->dispatchKey(30, 0));
    // The same step of travel near the bottom, from 10 to 20, must change the value by less than
    // half as much as it did in the middle.
    EXPECT_LT(value("Bend") - low, stepUp * 0.5f);

    bind("Cut");
    set("Cut", 50.0f);
    rig.viewMan.prefs["AllViews|KeyControl"] = "YES";
    EXPECT_TRUE(knob->dispatchKey(30, 0));
    // Asked of the control directly. The false answer leaves the key free for moving between
    // controls, while Up above still steps the value.
    EXPECT_FALSE(knob->stepValueByKey(29, 0)) << "left and right move between controls";
    EXPECT_FLOAT_EQ(value("Cut"), 51.0f);

    // Each step is one undo step: Up twice, undo once.
    rig.viewMan.clearHistory();
    knob->dispatchKey(30, 0);
    knob->dispatchKey(30, 0);
    EXPECT_EQ(rig.viewMan.history.size(), 2u);
    ASSERT_TRUE(rig.viewMan.undo());
    // Two presses took 51 to 53, and one undo returns to 52, so quick presses are not merged into
    // a single entry.
    EXPECT_FLOAT_EQ(value("Cut"), 52.0f);
    // A display-only parameter takes no step.
    bind("Ro");
    // A false answer lets the key go on to others, because a display-only value has no use for it.
    EXPECT_FALSE(knob->dispatchKey(30, 0));
}
