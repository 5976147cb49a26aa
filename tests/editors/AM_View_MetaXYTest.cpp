// The meta XY pad over the real "PCore" meta axes: step factors, relative drags with their
// modifiers and readouts, wheel and double-click, the pan-width band in pixels, the grab knob and
// its corners, taking parameters from the selection, the menu commands and the script lines.
#include "editors/AM_View_MetaXY.h"

#include "MetaPadRig.h"
#include "gui/AM_ViewBuiltInTypes.h"
#include "guibase/AM_ViewProperty.h"
#include "params/AM_ValueToStringObject.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// Works a two-axis pad through its mouse, menu and script entry points and checks the parameters
// it moves, its state and its drawing. Ports 0 to 3 take the horizontal parameters and 4 to 7 the
// vertical ones, and a drag moves the parameters bound to its axis together. Binding picks a step
// factor for the axis from the parameter's range, and drags and the wheel are scaled by it. The
// display mode changes the drawing and also how presses, Alt and double-clicks act, so some tests
// switch it halfway through.
class MetaXY : public testing::Test {
protected:
    kmeta::Rig r;
    AM_View_MetaXY* pad = r.add(new AM_View_MetaXY(&r.viewMan, {20, 20, 60, 60}));

    void bind(int port, const char* module, const char* name) {
        pad->connectParameterPort(port, r.param(module, name));
    }
    // The usual set-up: two parameters on X, the second on an odd port so that Alt can reverse it,
    // and one on Y. They run from -100 to 100.
    void bindCore() {
        bind(0, "PCore", "X_1");
        bind(1, "PCore", "X_2");
        bind(4, "PCore", "Y_1");
    }
    // The id goes into the upper 16 bits and the group into the lower ones, so item(7, 16) is
    // 0x70010.
    static constexpr std::uint32_t item(std::uint32_t id, std::uint32_t group) { return id << 16 | group; }
    std::string script() {
        ktest::TempDir dir;
        const auto path = dir.path() / "pad.txt";
        std::FILE* f = std::fopen(path.string().c_str(), "w");
        pad->writeControlLine(f);
        pad->writeProperties(f);
        // Closing writes out the buffered text; without it the stream below could read an
        // incomplete file.
        std::fclose(f);
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

} // namespace

// The pairs sit on either side of each border. From 130 upwards a border belongs to the smaller
// step, so 10000 gives 100 and 10001 gives 200, while 75, 16 and 8 belong to the larger one. X and
// Y part only at 501..640 and 1501..6400: a range of 640 steps by 10 on X but by 4 on Y.
TEST(MetaXYFactors, RangesGiveTheStepOfEachAxisAtEveryBorder) {
    const struct {
        float range, x, y;
    } cases[] = {{20000, 200, 200}, {10001, 200, 200},    {10000, 100, 100}, {6401, 100, 100},
                 {6400, 100, 20},   {6000, 100, 20},      {5001, 100, 20},   {5000, 50, 20},
                 {2501, 50, 20},    {2500, 10, 20},       {1501, 10, 20},    {1500, 10, 10},
                 {641, 10, 10},     {640, 10, 4},         {501, 10, 4},      {500, 4, 4},
                 {191, 4, 4},       {190, 2, 2},          {131, 2, 2},       {130, 1, 1},
                 {75, 1, 1},        {74.9f, 0.4f, 0.4f},  {16, 0.4f, 0.4f},  {15.9f, 0.2f, 0.2f},
                 {8, 0.2f, 0.2f},   {7.9f, 0.04f, 0.04f}, {0, 0.04f, 0.04f}};
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(AM_View_MetaXY::stepFactorX(c.range), c.x) << c.range;
        EXPECT_FLOAT_EQ(AM_View_MetaXY::stepFactorY(c.range), c.y) << c.range;
    }
}

