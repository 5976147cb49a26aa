// A person's look at the rotary controls: knobs at minimum, middle and maximum (the middle one
// with a modulation ring), a rotary switch, a multi-knob with both sectors and its menu names,
// two encoders (ring and pressed pad) and a segment selector with lit rows and running positions.
#include "controls/AM_View_EncoderRGB.h"
#include "controls/AM_View_Knob.h"
#include "controls/AM_View_KnobInt.h"
#include "controls/AM_View_MultiKnob.h"
#include "controls/AM_View_SegmentSelector.h"

#include "controls/KnobRig.h"
#include "controls/LabelRig.h"
#include "graphics/AM_Colour.h"
#include "graphics/AM_Graphic.h"
#include "graphics/PngWriter.h"

#include <gtest/gtest.h>

namespace {

// A knob face: a dark disc with a rim.
class FaceGraphic : public AM_Graphic {
public:
    explicit FaceGraphic(AM_IViewMan* manager) : AM_Graphic(manager, 0) { setWidth(48), setHeight(48); }
    // Ignores the position, so the face looks the same at any value. The radii follow the width:
    // at 48 pixels the disc has a radius of 19.2.
    void drawFrame(AM_Context& context, const AM_Rect& rect, float, float, float) override {
        const AM_Point centre{rect.x + rect.width / 2, rect.y + rect.height / 2};
        context.setColourHex(0x2A2F38FFu);
        context.fillCircle(centre, rect.width * 0.40f);
        context.setColourHex(0x5A6372FFu);
        context.strokeCircle(centre, rect.width * 0.40f, 1.5f);
    }
};

// The value arc: the swept part of the 300-degree track.
class ArcGraphic : public AM_Graphic {
public:
    // Two instances with different colours serve the knobs and the switch; the grey track is the
    // same in both.
    ArcGraphic(AM_IViewMan* manager, std::uint32_t rgba) : AM_Graphic(manager, 0), colour(rgba) {
        setWidth(48), setHeight(48);
    }
    // Draws the whole track first and then the swept part over it. The sweep starts at -150
    // degrees and covers 300 * position, so 0.5 ends at 0 and 1 ends at 150. At 48 pixels the band
    // runs from 14.4 to 17.28, inside the face's disc.
    void drawFrame(AM_Context& context, const AM_Rect& rect, float position, float, float) override {
        const AM_Point centre{rect.x + rect.width / 2, rect.y + rect.height / 2};
        context.setColourHex(0x3C4350FFu);
        context.fillArc(centre, rect.width * 0.30f, rect.width * 0.36f, -150, 150);
        // At the minimum only the bare track is left, and no arc of zero length is requested.
        if (position <= 0.0f) return;
        context.setColourHex(colour);
        context.fillArc(centre, rect.width * 0.30f, rect.width * 0.36f, -150, -150 + 300 * position);
    }
    std::uint32_t colour;
};

// Fills whatever rectangle it is given; used as the knobs' pointer.
class SquareGraphic : public AM_Graphic {
public:
    explicit SquareGraphic(AM_IViewMan* manager) : AM_Graphic(manager, 0) { setWidth(4), setHeight(4); }
    void drawFrame(AM_Context& context, const AM_Rect& rect, float, float, float) override {
        context.setColourHex(0xF2F4F8FFu);
        context.fillRect(rect);
    }
};

} // namespace

