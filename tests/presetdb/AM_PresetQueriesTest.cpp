// Path mapping between scan roots and the read queries of the browser model, and the single-file
// row operations (re-adding a file, adding a folder, finding a file's row).
#include "PresetScanSupport.h"
#include "presetdb/AM_PresetFormats.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using ktest::intOf;
using Ids = std::vector<std::int64_t>;

// Works on the database's implementation object directly and checks its answers against rows read
// back with SQL. The mapping test needs no scan: it adds roots by hand and converts paths in both
// directions. The fixture tests start from the five rows of a library scanned in SetUp. List
// queries turn SQL rows into entries that carry both the database folder and the file system
// folder, while the single-file tests write files first, call the add methods, and then look at
// the rows, the marks and the delegate's call counts. The last test checks the format helpers
// without a database.
TEST(AM_PresetPathMapping, MapsBothWaysBelowTheFirstRootThatHoldsThePath) {
    ktest::TempDir dir;
    AM_Presets::Database db(dir / "map.presetsdb");
    db.addScanRoot("R", "/data/F");
    db.addScanRoot("Local", "/data/G/");
    db.addScanRoot("R", "/elsewhere"); // a second root with a known database root is ignored
    auto& impl = db.impl();
    ASSERT_EQ(impl.scanRoots().size(), 2u);

    struct Case {
        const char* fileSystem;
        const char* database; // "" when no root holds it
    };
    // The root /data/G/ was added with a closing slash, yet /data/G/Keys maps to Local\Keys with
    // one separator. A root itself maps to its bare name, R, without a trailing backslash.
    for (const Case k : {Case{"/data/F/Pads", "R\\Pads"}, Case{"/data/F", "R"},
                         Case{"/data/F/Pads/Deep", "R\\Pads\\Deep"}, Case{"/data/G/Keys", "Local\\Keys"},
                         // A sibling whose name merely begins like the root lies under no root.
                         Case{"/data/F Old", ""}, Case{"/data/F Old/Pads", ""}, Case{"/other/F", ""}}) {
        SCOPED_TRACE(k.fileSystem);
        EXPECT_EQ(impl.toDatabasePath(k.fileSystem), k.database);
    }
    for (const Case k :
         {Case{"/data/F/Pads", "R\\Pads"}, Case{"/data/F", "R"}, Case{"/data/G/Keys", "Local\\Keys"}}) {
        SCOPED_TRACE(k.database);
        EXPECT_EQ(impl.toFileSystemPath(k.database), fs::path(k.fileSystem));
    }
    // A database path below no root gives an empty path, not an error. R Old\Pads shows that the
    // match must end at a whole path component, so beginning with the letter R is not enough.
    EXPECT_EQ(impl.toFileSystemPath("R Old\\Pads"), fs::path());
    EXPECT_EQ(impl.toFileSystemPath("Nowhere"), fs::path());
    EXPECT_EQ(impl.fileSystemRootOf("R\\Pads"), fs::path("/data/F"));
    EXPECT_EQ(impl.databaseRootOf("Local\\Keys\\Soft"), "Local");
    // Below no root: the path itself.
    EXPECT_EQ(impl.fileSystemRootOf("Nowhere\\x"), fs::path("Nowhere\\x"));
    // Unlike toFileSystemPath, the two root lookups hand an unknown path back unchanged, so a
    // caller cannot detect a missing root by testing for an empty result.
    EXPECT_EQ(impl.databaseRootOf("Nowhere\\x"), "Nowhere\\x");
}

struct PresetQueries : ::testing::Test, ktest::ScannedLibrary {
    void SetUp() override { open(); }
    // The mark condition stands in the ON clause so that presets without a mark stay in the result
    // with a NULL tagID; in the WHERE clause it would drop them. The text ends at WHERE, so each
    // caller must append a condition.
    static const char* listSql() {
        return "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p LEFT JOIN "
               "main.tagMap m ON "
               "m.presetID = p.presetID AND m.tagID < 10000 WHERE ";
    }
    // The name is pasted into the SQL text, so it must hold no single quote, and it should be
    // unique in the library for the id to be definite.
    std::int64_t idOf(const std::string& name) {
        return ktest::intOf(c(), "SELECT presetID FROM main.presets WHERE name='" + name + "';");
    }
};