TEST_F(MetaXY, TheTypeIsListedAndTheLastBindingOfAnAxisDecidesItsFactor) {
    int listed = 0;
    for (const AM_ViewBuiltInType& type : AM_viewBuiltInTypes())
        if (std::string(type.name) == "MetaXY")
            listed += type.width == 28.0f && type.height == 28.0f && type.group == 5;
    EXPECT_EQ(listed, 1);
    // Searching backwards from position 0 can match only at the start, so this checks the prefix
    // and leaves the rest of the name open.
    EXPECT_EQ(std::string(pad->getName()).rfind("MetaXY ", 0), 0u);

    bind(0, "PCore", "X_1");
    bind(4, "PCore", "Y_1");
    // Both parameters span -100..100, and a range of 200 falls in the step of 4.
    EXPECT_FLOAT_EQ(pad->getFactor(0), 4.0f);
    EXPECT_FLOAT_EQ(pad->getFactor(1), 4.0f);
    // An axis has one factor, not one per port. Port 0 keeps its parameter with a range of 200,
    // yet the factor follows the later bindings: 1000 gives 10, then Mix with a range of 1 gives
    // 0.04.
    bind(1, "Flt", "Cutoff"); // 0..1000
    bind(5, "Flt", "Cutoff");
    EXPECT_FLOAT_EQ(pad->getFactor(0), 10.0f);
    EXPECT_FLOAT_EQ(pad->getFactor(1), 10.0f);
    bind(2, "Flt", "Mix"); // 0..1
    EXPECT_FLOAT_EQ(pad->getFactor(0), 0.04f);
    // An integer parameter is refused and changes nothing.
    bind(3, "Flt", "Mode");
    EXPECT_EQ(pad->getParamInfo(3), nullptr);
    EXPECT_FLOAT_EQ(pad->getFactor(0), 0.04f);
}

// A plain drag moves factor / 2 per pixel and one with Shift factor / 100. With a factor of 4 that
// is 2 and 0.04, so ten pixels to the right take X_1 from 10 to 30 or to 10.4. Moving up lowers
// the pointer's y but raises the parameter. With Alt, X_2 on port 1 goes from -30 down to -50
// while X_1 still rises.
TEST_F(MetaXY, DragsMoveEveryBoundParameterFromWhereItStoodAtThePress) {
    const struct {
        const char* what;
        std::uint32_t modifiers;
        const char* sensitivityX;
        float toX, toY;
        float x1, x2, y1;
    } cases[] = {
        {"10 right", 0, "1", 60, 50, 30, -10, 5},
        {"10 right with Shift", 1, "1", 60, 50, 10.4f, -29.6f, 5},
        {"10 right at sensitivity 2", 0, "2", 60, 50, 50, 10, 5},
        {"10 right with Alt", 8, "1", 60, 50, 30, -50, 5},
        {"10 up", 0, "1", 50, 40, 10, -30, 25},
        {"far right clamps", 0, "1", 150, 50, 100, 100, 5},
        {"far down clamps", 0, "1", 50, 200, 10, -30, -100},
    };
    bindCore();
    for (const auto& c : cases) {
        // Values and sensitivity are set again for each case, since the clamped cases and the one
        // at sensitivity 2 would otherwise carry over.
        r.set("PCore", "X_1", 10);
        r.set("PCore", "X_2", -30);
        r.set("PCore", "Y_1", 5);
        pad->readProperty("controlSensitivityX", 0, c.sensitivityX);
        ASSERT_TRUE(pad->mouseDown(50, 50, c.modifiers)) << c.what;
        // Stops halfway first, then lets the release apply the end point. Both count from the
        // press: adding 5 and then 10 pixels would take X_1 to 40 instead of 30.
        pad->mouseDrag((50 + c.toX) / 2, (50 + c.toY) / 2, c.modifiers);
        pad->mouseUp(c.toX, c.toY, c.modifiers);
        EXPECT_FALSE(pad->isDragging());
        EXPECT_NEAR(r.value("PCore", "X_1"), c.x1, 1e-3) << c.what;
        EXPECT_NEAR(r.value("PCore", "X_2"), c.x2, 1e-3) << c.what;
        EXPECT_NEAR(r.value("PCore", "Y_1"), c.y1, 1e-3) << c.what;
    }
    // Alt reverses odd ports in mode 0 only, and only for the press it was held at.
    pad->readProperty("controlSensitivityX", 0, "1");
    pad->mouseDown(50, 50, 8);
    pad->mouseUp(50, 50, 8);
    pad->setDisplayMode(AM_View_MetaXY::kPanWidth);
    r.set("PCore", "X_2", -30);
    // Five pixels add 10 each time and the second press starts from the first result: -30, -20,
    // -10. A reversal by Alt would have gone back to -30.
    for (std::uint32_t modifiers : {0u, 8u}) {
        pad->mouseDown(50, 50, modifiers);
        pad->mouseUp(55, 50, modifiers);
        EXPECT_NEAR(r.value("PCore", "X_2"), modifiers ? -10 : -20, 1e-3) << modifiers;
    }
}

