// The rack over real child controls in an offscreen editor: stacking by visible layers, the
// indent shift and scroll thumb, glide factors, wheel and strip, layer selection in both auto
// scroll modes, its messages, the unit limit, its script lines, and the grid's coupled rack.
#include "patching/AM_View_Rack.h"

#include "WavetableRackRig.h"
#include "controls/AM_View_Grid.h"
#include "graphics/AM_AGG_Context.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace racktest {

using kwtrack::Editor;

// Drives a rack by hand: no clock runs, so positions change through the calls a test makes itself.
// Unit i, its layer name "M<i>" and bit i of the layer mask belong together, and the tests rely on
// this when they hide or select by name.
struct RackRig : Editor {
    // A rack at (20, 30) 200 × h with children 100 high, one unit each, named "M0", "M1", ...
    explicit RackRig(int children, float h = 250.0f) {
        rack = new AM_View_Rack(manager.get(), {20.0f, 30.0f, 200.0f, h});
        top->addChild(rack, AM_ViewControl::kAllLayers, false);
        rack->setScriptPersistent(false);
        rack->setVisible(true, AM_ViewControl::kAllLayers, false);
        // add() uses rack and units; both are ready here although declared further down, because
        // members are initialised before the constructor's body runs.
        for (int i = 0; i < children; ++i)
            add();
    }
    // Adding the child to all layers makes the rack open a new unit for it. Only then can the
    // layer line give that unit the child's own name, so the order of the two calls matters. A
    // caller that renames the child later has to set the layer name again.
    AM_ViewControl* add(float height = 100.0f) {
        const int i = static_cast<int>(units.size());
        auto* unit = new AM_View_Pane(manager.get(), {0.0f, 0.0f, 180.0f, height});
        char own[16];
        std::snprintf(own, sizeof own, "M%d", i);
        unit->setName(own);
        rack->addChild(unit, AM_ViewControl::kAllLayers, false); // a new unit
        unit->setScriptPersistent(false);
        rack->readProperty("layer", i, own);
        units.push_back(unit);
        return unit;
    }
    // Runs enough ticks for the glides in these tests to end, after which the glide factor is back
    // at its resting value.
    void settle() {
        for (int i = 0; i < 60; ++i)
            rack->timer();
    }
    // The current position in editor coordinates, not the place the child is gliding to. The first
    // child of an unscrolled rack is therefore at 30, the rack's own top.
    float y(int i) const { return units[static_cast<std::size_t>(i)]->getBounds().y; }
    float x(int i) const { return units[static_cast<std::size_t>(i)]->getBounds().x; }
    AM_View_Rack* rack = nullptr;
    std::vector<AM_ViewControl*> units;
};

TEST(AM_View_Rack, ChildrenOfHiddenLayersTakeNoRoom) {
    RackRig r(3, 400.0f);
    r.settle();
    EXPECT_FLOAT_EQ(r.y(0), 30.0f);
    EXPECT_FLOAT_EQ(r.y(1), 130.0f);
    EXPECT_FLOAT_EQ(r.y(2), 230.0f);
    r.rack->showLayer("M1", AM_View_Rack::kHideLayer);
    // The factor is read before any tick, since it returns to the resting value once the children
    // have arrived.
    EXPECT_FLOAT_EQ(r.rack->getGlideFactor(), AM_View_Rack::kGlideLayerChange);
    r.settle();
    EXPECT_FALSE(r.units[1]->isVisible(false));
    // With M1 hidden, the third child takes the second place, 30 + 100 = 130, and the content
    // shrinks from 300 to 200.
    EXPECT_FLOAT_EQ(r.y(2), 130.0f);
    EXPECT_FLOAT_EQ(r.rack->getContentHeight(), 200.0f);
    EXPECT_FLOAT_EQ(r.rack->getGlideFactor(), AM_View_Rack::kGlideAtRest);
    // The message carries the name as a plain char pointer. The cast only fits the type; the
    // literal behind it must not be written to.
    r.rack->receiveMessage(nullptr, AM_View_Rack::kMsgShowLayer, AM_View_Rack::kShowLayer,
                           const_cast<char*>("M1"));
    r.settle();
    EXPECT_TRUE(r.units[1]->isVisible(false));
    EXPECT_FLOAT_EQ(r.y(2), 230.0f);
}

