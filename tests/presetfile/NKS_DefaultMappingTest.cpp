/*
 * Checks how tag names are resolved against a tag model, and how a mapping stores and finds types
 * and modes under the resolved names. Adds and lookups both send their names through the model or
 * one of its groups, so an entry added under an alternative name is found under the canonical one
 * and the other way round. A name that does not resolve is dropped when adding and gives an empty
 * list when looking up. The mapping tests therefore fill a mapping first, then query it with other
 * spellings, other features or another model.
 */
#include "presetfile/NKS_DefaultMapping.h"
#include "presetfile/NKS_TagModel.h"

#include "NksTagModel.h"

#include <gtest/gtest.h>

namespace {

using nkstest::TagModel;
using MappedTypes = NKS_TypeList;
using MappedModes = NKS_ModeList;
// Passed where a lookup's further tag lists do not matter to the case. For typesForCategory the
// first of them holds the features, and an empty one selects the poly types.
const std::vector<std::string> kNoTags;

} // namespace

TEST(NKS_resolve, TagsAndCategoriesResolveToCanonicalNames) {
    const TagModel tags = nkstest::smallModel();
    const NKS_TagGroup* features = tags.named("Features");
    struct Case {
        std::string text;
        bool resolves;
        std::string canonical;
    };
    // The text is both input and output: a match by alternative name overwrites it with the tag's
    // own name, so "Arp" comes back as "Arpeggiated", while a miss leaves it as it was. Matching
    // respects case, hence "mono" fails where "Mono" succeeds.
    for (const Case& c : std::vector<Case>{{"Monophonic", true, "Monophonic"},
                                           {"Mono", true, "Monophonic"},
                                           {"Mono Synth", true, "Monophonic"},
                                           {"Arp", true, "Arpeggiated"},
                                           {"mono", false, "mono"},
                                           {"", false, ""}}) {
        std::string text = c.text;
        EXPECT_EQ(NKS_resolveTag(text, features), c.resolves) << c.text;
        EXPECT_EQ(text, c.canonical) << c.text;
    }
    // A null group is an accepted argument that resolves nothing, even for a text the Features
    // group knows.
    std::string text = "Mono";
    EXPECT_FALSE(NKS_resolveTag(text, nullptr));

    struct PairCase {
        NKS_TypePair in;
        bool resolves;
        NKS_TypePair canonical;
    };
    // Both halves have to resolve, the second among the tags of the group found for the first.
    // "Pad" with "Cold" fails on the second half, "pad" with "Warm" on the first, and "Flächen"
    // with "Airy" needs only its first half replaced.
    for (const PairCase& c : std::vector<PairCase>{
             {{"Pad", "Warm"}, true, {"Pad", "Warm"}},
             {{"Pads", "Soft"}, true, {"Pad", "Warm"}},
             {{"Flächen", "Airy"}, true, {"Pad", "Airy"}},
             {{"Echo", "Tape"}, true, {"Delay", "Tape"}},
             {{"pad", "Warm"}, false, {}},
             {{"Pad", "Cold"}, false, {}},
             {{"Strings", "Violin"}, false, {}},
             // An empty sub-category needs a tag named empty or with an empty alternative name.
             {{"Bass", ""}, true, {"Bass", "Any"}},
             {{"Keys", ""}, true, {"Keys", ""}},
             {{"Pad", ""}, false, {}},
         }) {
        NKS_TypePair pair = c.in;
        EXPECT_EQ(NKS_resolveCategory(pair.first, pair.second, tags), c.resolves)
            << c.in.first << "/" << c.in.second;
        // The strings are compared on success only; nothing is promised about what a failed call
        // leaves in them.
        if (c.resolves) {
            EXPECT_EQ(pair, c.canonical) << c.in.first << "/" << c.in.second;
        }
    }
}

TEST(NKS_resolve, TheGroupOfThatNameWinsOverAnAlternativeName) {
    TagModel tags;
    // "Pad" is an alternative of the first group but the name of the second.
    tags.add("Texture", {"Pad"}, {{"Warm"}}).add("Pad", {}, {{"Warm"}, {"Cold"}});
    std::string category = "Pad", sub = "Cold";
    EXPECT_TRUE(NKS_resolveCategory(category, sub, tags));
    EXPECT_EQ(category, "Pad");
    // A tag's own name is found before another tag's alternative name.
    TagModel shadow;
    // "Warm" stands first and lists "Cold" as an alternative, so a single pass that tried names
    // and alternatives together would turn "Cold" into "Warm".
    shadow.add("Pad", {}, {{"Warm", {"Cold"}}, {"Cold"}});
    category = "Pad";
    sub = "Cold";
    EXPECT_TRUE(NKS_resolveCategory(category, sub, shadow));
    EXPECT_EQ(sub, "Cold");
}

