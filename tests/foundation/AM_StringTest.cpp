/*
 * Covers how AM_String takes UTF-8, holds it as UTF-16 and gives it back. A string may hold no
 * text at all, and text() is then null; append still works from that state. Lengths count UTF-16
 * units, while the debug text is cut by UTF-8 bytes.
 */
#include "foundation/AM_String.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <string>

TEST(AM_String, HoldsTheTextAsUtf16) {
    AM_String s("Grüße 🎹");
    ASSERT_NE(s.text(), nullptr);
    EXPECT_EQ(std::u16string(s.text()), u"Grüße 🎹");
    EXPECT_EQ(s.length(), 8u); // five letters and a blank, the emoji a surrogate pair
    EXPECT_EQ(s.ansiText(), "Grüße 🎹");

    s.set(nullptr);
    EXPECT_EQ(s.text(), nullptr);
}

TEST(AM_String, AppendsToNoTextOrToText) {
    AM_String s;
    s.append(u"ab", 2);
    // The length limits what is taken: two of the three units, so the e is left out.
    s.append(u"cde", 2);
    EXPECT_EQ(std::u16string(s.text()), u"abcd");

    AM_String copy = s;
    copy.append(u"!", 1);
    EXPECT_EQ(std::u16string(s.text()), u"abcd");
    EXPECT_EQ(std::u16string(copy.text()), u"abcd!");
}

TEST(AM_String, AppendFromNullFailsItsAssertion) {
    ktest::LogCapture log;
    AM_String s("x");
    try {
        s.append(nullptr, 3);
        FAIL() << "no throw";
    } catch (const char* text) {
        EXPECT_NE(std::string(text).find(": \"parameter error\""), std::string::npos);
    }
}

TEST(AM_String, DebugTextShowsTheFirst32Bytes) {
    AM_String s(std::string(40, 'z').c_str());
    // The prefix does not count towards the 32 bytes.
    EXPECT_EQ(std::string(s.debugText()), "AM_String:" + std::string(32, 'z'));
    std::string straddling(31, 'y');
    straddling += "ä"; // 'ä' would straddle byte 32
    AM_String cut(straddling.c_str());
    EXPECT_EQ(std::string(cut.debugText()), "AM_String:" + std::string(31, 'y'));
    AM_String none;
    EXPECT_STREQ(none.debugText(), "AM_String:");
}

TEST(AM_String, PrintsNothingForEmptyOrOverlongText) {
    AM_String empty("");
    EXPECT_EQ(empty.ansiText(), "");
    AM_String longest(std::string(10000, 'a').c_str());
    EXPECT_EQ(longest.ansiText().size(), 10000u);
    // One character over the limit gives no text at all, not a text cut to 10000.
    AM_String tooLong(std::string(10001, 'a').c_str());
    EXPECT_EQ(tooLong.ansiText(), "");
}