TEST(AM_View_Rack, GrowingTallerShiftsOnceAndShowsTheThumbAndFittingShiftsBack) {
    // Declared before the rig and therefore destroyed after it, so the rack cannot outlive a
    // colour it was given.
    AM_Colour thumb(nullptr, "thumb", 0xFF0000FFu);
    RackRig r(2, 250.0f);
    r.settle();
    EXPECT_LE(r.rack->getContentHeight(), 250.0f);
    // While the content fits, children sit 6 units inside the rack's left edge: 20 + 6 = 26. Once
    // it does not, they give up the indent and the strip on the right shows the thumb.
    EXPECT_FLOAT_EQ(r.x(0), 26.0f) << "indented while it fits";
    r.add();
    // Three units of 100 exceed the height of 250. Both the new height and the shift of the older
    // children show without a tick; the new child is checked after settling.
    EXPECT_FLOAT_EQ(r.rack->getContentHeight(), 300.0f);
    EXPECT_FLOAT_EQ(r.x(0), 20.0f) << "all children moved by -6 at once";
    EXPECT_FLOAT_EQ(r.x(1), 20.0f);
    r.settle();
    EXPECT_FLOAT_EQ(r.x(2), 20.0f);
    EXPECT_FALSE(r.rack->fitsInside());

    // Clears the other colours, so that red pixels can come from the thumb alone.
    for (int slot : {AM_View_Rack::kBackground, AM_View_Rack::kBorder, AM_View_Rack::kScrollBorder})
        r.rack->setColour(nullptr, slot);
    r.rack->setColour(&thumb, AM_View_Rack::kScrollBar);
    AM_AGG_Context context(600, 400);
    context.clear();
    r.rack->paint(context);
    // The thumb: x 209..219, from y 31.5 for (250 - 3) * 250 / 300 = 205.8 units.
    auto red = [&](int px, int py) {
        // Steps by the row length and compares with opaque red, which has alpha in the top byte
        // here.
        return context.getPixels()[static_cast<std::size_t>(py) * context.getRowLength() + px] == 0xFFFF0000u;
    };
    EXPECT_TRUE(red(214, 40));
    EXPECT_TRUE(red(214, 230));
    // The thumb ends at 31.5 + 205.8 = 237.3, so y 230 is still on it and 245 is below. In the
    // same way x 205 lies left of its edge at 209.
    EXPECT_FALSE(red(214, 245));
    EXPECT_FALSE(red(205, 40));
    r.rack->setColour(nullptr, AM_View_Rack::kScrollBar);

    r.rack->showLayer("M2", AM_View_Rack::kHideLayer);
    // A single tick is enough for the shift back, as it is not glided like the vertical moves.
    r.rack->timer();
    EXPECT_FLOAT_EQ(r.x(0), 26.0f) << "shifted back when it fits again";
    r.settle();
    EXPECT_FLOAT_EQ(r.x(1), 26.0f);
    EXPECT_TRUE(r.rack->fitsInside());
}

TEST(AM_View_Rack, GlideFactorsScaleOnlyLongVerticalWays) {
    RackRig r(2, 400.0f);
    r.settle();
    // Far from its place, the child covers the factor's share of the way per tick.
    r.units[1]->moveBy(0.0f, 100.0f, false, false);
    // The layer is already showing, but the call still counts as a layer change and sets the
    // factor. Without it the factor would be the resting one that settle() left behind.
    r.rack->showLayer("M0", AM_View_Rack::kShowLayer); // a layer change: 0.75
    // arrange() makes one step of the glide. The first covers -100 * 0.75 = -75 and ends at 155.
    // The second has -25 left and moves by whole units, -18, to 137. Then 7 units remain, which is
    // under the limit of 10, so the third lands on 130.
    r.rack->arrange();
    EXPECT_FLOAT_EQ(r.y(1), 230.0f - 75.0f);
    r.rack->arrange();
    EXPECT_FLOAT_EQ(r.y(1), 155.0f - 18.0f) << "trunc(-25 * 0.75)";
    // Within 10 units it jumps.
    r.rack->arrange();
    EXPECT_FLOAT_EQ(r.y(1), 130.0f);
    r.settle();
    EXPECT_FLOAT_EQ(r.rack->getGlideFactor(), AM_View_Rack::kGlideAtRest);
}

