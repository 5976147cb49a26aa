// A person's look at the range sliders and both keyboards with held notes, a sounding note's
// meter line and the scale dots, drawn from plain generated key art into dials-keyboards.png.
#include "controls/AM_View_RadiusDial.h"
#include "controls/AM_View_RangeSlider.h"
#include "controls/AM_View_SnapshotDial.h"

#include "KeyboardRig.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/PngWriter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace dialskeyboardsscreenshottest {

// Key-bed art 36 white keys of 20 x 80 wide, with the black keys of 12 x 52 where the graphic
// keyboard puts them.
class KeyBed : public AM_Graphic {
public:
    // 36 keys of 20 give the width of 720.
    explicit KeyBed(AM_IViewMan* manager) : AM_Graphic(manager, 0) { setWidth(720), setHeight(80); }
    const char* getTypeName() const override { return "keybed"; }
    // The three numbers after the rectangle are ignored: the bed looks the same whatever value it
    // is drawn for.
    void drawFrame(AM_Context& context, const AM_Rect& rect, float, float, float) override {
        context.setColourHex(0xF4F1E8FF);
        context.fillRect(rect);
        context.setColourHex(0x707070FF);
        // Starts at 1 because the lines separate neighbouring keys; 36 keys need 35 of them.
        for (int i = 1; i < 36; ++i)
            context.fillRect({rect.x + 20.0f * static_cast<float>(i), rect.y, 1, rect.height});
        context.setColourHex(0x181818FF);
        const float centres[5] = {0.13f, 0.30f, 0.55f, 0.71f, 0.87f};
        // An octave is seven white keys, 140 wide. The first centre lies at 0.13 * 140 = 18.2, and
        // half a key to the left puts the black key at 12.2 to 24.2. Five octaves use 35 white
        // keys, so the 36th has no black key.
        for (int octave = 0; octave < 5; ++octave)
            for (float c : centres)
                context.fillRect({rect.x + 140.0f * (static_cast<float>(octave) + c) - 6, rect.y, 12, 52});
    }
};

// A dial frame strip drawn as a dot on a circle at the frame's position (0 at the top, clockwise).
class RingDot : public AM_Graphic {
public:
    RingDot(AM_IViewMan* manager, std::uint32_t rgba, float radius)
        : AM_Graphic(manager, 0), rgba(rgba), dot(radius) {}
    const char* getTypeName() const override { return "ringdot"; }
    void drawFrame(AM_Context& context, const AM_Rect& rect, float value, float, float) override {
        // A full turn is a value of 1. With y growing downwards, sine for x and minus cosine for y
        // start at the top and go clockwise: 0.25 lands on the right. The circle's radius is 0.4
        // of the width, 44 for a dial of 110.
        const float a = value * 2 * 3.14159265f, r = rect.width * 0.4f;
        context.setColourHex(rgba);
        context.fillCircle(
            {rect.x + rect.width / 2 + r * std::sin(a), rect.y + rect.height / 2 - r * std::cos(a)}, dot);
    }
    std::uint32_t rgba;
    float dot;
};

