/*
 * Drives an integer switch by menu, wheel, drag, control press and double click, and checks what
 * reaches the parameter behind it. Tests create a switch through make, which connects port 0 to a
 * parameter of "Sel", then act on the view and read the parameter back through the rig. Further
 * tests cover the text shown on hover, the script properties, the list used for linking controls
 * and the parameter on port 1.
 */
#include "controls/AM_View_KnobInt.h"

#include "controls/KnobRig.h"
#include "guibase/AM_ViewProperty.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using Switch = AM_View_KnobInt;

// Holds the rig shared by the switches of one test. A test may create several; they lie on the
// same rectangle, so each is addressed by its pointer rather than by position.
struct KnobIntTest : ::testing::Test {
    kknob::Rig r;
    // The start value is set before the port is connected, so the switch begins from it. Calling
    // make again for the same parameter resets that value.
    Switch* make(const char* parameter, float start = 0) {
        r.set("Sel", parameter, start);
        auto* s = r.add(new Switch(&r.viewMan, {10, 10, 28, 28}));
        s->connectParameterPort(0, r.param("Sel", parameter));
        return s;
    }
    // Codes of the kind-27 items of the last menu.
    std::vector<std::pair<std::string, std::uint32_t>> valueItems() const {
        // An item's id carries its kind in the low 16 bits and the parameter value in the high 16,
        // so value 5 has the id 27 + 5 * 65536. Separators and commands of other kinds are
        // skipped.
        std::vector<std::pair<std::string, std::uint32_t>> out;
        for (const kvc::MenuItem& item : r.viewMan.items)
            if ((item.id & 0xffffu) == Switch::kKindValue) out.push_back({item.text, item.id >> 16});
        return out;
    }
};

TEST_F(KnobIntTest, ValueItemsOnlyForShortRangesWithoutHiddenNames) {
    Switch* s = make("Mode", 3);
    EXPECT_FALSE(s->mouseDown(20, 20, Switch::kContextClick));
    // Codes are parameter values, not positions: leaving out the hidden name at 2 does not
    // renumber D, which stays 3.
    const std::vector<std::pair<std::string, std::uint32_t>> expected = {
        {"A", 0}, {"B", 1}, {"D", 3}, {"E", 4}, {"F", 5}, {"G", 6}, {"H", 7}};
    EXPECT_EQ(valueItems(), expected);
    for (const kvc::MenuItem& item : r.viewMan.items)
        if ((item.id & 0xffffu) == Switch::kKindValue) {
            // The 0x40000 bit marks the current value, so it may be set on D alone.
            EXPECT_EQ((item.flags & 0x40000u) != 0, item.text == "D") << item.text;
        }
    EXPECT_EQ(r.viewMan.preselected, 3); // "D", after the hidden "C"
    const std::vector<std::string> texts = r.texts();
    EXPECT_EQ(texts[7], "-");
    EXPECT_NE(std::find(texts.begin(), texts.end(), "MidiUnLearn"), texts.end());

    // "Many" still gets its 40 value items. The range of "Forty" gets none, yet its menu keeps the
    // other commands.
    const std::vector<std::pair<const char*, std::size_t>> ranges = {{"Many", 40}, {"Forty", 0}};
    for (const auto& [parameter, count] : ranges) {
        Switch* other = make(parameter);
        other->mouseDown(20, 20, Switch::kContextClick);
        EXPECT_EQ(valueItems().size(), count) << parameter;
        const std::vector<std::string> all = r.texts();
        EXPECT_NE(std::find(all.begin(), all.end(), "MidiLearn"), all.end()) << parameter;
    }
}

TEST_F(KnobIntTest, HiddenValuesAreReachedByWheelAndDrag) {
    Switch* s = make("Mode", 1);
    // Value 2 is missing from the menu, but the wheel does not skip it.
    s->mouseWheel(20, 20, 0, 1);
    EXPECT_FLOAT_EQ(r.value("Sel", "Mode"), 2);
    EXPECT_STREQ(s->valueName(s->getValue()), "#hidden");
    ASSERT_TRUE(s->mouseDown(20, 20, 0));
    s->mouseDrag(20, 20 - 40, 0); // one step of 40 units
    EXPECT_FLOAT_EQ(r.value("Sel", "Mode"), 3);
}

