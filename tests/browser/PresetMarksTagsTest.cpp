// Marks, tags and the meta parameters of the current preset on a real scanned database.
#include "BrowserTestSupport.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "presetdb/AM_PresetScanSteps.h"
#include "presetdb/PresetScanSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Bass holds twelve tags so a preset can reach the limit of ten category tags.
const char* const kWideTags =
    "Favourites: 4\n"
    "Categories:\n"
    "'Bass: Sub, Synth Bass, Acid, Reese, Wobble, Pluck, Fingered, Slap, Fretless, Upright, "
    "Moog, FM Bass,\n"
    "Lead/LD: Mono Lead, Poly Lead'\n"
    "\n"
    "Features:\n"
    "'Arp, Sequence/Seq'\n"
    "\n"
    "Character:\n"
    "'Bright/B, Dark/D, Wide, Narrow'\n";

// An id is the group's round number plus the tag's position in kWideTags: Bass itself is 20000,
// Sub 20001, and FM Bass, the twelfth, 20012. In a top-level group the first tag takes the round
// number, so Arp is 40000 and Bright 50000. Reordering the definition shifts these numbers and
// breaks the expectations below.
constexpr std::int64_t kBass = 20000, kSub = 20001, kSynthBass = 20002, kLead = 30000, kMonoLead = 30001,
                       kArp = 40000, kBright = 50000, kDark = 50001, kWide = 50002, kNarrow = 50003;

// A scanned library whose tag definition is chosen by the test. The definition is written before
// the database is created and opened, so the tag model in use is the one passed in.
struct TagLibrary : ktest::ScannedLibrary {
    std::shared_ptr<AM_Presets::Database> shared;
    explicit TagLibrary(const char* definition) {
        writeDefinition(definition);
        db = std::make_unique<AM_Presets::Database>(dbFile, std::make_shared<AM_Presets::PresetScanSteps>());
        db->addScanRoot("\\User", library);
        open();
        // The empty deleter leaves ownership with `db`. With a normal deleter the last copy of
        // this pointer would delete the database a second time.
        shared = std::shared_ptr<AM_Presets::Database>(db.get(), [](AM_Presets::Database*) {});
    }
    // The name alone picks the row, so it has to be unique in the library. It is pasted between
    // single quotes, so callers pass names without an apostrophe.
    std::int64_t id(const std::string& name) {
        return ktest::intOf(c(), "SELECT presetID FROM main.presets WHERE name='" + name + "';");
    }
    // The tests compare this result as a whole vector, so the order counts: ids are expected in
    // ascending order.
    std::vector<std::int64_t> tags(const std::string& name) { return ktest::tagRows(c(), id(name)); }
};

// Binary mode keeps line endings as they are on disk, so two results can be compared byte for
// byte. A file that can't be opened gives an empty string.
std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Two main lists over one database, the first selecting "\User\Bass".
struct TaggedLists {
    // The order of the members matters. Both lists take the address of `vm` and later share the
    // database in `lib`, so they are declared after both and destroyed before them.
    TagLibrary lib;
    ktest::EngineViewMan vm;
    ModulePresetList list{&vm, "Solo", "Presets", "main", 0};
    ModulePresetList other{&vm, "Solo", "Presets", "main", 0};
    explicit TaggedLists(const char* definition = kWideTags) : lib(definition) {
        // Each list gets its own folder tree over the same directory and registers itself with the
        // database. That registration lets a change made through one list reach the other.
        for (ModulePresetList* l : {&list, &other}) {
            auto* root = static_cast<PresetFolder*>(l->createRootFolder());
            root->adoptChild(std::make_unique<PresetDBFolder>("User", lib.library));
            l->setDatabase(lib.shared);
            lib.db->addUpdatesDelegate(l, l->idleTasks());
        }
        // Only the first list gets a selection, so its entries are the presets in Bass, such as
        // Favs and No Author.
        list.selectFolder(list.rootFolder()->findByPath("\\User\\Bass", true), false);
    }
    fs::path file(const char* relative) { return lib.library / relative; }
    // The list-changed broadcasts that named the other list.
    int otherListChanges() {
        // Both lists are built with the same names, so the text could not tell them apart. The
        // test is on the address of the name's characters, which works as long as listName() keeps
        // returning the same buffer.
        return static_cast<int>(
            std::count_if(vm.recorder.seen.begin(), vm.recorder.seen.end(), [&](const auto& m) {
                return m.message == PresetListMessage::kListChanged && m.pointer == other.listName().data();
            }));
    }
};

} // namespace

