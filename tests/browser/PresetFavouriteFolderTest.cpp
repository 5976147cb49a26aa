// The mark folders of a built browser over a real database: names and icons, counts with Junk,
// marking and merging drops, removing a mark, and favourites files dropped, promised and exported.
#include "browser/PresetFavouriteFolder.h"
#include "FolderDropSupport.h"
#include "presetdb/AM_FavouritesFile.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Marks 1 to 98 are favourites, 0 is Junk and -1 stands for no mark. The cases 99 and -2 lie just
// outside on either side and give "?" without an icon.
TEST(PresetFavouriteFolderNames, NamesAndIconsOfMarks) {
    struct Case {
        std::int32_t mark;
        const char* name;
        std::optional<std::string> icon;
    };
    const std::vector<Case> cases = {
        {0, "Junk", "JunkIcon"},         {-1, "None", "FavIcon-None"},
        {1, "Favourite 1", "FavIcon-1"}, {98, "Favourite 98", "FavIcon-98"},
        {99, "?", std::nullopt},         {-2, "?", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PresetFavouriteFolder::markName(c.mark), c.name) << c.mark;
        EXPECT_EQ(PresetFavouriteFolder::markIcon(c.mark), c.icon) << c.mark;
    }
    PresetFavouriteFolder folder("Favourite 3", 3);
    EXPECT_EQ(folder.supportedActions(1), 5);
    EXPECT_EQ(folder.supportedActions(0), 52);
    EXPECT_EQ(folder.tagId(), 3);
    EXPECT_EQ(folder.typeName(), "Favourite");
    EXPECT_EQ(folder.deleteLabel(), "Remove All Favourite 3 Marks");
    PresetFavouriteParentFolder parent("Favourites");
    EXPECT_EQ(parent.supportedActions(0), 5);
    EXPECT_FALSE(parent.canDrag(0));
    EXPECT_TRUE(parent.canDrag(1));
    EXPECT_EQ(parent.iconName(true), "BrowserIcon-FavFolder");
    EXPECT_EQ(parent.typeName(), "Favourites");
}

// Two presets in Pads and two in Bass, so that a test can tell a mark from a folder: marks are set
// across both. The files are written before build(), which makes the browser over them.
struct MarkFolders : ktest::BuiltBrowser {
    fs::path a, b, c, d;

    void SetUp() override {
        BuiltBrowser::SetUp();
        a = preset("Pads/A.vkp");
        b = preset("Pads/B.vkp");
        c = preset("Bass/C.vkp");
        d = preset("Bass/D.vkp");
        build();
    }
    // Junk has its folder at the top of the tree, while the others sit below Favourites, so 3
    // leads to "\Favourites\Favourite 3". The result is null when the folder found is not a mark
    // folder.
    PresetFavouriteFolder* mark(std::int32_t m) {
        return dynamic_cast<PresetFavouriteFolder*>(
            m == 0 ? folder("\\Junk") : folder("\\Favourites\\" + PresetFavouriteFolder::markName(m)));
    }
    PresetFavouriteParentFolder* favourites() {
        return dynamic_cast<PresetFavouriteParentFolder*>(folder("\\Favourites"));
    }
    // Writes to the database directly, past the drop code and the recorded model calls. A mark of
    // -1 takes the mark away again.
    void setMark(const fs::path& file, std::int32_t m) { db().setTagInRange(idOf(file), m); }
    // A favourites file of one mark (none: all marks) as another installation would send it.
    fs::path exported(const std::string& name, std::optional<std::int32_t> m) {
        const fs::path file = engineVm.data.dir / (name + ".tavr-fav");
        // The import test passes the same three names when it reads such a file back.
        db().exportFavourites(file, "TAVR", "Korvane", "Solo", m);
        return file;
    }
    // A file that holds exactly these marks, each without presets.
    fs::path fileWithMarks(const std::string& name, const std::vector<std::int32_t>& marks) {
        // Only entries after the first get a comma in front: marks 2 and 5 give "Favourite 2": [],
        // "Favourite 5": []. Without marks the object stays empty.
        std::string lists;
        for (std::int32_t m : marks)
            lists += (lists.empty() ? "\"" : ", \"") + PresetFavouriteFolder::markName(m) + "\": []";
        const fs::path file = engineVm.data.dir / (name + ".tavr-fav");
        ktest::writeFile(file,
                         "{\"file_type\": \"favourites\", \"manufacturer\": \"TAVR\", \"main_product\": "
                         "\"Korvane\", \"sub_product\": \"Solo\", \"tag-category-fav\": {" +
                             lists + "}}\n");
        return file;
    }
    std::vector<std::string> keysOf(PresetFolder* f) { return ktest::entryKeys(f->presetList()); }
};

