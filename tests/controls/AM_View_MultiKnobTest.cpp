/*
 * Checks a knob that edits one main value and two auxiliary values, each auxiliary with a menu
 * parameter that names its choices. The place of a press selects the active port, and drags, menu
 * commands and learning then act on that port, so a command is only meaningful after a press. The
 * tests read results back through the engine's parameters, the recorded menus, painted pixels and
 * the log. Main value drags follow distance x 0.5 x drag factor, the formula behind most of the
 * expected numbers.
 */
#include "controls/AM_View_MultiKnob.h"

#include "controls/KnobRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Multi = AM_View_MultiKnob;

// Each auxiliary value is paired with a menu port: Aux1 edits Sym with the names of Wave, Aux2
// edits Amount with the names of Mode. The main value has no menu port.
struct MultiKnobTest : ::testing::Test {
    kknob::Rig r;
    Multi* make(const AM_Rect& rect = {0, 0, 48, 48}) {
        auto* m = r.add(new Multi(&r.viewMan, rect));
        m->connectParameterPort(Multi::kValue, r.param("Flt", "Cut"));
        m->connectParameterPort(Multi::kAux1, r.param("Flt", "Sym"));
        m->connectParameterPort(Multi::kMenu1, r.param("Sel", "Wave"));
        m->connectParameterPort(Multi::kAux2, r.param("MM1", "Amount"));
        m->connectParameterPort(Multi::kMenu2, r.param("Sel", "Mode"));
        return m;
    }
};

TEST_F(MultiKnobTest, PressZonesChooseTheEditedValueOrItsMenu) {
    Multi* m = make();
    struct ZoneCase {
        float x, y;
        int port;
        bool menu;
        const char* first;
    };
    // The bottom corners open menus, while the upper part splits into left, middle and right for
    // dragging. A menu press still makes its auxiliary port active but returns false, so no drag
    // follows.
    const std::vector<ZoneCase> cases = {{10, 40, Multi::kAux1, true, "Sine"},
                                         {38, 40, Multi::kAux2, true, "A"},
                                         {5, 20, Multi::kAux1, false, ""},
                                         {24, 20, Multi::kValue, false, ""},
                                         {44, 20, Multi::kAux2, false, ""}};
    for (const ZoneCase& c : cases) {
        const int shown = r.viewMan.menusShown;
        const bool taken = m->mouseDown(c.x, c.y, 0);
        EXPECT_EQ(m->getActivePort(), c.port) << c.x << "," << c.y;
        EXPECT_EQ(taken, !c.menu);
        EXPECT_EQ(r.viewMan.menusShown - shown, c.menu ? 1 : 0);
        if (c.menu) {
            EXPECT_EQ(r.texts().front(), c.first);
        }
        m->mouseUp(c.x, c.y, 0);
    }
    // Choosing a name sets the menu port of the value last pressed (Aux2's "Menu2").
    m->mouseDown(38, 40, 0);
    // The command packs two numbers: 5 in the low 16 bits and the chosen index in the high 16.
    // Index 4 becomes the value 4 of Mode. The command does not name a port, so the press before
    // it has to select Aux2.
    m->handleEditCommand(0, 0, 0, true, 5u | (4u << 16), nullptr);
    EXPECT_FLOAT_EQ(r.value("Sel", "Mode"), 4);
    m->mouseUp(38, 40, 0);
    m->mouseDown(38, 40, 0);
    // The preselected position is one above the stored value: 4 is shown as 5.
    EXPECT_EQ(r.viewMan.preselected, 5); // the menu opens at the name just chosen
    // A menu press without a menu parameter offers only learning.
    m->connectParameterPort(Multi::kMenu1, nullptr);
    m->mouseDown(10, 40, 0);
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"MidiLearn", "MidiUnLearn"}));
    // Index 200 is the learn command. It acts on the active auxiliary parameter, Sym, and works
    // without any menu parameter.
    m->handleEditCommand(0, 0, 0, true, 5u | (200u << 16), nullptr);
    EXPECT_EQ(r.viewMan.learnCalls, (std::vector<std::int32_t>{r.id("Flt", "Sym")}));
}