TEST(PresetMarks, MarkingAFolderMarksItsSubFoldersPresetsAndTellsEveryList) {
    TaggedLists t;
    // Building the lists may already have broadcast something. Emptying the recorder makes the
    // later count cover this one call.
    t.vm.recorder.seen.clear();
    t.list.setMarkOfPaths({t.file("Pads")}, 2);
    // Warm Pad lies directly in Pads and Legacy in Pads/Deep, while No Author lies in Bass and has
    // to stay without a mark.
    EXPECT_EQ(t.lib.impl().tagInRange(t.lib.id("Warm Pad")), 2);
    EXPECT_EQ(t.lib.impl().tagInRange(t.lib.id("Legacy")), 2) << "the sub-folder's preset";
    EXPECT_FALSE(t.lib.impl().tagInRange(t.lib.id("No Author")));
    EXPECT_GT(t.otherListChanges(), 0) << "tagsChanged reaches the second list";

    // A listed entry takes the mark at once.
    t.list.setMarkOfPaths({t.file("Bass/No Author.vkp")}, 1);
    // The entry is read from the list itself, not from the database, so this shows that the loaded
    // record was updated without selecting the folder again.
    const PresetListItem* entry = t.list.findEntryByPresetID(t.lib.id("No Author"), false);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->record().mark, 1);

    // Entries directly; a mark replaces the one before it.
    std::vector<PresetListItem*> entries;
    // entries() hands out const items but setMark takes mutable pointers, hence the cast. The
    // pointers refer to the list's own items and are used again for the refused call further down.
    for (const PresetListItem& e : t.list.entries())
        entries.push_back(const_cast<PresetListItem*>(&e));
    // No Author goes from mark 1 to 3 here. Favs gets the same mark because it is in the selected
    // folder too.
    t.list.setMark(entries, 3);
    EXPECT_EQ(t.lib.impl().tagInRange(t.lib.id("No Author")), 3);
    EXPECT_EQ(t.lib.impl().tagInRange(t.lib.id("Favs")), 3);

    // Only in the ready state.
    t.lib.impl().setScanState(3);
    // State 6 is the ready one. In state 3 both calls have to leave everything alone: Warm Pad
    // keeps 2, Favs keeps 3 and no list is told.
    t.vm.recorder.seen.clear();
    t.list.setMarkOfPaths({t.file("Pads")}, 1);
    t.list.setMark(entries, 1);
    t.lib.impl().setScanState(6);
    EXPECT_EQ(t.lib.impl().tagInRange(t.lib.id("Warm Pad")), 2);
    EXPECT_EQ(t.lib.impl().tagInRange(t.lib.id("Favs")), 3);
    EXPECT_EQ(t.otherListChanges(), 0);
}

