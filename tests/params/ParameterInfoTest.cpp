/*
 * Checks how a single parameter record keeps its texts, defaults and type, with no manager or
 * engine involved. The tests on text length hand in strings just below, at and above a limit, and
 * compare the kept text together with the captured log. The others check what is left in the short
 * name field, the constructor's defaults, the rule for modulation source selectors, and the
 * matching of alternative names. Each test builds its own records, so they can run in any order.
 */
#include "params/ParameterInfo.h"

#include "support/LogCapture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

// The kept length and the report are separate because they part at the limit itself: a short name
// of 8 letters is stored whole and still reported.
struct CutCase {
    int length;    // characters handed in
    int stored;    // characters kept
    bool reported; // the too-long message was logged
};

// Repeats the alphabet after 26 letters. A shorter result is the beginning of a longer one, so
// letters(60) is what a cut of letters(70) has to leave.
std::string letters(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += static_cast<char>('a' + i % 26);
    return s;
}

} // namespace

TEST(ParameterInfo, ShortNamesAreCutAtEightAndReportedFromEight) {
    for (const CutCase c : {CutCase{7, 7, false}, CutCase{8, 8, true}, CutCase{12, 8, true}}) {
        ktest::LogCapture log;
        ParameterInfo info;
        info.setNames(letters(c.length).c_str(), "Long");
        // Building the string needs a terminator behind the eighth letter, so this also shows that
        // a cut name is still closed.
        EXPECT_EQ(std::string(info.shortName), letters(c.stored)) << c.length;
        EXPECT_EQ(log.contains("Error! short name is too long!"), c.reported) << c.length;
        EXPECT_FALSE(log.contains("long name is too long")) << c.length;
    }
}

TEST(ParameterInfo, LongNamesAreCutAtSixtyAndReportedFromSixty) {
    for (const CutCase c : {CutCase{59, 59, false}, CutCase{60, 60, true}, CutCase{70, 60, true}}) {
        ktest::LogCapture log;
        ParameterInfo info;
        info.setNames("Gain", letters(c.length).c_str());
        EXPECT_EQ(std::string(info.longName), letters(c.stored)) << c.length;
        EXPECT_EQ(log.contains("Error! long name is too long!"), c.reported) << c.length;
    }
}

TEST(ParameterInfo, UnitsAreCutAtSixteenAndReportedFromSixteen) {
    for (const CutCase c : {CutCase{15, 15, false}, CutCase{16, 16, true}, CutCase{20, 16, true}}) {
        ktest::LogCapture log;
        ParameterInfo info;
        info.setUnit(letters(c.length).c_str());
        EXPECT_EQ(std::string(info.unit), letters(c.stored)) << c.length;
        EXPECT_EQ(log.contains("Error! inUnitText is too long!"), c.reported) << c.length;
    }
}

TEST(ParameterInfo, SetNamesClearsAlternativeNamesLeftInTheShortNameField) {
    ParameterInfo info;
    // The literal has 12 bytes and its own terminator, hence 13.
    std::memcpy(info.shortName, "Cut\0Cutoff\0\0", 13);
    const ParameterInfo copy = info.setNames("Res", "Resonance");
    // "Res" fills indexes 0 to 2. The old "Cutoff" began at index 4 and could pass for an
    // alternative name if it stayed.
    for (int i = 3; i < ParameterInfo::kShortNameField; ++i)
        ASSERT_EQ(info.shortName[i], '\0') << i;
    EXPECT_STREQ(copy.shortName, "Res");
    EXPECT_STREQ(copy.longName, "Resonance");
}

TEST(ParameterInfo, ConstructorSetsTheBuilderDefaults) {
    const ParameterInfo info("Voices", "Voices", AM_ParamKind::kInteger, 0.0f, 7.0f, 5.0f, "");
    EXPECT_STREQ(info.shortName, "Voices");
    EXPECT_STREQ(info.unit, "");
    EXPECT_EQ(info.ParamID, 0u);
    EXPECT_EQ(info.moduleIndex, -1);
    EXPECT_FLOAT_EQ(info.curvation, 0.5f);
    EXPECT_EQ(info.flags, 0u);
    EXPECT_EQ(info.parameterIndex, 0);
    EXPECT_EQ(info.publishedIndex, 0);
    EXPECT_EQ(info.extraFlags, 0u);
    EXPECT_EQ(info.allowedSourcesValid, 0);
    EXPECT_EQ(info.hasAlternativeNames, 0);
    EXPECT_FLOAT_EQ(info.maxValue, 7.0f);
    EXPECT_FLOAT_EQ(info.defaultValue, 5.0f);
    for (int s = 0; s < 128; ++s)
        ASSERT_TRUE(info.allowsSource(s)) << s;
}