TEST_F(PresetQueries, ListEntriesCarryTheFormatFoldersAndMarkOrMinusOne) {
    const std::int64_t warm = idOf("Warm Pad");
    ASSERT_TRUE(impl().tagsNoCheck(warm, {2}));
    // The SQL has no ORDER BY, so the order of the entries comes from this comparison of names
    // alone.
    const auto byName = [](const AM_Presets::PresetListItem& a, const AM_Presets::PresetListItem& b) {
        return a.wideName() < b.wideName();
    };
    const auto items = impl().queryPresetList(std::string(listSql()) + "p.path GLOB 'User*';", byName);
    std::vector<std::string> seen;
    for (const auto& item : items)
        seen.push_back(item.name + item.extension + "|" + item.databaseFolder + "|" + item.folder.string() +
                       "|" + std::to_string(item.mark));
    const std::string lib = library.string();
    // The extension is derived from the format code, 1 giving .vkp and 4 giving .fxp. The -1
    // stands for the NULL that the left join yields for an unmarked preset.
    EXPECT_EQ(seen, (std::vector<std::string>{
                        "Favs.vkp|User\\Bass|" + lib + "/Bass|-1",
                        "Legacy.vkp|User\\Pads\\Deep|" + lib + "/Pads/Deep|-1",
                        "No Author.vkp|User\\Bass|" + lib + "/Bass|-1",
                        "Strings.fxp|User\\Other|" + lib + "/Other|-1",
                        "Warm Pad.vkp|User\\Pads|" + lib + "/Pads|2",
                    }));
    // Bound texts; a second mark gives a second entry.
    ASSERT_TRUE(impl().tagsNoCheck(warm, {0}));
    // tagsNoCheck adds to the marks already there: Warm Pad now holds 0 and 2, so the join returns
    // its row twice.
    EXPECT_EQ(impl().queryPresetListWithParams(std::string(listSql()) + "p.name=?;", {"Warm Pad"}).size(),
              2u);
    EXPECT_EQ(impl().queryIntWithParams("SELECT count(*) FROM main.presets WHERE path=?;", {"User\\Bass"}),
              2);
    // No matching row reads as 0, which cannot be confused with a preset because numbering starts
    // at 1.
    EXPECT_EQ(impl().queryIntWithParams("SELECT presetID FROM main.presets WHERE name=?;", {"none"}), 0);
    EXPECT_EQ(db->count("SELECT count(*) FROM main.presets WHERE format=1;"), 4);
    // A bad statement throws here, whereas queryStrings logs the error and returns an empty list.
    // Callers of the two need different error handling.
    EXPECT_THROW(impl().queryPresetList("SELECT nonsense FROM nowhere;"), AM_Sqlite::sqlite_exception);
}

TEST_F(PresetQueries, SinglePresetReadsAnswerNoneForAMissingId) {
    const std::int64_t legacy = idOf("Legacy");
    const auto entry = impl().readPresetListEntry(legacy);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->name, "Legacy");
    EXPECT_EQ(entry->mark, -1);
    EXPECT_EQ(entry->folder, library / "Pads" / "Deep");
    EXPECT_EQ(impl().presetPath(legacy), "User\\Pads\\Deep");
    EXPECT_FALSE(impl().readPresetListEntry(9999));
    EXPECT_EQ(impl().presetPath(9999), "");
    // Presets without a bank store an empty text, which the filter removes; DISTINCT then leaves
    // one entry per bank name.
    const auto banks =
        impl().queryStrings("SELECT DISTINCT p.bank FROM presets p WHERE p.bank <> '' AND p.path GLOB "
                            "'User*' ORDER BY bank;");
    EXPECT_EQ(banks, (std::vector<std::string>{"Factory", "Old"}));
    ktest::LogCapture log;
    EXPECT_TRUE(impl().queryStrings("SELECT x FROM nowhere;").empty());
    EXPECT_TRUE(log.contains("sqlite error:")) << log.joined();
}