TEST_F(MetaXY, EachChangeShowsTheParameterWithTheFormatterOfItsAxis) {
    bindCore();
    AM_ValueToStringObject* percent = r.viewMan.findValueToStringObject("percent");
    ASSERT_NE(percent, nullptr);
    ASSERT_TRUE(pad->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, item(7, 16), percent));
    EXPECT_EQ(pad->getPort(0)->formatter, percent);
    pad->mouseDown(50, 50, 0);
    pad->mouseDrag(53, 50, 0); // X_1 and X_2 move by 6
    // Formats the parameter's value at the time of the call, so it has to be called after the drag
    // whose text it predicts.
    auto shown = [&](const char* name) {
        char text[128];
        percent->format(nullptr, r.param("PCore", name), r.value("PCore", name), text, sizeof text);
        return std::string(text);
    };
    EXPECT_EQ(r.value("PCore", "X_2"), 6);
    // Y is shown with port 4's formatter: without one, only the X texts (port 0's formatter) appear.
    pad->getPort(4)->formatter = nullptr;
    // Drops the texts of the earlier drag, which could include Y's from when port 4 still had a
    // formatter.
    r.viewMan.published.clear();
    pad->mouseDrag(53, 40, 0);
    // Ten pixels up at 2 each. The missing formatter suppresses the text, not the change.
    EXPECT_FLOAT_EQ(r.value("PCore", "Y_1"), 20);
    ASSERT_FALSE(r.viewMan.published.empty());
    for (const std::string& text : r.viewMan.published)
        EXPECT_TRUE(text == shown("X_1") || text == shown("X_2")) << text;
    EXPECT_EQ(r.viewMan.published.back(), shown("X_2"));
    // X_1 and X_2 both stand at 6, so their texts may be equal; the key is what tells that port 1
    // was shown after port 0.
    EXPECT_STREQ(r.viewMan.readouts[0].key, r.param("PCore", "X_2")->longName);
    EXPECT_EQ(r.viewMan.readouts[0].state, 1);
}

// A wheel notch moves by the whole factor, twice what a dragged pixel does: 5 + 2 * 4 = 13. With
// Shift it is a hundredth of that, so one notch back gives 13 - 0.04 = 12.96.
TEST_F(MetaXY, TheWheelMovesOnlyYAndDoubleClicksRestoreOrToggle) {
    bindCore();
    r.set("PCore", "X_1", 10);
    r.set("PCore", "Y_1", 5);
    pad->mouseWheel(50, 50, 0, 2);
    EXPECT_NEAR(r.value("PCore", "Y_1"), 13, 1e-3);
    pad->mouseWheel(50, 50, 1, -1);
    EXPECT_NEAR(r.value("PCore", "Y_1"), 12.96f, 1e-3);
    EXPECT_FLOAT_EQ(r.value("PCore", "X_1"), 10);

    // Modes 0 and 2: defaults.
    pad->mouseDown(50, 50, 0);
    pad->onDoubleClick(50, 50, 0);
    EXPECT_FLOAT_EQ(r.value("PCore", "X_1"), 0);
    EXPECT_FLOAT_EQ(r.value("PCore", "Y_1"), 0);
    // Mode 1: Y to its maximum, then (pressed at the maximum) to its minimum; X to its default.
    pad->setDisplayMode(AM_View_MetaXY::kPanWidth);
    r.set("PCore", "X_1", 40);
    // Y starts at 0, so the first round goes to 100. The second press finds it at the maximum and
    // the double-click sends it to -100; from there the third goes up again. The press has to come
    // before each double-click, because the choice depends on the value found at the press.
    for (float expected : {100.0f, -100.0f, 100.0f}) {
        pad->mouseDown(50, 50, 0);
        pad->mouseUp(50, 50, 0);
        pad->onDoubleClick(50, 50, 0);
        EXPECT_FLOAT_EQ(r.value("PCore", "Y_1"), expected);
        EXPECT_FLOAT_EQ(r.value("PCore", "X_1"), 0);
    }
}

