// The check of a host's state bytes: what it takes for a state this plug-in wrote.
#include "presetfile/AM_HostStateCheck.h"
#include "presetfile/AM_DataCodec.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One data record: magic, size, minimum, default, then size bytes.
std::string stateRecord(std::int32_t size, bool bigEndian = false, std::int32_t claimed = -1) {
    // Only the magic and the size are written; the minimum, default and data stay 'x'. Byte b of a
    // word is taken by shifting 8 * b, or 24 - 8 * b for big-endian, so 0x414D6263 is stored as 63
    // 62 4D 41 or as 41 4D 62 63. A claimed size of 0 or more replaces the size field but not the
    // real length.
    std::string r(16 + static_cast<std::size_t>(size), 'x');
    const std::uint32_t words[2] = {0x414D6263u, static_cast<std::uint32_t>(claimed >= 0 ? claimed : size)};
    for (int w = 0; w < 2; ++w)
        for (int b = 0; b < 4; ++b)
            r[static_cast<std::size_t>(w * 4 + b)] =
                static_cast<char>(words[w] >> (bigEndian ? 24 - 8 * b : 8 * b));
    return r;
}

// A preset text with a data section over block, sized as size (the block's own size when -1).
std::string textWithSection(const std::string& head, const std::string& block, long size = -1) {
    // The size argument changes only the number after $$$$, so a section can claim more than its
    // code holds. The two closing zeros come from the count constructor, since a literal would end
    // at its first zero.
    std::vector<char> encoded(AM_encodedBinaryChunkBound(block.size()));
    const int n = AM_encodeBinaryChunk(encoded.data(), block.data(), static_cast<int>(block.size()));
    return head + "\n\n// Section for ugly compressed binary Data\n// DON'T TOUCH THIS\n\n$$$$" +
           std::to_string(size >= 0 ? size : static_cast<long>(block.size())) + "\n" +
           std::string(encoded.data(), static_cast<std::size_t>(n)) + "\n" + std::string(2, '\0');
}

} // namespace

TEST(AM_HostStateCheck, TakesOnlyAWholeStateOfThisProduct) {
    const std::string text = "#AM=Korvane\n#Vers=1\n#Endian=little\n#cm=PCore\nPFile=0\n";
    // 16 + 20 and 16 + 3 bytes make a 55-byte block, so the second record starts at 36. The case
    // with a section larger than its data claims 71.
    const std::string two = stateRecord(20) + stateRecord(3);
    // The product name has to match whole, as Korvane2 shows. Cutting 12 bytes takes the two
    // zeros, the line feed and the last nine characters of the code.
    const struct {
        const char* what;
        std::string bytes;
        bool own;
    } cases[] = {
        {"a text with its data section", textWithSection(text, two), true},
        {"a program line first", "#pgm=Pad\n" + textWithSection(text, two), true},
        {"the meta block first", textWithSection("/*@Meta\n\nAuthor:\n'me'\n\n*/\n\n" + text, two), true},
        {"records of a big-endian writer", textWithSection(text, stateRecord(8, true)), true},
        {"a text without a section, whole", text + std::string(1, '\0'), true},
        {"a text without a section, cut", text.substr(0, text.size() - 4), false},
        {"a text without its zero", text, false},
        {"another product", textWithSection("#AM=Korvane2\n#cm=PCore\n", two), false},
        {"no product line", textWithSection("#Vers=1\n#cm=PCore\n", two), false},
        {"junk before the text", "\x01\x02" + textWithSection(text, two), false},
        {"a section larger than its data", textWithSection(text, two, static_cast<long>(two.size()) + 16),
         false},
        {"a record larger than the block", textWithSection(text, stateRecord(20, false, 400)), false},
        {"a block that is no record", textWithSection(text, std::string(40, 'z')), false},
        {"a section cut in its code",
         textWithSection(text, two).substr(0, textWithSection(text, two).size() - 12), false},
        {"the program line alone", "#pgm=Pad\n", false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(AM_HostStateCheck::isOwnState(c.bytes, "Korvane", &why), c.own) << c.what << ": " << why;
        // The reason stays empty exactly for an accepted state, so a refusal has to give one.
        EXPECT_EQ(why.empty(), c.own) << c.what;
    }
}

// The seal holds the preset text; the program line in front of it may be renamed.
TEST(AM_HostStateCheck, TheSealCoversTheTextBehindTheProgramLine) {
    const std::string body = textWithSection("#AM=Korvane\n#Vers=1\n#cm=PCore\nPFile=0\n", stateRecord(20));
    const std::string sealed = AM_HostStateCheck::seal("#pgm=Pad\n" + body);
    const std::size_t at = sealed.rfind("#crc32=");
    ASSERT_NE(at, std::string::npos);
    // The seal is the last thing in the state: 7 characters of "#crc32=", 8 hex digits and one
    // closing byte make 16.
    ASSERT_EQ(sealed.size(), at + 16);
    std::string changedValue = sealed;
    // 9 is the length of the program line with its line feed and 6 that of "PFile=", so this hits
    // the value's 0.
    changedValue[body.find("PFile=0") + 9 + 6] = '1';
    std::string changedSeal = sealed;
    // The digits start at at + 7, so this is the fourth of the eight.
    changedSeal[at + 10] = changedSeal[at + 10] == '0' ? '1' : '0';
    std::string upperSeal = sealed;
    for (std::size_t i = at + 7; i < at + 15; ++i)
        upperSeal[i] = static_cast<char>(std::toupper(upperSeal[i]));
    // A first line spelled #pgX is no program line, so it counts as sealed text and the checksum
    // no longer fits.
    const struct {
        const char* what;
        std::string bytes;
        bool own;
    } cases[] = {
        {"as sealed", sealed, true},
        {"renamed", "#pgm=Another Name\n" + sealed.substr(sealed.find('\n') + 1), true},
        {"the program line dropped", sealed.substr(sealed.find('\n') + 1), true},
        {"the seal in capitals", upperSeal, true},
        {"a value changed", changedValue, false},
        {"a digit of the seal changed", changedSeal, false},
        {"the program line turned into text", "#pgX" + sealed.substr(4), false},
        {"the seal cut off by one byte", sealed.substr(0, sealed.size() - 1), false},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_EQ(AM_HostStateCheck::isOwnState(c.bytes, "Korvane", &why), c.own) << c.what << ": " << why;
    }
    // Just the seal goes; the program line stays in front.
    EXPECT_EQ(AM_HostStateCheck::withoutSeal(sealed), std::string_view(sealed).substr(0, at));
}
