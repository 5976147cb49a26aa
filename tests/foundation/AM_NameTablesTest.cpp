/*
 * Compares the fixed name lists behind the preferences with their expected texts and checks the
 * searches over them. Order matters as much as spelling, because a search answers with an index
 * into the list. One search is told how many slots to look at, while the gamma search walks until
 * it meets an empty slot. A text that is not found gives -1, or a scale of 0 for the UI sizes.
 */
#include "foundation/AM_NameTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The caller passes the count, as a bare slot pointer carries no length; a count above the array
// size would read past its end.
std::vector<std::string> slotTexts(const AM_NameSlot* first, int count) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.emplace_back(first[i]);
    return out;
}

using SlotNames = std::vector<std::string>;

} // namespace

TEST(AM_NameTables, ConstantListsHoldTheirEntriesInOrder) {
    EXPECT_EQ(slotTexts(AM_PrefYesNoNames, 2), (SlotNames{"NO", "YES"}));
    EXPECT_EQ(slotTexts(AM_PrefScrollNames, 2), (SlotNames{"standard", "inverted"}));
    EXPECT_EQ(slotTexts(AM_PrefSmoothingNames, 3), (SlotNames{"OFF", "LIGHT", "SMOOTH"}));
    EXPECT_EQ(slotTexts(AM_PrefClipperNames, 4), (SlotNames{"Bypass", "Hard", "Medium", "Soft"}));
    EXPECT_EQ(slotTexts(AM_PrefClipThresholdNames, 4), (SlotNames{"-6 dB", "0 dB", "6 dB", "12 dB"}));
    EXPECT_EQ(slotTexts(AM_PrefAutoNames, 3), (SlotNames{"never", "on load", "if empty"}));
    EXPECT_EQ(slotTexts(AM_PrefThreadCountNames, 7), (SlotNames{"2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(slotTexts(AM_PrefUISizeNames, 14),
              (SlotNames{"70%", "80%", "90%", "100%", "110%", "120%", "130%", "140%", "150%", "160%", "170%",
                         "180%", "190%", "200%"}));
    // Five names and the empty end slot the gamma walk stops at.
    EXPECT_EQ(slotTexts(AM_PrefGammaNames, 6),
              (SlotNames{"brighter", "bright", "neutral", "dark", "darker", ""}));
    EXPECT_EQ(AM_PrefGammaNameCount, 5);
    // Five names and the end slot make 6 * 32 = 192 bytes; without that slot the gamma walk would
    // run off the array.
    static_assert(sizeof AM_PrefGammaNames == 6 * 32, "32-byte slots");
}

TEST(AM_NameTables, GammaWalkStopsAtTheEmptySlot) {
    EXPECT_EQ(AM_findGammaIndex("neutral"), 2);
    EXPECT_EQ(AM_findGammaIndex("darker"), 4);
    EXPECT_EQ(AM_findGammaIndex("brighter"), 0);
    EXPECT_EQ(AM_findGammaIndex("Neutral"), -1);
    EXPECT_EQ(AM_findGammaIndex(""), -1); // the end slot is no entry
}

TEST(AM_NameTables, UiSizeTextsGiveTheirScale) {
    EXPECT_FLOAT_EQ(AM_uiScaleForName("100%"), 1.0f);
    EXPECT_FLOAT_EQ(AM_uiScaleForName("70%"), 0.7f);
    EXPECT_FLOAT_EQ(AM_uiScaleForName("200%"), 2.0f);
    // The scale is the percentage over 100, so 0 cannot be a listed size and can mark an unknown
    // text.
    EXPECT_EQ(AM_uiScaleForName("210%"), 0.0f);
}

TEST(AM_NameTables, ThreadCountTextOutsideTheListMatchesNothing) {
    // The list starts at "2", so the index is the thread count minus 2.
    EXPECT_EQ(AM_findNameSlot(AM_PrefThreadCountNames, 7, "2"), 0);
    EXPECT_EQ(AM_findNameSlot(AM_PrefThreadCountNames, 7, "8"), 6);
    EXPECT_EQ(AM_findNameSlot(AM_PrefThreadCountNames, 7, "1"), -1);
    EXPECT_EQ(AM_findNameSlot(AM_PrefThreadCountNames, 7, "9"), -1);
}

TEST(AM_NameTables, ControllerChoicesStartWithNoneAndFollowControllerOrder) {
    const AM_NameSlotArray& cc = AM_MidiControllerChoices();
    ASSERT_EQ(cc.count(), 120);
    EXPECT_STREQ(cc[0], "None");
    EXPECT_STREQ(cc[1], "CC 1 Mod Wheel");
    EXPECT_STREQ(cc[2], "CC 2 Breath");
    EXPECT_STREQ(cc[11], "CC 11 Expression");
    EXPECT_STREQ(cc[64], "CC 64 Sustain");
    EXPECT_STREQ(cc[119], "CC 119");
}
