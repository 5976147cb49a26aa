/*
 * Pins down the scanf-like reader AM_STD::SScanf and its float parser scanDouble with small
 * literal inputs. Conversions take their targets in argument order, and the returned count says
 * how many met a usable target, not how many found digits. Refusals show up in the log, which a
 * LogCapture collects, or as a thrown text.
 */
#include "foundation/AM_STD_Scan.h"
#include "support/LogCapture.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

TEST(AM_STD_Scan, IntegersAndLiterals) {
    int a = 0, b = 0;
    EXPECT_EQ(AM_STD::SScanf("3,4", "%d,%d", &a, &b), 2);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);
    a = b = 0;
    EXPECT_EQ(AM_STD::SScanf("3;4", "%d,%d", &a, &b), 2); // literals skip, they do not compare
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 4);
    EXPECT_EQ(AM_STD::SScanf("   42", "%d", &a), 1);
    EXPECT_EQ(a, 42);
    EXPECT_EQ(AM_STD::SScanf("-17", "%d", &a), 1);
    EXPECT_EQ(a, -17);
    unsigned u = 0;
    EXPECT_EQ(AM_STD::SScanf("4000000000", "%u", &u), 1);
    EXPECT_EQ(u, 4000000000u);
    unsigned x = 0;
    EXPECT_EQ(AM_STD::SScanf("ff", "%x", &x), 1);
    EXPECT_EQ(x, 255u);
    EXPECT_EQ(AM_STD::SScanf("DeadBeef", "%X", &x), 1);
    EXPECT_EQ(x, 0xDEADBEEFu);
}

TEST(AM_STD_Scan, ConversionsWithoutDigitsCountButStoreNothing) {
    int a = 99;
    EXPECT_EQ(AM_STD::SScanf("abc", "%d", &a), 1);
    EXPECT_EQ(a, 99);
    float f = 5.0f;
    // %f differs from %d here: without digits it still stores 0, replacing the 5 put there before.
    EXPECT_EQ(AM_STD::SScanf("abc", "%f", &f), 1);
    EXPECT_EQ(f, 0.0f);
}

TEST(AM_STD_Scan, NullTargetsAreSkippedAndNotCounted) {
    int b = 0;
    // The 1 is read past although it has no target, so b gets 2 and the count is 1.
    EXPECT_EQ(AM_STD::SScanf("1 2", "%d %d", static_cast<int*>(nullptr), &b), 1);
    EXPECT_EQ(b, 2);
}

TEST(AM_STD_Scan, FloatsTakeCommaOrPoint) {
    const struct {
        const char* text;
        float value;
        int consumed;
    } cases[] = {
        {"12.5", 12.5f, 4},   {"12,5", 12.5f, 4}, {"1.000", 1.0f, 5},
        {"-0.25", -0.25f, 5}, {"7", 7.0f, 1},     {"3.14159x", 3.14159f, 7},
        {"2e5", 2.0f, 1},     {"+1", 0.0f, 0},    {"0.000000000000000000000000001", 1e-27f, 29},
    };
    for (const auto& c : cases) {
        float value = -1.0f;
        EXPECT_EQ(AM_STD::scanDouble(c.text, &value), c.consumed) << c.text;
        EXPECT_FLOAT_EQ(value, c.value) << c.text;
        float scanned = -1.0f;
        EXPECT_EQ(AM_STD::SScanf(c.text, "%f", &scanned), 1) << c.text;
        EXPECT_FLOAT_EQ(scanned, c.value) << c.text;
    }
    float minusZero = 1.0f;
    // The sign is consumed and applied to a zero value; signbit is needed because -0.0 compares
    // equal to 0.0.
    EXPECT_EQ(AM_STD::scanDouble("-", &minusZero), 1);
    EXPECT_TRUE(std::signbit(minusZero));
}

TEST(AM_STD_Scan, TextsRunToTheDelimiter) {
    char key[16], value[16];
    EXPECT_EQ(AM_STD::SScanf("name=Osc", "%s=%s", key, value), 2);
    EXPECT_STREQ(key, "name");
    EXPECT_STREQ(value, "Osc");
    char c = 0;
    int n = 0;
    // With the x left in place, %d starts on it, finds no digits and still counts, which makes 2.
    EXPECT_EQ(AM_STD::SScanf("x7", "%c%d", &c, &n), 2); // %c does not consume
    EXPECT_EQ(c, 'x');
}

TEST(AM_STD_Scan, TextTargetsNeverOverflow) {
    // guard lies directly behind text, so a write past the six bytes would change its # marks.
    struct {
        char text[6];
        char guard[6];
    } target;
    std::memset(&target, '#', sizeof target);
    int after = 0;
    // An array brings its size along: of six bytes, five take avery and the last the NUL.
    EXPECT_EQ(AM_STD::SScanf("averyveryverylongname=5", "%s=%d", target.text, &after), 2);
    EXPECT_STREQ(target.text, "avery");
    EXPECT_EQ(after, 5); // the whole field is read past, only its beginning stored
    EXPECT_EQ(std::string(target.guard, 6), std::string(6, '#'));

    char heap[4];
    EXPECT_EQ(AM_STD::SScanf("abcdef", "%s", AM_STD::TextTarget{heap, sizeof heap}), 1);
    EXPECT_STREQ(heap, "abc");
}

TEST(AM_STD_Scan, TextTargetWithoutSizeIsRefused) {
    ktest::LogCapture log;
    char buffer[8] = "keep";
    // A plain pointer drops the array's size, so there is no limit to write by. The field is still
    // read past, and %d finds the 3.
    char* bare = buffer;
    int n = 0;
    EXPECT_EQ(AM_STD::SScanf("abc 3", "%s %d", bare, &n), 1);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(n, 3);
    EXPECT_EQ(log.joined(), "ERROR[AM_STD::SScanf] %s target without size\n");
}

TEST(AM_STD_Scan, WideTextIsNotSupported) {
    ktest::LogCapture log;
    int n = 0;
    char dummy[4];
    EXPECT_EQ(AM_STD::SScanf("abc:4", "%S:%d", dummy, &n), 1);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(log.joined(), "percent-S not supported in SScanf!\n");
}

TEST(AM_STD_Scan, TooFewTargetsThrowTheReaderText) {
    int a = 0;
    try {
        // The second %d finds no target left. The text arrives as a non-const char*; a thrown
        // const char* would not match the handler below.
        AM_STD::SScanf("1 2", "%d %d", &a);
        FAIL() << "no throw";
    } catch (char* text) {
        EXPECT_STREQ(text, "Error in getNextPtr");
    }
}
