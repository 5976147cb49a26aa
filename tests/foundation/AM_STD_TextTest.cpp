/*
 * Exercises the AM_STD text helpers for escaping, splitting, trimming, searching and removing a
 * file extension. unescape returns a new string while unescapeInPlace rewrites a NUL-terminated
 * buffer, so the same inputs go through both and must agree. Tables hold each input beside its
 * expected result, and a failing row prints its input.
 */
#include "foundation/AM_STD_Text.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using Strings = std::vector<std::string>;

TEST(AM_STD_Text, EscapeAndUnescapeRoundTrip) {
    const std::string original = "tab\there \"quoted\" it's a\\b";
    const std::string escaped = AM_STD::escape(original);
    EXPECT_EQ(escaped, "tab\\there \\\"quoted\\\" it\\'s a\\\\b");
    EXPECT_EQ(AM_STD::unescape(escaped), original);
    // The characters copied from the string come without their NUL, which unescapeInPlace needs to
    // find the end, so it is pushed separately.
    std::vector<char> buffer(escaped.begin(), escaped.end());
    buffer.push_back(0);
    AM_STD::unescapeInPlace(buffer.data());
    EXPECT_STREQ(buffer.data(), original.c_str());
}

TEST(AM_STD_Text, UnescapeRules) {
    const struct {
        const char* escaped;
        const char* text;
    } cases[] = {
        {"a\\r\\nb", "a\r\nb"},                             // one line end from the pair
        {"a\\n\\rb", "a\r\nb"},       {"a\\nb", "a\r\nb"},  // a lone \n is a CR LF too
        {"\\r\\n\\r\\n", "\r\n\r\n"},                       // two pairs, two line ends
        {"\\n\\n", "\r\n\r\n"},       {"\\x\\\\", "\\x\\"}, // an unknown escape keeps its backslash
        {"end\\", "end\\"},                                 // a backslash that ends the text stays
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AM_STD::unescape(c.escaped), c.text) << c.escaped;
        std::vector<char> buffer(c.escaped, c.escaped + std::strlen(c.escaped) + 1);
        AM_STD::unescapeInPlace(buffer.data());
        EXPECT_STREQ(buffer.data(), c.text) << c.escaped;
    }
    // The explicit length 5 puts the NUL inside the view; built from the bare literal, the view
    // would end before it and prove nothing.
    EXPECT_EQ(AM_STD::unescape(std::string_view("ab\0cd", 5)), "ab"); // stops at a NUL
    // Only the a and the backslash are in view; reading on to the t would give a tab.
    EXPECT_EQ(AM_STD::unescape(std::string_view("a\\tb", 2)), "a\\"); // the view ends at the backslash
}

TEST(AM_STD_Text, SplitKeepsEscapedDelimiters) {
    EXPECT_EQ(AM_STD::split("a,b\\,c,,d", ','), (Strings{"a", "b\\,c", "", "d"}));
    // The first backslash escapes the second, which leaves the comma free to split. The parts keep
    // their escapes as written.
    EXPECT_EQ(AM_STD::split("a\\\\,b", ','), (Strings{"a\\\\", "b"})); // an escaped backslash does not escape
    EXPECT_EQ(AM_STD::split("x,", ','), (Strings{"x", ""}));
    EXPECT_EQ(AM_STD::split("", ','), (Strings{""}));
}

TEST(AM_STD_Text, TrimAll) {
    const Strings in = {"  a b\t", "\r\n", "c\n", ""};
    EXPECT_EQ(AM_STD::trimAll(in, false), (Strings{"a b", "", "c", ""}));
    // With true, the entries that are empty after trimming are dropped, here the CR LF and the
    // last one.
    EXPECT_EQ(AM_STD::trimAll(in, true), (Strings{"a b", "c"}));
}

TEST(AM_STD_Text, SearchCaseAndExtensions) {
    EXPECT_EQ(AM_STD::indexOf("lo", "hello"), 3);
    EXPECT_EQ(AM_STD::indexOf("xyz", "hello"), -1);
    EXPECT_EQ(AM_STD::indexOf("", "hello"), 0);
    EXPECT_EQ(AM_STD::toUpper('q'), 'Q');
    EXPECT_EQ(AM_STD::toUpper('5'), '5');
    EXPECT_EQ(AM_STD::toUpper('\xE4'), '\xE4');
    EXPECT_EQ(AM_STD::strlen("four"), 4);

    const struct {
        const char* path;
        const char* list;
        const char* result;
    } cases[] = {
        {"preset.vkp", "txt,vkp", "preset"}, {"preset.VKP", "txt,vkp", "preset.VKP"}, // exact, case-sensitive
        {"presetvkp", "vkp", "presetvkp"},                                            // needs the point
        {"a.b.txt", "vkp,txt", "a.b"},       {"vkp", "vkp", "vkp"},
    };
    for (const auto& c : cases) {
        // removeExtension shortens the text where it stands, so each path is copied into a
        // writable buffer first.
        char buffer[64];
        std::strcpy(buffer, c.path);
        AM_STD::removeExtension(buffer, c.list);
        EXPECT_STREQ(buffer, c.result) << c.path;
    }
}
