/*
 * Checks the fixed tables of tempo-synced note names, note rates and bar names against values
 * worked out independently. The expected rate is the reciprocal of a length parsed from the note's
 * own name, so a name and a rate that drift apart in order are caught. The last test covers the
 * fixed-size slot that such names are copied into.
 */
#include "params/AM_SyncLists.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

const char* const kNotes[kSyncNoteCount] = {
    "1/64",     "1/32",    "1/16",    "1/8",     "1/4",       "1/2",      "1/1",      "1/32 dot",
    "1/16 dot", "1/8 dot", "1/4 dot", "1/2 dot", "1/16 trip", "1/8 trip", "1/4 trip", "1/2 trip",
    "1/1 trip", "2/1",     "3/1",     "4/1",     "5/1",       "6/1",      "7/1",      "8/1"};

// Length of "a/b" with an optional " dot" or " trip", in quarter notes.
double lengthInQuarters(const std::string& name) {
    int a = 0, b = 0;
    EXPECT_EQ(std::sscanf(name.c_str(), "%d/%d", &a, &b), 2) << name;
    // A whole note is four quarters, so "1/8" gives 4 * 1 / 8 = 0.5, "1/8 dot" 0.75 and "1/8 trip"
    // one third.
    double length = 4.0 * a / b;
    if (name.find(" dot") != std::string::npos) length *= 1.5;
    if (name.find(" trip") != std::string::npos) length *= 2.0 / 3.0;
    return length;
}

} // namespace

TEST(AM_SyncLists, NoteNamesAndRatesInTheirOrder) {
    for (int i = 0; i < kSyncNoteCount; ++i) {
        EXPECT_STREQ(AM_SyncNoteNames[i], kNotes[i]) << i;
        EXPECT_DOUBLE_EQ(AM_SyncNoteRates[i], 1.0 / lengthInQuarters(kNotes[i])) << kNotes[i];
    }
    // Literal values guard against a mistake in the helper: "1/32 dot" lasts 0.125 * 1.5 = 0.1875
    // quarters, and "1/1 trip" lasts 8/3.
    EXPECT_DOUBLE_EQ(AM_SyncNoteRates[7], 16.0 / 3.0);
    EXPECT_DOUBLE_EQ(AM_SyncNoteRates[16], 0.375);
}

TEST(AM_SyncLists, RatesInCyclesPerSecondFollowTheTempo) {
    const double tempo = 120.0;
    EXPECT_DOUBLE_EQ(AM_SyncNoteRates[4] * tempo / 60.0, 2.0);   // "1/4"
    EXPECT_DOUBLE_EQ(AM_SyncNoteRates[12] * tempo / 60.0, 12.0); // "1/16 trip"
}

TEST(AM_SyncLists, TimeNoteNamesPutThreeTimeBasesBeforeTheNotes) {
    // The LFO's "Sync" runs from -3 to 23: value v shows entry v + 3.
    struct Case {
        int value;
        const char* name;
    };
    for (const Case c : {Case{-3, "0.1s"}, Case{-2, "1s"}, Case{-1, "10s"}, Case{0, "1/64"}, Case{2, "1/16"},
                         Case{23, "8/1"}})
        EXPECT_STREQ(AM_SyncTimeNoteNames[c.value + 3], c.name) << c.value;
    for (int i = 0; i < kSyncNoteCount; ++i)
        EXPECT_STREQ(AM_SyncTimeNoteNames[i + 3], AM_SyncNoteNames[i]);
}

TEST(AM_SyncLists, BarNamesCountBarsFromOffAndEachBar) {
    EXPECT_STREQ(AM_SyncBarNames[0], "off");
    EXPECT_STREQ(AM_SyncBarNames[1], "each bar");
    for (int n = 2; n < kSyncBarCount; ++n)
        EXPECT_EQ(std::string(AM_SyncBarNames[n]), std::to_string(n) + " bars");
}

TEST(AM_NameSlot, FillKeepsThirtyOneCharactersAndTerminates) {
    AM_NameSlot slot;
    // Prefilling with 'x' leaves no zero byte in the slot, so the terminator must come from the
    // fill itself.
    std::memset(slot, 'x', sizeof slot);
    AM_fillNameSlot(slot, std::string(40, 'a').c_str());
    EXPECT_EQ(std::string(slot), std::string(31, 'a'));
    AM_fillNameSlot(slot, "1/4");
    EXPECT_STREQ(slot, "1/4");
}
