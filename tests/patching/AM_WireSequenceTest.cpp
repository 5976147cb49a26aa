/*
 * Checks the text that stores the wire order as a run of "key>key:" entries.
 * AM_appendWireSequenceEntry adds entries until the capacity is reached, and AM_parseWireSequence
 * reads them back, taking only those closed by a colon. The last test puts a similar limit on the
 * colour map's encoding.
 */
#include "patching/AM_WireSequence.h"
#include "patching/AM_WireKeyValueMap.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

TEST(AM_WireSequence, ReadsEntriesAndIgnoresTheUnfinishedTail) {
    const std::vector<std::pair<std::string, AM_WireSequenceEntries>> cases = {
        {"a3Z>0k1:b01>a3Z:", {{"a3Z", "0k1"}, {"b01", "a3Z"}}},
        {"a3Z>0k1:b01>a3Z", {{"a3Z", "0k1"}}},
        {"abc:", {}},
        {"", {}},
    };
    for (const auto& [text, entries] : cases)
        EXPECT_EQ(AM_parseWireSequence(text), entries) << text;
}

TEST(AM_WireSequence, WritesTheOrderOfChainedJacks) {
    std::string text;
    EXPECT_TRUE(AM_appendWireSequenceEntry(text, 2048, "a3Z", "0k1"));
    EXPECT_TRUE(AM_appendWireSequenceEntry(text, 2048, "b01", "a3Z"));
    EXPECT_EQ(text, "a3Z>0k1:b01>a3Z:");
}

TEST(AM_WireSequence, AFullOrderStopsAtItsCapacityWithALogLine) {
    ktest::LogCapture log;
    std::string text;
    int written = 0;
    // The index stays between 10 and 99, which keeps every entry 8 characters long. 255 entries
    // take 2040 characters, and one more would pass 2047.
    for (int i = 0; i < 400; ++i)
        written += AM_appendWireSequenceEntry(text, 2048, "k" + std::to_string(10 + i % 90), "u00") ? 1 : 0;
    EXPECT_LE(text.size(), 2047u);
    EXPECT_EQ(written, 2047 / 8); // every "kNN>u00:" is 8 characters
    EXPECT_EQ(text.back(), ':');
    EXPECT_TRUE(log.contains("wire sequence full"));
}

TEST(AM_WireSequence, LongOrderIsIgnoredAsAWhole) {
    ktest::LogCapture log;
    std::string text;
    // 10000 is a multiple of 8 and still passes the condition, so the text ends at 10008.
    while (text.size() <= 10000)
        text += "a3Z>0k1:";
    EXPECT_TRUE(AM_parseWireSequence(text).empty());
    EXPECT_TRUE(log.contains("AM_View_WireIn::reSequenceWires exceeds max length of 10kB"));
}

TEST(AM_WireSequence, ColourMapTextStaysWithinItsBuffer) {
    ktest::LogCapture log;
    AM_WireKeyValueMap map(128);
    for (int i = 0; i < 128; ++i)
        map.set("k" + std::to_string(1000 + i), "3");
    // Twelve entries take 7 + 11 * 8 = 95 characters; a thirteenth would need 103. Only whole
    // entries are written, so the shortened text still parses.
    const std::string text = map.encode(100);
    EXPECT_LE(text.size(), 100u);
    AM_WireKeyValueMap back(128);
    back.parse(text);
    EXPECT_EQ(back.size(), 12u); // "k1000>3" (7) and eleven ":kNNNN>3" (8 each)
    EXPECT_TRUE(log.contains("wire colour map full"));
    EXPECT_EQ(map.encode(1u << 20), map.encode());
}

} // namespace