TEST(NKS_DefaultMapping, AddsAndLooksUpThroughCanonicalAndAlternativeNames) {
    const TagModel tags = nkstest::smallModel();
    NKS_DefaultMapping m;
    // This call uses alternative names and the next one the canonical names. Both end up under the
    // key Pad/Warm, so their types form one list in the order of the calls.
    m.addCategoryType(NKS_Mapping::kCategoryTypes, "Pads", "Soft", "Synth Pad", "Basic Pad", tags);
    m.addCategoryType(NKS_Mapping::kCategoryTypes, "Pad", "Warm", "Synth Pad", "", tags);
    m.addCategoryMode("Flächen", "Cosy", "Long Release", tags);
    m.addFeatureMode("Arp", "Arpeggiated", tags.named("Features"));
    m.addCharacterMode("Brilliant", "Bright", tags.named("Character"));

    const MappedTypes expected{{"Synth Pad", "Basic Pad"}, {"Synth Pad", ""}};
    // Four spellings of the same key; "Pad" with "Cosy", for example, mixes a canonical group with
    // an alternative tag name.
    for (const NKS_TypePair& category :
         MappedTypes{{"Pad", "Warm"}, {"Pads", "Warm"}, {"Flächen", "Soft"}, {"Pad", "Cosy"}}) {
        EXPECT_EQ(m.typesForCategory(category, kNoTags, kNoTags, tags), expected)
            << category.first << "/" << category.second;
        EXPECT_EQ(m.modesForCategory(category, kNoTags, kNoTags, tags), MappedModes{"Long Release"})
            << category.first;
    }
    EXPECT_EQ(m.modesForFeature("Arpeggiated", {}, kNoTags, tags), MappedModes{"Arpeggiated"});
    EXPECT_EQ(m.modesForFeature("Arp", {}, kNoTags, tags), MappedModes{"Arpeggiated"});
    EXPECT_EQ(m.modesForCharacter("Bright", {}, kNoTags, tags), MappedModes{"Bright"});
    EXPECT_EQ(m.modesForCharacter("Brilliant", {}, kNoTags, tags), MappedModes{"Bright"});
    // Stored under the canonical names only.
    ASSERT_EQ(m.categoryTypeTable(NKS_Mapping::kCategoryTypes).size(), 1u);
    EXPECT_EQ(m.categoryTypeTable(NKS_Mapping::kCategoryTypes).begin()->first, (NKS_TypePair{"Pad", "Warm"}));
    EXPECT_EQ(m.featureModeTable().begin()->first, "Arpeggiated");
    EXPECT_EQ(m.characterModeTable().begin()->first, "Bright");
    EXPECT_EQ(m.categoryModeTable().begin()->first, (NKS_TypePair{"Pad", "Warm"}));
}

