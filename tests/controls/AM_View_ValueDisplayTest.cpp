// The value display: its number texts as one table, the timer that redraws only on change, the
// "Text Format" script value, and pixels of the unbound and graphic-driven paint.
#include "controls/AM_View_ValueDisplay.h"

#include "TextControlsRig.h"
#include "graphics/AM_Graphic.h"
#include "params/AM_ValueToStringObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace valuedisplaytest {

// Checks how the value display turns a number into text, reads a typed text back into a number,
// and decides when to redraw. The two static conversions run from tables without a control. The
// remaining tests bind a display to a rig parameter, change the parameter from outside, and then
// call the timer, which is what makes the display take up the new value before a paint. Redraw
// requests collect in the test manager, so tests that count them clear the list first.
struct FormatCase {
    float value;
    int32_t places;
    int32_t format;
    const char* text;
};

// With the seconds format a value below 1 is multiplied by 1000 and shown in ms, so 0.999 gives
// "999ms" while 1.0 is already "1s". Without it the number is only rounded: 3.7 with no places
// gives "4". The last row asks for 99 places and gets 10, the upper limit.
const FormatCase kFormats[] = {
    {0.25f, 2, AM_View_ValueDisplay::kFormatSeconds, "250.00ms"},
    {1.5f, 1, AM_View_ValueDisplay::kFormatSeconds, "1.5s"},
    {1.0f, 0, AM_View_ValueDisplay::kFormatSeconds, "1s"},
    {0.999f, 0, AM_View_ValueDisplay::kFormatSeconds, "999ms"},
    {3.7f, 0, AM_View_ValueDisplay::kFormatNone, "4"},
    {-0.5f, 1, AM_View_ValueDisplay::kFormatNone, "-0.5"},
    {2.0f, 99, AM_View_ValueDisplay::kFormatNone, "2.0000000000"},
};

TEST(AM_View_ValueDisplayFormat, WritesFixedDecimalsWithSecondsOrMilliseconds) {
    for (const FormatCase& c : kFormats)
        EXPECT_EQ(AM_View_ValueDisplay::formatNumber(c.value, c.places, c.format), c.text)
            << c.value << " " << c.places;
}

struct TypedCase {
    const char* text;
    bool read;
    float value;
};

// Leading spaces are skipped, a comma counts as the decimal point, and a k after the number
// multiplies by 1000, with or without a unit behind it. Other units are ignored. A text with no
// number at its start is refused, and so is one too large for a float, such as "1e999".
const TypedCase kTyped[] = {
    {"150", true, 150.0f},      {" 2,5", true, 2.5f}, {"-3 dB", true, -3.0f}, {"1.2k", true, 1200.0f},
    {"1.2 kHz", true, 1200.0f}, {"75%", true, 75.0f}, {"abc", false, 0.0f},   {"", false, 0.0f},
    {"1e999", false, 0.0f},     {"k5", false, 0.0f},
};

TEST(AM_View_ValueDisplayFormat, ReadsTheNumberAtTheStartOfATypedText) {
    for (const TypedCase& c : kTyped) {
        // A start value that no row expects, so a call that reports success without writing the
        // result is noticed.
        float v = -99.0f;
        EXPECT_EQ(AM_View_ValueDisplay::parseTypedValue(c.text, v), c.read) << c.text;
        if (c.read) {
            EXPECT_FLOAT_EQ(v, c.value) << c.text;
        }
    }
}

class AM_View_ValueDisplayTest : public testing::Test {
protected:
    ktext::Rig r;
    AM_View_ValueDisplay* display = r.place(new AM_View_ValueDisplay(&r.rig.viewMan), {10, 10, 64, 12});
};

TEST_F(AM_View_ValueDisplayTest, ABoundDisplayFormatsTheCurrentValueAndAnUnboundOneNothing) {
    EXPECT_EQ(display->formatValue(), "");
    display->connectParameterPort(0, r.rig.param("Val", "Time"));
    EXPECT_FLOAT_EQ(display->getShownValue(), 0.5f) << "starts at the default";
    display->readProperty("Decimal Places", 0, "2");
    display->readProperty("Text Format", 0, "Seconds");
    r.setFloat("Val", "Time", 0.25f);
    EXPECT_EQ(display->formatValue(), "250.00ms");
}