TEST(KnobFamilyScreenshot, KnobsSwitchMultiKnobEncodersAndSegmentSelector) {
    // Declared before the rig and the context, so it is destroyed after both of them.
    klabel::FallbackFont font;
    kknob::Rig r;
    FaceGraphic face(&r.viewMan);
    ArcGraphic arc(&r.viewMan, 0x4FA3E0FFu), amber(&r.viewMan, 0xF0B040FFu);
    SquareGraphic pointer(&r.viewMan);
    r.viewMan.addNamedColour("ModMatrixBeamOver", 0xF08030FFu);

    AM_AGG_Context context(620, 170);
    context.setColourHex(0x15181DFFu);
    context.fillRect({0, 0, 620, 170});

    // Collects the controls in the order they are painted at the end. The first three entries are
    // the knobs.
    std::vector<AM_ViewControl*> controls;
    // Minimum, middle and maximum, each on a parameter of its own.
    const char* parameters[3] = {"Ten", "Twenty", "Wide"};
    // Values are in each parameter's own units: 10 is the middle of one range, 4000 the top of
    // another.
    const float values[3] = {0, 10, 4000};
    for (int i = 0; i < 3; ++i) {
        auto* k = r.add(new AM_View_Knob(&r.viewMan, {10.0f + 60.0f * static_cast<float>(i), 10, 48, 48}));
        k->setGraphic(&face, AM_View_Knob::kBackground);
        k->setGraphic(&arc, AM_View_Knob::kForeground);
        k->setGraphic(&pointer, AM_View_Knob::kPointer);
        // The value is set before the port is connected, so the parameter already holds it when
        // the knob is attached.
        r.set("Flt", parameters[i], values[i]);
        k->connectParameterPort(0, r.param("Flt", parameters[i]));
        controls.push_back(k);
    }
    // The cast holds because index 1 was filled by the loop above with a knob; later controls are
    // only appended.
    auto* ringed = static_cast<AM_View_Knob*>(controls[1]);
    r.set("MM1", "Depth1", 35);
    // Tells the middle knob that its parameter is modulated: the id names the target and the
    // pointer carries the depth parameter, set to 35 just before. The C-style cast is needed to
    // drop const for the void pointer.
    ringed->receiveMessage(r.root, AM_View_ModClient::kMsgModulation, r.id("Flt", "Twenty"),
                           (void*)r.param("MM1", "Depth1"));

    r.set("Sel", "Mode", 5);
    auto* sw = r.add(new AM_View_KnobInt(&r.viewMan, {200, 20, 28, 28}));
    sw->setGraphic(&face, AM_View_KnobInt::kBackground);
    sw->setGraphic(&amber, AM_View_KnobInt::kForeground);
    sw->connectParameterPort(0, r.param("Sel", "Mode"));
    controls.push_back(sw);

    // The two auxiliary values have opposite signs, 60 and -45, to go with the separate positive
    // and negative colours set below.
    r.set("Flt", "Cut", 70);
    r.set("Flt", "Sym", 60);
    r.set("MM1", "Amount", -45);
    r.set("Sel", "Wave", 2);
    r.set("Sel", "Mode", 5);
    auto* multi = r.add(new AM_View_MultiKnob(&r.viewMan, {245, 6, 64, 64}));
    multi->setGraphic(&arc, AM_View_MultiKnob::kForeground);
    multi->setColour(r.viewMan.addNamedColour("positive", 0x60D080FFu), AM_View_MultiKnob::kPositive);
    multi->setColour(r.viewMan.addNamedColour("negative", 0xF04060FFu), AM_View_MultiKnob::kNegative);
    multi->setColour(r.viewMan.addNamedColour("label", 0xC8CED8FFu), AM_View_MultiKnob::kLabel);
    multi->connectParameterPort(AM_View_MultiKnob::kValue, r.param("Flt", "Cut"));
    multi->connectParameterPort(AM_View_MultiKnob::kAux1, r.param("Flt", "Sym"));
    multi->connectParameterPort(AM_View_MultiKnob::kMenu1, r.param("Sel", "Wave"));
    multi->connectParameterPort(AM_View_MultiKnob::kAux2, r.param("MM1", "Amount"));
    multi->connectParameterPort(AM_View_MultiKnob::kMenu2, r.param("Sel", "Mode"));
    controls.push_back(multi);

    r.meter("Red", 0.2f);
    r.meter("Green", 0.8f);
    r.meter("Blue", 1.0f);
    for (int i = 0; i < 2; ++i) {
        auto* e =
            r.add(new AM_View_EncoderRGB(&r.viewMan, {330.0f + 74.0f * static_cast<float>(i), 6, 64, 64}));
        e->connectParameterPort(AM_View_EncoderRGB::kRed, r.param("Lit", "Red"));
        e->connectParameterPort(AM_View_EncoderRGB::kGreen, r.param("Lit", "Green"));
        e->connectParameterPort(AM_View_EncoderRGB::kBlue, r.param("Lit", "Blue"));
        // Nothing drives timers in this test, so the tick is given by hand, after the three colour
        // ports are connected and their meters set.
        e->timer();
        // Only the second encoder becomes a pad. The mode is switched on before the press, and no
        // release follows, so it is painted while still held.
        if (i == 1) {
            e->padMode = true;
            e->mouseDown(400, 30, 0);
        }
        controls.push_back(e);
    }

    auto* sel = r.add(new AM_View_SegmentSelector(&r.viewMan, {10, 90, 256, 64}));
    sel->setColour(r.viewMan.addNamedColour("sel back", 0x1E232BFFu),
                   AM_View_SegmentSelector::kColourBackground);
    sel->setColour(r.viewMan.addNamedColour("sel border", 0x5A6372FFu),
                   AM_View_SegmentSelector::kColourBorder);
    const std::uint32_t rows[4] = {0x4FA3E0FFu, 0xF0B040FFu, 0x60D080FFu, 0xF04060FFu};
    const char* masks[4] = {"MaskA", "MaskB", "MaskC", "MaskD"};
    // Each value is a bit mask carried in a float, which holds such small integers exactly. 0x81
    // sets bits 0 and 7, 0x3C bits 2 to 5, 0x55 bits 0, 2, 4 and 6, and 0xF0 bits 4 to 7.
    const float bits[4] = {0x81, 0x3C, 0x55, 0xF0};
    for (int i = 0; i < 4; ++i) {
        // Row i takes its colour from kColourRow1 + i and its mask from port i, so the row colour
        // constants must stay consecutive. Ports 4 and 5 are left for the positions.
        sel->setColour(r.viewMan.addNamedColour(masks[i], rows[i]), AM_View_SegmentSelector::kColourRow1 + i);
        r.set("Lit", masks[i], bits[i]);
        sel->connectParameterPort(i, r.param("Lit", masks[i]));
    }
    sel->handleWidth = sel->handleHeight = 80;
    sel->connectParameterPort(4, r.param("Lit", "PosA"));
    sel->connectParameterPort(5, r.param("Lit", "PosB"));
    // The meters are set after their ports are connected and before the ticks, so all three ticks
    // run with positions 3 and 6.
    r.meter("PosA", 3);
    r.meter("PosB", 6);
    for (int t = 0; t < 3; ++t)
        sel->timer();
    // The point is 98, 138, which is 88 right of and 48 below the selector's corner: the middle of
    // the sixth 16-pixel step. It is moved there before painting so that any hover state is in the
    // picture.
    sel->mouseMoved(10 + 5 * 16 + 8, 90 + 48);
    controls.push_back(sel);

    // Each control paints its body and then its overlays before the next one starts, so a control
    // later in the list would cover an earlier overlay where they meet.
    for (AM_ViewControl* c : controls) {
        c->paint(context);
        c->paintOverlays(context);
    }
    EXPECT_FALSE(ktest::writePng("knob-family", context).empty());
    // The ring of the middle knob runs past its pointer towards the maximum.
    EXPECT_GT(ringed->ringPoints(35, *std::make_unique<std::array<AM_Point, AM_View_Knob::kRingPoints>>()),
              1);
}