TEST(NKS_DefaultMapping, NamesTheModelDoesNotKnowMapToNothing) {
    const TagModel tags = nkstest::smallModel();
    NKS_DefaultMapping m;
    // Ignored when adding: unknown group, unknown tag, case differs, unknown map type.
    m.addCategoryType(NKS_Mapping::kCategoryTypes, "Strings", "Violin", "Bowed Strings", "Violin", tags);
    m.addCategoryType(NKS_Mapping::kCategoryTypes, "Pad", "Cold", "Synth Pad", "", tags);
    m.addCategoryType(NKS_Mapping::kPolyCategoryTypes, "pad", "Warm", "Synth Pad", "", tags);
    // The names here do resolve, so only the map type can be the reason for dropping the entry: 3
    // and -1 denote none of the three type tables.
    m.addCategoryType(3, "Pad", "Warm", "Synth Pad", "", tags);
    m.addCategoryType(-1, "Pad", "Warm", "Synth Pad", "", tags);
    m.addCategoryMode("Strings", "Violin", "Acoustic", tags);
    m.addFeatureMode("Mono", "Monophonic", nullptr);
    m.addFeatureMode("Legato", "Monophonic", tags.named("Features"));
    m.addCharacterMode("Bright", "Bright", tags.named("Features")); // not a tag of that group
    // Index 3 is asked for as well: reading an unknown map type gives an empty table instead of an
    // error.
    for (int mapType : {0, 1, 2, 3})
        EXPECT_TRUE(m.categoryTypeTable(mapType).empty()) << mapType;
    EXPECT_TRUE(m.categoryModeTable().empty());
    EXPECT_TRUE(m.featureModeTable().empty());
    EXPECT_TRUE(m.characterModeTable().empty());

    // And a category naming no group finds nothing, whatever the tables hold.
    m.addCategoryType(NKS_Mapping::kCategoryTypes, "Pad", "Warm", "Synth Pad", "", tags);
    m.addCategoryMode("Pad", "Warm", "Airy", tags);
    EXPECT_TRUE(m.typesForCategory({"Strings", "Warm"}, kNoTags, kNoTags, tags).empty());
    EXPECT_TRUE(m.modesForCategory({"Strings", "Warm"}, kNoTags, kNoTags, tags).empty());
    // The group exists and holds an entry for "Warm", but an empty sub-category does not act as a
    // wildcard for the whole group.
    EXPECT_TRUE(m.typesForCategory({"Pad", ""}, kNoTags, kNoTags, tags).empty());
    EXPECT_TRUE(m.modesForFeature("Legato", {}, kNoTags, tags).empty());
}

// The result joins two tables: the general types of the category come first, then either its mono
// or its poly types. Mono is chosen when the features hold the name that "Mono" resolves to in the
// group "Features", here "Monophonic". The features themselves are compared as given, so a list
// with just "Mono" still yields the poly types.
TEST(NKS_DefaultMapping, MonoTypesOnlyWhenTheFeaturesHoldTheResolvedMonoName) {
    NKS_DefaultMapping m;
    const TagModel tags = nkstest::smallModel();
    m.addCategoryType(NKS_Mapping::kCategoryTypes, "Lead", "Mono Lead", "Synth Lead", "", tags);
    m.addCategoryType(NKS_Mapping::kMonoCategoryTypes, "Lead", "Mono Lead", "Synth Lead", "Classic Mono Lead",
                      tags);
    m.addCategoryType(NKS_Mapping::kPolyCategoryTypes, "Lead", "Mono Lead", "Synth Lead", "Classic Poly Lead",
                      tags);
    const MappedTypes mono{{"Synth Lead", ""}, {"Synth Lead", "Classic Mono Lead"}};
    const MappedTypes poly{{"Synth Lead", ""}, {"Synth Lead", "Classic Poly Lead"}};

    struct Case {
        const char* what;
        std::vector<std::string> features;
        MappedTypes expected;
    };
    for (const Case& c : std::vector<Case>{
             {"resolved name", {"Arpeggiated", "Monophonic"}, mono},
             {"alternative name only", {"Mono"}, poly},
             {"other alternative", {"Mono Synth"}, poly},
             {"no features", {}, poly},
         }) {
        // "Leads" and "Solo" are alternative names, so the category is resolved although the
        // features are not.
        EXPECT_EQ(m.typesForCategory({"Leads", "Solo"}, c.features, kNoTags, tags), c.expected) << c.what;
    }

    // Without a group named "Features" (an alternative name does not count): poly types, no
    // feature modes.
    TagModel noFeatures;
    noFeatures.add("Lead", {}, {{"Mono Lead"}}).add("Feature Tags", {"Features"}, {{"Monophonic", {"Mono"}}});
    // Adding works because the call receives the group itself. The lookup below has to find a
    // group named "Features" in the model and fails, while the same entry is found two lines
    // further down through the other model.
    m.addFeatureMode("Monophonic", "Monophonic", noFeatures.named("Feature Tags"));
    EXPECT_EQ(m.typesForCategory({"Lead", "Mono Lead"}, {"Monophonic"}, kNoTags, noFeatures), poly);
    EXPECT_TRUE(m.modesForFeature("Monophonic", {}, kNoTags, noFeatures).empty());
    EXPECT_EQ(m.modesForFeature("Mono", {}, kNoTags, tags), MappedModes{"Monophonic"});

    // A "Features" group in which "Mono" is itself a tag name.
    TagModel plain;
    // "Mono" now resolves to itself, so the very feature that gave poly types above gives mono
    // types. The name compared comes from the model and is not a fixed text.
    plain.add("Lead", {}, {{"Mono Lead"}}).add("Features", {}, {{"Mono"}});
    EXPECT_EQ(m.typesForCategory({"Lead", "Mono Lead"}, {"Mono"}, kNoTags, plain), mono);
}