TEST_F(AM_View_ValueDisplayTest, ANamedFormatterGivesTheUnitAndTheGenericOneTheDecimals) {
    display->connectParameterPort(0, r.rig.param("Val", "Time"));
    display->readProperty("Decimal Places", 0, "1");
    r.setFloat("Val", "Time", 2.5f);
    EXPECT_EQ(display->formatValue(), "2.5") << "the generic formatter: the display's decimals";
    AM_HertzValueToStringObject hertz;
    AM_PercentValueToStringObject percent;
    const std::pair<AM_ValueToStringObject*, const char*> cases[] = {{&hertz, "Hz"}, {&percent, "%"}};
    for (const auto& [formatter, unit] : cases) {
        // The formatter is set on the port, not on the display, and replaces the generic one used
        // just above.
        display->getPort(0)->formatter = formatter;
        EXPECT_NE(display->formatValue().find(unit), std::string::npos) << display->formatValue();
    }
    // The percent formatter is still on the port here, so this shows which of the two settings
    // takes precedence.
    display->readProperty("Text Format", 0, "Seconds");
    EXPECT_EQ(display->formatValue(), "2.5s") << "the display's own seconds win";
    // Both formatters are locals of this test, while the display lives on in the fixture, so the
    // port must not keep a pointer to either.
    display->getPort(0)->formatter = nullptr;
}

// Double click, type, Return: the parameter takes the value, kept in its range, as one undo step.
TEST_F(AM_View_ValueDisplayTest, ATypedValueReachesTheParameterInItsRangeAsOneUndoStep) {
    display->connectParameterPort(0, r.rig.param("Val", "Time")); // 0 to 10
    auto& manager = r.rig.viewMan;
    // "25 s" is read as 25 and held at the range's top, 10. "what" has no number, so the 10
    // expected there is simply the value left by the case before.
    for (const auto& [typed, wanted] : {std::pair{"7.5", 7.5f}, {"25 s", 10.0f}, {"what", 10.0f}}) {
        display->onDoubleClick(20, 15, 0);
        ASSERT_EQ(manager.textInputControl, display) << typed;
        manager.endTextInput(typed);
        EXPECT_FLOAT_EQ(r.rig.value("Val", "Time"), wanted) << typed;
        // Cleared by hand so that the check in the next pass, and the one for the meter below,
        // shows what that double click did.
        manager.textInputControl = nullptr;
    }
    EXPECT_EQ(manager.history.size(), 2u) << "nonsense typed is no step";

    display->connectParameterPort(0, r.rig.param("Val", "Level")); // a meter takes no typing
    display->onDoubleClick(20, 15, 0);
    EXPECT_EQ(manager.textInputControl, nullptr);
    EXPECT_FALSE(display->takeTypedValue("0.5"));
}

TEST_F(AM_View_ValueDisplayTest, TextFormatSecondsSelectsOneAndAnyOtherTextNone) {
    // The comparison is case-sensitive, so "seconds" switches the format off just as "None" does.
    for (const auto& [text, format] :
         {std::pair{"Seconds", 1}, {"None", 0}, {"Seconds", 1}, {"seconds", 0}, {"", 0}}) {
        display->readProperty("Text Format", 0, text);
        EXPECT_EQ(display->getTextFormat(), format) << text;
    }
}

TEST_F(AM_View_ValueDisplayTest, TheTimerRedrawsOnlyWhenTheValueChanged) {
    display->setVisible(true, AM_ViewControl::kAllLayers, false);
    display->connectParameterPort(0, r.rig.param("Val", "Time"));
    EXPECT_TRUE(display->wantsTimer());
    // Showing and connecting the display may already have asked for redraws; those must not be
    // counted as the timer's.
    r.rig.viewMan.redraws.clear();
    display->timer();
    EXPECT_TRUE(r.rig.viewMan.redraws.empty()) << "still the default";
    r.setFloat("Val", "Time", 3.0f);
    display->timer();
    EXPECT_FLOAT_EQ(display->getShownValue(), 3.0f);
    // The count after the first change is kept, so the last tick can be shown to add nothing while
    // the value stands still.
    const std::size_t after = r.rig.viewMan.redraws.size();
    EXPECT_GT(after, 0u);
    display->timer();
    EXPECT_EQ(r.rig.viewMan.redraws.size(), after);
}