TEST_F(KnobIntTest, OneValuePerWheelEventWhateverTheNotches) {
    Switch* s = make("Mode", 4);
    ktest::LogCapture log;
    const std::vector<std::pair<float, float>> cases = {{3, 5}, {0.5f, 4}, {-3, 3}, {1, 4}};
    // The rows run on from one another, starting at 4. The size of a turn does not matter: 3
    // notches give 5 and -3 gives a single step down. A turn of 0.5 lowers the value too, from 5
    // to 4.
    for (const auto& [notches, expected] : cases) {
        s->mouseWheel(20, 20, 0, notches);
        EXPECT_FLOAT_EQ(r.value("Sel", "Mode"), expected) << notches;
    }
    EXPECT_NE(log.joined().find("Wheel: 3"), std::string::npos) << log.joined();
    // From 4, three events reach the maximum of 7 and the fourth has no further effect.
    s->mouseWheel(20, 20, 0, 10);
    s->mouseWheel(20, 20, 0, 10);
    s->mouseWheel(20, 20, 0, 10);
    s->mouseWheel(20, 20, 0, 10);
    EXPECT_FLOAT_EQ(r.value("Sel", "Mode"), 7); // clamped at the maximum
}

TEST_F(KnobIntTest, DragStepsWithConstantOrRangeCoveringSteps) {
    // dy is the upward distance of the drag; raising the mouse raises the value.
    struct DragCase {
        std::int32_t constSteps;
        float dy, expected;
    };
    // With constSteps 0, a drag of 40 units covers the range of 7: 20 units make 3.5, rounded to
    // 4, and 80 units stop at 7. With constSteps 1, each 40 units make one step, so 85 units give
    // 2. Dragging down from 0 stays at 0.
    const std::vector<DragCase> cases = {{0, 40, 7}, {0, 20, 4}, {0, 5, 1},  {0, 80, 7},
                                         {1, 40, 1}, {1, 85, 2}, {1, -10, 0}};
    for (const DragCase& c : cases) {
        Switch* s = make("Mode", 0);
        s->constSteps = c.constSteps;
        ASSERT_TRUE(s->mouseDown(20, 100, 0));
        s->mouseDrag(20, 100 - c.dy, 0);
        EXPECT_FLOAT_EQ(r.value("Sel", "Mode"), c.expected) << c.constSteps << " " << c.dy;
    }
}

TEST_F(KnobIntTest, AnglesPlaceTheEndsAndControlPressSetsTheDefault) {
    Switch* s = make("Mode", 0);
    // The two angles are percentages of the travel at which the first and last values are drawn,
    // so 0 to 7 maps onto 0.1 to 0.9.
    s->angleValue1 = 10;
    s->angleValueN = 90;
    EXPECT_FLOAT_EQ(s->drawnPosition(), 0.1f);
    r.set("Sel", "Mode", 7);
    // r.set changes the parameter on the rig; the new value is then handed to port 0 so that the
    // drawn position follows.
    s->setPortValue(0, r.vi.getParameterValue(r.id("Sel", "Mode")));
    EXPECT_FLOAT_EQ(s->drawnPosition(), 0.9f);
    EXPECT_FALSE(s->mouseDown(20, 20, Switch::kControlKey));
    EXPECT_FLOAT_EQ(r.value("Sel", "Mode"), 0);
    // Moves the value off its default first, otherwise the double click would have nothing to
    // undo.
    s->mouseWheel(20, 20, 0, 1);
    s->onDoubleClick(20, 20, 0);
    EXPECT_FLOAT_EQ(r.value("Sel", "Mode"), 0);
    r.viewMan.addUndo();
    EXPECT_EQ(r.viewMan.titles(), (std::vector<std::string>{"Change Parameter"}));
}

TEST_F(KnobIntTest, ChoosingAValueLogsAndSetsItOnce) {
    Switch* s = make("Mode", 1);
    ktest::LogCapture log;
    EXPECT_TRUE(s->handleEditCommand(0, 0, 0, true, Switch::kKindValue | (5u << 16), nullptr));
    EXPECT_FLOAT_EQ(r.value("Sel", "Mode"), 5);
    // The count of sets is kept so that choosing the current value again can be shown to set
    // nothing.
    const int sets = r.vi.sets;
    s->handleEditCommand(0, 0, 0, true, Switch::kKindValue | (5u << 16), nullptr); // already there
    EXPECT_EQ(r.vi.sets, sets);
    const std::string lines = log.joined();
    EXPECT_NE(lines.find("AM_View_KnobInt::ParameterValueSet ( 0, &inValue ); 5"), std::string::npos)
        << lines;
}

