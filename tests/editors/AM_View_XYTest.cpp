// The plain XY pad over a real "PCore" pad: absolute drags with their edges, sends only on change,
// defaults, the pad number, the right-button menu, the puck and the square in pixels, and axes
// without range.
#include "editors/AM_View_XY.h"

#include "MetaPadRig.h"
#include "gui/AM_ViewBuiltInTypes.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// The pad stands away from the origin, so a calculation that forgets its position fails. The
// travel on each axis is the side less 7: 107 - 7 = 100 and 57 - 7 = 50.
class XYPad : public testing::Test {
protected:
    kmeta::Rig r;
    AM_View_XY* pad = r.add(new AM_View_XY(&r.viewMan, {10, 20, 107, 57})); // W = 100, H = 50

    // Port 0 takes the X axis and port 1 the Y axis of the same pad; getPadNumber() gives back
    // this k.
    void bindPad(int k) {
        pad->connectParameterPort(0, r.param("PCore", ("X_" + std::to_string(k)).c_str()));
        pad->connectParameterPort(1, r.param("PCore", ("Y_" + std::to_string(k)).c_str()));
    }
};

} // namespace

TEST_F(XYPad, APressAndADragSetBothAxesByAbsolutePositionOnlyWhenTheyChange) {
    int listed = 0;
    // An entry named "XY" with another size or group adds 0, so the sum is 1 only when exactly one
    // entry matches in full.
    for (const AM_ViewBuiltInType& type : AM_viewBuiltInTypes())
        if (std::string(type.name) == "XY")
            listed += type.width == 167.0f && type.height == 167.0f && type.group == 1;
    EXPECT_EQ(listed, 1);

    bindPad(2);
    EXPECT_EQ(pad->getPadNumber(), 2);
    const struct {
        float px, py, x, y;
    } cases[] = {
        {13, 23, -100, 100}, {63, 48, 0, 0}, {38, 33, -50, 60}, {500, 500, 100, -100}, {-5, -5, -100, 100}};
    // Travel starts 3 pixels inside the pad, at (13, 23), and Y grows upwards. Press (38, 33): (38
    // - 13) / 100 = 0.25 gives X -50, and (33 - 23) / 50 = 0.2 gives Y 100 - 0.2 * 200 = 60.
    // Presses outside clamp to the ends.
    for (const auto& c : cases) {
        EXPECT_TRUE(pad->mouseDown(c.px, c.py, 0));
        EXPECT_FLOAT_EQ(r.value("PCore", "X_2"), c.x) << c.px;
        EXPECT_FLOAT_EQ(r.value("PCore", "Y_2"), c.y) << c.py;
        // Dragging to the centre brings both axes back to 0, so each case starts from the same
        // state.
        pad->mouseDrag(63, 48, 0);
        EXPECT_FLOAT_EQ(r.value("PCore", "X_2"), 0);
        const int sets = r.vi.sets;
        // A shift of 0.001 pixel would be 0.002 in X and 0.004 in Y, too little to survive the
        // rounding.
        pad->mouseDrag(63.001f, 48.001f, 0); // the same values once rounded: nothing sent
        pad->mouseDrag(63, 48, 0);
        EXPECT_EQ(r.vi.sets, sets);
    }
    pad->mouseDrag(88, 23, 0);
    EXPECT_FLOAT_EQ(r.value("PCore", "X_2"), 50);
    EXPECT_FLOAT_EQ(r.value("PCore", "Y_2"), 100);
    // The double click lands where X would be 50 and Y 100; both axes must take their default of
    // 0, not that position.
    pad->onDoubleClick(88, 23, 0);
    EXPECT_FLOAT_EQ(r.value("PCore", "X_2"), 0);
    EXPECT_FLOAT_EQ(r.value("PCore", "Y_2"), 0);
    // Other parameters leave the pad number alone.
    auto* plain = r.add(new AM_View_XY(&r.viewMan));
    // The pad number comes from the bound parameter, and "Cutoff" belongs to no pad, so it stays
    // at -1.
    plain->connectParameterPort(0, r.param("Flt", "Cutoff"));
    EXPECT_EQ(plain->getPadNumber(), -1);
}

TEST_F(XYPad, TheRightButtonMenuHoldsTheMidiLearnItemsAndNothingElse) {
    bindPad(1);
    EXPECT_TRUE(pad->mouseDown(30, 30, 2));
    EXPECT_EQ(r.viewMan.menusShown, 1);
    EXPECT_EQ(r.viewMan.menuContext, 0);
    EXPECT_FLOAT_EQ(r.value("PCore", "X_1"), 0); // the press set nothing
    // Every text in the menu must be in this set, so a new menu entry fails the test until it is
    // added here. The long names of both axes are allowed as well.
    const std::set<std::string> allowed = {"-",
                                           "Lock",
                                           "Locked",
                                           "MidiLearn",
                                           "MidiUnLearn",
                                           "MouseWheel is rastered",
                                           r.param("PCore", "X_1")->longName,
                                           r.param("PCore", "Y_1")->longName};
    bool learn = false;
    for (const kvc::MenuItem& item : r.viewMan.items) {
        EXPECT_EQ(allowed.count(item.text), 1u) << item.text;
        EXPECT_LT(item.id >> 16, 1000u) << item.text;
        // The learn entry may show up by its text or by an id whose low 16 bits are 30 and high
        // bits 0; the check after the loop also accepts it as a submenu.
        learn = learn || item.text == "MidiLearn" || item.id == (30u | 0u << 16);
    }
    EXPECT_TRUE(learn || r.viewMan.submenu({"MidiLearn"}) >= 0);
}