TEST(AM_View_Rack, TheWheelAndTheStripScrollOnlyWhenTheContentDoesNotFit) {
    RackRig r(2, 250.0f);
    r.settle();
    r.rack->mouseWheel(50.0f, 50.0f, 0, -1.0f);
    // With 200 units of content in 250 there is nothing to scroll, so the wheel leaves the offset
    // alone.
    EXPECT_FLOAT_EQ(r.rack->getScrollOffset(), 0.0f);
    EXPECT_FALSE(r.rack->mouseDown(215.0f, 50.0f, 0)) << "no drag while it fits";
    r.add();
    r.add();
    r.settle();
    EXPECT_FLOAT_EQ(r.rack->getContentHeight(), 400.0f);
    r.rack->mouseWheel(50.0f, 50.0f, 0, -1.0f);
    // A wheel step is 30 units, and a negative one moves the content up. The offset stays between
    // 250 - 400 = -150 and 0, so ten more steps from -30 stop at -150 instead of -330.
    EXPECT_FLOAT_EQ(r.rack->getScrollOffset(), -30.0f);
    EXPECT_FLOAT_EQ(r.rack->getGlideFactor(), AM_View_Rack::kGlideDirect);
    r.rack->mouseWheel(50.0f, 50.0f, 0, -10.0f);
    EXPECT_FLOAT_EQ(r.rack->getScrollOffset(), -150.0f) << "clamped to h - content";
    r.rack->mouseWheel(50.0f, 50.0f, 0, 1.0f);
    EXPECT_FLOAT_EQ(r.rack->getScrollOffset(), -120.0f);
    r.settle();
    // The first unit now spans -90 to 10, wholly above the rack's top at 30, and is therefore
    // hidden although its layer is still shown.
    EXPECT_FLOAT_EQ(r.y(0), 30.0f - 120.0f);
    EXPECT_FALSE(r.units[0]->isVisible(false)) << "scrolled out of the rack";

    EXPECT_FALSE(r.rack->mouseDown(200.0f, 50.0f, 0)) << "left of the strip";
    // The strip has to be pressed first, because a drag without a press on it does nothing.
    ASSERT_TRUE(r.rack->mouseDown(210.0f, 50.0f, 0));
    r.rack->mouseDrag(210.0f, 40.0f, 0); // up 10: the content moves 10 * 400 / 250 = 16 down
    EXPECT_FLOAT_EQ(r.rack->getScrollOffset(), -104.0f);
    r.rack->mouseUp(210.0f, 40.0f, 0);
    r.rack->mouseDrag(210.0f, 20.0f, 0);
    EXPECT_FLOAT_EQ(r.rack->getScrollOffset(), -104.0f) << "no drag after the release";
}

