/*
 * Checks conversion between UTF-8 and UTF-16 for well-formed and broken input. Two ways of
 * decoding UTF-8 are held apart: one puts U+FFFD where the input is invalid, the other leaves the
 * invalid bytes out.
 */
#include "sdk/win32/TextConversion.h"

#include <gtest/gtest.h>

TEST(Win32TextConversion, RoundTripsAllPlanes) {
    const std::string utf8 = "aä€\xF0\x9F\x8E\xB9";
    const std::u16string wide = u"aä€\U0001F3B9";
    EXPECT_EQ(win32::multiByteToWide(utf8), wide);
    EXPECT_EQ(win32::wideToMultiByte(wide), utf8);
}

TEST(Win32TextConversion, InvalidInputBecomesReplacementCharacters) {
    // The literal is split because a hex escape takes in every hex digit that follows, and b is
    // one.
    EXPECT_EQ(win32::multiByteToWide("a\xFF"
                                     "b"),
              u"a\uFFFDb");
    EXPECT_EQ(win32::multiByteToWide("a\xC3"), u"a\uFFFD");         // truncated at the end
    EXPECT_EQ(win32::multiByteToWide("\xC0\xAF"), u"\uFFFD\uFFFD"); // overlong form
    // The three bytes here give a single U+FFFD, while the two bytes of the overlong form give one
    // each.
    EXPECT_EQ(win32::multiByteToWide("\xED\xA0\x80x"), u"\uFFFDx"); // encoded surrogate
    EXPECT_EQ(win32::wideToMultiByte(std::u16string(1, u'\xD800') + u"x"), "\xEF\xBF\xBDx"); // lone surrogate
}

TEST(Win32TextConversion, DialogConversionDropsInvalidSequences) {
    struct Case {
        std::string utf8;
        std::u16string wide;
    };
    const Case cases[] = {
        {"a\xFF"
         "b",
         u"ab"},
        {"a\xC3", u"a"},                     // truncated at the end
        {"\xC0\xAFx", u"x"},                 // overlong form
        {"\xED\xA0\x80x", u"x"},             // encoded surrogate
        {"\xF0\x9F\x8E\xB9", u"\U0001F3B9"}, // above U+FFFF: a surrogate pair
        {"", u""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(win32::utf8ToWideSkippingInvalid(c.utf8), c.wide) << c.utf8;
}
