// Search items: equality, emptiness, the typed text's split and tag tokens, and the display text.
#include "presetdb/AM_SearchItem.h"
#include "presetdb/AM_SearchQuery.h"

#include "SearchTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Ids = std::vector<std::int64_t>;
using AM_Presets::SearchItem;

// Fixture holding one tag model and one item that the tests refill. GoogleTest builds it anew for
// each test, so state carries over only between the calls inside one test.
struct SearchItemTags : ::testing::Test {
    AM_Tags::Description model = ktest::searchTagModel();
    SearchItem item;
    // Returns the shared item itself, not a copy, so the next call overwrites what an earlier
    // result showed; a test has to check the item before calling again.
    SearchItem& set(const std::string& text, const Ids& included = {}, const Ids& groups = {}) {
        item.setSearch(text, included, groups, model);
        return item;
    }
};

// Name, typed text, creation time and ID may differ between two equal items. The rest of the test
// changes one thing at a time, restoring b from a in between.
TEST(SearchItem, EqualityComparesWhatIsSearchedOnly) {
    SearchItem a;
    a.searchString = "warm pad";
    a.tagsIncluded = {20001};
    SearchItem b = a;
    b.name = "Mine";
    b.userInput = "other text";
    b.created = 12345;
    b.ID = 7;
    EXPECT_TRUE(a == b);
    b.tagsIncluded.push_back(30001);
    EXPECT_FALSE(a == b);
    b = a;
    b.tagsIncluded = {};
    // The id moves from the included to the excluded list, so a comparison that merged both lists
    // would wrongly call the items equal.
    b.tagsExcluded = {20001};
    EXPECT_FALSE(a == b);
    b = a;
    b.searchPath = "\\User";
    EXPECT_FALSE(a == b);
}

TEST(SearchItem, MadeEmptyAndAPathAloneIsNotEmpty) {
    const auto item = SearchItem::makeShared();
    EXPECT_TRUE(item->empty());
    EXPECT_EQ(item->ID, 0);
    EXPECT_EQ(item->created, 0);
    item->searchPath = "\\User\\Pads";
    EXPECT_FALSE(item->empty());
    // The path must go first; otherwise it alone would keep the item non-empty and the group check
    // below would prove nothing.
    item->searchPath.clear();
    item->allInGroup = {5};
    EXPECT_FALSE(item->empty());
}

// A '#' straight after a letter or a closing quote stays text, and so does one with no name behind
// it. The bytes of an accented letter do not count as part of a word here, so the '#' after "café"
// does start a token.
TEST(SearchSplit, HashStartsATokenOnlyOutsideWordsAndQuotes) {
    struct Case {
        std::string text;
        std::string textPart;
        // Tokens in typed order, without their '#' and without surrounding spaces: "a ## b" gives
        // just "b".
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"a#b", "a#b", {}},
        {"pad \"x #y\" #Bass", "pad \"x #y\"", {"Bass"}},
        {"\"q\"#tag", "\"q\"#tag", {}},
        {"caf\xC3\xA9#Bass", "caf\xC3\xA9", {"Bass"}},
        {"lead #", "lead #", {}},
        {"#", "#", {}},
        {"   #Bass #Lead ", "", {"Bass", "Lead"}},
        {"  warm  #Type:Lead #Character:any", "warm", {"Type:Lead", "Character:any"}},
        {"a ## b", "a", {"b"}},
        {"", "", {}},
    };
    for (const Case& k : cases) {
        const auto split = AM_Presets::splitSearchString(k.text);
        EXPECT_EQ(split.textPart, k.textPart) << k.text;
        EXPECT_EQ(split.tagTokens, k.tokens) << k.text;
    }
}

// The name may stand bare, behind a key, or behind its group and a colon. The key need not be a
// known one ("x=" works too), and letter case is ignored.
TEST_F(SearchItemTags, TagTokensOfEveryKeyNameTheSameTag) {
    for (const char* text : {"#Synth Bass", "#tag=Synth Bass", "#x=Synth Bass", "#TAG=bass:synth bass"}) {
        EXPECT_TRUE(item.parseSearchString(text, model)) << text;
        EXPECT_EQ(set(text).tagsIncluded, Ids{20002}) << text;
        EXPECT_EQ(item.searchString, "") << text;
    }
    // A token with a second '=' names no tag, and neither does a name the model does not hold;
    // both make the parse return false.
    EXPECT_FALSE(item.parseSearchString("#a=b=Bass", model));
    EXPECT_FALSE(item.parseSearchString("#a=b=c=d", model));
    EXPECT_FALSE(item.parseSearchString("#Nothing", model));
}

TEST_F(SearchItemTags, ABareNameInSeveralGroupsIncludesTheLastWhenItIsARealTag) {
    // Sub resolves to a single id although the name occurs in more than one group; 40002 is the
    // last match and lies above the limit that rules out Dual below.
    EXPECT_EQ(set("#Sub").tagsIncluded, Ids{40002});
    // Found as a mark and as 10001: the last is below 12000, so nothing is chosen.
    EXPECT_EQ(set("#Dual").tagsIncluded, Ids{});
    EXPECT_FALSE(item.parseSearchString("#Dual", model));
}

