// The tag model read from a tags database built from a definition file.
#include "presetdb/AM_TagModel.h"

#include "TagTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

using AM_Tags::Description;
using Ids = std::vector<std::int64_t>;

// Every test starts from a model read out of a freshly built tags file. The model is a snapshot,
// so a test that edits the database must call model() again to see the change. Expected ids follow
// the rule of group id times 10000 plus position.
struct TagModel : ::testing::Test, ktest::TagFiles {
    Description m;
    void SetUp() override {
        writeDefinition(ktest::kTagDefinition);
        writeMap();
        build();
        m = model();
    }
    // Matches the exact case of the name. The reference points into m, so fetch it again after m
    // has been assigned.
    const AM_Tags::TagGroup& group(const char* name) {
        const AM_Tags::TagGroup* g = AM_Tags::findGroup(m, name, AM_Tags::compareBytes);
        EXPECT_NE(g, nullptr) << name;
        return *g;
    }
};

TEST_F(TagModel, GroupsComeInIdOrderWithTheRangesOfTheirTags) {
    ASSERT_EQ(m.groups.size(), 6u);
    const char* names[] = {"Favourites", "Categories", "Bass", "Lead", "Features", "Character"};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(m.groups[i]->tagGroupID, static_cast<std::int64_t>(i));
        EXPECT_EQ(m.groups[i]->name, names[i]);
    }
    EXPECT_EQ(m.groups[0]->minTagID, 0);
    EXPECT_EQ(m.groups[0]->maxTagID, 3);
    EXPECT_EQ(m.groups[1]->tags.size(), 0u);
    // A group without tags keeps the highest possible value as its minimum, so no ordinary id can
    // fall into its range.
    EXPECT_EQ(m.groups[1]->minTagID, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(m.groups[2]->minTagID, 20000);
    EXPECT_EQ(m.groups[2]->maxTagID, 20002);
    // The parent is optional and is dereferenced here because Lead is a sub-group of Categories,
    // group 1.
    EXPECT_EQ(*m.groups[3]->parentID, 1);
    EXPECT_EQ(m.groups[3]->alternatives, std::vector<std::string>{"LD"});
    EXPECT_EQ(m.groups[5]->mode, 1);
    EXPECT_TRUE(m.displaysGroups);
    EXPECT_EQ(m.NKSKind, 1);
    EXPECT_EQ(m.NKSVersion, 0);
}

TEST_F(TagModel, FeaturesAreLabelledApplicationForAnEffectMapOnly) {
    EXPECT_EQ(group("Features").label, "Application");
    const auto c = tags();
    // The fixture's map gives kind 1. Changing the stored value and reading again is enough to
    // switch the label, as it is chosen while the model loads.
    ktest::execSql(c, "UPDATE tagGlobals SET NKSKind=0;");
    m = model();
    EXPECT_EQ(group("Features").label, "Features");
    EXPECT_EQ(group("Character").label, "Character");
}

TEST_F(TagModel, AnOldTagGlobalsTableIsReportedAndReadWithDefaults) {
    const auto c = tags();
    // Replaces the table with one lacking the three newer columns. The two messages expected below
    // show that NKSVersion is checked separately from the other two.
    ktest::execSql(c,
                   "DROP TABLE tagGlobals; CREATE TABLE tagGlobals(version INT, product TEXT, creation INT);"
                   "INSERT INTO tagGlobals VALUES(1, 'Korvane', 5);");
    ktest::LogCapture log;
    m = model();
    EXPECT_NE(log.joined().find(
                  "ERROR: .tagsdb file is out of date. The displaysGroups or NKSKind field is missing. "
                  "Delete the .tagsdb file."),
              std::string::npos);
    EXPECT_NE(
        log.joined().find("ERROR: .tagsdb file is out of date. The NKSVersion field is missing. Delete the "
                          ".tagsdb file."),
        std::string::npos);
    EXPECT_TRUE(m.displaysGroups);
    EXPECT_EQ(m.NKSKind, 0);
    // The default is 1, while the build had stored 0, so this value cannot be left over from the
    // earlier read.
    EXPECT_EQ(m.NKSVersion, 1);
    EXPECT_EQ(m.groups.size(), 6u);
}

