/*
 * Exercises the key-to-value text map through its whole cycle: entries come in by set or parse, go
 * out by encode, and can be removed along chains of references. Entries are joined by ':' and
 * split by '>', and a backslash escapes either sign inside a key or value. Refusals and parse
 * errors show up in the log, so LogCapture is created before the calls it has to observe.
 */
#include "patching/AM_WireKeyValueMap.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs entriesOf(const AM_WireKeyValueMap& map) {
    Pairs out;
    // Pairs are collected in the order keys() gives, so comparisons also check the order of
    // entries.
    for (const auto& k : map.keys())
        out.emplace_back(k, map.get(k));
    return out;
}

struct ParseCase {
    const char* text;
    Pairs expected;
    const char* log; // a fragment the parse must log, or null
};

TEST(AM_WireKeyValueMap, ParsesTextsAsTheCablesWriteThem) {
    const std::vector<ParseCase> cases = {
        {"a>1:b>2", {{"a", "1"}, {"b", "2"}}, nullptr},
        {"x\\:y>p\\>q", {{"x:y", "p>q"}}, nullptr},
        {"a>1:", {{"a", "1"}}, nullptr},
        {":a>1", {{":a", "1"}}, nullptr},
        {"abc", {}, "parser error: can't find '>' in string abc"},
        {"a>:b>2", {{"b", "2"}}, "error: key or value is empty!"},
        {"", {}, nullptr},
    };
    for (const auto& c : cases) {
        ktest::LogCapture log;
        AM_WireKeyValueMap map(128);
        // This entry must be gone afterwards, even for an empty text: parse replaces the contents
        // and doesn't merge.
        map.set("stale", "1");
        map.parse(c.text);
        EXPECT_EQ(entriesOf(map), c.expected) << c.text;
        if (c.log) {
            EXPECT_TRUE(log.contains(c.log)) << c.text << ": " << log.joined();
        }
    }
}

TEST(AM_WireKeyValueMap, EncodingRoundTripsEscapedKeysAndValues) {
    const std::vector<std::pair<Pairs, std::string>> cases = {
        {{{"a", "1"}, {"b", "2"}}, "a>1:b>2"},
        {{{"x:y", "p>q"}}, "x\\:y>p\\>q"},
        {{{"0k1", "3"}, {"a3Z", "0"}}, "0k1>3:a3Z>0"},
        {{}, ""},
    };
    for (const auto& [pairs, text] : cases) {
        AM_WireKeyValueMap map(128);
        for (const auto& [k, v] : pairs)
            map.set(k, v);
        EXPECT_EQ(map.encode(), text);
        AM_WireKeyValueMap back(128);
        back.parse(text);
        EXPECT_EQ(entriesOf(back), pairs) << text;
    }
}

TEST(AM_WireKeyValueMap, FullMapRefusesNewKeysButChangesPresentOnes) {
    ktest::LogCapture log;
    AM_WireKeyValueMap map(128);
    for (int i = 0; i < 128; ++i)
        ASSERT_TRUE(map.set("k" + std::to_string(i), "0"));
    EXPECT_FALSE(map.set("new", "1"));
    EXPECT_TRUE(log.contains("can't add new entry. max size of 128 entries reached."));
    EXPECT_EQ(map.count("new"), 0u);
    EXPECT_TRUE(map.set("k5", "4"));
    EXPECT_EQ(map.get("k5"), "4");
    EXPECT_EQ(map.size(), 128u);
}

TEST(AM_WireKeyValueMap, RemovingChainsLeavesOnlyUnrelatedEntries) {
    AM_WireKeyValueMap map(500);
    // The value names the key an entry hangs on. Removing A's chains drops B (value A), then C
    // (value B), then E (value C); D points to X and stays.
    map.parse("B>A:C>B:D>X:E>C");
    map.removeChainsOf("A");
    EXPECT_EQ(entriesOf(map), (Pairs{{"D", "X"}}));
    // A cycle ends instead of recursing forever.
    map.parse("p>q:q>p");
    map.removeChainsOf("p");
    // Zero also shows that the second parse dropped the D entry left from above.
    EXPECT_EQ(map.size(), 0u);
}

// The result is an index into the raw text, with backslashes counted: in a\:b:c the escaped colon
// sits at 2 and the real separator at 4. No match gives -1.
TEST(AM_WireKeyValueMap, SeparatorSkipsPositionZeroAndEscapes) {
    const std::vector<std::pair<const char*, int>> cases = {
        {":a:b", 2}, {"a\\:b:c", 4}, {"abc", -1}, {":", -1}};
    for (const auto& [text, at] : cases)
        EXPECT_EQ(AM_WireKeyValueMap::findSeparator(text, ':'), at) << text;
}

} // namespace