TEST_F(PresetQueries, ReAddingAFileKeepsItsIdAndMarksAndADroppedFileLosesThem) {
    const std::int64_t warm = idOf("Warm Pad");
    impl().setTagInRange(warm, 2);
    const auto markOf = [&](std::int64_t id) { return impl().tagInRange(id); };
    // Marks are the first group of the tag model: the value 2 given to setTagInRange is an index
    // into that group, and tagInRange answers with the id of the tag found there.
    ASSERT_EQ(markOf(warm), impl().tagModel().groups.front()->tags[2].tagID);
    ktest::writeFile(library / "Pads" / "Warm Pad.vkp",
                     "/*@Meta\n\nAuthor:\n'Re'\n\nFeatures:\n'Arp'\n\n*/\n");
    ktest::RecordingDelegate delegate;
    db->addUpdatesDelegate(&delegate, nullptr);
    // Passing the old id makes the new row take the place of the old one. Marks are tied to a
    // preset only by presetID, so a new number would leave them behind.
    impl().addPresetFile(warm, library / "Pads" / "Warm Pad.vkp");
    EXPECT_EQ(ktest::textOf(c(), "SELECT author FROM main.presets WHERE presetID=" + std::to_string(warm)),
              "Re");
    EXPECT_TRUE(markOf(warm));
    EXPECT_EQ(delegate.presetLists, 1);
    EXPECT_EQ(delegate.folderContents, 1);

    // A file that gives no row (a side file, an empty file) takes its kept marks with it, so a
    // later preset given the id does not inherit them.
    for (const char* gone : {"._Warm Pad.vkp", "Empty.vkp"}) {
        SCOPED_TRACE(gone);
        // The second round finds the Legacy row that the first round inserted again under the same
        // id.
        const std::int64_t id = idOf("Legacy");
        impl().setTagInRange(id, 1);
        ktest::writeFile(library / "Pads" / gone, "");
        // The id, not the path, decides which row goes: Legacy loses its row although the path
        // names another file.
        impl().addPresetFile(id, library / "Pads" / gone);
        EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.presets WHERE presetID=" + std::to_string(id)), 0);
        EXPECT_EQ(ktest::tagRows(c(), id), Ids{});
        // Using the freed id again would bring to light a mark row left in tagMap, because marks
        // are looked up by presetID alone.
        ASSERT_EQ(impl().insertPreset(id, "Legacy", 1, "User\\Pads\\Deep", 1, "", "", "", ""), id);
        EXPECT_FALSE(markOf(id));
    }
    // The delegate is a local object while the database belongs to the fixture and lives longer,
    // so it has to be unregistered before the test returns.
    db->removeUpdatesDelegate(&delegate, nullptr);
}

TEST_F(PresetQueries, FilesFindTheirRowsAndParseUnderTheirRoot) {
    EXPECT_EQ(impl().findPresetIDForFile(library / "Pads" / "Warm Pad.vkp"), idOf("Warm Pad"));
    // The file name matches without regard to case, but the folder is part of the key: the same
    // name under Bass finds nothing.
    EXPECT_EQ(impl().findPresetIDForFile(library / "Pads" / "warm pad.vkp"), idOf("Warm Pad"));
    EXPECT_FALSE(impl().findPresetIDForFile(library / "Bass" / "Warm Pad.vkp"));
    EXPECT_FALSE(impl().findPresetIDForFile(dir / "Elsewhere" / "Warm Pad.vkp"));

    // A folder next to the root whose name begins like it is not under the root.
    const fs::path sibling = fs::path(library.string() + " Old") / "Sib.vkp";
    ktest::writeFile(sibling, "/*@Meta\n\nAuthor:\n'S'\n\n*/\n");
    const auto sib = impl().parsePresetFile(sibling);
    ASSERT_TRUE(sib);
    // rfind from position 0 can match only at the start, so a result other than 0 means the stored
    // path does not begin with User. The file still gets a row although no root holds it.
    EXPECT_NE(impl().presetPath(*sib).rfind("User", 0), 0u) << impl().presetPath(*sib);

    ktest::writeFile(library / "Keys" / "Soft" / "E Piano.vkp",
                     "/*@Meta\n\nBank:\n'Keys'\n\nFeatures:\n'Seq'\n\n*/\n");
    ktest::writeFile(library / "Keys" / "._E Piano.vkp", "/*@Meta\n\n*/\n");
    ktest::writeFile(library / "Keys" / "Organ.aupreset", "<plist/>");
    ktest::RecordingDelegate delegate;
    db->addUpdatesDelegate(&delegate, nullptr);
    const std::int64_t dbcc = intOf(c(), "SELECT dbcc FROM main.globals;");
    impl().addPresetFolder(library / "Keys");
    // One notification for each file that gave a row, E Piano and Organ; the ._ side file causes
    // none.
    EXPECT_EQ(delegate.presetLists, 2);
    EXPECT_GE(intOf(c(), "SELECT dbcc FROM main.globals;"), dbcc + 2);
    const auto piano = impl().findPresetIDForFile(library / "Keys" / "Soft" / "E Piano.vkp");
    ASSERT_TRUE(piano);
    EXPECT_EQ(impl().presetPath(*piano), "User\\Keys\\Soft");
    // The file says Seq, the alternative name, and the row stores the id of Sequence.
    EXPECT_EQ(ktest::tagRows(c(), *piano), Ids{ktest::tagIdOf(impl().tagModel(), "Features", "Sequence")});
    const auto organ = impl().findPresetIDForFile(library / "Keys" / "Organ.aupreset");
    ASSERT_TRUE(organ);
    EXPECT_EQ(intOf(c(), "SELECT format FROM main.presets WHERE presetID=" + std::to_string(*organ)), 3);
    // In LIKE the underscore matches any one character, so this finds every name that starts with
    // a dot and has at least one more character.
    EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.presets WHERE name LIKE '._%';"), 0);
    db->removeUpdatesDelegate(&delegate, nullptr);
}