TEST_F(TagModel, TagNameGivesNameQualifiedNameAndShortForm) {
    struct Case {
        std::int64_t id;
        int mode;
        const char* text;
    };
    // Mode 0 gives the plain name, mode 1 puts the sub-group in front, and mode 2 gives the
    // alternative or, failing that, the name. A generic tag in mode 1 is just "Bass", not
    // "Bass:Bass". Id 20005 lies in the number block of Bass but belongs to no tag, so it gives
    // empty text. Mode 7 falls back to the name.
    const Case cases[] = {
        {0, 0, "Junk"},         {1, 2, "1"},       {1, 0, "Favourite 1"},    {20000, 1, "Bass"},
        {20001, 1, "Bass:Sub"}, {20002, 2, "SB"},  {20002, 0, "Synth Bass"}, {40001, 1, "Sequence"},
        {40001, 2, "Seq"},      {40000, 2, "Arp"}, {99999, 0, ""},           {20005, 0, ""},
        {50001, 7, "Dark"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(AM_Tags::tagName(m, k.id, k.mode), k.text) << k.id << " mode " << k.mode;
    // Uses the qualified form, so Bright, whose group has no parent, appears without a prefix.
    EXPECT_EQ(AM_Tags::tagNamesText(m, {20001, 30002, 50000}), "Bass:Sub, Lead:Poly Lead, Bright");
    EXPECT_EQ(AM_Tags::tagNamesText(m, {}), "");
}

TEST_F(TagModel, SubGroupsAndTagCounts) {
    const auto subs = AM_Tags::subGroups(m, group("Categories"));
    ASSERT_EQ(subs.size(), 2u);
    EXPECT_EQ(subs[0]->name, "Bass");
    EXPECT_EQ(subs[1]->name, "Lead");
    // Categories holds no tags itself, so its two sub-groups are counted, not the six tags inside
    // them.
    EXPECT_EQ(AM_Tags::tagCount(m, group("Categories")), 2u);
    EXPECT_EQ(AM_Tags::tagCount(m, group("Character")), 4u);
}

TEST_F(TagModel, ParseTagListIsAscendingWithoutRepeats) {
    // D is no tag name but the alternative of Dark, which gives 50001. The result is ordered by id
    // and not by the text.
    EXPECT_EQ(AM_Tags::parseTagList(m, "Wide, Bright, Wide, D", group("Character")),
              (Ids{50000, 50001, 50002}));
    // Names are matched by exact case, and entries that match nothing are skipped without an
    // error.
    EXPECT_EQ(AM_Tags::parseTagList(m, "wide, Nothing", group("Character")), Ids{});
    // With sub-groups: "Group:Tag" and a bare group name (its generic tag), alternatives as fallback.
    EXPECT_EQ(AM_Tags::parseTagList(m, "Lead:Poly Lead, Bass, LD:Mono Lead, Bass:SB, Nope:Sub",
                                    group("Categories")),
              (Ids{20000, 20002, 30001, 30002}));
    EXPECT_EQ(AM_Tags::parseTagList(m, "LD", group("Categories")), Ids{30000});
}

// The categories as a preset's meta block writes them ("Group: Tag, Tag"), which the loaded
// sound's category parameter holds as they stand.
TEST_F(TagModel, ParseTagListReadsTheMetaBlocksFormOfCategories) {
    struct Case {
        const char* text;
        Ids ids;
    };
    // A "Group:" prefix stays in force for the entries after it. In "Bass: Sub, SB, Lead: Poly
    // Lead" the entry SB is looked up in Bass and gives 20002, then Lead takes over and Poly Lead
    // gives 30002.
    const Case cases[] = {
        {"Bass: Sub", {20001}},
        {"Bass:  Synth Bass ", {20002}},
        {"Lead: Mono Lead, Poly Lead", {30001, 30002}},
        {"Bass: Sub, SB, Lead: Poly Lead", {20001, 20002, 30002}},
        {"Bass: Sub, Mono Lead", {20001}},         // a tag of another group is not taken from the open one
        {"Nope: Sub, Synth Bass", {}},             // an unknown group opens nothing
        {"Lead: Poly Lead, Bass", {20000, 30002}}, // a group's name still gives its generic tag
    };
    for (const Case& k : cases)
        EXPECT_EQ(AM_Tags::parseTagList(m, k.text, group("Categories")), k.ids) << k.text;
}

TEST_F(TagModel, FindTagsByPathTakesOneTwoOrThreeParts) {
    struct Case {
        const char* path;
        Ids ids;
    };
    // Unlike parseTagList, this lookup ignores case. In a three-part path the first part names the
    // kind of group: "cAt" and "Category" are both accepted although "Category" is no prefix of
    // "Categories", while "Mood" finds nothing. Four parts are too many and also give an empty
    // result.
    const Case cases[] = {
        {"sub", {20001}},
        {"seq", {40001}},
        {"Lead", {30000}},
        {"bass:synth bass", {20002}},
        {"BASS:sb", {20002}},
        {"cAt:bass:sub", {20001}},
        {"Category:Lead:Mono Lead", {30001}},
        {"Mood:Bass:Sub", {}},
        {"Cat:Bass:Sub:Extra", {}},
        {"Features:Nothing", {}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(AM_Tags::findTagsByPath(m, k.path), k.ids) << k.path;
}

TEST_F(TagModel, TagsOfAGroupForAPreset) {
    // Maps group ids to the tag ids set on a preset. 20009 and 50077 are absent from the model on
    // purpose.
    const std::map<std::int64_t, Ids> preset = {{2, {20001, 20009}}, {3, {30002}}, {5, {50001, 50077}}};
    // Asking for the parent group collects the entries of sub-groups 2 and 3 in that order, with
    // qualified names.
    const auto categories = AM_Tags::tagsOfGroupForPreset(m, 1, preset);
    ASSERT_EQ(categories.size(), 3u);
    EXPECT_EQ(categories[0].name, "Bass:Sub");
    // An id the model does not know keeps its place as an entry with id -1 and an empty name, so
    // the result has as many entries as the preset has ids.
    EXPECT_EQ(categories[1].tagID, -1);
    EXPECT_EQ(categories[1].name, "");
    EXPECT_EQ(categories[2].name, "Lead:Poly Lead");
    const auto character = AM_Tags::tagsOfGroupForPreset(m, 5, preset);
    ASSERT_EQ(character.size(), 2u);
    EXPECT_EQ(character[0].name, "Dark");
    EXPECT_EQ(character[0].alternatives, std::vector<std::string>{"D"});
    EXPECT_EQ(character[1].tagID, -1);
    // The preset has no entry for group 4, which is an empty result and not an error.
    EXPECT_TRUE(AM_Tags::tagsOfGroupForPreset(m, 4, preset).empty());
}

TEST_F(TagModel, GroupLookupsByNameAndAlternative) {
    EXPECT_EQ(AM_Tags::findGroup(m, "features", AM_Tags::compareBytes), nullptr);
    // Whether case matters is decided by the comparison function passed in; the same text found
    // nothing above.
    EXPECT_EQ(AM_Tags::findGroup(m, "features", AM_Tags::compareNoCase)->tagGroupID, 4);
    EXPECT_EQ(AM_Tags::findGroupByName(m, "LD")->tagGroupID, 3);
    // This lookup accepts alternatives as well as names, but only in their exact case.
    EXPECT_EQ(AM_Tags::findGroupByName(m, "ld"), nullptr);
    EXPECT_EQ(group("Character").findTagByAlternative("b", AM_Tags::compareNoCase)->tagID, 50000);
}

} // namespace
