// The inspector's tag editing over a real database and real preset files: the menus read back from
// the menu model, removing and setting tags, and the search made from a preset's tags.
#include "PresetInspectorRig.h"

#include "browser/PresetSearchFolder.h"
#include "presetdb/AM_DatabaseSearchLists.h"
#include "presetdb/AM_ListingQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using kinspector::InspectorRig;

// Records the broadcasts that reach the control tree.
class InspectorMessageProbe : public kvc::TestControl {
public:
    using kvc::TestControl::TestControl;
    // A focus message without a string is kept as an empty one, because a std::string can't be
    // built from a null pointer. The data pointer is read as text for this one kind; for other
    // kinds it may point to something else.
    void receiveMessage(AM_Object* sender, int32_t kind, int32_t index, void* data) override {
        if (kind == AM_View_PresetInspector::kMsgFocusTagGroup)
            heard.emplace_back(index, data ? static_cast<const char*>(data) : "");
        // The message goes on to the base control whatever its kind, so recording doesn't change
        // how the tree handles it.
        kvc::TestControl::receiveMessage(sender, kind, index, data);
    }
    std::vector<std::pair<int32_t, std::string>> heard;
};

// Reads in binary so that line ends reach the caller as stored. A file that can't be opened gives
// an empty string rather than a failure here.
std::string inspectorFileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The rig with "Sub One" current, carrying Sub and Reese, Arp and Chord, Dark.
struct TaggedInspector : InspectorRig {
    // Declared before the constructor body looks up the ID; the rig's library lives in the base
    // class, so it exists by the time this path is formed.
    fs::path file = lib.localDir / "Bass" / "Sub One.vkp";
    std::int64_t preset = -1;

    // The tags are written twice: as database rows, and as the Meta parameters that the inspector
    // builds its buttons from. Both must name the same tags, and both must be in place before
    // start() runs the first refresh.
    explicit TaggedInspector(bool displaysGroups = true) {
        const_cast<AM_Tags::Description&>(lib.model()).displaysGroups = displaysGroups;
        preset = lib.idOf(file);
        // EXPECT rather than ASSERT, because ASSERT returns from the enclosing function and can't
        // be used in a constructor.
        EXPECT_TRUE(lib.impl().tagsNoCheck(preset, {lib.tag("Bass", "Sub"), lib.tag("Bass", "Reese"),
                                                    lib.tag("Features", "Arp"), lib.tag("Features", "Chord"),
                                                    lib.tag("Character", "Dark")}));
        lib.makeCurrent(file);
        setMeta("MetaCat", "Bass:Sub, Bass:Reese");
        setMeta("MetaF", "Arp, Chord");
        setMeta("MetaCha", "Dark");
        start();
    }
    // A missing menu is recorded as a failure and replaced by an empty one, so the caller goes on
    // without reading an empty optional. The menu is moved out, so it belongs to the caller and
    // can outlive the inspector.
    AM_Menu::Menu menuOf(AM_ViewControl* sender) {
        std::optional<AM_Menu::Menu> menu = inspector->buildTagMenu(sender);
        EXPECT_TRUE(menu.has_value());
        return menu ? std::move(*menu) : AM_Menu::Menu();
    }
    // Fetches the buttons anew on each call, so a test holds no button from before a refresh. An
    // index past the end gives nullptr.
    AM_StateButton::Control* button(AM_View_Header* header, std::size_t i) {
        const std::vector<AM_StateButton::Control*> all = inspector->tagButtons(header);
        return i < all.size() ? all[i] : nullptr;
    }
};

// Looks at the menu's direct items and compares the whole title, count included: "Bass (2)" is
// found, "Bass" is not. The result points into the given menu.
AM_Menu::Menu* inspectorSubMenu(AM_Menu::Menu& menu, const std::string& title) {
    for (std::size_t i = 0; i < menu.getCount(); ++i)
        if (auto* m = dynamic_cast<AM_Menu::Menu*>(menu.getItem(i)); m && m->getTitle() == title) return m;
    return nullptr;
}

