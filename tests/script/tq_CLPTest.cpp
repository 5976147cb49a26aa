/*
 * Feeds command lines to the parser and checks the result code, the command code and the variables
 * bound to the arguments. Script registers four commands over its own members, so a parsed line
 * shows up directly in those fields. Most tests start from a fresh Script and then look at
 * defaults, required arguments, quoting, length limits, error texts or help output. Registration
 * order matters to the help test, which picks commands by index.
 */
#include "script/tq_CLP.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tq_CLP;

// Packs four characters with the first in the highest byte, so "Wave" becomes 0x57617665. The
// array type admits only literals of four characters. They must be ASCII: a negative char would
// spread its sign over the higher bytes.
constexpr std::int32_t fourCC(const char (&s)[5]) {
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(s[0]) << 24 | static_cast<std::uint32_t>(s[1]) << 16 |
        static_cast<std::uint32_t>(s[2]) << 8 | static_cast<std::uint32_t>(s[3]));
}

// Add is also the start of Addition, so a lookup by prefix would be ambiguous.
const ListEntry kBlends[] = {{"Replace", 1}, {"Add", 2}, {"Multiply", 3}, {"Addition", 4}};

// A small script vocabulary bound to one set of variables.
struct Script {
    argumentParser parser;
    std::int32_t curve = -1;
    const char* value = nullptr;
    const char* file = nullptr;
    std::int32_t start = 0;
    std::int32_t end = 255;
    std::int32_t frames = 7;
    std::int32_t count = 0;
    float level = -3.0f;
    std::int32_t blend = 2;
    // End takes its default from here on each line, so a Wave line without End yields 99 and not
    // the 255 that end starts with.
    std::int32_t lastFrame = 99;

    // The members have their initial values by the time this body runs, and those values serve as
    // the defaults. The parser writes through the addresses given here, so a Script must stay
    // where it was built.
    Script() {
        // The trailing 1 marks an argument as required and 0 as optional; without it, as for Level
        // and Blend, the argument is optional.
        parser.addCommand("Curve", fourCC("Crve")).addInt("value", &curve, 1);
        parser.addCommand("Import", fourCC("Impt")).addString("value", &file, 1);
        parser.addCommand("Wave", fourCC("Wave"))
            .addString("Value", &value, 0)
            .addInt("Start", &start, 0)
            .addInt("End", &end, 0, &lastFrame)
            .addFloat("Level", &level)
            .addList("Blend", kBlends, 4, &blend);
        parser.addCommand("Frames", fourCC("Frms")).addInt("Count", &frames, 1).addInt("Other", &count, 0);
    }
};

} // namespace

