// Texts the system writes and reads for itself stay the same when the host process has switched
// the C locale to one whose decimal separator is ','.
#include "foundation/AM_NumberText.h"

#include "params/AM_ValueToStringObject.h"
#include "params/ParameterInfo.h"
#include "script/AM_Expression.h"
#include "script/tq_CLP.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// scripts/setup generates de_DE.UTF-8; the others serve machines that have them already.
const char* const kCommaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8",
                                     "fr_FR.utf8",  "de_DE",      "fr_FR"};

// Switches the whole process to a comma locale for one test and back afterwards.
class AM_LocaleIndependence : public ::testing::Test {
protected:
    void SetUp() override {
        // A null name only asks for the current locale. The answer is copied because later
        // setlocale calls may overwrite the returned text.
        saved = std::setlocale(LC_ALL, nullptr);
        for (const char* name : kCommaLocales) {
            // Being installed is not enough: the locale must really use a comma, or the tests
            // would pass without proving anything.
            if (std::setlocale(LC_ALL, name) && std::strcmp(std::localeconv()->decimal_point, ",") == 0)
                return;
        }
        // The loop may have switched to a locale that failed the comma check, so the old one is
        // put back before skipping.
        std::setlocale(LC_ALL, saved.c_str());
        GTEST_SKIP()
            << "no locale with ',' as decimal separator is installed (scripts/setup generates de_DE.UTF-8)";
    }
    // Also runs after a skip in SetUp, which is fine because the name was saved first.
    void TearDown() override { std::setlocale(LC_ALL, saved.c_str()); }

    // What the C library writes in the "C" locale.
    template <typename... Args> std::string inC(const char* format, Args... args) {
        // The comma locale is put back before returning, so code called afterwards still runs
        // under it. Only the reference text is made in "C".
        const std::string comma = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, "C");
        char text[512];
        std::snprintf(text, sizeof text, format, args...);
        std::setlocale(LC_ALL, comma.c_str());
        return text;
    }

    std::string saved;
};

template <typename... Args> std::string formatted(const char* format, Args... args) {
    // As large as the buffer in inC, so both texts would be cut at the same length. The longest
    // case, 1e300 with %f, needs 308 characters.
    char text[512];
    AM_NumberText::format(text, sizeof text, format, args...);
    return text;
}

} // namespace

TEST_F(AM_LocaleIndependence, TheLocaleReallyWritesAComma) {
    // Guards the other tests: if the C library still wrote a point, they could pass without the
    // code doing anything special. Reading shows the same, as strtod stops at the point and
    // returns 1.
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", 1.5);
    EXPECT_STREQ(text, "1,50");
    EXPECT_EQ(std::strtod("1.5", nullptr), 1.0);
}

