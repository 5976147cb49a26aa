/*
 * Checks how a printf-like format and its arguments become a list of entries that typed getters
 * read back. collect walks the format and stores an entry for each conversion it accepts; the
 * getters then share one read position, so they must be called in format order. The flag after the
 * format decides whether integers keep their full width.
 */
#include "foundation/AM_ArgList.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

// Neither %% nor the unknown %q takes an argument, so the 4 goes to %f and four entries remain.
TEST(AM_ArgList, TakesOneEntryPerConversionInFormatOrder) {
    AM_ArgList list;
    const char* text = "abc";
    AM_ArgList::collect(list, "%d %s %% %.3f %q %f", false, -7, text, 2.5, 4);
    ASSERT_EQ(list.count, 4);
    EXPECT_EQ(list.getNextInt(), -7);
    EXPECT_EQ(static_cast<const char*>(list.getNextPtr()), text);
    EXPECT_DOUBLE_EQ(list.getNextDouble(), 2.5);
    EXPECT_DOUBLE_EQ(list.getNextDouble(), 4.0); // an int given for %f is converted
}

TEST(AM_ArgList, ReadingPastTheEndThrowsItsText) {
    AM_ArgList list;
    AM_ArgList::collect(list, "%d %d", false, 1);
    EXPECT_EQ(list.getNextInt(), 1);
    // The text must be thrown as a non-const char*; a const char* would not match these handlers.
    try {
        list.getNextInt();
        FAIL() << "no throw";
    } catch (char* text) {
        EXPECT_STREQ(text, "Error in getNextInt");
    }
    try {
        list.getNextPtr();
        FAIL() << "no throw";
    } catch (char* text) {
        EXPECT_STREQ(text, "Error in getNextPtr");
    }
}

// Without the flag, 0x1234567890 is cut to its low 32 bits, 0x34567890.
TEST(AM_ArgList, IntegersKeepLowHalfUnlessWide) {
    AM_ArgList narrow, wide;
    AM_ArgList::collect(narrow, "%x", false, 0x1234567890LL);
    AM_ArgList::collect(wide, "%x", true, 0x1234567890LL);
    EXPECT_EQ(narrow.entries[0], 0x34567890u);
    EXPECT_EQ(wide.entries[0], 0x1234567890u);
}

TEST(AM_ArgList, NumbersGivenForPointerCodesBecomeNull) {
    AM_ArgList list;
    // Each mismatched number still uses up its entry, as null, so the 5 stays lined up with %d.
    AM_ArgList::collect(list, "%s %S %v %R %d", false, 0x1234, 7.5, 99, -1, 5);
    ASSERT_EQ(list.count, 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(list.getNextPtr(), nullptr) << i;
    EXPECT_EQ(list.getNextInt(), 5);
}

TEST(AM_ArgList, BadPrecisionTakesNothing) {
    AM_ArgList list;
    // Both a negative precision and a dot without digits drop the conversion, leaving the 5 for
    // %d.
    AM_ArgList::collect(list, "%.-2f %.f %d", false, 5);
    ASSERT_EQ(list.count, 1);
    EXPECT_EQ(list.getNextInt(), 5);
}

TEST(AM_ArgList, NeverWritesBeyondHundredEntries) {
    std::string format;
    for (int i = 0; i < 120; ++i)
        format += "%d";
    // 120 conversions and 102 arguments both exceed the limit, so only the capacity can end the
    // collecting.
    AM_ArgList list;
    AM_ArgList::collect(list, format.c_str(), false, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                        17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37,
                        38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55, 56, 57, 58,
                        59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,
                        80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 96, 97, 98, 99, 100,
                        101, 102);
    EXPECT_EQ(list.count, AM_ArgList::kMaxEntries);
}