TEST_F(KnobIntTest, HoverAndSettingFillTheValueDisplay) {
    Switch* s = make("Mode", 3);
    // Drops earlier entries, leaving the texts from the hover and the wheel step to be compared.
    r.viewMan.published.clear();
    EXPECT_TRUE(s->mouseEntered(20, 20));
    EXPECT_STREQ(r.viewMan.readouts[0].key, "Mode");
    EXPECT_STREQ(r.viewMan.readouts[0].text, "D");
    s->mouseWheel(20, 20, 0, 1);
    EXPECT_STREQ(r.viewMan.readouts[0].text, "E");
    EXPECT_EQ(r.viewMan.published, (std::vector<std::string>{"D", "E"}));
    // A parameter without value names shows its number instead.
    Switch* plain = make("Many", 12);
    plain->mouseEntered(20, 20);
    EXPECT_STREQ(r.viewMan.readouts[0].text, "12");
}

TEST_F(KnobIntTest, TheFourPropertyLinesAreAlwaysWrittenAndReadBack) {
    Switch* s = make("Mode");
    const std::string text = kknob::writtenBy([&](std::FILE* f) { s->writeControlLine(f); });
    const std::string own = s->getName();
    // The switch is untouched, so these are its defaults, written all the same. The leading line
    // break ties each property to the start of its own line; angles carry two decimals and the
    // integers none.
    for (const std::string line :
         {"name='constSteps' id='0' value='1'", "name='stepSize' id='0' value='40'",
          "name='angleValue1' id='0' value='0.00'", "name='angleValueN' id='0' value='100.00'"})
        EXPECT_NE(text.find("\nPROPERTY control='" + own + "' " + line), std::string::npos) << line << "\n"
                                                                                            << text;
    s->readProperty("constSteps", 0, "0");
    s->readProperty("stepSize", 0, "25");
    s->readProperty("angleValue1", 0, "12.5");
    s->readProperty("angleValueN", 0, "80");
    EXPECT_EQ(s->constSteps, 0);
    EXPECT_EQ(s->stepSize, 25);
    EXPECT_FLOAT_EQ(s->angleValue1, 12.5f);
    EXPECT_FLOAT_EQ(s->angleValueN, 80);
    s->readProperty("stepSize", 0, "0"); // a zero step would divide the drag by zero
    EXPECT_EQ(s->stepSize, 1);
}

// Both switches get the same request, with s as the linked one: each adds itself to menu 3, and s
// alone is checked.
TEST_F(KnobIntTest, ListingForAControlLinkAddsACheckedItemForTheLinkedSwitch) {
    Switch* s = make("Mode");
    Switch* other = make("Many");
    r.viewMan.createMainMenu(nullptr, 0, 0, 0);
    s->receiveMessage(nullptr, Switch::kMsgListLinkable, 3, s);
    other->receiveMessage(nullptr, Switch::kMsgListLinkable, 3, s);
    ASSERT_EQ(r.viewMan.items.size(), 2u);
    EXPECT_EQ(r.viewMan.items[0].menu, 3);
    EXPECT_EQ(r.viewMan.items[0].id, 16u | (3u << 16));
    EXPECT_EQ(r.viewMan.items[0].text, s->getName());
    EXPECT_NE(r.viewMan.items[0].flags & 0x40000u, 0u);
    EXPECT_EQ(r.viewMan.items[1].flags & 0x40000u, 0u);
    // After dispose the switch no longer answers the request, so the list stays at two.
    other->dispose(true, false);
    other->receiveMessage(nullptr, Switch::kMsgListLinkable, 3, s);
    EXPECT_EQ(r.viewMan.items.size(), 2u);
}

TEST_F(KnobIntTest, TheModTargetIsReportedWhenAskedWithoutAName) {
    Switch* s = make("Mode");
    // With null names the call asks for whatever is on the port: nothing until port 1 is
    // connected, then that parameter.
    EXPECT_EQ(s->findPortForParameter(1, nullptr, nullptr), nullptr);
    s->connectParameterPort(1, r.param("Flt", "Cut"));
    EXPECT_EQ(s->findPortForParameter(1, nullptr, nullptr), r.param("Flt", "Cut"));
    EXPECT_EQ(s->findPortForParameter(2, nullptr, nullptr), nullptr);
}

} // namespace
