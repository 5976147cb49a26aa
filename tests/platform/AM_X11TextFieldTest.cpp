// The text of the native fields: a line is drawn whole and readable whatever the field's size (a
// line taller than the field still shows, a longer one scrolls to the caret), and the inline field
// over a control grows to hold its font, about the control's centre and inside the editor, and is
// placed where it hides none of the control's neighbours.
#include <gtest/gtest.h>

#include "WindowFont.h"
#include "graphics/AM_AGG_Context.h"
#include "platform/x11/AM_X11EditField.h"
#include "platform/x11/AM_X11TextField.h"

#include <X11/keysym.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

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

// Dark pixels in the rows from y0 to y1 across the whole context.
int inkInRows(const AM_AGG_Context& c, int y0, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < c.getRowLength(); ++x) {
            const std::uint32_t p = c.getPixels()[y * c.getRowLength() + x];
            n += ((p >> 16) & 0xff) < 0x60 && ((p >> 8) & 0xff) < 0x60 && (p & 0xff) < 0x60;
        }
    return n;
}

// The Save dialog's description: a long line wraps into rows no wider than the field, at blanks
// (inside a word only where the word alone is too wide), and the rows hold the whole text.
TEST(AM_X11TextField, AMultiLineFieldWrapsLongLinesIntoRowsThatHoldTheWholeText) {
    ktest::WindowFont font;
    constexpr float kRoom = 410.0f; // 416 px wide, less frame and margins
    const struct {
        const char* title;
        std::string text;
        std::size_t minRows;
    } cases[] = {
        {"words",
         "A warm evolving pad with a slow filter sweep, a soft attack and a long release that "
         "rings on for seconds; best played in chords low on the keyboard with the mod wheel up.",
         2},
        {"one long word", std::string(120, 'x'), 2},
        {"short lines", "One\r\nTwo", 2},
        {"a line that fits", "Short", 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.title);
        AM_X11::TextField field(true);
        field.setText(k.text);
        AM_AGG_Context c(416, 90);
        c.setFontSize(13.0f);
        const auto rows = field.rows(c, kRoom);
        EXPECT_GE(rows.size(), k.minRows);
        std::string joined;
        std::size_t at = 0;
        for (const auto& [from, to] : rows) {
            EXPECT_LE(c.getTextWidth(k.text.substr(from, to - from).c_str()), kRoom)
                << k.text.substr(from, to - from);
            EXPECT_GE(from, at) << "rows in order";
            joined += k.text.substr(at, to - at);
            at = to;
        }
        EXPECT_EQ(joined, k.text) << "nothing left out";
    }
}

TEST(AM_X11TextField, AWrappedDescriptionShowsOnItsRowsAndScrollsDownToTheCaret) {
    ktest::WindowFont font;
    std::string text;
    for (int i = 0; i < 12; ++i)
        text += "another phrase of the description ";
    AM_X11::TextField field(true);
    field.setText(text); // caret at the end
    AM_AGG_Context c(416, 90);
    field.draw(c, {0, 0, 416, 90}, 13.0f, 0xFFFFFFFFu, true);
    const int line = static_cast<int>(AM_X11::TextField::lineHeightFor(13.0f));
    for (int row = 0; row < 4; ++row)
        EXPECT_GT(inkInRows(c, 3 + row * line, 3 + (row + 1) * line), 30) << "row " << row << " drawn";
    // Unfocused, with the caret at the end: the last rows the field holds, as a field holding only them draws
    // them.
    AM_AGG_Context last(416, 90);
    field.draw(last, {0, 0, 416, 90}, 13.0f, 0xFFFFFFFFu, false);
    const auto rows = field.rows(c, 410.0f);
    const std::size_t shown = static_cast<std::size_t>((90 - 4) / line);
    ASSERT_GT(rows.size(), shown) << "more rows than the field shows";
    AM_X11::TextField tail(true);
    tail.setText(text.substr(rows[rows.size() - shown].first));
    AM_AGG_Context alone(416, 90);
    tail.draw(alone, {0, 0, 416, 90}, 13.0f, 0xFFFFFFFFu, false);
    EXPECT_EQ(std::memcmp(last.getPixels(), alone.getPixels(), sizeof(std::uint32_t) * 416 * 90), 0)
        << "scrolled down to the caret's row";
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

// Placed over a control, the field covers it and hides none of its neighbours: centred where
// there is room, moved aside (never off the control) where a neighbour would be hidden, kept inside
// its area, and nowhere when the room is too small.
TEST(AM_X11EditField, AFieldOverAControlStaysInItsAreaAndHidesNoNeighbour) {
    using Place = AM_X11::EditField::Place;
    const Place box{100, 100, 46, 8}, area{0, 0, 300, 200};
    const Place knobAbove{109, 72, 28, 28}, captionBelow{100, 109, 46, 11};
    // An envelope's value box in a row of boxes that touch.
    const Place narrow{100, 100, 28, 9}, left{72, 99, 28, 12}, right{128, 99, 28, 12};
    const struct {
        const char* what;
        Place control;
        int width, height;
        Place area;
        std::vector<Place> others;
        std::optional<Place> place;
    } cases[] = {
        {"room all round: centred", box, 46, 13, area, {}, Place{100, 97, 46, 13}},
        {"a knob just above: grows down", box, 46, 13, area, {knobAbove}, Place{100, 100, 46, 13}},
        {"a caption just below: grows up", box, 46, 13, area, {captionBelow}, Place{100, 96, 46, 13}},
        {"both: no room", box, 46, 13, area, {knobAbove, captionBelow}, std::nullopt},
        {"a neighbour on the left: grows right", narrow, 32, 11, area, {left}, Place{100, 99, 32, 11}},
        {"neighbours on both sides: no room to grow", narrow, 32, 11, area, {left, right}, std::nullopt},
        {"as wide as the control between them", narrow, 28, 11, area, {left, right}, Place{100, 99, 28, 11}},
        {"at the area's edge: kept inside", {270, 194, 28, 6}, 40, 13, area, {}, Place{260, 187, 40, 13}},
        {"an area lower than the field: nowhere", box, 46, 13, {0, 95, 300, 12}, {}, std::nullopt},
        {"smaller than the control: the control's size", box, 20, 4, area, {}, Place{100, 100, 46, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Place> p =
            AM_X11::EditField::place(c.control, c.width, c.height, c.area, c.others);
        ASSERT_EQ(p.has_value(), c.place.has_value());
        if (!p) continue;
        EXPECT_EQ(p->x, c.place->x);
        EXPECT_EQ(p->y, c.place->y);
        EXPECT_EQ(p->width, c.place->width);
        EXPECT_EQ(p->height, c.place->height);
    }
}

} // namespace textfieldtest
