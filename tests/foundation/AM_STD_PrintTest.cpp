/*
 * Checks a printf-like formatter that has its own rules for conversion codes, rounding, odd input
 * and errors. A table compares formatted texts with expected ones; the tests after it cover the
 * returned length, the size limit, null pointers and the two cases that throw. Formatting reads
 * the arguments in step with the codes, so whether a faulty code consumes its argument decides
 * what the following code prints.
 */
#include "foundation/AM_STD_Print.h"
#include "foundation/AM_String.h"
#include "support/LogCapture.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

// Returning the local buffer is sound because it is copied into the std::string before the array
// goes away.
template <typename... Args> std::string print(const char* format, const Args&... args) {
    char buffer[512];
    AM_STD::sprintv(buffer, format, args...);
    return buffer;
}

// printed is filled while the table is built, so the conversions have run before the first
// comparison; what names the case in a failure message.
struct PrintCase {
    const char* what;
    std::string printed;
    const char* expected;
};

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const int kPointee = 0;

} // namespace

TEST(AM_STD_Print, ConversionCodesAndTheirQuirks) {
    const AM_String umlauts("Grüße");
    const AM_String empty("");
    // Some expected texts follow from arithmetic. 'A' + 256 is 321, whose low 8 bits are 65, again
    // 'A'. 0.125 is an exact tie and goes to the even 0.12, while 1.005 is stored slightly below
    // its written value and gives 1.00. Note 61 is 5 * 12 + 1, hence C#5. "%v" uses up its
    // argument, so "%d" prints 5; the malformed "%.f" does not, so 7 is left for "%d".
    const PrintCase cases[] = {
        {"%d", print("%d", 42), "42"},
        {"%d negative", print("%d", -17), "-17"},
        {"%d most negative", print("%d", INT_MIN), "-2147483648"},
        {"%u of -1", print("%u", -1), "4294967295"},
        {"%x", print("%x", 255), "ff"},
        {"%X", print("%X", 255), "FF"},
        {"%x of 0", print("%x", 0), "0"},
        {"%X full width", print("%X", 0xDEADBEEFu), "DEADBEEF"},
        {"%c keeps the low 8 bits", print("%c", 'A' + 256), "A"},
        {"%f two decimals", print("%f", 1.5), "1.50"},
        {"%f half goes to even (down)", print("%f", 0.125), "0.12"},
        {"%f half goes to even (up)", print("%f", 0.375), "0.38"},
        {"%f carries past the point", print("%f", 9.999), "10.00"},
        {"%f remainder just below half", print("%f", 1.005), "1.00"},
        {"%f negative", print("%f", -1.5), "-1.50"},
        {"%f minus zero", print("%f", -0.0), "0.00"},
        {"%.0f truncates", print("%.0f", 2.7), "2"},
        {"%.0f keeps one digit", print("%.0f", 0.4), "0"},
        {"%.0f negative truncates", print("%.0f", -2.7), "-2"},
        {"%.3f", print("%.3f", 3.14159), "3.142"},
        {"%.9f spans two chunks", print("%.9f", 0.5), "0.500000000"},
        {"%.10f", print("%.10f", 1.0 / 3.0), "0.3333333333"},
        {"%f above 2^31", print("%f", 3e9), "beyond"},
        {"%f below -2^31", print("%f", -3e9), "-beyond"},
        {"%f NaN", print("%f", kNaN), "NaN"},
        {"%f infinity", print("%f", kInf), "beyond"},
        {"%f minus infinity", print("%f", -kInf), "-beyond"},
        {"%f takes an integer argument as a value", print("%f", 3), "3.00"},
        {"%.Nf precision is clamped", print("%.100f", 1.0), "1.0000000000000000000000000000000000000000"},
        {"%M middle C", print("%M", 60), "C5"},
        {"%M sharp", print("%M", 61), "C#5"},
        {"%M note 0", print("%M", 0), "C0"},
        {"%M negative", print("%M", -1), "N/A-1"},
        {"%m negative", print("%m", -5), "n/a-1"},
        {"%m", print("%m", 70), "A#5"},
        {"%s", print("<%s>", "text"), "<text>"},
        {"%s null", print("%s|%d", static_cast<const char*>(nullptr), 7), "NULL|7"},
        {"%S converts the wide text", print("%S", &umlauts), "Grüße"},
        {"%S empty", print("[%S]", &empty), "[]"},
        {"%% gives one percent", print("100%%"), "100%"},
        {"unknown code drops the percent", print("%q"), "q"},
        {"%v is not printed and its argument is skipped", print("%v %d", &kPointee, 5), "v 5"},
        {"%R is not printed", print("%R", &kPointee), "R"},
        {"%.f is a mismatch in both walks", print("%.f|%d", 7), "f|7"},
        {"%.-2f is a mismatch", print("%.-2f|%d", 7), "f|7"},
        {"%.2x is a mismatch", print("%.2x|%d", 7), "x|7"},
        {"percent at the end", print("abc%"), "abc"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.printed, c.expected) << c.what;
}

TEST(AM_STD_Print, ReturnsTheLengthWritten) {
    char buffer[32];
    // The returned length leaves out the closing NUL: "3/4" counts as 3.
    EXPECT_EQ(AM_STD::sprintv(buffer, "%d/%d", 3, 4), 3);
    EXPECT_STREQ(buffer, "3/4");
    EXPECT_EQ(AM_STD::sprint(buffer, "%s!", static_cast<const char*>(nullptr)), 5);
    EXPECT_STREQ(buffer, "NULL!");
}

// The guard array directly follows the text, so a write past the given size would change its '#'
// characters, which are compared at the end.
TEST(AM_STD_Print, NeverWritesPastTheGivenSize) {
    struct {
        char text[8];
        char guard[8];
    } target;
    std::memset(&target, '#', sizeof target);
    const std::string longText(100, 'x');

    EXPECT_EQ(AM_STD::sprintv(target.text, sizeof target.text, "%s", longText.c_str()), 7);
    EXPECT_EQ(std::string(target.text), "xxxxxxx");
    // The limit holds across conversions: 123456 takes six places and one digit of 789 still fits
    // before the NUL.
    EXPECT_EQ(AM_STD::sprintv(target.text, sizeof target.text, "%d%d", 123456, 789), 7);
    EXPECT_STREQ(target.text, "1234567");
    EXPECT_EQ(AM_STD::sprintv(target.text, sizeof target.text, "%.30f", 1.0), 7);
    EXPECT_STREQ(target.text, "1.00000");
    // A size of 1 has room for the NUL alone, so the text becomes empty and the length is 0.
    EXPECT_EQ(AM_STD::sprintv(target.text, 1, "abc"), 0);
    EXPECT_STREQ(target.text, "");
    // The call before put a NUL here, so the mark is set again to show whether size 0 touches the
    // byte.
    target.text[0] = '#';
    EXPECT_EQ(AM_STD::sprintv(target.text, 0, "abc"), 0);
    EXPECT_EQ(target.text[0], '#'); // size 0: not even the NUL
    EXPECT_EQ(std::string(target.guard, sizeof target.guard), std::string(8, '#'));
}

TEST(AM_STD_Print, NullTargetOrFormatLogsAndWritesNothing) {
    ktest::LogCapture log;
    char buffer[8] = "keep";
    EXPECT_EQ(AM_STD::sprintv(nullptr, 8, "%d", 1), 0);
    // sprint reports the null format under the name sprintv, as the second log line shows.
    EXPECT_EQ(AM_STD::sprint(buffer, nullptr), 0);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(log.joined(), "AM_STD::sprintv target NULL\nAM_STD::sprintv format NULL\n");
}

TEST(AM_STD_Print, TooFewArgumentsThrowTheReaderText) {
    char buffer[32];
    try {
        // "%d" takes the one argument, so "%f" finds none and the reader throws. The handler asks
        // for char*, which a thrown const char* would not match.
        AM_STD::sprintv(buffer, "%d %f", 1);
        FAIL() << "no throw";
    } catch (char* text) {
        EXPECT_STREQ(text, "Error in getNextDouble");
    }
}

TEST(AM_STD_Print, StringWithoutTextFailsItsAssertion) {
    ktest::LogCapture log;
    // A default-made string has no text at all, unlike one made from "", which prints as nothing
    // without an error.
    AM_String none;
    char buffer[32];
    try {
        AM_STD::sprintv(buffer, "%S", &none);
        FAIL() << "no throw";
    } catch (const char* text) {
        const std::string message = text;
        // rfind with position 0 tests for a prefix. The folder path and line number are not
        // compared, so moving code in AM_String.cpp does not break the test.
        EXPECT_EQ(message.rfind("Assert failed at ", 0), 0u);
        EXPECT_NE(message.find("AM_String.cpp line "), std::string::npos);
        EXPECT_NE(message.find(": \"string not valid\""), std::string::npos);
        // The assertion logs the same text that it throws, with a line end added.
        EXPECT_EQ(log.joined(), message + "\n");
    }
}