TEST_F(MultiKnobTest, AuxiliarySectorsFollowTheirShareOfTheRange) {
    Multi* m = make();
    struct SectorCase {
        int port;
        float value, start, end;
        bool positive;
    };
    // Angles run clockwise from the top, and each auxiliary arc covers 90 degrees: -135 to -45 for
    // Aux1, 45 to 135 for Aux2. Positive values grow from the lower angle and negative ones back
    // from the upper, with one extra degree at the fixed end. So 50 on Aux1 takes half the arc,
    // from -136 to -135 + 45 = -90, and -50 on Aux2 runs from 135 - 45 = 90 to 136.
    const std::vector<SectorCase> cases = {{Multi::kAux1, 50, -136, -90, true},
                                           {Multi::kAux1, -100, -135, -44, false},
                                           {Multi::kAux2, 50, 44, 90, true},
                                           {Multi::kAux2, -50, 90, 136, false},
                                           {Multi::kAux2, 100, 44, 135, true}};
    for (const SectorCase& c : cases) {
        m->setPortValue(c.port, &c.value);
        float start = 0, end = 0;
        bool positive = false;
        ASSERT_TRUE(m->sectorOf(c.port, start, end, positive)) << c.value;
        EXPECT_FLOAT_EQ(start, c.start) << c.port << " " << c.value;
        EXPECT_FLOAT_EQ(end, c.end) << c.port << " " << c.value;
        EXPECT_EQ(positive, c.positive);
    }
    const float zero = 0;
    m->setPortValue(Multi::kAux1, &zero);
    float start = 0, end = 0;
    bool positive = false;
    // Zero has no sector at all. Without the false return the extra degree would leave a sliver to
    // draw.
    EXPECT_FALSE(m->sectorOf(Multi::kAux1, start, end, positive));
}

TEST_F(MultiKnobTest, SectorsAreDrawnOnlyWithBothColours) {
    Multi* m = make({0, 0, 96, 96});
    const float half = 50;
    m->setPortValue(Multi::kAux1, &half); // -136 .. -90
    // Paints on opaque black, so a result of 0 means nothing was drawn there. The angle becomes a
    // point at radius 39 around (48, 48): -113 degrees gives pixel (12, 63), inside the sector,
    // and -60 gives (14, 28), outside it.
    auto pixelAt = [&](float degrees) {
        AM_AGG_Context c(96, 96);
        c.setColourHex(0x000000FFu);
        c.fillRect({0, 0, 96, 96});
        m->paint(c);
        const float a = degrees * std::numbers::pi_v<float> / 180.0f;
        return kknob::rgbAt(c, static_cast<int>(48 + std::sin(a) * 39),
                            static_cast<int>(48 - std::cos(a) * 39));
    };
    m->setColour(r.viewMan.addNamedColour("plus", 0x00FF00FFu), Multi::kPositive);
    EXPECT_EQ(pixelAt(-113), 0u); // one colour is not enough
    m->setColour(r.viewMan.addNamedColour("minus", 0xFF0000FFu), Multi::kNegative);
    EXPECT_EQ(pixelAt(-113), 0x00FF00u);
    EXPECT_EQ(pixelAt(-60), 0u);
}

// Records where each text is drawn.
class TextBoxContext : public AM_AGG_Context {
public:
    TextBoxContext() : AM_AGG_Context(96, 96) {}
    // Records the box and then calls the base, so painting goes on as usual. A null text is stored
    // as an empty string, since a std::string must not be built from a null pointer.
    void drawText(const char* text, const AM_Rect& rect, int alignment, bool vCentre) override {
        boxes.push_back({text ? text : "", rect, vCentre});
        AM_AGG_Context::drawText(text, rect, alignment, vCentre);
    }
    struct Box {
        std::string text;
        AM_Rect rect;
        bool centred;
    };
    std::vector<Box> boxes;
};

// The printed names sit centred in their 12-unit box by default, at its top with 0 and at its
// bottom with 2: one line of the text size (9 x 1.25) above the box's foot.
TEST_F(MultiKnobTest, PrintedNamesFollowTheirVerticalAlignmentToTheBottom) {
    Multi* m = make({0, 0, 96, 96});
    for (const auto& [code, y, height, centred] : std::vector<std::tuple<const char*, float, float, bool>>{
             {"1", 81.0f, 12.0f, true},
             {"0", 81.0f, 12.0f, false},
             {"2", 81.0f + 12.0f - 11.25f, 11.25f, false}}) {
        SCOPED_TRACE(code);
        m->readProperty("TextVAlignment", 0, code);
        TextBoxContext c;
        m->paint(c);
        // One box for each of the two menu names. With code 2 the box starts at 81 + 12 - 11.25 =
        // 81.75, so its foot stays at 93 as in the other cases.
        ASSERT_EQ(c.boxes.size(), 2u);
        for (const TextBoxContext::Box& b : c.boxes) {
            EXPECT_FLOAT_EQ(b.rect.y, y) << b.text;
            EXPECT_FLOAT_EQ(b.rect.height, height) << b.text;
            EXPECT_EQ(b.centred, centred) << b.text;
        }
    }
}

