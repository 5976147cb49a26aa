// Curve parameter names from a descriptor's format: one "%d" and nothing else printf would read.
#include "splineedit/CurveNameFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

TEST(CurveNameFormat, BuildsOnlyFromOneDecimalConversion) {
    struct Row {
        const char* format;
        int number;
        bool ok;
        const char* name;
    };
    const Row rows[] = {
        {"Crv%d", 5, true, "Crv5"}, {"%d", 32, true, "32"}, {"C%dx", -7, true, "C-7x"}, {"Crv", 1, false, ""},
        {"%d%d", 1, false, ""},     {"%s", 1, false, ""},   {"%n%d", 1, false, ""},     {"%%d", 1, false, ""},
        {"%5d", 1, false, ""},      {"Crv%", 1, false, ""}, {"%x", 1, false, ""},       {"", 1, false, ""},
    };
    for (const Row& row : rows) {
        char out[32];
        std::memset(out, 'z', sizeof out);
        EXPECT_EQ(CurveNameFormat::isValid(row.format, 32), row.ok) << row.format;
        EXPECT_EQ(CurveNameFormat::build(row.format, 32, row.number, out, sizeof out), row.ok) << row.format;
        EXPECT_STREQ(out, row.name) << row.format;
    }
}

TEST(CurveNameFormat, StaysWithinTheFieldAndTheBuffer) {
    // A field filled to its width without a terminator is read only up to the width.
    char field[8];
    std::memcpy(field, "ABCDEF%d", 8);
    char out[32];
    EXPECT_TRUE(CurveNameFormat::build(field, sizeof field, 12, out, sizeof out));
    EXPECT_STREQ(out, "ABCDEF12");
    std::memcpy(field, "ABCDEFG%", 8); // the "%d" would lie past the width
    EXPECT_FALSE(CurveNameFormat::build(field, sizeof field, 12, out, sizeof out));

    // A name that does not fit is refused, not cut.
    char small[6];
    EXPECT_TRUE(CurveNameFormat::build("Crv%d", 32, 12, small, sizeof small));
    EXPECT_STREQ(small, "Crv12");
    EXPECT_FALSE(CurveNameFormat::build("Crv%d", 32, 123, small, sizeof small));
    EXPECT_STREQ(small, "");
    EXPECT_TRUE(CurveNameFormat::build("%d", 32, INT_MIN, out, sizeof out));
    EXPECT_EQ(std::string(out), std::to_string(INT_MIN));
    EXPECT_FALSE(CurveNameFormat::build("%d", 32, 1, out, 0));
    EXPECT_FALSE(CurveNameFormat::isValid(nullptr, 32));
}
