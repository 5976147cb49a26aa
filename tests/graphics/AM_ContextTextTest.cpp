// Text fitting and wrapping against a context that measures every character at a fixed width and
// records what it is asked to draw.
#include "graphics/AM_Context.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace contexttexttest {

// Gives the context a font whose widths can be worked out by hand: a string measures its character
// count times characterWidth, and drawText stores the text and rectangle where a real context
// would paint. The fitting and wrapping under test still run in AM_Context.
class RecordingContext : public AM_Context {
public:
    explicit RecordingContext(float characterWidth) : characterWidth(characterWidth) {}
    float getTextWidth(const char* text) override {
        int n = 0;
        // UTF-8 continuation bytes have the form 10xxxxxx, so masking with 0xC0 leaves 0x80 and
        // they are not counted: the two bytes of ä add 1.
        for (const char* p = text; *p; ++p)
            n += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
        return static_cast<float>(n) * characterWidth;
    }
    void drawText(const char* text, const AM_Rect& rect, int /*alignment*/, bool /*vCentre*/) override {
        drawn.emplace_back(text);
        rects.push_back(rect);
    }
    float characterWidth;
    std::vector<std::string> drawn;
    std::vector<AM_Rect> rects;
};

TEST(AM_ContextText, FitTextMiddleKeepsBothEndsAroundDots) {
    RecordingContext c(5.4f); // 20 characters measure 108 pixels
    const char* text = "abcdefghijklmnopqrst";
    // 50 / 5.4 is 9.26 and p is 10: 10 / 2 = 5 characters in front, three dots, 5 - 3 = 2 at the
    // end. The 54 pixels exceed 50 but stay within the margin of 8.
    EXPECT_STREQ(c.fitTextMiddle(text, 50), "abcde...st");
    EXPECT_STREQ(c.fitTextMiddle(text, 30), "abcdef");
    EXPECT_STREQ(c.fitTextMiddle(text, 0), "");
    EXPECT_STREQ(c.fitTextMiddle(text, 100), text) << "fits within the 8 pixel margin";
    EXPECT_STREQ(c.fitTextMiddle(text, 45), "abcd...st") << "p = 9: one more at the end than 9 / 2 - 3";
}

TEST(AM_ContextText, FitTextMiddleCountsCharactersNotBytes) {
    RecordingContext c(5.4f);
    const std::string text = "äöüäöüäöüäöüäöüäöüäö"; // 20 characters, 40 bytes
    EXPECT_EQ(std::string(c.fitTextMiddle(text.c_str(), 50)), "äöüäö...äö");
    EXPECT_EQ(std::string(c.fitTextMiddle(text.c_str(), 30)), "äöüäöü");
    const std::string longText(200, 'x');
    RecordingContext wide(0.5f);
    // 400 characters of 0.5 pixels measure 200 and would fit in 1000, yet the result stops at 255
    // bytes.
    EXPECT_EQ(std::string(wide.fitTextMiddle((longText + longText).c_str(), 1000)).size(), 255u);
}

TEST(AM_ContextText, FitTextLeftDropsFromTheFront) {
    RecordingContext c(5.0f);
    EXPECT_EQ(c.fitTextLeft("abcdefghij", 50), "abcdefghij");
    const std::string fitted = c.fitTextLeft("abcdefghij", 30);
    // Seven characters measure 35 pixels, inside 30 + 8; an eighth would make 40.
    EXPECT_EQ(fitted, "...ghij");
    EXPECT_LE(c.getTextWidth(fitted.c_str()), 30 + 8);
    EXPECT_EQ(c.fitTextLeft("abc", -100), "...");
}

TEST(AM_ContextText, WrappedTextBreaksAtLineEndsAndBlanks) {
    for (const char* text : {"a\r\nb", "a\n\rb", "a\nb"}) {
        RecordingContext c(5.0f);
        c.resize(100, 100);
        EXPECT_FLOAT_EQ(c.drawTextWrapped(text, {0, 0, 100, 100}, 0, 10), 20.0f);
        EXPECT_EQ(c.drawn, (std::vector<std::string>{"a", "b"}));
        EXPECT_FLOAT_EQ(c.rects[1].y, 10);
    }
    RecordingContext c(5.0f);
    c.resize(100, 100);
    // "one two" takes 35 of the 40 pixels and "three four" would take 50, so the line breaks at
    // the blank, which is dropped.
    c.drawTextWrapped("one two three four", {0, 0, 40, 100}, 0, 10); // 8 characters a line
    EXPECT_EQ(c.drawn, (std::vector<std::string>{"one two", "three", "four"}));
    c.drawn.clear();
    c.drawTextWrapped("abcdefghijkl mn", {0, 0, 40, 100}, 0, 10);
    EXPECT_EQ(c.drawn, (std::vector<std::string>{"abcdefghijkl", " mn"}))
        << "a long word is cut at its blank, which starts the next line";
}

TEST(AM_ContextText, ALowRectangleDrawsNothingAndTheClipIsRestored) {
    RecordingContext c(5.0f);
    c.resize(100, 100);
    c.setClipRect({1, 2, 50, 60});
    // The rectangle is lower than one line of 10, so nothing is painted, but the returned height
    // still counts that line.
    EXPECT_FLOAT_EQ(c.drawTextWrapped("a b", {0, 0, 100, 4}, 0, 10), 10.0f);
    EXPECT_TRUE(c.drawn.empty());
    EXPECT_EQ(c.getClipRect().width, 50);
    EXPECT_EQ(c.getClipDepth(), 0);
}

TEST(AM_ContextText, WrappingStopsAfterTwoThousandLines) {
    ktest::LogCapture log;
    RecordingContext c(5.0f);
    c.resize(10, 10);
    std::string text;
    for (int i = 0; i < 2100; ++i)
        text += "x\n";
    // The rectangle is far taller than 2100 lines of 10, so its height is not what ends the
    // wrapping.
    c.drawTextWrapped(text.c_str(), {0, 0, 100, 1.0e6f}, 0, 10);
    EXPECT_EQ(c.drawn.size(), 2000u);
    EXPECT_TRUE(log.contains("lots of iterations..."));
}

TEST(AM_ContextText, DirectTextOnlyWithoutAPixelBuffer) {
    RecordingContext c(5.0f);
    c.drawTextDirect("x", {0, 0, 10, 10}, 0);
    EXPECT_EQ(c.drawn.size(), 1u);
    c.resize(4, 4);
    c.drawTextDirect("y", {0, 0, 10, 10}, 0);
    EXPECT_EQ(c.drawn.size(), 1u);
    // Four characters are 20 pixels; at scale 2 that is 10 units.
    c.setScale(2.0f);
    EXPECT_FLOAT_EQ(c.getTextWidthInUnits("abcd"), 10.0f);
}

} // namespace contexttexttest