TEST_F(MarkFolders, TheTreeHoldsOneFolderPerMarkAndCountsJunkWhateverShowJunkSays) {
    ASSERT_NE(favourites(), nullptr);
    // The nine folders are marks 1 to 9, although names exist up to 98.
    EXPECT_EQ(childNames(*favourites()).size(), 9u);
    EXPECT_EQ(childNames(*favourites()).front(), "Favourite 1");
    ASSERT_NE(mark(0), nullptr);
    EXPECT_EQ(mark(0)->iconName(true), "JunkIcon");
    setMark(a, 0);
    setMark(b, 2);
    setMark(c, 2);
    // Makes sure that junk is hidden, so the count of 1 below does not depend on showing it.
    ASSERT_FALSE(list->showJunk());
    EXPECT_EQ(mark(0)->presetCount(), 1u);
    EXPECT_EQ(keysOf(mark(0)), std::vector<std::string>{"A"});
    EXPECT_EQ(keysOf(mark(2)), (std::vector<std::string>{"B", "C"}));
    EXPECT_EQ(mark(3)->presetCount(), 0u);
    // B carries mark 2 as well but lies in Pads, so only C is left.
    list->setDisplayRootFolder(folder("\\Local\\Bass"));
    EXPECT_EQ(keysOf(mark(2)), std::vector<std::string>{"C"}) << "below the display root only";
}

TEST_F(MarkFolders, DroppedPresetsAndFoldersAreMarked) {
    ktest::DragRig rig;
    rig.add(ktest::pathItem(a));
    rig.add(ktest::pathItem(local() / "Bass", PresetFileKind::kFolder));
    // A path outside the library is passed over: the feedback counts 2 items out of 3, and nothing
    // of it is marked.
    rig.add(ktest::pathItem(fs::path("/elsewhere/X.vkp")));
    const PresetDropInfo info = mark(3)->dropMenu(rig.drag);
    EXPECT_EQ(info.text, "Mark As %1");
    EXPECT_EQ(info.argument, "Favourite 3");
    // The feedback counts dropped items, not presets: the file and the folder make 2, while the
    // drop itself opens the folder and marks three presets.
    EXPECT_EQ(info.count, 2);
    EXPECT_EQ(info.effect, 16);
    EXPECT_EQ(mark(3)->drop(rig.drag), (std::vector<std::string>{a.string(), c.string(), d.string()}));
    EXPECT_EQ(model.last("setMarkOfPaths")->first, 3);
    EXPECT_EQ(keysOf(mark(3)), (std::vector<std::string>{"A", "C", "D"}));

    // This drag offers only 4. Marking needs 16 among the offered effects, so the same target
    // refuses it.
    ktest::DragRig without(4);
    without.add(ktest::pathItem(b));
    EXPECT_EQ(mark(3)->dropMenu(without.drag).effect, 0) << "16 not offered";
    EXPECT_EQ(favourites()->dropMenu(without.drag).text, "Not Allowed")
        << "the parent takes favourites files only";
}

