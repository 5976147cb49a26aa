// The text rules of the native windows: '&' escaping and mnemonics, line ends between controls
// and dialog fields, UTF-8 cuts, the icon premultiply and the text input's length bounds.
#include "platform/AM_NativeText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace AM_NativeText;

// A run of n ampersands grows to 2n + 1: each one is doubled so that it shows, and one unpaired
// mark is added per run. So "a&b" gets three, "&&" gets five and "&&&" gets seven. Text without an
// ampersand and the empty string pass unchanged.
TEST(NativeText, AmpersandsAreEscapedSoTheFirstOfEachRunShows) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"plain", "plain"},     {"a&b", "a&&&b"},       {"&&", "&&&&&"},        {"&lead", "&&&lead"},
        {"trail&", "trail&&&"}, {"a&b&c", "a&&&b&&&c"}, {"x&&&y", "x&&&&&&&y"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(escapeMenuText(c.in), c.out) << c.in;
}

// Escaping and parsing must cancel out: the shown text equals the input. The unpaired mark left by
// the escape makes the character after the run the mnemonic, so "Rock&Roll" travels as
// "Rock&&&Roll" and gives index 5, the second R, reported in lower case. Where a run ends the
// text, as in "&&" or "end&", no character is left to mark, and the answer is -1 with mnemonic 0.
// The last case needs the two UTF-8 bytes after the mark read as one code point.
TEST(NativeText, AnEscapedLabelShowsTheTextWithTheCharacterAfterTheAmpersandAsMnemonic) {
    const struct {
        const char* text;
        const char* shown;
        int at;
        char32_t mnemonic;
    } cases[] = {
        {"Save & Load", "Save & Load", 6, U' '},
        {"Rock&Roll", "Rock&Roll", 5, U'r'},
        {"&&", "&&", -1, 0},
        {"no mark", "no mark", -1, 0},
        {"end&", "end&", -1, 0},
        {"&\xC3\x89t\xC3\xA9", "&\xC3\x89t\xC3\xA9", 1, U'\u00C9'},
    };
    for (const auto& c : cases) {
        const MenuLabel label = parseMenuLabel(escapeMenuText(c.text));
        EXPECT_EQ(label.text, c.shown) << c.text;
        EXPECT_EQ(label.mnemonicAt, c.at) << c.text;
        EXPECT_EQ(label.mnemonic, c.mnemonic) << c.text;
    }
    // Labels written for the native menu directly.
    EXPECT_EQ(parseMenuLabel("&Open").mnemonic, U'o');
    // A single mark is consumed and leaves no trace in the shown text, while a pair becomes one
    // literal ampersand and marks nothing.
    EXPECT_EQ(parseMenuLabel("&Open").text, "Open");
    EXPECT_EQ(parseMenuLabel("a&&b").text, "a&b");
    EXPECT_EQ(parseMenuLabel("a&&b").mnemonicAt, -1);
}

TEST(NativeText, LineEndsBecomeCrLfForTheFieldAndBareLineFeedsOnTheWayBack) {
    const struct {
        const char* control;
        const char* field;
        const char* back;
    } cases[] = {
        {"one\ntwo", "one\r\ntwo", "one\ntwo"},
        {"one\rtwo", "one\r\ntwo", "one\ntwo"},
        {"one\r\ntwo", "one\r\ntwo", "one\ntwo"}, // one line end, not two
        {"a\n\nb", "a\r\n\r\nb", "a\n\nb"},
        {"\n", "\r\n", "\n"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // The limit of 1023 is far above these strings, so the table tests the conversion alone;
        // the cuts follow below.
        EXPECT_EQ(toDialogLineEnds(c.control, 1023), c.field) << c.control;
        EXPECT_EQ(fromDialogLineEnds(c.field), c.back) << c.control;
    }
    EXPECT_EQ(fromDialogLineEnds("a\n\rb"), "a\nb") << "a carriage return after a line feed goes";
    // "ab" takes 2 bytes and the CR LF pair would make 4, over the limit of 3. The text ends
    // there: "c" is not pulled forward into the free byte.
    EXPECT_EQ(toDialogLineEnds("ab\ncd", 3), "ab") << "a line end that does not fit is left out whole";
    // One byte for "a" and three for the euro make 4, so the whole euro goes.
    EXPECT_EQ(toDialogLineEnds("a\xE2\x82\xAC", 3), "a") << "no half characters";
}

TEST(NativeText, CutsNeverSplitACharacterAndReportWhenTheyCut) {
    const std::string euro = "\xE2\x82\xAC"; // three bytes
    const struct {
        std::string text;
        std::size_t capacity;
        std::string kept;
        bool cut;
    } cases[] = {
        {"abc", 5, "abc", false}, // text and terminator in capacity - 1 = 4 bytes
        {"abcd", 5, "abc", true},     {"a" + euro, 6, "a" + euro, false},
        {"a" + euro, 5, "a", true}, // 3 bytes of room: the euro would be split
        {euro + euro, 7, euro, true}, {"", 1, "", false},
        {"x", 1, "", true},           {"x", 0, "", true},
    };
    for (const auto& c : cases) {
        // Starting from junk proves that the output is overwritten even when nothing is kept, as
        // with capacities 0 and 1.
        std::string out = "junk";
        EXPECT_EQ(cutToCapacity(c.text, c.capacity, out), c.cut) << c.text << " " << c.capacity;
        EXPECT_EQ(out, c.kept) << c.text << " " << c.capacity;
    }
    // Here the limit is the plain byte count, with nothing held back for a terminator: the text is
    // 5 bytes long, so 5 keeps all of it and 4 loses the euro.
    EXPECT_EQ(cutUtf8("ab" + euro, 4), "ab");
    EXPECT_EQ(cutUtf8("ab" + euro, 5), "ab" + euro);
}

TEST(NativeText, IconPixelsArePremultipliedByTheirAlphaOverTwoHundredFiftySix) {
    // Alpha is the top byte of each value and stays as it is; just the three colour bytes are
    // scaled.
    uint32_t pixels[] = {0x80FF8040u, 0xFFFFFFFFu, 0x00FFFFFFu, 0x01FF0000u, 0x00000000u};
    premultiplyIcon(pixels, 5);
    EXPECT_EQ(pixels[0], 0x807F4020u); // 255 * 128 >> 8 = 127, 128 * 128 >> 8 = 64, 64 * 128 >> 8 = 32
    EXPECT_EQ(pixels[1], 0xFFFEFEFEu); // >> 8, not / 255
    EXPECT_EQ(pixels[2], 0u);          // alpha 0 clears the colour too
    // 255 * 1 >> 8 is 0, so the faintest alpha loses its colour but keeps its own byte.
    EXPECT_EQ(pixels[3], 0x01000000u);
    EXPECT_EQ(pixels[4], 0u);
}

TEST(NativeText, InputLengthsOutsideOneToTheExchangeBufferAreClamped) {
    const struct {
        int32_t in, out;
    } cases[] = {{-5, 1}, {0, 1}, {1, 1}, {64, 64}, {1024, 1024}, {1025, 1024}, {1 << 30, 1024}};
    for (const auto& c : cases)
        EXPECT_EQ(clampInputLength(c.in), c.out) << c.in;
}

} // namespace