TEST(PresetTags, PairedAndGroupTagsReplaceTheirCounterparts) {
    TaggedLists t;
    const std::int64_t pad = t.lib.id("Warm Pad");
    struct Step {
        std::int64_t tag;
        std::vector<std::int64_t> after;
        const char* why;
    };
    // Warm Pad starts without tags of these groups.
    t.lib.impl().removeTagsInRange(pad, 10000, 99999);
    // Each step starts from the tags the previous one left, so the rows can't be reordered or
    // dropped without changing the expectations after them. Pairs are an even id and the odd one
    // above it: 50000 with 50001, 50002 with 50003. Setting 50003 therefore removes 50002 but
    // leaves 50001.
    const Step steps[] = {
        {kDark, {kDark}, "paired group"},
        {kBright, {kBright}, "an even tag removes the odd one above it"},
        {kDark, {kDark}, "an odd tag removes the even one below it"},
        {kWide, {kDark, kWide}, "another pair stays apart"},
        {kNarrow, {kDark, kNarrow}, "odd partner of Wide"},
        {kSub, {kSub, kDark, kNarrow}, "a sub-group member"},
        {kSynthBass, {kSub, kSynthBass, kDark, kNarrow}, ""},
        {kBass, {kBass, kDark, kNarrow}, "the sub-group's first tag removes its others"},
        {kSub, {kSub, kDark, kNarrow}, "another tag removes the first"},
        {kArp, {kSub, kArp, kDark, kNarrow}, "a top-level group keeps what it has"},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(t.list.setPresetTag(pad, s.tag, 0)) << s.tag;
        EXPECT_EQ(t.lib.tags("Warm Pad"), s.after) << s.tag << " " << s.why;
    }

    // Without displaysGroups the sub-group's own tag sits beside its members.
    const_cast<AM_Tags::Description&>(t.lib.impl().tagModel()).displaysGroups = false;
    // Warm Pad holds 20001, 40000, 50001 and 50003 at this point. With the flag off, 20000 is
    // added in front and 20001 stays, whereas the same call in the table above removed it.
    EXPECT_TRUE(t.list.setPresetTag(pad, kBass, 0));
    EXPECT_EQ(t.lib.tags("Warm Pad"), (std::vector<std::int64_t>{kBass, kSub, kArp, kDark, kNarrow}));

    // Not native, or not ready: refused silently.
    const std::int64_t strings = t.lib.id("Strings");
    // Strings is an .fxp file. Even in mode 2, which shows a message when the tag limit is hit,
    // this refusal shows none, as the check on `boxes` at the end confirms.
    EXPECT_FALSE(t.list.setPresetTag(strings, kDark, 2));
    EXPECT_TRUE(t.lib.tags("Strings").empty());
    t.lib.impl().setScanState(2);
    EXPECT_FALSE(t.list.setPresetTag(pad, kWide, 0));
    t.lib.impl().setScanState(6);
    EXPECT_TRUE(t.vm.boxes.empty());
}

TEST(PresetTags, TaggingPathsCountsEveryPresetAndReportsTheLimitOnce) {
    TaggedLists t;
    // Two presets already carry ten category tags.
    const std::vector<std::int64_t> ten = {kSub,  20002, 20003, 20004, 20005,
                                           20006, 20007, 20008, 20009, 20010};
    // Clearing 10000 to 99999 first leaves each preset with exactly the ten tags 20001 to 20010.
    // One tag more or less would change which call hits the limit.
    for (const char* name : {"Favs", "No Author"}) {
        t.lib.impl().removeTagsInRange(t.lib.id(name), 10000, 99999);
        ASSERT_TRUE(t.lib.impl().tagsNoCheck(t.lib.id(name), ten));
    }
    const std::vector<fs::path> three = {t.file("Bass/Favs.vkp"), t.file("Bass/No Author.vkp"),
                                         t.file("Pads/Warm Pad.vkp"), t.file("Other/Strings.fxp")};
    t.vm.recorder.seen.clear();
    // 20011 would be the eleventh category tag of Favs and No Author, so both refuse it, while
    // Warm Pad takes it. All three count, and the two refusals share one message in the plural.
    EXPECT_EQ(t.list.setTagOnPaths(three, 20011), 3u)
        << "refused presets count as handled; the .fxp does not";
    EXPECT_EQ(t.vm.boxes,
              (std::vector<std::pair<std::string, std::string>>{
                  {"Tag could not be set.", "Some presets exceeded maximum number of category tags."}}));
    const std::vector<std::int64_t> pad = t.lib.tags("Warm Pad");
    EXPECT_NE(std::find(pad.begin(), pad.end(), 20011), pad.end());
    // The refusal changes nothing: none of the ten tags was pushed out to make room.
    EXPECT_EQ(t.lib.tags("Favs"), ten);
    EXPECT_GT(t.otherListChanges(), 0);

    t.vm.boxes.clear();
    // With a single path the count is still 1 although the tag is refused, and the message
    // switches to its singular wording.
    EXPECT_EQ(t.list.setTagOnPaths({t.file("Bass/Favs.vkp")}, 20012), 1u);
    EXPECT_EQ(t.vm.boxes,
              (std::vector<std::pair<std::string, std::string>>{
                  {"Tag could not be set.", "Preset exceeded maximum number of category tags."}}));

    // Mode 2 of a single preset tells the user itself.
    t.vm.boxes.clear();
    EXPECT_FALSE(t.list.setPresetTag(t.lib.id("Favs"), 20012, 2));
    EXPECT_EQ(t.vm.boxes.size(), 1u);

    // Clearing a range; with write-back the files follow.
    EXPECT_EQ(t.list.clearTagRangeOnPaths(three, 20000, 29999, true), 3u);
    EXPECT_TRUE(t.lib.tags("Favs").empty());
    EXPECT_EQ(fileText(t.file("Bass/Favs.vkp")).find("Categories:"), std::string::npos);
}