// Everything is painted into one sheet, control by control, so each control's bounds are also its
// place in the picture. The sheet is meant for the eye; one pixel and the written file are
// checked.
TEST(AM_DialsKeyboardsScreenshot, RangeSlidersAndKeyboardsWithHeldNotesAndScaleDots) {
    kkeys::Art art;
    kkeys::Rig r;
    AM_AGG_Context sheet(760, 300);
    sheet.setColourHex(0x202326FF);
    sheet.fillRect({0, 0, 760, 300});
    AM_Colour* panel = r.viewMan.addNamedColour("panel", 0x303438FF);
    AM_Colour* edge = r.viewMan.addNamedColour("edge", 0x8A9099FF);
    AM_Colour* handle = r.viewMan.addNamedColour("handle", 0xF0A030FF);
    AM_Colour* bar = r.viewMan.addNamedColour("bar", 0x4FC36BFF);

    auto* upright = r.add(new AM_View_RangeSlider(&r.viewMan, {10, 10, 24, 103}));
    auto* sideways = r.add(new AM_View_RangeSlider(&r.viewMan, {50, 10, 200, 24}));
    sideways->setVertical(false);
    auto* flipped = r.add(new AM_View_RangeSlider(&r.viewMan, {50, 50, 200, 24}));
    flipped->setVertical(false);
    flipped->setFlipTriangles(true);
    // The three sliders share colours and range, so they differ in orientation and triangle
    // direction alone.
    for (AM_View_RangeSlider* s : {upright, sideways, flipped}) {
        s->setColour(panel, 0), s->setColour(edge, 1), s->setColour(handle, 2), s->setColour(bar, 3);
        s->setRange(20, 65, nullptr);
        s->paint(sheet);
    }

    // A radius dial with its ball and meter ball, and a snapshot dial of eight steps at step 3.
    auto* radius = r.add(new AM_View_RadiusDial(&r.viewMan, {280, 10, 64, 64}));
    radius->setGraphicByName(art.add(&r.viewMan, "dial face", 0x404850FF, 64, 64), "RadiusDialBackground");
    radius->setGraphicByName(art.add(&r.viewMan, "ball", 0xF0A030FF, 10, 10), "RadiusDialBall");
    radius->setGraphicByName(art.add(&r.viewMan, "meter ball", 0x4FC36BFF, 6, 6), "RadiusDialMeter");
    const float angle = 30, length = 80, meterAngle = 70, meterLength = 40;
    // Port values are passed by address, which is why each number has a variable of its own.
    radius->setPortValue(0, &angle), radius->setPortValue(1, &length);
    radius->setPortValue(2, &meterAngle), radius->setPortValue(3, &meterLength);
    radius->paint(sheet);
    auto* snapshot = r.add(new AM_View_SnapshotDial(&r.viewMan, {370, 0, 110, 110}));
    snapshot->setColour(panel, 0), snapshot->setColour(edge, 1);
    RingDot steps(&r.viewMan, 0x8A9099FF, 4), pointer(&r.viewMan, 0xF0A030FF, 6),
        selected(&r.viewMan, 0xE04040FF, 3);
    snapshot->setGraphicByName(&steps, "SelectCirc");
    snapshot->setGraphicByName(&pointer, "DialCirc");
    // The dial's centre is at (425, 55), so this click falls 50 to the right of it, 5 inside the
    // edge.
    snapshot->mouseDown(370 + 55 + 50, 55, 0);
    const float turned = 2.4f;
    snapshot->setPortValue(0, &turned);
    snapshot->paint(sheet);
    // The test draws this dot itself, over the finished dial. The step is turned into a fraction
    // of a full turn, so step 2 would give 0.25. The cast comes before the division, which would
    // otherwise drop the fraction.
    selected.drawFrame(sheet, {370, 0, 110, 110}, static_cast<float>(snapshot->getSelectedStep()) / 8, 0, 1);

    // The line keyboard over a white background, C sharp and E of two octaves held.
    auto* lines = r.add(new kkeys::Recording<AM_View_Keyboard>(&r.viewMan, {10, 130, 720, 70}));
    lines->bindNotes(r);
    lines->setColour(r.viewMan.addNamedColour("ivory", 0xF4F1E8FF), 0);
    lines->setColour(r.viewMan.addNamedColour("ink", 0x202020FF), 1);
    // 720 / 36 gives a white key of 20; the black one comes to 140 * 0.0785714 + 2, about 13.
    const float ww = 20, bw = 140 * 0.0785714f + 2;
    lines->setGraphicByName(art.add(&r.viewMan, "held black", 0x3070E0FF, bw, 45), "key_csp");
    lines->setGraphicByName(art.add(&r.viewMan, "held white", 0x80B0FFFF, ww, 70), "key_ep");
    lines->connectParameterPort(AM_View_Keyboard::kKeyMeter, r.p("KMet"));
    // Modulo 12, notes 37 and 61 give 1, the C sharp, and 52 and 76 give 4, the E.
    r.hold({37, 52, 61, 76});
    // Called by hand after the notes are held and before painting, as no event loop runs in this
    // test.
    lines->timer();
    lines->paint(sheet);

    // The graphic keyboard: white and black key images, held notes fading with velocity, scale dots.
    auto* keys = r.add(new kkeys::Recording<AM_View_KeyboardV2>(&r.viewMan, {10, 210, 720, 80}));
    keys->bindNotes(r);
    keys->connectParameterPort(AM_View_KeyboardV2::kQuantizeBits, r.p("QBits"));
    keys->setColour(r.viewMan.addNamedColour("dots", 0xE04040FF), 3);
    keys->readProperty("velocityEffectOnAlpha", 0, "0.7");
    KeyBed bed(&r.viewMan);
    keys->setGraphicByName(&bed, "KeyboardBackground");
    const char* slots[12] = {"key_cp",  "key_csp", "key_dp",  "key_dsp", "key_ep",  "key_fp",
                             "key_fsp", "key_gp",  "key_gsp", "key_ap",  "key_asp", "key_hp"};
    for (const char* slot : slots) {
        // The sixth character tells the two kinds apart: "key_csp" has an s there and is black,
        // "key_cp" has a p and is white.
        const bool black = slot[5] != 'p';
        keys->setGraphicByName(
            art.add(&r.viewMan, slot, black ? 0xF07030FFu : 0xF0B080FFu, black ? 12 : 20, black ? 52 : 80),
            slot);
    }
    keys->setGraphicByName(art.add(&r.viewMan, "top", 0xF0B080FF, 20, 80), "key_wp");
    // The key is sent before its velocity, so the two belong together. Note 36 gets the full 127
    // and the others 30, which makes the fading visible side by side.
    for (int note : {36, 43, 49}) {
        const float key = static_cast<float>(note), vel = note == 36 ? 127.0f : 30.0f;
        keys->setPortValue(AM_View_Keyboard::kInternalKey, &key);
        keys->setPortValue(AM_View_Keyboard::kInternalVel, &vel);
    }
    keys->applyScale(6, 2);
    // 96 is 36 + 5 * 12, the 36th white key, for which the separate top image was set.
    r.hold({36, 43, 49, 96});
    keys->timer();
    keys->paint(sheet);
    // x 15 lies in the first white key, which spans 10 to 30, and left of the black key starting
    // at about 22. At full velocity the image's colour must arrive unfaded.
    EXPECT_EQ(kslider::rgb(sheet, 10 + 5, 250), 0xF0B080u) << "the loud held C";
    // An empty result means that no picture was written.
    EXPECT_FALSE(ktest::writePng("dials-keyboards", sheet).empty());
}

} // namespace dialskeyboardsscreenshottest