TEST(AM_View_PresetInspectorTags, ACategoryButtonOffersRemovalSearchAndOneSubMenuPerSubGroup) {
    TaggedInspector t;
    // Buttons follow the order of the names in MetaCat, "Bass:Sub, Bass:Reese", so index 1 is
    // Reese.
    AM_StateButton::Control* reese = t.button(t.inspector->getCategoriesHeader(), 1);
    ASSERT_NE(reese, nullptr);
    ASSERT_EQ(std::string(reese->getText()), "Bass:Reese");
    AM_Menu::Menu menu = t.menuOf(reese);
    const std::vector<std::string> top = kbv::menuTitles(menu);
    // Has to stop the test when it fails: the next check takes begin() + 6, which would run past
    // the end of a shorter list.
    ASSERT_GE(top.size(), 6u);
    // The number in a sub-menu's title counts the preset's tags in that group: Sub and Reese make
    // "Bass (2)", and no Pad tag gives "Pad (0)".
    EXPECT_EQ(std::vector<std::string>(top.begin(), top.begin() + 6),
              (std::vector<std::string>{"Remove Tag 'Bass:Reese'", "---", "Create Search from Tags", "---",
                                        "Bass (2)", "Pad (0)"}));
    AM_Menu::Menu* bass = inspectorSubMenu(menu, "Bass (2)");
    ASSERT_NE(bass, nullptr);
    const std::vector<std::string> bassItems = kbv::menuTitles(*bass);
    // Searched for rather than compared at an index, because the Bass group holds further tags
    // besides these two.
    EXPECT_NE(std::find(bassItems.begin(), bassItems.end(), "[x]Sub"), bassItems.end());
    EXPECT_NE(std::find(bassItems.begin(), bassItems.end(), "[x]Reese"), bassItems.end());

    // Without the grouped display the sub-groups' tags follow flat, by their first alternative name.
    TaggedInspector flat(false);
    // Button 0 is Sub, which has no alternative name and so keeps its own. Reese appears as RS and
    // is checked; Glass appears as GL and is unchecked, because the preset doesn't carry it.
    AM_Menu::Menu plain = flat.menuOf(flat.button(flat.inspector->getCategoriesHeader(), 0));
    const std::vector<std::string> items = kbv::menuTitles(plain);
    EXPECT_EQ(items.front(), "Remove Tag 'Sub'") << "the button reads the first alternative, or the name";
    EXPECT_NE(std::find(items.begin(), items.end(), "[x]RS"), items.end());
    EXPECT_NE(std::find(items.begin(), items.end(), "GL"), items.end());
    EXPECT_EQ(inspectorSubMenu(plain, "Bass (2)"), nullptr);
}

TEST(AM_View_PresetInspectorTags, TheFeaturesHeaderHasNoRemoveItemAndChecksThePresetsTags) {
    TaggedInspector t;
    // A header stands for no single tag, so the menu starts with the search item. The tags come in
    // the model's order, which puts Sequence between the two checked ones.
    AM_Menu::Menu menu = t.menuOf(t.inspector->getFeaturesHeader());
    EXPECT_EQ(kbv::menuTitles(menu),
              (std::vector<std::string>{"Create Search from Tags", "---", "[x]Arp", "Sequence", "[x]Chord"}));
    // Any other sender is not the inspector's.
    EXPECT_FALSE(t.inspector->requestMenu(t.root, 0, 0, 2));
    EXPECT_TRUE(t.inspector->requestMenu(t.inspector->getFeaturesHeader(), 0, 0, 2));
    // No current preset: no menu.
    InspectorRig none;
    none.start();
    // Rules out a null sender, which could also lead to no menu and let the next check pass for
    // the wrong reason.
    ASSERT_NE(none.inspector->getFeaturesHeader(), nullptr);
    EXPECT_FALSE(none.inspector->buildTagMenu(none.inspector->getFeaturesHeader()).has_value());
}

TEST(AM_View_PresetInspectorTags, ItemsAreEnabledOnlyWhenTheDatabaseIsReady) {
    struct Case {
        int scanState;
        bool enabled;
        bool checks;
    };
    // Being enabled and showing checks are separate: states 3 and 2 disable the items but still
    // show the preset's tags as checked, while state 4 loses the checks as well.
    for (const Case k :
         {Case{6, true, true}, Case{3, false, true}, Case{2, false, true}, Case{4, false, false}}) {
        SCOPED_TRACE(k.scanState);
        TaggedInspector t;
        // Set after the fixture is complete, so its tags are still written in the rig's starting
        // state.
        t.lib.impl().setScanState(k.scanState);
        AM_Menu::Menu menu = t.menuOf(t.inspector->getFeaturesHeader());
        for (std::size_t i = 0; i < menu.getCount(); ++i) {
            if (auto* a = dynamic_cast<AM_Menu::Action*>(menu.getItem(i))) {
                EXPECT_EQ((a->flags & AM_Menu::kDisabled) == 0, k.enabled) << a->getTitle();
            }
        }
        const std::vector<std::string> titles = kbv::menuTitles(menu);
        // One comparison serves both outcomes. A disabled item's title ends in "(off)", so state 3
        // must contain "[x]Arp(off)", and state 4 must not.
        EXPECT_EQ(std::find(titles.begin(), titles.end(), k.enabled ? "[x]Arp" : "[x]Arp(off)") !=
                      titles.end(),
                  k.checks);
        // Puts the usable state back before the fixture is torn down.
        t.lib.impl().setScanState(6);
    }
}