TEST_F(SearchItemTags, AnyOfAGroupBecomesAWholeGroupAndDropsItsTags) {
    set("lead #Dark #Lead:Mono Lead #character:ANY");
    // Dark and Mono Lead are included first. The token for any Character tag then adds group 5 and
    // removes Dark, which belongs to it, while 30001 from another group stays.
    EXPECT_EQ(item.searchString, "lead");
    EXPECT_EQ(item.tagsIncluded, Ids{30001});
    EXPECT_EQ(item.allInGroup, Ids{5});
    // The words "all" and "any" and a leading star mean the same, even with text after the star.
    for (const char* text : {"#Character:all", "#Character:*", "#Character:*x"})
        EXPECT_EQ(set(text).allInGroup, Ids{5});
    // An unknown group, or an ordinary word after a known one, selects no group.
    EXPECT_EQ(set("#Nogroup:any").allInGroup, Ids{});
    EXPECT_EQ(set("#Character:some").allInGroup, Ids{});
    // Including a tag of the group takes the whole-group choice back.
    set("#Character:any #Wide");
    // Wide is a tag of group 5, so including it after the whole group leaves only the tag.
    EXPECT_EQ(item.allInGroup, Ids{});
    EXPECT_EQ(item.tagsIncluded, Ids{50002});
}

// Each case gives the three lists before the call, the tag to include, and the lists expected
// after it. Order matters in the comparison: a newly included tag goes to the end, so {50000,
// 20001} plus 50001 becomes {20001, 50001}.
TEST_F(SearchItemTags, IncludeTagDropsWhatContradictsIt) {
    struct Case {
        Ids included;
        Ids excluded;
        Ids groups;
        std::int64_t id;
        Ids wantIncluded;
        Ids wantExcluded;
        Ids wantGroups;
    };
    // A tag that is already excluded stays excluded, as the first case shows. In the case with
    // groups {2, 4, 2}, including 20002 removes just the first 2 and leaves {4, 2}.
    const Case cases[] = {
        // Paired group: the partner goes from the included tags, else from the excluded ones.
        {{50000, 20001}, {50001}, {}, 50001, {50000, 20001}, {50001}, {}},
        {{50000, 20001}, {}, {}, 50001, {20001, 50001}, {}, {}},
        {{}, {50003}, {}, 50002, {50002}, {}, {}},
        {{}, {}, {}, 50003, {50003}, {}, {}},
        // A sub-category's own tag drops its members; a member drops the own tag.
        {{20001, 20002, 30001}, {20000}, {}, 20000, {20001, 20002, 30001}, {20000}, {}},
        {{20001, 20002, 30001}, {}, {}, 20000, {30001, 20000}, {}, {}},
        {{20000, 30000}, {}, {}, 20001, {30000, 20001}, {}, {}},
        {{}, {20000}, {2, 4, 2}, 20002, {20002}, {}, {4, 2}},
        // Already chosen either way: nothing changes.
        {{40000}, {}, {4}, 40000, {40000}, {}, {4}},
        // In no group: simply appended.
        {{1}, {}, {}, 99999, {1, 99999}, {}, {}},
    };
    for (const Case& k : cases) {
        SearchItem s;
        // The lists are filled directly, because setSearch would replace them and could not set up
        // an excluded tag.
        s.tagsIncluded = k.included;
        s.tagsExcluded = k.excluded;
        s.allInGroup = k.groups;
        s.includeTag(k.id, model);
        EXPECT_EQ(s.tagsIncluded, k.wantIncluded) << k.id;
        EXPECT_EQ(s.tagsExcluded, k.wantExcluded) << k.id;
        EXPECT_EQ(s.allInGroup, k.wantGroups) << k.id;
    }
}

TEST_F(SearchItemTags, SetSearchReplacesEverythingAndDropsAdjacentRepeats) {
    // Leftovers from an earlier search, which setSearch must wipe along with the text.
    item.searchPath = "\\User";
    item.tagsExcluded = {40000};
    set("warm #Arp", {20001, 20001, 30001, 20001}, {5, 5, 4});
    EXPECT_EQ(item.userInput, "warm #Arp");
    EXPECT_EQ(item.searchString, "warm");
    EXPECT_EQ(item.searchPath, "");
    EXPECT_EQ(item.tagsExcluded, Ids{});
    // Only neighbouring repeats collapse: the two leading 20001 become one, the later 20001
    // survives behind 30001, and Arp from the text is appended as 40000.
    EXPECT_EQ(item.tagsIncluded, (Ids{20001, 30001, 20001, 40000}));
    // Arp is a tag of group 4, so including it takes group 4 back out of the whole groups.
    EXPECT_EQ(item.allInGroup, Ids{5});
    set("");
    EXPECT_EQ(item.searchString, "");
    EXPECT_TRUE(item.empty());
}

TEST_F(SearchItemTags, DisplayTextDropsLooseStarsAndShowsPathAndTags) {
    struct Case {
        std::string text;
        std::string path;
        bool withTags;
        std::string display;
    };
    // Stars vanish from loose words but stay inside quotes and in a "name=" term. A group is shown
    // only where the bare name would not lead back to the tag: "#Lead:Mono Lead" keeps it,
    // "#Bass:Bass" shrinks to "#Bass".
    const Case cases[] = {
        {"*pad* \"a*b\" name=Pad* x*", "", true, "pad \"a*b\" name=Pad* x"},
        {"warm #Character:any #Sub #Lead:Mono Lead", "\\User\\Pads", true,
         "warm @\\User\\Pads #Character:* #Sub #Lead:Mono Lead"},
        {"warm #Character:any #Sub", "\\User", false, "warm @\\User"},
        {"#Bass:Bass", "", true, "#Bass"},
        {"", "\\Factory", true, "@\\Factory"},
    };
    for (const Case& k : cases) {
        SearchItem s;
        s.setSearch(k.text, {}, {}, model);
        // Set after setSearch, which clears the path.
        s.searchPath = k.path;
        EXPECT_EQ(s.toDisplayString(model, k.withTags), k.display) << k.text;
    }
    // A group id the model does not know and an excluded tag both add nothing to the text.
    SearchItem unknown;
    unknown.allInGroup = {77};
    unknown.tagsExcluded = {50000};
    EXPECT_EQ(unknown.toDisplayString(model, true), "");
}

} // namespace