TEST(AM_View_Rack, SelectingALayerScrollsToItOrRaisesIt) {
    RackRig r(5, 250.0f);
    r.settle();
    ASSERT_FLOAT_EQ(r.rack->getContentHeight(), 500.0f);
    EXPECT_EQ(r.rack->getAutoScrollMode(), AM_View_Rack::kAutoScroll);
    r.rack->showLayer("M3", AM_View_Rack::kSelectLayer);
    // Selecting centres the unit: 75 units are left above and below it in the rack. The offset of
    // -225 brings M3 from 330 to 105, and it is inside the allowed range of -250 to 0.
    EXPECT_STREQ(r.rack->getSelectedLayerName(), "M3");
    // M3 at 330..430 lies below: offset += 30 - 330 + (250 - 100) / 2.
    EXPECT_FLOAT_EQ(r.rack->getScrollOffset(), -225.0f);
    r.settle();
    EXPECT_FLOAT_EQ(r.y(3), 30.0f + 75.0f);

    // Mode 2 from the right-click menu: the layer's children go to the front, the offset to 0.
    ASSERT_TRUE(r.rack->mouseDown(50.0f, 50.0f, 2));
    const AM_ViewMenuItem* auto1 = r.menuItem("auto scroll");
    ASSERT_NE(auto1, nullptr);
    EXPECT_TRUE(auto1->flags & AM_ViewMenuItem::kChecked);
    ASSERT_TRUE(r.choose(r.rack, "selected on top"));
    EXPECT_EQ(r.rack->getAutoScrollMode(), AM_View_Rack::kSelectedOnTop);
    r.rack->receiveMessage(nullptr, AM_View_Pane::kMsgSelectByName, 1, const_cast<char*>("M4"));
    // Units are stacked in child order, not layer order. Bringing M4 to the front therefore puts
    // it at 30 and moves M0 to 130.
    EXPECT_EQ(r.rack->getFirstChildControl(), r.units[4]);
    EXPECT_FLOAT_EQ(r.rack->getScrollOffset(), 0.0f);
    r.settle();
    EXPECT_FLOAT_EQ(r.y(4), 30.0f);
    EXPECT_FLOAT_EQ(r.y(0), 130.0f);
    // Switched off, a selection elsewhere moves nothing.
    r.rack->mouseDown(50.0f, 50.0f, 2);
    // Choosing the mode that is already active switches automatic scrolling off instead of
    // returning to the former mode.
    ASSERT_TRUE(r.choose(r.rack, "selected on top"));
    EXPECT_EQ(r.rack->getAutoScrollMode(), AM_View_Rack::kNoAutoScroll);
    r.rack->receiveMessage(nullptr, AM_View_Pane::kMsgSelectByName, 1, const_cast<char*>("M2"));
    EXPECT_EQ(r.rack->getFirstChildControl(), r.units[4]);
}

TEST(AM_View_Rack, EmbedMoveToLayerAndHideOnInitMessages) {
    RackRig r(2, 250.0f);
    auto* outside = new AM_View_Pane(r.manager.get(), {300.0f, 300.0f, 50.0f, 40.0f});
    outside->setName("Loose");
    r.top->addChild(outside, AM_ViewControl::kAllLayers, false);
    outside->setScriptPersistent(false);
    {
        ktest::LogCapture log;
        // The sender is the control to be embedded, and the number counts units from 1. Unit 2 is
        // thus layer index 1, whose mask is 1 << 1 = 2.
        r.rack->receiveMessage(outside, AM_View_Pane::kMsgEmbed, 2, nullptr); // into unit 2 (M1)
        EXPECT_TRUE(log.contains("AM_Message_PaneEmbedToLayerReply from Loose"));
        EXPECT_TRUE(log.contains("AM_Message_PaneEmbedToLayerReply Loose - 300")) << log.joined();
    }
    EXPECT_EQ(outside->getParentControl(), r.rack);
    EXPECT_EQ(outside->getLayerMask(), 2u);
    r.settle();
    EXPECT_FLOAT_EQ(outside->getBounds().y, 230.0f) << "stacked after M0 and M1";
    // Here the target layer is found by its name; M0 is index 0 and gives mask 1.
    r.rack->receiveMessage(outside, AM_View_Rack::kMsgMoveToLayer, 0, const_cast<char*>("M0"));
    EXPECT_EQ(outside->getLayerMask(), 1u);
    // With the rack as its own sender the message must be ignored, or the rack would become its
    // own parent.
    r.rack->receiveMessage(r.rack, AM_View_Pane::kMsgEmbed, 1, nullptr);
    EXPECT_EQ(r.rack->getParentControl(), r.top) << "the rack never embeds itself";

    // The property alone hides nothing yet. It takes effect when the editor reports that it is
    // initialised, and then hides the children along with the rack.
    r.rack->readProperty("hideOnInit", 0, "YES");
    r.rack->receiveMessage(nullptr, AM_ViewControl::kMsgGuiInitialised, 0, nullptr);
    EXPECT_FALSE(r.rack->isVisible(false));
    EXPECT_FALSE(r.units[0]->isVisible(false));
}

