// The text of the native fields: a line is drawn whole and readable whatever the field's size (a
// line taller than the field still shows, a longer one scrolls to the caret), and the inline field
// over a control grows to hold its font, about the control's centre and inside the editor.
#include <gtest/gtest.h>

#include "WindowFont.h"
#include "graphics/AM_AGG_Context.h"
#include "platform/x11/AM_X11EditField.h"
#include "platform/x11/AM_X11TextField.h"

#include <X11/keysym.h>

#include <string>

namespace textfieldtest {

// Dark pixels (the field's text and caret) in the columns from x0 to x1 of a context that many rows high.
int inkBetween(const AM_AGG_Context& c, int rows, int x0, int x1) {
    int n = 0;
    for (int y = 0; y < rows; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::uint32_t p = c.getPixels()[y * c.getRowLength() + x];
            n += ((p >> 16) & 0xff) < 0x60 && ((p >> 8) & 0xff) < 0x60 && (p & 0xff) < 0x60;
        }
    return n;
}

TEST(AM_X11TextField, ALineShowsInAFieldLowerThanItsFontAndScrollsToTheCaret) {
    ktest::WindowFont font;
    AM_X11::TextField field(false);
    field.setText("100");
    AM_AGG_Context low(46, 8); // a value box's field, lower than a 15 px line
    field.draw(low, {0, 0, 46, 8}, 15.0f, 0xFFFFFFFFu, true);
    EXPECT_GT(inkBetween(low, 8, 2, 44), 10) << "the digits in the low field";

    field.setText("123456789012345678"); // far wider than the field, caret at the end
    AM_AGG_Context narrow(60, 21);
    field.draw(narrow, {0, 0, 60, 21}, 15.0f, 0xFFFFFFFFu, true);
    EXPECT_GT(inkBetween(narrow, 21, 40, 58), 10) << "the text's end, where the caret is, in view";
    field.handleKey(XK_Home, 0, "");
    AM_AGG_Context start(60, 21);
    field.draw(start, {0, 0, 60, 21}, 15.0f, 0xFFFFFFFFu, true);
    EXPECT_GT(inkBetween(start, 21, 2, 20), 10) << "the beginning with the caret at Home";
}

TEST(AM_X11EditField, TheFieldGrowsToItsFontAboutTheControlAndStaysInsideTheEditor) {
    const float line = AM_X11::TextField::lineHeightFor(15.0f);
    EXPECT_EQ(line, 21.0f);
    const struct {
        int x, y, w, h;
        float font;
        int parentW, parentH;
        AM_X11::EditField::Place place;
    } cases[] = {
        {40, 41, 120, 21, 15.0f, 300, 200, {40, 41, 120, 21}},  // tall and wide enough: as asked
        {100, 100, 46, 8, 15.0f, 300, 200, {93, 94, 60, 21}},   // a value box: grown about its centre
        {100, 100, 28, 25, 15.0f, 300, 200, {84, 100, 60, 25}}, // a knob: wider for its digits
        {280, 195, 28, 8, 15.0f, 300, 200, {240, 179, 60, 21}}, // at the corner: kept inside
        {10, 10, 46, 8, 30.0f, 0, 0, {-27, -6, 120, 41}},       // 200 %, no parent size known
    };
    for (const auto& c : cases) {
        const AM_X11::EditField::Place p =
            AM_X11::EditField::fit(c.x, c.y, c.w, c.h, c.font, c.parentW, c.parentH);
        EXPECT_EQ(p.x, c.place.x) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.place.y) << c.x << "," << c.y;
        EXPECT_EQ(p.width, c.place.width) << c.x << "," << c.y;
        EXPECT_EQ(p.height, c.place.height) << c.x << "," << c.y;
    }
}

} // namespace textfieldtest
