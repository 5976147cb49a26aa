// A person's look at the slider family: upright, horizontal and upside-down sliders with value and
// feedback bars, a fader box with its highlighted step, bar and multi-line meters, and a running
// light chain at three values, drawn into sliders-meters.png.
#include "controls/AM_View_FaderBox.h"
#include "controls/AM_View_Meter.h"
#include "controls/AM_View_Slider.h"

#include "SliderRig.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/PngWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace slidersmetersscreenshottest {

// Just two things are checked by machine: one lamp's pixel and that the picture was written. The
// rest is for the eye, so a change in how a control looks can pass this test.
TEST(AM_SlidersMetersScreenshot, SlidersAFaderBoxMetersAndARunningLight) {
    kslider::Rig r;
    AM_Colour* panel = r.viewMan.addNamedColour("panel", 0x303438FF);
    AM_Colour* edge = r.viewMan.addNamedColour("edge", 0x8A9099FF);
    AM_Colour* bar = r.viewMan.addNamedColour("bar", 0x4FC36BFF);
    AM_Colour* warm = r.viewMan.addNamedColour("warm", 0xF0A030FF);
    AM_Colour* lamp = r.viewMan.addNamedColour("lamp", 0xFF4040FF);
    // Fills the three colour slots that the sliders, the fader box and the meters are all given
    // here, and returns the control so that a call can be chained. Slots 3 and 5 are set by the
    // callers that want them.
    auto dress = [&](AM_ViewControl* c, AM_Colour* ink) {
        c->setColour(panel, 0);
        c->setColour(edge, 1);
        c->setColour(ink, 2);
        return c;
    };
    AM_AGG_Context sheet(460, 180);
    sheet.setColourHex(0x202326FF);
    sheet.fillRect({0, 0, 460, 180});

    // The first two sliders keep the default direction and are 24 wide and 103 high. The
    // horizontal ones swap these sizes and call setVertical(false) to match.
    auto* upright = r.add(new AM_View_Slider(&r.viewMan, {10, 10, 24, 103}));
    upright->connectParameterPort(0, r.p("Big"));
    auto* bipolar = r.add(new AM_View_Slider(&r.viewMan, {44, 10, 24, 103}));
    bipolar->connectParameterPort(0, r.p("Bip"));
    auto* sideways = r.add(new AM_View_Slider(&r.viewMan, {80, 10, 103, 24}));
    sideways->setVertical(false);
    sideways->connectParameterPort(0, r.p("Level"));
    // Shares "Bip" with the bipolar slider above, so the picture shows one value, -0.6, both
    // upright and in reversed horizontal order.
    auto* reversed = r.add(new AM_View_Slider(&r.viewMan, {80, 44, 103, 24}));
    reversed->setVertical(false);
    reversed->setUpsideDown(true);
    reversed->connectParameterPort(0, r.p("Bip"));
    // Port 0 carries the slider's value and port 1 the feedback, so this slider shows 0.3 and 0.8
    // at once.
    auto* feedback = r.add(new AM_View_Slider(&r.viewMan, {80, 78, 103, 24}));
    feedback->setVertical(false);
    feedback->connectParameterPort(0, r.p("Level"));
    feedback->connectParameterPort(1, r.p("Feed"));
    r.set("Big", 7);
    r.set("Bip", -0.6f);
    r.set("Level", 0.3f);
    r.meter("Feed", 0.8f);
    // Values sent with r.meter are followed by timer() before the control is painted, here and for
    // the other controls below.
    feedback->timer();
    for (AM_View_Slider* s : {upright, bipolar, sideways, reversed})
        dress(s, bar)->paint(sheet);
    dress(feedback, warm)->paint(sheet);

    auto* box = r.add(new AM_View_FaderBox(&r.viewMan, {195, 10, 161, 103}));
    const char* names[] = {"Level", "Big", "Wide", "Bip"};
    // The faders take ports 1 to 4. Port 0 is kept for "Pos", the step to highlight.
    for (int i = 0; i < 4; ++i)
        box->connectParameterPort(i + 1, r.p(names[i]));
    r.set("Wide", 210);
    box->connectParameterPort(0, r.p("Pos"));
    r.meter("Pos", 2);
    box->timer();
    dress(box, bar)->setColour(warm, 3);
    box->paint(sheet);

    // Reads the same "Feed" as the feedback slider, so it shows the 0.8 set above without a new
    // value.
    auto* level = r.add(new AM_View_Meter(&r.viewMan, {366, 10, 16, 103}));
    level->setVertical(true);
    level->connectParameterPort(0, r.p("Feed"));
    level->timer();
    dress(level, bar)->paint(sheet);
    auto* lines = r.add(new AM_View_Meter(&r.viewMan, {392, 10, 60, 103}));
    lines->setVertical(true);
    // The multi-line record comes in on port 1, where the plain level meter used port 0.
    lines->connectParameterPort(1, r.p("Multi"));
    // Zeroed first, so that whatever the eight copied bytes and the divisor don't cover is
    // defined. It stays in scope until the end of the test, past the timer and paint calls that
    // follow its arrival.
    AM_MultiMeterRecord record{};
    const std::uint8_t levels[8] = {90, 60, 255, 30, 255, 255, 255, 255};
    std::memcpy(record.levels, levels, sizeof levels);
    record.divisor = 100;
    r.arrive("Sld", "Multi", &record);
    lines->timer();
    dress(lines, bar)->setColour(warm, 3);
    lines->setColour(lamp, 5);
    lines->paint(sheet);

    // Three chains of four lamps: the value 0.4, 1.5 and 3.9 light one lamp each, dimmed across it.
    AM_View_Meter* chain[4];
    for (int i = 0; i < 4; ++i) {
        // Lamps are 22 wide at a pitch of 26, which leaves gaps of 4: they start at x = 10, 36, 62
        // and 88.
        chain[i] = r.add(new AM_View_Meter(&r.viewMan, {10.0f + 26.0f * static_cast<float>(i), 125, 22, 12}));
        chain[i]->connectParameterPort(0, r.p("Pos"));
        // All four lamps listen to "Pos" and differ in their step, 0 to 3, so the value decides
        // which of them lights up.
        chain[i]->setRunningLight(static_cast<float>(i), 1, true);
        dress(chain[i], lamp);
    }
    const float values[3] = {0.4f, 1.5f, 2.9f};
    for (int row = 0; row < 3; ++row) {
        r.meter("Pos", values[row]);
        for (int i = 0; i < 4; ++i) {
            // The same four controls are moved 120 to the right for each value and painted again,
            // so one set of lamps draws all three chains.
            chain[i]->setBounds(
                {10.0f + 26.0f * static_cast<float>(i) + 120.0f * static_cast<float>(row), 125, 22, 12});
            chain[i]->timer();
            chain[i]->paint(sheet);
        }
    }
    // The centre of lamp 1 in the middle chain, where the value is 1.5: x = 10 + 26 + 120 + 11 =
    // 167 and y = 125 + 6 = 131.
    const std::uint32_t lit = kslider::rgb(sheet, 10 + 26 * 1 + 120 + 11, 131);
    // The shift leaves the red part. The sheet (0x20), the panel (0x30) and the edge (0x8A) all
    // stay below 0x90, so the lamp's own colour has to be there to pass.
    EXPECT_GT(lit >> 16, 0x90u) << "the second lamp of the middle chain";
    EXPECT_FALSE(ktest::writePng("sliders-meters", sheet).empty());
}

} // namespace slidersmetersscreenshottest