// A layer is one bit of a 32-bit mask, which limits the rack to 32 units. The last is index 31
// with mask 0x80000000.
TEST(AM_View_Rack, UnitsStopAtThirtyTwoAndOutOfRangeLayerLinesAreIgnored) {
    {
        RackRig r(0, 250.0f);
        for (int i = 0; i < 32; ++i)
            r.add(10.0f);
        EXPECT_EQ(r.rack->getLayerCount(), 32);
        EXPECT_EQ(r.units[31]->getLayerMask(), 0x80000000u);
        ktest::LogCapture log;
        // The rack still takes the child but opens no unit for it. The layer line that add() sends
        // with index 32 is out of range and leaves the last unit's name alone.
        AM_ViewControl* extra = r.add(10.0f); // past the table: joins the last unit
        EXPECT_TRUE(log.contains("has 32 units already"));
        EXPECT_EQ(r.rack->getLayerCount(), 32);
        EXPECT_EQ(extra->getLayerMask(), 0x80000000u);
    }
    RackRig lines(0);
    lines.rack->readProperty("layer", 0, "Osc");
    lines.rack->readProperty("layer", 1, "Filter");
    ASSERT_EQ(lines.rack->getLayerCount(), 2);
    // Naming index 5 raises the count to 6, and the skipped indexes 2 to 4 get default names
    // counted from 1, so index 3 is "RackUnit 4".
    lines.rack->readProperty("layer", 5, "Delay");
    EXPECT_EQ(lines.rack->getLayerCount(), 6);
    EXPECT_STREQ(lines.rack->getLayerName(5), "Delay");
    EXPECT_STREQ(lines.rack->getLayerName(3), "RackUnit 4");
    // The values just outside both ends of 0 to 31, and one far beyond.
    for (int id : {-1, 32, 1000}) {
        ktest::LogCapture outOfRange;
        lines.rack->readProperty("layer", id, "Nope");
        EXPECT_TRUE(outOfRange.contains("out of range")) << id;
    }
    EXPECT_EQ(lines.rack->getLayerCount(), 6);
    lines.rack->readProperty("layer", 2, "A name that is much longer than thirty-one bytes");
    // The name is cut after 31 characters, which here falls right behind "than".
    EXPECT_STREQ(lines.rack->getLayerName(2), "A name that is much longer than");
}