TEST(AM_View_PresetInspectorTags, UncheckingATagRemovesItEverywhereThenRefreshesOnce) {
    TaggedInspector t;
    const std::int64_t arp = t.lib.tag("Features", "Arp");
    AM_Menu::Menu menu = t.menuOf(t.inspector->getFeaturesHeader());
    // Taken after start() and after the menu is built, so the later counts measure the edit alone.
    const int refreshed = t.inspector->getRefreshCount();
    ASSERT_TRUE(kbv::choose(menu, "Arp"));

    std::vector<std::int64_t> left = t.lib.tagsOf(t.preset);
    EXPECT_EQ(std::find(left.begin(), left.end(), arp), left.end()) << "the database row is gone";
    // Asks the table directly as well, so a list held in memory can't hide a row that is still
    // there.
    EXPECT_EQ(ktest::intOf(t.lib.impl().connection(),
                           "SELECT COUNT(*) FROM tagMap WHERE presetID=" + std::to_string(t.preset) +
                               " AND tagID=" + std::to_string(arp) + ";"),
              0);
    const std::string written = inspectorFileText(t.file);
    // Cuts the text at the first comment end, so an "Arp" in the preset's body can't affect the
    // searches below.
    const std::string block = written.substr(0, written.find("*/"));
    // With a start position of 0, rfind can match only at the very beginning, which makes this a
    // starts-with test.
    ASSERT_EQ(block.rfind("/*@Meta", 0), 0u) << "the file has a meta block";
    EXPECT_NE(block.find("Chord"), std::string::npos) << "the file's meta block follows the database";
    EXPECT_EQ(block.find("Arp"), std::string::npos) << block;
    // The edit leaves the tag's ID here as a note for the next layout pass, which rewrites the
    // parameter of the tag's group and resets the ID to -1.
    EXPECT_EQ(t.inspector->getTagToSync(), arp);
    EXPECT_EQ(t.inspector->getRefreshCount(), refreshed) << "nothing refreshes inside the edit";

    t.tick(); // writes the group back through its port
    EXPECT_EQ(t.meta("MetaF"), "Chord");
    EXPECT_EQ(t.inspector->getTagToSync(), -1);
    EXPECT_EQ(t.inspector->getRefreshCount(), refreshed);
    t.tick(); // the port's new value: one refresh
    EXPECT_EQ(t.inspector->getRefreshCount(), refreshed + 1);
    EXPECT_EQ(t.buttonTexts(t.inspector->getFeaturesHeader()), (std::vector<std::string>{"Chord"}));
    // A further pass changes nothing: the inspector's own write must not keep setting off new
    // refreshes.
    t.tick();
    EXPECT_EQ(t.inspector->getRefreshCount(), refreshed + 1);

    // Removing a category tag rewrites the categories' parameter with the remaining names.
    AM_Menu::Menu remove = t.menuOf(t.button(t.inspector->getCategoriesHeader(), 0));
    // Button 0 is Bass:Sub, so its menu offers to remove that tag and leaves Reese as the one
    // remaining name.
    ASSERT_TRUE(kbv::choose(remove, "Remove Tag 'Bass:Sub'"));
    t.tick();
    EXPECT_EQ(t.meta("MetaCat"), "Bass:Reese");
}

