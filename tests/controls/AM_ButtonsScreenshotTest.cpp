// A person's look at the buttons: a toggle off and on, a momentary button held, a group of three
// with its second member lit, a pane switch and a bit-row group, drawn offscreen into
// buttons-offscreen.png (the window test writes buttons.png).
#include "controls/ButtonRig.h"
#include "graphics/AM_AGG_Context.h"
#include "graphics/PngWriter.h"

#include <gtest/gtest.h>

namespace buttonsscreenshottest {

// Clicks go straight to mouseDown() and the paints land in one shared sheet, so a pixel check sees
// a new state only after the control is painted again.
TEST(AM_ButtonsScreenshot, TogglesMomentaryGroupPaneAndBitRows) {
    kbutton::Rig r;
    AM_Colour* panel = r.viewMan.addNamedColour("panel", 0x303438FF);
    AM_Colour* edge = r.viewMan.addNamedColour("edge", 0x8A9099FF);
    AM_Colour* ink = r.viewMan.addNamedColour("ink", 0xD0D4D8FF);
    AM_Colour* lit = r.viewMan.addNamedColour("lit", 0x4FC36BFF);
    AM_Colour* litInk = r.viewMan.addNamedColour("litInk", 0x101010FF);
    // Returns the control so that the paint can be chained. The pixel checks expect slot 0 on an
    // unlit body and slot 3 on a lit one.
    auto dress = [&](AM_ViewControl* c) {
        c->setColour(panel, 0), c->setColour(edge, 1), c->setColour(ink, 2), c->setColour(lit, 3),
            c->setColour(litInk, 4);
        return c;
    };
    AM_AGG_Context sheet(260, 120);
    sheet.setColourHex(0x202326FF);
    sheet.fillRect({0, 0, 260, 120});
    // Masks the top byte away, so results compare as RRGGBB. x must stay below 260 and y below
    // 120, the size of the sheet.
    auto pixel = [&](float x, float y) {
        return sheet.getPixels()[static_cast<int>(y) * sheet.getRowLength() + static_cast<int>(x)] &
               0xFFFFFFu;
    };

    AM_View_Button* off = r.button("Two");
    off->setBounds({10, 10, 40, 16});
    AM_View_Button* on = r.button("Four", 2.0f);
    on->setBounds({60, 10, 40, 16});
    dress(off)->paint(sheet);
    dress(on)->paint(sheet);
    EXPECT_EQ(pixel(80, 12), 0x303438u) << "off before the click";
    on->mouseDown(70, 15, 0);
    dress(on)->paint(sheet);
    EXPECT_EQ(pixel(80, 12), 0x4FC36Bu) << "the toggle lights";
    EXPECT_EQ(pixel(30, 12), 0x303438u) << "the other stays dark";

    AM_View_Button* push = r.button("One");
    push->setBounds({110, 10, 40, 16});
    push->setPushOnly(true);
    // No release follows, so the button is painted while held.
    push->mouseDown(120, 15, 0);
    dress(push)->paint(sheet);

    AM_View_Button* master = r.button("Three", 0.0f);
    master->setMaster(true);
    // Members start at x 10, 52 and 94; the click at (60, 45) falls in the second, once it has
    // joined the master.
    for (int i = 0; i < 3; ++i) {
        AM_View_Button* member = r.button(nullptr, static_cast<float>(i + 1));
        member->setBounds({10.0f + 42.0f * static_cast<float>(i), 40, 40, 16});
        member->setMasterButton(master);
        if (i == 1) member->mouseDown(60, 45, 0);
    }
    // Painting waits until the members and the click are in place; inside the loop, member 1 would
    // be drawn before the click.
    for (AM_ViewControl* c = r.root->getFirstChildControl(); c; c = c->getNextSiblingControl())
        if (auto* b = dynamic_cast<AM_View_Button*>(c); b && b->getMasterButton() == master)
            dress(b)->paint(sheet);
    EXPECT_NE(pixel(70, 42), pixel(30, 42)) << "member 2 lit, member 1 dark";

    auto* pane = r.add(new kvc::TestControl(&r.viewMan, {160, 40, 40, 40}, true));
    // Hidden at first, or the visibility check below could hold without the click.
    pane->setVisible(false, AM_ViewControl::kAllLayers, false);
    AM_View_Button* paneButton = r.button("Mirror");
    paneButton->setBounds({160, 10, 40, 16});
    paneButton->setClientPane(pane);
    paneButton->mouseDown(170, 15, 0);
    dress(paneButton)->paint(sheet);
    EXPECT_TRUE(pane->isVisible(false));

    auto* radio = r.add(new AM_View_Radio(&r.viewMan, {210, 10, 40, 90}));
    radio->connectParameterPort(0, r.p("Bits"));
    // 5 is binary 101: bit 0 is set and bit 1 clear, so the rows sampled at y 12 and 42 must
    // differ.
    r.set("Bits", 5);
    dress(radio)->paint(sheet);
    EXPECT_NE(pixel(230, 12), pixel(230, 42)) << "row 0 on, row 1 off";
    // The checks above do not stop the test when they fail, so the picture is still written for a
    // look.
    EXPECT_FALSE(ktest::writePng("buttons-offscreen", sheet).empty());
}

} // namespace buttonsscreenshottest
