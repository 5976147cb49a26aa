/*
 * Checks the fixed MIDI name tables text by text. The CC name list starts at controller 1, so
 * controller n sits at index n - 1, while the choice list puts "None" first and has controller n
 * at index n. The CC list is shared, so building it again must leave it unchanged. The number
 * table holds the plain numbers first and the 14-bit pairs after them, and the column function
 * picks between those two forms by mode.
 */
#include "foundation/AM_MidiControllerNames.h"

#include <gtest/gtest.h>

#include <string>

TEST(AM_MidiControllerNames, ControllerNamesCoverOneTo119WithTheirCommonUses) {
    AM_NameSlotArray names = AM_getMidiCCNames();
    ASSERT_EQ(names.count(), 119);
    struct Case {
        int controller;
        const char* name;
    };
    // Most rows sit where the naming changes, such as 83 to 85. Controller 9 ends in a space, and
    // EXPECT_STREQ compares that too.
    const Case cases[] = {{1, "CC 1 Mod Wheel"},
                          {2, "CC 2 Breath"},
                          {3, "CC 3"},
                          {4, "CC 4 Foot Ctrl"},
                          {5, "CC 5 Portamento"},
                          {6, "CC 6"},
                          {7, "CC 7 Volume"},
                          {8, "CC 8 Balance"},
                          {9, "CC 9 "},
                          {10, "CC 10 Pan"},
                          {11, "CC 11 Expression"},
                          {12, "CC 12 Effects 1"},
                          {13, "CC 13 Effects 2"},
                          {14, "CC 14"},
                          {16, "CC 16 General 1"},
                          {19, "CC 19 General 4"},
                          {20, "CC 20"},
                          {63, "CC 63"},
                          {64, "CC 64 Sustain"},
                          {65, "CC 65 Portamento"},
                          {66, "CC 66 Sostenuto"},
                          {67, "CC 67 Soft Pedal"},
                          {68, "CC 68 Legato"},
                          {69, "CC 69 Hold 2"},
                          {70, "CC 70 Sound 1"},
                          {79, "CC 79 Sound 10"},
                          {80, "CC 80 General 5"},
                          {83, "CC 83 General 8"},
                          {84, "CC 84 Portamento"},
                          {85, "CC 85"},
                          {90, "CC 90"},
                          {91, "CC 91 FX1 Depth"},
                          {95, "CC 95 FX5 Depth"},
                          {96, "CC 96"},
                          {119, "CC 119"}};
    for (const Case& c : cases)
        EXPECT_STREQ(names[c.controller - 1], c.name) << c.controller;
    // rfind with start position 0 can only match at the front, so a result of 0 means the name
    // begins with its own number. This also covers the entries the case table leaves out.
    for (const auto& entry : AM_MidiCCNameList::shared().entries())
        EXPECT_EQ(std::string(entry.name).rfind("CC " + std::to_string(entry.number), 0), 0u);
}

TEST(AM_MidiControllerNames, SecondBuildAddsNoDuplicates) {
    AM_buildMidiCCNames();
    AM_buildMidiCCNames();
    EXPECT_EQ(AM_MidiCCNameList::shared().entries().size(), 119u);
    AM_NameSlotArray choices;
    // The build must replace what the array holds: "None" plus 119 names gives 120, and a kept
    // "stale" would give 121.
    choices.append("stale");
    AM_buildMidiControllerChoices(choices);
    ASSERT_EQ(choices.count(), 120);
    EXPECT_STREQ(choices[0], "None");
    EXPECT_STREQ(choices[64], "CC 64 Sustain");
}

TEST(AM_MidiControllerNames, ModeTypeChannelAndNumberTables) {
    const char* modes[] = {"none",          "normal",   "integer",      "fine",   "octaves",
                           "semitone",      "selected", "fineSelected", "page",   "pageUpDown",
                           "pageLeftRight", "pageLeft", "pageRight",    "pageUp", "pageDown"};
    ASSERT_EQ(AM_MidiAssignModeCount, 15);
    for (int i = 0; i < 15; ++i)
        EXPECT_STREQ(AM_MidiAssignModeNames[i], modes[i]);
    const char* types[] = {"Encoder127", "Encoder64", "Continuous7bit", "Continuous14bit"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(AM_MidiCCModeNames[i], types[i]);
    EXPECT_STREQ(AM_MidiChannelNames[0], "1");
    EXPECT_STREQ(AM_MidiChannelNames[15], "16");
    EXPECT_STREQ(AM_MidiCCNumberNames[0], "1");
    EXPECT_STREQ(AM_MidiCCNumberNames[126], "127");
    // The pairs follow the 127 plain numbers, so pair n is at 127 + n and joins n with n + 32:
    // index 137 gives 10 and 42.
    EXPECT_STREQ(AM_MidiCCNumberNames[127], "00+32");
    EXPECT_STREQ(AM_MidiCCNumberNames[137], "10+42");
    EXPECT_STREQ(AM_MidiCCNumberNames[158], "31+63");
}

TEST(AM_MidiControllerNames, ControllerColumnNamesIncludeControllerZero) {
    EXPECT_STREQ(AM_midiControllerColumnName(0, 2), "0");
    EXPECT_STREQ(AM_midiControllerColumnName(1, 2), "1");
    EXPECT_STREQ(AM_midiControllerColumnName(127, 0), "127");
    // Mode 3 is Continuous14bit in the type table. Only controllers 0 to 31 have a partner 32
    // higher, so 32 itself falls back to its plain number.
    EXPECT_STREQ(AM_midiControllerColumnName(0, 3), "00+32"); // 14-bit pair
    EXPECT_STREQ(AM_midiControllerColumnName(31, 3), "31+63");
    EXPECT_STREQ(AM_midiControllerColumnName(32, 3), "32");
}