TEST(AM_View_Rack, ScriptLinesRoundTrip) {
    // Writes the rack to a temporary file, takes the length from the write position and reads the
    // text back. What precedes the first layer line is dropped. A rack without layers would make
    // find() fail and substr() throw, so callers must set at least one.
    auto linesOf = [](AM_View_Rack* rack) {
        std::FILE* f = std::tmpfile();
        rack->writeControlLine(f);
        std::string text(static_cast<std::size_t>(std::ftell(f)), '\0');
        std::rewind(f);
        const std::size_t got = std::fread(text.data(), 1, text.size(), f);
        text.resize(got);
        std::fclose(f);
        return text.substr(text.find("\nPROPERTY control='TheRack' name='layer'"));
    };
    std::string written;
    {
        RackRig r(0);
        r.rack->setName("TheRack");
        r.rack->readProperty("layer", 0, "Osc");
        // Index 1 is skipped on purpose: its default name must be written too, so that reading
        // back gives the same count.
        r.rack->readProperty("layer", 2, "Delay");
        r.rack->readProperty("movable", 0, "YES");
        r.rack->readProperty("hideOnInit", 0, "YES");
        r.rack->readProperty("allowSwapping", 0, "NO");
        written = linesOf(r.rack);
    }
    EXPECT_EQ(written, "\nPROPERTY control='TheRack' name='layer' id='0' value='Osc'"
                       "\nPROPERTY control='TheRack' name='layer' id='1' value='RackUnit 2'"
                       "\nPROPERTY control='TheRack' name='layer' id='2' value='Delay'"
                       "\nPROPERTY control='TheRack' name='movable' id='0' value='YES'"
                       "\nPROPERTY control='TheRack' name='hideOnInit' id='0' value='YES'"
                       "\nPROPERTY control='TheRack' name='allowSwapping' id='0' value='NO'");
    RackRig back(0);
    // The control's name is part of each written line, so it must match for the texts to be equal.
    back.rack->setName("TheRack");
    for (const char* line : {"layer|0|Osc", "layer|1|RackUnit 2", "layer|2|Delay", "movable|0|YES",
                             "hideOnInit|0|YES", "allowSwapping|0|NO"}) {
        const std::string l(line);
        // Splits at the first and the last bar; the id is what lies between them.
        const std::size_t a = l.find('|'), b = l.rfind('|');
        back.rack->readProperty(l.substr(0, a).c_str(), std::stoi(l.substr(a + 1, b - a - 1)),
                                l.substr(b + 1).c_str());
    }
    EXPECT_EQ(linesOf(back.rack), written);
    EXPECT_FALSE(back.rack->allowsSwapping());
    back.rack->readProperty("allowSwapping", 0, "maybe");
    EXPECT_FALSE(back.rack->allowsSwapping()) << "other values change nothing";
}

TEST(AM_View_Rack, TheGridAttachesTheRackAndShowsAndSelectsItsModules) {
    RackRig r(0, 300.0f);
    r.rack->setName("FxRack");
    for (const char* module : {"Delay1", "Chorus", "Phaser"})
        r.add()->setName(module);
    // add() named the layers "M0" to "M2" before the children were renamed. They are named again
    // here because the grid's cells refer to the modules by these names.
    for (int i = 0; i < 3; ++i)
        r.rack->readProperty("layer", i, r.units[static_cast<std::size_t>(i)]->getName());
    auto* grid = new AM_View_Grid(r.manager.get(), {250.0f, 10.0f, 200.0f, 320.0f});
    grid->setName("G");
    r.top->addChild(grid, AM_ViewControl::kAllLayers, false);
    grid->setScriptPersistent(false);
    grid->setVisible(true, AM_ViewControl::kAllLayers, false);
    grid->connectParameterPort(0, r.param("Grid"));

    // "Attach Rack" lists the rack; choosing it couples it.
    grid->buildEditMenu(260.0f, 20.0f, true);
    const AM_ViewMenuItem* item = r.menuItem("FxRack");
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(r.choose(grid, "FxRack", AM_ViewControl::kEditMenuContext));
    EXPECT_EQ(grid->getClientRack(), r.rack);

    koverlay::GridBuilder b(2, 4);
    // The arguments are row, column, module and flags, so Phaser sits in row 2, column 1.
    b.cell(0, 0, "Delay1", AM_View_Grid::kActive)
        .cell(1, 0, "Chorus", 0)
        .cell(2, 1, "Phaser", AM_View_Grid::kActive);
    grid->setPortValue(0, &b.g);
    // Bits 0 and 2 are the active modules Delay1 and Phaser; the mask 0x7 looks at the three units
    // only.
    EXPECT_EQ(r.rack->getVisibleLayers() & 0x7u, 0x5u) << "Chorus is inactive";
    r.settle();
    EXPECT_FALSE(r.units[1]->isVisible(false));
    EXPECT_FLOAT_EQ(r.y(2), 130.0f);

    // A click on an active cell selects its unit.
    grid->mouseDown(250.0f + 150.0f, 10.0f + 200.0f, 0);
    grid->mouseUp(250.0f + 150.0f, 10.0f + 200.0f, 0);
    EXPECT_STREQ(r.rack->getSelectedLayerName(), "Phaser");
}

} // namespace racktest