// A range of 0 still has a step factor, 0.04, so it is the parameter's limits of 5..5 that hold
// the value. Pan and width are fractions of the range and answer 0 instead of dividing by it.
TEST_F(MetaXY, AParameterWithoutRangeTakesNoDragAndShowsNoPan) {
    bind(0, "Flt", "Flat");
    bind(4, "Flt", "Flat");
    pad->setDisplayMode(AM_View_MetaXY::kPanWidth);
    pad->mouseDown(50, 50, 0);
    pad->mouseUp(90, 10, 0);
    pad->mouseWheel(50, 50, 0, 3);
    EXPECT_FLOAT_EQ(r.value("Flt", "Flat"), 5);
    EXPECT_FLOAT_EQ(pad->currentPan(), 0);
    EXPECT_FLOAT_EQ(pad->currentWidth(), 0);
    AM_AGG_Context context(100, 100);
    pad->setDisplayMode(AM_View_MetaXY::kGrabFeedback);
    pad->paint(context); // no division by the empty range
}

// Side padding of 10 leaves 80 of the 100 units, so a fraction f lies at 10 + 80 * f: 0.8 is 74
// and 1 is 90.
TEST_F(MetaXY, PanWidthDrawsTheBandWithinThePadding) {
    pad->setBounds({0, 0, 100, 40});
    pad->setColour(r.colour("band", 0x40C0FFFF), 0);
    pad->readProperty("displayPaddingSides", 0, "10");
    pad->readProperty("displayPaddingHigh", 0, "5");
    pad->readProperty("displayLineWidth", 0, "2");
    pad->setDisplayMode(AM_View_MetaXY::kPanWidth);
    bind(0, "Flt", "Pan");   // -50..50: pan 0.8 at 40
    bind(4, "Flt", "Width"); // 0..100: width 0.5 at 50
    r.set("Flt", "Pan", 40);
    r.set("Flt", "Width", 50);
    EXPECT_NEAR(pad->currentPan(), 0.8f, 1e-5);
    EXPECT_NEAR(pad->currentWidth(), 0.5f, 1e-5);

    AM_AGG_Context context(100, 40);
    context.setColourHex(0x000000FF);
    context.fillRect({0, 0, 100, 40});
    pad->paint(context);
    // d = 0.2: lines at 74 (0.8 of the padded width) and at 90, kept to 89 inside the padding.
    EXPECT_EQ(kmeta::rgbAt(context, 73, 20), 0x40C0FFu);
    EXPECT_EQ(kmeta::rgbAt(context, 88, 20), 0x40C0FFu);
    EXPECT_EQ(kmeta::rgbAt(context, 90, 20), 0u);
    EXPECT_EQ(kmeta::rgbAt(context, 60, 20), 0u);
    EXPECT_EQ(kmeta::rgbAt(context, 80, 2), 0u); // top padding
    // Between the lines the colour is laid over black at 4/10 of its strength, which makes 0x40
    // about 25. The tolerance leaves room for rounding.
    const std::uint32_t band = kmeta::rgbAt(context, 80, 20);
    EXPECT_NEAR(static_cast<int>(band >> 16), 0x40 * 4 / 10, 2);
    EXPECT_NEAR(static_cast<int>(band >> 8 & 0xff), 0xC0 * 4 / 10, 2);
    EXPECT_NEAR(static_cast<int>(band & 0xff), 0xFF * 4 / 10, 2);

    // A gradient fills the band with its colour at right - left (0.2 of red towards blue).
    auto* gradient = new AM_Colour(&r.viewMan, "GRADIENT");
    gradient->setRGBAf(1, 0, 0, 1);
    auto* stop = new AM_Colour(&r.viewMan, "blue", 0x0000FFFF);
    stop->setLocation(1.0f);
    stop->setStop(true);
    gradient->addChild(stop);
    r.viewMan.colourList.emplace_back(gradient);
    pad->setColour(gradient, 0);
    // Back to black, or the first band would still show under the second.
    context.setColourHex(0x000000FF);
    context.fillRect({0, 0, 100, 40});
    pad->paint(context);
    const std::uint32_t shaded = kmeta::rgbAt(context, 80, 20);
    // At 0.2 of the way red is 0.8 * 255 = 204 and blue 0.2 * 255 = 51. The gradient's colour is
    // laid on at full strength, not at the 4/10 of a plain colour.
    EXPECT_NEAR(static_cast<int>(shaded >> 16), 204, 3);
    EXPECT_EQ(shaded >> 8 & 0xff, 0u);
    EXPECT_NEAR(static_cast<int>(shaded & 0xff), 51, 3);
}

