/*
 * Checks the codec that turns a binary block into printable text and back. A text runs from '?'
 * over reference words and reference bytes to '!', then come the items, '=' and a decimal sum of
 * the character codes. The tests pin exact encodings, send random blocks through both directions,
 * and feed the decoder damaged, oversized or malformed texts. The decoder returns false on failure
 * and reports on stdout, so several tests capture that stream and search it for the message.
 */
#include "presetfile/AM_DataCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

std::string encode(const std::vector<std::uint8_t>& data) {
    std::string out(AM_encodedBinaryChunkBound(data.size()), '\xCC');
    const int n = AM_encodeBinaryChunk(out.data(), data.data(), static_cast<int>(data.size()));
    EXPECT_GT(n, 0);
    EXPECT_LE(static_cast<std::size_t>(n), out.size());
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::vector<std::uint8_t> bytesOf(std::string_view s) {
    return {s.begin(), s.end()};
}

std::string withoutLineFeeds(std::string s) {
    std::erase(s, '\n');
    return s;
}

// The item letters of an encoded text: what lies between its '!' and the '=' after it.
std::string itemsOf(const std::string& encoded) {
    // Without a '!' both iterators are the end and the result is empty; without a '=' the items
    // run to the end of the text.
    const auto bang = std::find(encoded.begin(), encoded.end(), '!');
    return std::string(bang == encoded.end() ? bang : bang + 1, std::find(bang, encoded.end(), '='));
}

// High half first, with 'a' for 0 up to 'p' for 15: 0x61 becomes "gb".
std::string letters(std::uint8_t b) {
    return {static_cast<char>('a' + (b >> 4)), static_cast<char>('a' + (b & 15))};
}

// Header with ten empty word slots and the given reference bytes.
std::string header(const std::vector<std::uint8_t>& refs) {
    std::string h = "?";
    for (int i = 0; i < 10; ++i)
        h += "aaaaaaaa:";
    // Colons stand between the reference bytes but after each word slot, so an empty list puts '!'
    // right behind the tenth slot's colon.
    for (std::size_t i = 0; i < refs.size(); ++i)
        h += (i ? ":" : "") + letters(refs[i]);
    return h + "!";
}

std::string captureStdout(const std::function<void()>& f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(AM_DataCodec, GoldenVectors) {
    // The reference table has 26 places. Bytes that occur come first; the places left over go to
    // bytes with no occurrence in rising order, here 0 to 22.
    std::vector<std::uint8_t> abcRefs = {'a', 'b', 'c'};
    for (int v = 0; v < 23; ++v)
        abcRefs.push_back(static_cast<std::uint8_t>(v));
    std::vector<std::uint8_t> emptyRefs;
    for (int v = 0; v < 26; ++v)
        emptyRefs.push_back(static_cast<std::uint8_t>(v));

    const std::string abc = withoutLineFeeds(encode(bytesOf("abc")));
    // The sum counts the character codes before the '=': 63 for '?', 8340 for the ten empty slots,
    // 6666 for the 26 reference bytes with their colons, 33 for '!' and 198 for "ABC" make 15300.
    EXPECT_EQ(abc, header(abcRefs) + "ABC=15300");

    const std::string empty = withoutLineFeeds(encode({}));
    EXPECT_EQ(empty.substr(0, empty.find('=')), header(emptyRefs));

    // 300 zero bytes are 75 four-byte words: the item q once plus 74 further repeats.
    const std::string zeros = withoutLineFeeds(encode(std::vector<std::uint8_t>(300, 0)));
    const std::string items = zeros.substr(zeros.find('!') + 1);
    EXPECT_EQ(items.substr(0, items.find('=')), "q74");
}

TEST(AM_DataCodec, ItemsForRunsLiteralsAndUnalignedBlocks) {
    // Not a multiple of 4: no word items; a run is one item plus its further repeats.
    std::vector<std::uint8_t> data = {'x', 'x', 'x', 'x', 'x', 'y', 0};
    // The aligned word xxxx takes four of the five x out of the byte counts, which leaves x, y and
    // 0 at one each. Ties sort by value, so A is 0, B is x and C is y; five x become B with 4
    // further repeats.
    EXPECT_EQ(itemsOf(withoutLineFeeds(encode(data))), "B4CA"); // 0 sorts before x and y at equal counts

    // 27 distinct values: the six aligned words still take their bytes' counts (the header declares
    // them even though no word item may be used), so only the last three get letters.
    std::vector<std::uint8_t> many;
    // Words 100-103 up to 120-123 use up their bytes' counts; 124, 125 and 126 keep one each and
    // take A, B and C, while the others are spelled out as two letters.
    for (int v = 0; v < 27; ++v)
        many.push_back(static_cast<std::uint8_t>(100 + v));
    const std::string items = itemsOf(withoutLineFeeds(encode(many)));
    std::string literals;
    for (int v = 100; v < 124; ++v)
        literals += letters(static_cast<std::uint8_t>(v));
    EXPECT_EQ(items, literals + "ABC");
}

TEST(AM_DataCodec, LinesHoldAtMost64Characters) {
    std::mt19937 rng(7);
    std::vector<std::uint8_t> data(3000);
    for (auto& b : data)
        b = static_cast<std::uint8_t>(rng());
    const std::string e = encode(data);
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < e.size(); ++i) {
        if (e[i] == '\n') {
            EXPECT_EQ(i - lineStart, 64u);
            lineStart = i + 1;
        }
    }
    EXPECT_LE(e.size() - lineStart, 64u);
}

TEST(AM_DataCodec, RandomBlocksRoundTrip) {
    std::mt19937 rng(12345);
    for (int round = 0; round < 200; ++round) {
        // Sizes run from 0 to 1999 and the alphabet from 1 to 256 values. The fixed seed repeats
        // the same rounds, so a reported round number can be replayed.
        const std::size_t size = rng() % 2000;
        std::vector<std::uint8_t> data(size);
        const int alphabet = 1 + static_cast<int>(rng() % 256);
        for (auto& b : data)
            b = static_cast<std::uint8_t>(rng() % static_cast<unsigned>(alphabet));
        // Runs and repeated words, so every item kind turns up.
        if (size > 64 && rng() % 2) {
            // Copies the first word over bytes 8 to 39, eight aligned repeats, before bytes 40 to
            // 59 become zero; size > 64 keeps both ranges inside the block.
            for (std::size_t i = 8; i < 40; ++i)
                data[i] = data[i % 4];
            std::fill(data.begin() + 40, data.begin() + 60, std::uint8_t{0});
        }
        const std::string e = encode(data);
        std::vector<std::uint8_t> back(size + 8, 0xEE);
        std::size_t produced = 0;
        ASSERT_TRUE(AM_decodeBinaryChunk(back.data(), e, size, &produced)) << "round " << round;
        EXPECT_EQ(produced, size);
        back.resize(size);
        EXPECT_EQ(back, data) << "round " << round;
    }
}

TEST(AM_DataCodec, LineFeedsInsideItemsDecodeTheSame) {
    std::vector<std::uint8_t> data = bytesOf("hello hello hello ~~~~~~~~~~~~~~~~~~~~~~~~~~~~~ world");
    data.push_back(0xFF);
    std::string e = withoutLineFeeds(encode(data));
    // A line feed and blanks after every character, also inside numbers and two-letter bytes.
    std::string spread;
    // The sum leaves out characters up to the blank, so the added ones change neither it nor the
    // items, even between the digits after '='.
    for (char c : e) {
        spread += c;
        spread += "\n \r\t";
    }
    std::vector<std::uint8_t> back(data.size());
    ASSERT_TRUE(AM_decodeBinaryChunk(back.data(), spread, back.size()));
    EXPECT_EQ(back, data);
}

TEST(AM_DataCodec, AnyChangedCharacterGivesChecksumMismatch) {
    const std::vector<std::uint8_t> data = bytesOf("some text parameter\0and more");
    const std::string e = encode(data);
    std::vector<std::uint8_t> back(data.size());
    const std::size_t eq = e.find('=');
    for (std::size_t i = 1; i < eq; i += 7) {
        if (e[i] == '\n') continue;
        std::string damaged = e;
        // The new character differs from the old one, so the sum of codes moves and the number
        // after '=' no longer fits.
        damaged[i] = damaged[i] == 'a' ? 'b' : 'a';
        bool ok = true;
        const std::string out =
            captureStdout([&] { ok = AM_decodeBinaryChunk(back.data(), damaged, back.size()); });
        EXPECT_FALSE(ok) << "at " << i;
        EXPECT_NE(out.find("Checksum mismatch: "), std::string::npos) << out;
    }
    // The number itself damaged, or longer than ours.
    const std::string longer = e + "7";
    bool ok = true;
    const std::string out =
        captureStdout([&] { ok = AM_decodeBinaryChunk(back.data(), longer, back.size()); });
    EXPECT_FALSE(ok);
}

TEST(AM_DataCodec, OversizeExpansionFailsWithoutWritingPastTheLimit) {
    const std::vector<std::uint8_t> data(1000, 0x42);
    const std::string e = encode(data);
    // The 16 bytes behind the limit of 100 hold 0xEE as a guard; a write past the limit would
    // change them.
    std::vector<std::uint8_t> back(100 + 16, 0xEE);
    bool ok = true;
    const std::string out = captureStdout([&] { ok = AM_decodeBinaryChunk(back.data(), e, 100); });
    EXPECT_FALSE(ok);
    EXPECT_NE(out.find("BUG! - bytesExpanded > maxBytes"), std::string::npos);
    for (std::size_t i = 100; i < back.size(); ++i)
        ASSERT_EQ(back[i], 0xEE) << i;

    // A huge repeat count written by hand is refused the same way.
    std::string h = header({});
    // The count does not fit in 32 bits; narrowed before the limit check, it could look small
    // enough to pass.
    std::string text = h + "A999999999999999";
    long sum = 0;
    for (char c : text)
        sum += static_cast<unsigned char>(c);
    text += "=" + std::to_string(sum);
    EXPECT_FALSE(AM_decodeBinaryChunk(back.data(), text, 100));
    for (std::size_t i = 100; i < back.size(); ++i)
        ASSERT_EQ(back[i], 0xEE) << i;
}

TEST(AM_DataCodec, MalformedTextsFail) {
    // Adds a matching sum, so a text fails for its structure and not for its number. Characters up
    // to the blank are left out, as the decoder does.
    auto withSum = [](std::string body) {
        long sum = 0;
        for (char c : body)
            if (static_cast<unsigned char>(c) > 0x20) sum += static_cast<unsigned char>(c);
        return body + "=" + std::to_string(sum);
    };
    struct Case {
        std::string text;
        const char* message;
    };
    std::string elevenWords = "?";
    for (int i = 0; i < 11; ++i)
        elevenWords += "aaaaaaab:";
    // In the last case a lone "b" is the first half of a two-letter byte, and the '=' comes where
    // its second letter belongs.
    const Case cases[] = {
        {"no marker at all", nullptr},
        {"?aaaa", nullptr},                                  // no '='
        {withSum("?aaaaaaaa:ab"), "reached EOF too early!"}, // header without '!'
        {withSum(elevenWords + "!"), "more than 10 reference longs!"},
        {withSum(header({}) + "A:B"), "BUG! - Number identifier omitted by previous action"},
        {withSum(header({}) + "b"), "reached EOF too early!"},
    };
    for (const Case& c : cases) {
        bool ok = true;
        std::uint8_t out[64];
        const std::string log = captureStdout([&] { ok = AM_decodeBinaryChunk(out, c.text, sizeof out); });
        EXPECT_FALSE(ok) << c.text;
        if (c.message) {
            EXPECT_NE(log.find(c.message), std::string::npos) << c.text << " -> " << log;
        }
    }
    // No word slots stand in front, yet the two-letter entries still count as reference bytes; 27
    // is one above the table's 26 places.
    std::string bytes27 = "?";
    for (int i = 0; i < 27; ++i)
        bytes27 += "ab:";
    bytes27 += "!";
    bool ok = true;
    std::uint8_t out[4];
    const std::string log =
        captureStdout([&] { ok = AM_decodeBinaryChunk(out, withSum(bytes27), sizeof out); });
    EXPECT_FALSE(ok);
    EXPECT_NE(log.find("more than 26 reference bytes!"), std::string::npos);
}

TEST(AM_DataCodec, CheckOnlyWithNullBufferAndFindsTheFirstText) {
    const std::vector<std::uint8_t> data = bytesOf("abcabcabc");
    const std::string e = "$$$$9\n" + encode(data) + "\n";
    std::size_t produced = 0;
    // With a null buffer the text is checked and measured but nothing is stored.
    EXPECT_TRUE(AM_decodeBinaryChunk(nullptr, e, 9, &produced));
    EXPECT_EQ(produced, 9u);
    // Fewer bytes than the limit is fine.
    std::vector<std::uint8_t> back(50);
    EXPECT_TRUE(AM_decodeBinaryChunk(back.data(), e.c_str(), 50));
    EXPECT_EQ(std::string(back.begin(), back.begin() + 9), "abcabcabc");
}

// A whole block reports where its items ended (the '=') and how long the text was; a failed
// decode does not.
TEST(AM_DataCodec, ASuccessfulDecodeReportsWhereItsItemsEnded) {
    const std::string text = "prefix " + encode(bytesOf("abcabc"));
    std::vector<std::uint8_t> out(6);
    std::size_t produced = 0;
    testing::internal::CaptureStdout();
    ASSERT_TRUE(AM_decodeBinaryChunk(out.data(), text, out.size(), &produced));
    const std::string said = testing::internal::GetCapturedStdout();
    // Both numbers count from the start of the whole text, prefix included. The message names '?'
    // but gives the place of '=', and it ends with a slash and an n, not a line feed.
    EXPECT_EQ(said, "EEEK! - We've read '?' at " + std::to_string(text.find('=')) + " of " +
                        std::to_string(text.size()) + "/n");
    std::string broken = text;
    broken[broken.find('!') + 1] = '7';
    testing::internal::CaptureStdout();
    EXPECT_FALSE(AM_decodeBinaryChunk(out.data(), broken, out.size(), &produced));
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("EEEK!"), std::string::npos);
}
