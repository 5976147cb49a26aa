/*
 * Pins down two lookup helpers: one sorts files into kinds by extension, with the kinds linked to
 * parents in a tree, the other reduces a module's name to its type. Many kind tests use the
 * numeric ids directly, so renumbering or moving a kind breaks the expected lists. Ids outside the
 * table give empty or false answers from some lookups and an exception from others.
 */
#include "presetfile/AM_FileKind.h"
#include "presetfile/AM_ModuleTypeName.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

TEST(AM_FileKind, KindOfPathTakesIdOrderUnlessRestricted) {
    EXPECT_EQ(AM_FileKind::kindOfPath("a/b.vkp"), AM_FileKind::ModulePreset);
    // More than one kind has .vkp. Without a restriction the first by id wins; with one, only
    // kinds below the given kind are candidates.
    EXPECT_EQ(AM_FileKind::kindOfPath("b.vkp", AM_FileKind::Patch), AM_FileKind::TavrPreset);
    EXPECT_EQ(AM_FileKind::kindOfPath("b.zip"), AM_FileKind::PackedFolder);
    EXPECT_EQ(AM_FileKind::kindOfPath("b.midi"), AM_FileKind::MidiFile);
    EXPECT_EQ(AM_FileKind::kindOfPath("b.VKP"), AM_FileKind::None);
    EXPECT_EQ(AM_FileKind::kindOfPath("b.tfx"), AM_FileKind::None);
    EXPECT_EQ(AM_FileKind::kindOfPath("noext"), AM_FileKind::None);
    EXPECT_EQ(AM_FileKind::kindOfPath("b.json", AM_FileKind::Preset), AM_FileKind::None);
}

TEST(AM_FileKind, IsKindOfWalksParentsUpwardOnly) {
    EXPECT_TRUE(AM_FileKind::isKindOf(25, 23));
    EXPECT_FALSE(AM_FileKind::isKindOf(23, 25));
    EXPECT_TRUE(AM_FileKind::isKindOf(16, 23));
    EXPECT_TRUE(AM_FileKind::isKindOf(AM_FileKind::Vst3Preset, AM_FileKind::NativePatch));
    EXPECT_FALSE(AM_FileKind::isKindOf(AM_FileKind::ModulePreset, AM_FileKind::NativePatch));
    // An id outside the table is not even a kind of itself.
    EXPECT_FALSE(AM_FileKind::isKindOf(0, 0));
    EXPECT_FALSE(AM_FileKind::isKindOf(99, 99));
    EXPECT_EQ(AM_FileKind::nameOf(AM_FileKind::ModulePreset), "Module Preset");
    EXPECT_EQ(AM_FileKind::nameOf(31), "");
}

TEST(AM_ModuleTypeName, CutsSlashDigitsAndBlanksAndJoinsEnvelopes) {
    struct Case {
        const char* in;
        const char* out;
    };
    // The slash part goes first, which leaves the 3 of LFO3/Main at the end to be cut. A prefix
    // before Env is dropped as well, and case is kept: ENV1 gives ENV.
    const Case cases[] = {{"ENV1", "ENV"},    {"Osc 12", "Osc"},    {"AmpEnv", "Env"},
                          {"ModEnv2", "Env"}, {"LFO3/Main", "LFO"}, {"main", "main"},
                          {"", ""},           {"42", ""},           {"Env/", "Env"}};
    for (const Case& c : cases)
        EXPECT_EQ(AM_ModuleTypeName::moduleTypeName(c.in), c.out) << c.in;
    EXPECT_EQ(AM_ModuleTypeName::stripAfterSlash("a/b/c"), "a");
}

TEST(AM_FileKind, ChainsSubKindsAndTextKinds) {
    // The chain starts with the kind itself and climbs to the root.
    EXPECT_EQ(AM_FileKind::parentChain(AM_FileKind::NksSynthPreset), (std::vector<int>{14, 13, 7, 6, 5}));
    EXPECT_EQ(AM_FileKind::parentChain(AM_FileKind::Folder), (std::vector<int>{2}));
    EXPECT_EQ(AM_FileKind::subKinds(26, true), (std::vector<int>{27, 28, 29, 30}));
    // With false the list holds only kinds without children: 6, 7 and 13, which appear as parents
    // in the chain above, are missing. The starting kind is not in its own list.
    EXPECT_EQ(AM_FileKind::subKinds(5, false), (std::vector<int>{8, 9, 10, 11, 12, 14, 15}));
    EXPECT_EQ(AM_FileKind::subKinds(AM_FileKind::Patch, true),
              (std::vector<int>{7, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_TRUE(AM_FileKind::subKinds(AM_FileKind::Tuning, true).empty());
    EXPECT_TRUE(AM_FileKind::isTextKind(AM_FileKind::Json));
    EXPECT_TRUE(AM_FileKind::isTextKind(AM_FileKind::Text));
    EXPECT_FALSE(AM_FileKind::isTextKind(AM_FileKind::WavAudio));
    EXPECT_TRUE(AM_FileKind::isProductSpecific(AM_FileKind::Patch));
    EXPECT_FALSE(AM_FileKind::isProductSpecific(AM_FileKind::Tuning));
    for (int unknown : {0, 31, -4}) {
        EXPECT_THROW(AM_FileKind::parentChain(unknown), std::out_of_range) << unknown;
        EXPECT_THROW(AM_FileKind::subKinds(unknown, true), std::out_of_range) << unknown;
        EXPECT_THROW(AM_FileKind::isTextKind(unknown), std::out_of_range) << unknown;
    }
}