TEST_F(AM_LocaleIndependence, FormatWritesWhatTheCLocaleWrites) {
    struct Case {
        const char* format;
        double value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Picked for the edges of each conversion: 2.5 with %.0f rounds to the even 2, 999.9 gains a
    // digit and becomes 1000, -0.0 keeps its sign, and '#' keeps the point in "3." with no digits
    // after it. Infinity under %08f is padded with spaces, not zeros.
    const Case cases[] = {
        {"%f", 1.5},        {"%.0f", 2.5},      {"%.0f", 999.9},     {"%.2f", -0.0},
        {"%.1f : 1", 5.25}, {"%.2f%%", 55.4},   {"%#.0f", 3.0},      {"%10.3f|", -3.14159},
        {"%-10.2f|", 2.0},  {"%010.2f", -7.5},  {"%+.2f", 1.0},      {"% .3f", 0.125},
        {"%e", 12345.678},  {"%.0e", 5e-7},     {"%#.0e", 5.0},      {"%+012.3E", -0.00042},
        {"%g", 0.0001},     {"%g", 1e-5},       {"%g", 123456789.0}, {"%.3g", 2.5},
        {"%.0g", 15.0},     {"%#g", 1.0},       {"%#.3g", 0.5},      {"%.17g", 0.1},
        {"%G", 1e-10},      {"%a", 1.5},        {"%.3a", 0.1},       {"%A", -2.0},
        {"%f", 1e300},      {"%.40f", DBL_MIN}, {"%g", DBL_MAX},     {"%.3f", 4.9e-324},
        {"%f", inf},        {"%08f", -inf},     {"%F", inf},         {"%f", std::nan("")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatted(c.format, c.value), inC(c.format, c.value)) << c.format;

    // Other conversions, '*' and mixed texts: the framework's printf-style lines.
    EXPECT_EQ(formatted("%s=%.2f\t// %s\n", "Cutoff", 0.75, "Cut Off"), "Cutoff=0.75\t// Cut Off\n");
    // Each '*' takes an int ahead of its value: 8, 3, 2.5 gives "   2.500". The sizes matter too:
    // %hhd turns 300 into 44, and reading a long long or size_t at the wrong width could shift the
    // arguments after it.
    EXPECT_EQ(formatted("%*.*f|%-*d|%lld|%zu|%hhd|%c|%5s|%.2s|%x|%%", 8, 3, 2.5, 5, 7, -9LL, std::size_t{3},
                        300, 'x', "ab", "xyz", 255u),
              inC("%*.*f|%-*d|%lld|%zu|%hhd|%c|%5s|%.2s|%x|%%", 8, 3, 2.5, 5, 7, -9LL, std::size_t{3}, 300,
                  'x', "ab", "xyz", 255u));
    // Grouping is the locale's too: the "C" locale groups nothing.
    EXPECT_EQ(formatted("%'d %'.1f", 1234567, 1234.5), "1234567 1234.5");
}

TEST_F(AM_LocaleIndependence, FormatCutsAndCountsAsSnprintf) {
    // Filled with 'x' so that a missing end mark would show. The result is the full length, 3 + 5
    // + 1 + 6 = 15, though only seven characters and the end mark fit.
    char text[8] = "xxxxxxx";
    EXPECT_EQ(AM_NumberText::format(text, sizeof text, "%d-%5.2f-%s", 42, 3.14159, "abcdef"),
              15); // "42- 3.14-abcdef"
    EXPECT_STREQ(text, "42- 3.1");
    // No buffer and size 0 just measure: "1.000" has 5 characters. A buffer of one byte gets the
    // end mark alone.
    EXPECT_EQ(AM_NumberText::format(nullptr, 0, "%.3f", 1.0), 5);
    char one[1] = {'x'};
    EXPECT_EQ(AM_NumberText::format(one, sizeof one, "%f", 1.0), 8);
    EXPECT_EQ(one[0], '\0');
}

TEST_F(AM_LocaleIndependence, PrintWritesTheStreamAsTheCLocale) {
    // The temporary file is deleted when closed, and the pointer closes it even if an ASSERT ends
    // the test early.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(AM_NumberText::print(file.get(), "inQuarter %f, %.6f %s\n", 4.25, -1.0, "x"), 32);
    // A stream must be repositioned between writing and reading, so this does more than go back to
    // the start.
    std::rewind(file.get());
    char text[64] = {};
    ASSERT_NE(std::fgets(text, sizeof text, file.get()), nullptr);
    EXPECT_STREQ(text, "inQuarter 4.250000, -1.000000 x\n");
}

TEST_F(AM_LocaleIndependence, ParseReadsWhatTheCLocaleReads) {
    // The counts matter as much as the values: "1,5" stops at the comma after one character, "1e"
    // gives 1 and leaves the 'e', "2.5e-1x" uses six. 1e39 fits a double but is infinite as a
    // float, and 1e-46 becomes zero as a float.
    const char* const texts[] = {"1.5",
                                 "-0.25e3",
                                 "+7",
                                 ".5",
                                 "5.",
                                 "1e",
                                 "2.5e-1x",
                                 "1,5",
                                 "1e400",
                                 "-1e400",
                                 "1e-400",
                                 "1e-320",
                                 "1e-46",
                                 "1e39",
                                 "007.50",
                                 "0.1",
                                 "-0",
                                 "3.4028236e38",
                                 "123456789012345678901234567890"};
    for (const char* text : texts) {
        const std::string comma = std::setlocale(LC_ALL, nullptr);
        std::setlocale(LC_ALL, "C");
        char* doubleEnd = nullptr;
        char* floatEnd = nullptr;
        const double expectedDouble = std::strtod(text, &doubleEnd);
        const float expectedFloat = std::strtof(text, &floatEnd);
        // Back to the comma locale before the parsers run; otherwise they would be tested under
        // "C" and prove nothing.
        std::setlocale(LC_ALL, comma.c_str());

        double d = 0.0;
        float f = 0.0f;
        EXPECT_EQ(AM_NumberText::parseDouble(text, d), static_cast<std::size_t>(doubleEnd - text)) << text;
        EXPECT_EQ(AM_NumberText::parseFloat(text, f), static_cast<std::size_t>(floatEnd - text)) << text;
        // Compares the bits because == treats -0 and 0 as equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&d, &expectedDouble, sizeof d), 0)
            << text << ": " << d << " vs " << expectedDouble;
        EXPECT_EQ(std::memcmp(&f, &expectedFloat, sizeof f), 0)
            << text << ": " << f << " vs " << expectedFloat;
    }
}

TEST_F(AM_LocaleIndependence, ParseLeavesTheValueWhenThereIsNoNumber) {
    // Stricter than strtod, which accepts " 1", "inf" and "nan". A result of 0 means no number was
    // read, and the caller's value stays, so a default can be set beforehand.
    for (const char* text : {"", "-", ".", "+-1", "e5", " 1", "abc", "inf", "nan"}) {
        double d = 42.0;
        float f = 42.0f;
        EXPECT_EQ(AM_NumberText::parseDouble(text, d), 0u) << text;
        EXPECT_EQ(AM_NumberText::parseFloat(text, f), 0u) << text;
        EXPECT_EQ(d, 42.0) << text;
        EXPECT_EQ(f, 42.0f) << text;
    }
}

TEST_F(AM_LocaleIndependence, ValueDisplaysKeepThePoint) {
    std::unique_ptr<AM_ValueToStringObject> root(AM_createStandardFormatters());
    struct Case {
        const char* formatter;
        float value;
        const char* text;
    };
    // Some formatters convert before printing: 1000 Hz becomes 1.00kHz, 2500 ms becomes 2.50s, and
    // mix shows both shares, 100 - 30.25 = 69.75 first.
    const Case cases[] = {
        {"generic", 3.456f, "3.46"}, {"hertz", 1000.0f, "1.00kHz"},  {"mix", 30.25f, "69.75 : 30.25"},
        {"ratio", 1.5f, "1.50 : 1"}, {"dbval", -12.345f, "-12.3dB"}, {"msec", 2500.0f, "2.50s"},
    };
    const ParameterInfo info("P", "Param", AM_ParamKind::kFloat, -1000, 100000, 0, "");
    for (const Case& c : cases) {
        AM_ValueToStringObject* formatter = root->findFormatter(c.formatter);
        ASSERT_NE(formatter, nullptr) << c.formatter;
        char out[64] = {};
        formatter->format(nullptr, &info, c.value, out, sizeof out);
        EXPECT_STREQ(out, c.text) << c.formatter;
    }
}

TEST_F(AM_LocaleIndependence, FormulasReadThePoint) {
    struct Case {
        const char* text;
        double value;
    };
    // The last case shows that literals pass through float: 1e39 would fit a double, yet the
    // result is infinite.
    const Case cases[] = {{"1.5*2", 3.0},
                          {"2.5e-1", 0.25},
                          {".5+.25", 0.75},
                          {"1e39", std::numeric_limits<double>::infinity()}};
    for (const Case& c : cases) {
        int pos = -1;
        AM_Expression::Tree tree(AM_Expression::compile(c.text, nullptr, 0, &pos));
        // Must stop the test on failure, since evaluating needs a compiled tree; the position
        // tells where the text was rejected.
        ASSERT_TRUE(tree) << c.text << " failed at " << pos;
        EXPECT_EQ(AM_Expression::evaluate(tree.get()), c.value) << c.text;
    }
}

TEST_F(AM_LocaleIndependence, ScriptArgumentsReadAndShowThePoint) {
    float level = -3.0f;
    tq_CLP::FloatArgument argument("Level", &level);
    // A leading space is accepted here, unlike in the bare number parsers, and +0.75e1 is 7.5. The
    // result goes straight into the bound variable.
    EXPECT_EQ(argument.parse(" +0.75e1"), tq_CLP::Ok);
    EXPECT_EQ(level, 7.5f);
    EXPECT_EQ(argument.parse("-1.25"), tq_CLP::Ok);
    EXPECT_EQ(level, -1.25f);
    const std::vector<std::string> lines = argument.helpLines();
    ASSERT_EQ(lines.size(), 1u);
    // The help still shows -3 although level is now -1.25, so the default is taken when the
    // argument is built, not when the help is written.
    EXPECT_NE(lines[0].find("default=-3.000000]"), std::string::npos) << lines[0];
}