TEST(PresetTags, ModesOneAndTwoRewriteTheMetaBlockAndModeTwoTheParameters) {
    TaggedLists t;
    const std::int64_t favs = t.lib.id("Favs");
    t.list.setCurrentPreset("Favs", ".vkp", favs);
    // A marker value. As long as it can still be read, no call has written the parameter, which is
    // how mode 1 is told apart from mode 2.
    t.vm.setText("PCore", "MetaCha", "stale");
    const std::string before = fileText(t.file("Bass/Favs.vkp"));

    EXPECT_TRUE(t.list.setPresetTag(favs, kDark, 0));
    EXPECT_EQ(fileText(t.file("Bass/Favs.vkp")), before) << "mode 0 leaves the file";

    // The file gets Dark as well as Wide. Dark was so far only in the database, from the mode 0
    // call, so the block is written from all stored tags and not just from the one being set.
    EXPECT_TRUE(t.list.setPresetTag(favs, kWide, 1));
    const std::string mode1 = fileText(t.file("Bass/Favs.vkp"));
    EXPECT_NE(mode1.find("Character:\n'Dark, Wide'"), std::string::npos) << mode1;
    EXPECT_NE(mode1.find("#AM=Korvane"), std::string::npos) << "the body stays";
    EXPECT_EQ(t.vm.text("PCore", "MetaCha"), "stale") << "mode 1 leaves the parameters";

    t.vm.recorder.seen.clear();
    // Narrow (50003) displaces its partner Wide (50002). The file and the parameter have to agree
    // on the result, so both read Dark, Narrow.
    EXPECT_TRUE(t.list.setPresetTag(favs, kNarrow, 2));
    EXPECT_NE(fileText(t.file("Bass/Favs.vkp")).find("Character:\n'Dark, Narrow'"), std::string::npos);
    EXPECT_EQ(t.vm.text("PCore", "MetaCha"), "Dark, Narrow");
    EXPECT_GT(t.otherListChanges(), 0);
}