// In this mode a press counts only near the pad's centre, here (100, 100). Without a knob graphic
// the reach is 30, so 35 away is refused and 25 away is taken.
TEST_F(MetaXY, GrabFeedbackTakesPressesNearTheCentreAndFadesTheKnobBackIn) {
    pad->setBounds({0, 0, 200, 200});
    pad->setDisplayMode(AM_View_MetaXY::kGrabFeedback);
    bindCore();
    EXPECT_FALSE(pad->mouseDown(100, 135, 0)); // beyond 30 without the knob graphic
    EXPECT_FALSE(pad->isDragging());
    EXPECT_TRUE(pad->mouseDown(100, 125, 0));
    pad->mouseUp(100, 125, 0);

    kmeta::FlatGraphic knob(&r.viewMan, 100, 100, 0xFFFFFF);
    pad->setGraphic(&knob, AM_View_MetaXY::kGrabKnob);
    // The knob is 100 wide and extends the reach to half of that: 51 away is refused, 45 accepted.
    EXPECT_FALSE(pad->mouseDown(100, 151, 0));
    ASSERT_TRUE(pad->mouseDown(100, 145, 0));
    AM_AGG_Context context(200, 200);
    // Opacity falls with the distance from the press, not from the centre: 1 - 20 / 50 = 0.6. The
    // pointer is by then about 49 from the centre, which would leave the knob almost invisible.
    pad->mouseDrag(120, 145, 0);
    pad->paint(context);
    ASSERT_EQ(knob.draws.size(), 1u);
    EXPECT_FLOAT_EQ(knob.draws[0].opacity, 0.6f); // 20 of 50 away
    EXPECT_FLOAT_EQ(knob.draws[0].rect.x, 70);    // centred on the pointer
    EXPECT_FLOAT_EQ(pad->getFade(), 0);
    pad->timer(); // no fading while dragging
    EXPECT_FLOAT_EQ(pad->getFade(), 0);
    pad->mouseUp(120, 145, 0);
    std::vector<float> fades;
    // The first tick after the release gives 0.58 and each further one adds 0.08. The seventh
    // would reach 0.98 + 0.08 = 1.06 and is held at 1.
    for (int i = 0; i < 9; ++i) {
        pad->timer();
        fades.push_back(pad->getFade());
    }
    const float expected[9] = {0.58f, 0.66f, 0.74f, 0.82f, 0.90f, 0.98f, 1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(fades[i], expected[i], 1e-5) << i;
    knob.draws.clear();
    pad->paint(context);
    ASSERT_EQ(knob.draws.size(), 1u);
    EXPECT_FLOAT_EQ(knob.draws[0].rect.x, 50); // back at the centre
    EXPECT_FLOAT_EQ(knob.draws[0].opacity, 1);
}

// Per axis the parameter with the largest deflection from the middle counts, as a fraction with
// its sign: a for X and b for Y. A corner's opacity is a signed sum of the two, and one that is
// not above 0 is not drawn.
TEST_F(MetaXY, CornerIndicatorsLightByTheLargestDeflections) {
    pad->setBounds({0, 0, 100, 100});
    pad->setDisplayMode(AM_View_MetaXY::kGrabFeedback);
    bindCore();
    // The pad is given raw pointers, so each graphic has its own allocation; stored by value, they
    // would move when the vector grows.
    std::vector<std::unique_ptr<kmeta::FlatGraphic>> corners;
    for (int i = 0; i < 4; ++i) {
        corners.push_back(std::make_unique<kmeta::FlatGraphic>(&r.viewMan, 10, 10, 0x808080));
        pad->setGraphic(corners.back().get(), AM_View_MetaXY::kIndicator1 + i);
    }
    r.set("PCore", "X_1", 50);  // a = 0.5
    r.set("PCore", "X_2", -20); // smaller
    r.set("PCore", "Y_1", -20); // b = -0.2
    AM_AGG_Context context(100, 100);
    pad->paint(context);
    EXPECT_TRUE(corners[0]->draws.empty()); // b - a < 0
    ASSERT_EQ(corners[1]->draws.size(), 1u);
    // a + b = 0.5 - 0.2 = 0.3 for the upper right quarter.
    EXPECT_NEAR(corners[1]->draws[0].opacity, 0.3f, 1e-5);
    EXPECT_FLOAT_EQ(corners[1]->draws[0].rect.x, 50);
    EXPECT_FLOAT_EQ(corners[1]->draws[0].rect.y, 0);
    EXPECT_TRUE(corners[2]->draws.empty());
    ASSERT_EQ(corners[3]->draws.size(), 1u);
    // a - b = 0.5 + 0.2 = 0.7 for the lower right quarter.
    EXPECT_NEAR(corners[3]->draws[0].opacity, 0.7f, 1e-5);
    EXPECT_FLOAT_EQ(corners[3]->draws[0].rect.y, 50);
    // Now a + b = 2, which must not reach the drawing as an opacity.
    r.set("PCore", "X_1", 100);
    r.set("PCore", "Y_1", 100);
    for (auto& c : corners)
        c->draws.clear();
    pad->paint(context);
    ASSERT_EQ(corners[1]->draws.size(), 1u);
    EXPECT_FLOAT_EQ(corners[1]->draws[0].opacity, 1); // limited to 1
}

// The command empties the axis's four ports, then fills them from the first one with what the
// selected controls are bound to. The controls cover the special cases: twin repeats the parameter
// of a, and empty has none.
TEST_F(MetaXY, SelectionTwoXBindsEachSelectedParameterOnceToTheFreePorts) {
    ktest::LogCapture log;
    r.viewMan.editMode = true;
    auto* a = r.add(new kvc::TestControl(&r.viewMan, {100, 0, 20, 20}));
    auto* b = r.add(new kvc::TestControl(&r.viewMan, {130, 0, 20, 20}));
    auto* twin = r.add(new kvc::TestControl(&r.viewMan, {160, 0, 20, 20}));
    auto* empty = r.add(new kvc::TestControl(&r.viewMan, {190, 0, 20, 20}));
    a->connectParameterPort(0, r.param("Flt", "Cutoff"));
    b->connectParameterPort(0, r.param("PCore", "X_3"));
    twin->connectParameterPort(0, r.param("Flt", "Cutoff"));
    bind(3, "PCore", "X_1"); // taken away by the command
    // The pad is selected as well, so its own X_1 could come back through the selection; the
    // checks below require that it does not.
    for (AM_ViewControl* c : {static_cast<AM_ViewControl*>(a), static_cast<AM_ViewControl*>(b),
                              static_cast<AM_ViewControl*>(twin), static_cast<AM_ViewControl*>(empty),
                              static_cast<AM_ViewControl*>(pad)})
        r.viewMan.selectControl(c, true);

    pad->buildEditMenu(30, 30, true);
    const kvc::MenuItem* take = r.viewMan.item("Selection 2 X");
    ASSERT_NE(take, nullptr);
    EXPECT_EQ(take->id, item(1, 5));
    ASSERT_TRUE(
        pad->handleEditCommand(30, 30, AM_ViewControl::kEditMenuContext, true, take->id, take->pointer));
    EXPECT_TRUE(log.contains("assign X from selection\n"));
    // Cutoff from a and X_3 from b take ports 0 and 1. The duplicate and the unbound control use
    // up no port, so 2 stays free.
    EXPECT_EQ(pad->getParamInfo(0), r.param("Flt", "Cutoff"));
    EXPECT_EQ(pad->getParamInfo(1), r.param("PCore", "X_3"));
    EXPECT_EQ(pad->getParamInfo(2), nullptr);
    EXPECT_EQ(pad->getParamInfo(3), nullptr);
    for (int p = 4; p < 8; ++p)
        EXPECT_EQ(pad->getParamInfo(p), nullptr);
    // The assign mode is static and thus shared by the pads. It has to be back at 0 once the
    // command ends, or a later assign message would still bind.
    EXPECT_EQ(AM_View_MetaXY::getAssignMode(), 0);

    const kvc::MenuItem* takeY = r.viewMan.item("Selection 2 Y");
    ASSERT_NE(takeY, nullptr);
    pad->handleEditCommand(30, 30, AM_ViewControl::kEditMenuContext, true, takeY->id, nullptr);
    EXPECT_TRUE(log.contains("assign Y from selection\n"));
    EXPECT_EQ(pad->getParamInfo(4), r.param("Flt", "Cutoff"));
    EXPECT_EQ(pad->getParamInfo(5), r.param("PCore", "X_3"));
    EXPECT_EQ(pad->getParamInfo(0), r.param("Flt", "Cutoff")); // X kept
    // Message 87 outside a command binds nothing.
    pad->receiveMessage(a, AM_View_MetaXY::kMsgAssignFromSelection, 0, pad);
    EXPECT_EQ(pad->getParamInfo(6), nullptr);
}

TEST_F(MetaXY, TheEditMenuOffersModesAndFormattersAndTheirCommandsApply) {
    r.viewMan.editMode = true;
    bindCore();
    pad->buildEditMenu(30, 30, true);
    EXPECT_EQ(r.viewMan.menuContext, AM_ViewControl::kEditMenuContext);
    EXPECT_EQ(r.viewMan.menusShown, 1);
    const std::int32_t modes = r.viewMan.submenu({"Display Mode"});
    ASSERT_GE(modes, 0);
    const auto modeItems = r.viewMan.itemsOf(modes);
    ASSERT_EQ(modeItems.size(), 3u);
    const char* names[3] = {"no display", "pan width", "grab feedback"};
    // Ids 3, 4 and 5 stand for modes 0, 1 and 2. The flag 0x40000 marks the current choice, here
    // mode 0.
    for (std::uint32_t m = 0; m < 3; ++m) {
        EXPECT_EQ(modeItems[m].text, names[m]);
        EXPECT_EQ(modeItems[m].id, item(3 + m, 16));
        EXPECT_EQ((modeItems[m].flags & 0x40000) != 0, m == 0);
    }
    const std::int32_t xs = r.viewMan.submenu({"Value To String X"}),
                       ys = r.viewMan.submenu({"Value To String Y"});
    ASSERT_GE(xs, 0);
    ASSERT_GE(ys, 0);
    const auto xItems = r.viewMan.itemsOf(xs);
    ASSERT_GE(xItems.size(), 13u);
    EXPECT_EQ(xItems[0].text, "generic");
    EXPECT_NE(xItems[0].flags & 0x40000, 0u); // port 0's formatter
    // The formatter entries of an axis share one id, so the id tells just the axis; which
    // formatter is meant travels in the pointer passed with the command.
    for (const auto& i : xItems)
        EXPECT_EQ(i.id, item(7, 16));
    for (const auto& i : r.viewMan.itemsOf(ys))
        EXPECT_EQ(i.id, item(11, 16));

    // Id 5 is 3 + 2, the grab feedback mode.
    pad->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, item(5, 16), nullptr);
    EXPECT_EQ(pad->getDisplayMode(), AM_View_MetaXY::kGrabFeedback);
    auto* ms = r.viewMan.findValueToStringObject("msec");
    pad->handleEditCommand(0, 0, AM_ViewControl::kEditMenuContext, true, item(11, 16), ms);
    EXPECT_EQ(pad->getPort(4)->formatter, ms);
    EXPECT_NE(pad->getPort(0)->formatter, ms);

    // Outside edit mode: 200 and 201 learn and unlearn port 0's parameter; the rest is consumed.
    const auto x1 = static_cast<std::int32_t>(r.param("PCore", "X_1")->ParamID);
    // The context of 0 in place of the edit menu's makes these commands of normal use.
    EXPECT_TRUE(pad->handleEditCommand(0, 0, 0, true, item(200, 5), nullptr));
    EXPECT_TRUE(pad->handleEditCommand(0, 0, 0, true, item(201, 5), nullptr));
    EXPECT_TRUE(pad->handleEditCommand(0, 0, 0, true, item(3, 16), nullptr));
    // Unlearning is passed on as -id - 1, which stays negative even for an id of 0.
    EXPECT_EQ(r.viewMan.learnCalls, (std::vector<std::int32_t>{x1, -x1 - 1}));
    // Item 3 would have set mode 0 from the edit menu; here it reports true but changes nothing.
    EXPECT_EQ(pad->getDisplayMode(), AM_View_MetaXY::kGrabFeedback);
}