TEST(tq_CLP, ParsesCommandLinesIntoResultCodesAndBoundValues) {
    struct Case {
        const char* line;
        std::int32_t result;
        std::int32_t code;
        std::int32_t start, end;
        float level;
        std::int32_t blend;
        const char* value; // nullptr: absent
    };
    const std::int32_t W = fourCC("Wave");
    // Rows that fail after Wave was recognised still show end as 99, because the defaults are
    // applied before the pairs are judged. An unknown command applies none, so end keeps 255 and
    // the code stays 0.
    const Case cases[] = {
        {"Wave Start=3 End=9", Ok, W, 3, 9, -3.0f, 2, nullptr},
        {"wave start = 3  end\t=\t9", Ok, W, 3, 9, -3.0f, 2, nullptr},
        {"WAVE Level=-1.5e1 Blend=multiply", Ok, W, 0, 99, -15.0f, 3, nullptr},
        {"Wave Blend=ADD", Ok, W, 0, 99, -3.0f, 2, nullptr},
        {"Wave Blend=Mult", BadValue, W, 0, 99, -3.0f, 2, nullptr}, // whole names only
        {"Wave Start=abc", BadValue, W, 0, 99, -3.0f, 2, nullptr},
        {"Wave Start=4 Start=5", Ok, W, 5, 99, -3.0f, 2, nullptr}, // a later pair wins
        {"Wave Colour=red", UnidentifiedArgument, W, 0, 99, -3.0f, 2, nullptr},
        {"Wave", NoNamedPair, W, 0, 99, -3.0f, 2, nullptr},
        {"Wave    ", NoNamedPair, W, 0, 99, -3.0f, 2, nullptr},
        {"Wave =5", NoNamedPair, W, 0, 99, -3.0f, 2, nullptr},
        {"Wave \"sin(x) * 2\"", Ok, W, 0, 99, -3.0f, 2, "sin(x) * 2"},
        {"Wave Value='a \\\"b\\\" \\'c\\' \\\\ \\q'", Ok, W, 0, 99, -3.0f, 2, "a \"b\" 'c' \\ q"},
        {"Wave value=\"tab\\there\\nnext\\r\"", Ok, W, 0, 99, -3.0f, 2, "tab\there\nnext\r"},
        {"Wave \"open to the end Start=4", Ok, W, 0, 99, -3.0f, 2, "open to the end Start=4"},
        {"Wave 'ends in \\", Ok, W, 0, 99, -3.0f, 2, "ends in \\"},
        {"WaveStart=2", Ok, W, 2, 99, -3.0f, 2, nullptr}, // the command word is a prefix
        {"Frobnicate x=1", UnknownCommand, 0, 0, 255, -3.0f, 2, nullptr},
        {"Wav Start=1", UnknownCommand, 0, 0, 255, -3.0f, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new Script for each row keeps values of one line from reaching the next.
        Script s;
        std::int32_t code = 0;
        EXPECT_EQ(s.parser.parseLine(c.line, &code), c.result);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(s.start, c.start);
        EXPECT_EQ(s.end, c.end);
        EXPECT_FLOAT_EQ(s.level, c.level);
        EXPECT_EQ(s.blend, c.blend);
        if (c.value)
            EXPECT_STREQ(s.value, c.value);
        else
            EXPECT_EQ(s.value, nullptr);
    }
}

// With a single argument the name on the line doesn't matter: it may be missing, as in "Curve =
// 1", or be any word. Wave has several arguments, so there a pair without a name is refused.
TEST(tq_CLP, SingleArgumentCommandTakesItsValueUnderAnyName) {
    Script s;
    std::int32_t code = 0;
    EXPECT_EQ(s.parser.parseLine("Curve = 1", &code), Ok);
    EXPECT_EQ(code, fourCC("Crve"));
    EXPECT_EQ(s.curve, 1);
    EXPECT_EQ(s.parser.parseLine("Curve anything=4", &code), Ok);
    EXPECT_EQ(s.curve, 4);
    EXPECT_EQ(s.parser.parseLine("Curve=12", &code), Ok);
    EXPECT_EQ(s.curve, 12);
    EXPECT_EQ(s.parser.parseLine("Import 'My Waves/saw 1.wav'", &code), Ok);
    EXPECT_STREQ(s.file, "My Waves/saw 1.wav");
    char error[64];
    // The bad value is reported as an unidentified argument under its registered name, whereas
    // Wave answers BadValue in such a case.
    EXPECT_EQ(s.parser.parseLine("Curve = x", &code, {error, sizeof error}), UnidentifiedArgument);
    EXPECT_STREQ(error, "ERROR: Unidentified argument 'value' with value 'x'");
}

TEST(tq_CLP, RequiredArgumentsAndDefaultsFollowEachLine) {
    Script s;
    std::int32_t code = 0;
    EXPECT_EQ(s.parser.parseLine("Frames Other=3", &code), MissingRequired);
    EXPECT_EQ(s.parser.parseLine("Frames Count=16", &code), Ok);
    EXPECT_EQ(s.frames, 16);
    // The 3 from the failed line before is gone, as Other was absent here and fell back to 0.
    EXPECT_EQ(s.count, 0);
    // Optional arguments fall back to their defaults on the next line; the default source is read then.
    EXPECT_EQ(s.parser.parseLine("Wave Start=4 End=8 Level=2 Blend=Replace value=\"x\"", &code), Ok);
    // Changed between two lines to show that the default is fetched during parsing: End becomes
    // 31, neither the earlier 99 nor the 8 of the last line.
    s.lastFrame = 31;
    EXPECT_EQ(s.parser.parseLine("Wave Start=1", &code), Ok);
    EXPECT_EQ(s.start, 1);
    EXPECT_EQ(s.end, 31);
    EXPECT_FLOAT_EQ(s.level, -3.0f);
    EXPECT_EQ(s.blend, 2);
    EXPECT_EQ(s.value, nullptr);
}

TEST(tq_CLP, TokenisesAtMostTwentyPairs) {
    argumentParser parser;
    std::int32_t values[25] = {};
    std::vector<std::string> names;
    for (int i = 0; i < 25; ++i)
        names.push_back("a" + std::to_string(i));
    // All names are in the vector before the first c_str() is taken, so no growth of the vector
    // can move the strings afterwards.
    Command& cmd = parser.addCommand("Many", 1);
    for (int i = 0; i < 25; ++i)
        cmd.addInt(names[static_cast<std::size_t>(i)].c_str(), &values[i], 0);
    std::string line = "Many";
    for (int i = 0; i < 25; ++i)
        line += " a" + std::to_string(i) + "=" + std::to_string(i + 100);
    std::int32_t code = 0;
    // The result is still Ok although five pairs were dropped, so only pairCount shows the limit.
    // Pairs a0 to a19 arrive as 100 to 119.
    EXPECT_EQ(parser.parseLine(line.c_str(), &code), Ok);
    EXPECT_EQ(parser.pairCount(), 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(values[i], i + 100);
    for (int i = 20; i < 25; ++i)
        EXPECT_EQ(values[i], 0);
}

TEST(tq_CLP, BareNamesCountOnlyWhenFollowedByABlank) {
    Script s;
    std::int32_t code = 0;
    s.parser.parseLine("Wave Start=1 Value", &code);
    // A bare name that ends the line is not counted; with a blank after it, the same name becomes
    // a pair with an empty value.
    EXPECT_EQ(s.parser.pairCount(), 1);
    s.parser.parseLine("Wave Start=1 Value ", &code);
    EXPECT_EQ(s.parser.pairCount(), 2);
    EXPECT_STREQ(s.parser.pair(1).name, "Value");
    EXPECT_STREQ(s.parser.pair(1).value, "");
}

TEST(tq_CLP, OverlongNamesAndValuesAreCutToTheirBuffers) {
    Script s;
    std::int32_t code = 0;
    const std::string longValue(5000, 'v');
    // The first pair has a known name and an overlong value, the second an overlong and unknown
    // name, so one line tests both buffers and the error text.
    const std::string line = "Wave Value=" + longValue + " " + std::string(3000, 'n') + "=1";
    char error[80];
    EXPECT_EQ(s.parser.parseLine(line.c_str(), &code, {error, sizeof error}), UnidentifiedArgument);
    // One place of each buffer is kept for the terminating zero, hence kSize - 1 characters; the
    // error text likewise gets 79 of its 80.
    EXPECT_EQ(std::string(s.parser.pair(0).value), std::string(Pair::kSize - 1, 'v'));
    EXPECT_EQ(std::string(s.parser.pair(1).name).size(), Pair::kSize - 1);
    // The error text is cut to the caller's buffer.
    EXPECT_EQ(std::string(error).size(), sizeof error - 1);
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(std::string(error).rfind("ERROR: Unidentified argument 'nnn", 0), 0u);
}

TEST(tq_CLP, ErrorTextsNameTheOffendingInput) {
    Script s;
    std::int32_t code = 0;
    char error[256];
    struct Case {
        const char* line;
        const char* text;
    };
    // An unknown command is named by its first word alone. The percent signs must come out
    // unchanged, which shows that input is never used as a format string.
    const Case cases[] = {
        {"Frobnicate now please", "ERROR: Unknown command: Frobnicate"},
        {"Wave Colour=red", "ERROR: Unidentified argument 'Colour' with value 'red'"},
        {"Wave Start=abc", "ERROR: Unidentified value 'abc' for argument 'Start'"},
        {"Wave Value='%s%n%d'  Start=x", "ERROR: Unidentified value 'x' for argument 'Start'"},
        {"Wave Colour='%s%n'", "ERROR: Unidentified argument 'Colour' with value '%s%n'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        s.parser.parseLine(c.line, &code, {error, sizeof error});
        EXPECT_STREQ(error, c.text);
    }
}

TEST(tq_CLP, HelpLinesFollowTheirFormats) {
    Script s;
    // End shows 255, the value its variable had at registration, although a parsed line would use
    // lastFrame. Add is marked because blend starts at 2; the other entries keep a trailing blank
    // where the mark would be.
    const std::vector<std::string> expected = {
        "",
        "---------------------------------------------------",
        "> Wave",
        "",
        "\tstring Value [optional]",
        "\tint Start [optional, default=0]",
        "\tint End [optional, default=255]",
        "\tfloat Level [optional, default=-3.000000]",
        "\tlist Blend [optional]",
        "\t\tReplace ",
        "\t\tAdd (default)",
        "\t\tMultiply ",
        "\t\tAddition ",
    };
    // Commands keep the order of registration, so index 2 is Wave and index 0 is Curve.
    EXPECT_EQ(s.parser.commands[2]->helpLines(), expected);
    EXPECT_EQ(s.parser.commands[0]->arguments[0]->helpLines(),
              std::vector<std::string>{"\tint value [required, default=-1]"});
    s.parser.commands[2]->printHelp(); // logs without failing
}