TEST(PresetTags, TheMetaParametersFollowTheCurrentPresetsTagsAndBank) {
    TaggedLists t;
    const std::int64_t favs = t.lib.id("Favs");
    t.lib.impl().removeTagsInRange(favs, 10000, 99999);
    // The tags go in one by one and out of order, so the text expected below can't simply follow
    // insertion order. tagsNoCheck also lets Lead (30000) sit beside its member Mono Lead (30001),
    // which setPresetTag would not allow while groups are displayed.
    for (std::int64_t tag : {kMonoLead, kSub, kLead, kArp, kBright})
        ASSERT_TRUE(t.lib.impl().tagsNoCheck(favs, {tag}));
    // Field 7 is the bank, the value writeBankMeta() puts into MetaB.
    t.lib.impl().updatePresetField(favs, 7, "Deep Bank");

    // Without a current preset nothing is written.
    t.list.writeCategoriesMeta();
    EXPECT_EQ(t.vm.text("PCore", "MetaCat"), "");

    t.list.setCurrentPreset("Favs", ".vkp", favs);
    t.list.writeCategoriesMeta();
    t.list.writeFeaturesMeta();
    t.list.writeCharacterMeta();
    t.list.writeBankMeta();
    // A sub-group's own tag is written as the bare group name, a member as group, colon and tag.
    // Tags of top-level groups such as Arp and Bright get no prefix.
    EXPECT_EQ(t.vm.text("PCore", "MetaCat"), "Bass:Sub, Lead, Lead:Mono Lead") << "sub-groups in group order";
    EXPECT_EQ(t.vm.text("PCore", "MetaF"), "Arp");
    EXPECT_EQ(t.vm.text("PCore", "MetaCha"), "Bright");
    EXPECT_EQ(t.vm.text("PCore", "MetaB"), "Deep Bank");

    // updateTagMetaParameter picks the parameter by the tag's top group.
    t.vm.setText("PCore", "MetaCat", "");
    t.vm.setText("PCore", "MetaF", "");
    // The tag only selects which parameter to write. The text is rebuilt from all category tags of
    // the preset, so passing Sub brings back the Lead entries too, and MetaF stays blank.
    t.list.updateTagMetaParameter(kSub);
    EXPECT_EQ(t.vm.text("PCore", "MetaCat"), "Bass:Sub, Lead, Lead:Mono Lead");
    EXPECT_EQ(t.vm.text("PCore", "MetaF"), "");
    t.list.updateTagMetaParameter(kArp);
    EXPECT_EQ(t.vm.text("PCore", "MetaF"), "Arp");

    // No earlier call in this test fills MetaA, so it gets a value by hand to make its clearing
    // visible.
    t.vm.setText("PCore", "MetaA", "Bo");
    t.list.clearMetaParameters();
    for (const char* name : {"MetaA", "MetaD", "MetaH", "MetaB", "MetaCat", "MetaF", "MetaCha"})
        EXPECT_EQ(t.vm.text("PCore", name), "") << name;
}

TEST(PresetTags, TheTagInspectorNeedsTwoGroups) {
    // This definition yields a single group, and then the inspector stays hidden even when the
    // preference says YES.
    TaggedLists single("Favourites: 4\n");
    ASSERT_EQ(single.lib.impl().tagModel().groups.size(), 1u);
    single.vm.changePreference("PresetBrowser", "ShowTagInspector", "YES");
    EXPECT_FALSE(single.list.showTagInspector());
    single.vm.changePreference("PresetBrowser", "ShowTagInspector", "NO");
    single.vm.recorder.seen.clear();
    // Toggling stores the opposite of what showTagInspector() returns, not of the stored
    // preference. With one group that result is false, so YES is written.
    single.list.toggleTagInspector();
    EXPECT_EQ(single.vm.readPreference("PresetBrowser", "ShowTagInspector", 0), "YES")
        << "the negation of false";
    // One toggle sends message 118 exactly once.
    EXPECT_EQ(single.vm.recorder.numbers({118}), std::vector<int>{118});

    TaggedLists wide;
    wide.vm.changePreference("PresetBrowser", "ShowTagInspector", "YES");
    EXPECT_TRUE(wide.list.showTagInspector());
    wide.list.toggleTagInspector();
    EXPECT_FALSE(wide.list.showTagInspector());
}

TEST(PresetTags, AFavouritesImportReplacesOnlyTheTargetMarkAndShowsItsError) {
    TaggedLists t;
    t.lib.impl().setTagInRange(t.lib.id("Warm Pad"), 1);
    t.lib.impl().setTagInRange(t.lib.id("Legacy"), 2);
    const fs::path broken = t.lib.dir / "broken.tavr-fav";
    ktest::writeFile(broken, "{ not json");
    // The file is not valid JSON, so nothing can be imported. Any change to the marks must come
    // from the clearing step, which touches mark 2 on Legacy and leaves mark 1 on Warm Pad.
    t.list.importFavourites(broken, true, std::nullopt, 2);
    EXPECT_EQ(t.lib.impl().tagInRange(t.lib.id("Warm Pad")), 1) << "another mark stays";
    EXPECT_FALSE(t.lib.impl().tagInRange(t.lib.id("Legacy"))) << "the target mark went before the import";
    ASSERT_EQ(t.vm.questions.size(), 1u);
    EXPECT_EQ(t.vm.questions[0].title, "Error during importing Favourites file");
    EXPECT_EQ(t.vm.questions[0].labels, std::vector<std::string>{"OK"});
    EXPECT_FALSE(t.vm.questions[0].text.empty());

    t.list.importFavourites(broken, true);
    EXPECT_FALSE(t.lib.impl().tagInRange(t.lib.id("Warm Pad")))
        << "without a target every favourite mark goes";
}