TEST_F(XYPad, ThePuckAndTheSquareStayWithinThePad) {
    kmeta::FlatGraphic puck(&r.viewMan, 12, 8, 0xFFFFFF);
    pad->setGraphic(&puck, AM_View_XY::kPuck);
    bindPad(1);
    r.set("PCore", "X_1", 100);
    r.set("PCore", "Y_1", -100);
    AM_AGG_Context context(140, 90);
    pad->paint(context);
    ASSERT_EQ(puck.draws.size(), 1u);
    // The puck's own size limits its travel: 107 - 12 = 95 across and 57 - 8 = 49 down. At X 100
    // and Y -100 it touches the right and bottom edges from inside.
    EXPECT_FLOAT_EQ(puck.draws[0].rect.x, 10 + 107 - 12);
    EXPECT_FLOAT_EQ(puck.draws[0].rect.y, 20 + 57 - 8);
    r.set("PCore", "X_1", -50);
    r.set("PCore", "Y_1", 50);
    // Old draws are dropped so that draws[0] is the one from the second paint. X -50 is a quarter
    // of the way from the left, Y 50 a quarter from the top.
    puck.draws.clear();
    pad->paint(context);
    EXPECT_FLOAT_EQ(puck.draws[0].rect.x, 10 + 95 * 0.25f);
    EXPECT_FLOAT_EQ(puck.draws[0].rect.y, 20 + 49 * 0.25f);

    // Without the puck: a 6 x 6 square whose left edge at the X maximum is x + 0.5 + w - 7.
    auto* small = r.add(new AM_View_XY(&r.viewMan, {0, 0, 40, 40}));
    small->setColour(r.colour("square", 0xFFFFFFFF), AM_View_XY::kValue);
    small->connectParameterPort(0, r.param("PCore", "X_3"));
    small->connectParameterPort(1, r.param("PCore", "Y_3"));
    r.set("PCore", "X_3", 100);
    r.set("PCore", "Y_3", 100);
    AM_AGG_Context square(40, 40);
    // The black ground makes a pixel value of 0 mean that the square left it alone.
    square.setColourHex(0x000000FF);
    square.fillRect({0, 0, 40, 40});
    small->paint(square);
    // The left edge lies at 0.5 + 40 - 7 = 33.5 and the right at 39.5, so columns 33 and 39 are
    // lit and 32 is not. Column 36 is dark at row 3 because only the outline is drawn; it is lit
    // at the top row 0 and dark again below the square at row 7.
    EXPECT_GT(kmeta::rgbAt(square, 33, 3), 0x808080u);
    EXPECT_GT(kmeta::rgbAt(square, 39, 3), 0x808080u);
    EXPECT_EQ(kmeta::rgbAt(square, 32, 3), 0u);
    EXPECT_EQ(kmeta::rgbAt(square, 36, 3), 0u);
    EXPECT_GT(kmeta::rgbAt(square, 36, 0), 0x808080u);
    EXPECT_EQ(kmeta::rgbAt(square, 36, 7), 0u);
}

TEST_F(XYPad, AnAxisWithoutRangeShowsItsStartAndTakesNoDrag) {
    pad->connectParameterPort(0, r.param("Flt", "Flat"));
    pad->connectParameterPort(1, r.param("Flt", "Width"));
    // The range of "Flat" is 5 to 5. Its position must come out as 0, not as the result of 0 / 0.
    EXPECT_FLOAT_EQ(pad->unitX(), 0);
    const int sets = r.vi.sets;
    // The press is at the top of the pad, so Width goes to its maximum of 100, while the axis
    // without range sends nothing.
    pad->mouseDown(100, 23, 0);
    EXPECT_FLOAT_EQ(r.value("Flt", "Flat"), 5);
    EXPECT_FLOAT_EQ(r.value("Flt", "Width"), 100);
    EXPECT_EQ(r.vi.sets, sets + 1); // Y only
    kmeta::FlatGraphic puck(&r.viewMan, 10, 10, 0xFFFFFF);
    pad->setGraphic(&puck, AM_View_XY::kPuck);
    AM_AGG_Context context(140, 90);
    pad->paint(context);
    EXPECT_FLOAT_EQ(puck.draws[0].rect.x, 10);
    // A pad too small to move in takes no drag.
    auto* tiny = r.add(new AM_View_XY(&r.viewMan, {0, 0, 6, 6}));
    tiny->connectParameterPort(0, r.param("PCore", "X_4"));
    // With sides of 6 the travel would be 6 - 7 = -1, so the press must leave the value at 0.
    tiny->mouseDown(5, 5, 0);
    EXPECT_FLOAT_EQ(r.value("PCore", "X_4"), 0);
}
