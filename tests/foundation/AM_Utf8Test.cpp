/*
 * Tests decoding and encoding UTF-8, converting single-byte code pages to it, and truncating it.
 * Bad input is treated in two ways: decodeUTF8 still returns a code point and a length, and logs
 * what it objects to, while appendUTF8 and the truncating functions throw exceptions of the utf8
 * library.
 */
#include "foundation/AM_Utf8.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <string>
#include <utf8.h>

TEST(AM_Utf8, DecodesValidAndInvalidInput) {
    ktest::LogCapture log;
    // Bad input still yields a computed value: C3 followed by '(' (0x28) gives (3 << 6) | 0x28 =
    // 0xE8.
    const struct {
        const char* text;
        char32_t cp;
        int length;
        const char* logged;
    } cases[] = {
        {"A", U'A', 1, ""},
        {"\xC3\xA4", U'ä', 2, ""},
        {"\xE2\x82\xAC", U'€', 3, ""},
        {"\xF0\x9F\x8E\xB9", U'🎹', 4, ""},
        {"\x80x", 0x80, 1, "not a UTF-8 character\n"},
        {"\xC3(", (0x03u << 6) | ('(' & 0x3F), 2,
         "not a UTF-8 string\n"},                                  // a bad follower is used all the same
        {"\xE2\x82", 0x82 | (0x2u << 6), 2, ""},                   // the NUL is never consumed
        {"\xED\xA0\x80", 0xD800, 3, "not a UTF-8 string\n"},       // surrogate
        {"\xF7\xBF\xBF\xBF", 0x1FFFFF, 4, "not a UTF-8 string\n"}, // above U+10FFFF
        {"\xFF", 0xFFFD, 1, "not a UTF-8 character\n"},
    };
    for (const auto& c : cases) {
        // One capture serves all cases, so the text of the case before must go.
        log.clear();
        int length = 0;
        EXPECT_EQ(AM_STD::decodeUTF8(c.text, &length), c.cp) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
        EXPECT_EQ(log.joined(), c.logged) << c.text;
    }
}

TEST(AM_Utf8, AppendsAndRejectsInvalidCodePoints) {
    std::string out;
    AM_STD::appendUTF8(U'A', out);
    AM_STD::appendUTF8(U'ä', out);
    AM_STD::appendUTF8(U'€', out);
    AM_STD::appendUTF8(0x1F3B9, out);
    EXPECT_EQ(out, "Aä€\xF0\x9F\x8E\xB9");
    EXPECT_THROW(AM_STD::appendUTF8(0xD800, out), utf8::invalid_code_point);
    EXPECT_THROW(AM_STD::appendUTF8(0x110000, out), utf8::invalid_code_point);
}

TEST(AM_Utf8, SingleByteCodePages) {
    const struct {
        // Some literals are split after a byte because \x takes in all hex digits that follow:
        // \x81b would be read as one escape.
        const char* bytes;
        int codePage;
        const char* utf8;
    } cases[] = {
        {"\x80", AM_STD::kCodePageWindows1252, "€"},
        {"\x80", AM_STD::kCodePageMacRoman, "Ä"},
        {"Caf\xE9", AM_STD::kCodePageWindows1252, "Café"},
        {"Caf\x8E", AM_STD::kCodePageMacRoman, "Café"},
        {"\xDB\xF0", AM_STD::kCodePageMacRoman, "€\xEF\xA3\xBF"},
        {"\x93q\x94", AM_STD::kCodePageWindows1252, "“q”"},
        // Unassigned bytes become blanks, so the text after them survives.
        {"a\x81"
         "b\x8D"
         "c\x8F"
         "d\x90"
         "e\x9D"
         "f",
         AM_STD::kCodePageWindows1252, "a b c d e f"},
        {"\xE9\x80", 0, "\xE9\x80"}, // other code pages copy the bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(AM_STD::toUTF8(c.bytes, c.codePage), c.utf8) << c.bytes;
}

TEST(AM_Utf8, TruncationNeverCutsInsideAGraphemeCluster) {
    const std::string ascii29(29, 'a');
    // The e alone would fill byte 30, but its accent needs bytes 31 and 32; the cluster is dropped
    // whole, leaving 29.
    EXPECT_EQ(AM_STD::truncateUTF8Short(ascii29 + "e\xCC\x81"), ascii29);
    EXPECT_EQ(AM_STD::truncateUTF8Short(std::string(30, 'b')), std::string(30, 'b'));
    EXPECT_EQ(AM_STD::truncateUTF8Short(std::string(31, 'b')), std::string(30, 'b'));
    EXPECT_EQ(AM_STD::truncateUTF8Short("short"), "short");
    // 28 bytes, then a flag (two regional indicators, 8 bytes): the flag is kept whole or not at all.
    std::string flag(28, 'c');
    flag += "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";
    EXPECT_EQ(AM_STD::truncateUTF8Short(flag), std::string(28, 'c'));

    // NFD first: "é" (2 bytes) becomes e + combining acute (3 bytes); the result is shorter than the limit.
    EXPECT_EQ(AM_STD::truncateUTF8("\xC3\xA9t\xC3\xA9", 5), "e\xCC\x81t");
    // The limit itself is not reached: at most limit - 1 bytes come back. 8 therefore holds all 3
    // + 1 + 3 = 7 decomposed bytes, and 3 cuts abc to ab.
    EXPECT_EQ(AM_STD::truncateUTF8("\xC3\xA9t\xC3\xA9", 8), "e\xCC\x81te\xCC\x81");
    EXPECT_EQ(AM_STD::truncateUTF8("abc", 3), "ab");
    EXPECT_EQ(AM_STD::truncateUTF8("abc", 0), "");

    EXPECT_THROW(AM_STD::truncateUTF8Short("ab\xFF"), utf8::invalid_utf8);
    // C3 announces a second byte that is not there, hence another exception than for FF, which is
    // never valid in UTF-8.
    EXPECT_THROW(AM_STD::truncateUTF8("ab\xC3", 10), utf8::not_enough_room);
}