TEST_F(PresetQueries, FolderCacheRebuildWalksFoldersWithoutRows) {
    // These folders appear after the scan and hold no presets, so neither the old cache nor the
    // preset rows could supply them; the rebuild has to walk the disk.
    fs::create_directories(library / "New Folder" / "Inner");
    const auto rows = intOf(c(), "SELECT count(*) FROM main.presets;");
    EXPECT_TRUE(impl().recreateFolderCache());
    EXPECT_TRUE(impl().folderCacheContains(library / "New Folder" / "Inner"));
    EXPECT_FALSE(impl().folderCacheContains(library / "Missing"));
    EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.dirCache WHERE dbPath='User\\New Folder\\Inner';"), 1);
    EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.presets;"), rows);
}

TEST(AM_PresetFormats, NamesAndFormatCodes) {
    using namespace AM_Presets;
    EXPECT_EQ(formatFromExtension("/a/b.vkp"), 1);
    EXPECT_EQ(formatFromExtension(".vkp"), 1);
    EXPECT_EQ(formatFromExtension("vkp"), 1);
    EXPECT_EQ(formatFromExtension(".VKP"), 0);
    // The two directions are not symmetric: code 2 gives .nksf, but .nksf gives 0. The extension
    // check further down still accepts both NKS extensions, so a supported file can have format 0.
    EXPECT_EQ(formatFromExtension("x.nksf"), 0);
    EXPECT_EQ(formatFromExtension("x.nksfx"), 0);
    EXPECT_EQ(extensionOfFormat(2), ".nksf");
    EXPECT_EQ(extensionOfFormat(6), ".nksfx");
    EXPECT_EQ(extensionOfFormat(8), "");
    for (const char* ok : {"a.vkp", "a.aupreset", "a.fxp", "a.vstpreset", "a.nksf", "a.nksfx", "a.tfx"})
        EXPECT_TRUE(isSupportedPresetExtension(ok)) << ok;
    // The bare word vkp is refused here because it has no dot, though formatFromExtension accepts
    // it.
    for (const char* no : {"a.VKP", "a.fxb", "a", "a.", "vkp"})
        EXPECT_FALSE(isSupportedPresetExtension(no)) << no;
    // Only the prefix ._ hides a file; a leading dot by itself does not.
    EXPECT_FALSE(isVisibleFileName("/x/._Bass.vkp"));
    EXPECT_TRUE(isVisibleFileName("/x/.Bass.vkp"));
    EXPECT_TRUE(isNativePresetFile("/x/Bass.vkp"));
    EXPECT_FALSE(isNativePresetFile("/x/._Bass.vkp"));
    EXPECT_FALSE(isNativePresetFile("/x/Bass.fxp"));
}

} // namespace