TEST_F(MultiKnobTest, AWideMainRangeDragsWithFactorFourAndLogsTheParameter) {
    const std::vector<std::pair<const char*, float>> factors = {
        {"Big", 4}, {"Cut", 1}, {"Twenty", 0.4f}, {"Ten", 0.2f}};
    for (const auto& [parameter, factor] : factors) {
        auto* m = r.add(new Multi(&r.viewMan));
        m->connectParameterPort(Multi::kValue, r.param("Flt", parameter));
        EXPECT_FLOAT_EQ(m->getDragFactor(), factor) << parameter;
    }
    r.set("Flt", "Big", 1000);
    auto* m = r.add(new Multi(&r.viewMan));
    m->connectParameterPort(Multi::kValue, r.param("Flt", "Big"));
    ktest::LogCapture log;
    ASSERT_TRUE(m->mouseDown(24, 20, 0));
    m->mouseDrag(24, 10, 0); // 10 x 0.5 x 4
    EXPECT_FLOAT_EQ(r.value("Flt", "Big"), 1020);
    ASSERT_TRUE(m->mouseDown(24, 20, Multi::kShift));
    m->mouseDrag(24, 10, Multi::kShift);
    // The same 10 units with Shift add 0.1 instead of 20. The second press starts a new drag from
    // 1020, so the two movements add up.
    EXPECT_FLOAT_EQ(r.value("Flt", "Big"), 1020.1f);
    EXPECT_NE(log.joined().find("Param 0 - 1020"), std::string::npos) << log.joined();
    m->onDoubleClick(24, 20, 0);
    EXPECT_FLOAT_EQ(r.value("Flt", "Big"), 0);
}

TEST_F(MultiKnobTest, ANamesMenuListsAtMostTwoHundredNamesBeforeTheLearnItem) {
    auto* m = r.add(new Multi(&r.viewMan));
    m->connectParameterPort(Multi::kAux1, r.param("Flt", "Sym"));
    m->connectParameterPort(Multi::kMenu1, r.param("Sel", "Huge")); // 250 values
    ktest::LogCapture log;
    EXPECT_FALSE(m->mouseDown(10, 40, 0));
    const auto items = r.viewMan.itemsOf(0);
    // 200 names, a separator and the learn item make 202. The names use indices 0 to 199, so the
    // cut at 200 keeps them from colliding with the learn command's index 200.
    ASSERT_EQ(items.size(), 202u);
    EXPECT_EQ(items[199].id, 5u | (199u << 16));
    EXPECT_EQ(items[200].text, "-");
    EXPECT_EQ(items[201].text, "MidiLearn");
    EXPECT_EQ(items[201].id, 5u | (200u << 16));
    EXPECT_NE(log.joined().find("cut to 200 of 250"), std::string::npos) << log.joined();
}

TEST_F(MultiKnobTest, TheTextLinesAreAlwaysWritten) {
    Multi* m = make();
    m->readProperty("touchSelect", 0, "NO");
    m->readProperty("TextSize", 0, "11");
    // Only two properties were set, yet all five lines are expected, the other three with their
    // defaults. The search includes the newline before each, so every property has to start a line
    // of its own.
    const std::string text = kknob::writtenBy([&](std::FILE* f) { m->writeControlLine(f); });
    const std::string own = m->getName();
    for (const std::string line :
         {"name='touchSelect' id='0' value='NO'", "name='TextAlignment' id='0' value='1'",
          "name='TextVAlignment' id='0' value='1'", "name='TextSize' id='0' value='11.00'",
          "name='TextVOffset' id='0' value='-2.00'"})
        EXPECT_NE(text.find("\nPROPERTY control='" + own + "' " + line), std::string::npos) << line << "\n"
                                                                                            << text;
}

TEST_F(MultiKnobTest, TheWheelIsAGestureOfTwoUnitsOrNudgesARunningDrag) {
    r.set("Flt", "Cut", 50);
    Multi* m = make();
    // One wheel step counts as 2 units of travel: 2 x 0.5 x 1 raises 50 to 51. Outside a drag it
    // opens and closes its own gesture, which gives one "+" and one "-" entry.
    m->mouseWheel(24, 24, 0, 1); // a 2-unit drag from the centre, factor 1
    EXPECT_FLOAT_EQ(r.value("Flt", "Cut"), 51);
    const std::string id = std::to_string(r.id("Flt", "Cut"));
    EXPECT_EQ(r.vi.touches, (std::vector<std::string>{"+" + id, "-" + id}));
    ASSERT_TRUE(m->mouseDown(24, 20, 0));
    m->mouseDrag(24, 10, 0);
    EXPECT_FLOAT_EQ(r.value("Flt", "Cut"), 56);
    // During a drag the wheel must not start a second gesture. Moving the press point by 0.2 adds
    // 0.2 x 0.5 = 0.1 to the 56 reached by the drag.
    m->mouseWheel(24, 10, 0, 1); // the press point moves 0.2 down
    EXPECT_FLOAT_EQ(r.value("Flt", "Cut"), 56.1f);
    m->mouseUp(24, 10, 0);
    // A press with the control key sets the value back to 50 and returns false, so it starts no
    // drag.
    EXPECT_FALSE(m->mouseDown(24, 20, Multi::kControlKey));
    EXPECT_FLOAT_EQ(r.value("Flt", "Cut"), 50);
}

} // namespace