// A single mark folder dropped on another is a merge: A and C move from 2 to 7 beside D, and
// folder 2 ends up empty because a preset has one mark at a time. The count is 1 for the one
// folder dragged, whatever it holds.
TEST_F(MarkFolders, OneMarkFolderDroppedOnAnotherMovesItsPresets) {
    setMark(a, 2);
    setMark(c, 2);
    setMark(d, 7);
    ktest::DragRig rig;
    rig.add(ktest::treeFolderItem(*mark(2)));
    const PresetDropInfo info = mark(7)->dropMenu(rig.drag);
    EXPECT_EQ(info.text, "Merge Favourite 2 With Favourite 7");
    EXPECT_EQ(info.count, 1);
    EXPECT_EQ(info.effect, 16);
    mark(7)->drop(rig.drag);
    EXPECT_EQ(keysOf(mark(7)), (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(mark(2)->presetCount(), 0u);

    // With a second item it is an ordinary marking.
    rig.add(ktest::pathItem(b));
    EXPECT_EQ(mark(5)->dropMenu(rig.drag).text, "Mark As %1");
}

TEST_F(MarkFolders, RemovingAMarkFromItsPresets) {
    setMark(a, 4);
    setMark(b, 4);
    PresetFavouriteFolder* four = mark(4);
    // Run before deleteLabel() was asked, so the folder does not yet know this command and the
    // model must not be called.
    four->runCommand("Remove All Favourite 4 Marks", {});
    EXPECT_TRUE(model.calls.empty()) << "the command is known once its label was asked";
    // This call is part of the sequence and not only a check: after it the same command text takes
    // effect.
    EXPECT_EQ(four->deleteLabel(), "Remove All Favourite 4 Marks");
    four->runCommand("Remove All Favourite 4 Marks", {});
    const auto* call = model.last("setMarkOfPaths");
    ASSERT_NE(call, nullptr);
    // Removing goes through the same call as marking, with -1 as the mark.
    EXPECT_EQ(call->first, -1);
    EXPECT_EQ(call->paths, (std::vector<fs::path>{a, b}));
    EXPECT_EQ(four->presetCount(), 0u);
}

TEST_F(MarkFolders, FavouritesFileFeedbackByTargetAndMarks) {
    setMark(a, 0);
    const fs::path junkOnly = exported("junk", 0);
    // The mark was needed only for the export; the file keeps it after the preset has lost it.
    db().setTagInRange(idOf(a), -1);
    const fs::path twoAndFive = fileWithMarks("two and five", {2, 5});
    // Confirms that the hand-written text is read as a favourites file with both marks. Otherwise
    // the refusals below could come from a file that failed to parse.
    EXPECT_EQ(AM_Presets::readFavouritesFile(twoAndFive).marks, (std::vector<std::int32_t>{2, 5}));
    // Marks D first and exports afterwards, so the file holds mark 4 with one preset.
    const fs::path four = [&] {
        setMark(d, 4);
        return exported("four", 4);
    }();
    struct Case {
        const char* what;
        fs::path file;
        std::int32_t target; // -1: the parent
        std::string text;
        std::string argument;
        int count;
    };
    // A mark folder takes a file of exactly one mark, and names the source when it differs from
    // the target, as with 4 on 6. Favourites takes files with several marks but refuses one with
    // only Junk, which belongs on the Junk folder. A refusal comes with count 0 and effect 0, as
    // does a file that cannot be read.
    const std::vector<Case> cases = {
        {"Junk only on Favourites", junkOnly, -1, "Not Allowed", "", 0},
        {"Junk only on Junk", junkOnly, 0, "Import %1", "Junk", 1},
        {"2 and 5 on mark 3", twoAndFive, 3, "Not Allowed", "", 0},
        {"2 and 5 on Favourites", twoAndFive, -1, "Import Favourites", "", 1},
        {"4 on mark 4", four, 4, "Import %1", "Favourite 4", 1},
        {"4 on mark 6", four, 6, "Import Favourite 4 to %1", "Favourite 6", 1},
        {"an unreadable file", engineVm.data.dir / "missing.tavr-fav", 4, "Not Allowed", "", 0},
    };
    for (const Case& c : cases) {
        ktest::DragRig rig(1 | 4);
        rig.add(ktest::pathItem(c.file, PresetFileKind::kFavourites));
        // The two folder types do not convert to each other, so one side is cast to the shared
        // base to give the conditional a type.
        PresetFolder* target = c.target < 0 ? static_cast<PresetFolder*>(favourites()) : mark(c.target);
        const PresetDropInfo info = target->dropMenu(rig.drag);
        EXPECT_EQ(info.text, c.text) << c.what;
        EXPECT_EQ(info.argument, c.argument) << c.what;
        EXPECT_EQ(info.count, c.count) << c.what;
        // Importing uses effect 1, unlike marking, which uses 16.
        EXPECT_EQ(info.effect, c.count ? 1 : 0) << c.what;
    }
}

TEST_F(MarkFolders, DroppedFavouritesFilesAskAboutTheOldMarks) {
    setMark(b, 2);
    const fs::path twoAndFive = fileWithMarks("two and five", {2, 5});
    setMark(d, 4);
    const fs::path four = exported("four", 4);
    // The mark on B went straight into the database, so the folder's count is brought up to date.
    // The last case depends on folder 2 holding a preset, since an empty mark folder merges
    // without asking.
    mark(2)->updateCount();

    struct Case {
        const char* what;
        fs::path file;
        std::int32_t target;
        std::string answer;
        std::string caption;
        std::vector<std::string> labels;
        bool imports;
        bool replace;
        // "source" is the mark read from the file, and is empty for a file of several marks.
        // "into" is the mark that receives the presets: 4 when only that mark is replaced, 2 when
        // the file lands on folder 2, and empty for a merge on the parent.
        std::optional<std::int32_t> source, into;
    };
    const std::vector<Case> cases = {
        {"all marks, replace",
         twoAndFive,
         -1,
         "Replace",
         "Import all Favourites",
         {"Replace", "Merge", "Stop"},
         true,
         true,
         std::nullopt,
         std::nullopt},
        {"one mark on the parent replaces that mark only",
         four,
         -1,
         "Replace Fav 4",
         "Import Favourite 4",
         {"Replace Fav 4", "Merge", "Stop"},
         true,
         true,
         4,
         4},
        {"merge",
         four,
         -1,
         "Merge",
         "Import Favourite 4",
         {"Replace Fav 4", "Merge", "Stop"},
         true,
         false,
         4,
         std::nullopt},
        {"stop",
         four,
         -1,
         "Stop",
         "Import Favourite 4",
         {"Replace Fav 4", "Merge", "Stop"},
         false,
         false,
         {},
         {}},
        {"a marked folder asks",
         four,
         2,
         "Replace",
         "Import Favourite 4 to Favourite 2",
         {"Replace", "Merge", "Stop"},
         true,
         true,
         4,
         2},
    };
    for (const Case& c : cases) {
        // Calls and questions are cleared for each case, so the single question and the last
        // import found below belong to this drop.
        model.calls.clear();
        vm.questions.clear();
        vm.answers = {c.answer};
        ktest::DragRig rig(1);
        rig.add(ktest::pathItem(c.file, PresetFileKind::kFavourites));
        PresetFolder* target = c.target < 0 ? static_cast<PresetFolder*>(favourites()) : mark(c.target);
        // An import returns no paths, in contrast to a marking drop, which returns the marked
        // files.
        EXPECT_TRUE(target->drop(rig.drag).empty()) << c.what;
        ASSERT_EQ(vm.questions.size(), 1u) << c.what;
        EXPECT_EQ(vm.questions[0].caption, c.caption) << c.what;
        EXPECT_EQ(vm.questions[0].text, "What to do with old Favourites?") << c.what;
        EXPECT_EQ(vm.questions[0].labels, c.labels) << c.what;
        const auto* call = model.last("importFavourites");
        // Stop must leave the import uncalled. The check compares presence with expectation, and
        // the continue then keeps the null call from being read.
        ASSERT_EQ(call != nullptr, c.imports) << c.what;
        if (!call) continue;
        EXPECT_EQ(call->paths.front(), c.file) << c.what;
        EXPECT_EQ(call->flag, c.replace) << c.what;
        EXPECT_EQ(call->markA, c.source) << c.what;
        EXPECT_EQ(call->markB, c.into) << c.what;
    }

    // An empty mark folder merges without a question; a file of several marks is ignored there.
    vm.questions.clear();
    model.calls.clear();
    ktest::DragRig rig(1);
    rig.add(ktest::pathItem(four, PresetFileKind::kFavourites));
    mark(6)->drop(rig.drag);
    EXPECT_TRUE(vm.questions.empty());
    ASSERT_NE(model.last("importFavourites"), nullptr);
    // False means merge. The target is still passed as 6, although the file's own mark is 4.
    EXPECT_FALSE(model.last("importFavourites")->flag);
    EXPECT_EQ(model.last("importFavourites")->markB, 6);
    model.calls.clear();
    ktest::DragRig several(1);
    several.add(ktest::pathItem(twoAndFive, PresetFileKind::kFavourites));
    // Nothing is imported here: a single mark folder has no place for a file of two marks.
    mark(6)->drop(several.drag);
    EXPECT_TRUE(model.calls.empty());

    ktest::DragRig broken(1);
    broken.add(ktest::pathItem(engineVm.data.dir / "missing.tavr-fav", PresetFileKind::kFavourites));
    // The drop tries to read the missing file and reports the failure in a message box of the
    // engine's view manager.
    mark(6)->drop(broken.drag);
    EXPECT_EQ(engineVm.boxes.back(),
              (std::pair<std::string, std::string>{"Import Favourties", "Can't import Favourites file"}));
}

TEST_F(MarkFolders, APromisedFileIsMadeOncePerItemInAFolderOfItsOwn) {
    setMark(a, 3);
    PresetFavouriteFolder* three = mark(3);
    // The provider writes the file the way the folder view fulfils the promise: through pack.
    const auto promisedBy = [&](PresetFavouriteFolder& f, ktest::FakeDragItem& item) {
        item.list.push_back({1, PresetFileKind::kFavourites, true, {}});
        // Both the folder and the item are captured by reference, so they must outlive the
        // provider that the item holds.
        item.provider = [&f, &item](const fs::path& dir) {
            const fs::path file = dir / (f.fileName() + ".tavr-fav");
            f.pack(item, PresetFileKind::kFavourites, file);
            return std::optional<fs::path>(file);
        };
    };
    ktest::FakeDragItem first;
    promisedBy(*three, first);
    const fs::path made = PresetFavouriteFolder::favouritesFileOfItem(first);
    ASSERT_FALSE(made.empty());
    EXPECT_TRUE(fs::exists(made));
    EXPECT_EQ(AM_Presets::readFavouritesFile(made).marks, std::vector<std::int32_t>{3});
    // The first call has stored the path in the item's user data under "PromisedPath", and the
    // second call answers from there without running the provider again.
    EXPECT_EQ(PresetFavouriteFolder::favouritesFileOfItem(first), made);
    EXPECT_EQ(first.providerCalls, 1) << "asking twice reuses the item's file";
    EXPECT_EQ(first.user.at("PromisedPath"), made.string());

    // Asking for the second item's file also removes the folder made for the first. A path
    // obtained from one item is therefore good only until another item's promise is fulfilled.
    ktest::FakeDragItem second;
    promisedBy(*three, second);
    const fs::path other = PresetFavouriteFolder::favouritesFileOfItem(second);
    ASSERT_FALSE(other.empty());
    EXPECT_NE(other.parent_path(), made.parent_path()) << "each item gets a fresh folder";
    EXPECT_FALSE(fs::exists(made.parent_path())) << "the earlier item's folder is gone";
    // No later item follows to clear this folder away, so the test does it.
    fs::remove_all(other.parent_path());
}

TEST_F(MarkFolders, AnExportWhileReadyReadsBackThroughTheImport) {
    setMark(a, 2);
    setMark(b, 2);
    setMark(c, 5);
    ktest::FakeDragItem item;
    const fs::path target = engineVm.data.dir / "Favourite 2.tavr-fav";
    // The two refusals come before the export that succeeds, since a missing file proves something
    // only as long as nothing has written it.
    db().setScanState(3);
    mark(2)->pack(item, PresetFileKind::kFavourites, target);
    EXPECT_FALSE(fs::exists(target)) << "only a ready database exports";
    db().setScanState(6);
    mark(2)->pack(item, PresetFileKind::kPackedFolder, target);
    EXPECT_FALSE(fs::exists(target)) << "other kinds write nothing";
    mark(2)->pack(item, PresetFileKind::kFavourites, target);
    ASSERT_TRUE(fs::exists(target));
    EXPECT_EQ(AM_Presets::readFavouritesFile(target).marks, std::vector<std::int32_t>{2});

    const fs::path all = engineVm.data.dir / "Favourites.tavr-fav";
    // Only marks 2 and 5 have presets, yet the parent writes all nine, so marks without presets
    // are listed in the file as well.
    favourites()->pack(item, PresetFileKind::kFavourites, all);
    EXPECT_EQ(AM_Presets::readFavouritesFile(all).marks,
              (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}))
        << "every favourite mark";

    // Takes every mark away, so that A and B can get mark 2 back only through the import.
    for (const fs::path& f : {a, b, c})
        db().setTagInRange(idOf(f), -1);
    const AM_Presets::FavouritesImportResult result =
        db().importFavourites(target, "TAVR", "Korvane", "Solo");
    EXPECT_FALSE(result.error.has_value());
    EXPECT_EQ(keysOf(mark(2)), (std::vector<std::string>{"A", "B"}));
    // C had mark 5 before the export, but the file was packed from folder 2 alone and cannot bring
    // it back.
    EXPECT_EQ(mark(5)->presetCount(), 0u);
}

TEST_F(MarkFolders, AMarkFolderPacksAsAFolderOfItsPresets) {
    setMark(a, 2);
    setMark(c, 2);
    ktest::FakeDragItem item;
    // The "out" folder does not exist yet, so packing has to create the missing parents.
    const fs::path target = engineVm.data.dir / "out" / "Favourite 2";
    mark(2)->pack(item, PresetFileKind::kFolder, target);
    // A comes from Pads and C from Bass, but both land side by side in the packed folder, without
    // their original subfolders.
    EXPECT_TRUE(fs::exists(target / "A.vkp"));
    EXPECT_TRUE(fs::exists(target / "C.vkp"));
    // The item remembers for each packed copy which library file it came from, with the copy's
    // path as the key.
    EXPECT_EQ(item.user.at((target / "A.vkp").string()), a.string());
}

} // namespace