TEST(AM_View_PresetInspectorTags, CheckingATagGoesThroughTheModelAndARefusalStillRewritesTheParameter) {
    TaggedInspector t;
    const std::int64_t sequence = t.lib.tag("Features", "Sequence");
    AM_Menu::Menu menu = t.menuOf(t.inspector->getFeaturesHeader());
    ASSERT_TRUE(kbv::choose(menu, "Sequence"));
    std::vector<std::int64_t> now = t.lib.tagsOf(t.preset);
    EXPECT_NE(std::find(now.begin(), now.end(), sequence), now.end());
    t.tick();
    // The new name stands in the model's order, not at the end where it was added.
    EXPECT_EQ(t.meta("MetaF"), "Arp, Sequence, Chord");

    // At the category limit the model refuses with its box; the parameter is written unchanged.
    std::vector<std::int64_t> ten;
    for (const AM_Tags::Tag& tag : AM_Tags::findGroup(t.lib.model(), "Bass", AM_Tags::compareBytes)->tags)
        if (ten.size() < 10) ten.push_back(tag.tagID);
    ASSERT_EQ(ten.size(), 10u);
    // Clears the old tags in this ID range first, so that the ten set next are what the limit is
    // measured against.
    t.lib.impl().removeTagsInRange(t.preset, 10000, 39999);
    ASSERT_TRUE(t.lib.impl().tagsNoCheck(t.preset, ten));
    // A marker value: if the refused edit didn't rewrite the parameter, "stale" would still be
    // there at the end. The tick lets the inspector take in this change before the edit starts.
    t.setMeta("MetaCat", "stale");
    t.tick();
    // Emptied so that the comparison below sees just the box raised by this call.
    t.lib.main->vm.boxes.clear();
    t.inspector->addTag(t.lib.tag("Pad", "Warm"));
    EXPECT_EQ(t.lib.main->vm.boxes,
              (std::vector<std::pair<std::string, std::string>>{
                  {"Tag could not be set.", "Preset exceeded maximum number of category tags."}}));
    t.tick();
    const std::string categories = t.meta("MetaCat");
    EXPECT_EQ(categories.find("Warm"), std::string::npos);
    EXPECT_EQ(categories, AM_Tags::tagNamesText(t.lib.model(), ten));
}

TEST(AM_View_PresetInspectorTags, AMenuThatOutlivesItsInspectorDoesNothing) {
    TaggedInspector t;
    AM_Menu::Menu menu = t.menuOf(t.inspector->getFeaturesHeader());
    // Taken out of the tree before it is deleted, so the tree keeps no pointer to it, and the
    // fixture's own pointer is cleared afterwards.
    t.inspector->unlinkFromTree();
    delete t.inspector;
    t.inspector = nullptr;
    // True means that the item was found and run. Its action has to notice that the inspector is
    // gone, and the tag therefore stays.
    EXPECT_TRUE(kbv::choose(menu, "Arp"));
    const std::vector<std::int64_t> kept = t.lib.tagsOf(t.preset);
    EXPECT_NE(std::find(kept.begin(), kept.end(), t.lib.tag("Features", "Arp")), kept.end());
}