TEST_F(MetaXY, ScriptLinesAndInspectorEntriesRoundTrip) {
    EXPECT_EQ(script().find("displayMode"), std::string::npos); // mode 0 writes none of its own
    pad->setDisplayMode(AM_View_MetaXY::kPanWidth);
    pad->readProperty("controlSensitivityX", 0, "2.5");
    pad->readProperty("controlSensitivityY", 0, "0.5");
    pad->readProperty("displayPaddingHigh", 0, "3");
    EXPECT_FLOAT_EQ(pad->getSensitivity(1), 0.5f);
    const std::string text = script();
    const std::string n = pad->getName();
    // Collects where each line starts in the text, so the loop after it can check the order as
    // well as the presence. Line width and side padding were not set, so their defaults are
    // expected in the script too.
    std::vector<std::size_t> at;
    for (const char* key :
         {"displayMode' id='0' value='1'", "displayLineWidth' id='0' value='1.500000'",
          "displayPaddingHigh' id='0' value='3.000000'", "displayPaddingSides' id='0' value='0.000000'",
          "controlSensitivityX' id='0' value='2.500000'", "controlSensitivityY' id='0' value='0.500000'"}) {
        at.push_back(text.find("PROPERTY control='" + n + "' name='" + key));
        EXPECT_NE(at.back(), std::string::npos) << key;
    }
    for (std::size_t i = 1; i < at.size(); ++i)
        EXPECT_LT(at[i - 1], at[i]);
    // The inspector's own lines under its names.
    EXPECT_NE(text.find("name='sensitivityX' id='0' value='2.50'"), std::string::npos);

    AM_View_MetaXY copy(&r.viewMan);
    std::istringstream lines(text);
    // Feeds every PROPERTY line to a fresh pad, the inspector's duplicates included, so both
    // spellings have to be harmless when read in turn.
    for (std::string line; std::getline(lines, line);) {
        const auto name0 = line.find("name='"), value0 = line.find("value='");
        if (line.rfind("PROPERTY", 0) != 0 || name0 == std::string::npos || value0 == std::string::npos)
            continue;
        // Skips the 6 characters of name=' and takes the text up to the closing quote; the value
        // below does the same with 7.
        const std::string key = line.substr(name0 + 6, line.find('\'', name0 + 6) - name0 - 6);
        const std::string value = line.substr(value0 + 7, line.find('\'', value0 + 7) - value0 - 7);
        copy.readProperty(key.c_str(), 0, value.c_str());
    }
    EXPECT_EQ(copy.getDisplayMode(), 1);
    EXPECT_FLOAT_EQ(copy.getSensitivity(0), 2.5f);
    EXPECT_FLOAT_EQ(copy.getSensitivity(1), 0.5f);
    EXPECT_FLOAT_EQ(copy.paddingHigh, 3);
    EXPECT_FLOAT_EQ(copy.lineWidth, 1.5f);

    // Values a script cannot mean stay within the inspector's ranges.
    for (const char* bad : {"nan", "inf", "-4"}) {
        copy.readProperty("controlSensitivityY", 0, bad);
        EXPECT_GE(copy.getSensitivity(1), 0.1f) << bad;
        EXPECT_LE(copy.getSensitivity(1), 10.0f) << bad;
    }
    // An unknown mode number must not be stored as it stands, since the mode selects the drawing
    // and the mouse behaviour.
    copy.readProperty("displayMode", 0, "77");
    EXPECT_LE(copy.getDisplayMode(), 3);
}