TEST(ParameterInfo, ModSourceSelectorsMustBeIntegers) {
    ParameterInfo selector("Src", "Source", AM_ParamKind::kInteger, 0.0f, 40.0f, 0.0f, "");
    selector.flags = AM_ParamFlag::kModSource | AM_ParamFlag::kAutomatable;
    EXPECT_NO_THROW(selector.checkModSource());

    // The copy keeps kModSource, so the type is the one thing that makes it fail.
    ParameterInfo wrong = selector;
    wrong.type = AM_ParamKind::kFloat;
    ktest::LogCapture log;
    try {
        wrong.checkModSource();
        FAIL() << "a float selector passed the check";
    } catch (const char* text) {
        // The exception is a plain C string, so a handler for std::exception would miss it. The
        // same text goes to the log.
        EXPECT_NE(std::string(text).find("ModSources must be integers!"), std::string::npos);
    }
    EXPECT_TRUE(log.contains("ModSources must be integers!"));

    // Without the flag the same float type passes.
    ParameterInfo plainFloat = wrong;
    plainFloat.flags = 0;
    EXPECT_NO_THROW(plainFloat.checkModSource());
}

TEST(ParameterInfo, KindIsTheLowByteAndTextIsTheWholeWord) {
    ParameterInfo text("Name", "Name", AM_ParamKind::kComplexText, 0.0f, 64.0f, 0.0f, "");
    EXPECT_EQ(text.kind(), AM_ParamKind::kComplex);
    EXPECT_TRUE(AM_ParamKind::isText(text.type));
    // Both types share the low byte kComplex, so a test of the kind alone would take a float block
    // for text.
    EXPECT_FALSE(AM_ParamKind::isText(AM_ParamKind::kComplexFloatBlock));
    EXPECT_EQ(AM_ParamKind::kindOf(AM_ParamKind::kComplexFloatBlock), AM_ParamKind::kComplex);
}

TEST(ParameterInfo, MatchesShortNameTriesAlternativeNamesOnlyWhenFlagged) {
    ParameterInfo p("Cut", "Cutoff", 0, 0, 1, 0, "");
    // "Cut", "Freq", "Fc" one after another, as a record with alternative names holds them.
    std::memcpy(p.shortName, "Cut\0Freq\0Fc\0", 13);
    // The bytes stay the same while the flag changes: "Freq" matches with it and not without it.
    // The empty text must not match the zero bytes after the last name.
    const struct {
        std::uint8_t alternatives;
        const char* text;
        bool matches;
    } cases[] = {
        {0, "Cut", true},  {0, "Freq", false}, {0, "Cu", false},  {0, "Cutoff", false}, {1, "Cut", true},
        {1, "Freq", true}, {1, "Fc", true},    {1, "Fre", false}, {1, "", false},
    };
    for (const auto& c : cases) {
        p.hasAlternativeNames = c.alternatives;
        EXPECT_EQ(p.matchesShortName(c.text), c.matches) << c.text << " alternatives " << int(c.alternatives);
    }
}

TEST(ParameterInfo, MatchesShortNameStopsAtTheEndOfAFullField) {
    ParameterInfo p;
    std::memset(p.shortName, 'A', sizeof p.shortName); // no terminator anywhere
    p.hasAlternativeNames = 1;
    // A text as long as the field matches in full, so the comparison has to end at the field's
    // size, as there is no terminator to stop it. A single "A" is just a beginning and fails.
    EXPECT_TRUE(p.matchesShortName(std::string(sizeof p.shortName, 'A').c_str()));
    EXPECT_FALSE(p.matchesShortName("A"));
}