// A value that keeps moving under the shown digits (the CPU load) redraws only when the text it
// shows changes: an idle editor paints nothing.
TEST_F(AM_View_ValueDisplayTest, TheTimerRedrawsOnlyWhenTheShownTextChanges) {
    display->setVisible(true, AM_ViewControl::kAllLayers, false);
    display->connectParameterPort(0, r.rig.param("Val", "Time"));
    AM_AGG_Context context(100, 40);
    // The display shows whole numbers here. 3.2 and 2.9 still read "3" and ask for nothing, 3.6
    // turns it to "4", and going back to 3.0 changes the text once more.
    const struct {
        float value;
        bool redraws;
    } steps[] = {{3.0f, true}, {3.2f, false}, {2.9f, false}, {3.6f, true}, {3.6f, false}, {3.0f, true}};
    for (const auto& step : steps) {
        r.setFloat("Val", "Time", step.value);
        r.rig.viewMan.redraws.clear();
        display->timer();
        EXPECT_EQ(!r.rig.viewMan.redraws.empty(), step.redraws) << step.value;
        // Painting after each tick means the next step is judged against a text that has really
        // been drawn.
        display->paint(context);
    }
}

TEST_F(AM_View_ValueDisplayTest, UnboundPaintsBackgroundAndBorderOnly) {
    // Slot 0 is the background, 1 the border and 2 the text. Three distinct colours let a single
    // pixel tell which of them was drawn.
    display->setColour(r.rig.viewMan.addNamedColour("bg", 0x0000FFFF), 0);
    display->setColour(r.rig.viewMan.addNamedColour("edge", 0xFF0000FF), 1);
    display->setColour(r.rig.viewMan.addNamedColour("ink", 0x00FF00FF), 2);
    AM_AGG_Context context(100, 40);
    display->paint(context);
    EXPECT_EQ(ktext::pixel(context, 40, 16), ktext::opaque(0x0000FFFF)) << "inside";
    EXPECT_EQ(ktext::pixel(context, 10, 16), ktext::opaque(0xFF0000FF)) << "left border";
    EXPECT_EQ(ktext::pixel(context, 40, 21), ktext::opaque(0xFF0000FF)) << "bottom border";
    // The display covers x 10 to 73 and y 10 to 21. Taking off a border one pixel wide leaves 11
    // to 72 and 11 to 20, and each pixel there must be plain background.
    for (int y = 11; y < 21; ++y)
        for (int x = 11; x < 73; ++x)
            ASSERT_EQ(ktext::pixel(context, x, y), ktext::opaque(0x0000FFFF))
                << "no text at " << x << "," << y;
}

// Records the position each draw asks for.
class PositionGraphic : public AM_Graphic {
public:
    explicit PositionGraphic(AM_IViewMan* manager) : AM_Graphic(manager, 0) { setName("meter"); }
    void drawFrame(AM_Context&, const AM_Rect&, float value, float, float) override {
        positions.push_back(value);
    }
    std::vector<float> positions;
};

TEST_F(AM_View_ValueDisplayTest, TheValueGraphicTakesThePositionAndAFlatRangeTheFirst) {
    PositionGraphic graphic(&r.rig.viewMan);
    display->setGraphic(&graphic, 1);
    AM_AGG_Context context(100, 40);
    // "Flat" has a range without width, where a position cannot be found by dividing. The expected
    // result is 0, the first position.
    display->connectParameterPort(0, r.rig.param("Val", "Flat"));
    display->paint(context);
    display->connectParameterPort(0, r.rig.param("Val", "Time"));
    display->setVisible(true, AM_ViewControl::kAllLayers, false);
    r.setFloat("Val", "Time", 2.5f);
    // The tick takes over 2.5, which in the range 0 to 10 is the position 0.25 that the next paint
    // asks for.
    display->timer();
    display->paint(context);
    // The graphic is a local, so the display lets go of it before the test ends.
    display->setGraphic(nullptr, 1);
    EXPECT_EQ(graphic.positions, (std::vector<float>{0.0f, 0.25f}));
}

} // namespace valuedisplaytest