TEST(NKS_DefaultMapping, ListsKeepDuplicatesInInsertionOrderAndAreReturnedByValue) {
    const TagModel tags = nkstest::smallModel();
    NKS_DefaultMapping m;
    m.addDefaultType("Synth Pad", "");
    m.addDefaultType("Bass", "Sub Bass");
    m.addDefaultType("Synth Pad", "");
    m.addDefaultMode("Synthetic");
    m.addDefaultMode("Synthetic");
    // "Arp" and "Arpeggiated" share one key, so these three calls build a single list of three
    // modes in call order.
    m.addFeatureMode("Arp", "Tempo-synced", tags.named("Features"));
    m.addFeatureMode("Arpeggiated", "Arpeggiated", tags.named("Features"));
    m.addFeatureMode("Arp", "Tempo-synced", tags.named("Features"));
    m.addCategoryType(NKS_Mapping::kCategoryTypes, "Pad", "Warm", "Synth Pad", "Warm Pad", tags);
    m.addCategoryType(NKS_Mapping::kCategoryTypes, "Pad", "Warm", "Synth Pad", "Basic Pad", tags);
    // "Soft" resolves to "Warm", so this appends the first pair a second time to the same list.
    m.addCategoryType(NKS_Mapping::kCategoryTypes, "Pad", "Soft", "Synth Pad", "Warm Pad", tags);

    EXPECT_EQ(m.defaultTypes(), (MappedTypes{{"Synth Pad", ""}, {"Bass", "Sub Bass"}, {"Synth Pad", ""}}));
    EXPECT_EQ(m.defaultModes(), (MappedModes{"Synthetic", "Synthetic"}));
    EXPECT_EQ(m.modesForFeature("Arp", {}, kNoTags, tags),
              (MappedModes{"Tempo-synced", "Arpeggiated", "Tempo-synced"}));
    EXPECT_EQ(
        m.typesForCategory({"Pad", "Warm"}, kNoTags, kNoTags, tags),
        (MappedTypes{{"Synth Pad", "Warm Pad"}, {"Synth Pad", "Basic Pad"}, {"Synth Pad", "Warm Pad"}}));

    // Clearing or extending a returned list must not reach the mapping, so both sizes are still 3
    // afterwards.
    MappedTypes copy = m.defaultTypes();
    copy.clear();
    MappedModes modes = m.modesForFeature("Arp", {}, kNoTags, tags);
    modes.push_back("Dry");
    EXPECT_EQ(m.defaultTypes().size(), 3u);
    EXPECT_EQ(m.modesForFeature("Arp", {}, kNoTags, tags).size(), 3u);
}

TEST(NKS_DefaultMapping, KeysAreOrderedByteWise) {
    TagModel tags;
    tags.add("Pad", {}, {{"Warm"}, {"Airy"}, {"airy"}, {"Épais"}})
        .add("Bass", {}, {{"Sub"}})
        .add("ambient", {}, {{"Drone"}});
    NKS_DefaultMapping m;
    // The pairs are added in an unsorted order, so the sequence read from the table below cannot
    // be that of insertion.
    for (const NKS_TypePair& c : MappedTypes{{"Pad", "Épais"},
                                             {"ambient", "Drone"},
                                             {"Pad", "airy"},
                                             {"Pad", "Warm"},
                                             {"Bass", "Sub"},
                                             {"Pad", "Airy"}})
        m.addCategoryMode(c.first, c.second, "Dry", tags);
    MappedTypes keys;
    for (const auto& entry : m.categoryModeTable())
        keys.push_back(entry.first);
    // Upper case letters sort before lower case ones, so "Pad/Warm" comes before "Pad/airy" and
    // "ambient" after "Pad". "É" starts with a byte above the ASCII range in UTF-8 and follows
    // "airy".
    EXPECT_EQ(keys, (MappedTypes{{"Bass", "Sub"},
                                 {"Pad", "Airy"},
                                 {"Pad", "Warm"},
                                 {"Pad", "airy"},
                                 {"Pad", "Épais"},
                                 {"ambient", "Drone"}}));
}