// The presets a search item finds, by name, through the search statement the search folders run.
std::vector<std::string> inspectorFound(InspectorRig& t, const AM_Presets::SearchItem& item) {
    std::vector<std::string> names;
    for (const auto& e :
         t.lib.impl().queryPresetList(item.listQuery(t.lib.model(), std::nullopt, std::nullopt, true)))
        names.push_back(e.name);
    // Sorting makes the result independent of the query's order, and a name returned by several
    // rows counts once.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

TEST(AM_View_PresetInspectorTags, ASearchFromTagsKeepsToTheDisplayRootFolderAndBelow) {
    struct Case {
        const char* displayRoot; // nullptr: the tree's root
        std::string searchPath;
        std::vector<std::string> names;
    };
    // The folders are picked to catch loose patterns. Bass2 shares its first letters with Bass, so
    // "\Local\Bass*" would wrongly find Other. Unescaped, "[Pads]" would be a GLOB set that
    // matches one of the letters P, a, d or s, and Bracket would be missed.
    const Case cases[] = {
        {nullptr, "", {"Bracket", "Low", "Mine", "Other", "Punch", "Sub One"}},
        {"\\Local\\Bass", "\\Local\\Bass\\*", {"Low", "Punch", "Sub One"}},
        {"\\Local\\[Pads]", "\\Local\\[Pads]\\*", {"Bracket"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.searchPath);
        TaggedInspector t;
        t.lib.main->root->adoptChild(makeSearchFolder(t.lib.db, 1));
        auto* probe = new InspectorMessageProbe(&t.rig.viewMan, {0, 0, 1, 1});
        t.root->addChild(probe, AM_ViewControl::kAllLayers, false);
        // Every preset carries the feature "Chord", so the tags alone would find them all.
        for (const fs::path& f :
             {t.lib.localDir / "Bass" / "Punch.vkp", t.lib.localDir / "Bass" / "Deep" / "Low.vkp",
              t.lib.localDir / "Bass2" / "Other.vkp", t.lib.localDir / "[Pads]" / "Bracket.vkp",
              t.lib.userDir / "Mine.vkp"})
            ASSERT_TRUE(t.lib.impl().tagsNoCheck(t.lib.idOf(f), {t.lib.tag("Features", "Chord")}));
        // Leaves the preset with one category tag and one feature, so the search must include
        // exactly those two and Bass is the first sub-group.
        ASSERT_TRUE(t.lib.impl().removeTagsInRange(t.preset, 10000, 99999));
        ASSERT_TRUE(
            t.lib.impl().tagsNoCheck(t.preset, {t.lib.tag("Bass", "Reese"), t.lib.tag("Features", "Chord")}));
        if (k.displayRoot)
            t.lib.list().setDisplayRootFolder(t.lib.main->folder(k.displayRoot));
        else
            t.lib.list().setDisplayRootFolder(t.lib.list().rootFolder());
        EXPECT_EQ(t.inspector->searchPathForDisplayRoot(), k.searchPath);

        AM_Menu::Menu menu = t.menuOf(t.inspector->getFeaturesHeader());
        ASSERT_TRUE(kbv::choose(menu, "Create Search from Tags"));
        AM_Presets::SearchHistory& history = t.lib.impl().searchLists()->history;
        // Must stop the test if it fails, since max_element returns the end iterator for an empty
        // range and that is dereferenced next.
        ASSERT_FALSE(history.items.empty());
        // The search just made is taken to be the one with the highest ID, wherever the history
        // places it.
        const AM_Presets::SearchItemPtr made =
            *std::max_element(history.items.begin(), history.items.end(),
                              [](const auto& a, const auto& b) { return a->ID < b->ID; });
        EXPECT_EQ(made->searchPath, k.searchPath);
        EXPECT_EQ(made->tagsIncluded,
                  (std::vector<std::int64_t>{t.lib.tag("Bass", "Reese"), t.lib.tag("Features", "Chord")}));
        // Narrowed to the tag that the six presets share. With Reese kept, the other presets would
        // drop out by tag and the path would prove nothing.
        made->tagsIncluded = {t.lib.tag("Features", "Chord")};
        EXPECT_EQ(inspectorFound(t, *made), k.names);
        // The tag filter hears the first sub-group; the list shows the new search.
        EXPECT_EQ(probe->heard,
                  (std::vector<std::pair<int32_t, std::string>>{
                      {static_cast<int32_t>(t.lib.groupID("Bass")), t.lib.list().moduleName()}}));
        auto* selected = dynamic_cast<PresetSearchItemFolder*>(t.lib.list().selectedFolder());
        ASSERT_NE(selected, nullptr);
        EXPECT_EQ(selected->searchItem()->ID, made->ID);
    }
}

TEST(AM_View_PresetInspectorTags, AFolderSearchPathMatchesTheFolderAndBelowButNoSibling) {
    EXPECT_EQ(AM_Presets::folderSearchPath("\\User\\Bass"), "\\User\\Bass\\*");
    // A path that already ends in a separator doesn't get a second one.
    EXPECT_EQ(AM_Presets::folderSearchPath("\\User\\Bass\\"), "\\User\\Bass\\*");
    EXPECT_TRUE(AM_Presets::isFolderSearchPath("\\User\\Bass\\*"));
    EXPECT_FALSE(AM_Presets::isFolderSearchPath("Bass*"));
    EXPECT_FALSE(AM_Presets::isFolderSearchPath("*"));
    AM_Presets::SearchItem item;
    // Covers both kinds of escaping. The quote is doubled for SQL, and in the GLOB part the
    // special characters become sets: "[" turns into "[[]", "]" into "[]]" and "?" into "[?]". The
    // second condition is plain equality, so it matches the folder itself with the quote doubled
    // and nothing else changed.
    item.searchPath = "\\Local\\O'B [x]?\\*";
    const std::string sql = item.listQuery(AM_Tags::Description(), std::nullopt, std::nullopt, true);
    EXPECT_NE(sql.find("(p.path GLOB '\\Local\\O''B [[]x[]][?]\\*' OR p.path = '\\Local\\O''B [x]?')"),
              std::string::npos)
        << sql;
}

} // namespace