TEST(PresetTags, ConsolidatingWritesEachNativePresetOnceAndSkipsModuleLists) {
    TaggedLists t;
    ktest::LogCapture log;
    // The bank is changed in the database only. Finding 'Kept' in the files later proves that
    // consolidating wrote them from the stored values.
    for (const char* name : {"Warm Pad", "Legacy", "Favs"})
        t.lib.impl().updatePresetField(t.lib.id(name), 7, "Kept");
    PresetFolder* user = t.list.rootFolder()->findByPath("\\User", true);
    PresetFolder* pads = t.list.rootFolder()->findByPath("\\User\\Pads", true);
    // Pads lies below User, so its presets can be reached through both folders. They still have to
    // be counted once.
    t.list.consolidatePresets({pads, user});
    EXPECT_TRUE(log.contains("Starting to consolidate presets..."));
    // Favs, No Author, Irish, Warm Pad, Legacy, Empty and default: the overlap counts once.
    const int natives = ktest::intOf(t.lib.c(), "SELECT COUNT(*) FROM main.presets WHERE format=1;");
    // The expected number is queried from the database, where format 1 marks native presets, so it
    // follows the library if presets are added.
    EXPECT_TRUE(log.contains("Found " + std::to_string(natives) + " presets to consolidate in"))
        << log.joined();
    EXPECT_TRUE(log.contains("Finished consolidating in"));
    for (const char* file : {"Pads/Warm Pad.vkp", "Pads/Deep/Legacy.vkp", "Bass/Favs.vkp"})
        EXPECT_NE(fileText(t.file(file)).find("Bank:\n'Kept'"), std::string::npos) << file;
    EXPECT_FALSE(fs::exists(t.file("Other/Strings.fxp.bkp")));

    log.clear();
    // The last constructor argument sets the kind of list. A list of kind 2 returns before logging
    // anything, even when handed a folder full of native presets.
    ModulePresetList module(&t.vm, "Solo", "ENV1", "ENV1", 2);
    module.consolidatePresets({user});
    EXPECT_FALSE(log.contains("Starting to consolidate"));
}

TEST(PresetClipboardKinds, EachListKindTakesItsKindsAndPathsCountInTheTree) {
    TaggedLists t;
    EXPECT_EQ(t.list.supportedClipboardTypes(), (std::vector<int>{6, 7, 9, 10, 11, 12, 13, 14, 15}));
    ktest::EngineViewMan vm;
    EXPECT_EQ(ModulePresetList(&vm, "Solo", "ENV1", "ENV1", 2).supportedClipboardTypes(),
              std::vector<int>{8});
    EXPECT_EQ(ModulePresetList(&vm, "Solo", "Tunings", "main", 4).supportedClipboardTypes(),
              std::vector<int>{16});
    // Kinds 0, 2 and 4 each have their own set of types. Kind 3 has none and throws instead of
    // returning an empty list.
    EXPECT_THROW(ModulePresetList(&vm, "Solo", "Odd", "main", 3).supportedClipboardTypes(),
                 std::runtime_error);

    const auto vkpOnly = [](const fs::path& p) { return p.extension() == ".vkp"; };
    const std::vector<fs::path> paths = {t.file("Pads"), t.file("Bass/Favs.vkp"), t.file("Other/Strings.fxp"),
                                         t.lib.dir / "elsewhere.vkp", t.lib.dir.path()};
    // The filter applies to files, not to folders: Pads counts although it has no .vkp extension,
    // and with Favs that makes 2. An empty filter lets the .fxp in as well, giving 3. The last two
    // paths are outside the tree and never count.
    EXPECT_EQ(t.list.countPathsInTree(paths, vkpOnly), 2u);
    EXPECT_EQ(t.list.countPathsInTree(paths, {}), 3u);
    EXPECT_TRUE(t.list.isPathInTree(t.file("Pads/Deep"), vkpOnly));
    // A missing path is simply not in the tree, so callers can pass an empty optional.
    EXPECT_FALSE(t.list.isPathInTree(std::nullopt, vkpOnly));
}
