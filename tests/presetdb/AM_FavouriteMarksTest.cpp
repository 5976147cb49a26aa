// Marks carried across full rescans through main.favDump, and the old text lists read once for a
// new database; all on real preset files and real database files.
#include "MarkTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using ktest::intOf;
using ktest::marksOf;

// Adds to the scanned library the steps a rebuild test needs: give a preset a mark, move the ids
// away, and rescan in full.
struct FavouriteMarks : ::testing::Test, ktest::ScannedLibrary {
    // Looks the id up anew for each call, because a rebuild can renumber the presets. A failing
    // ASSERT_GE returns from this helper only, so the calling test runs on without the mark.
    void setMark(const std::string& folder, const std::string& name, std::int32_t mark) {
        const std::int64_t id = ktest::presetIdOf(c(), folder, name);
        ASSERT_GE(id, 0) << name;
        impl().setTagInRange(id, mark);
    }
    // Moves every id up, so a rebuild that numbers from 0 again gives every file another id.
    void shiftIds() {
        // Both tables have to move by the same amount, or the rows of tagMap would point at other
        // presets or at none. The offset also serves as a marker: a row still at 100 or above
        // after a rebuild carries an old id.
        ktest::execSql(c(),
                       "UPDATE main.presets SET presetID = presetID + 100; UPDATE main.tagMap SET presetID = "
                       "presetID + 100;");
    }
    void fullRescan(bool profile = false) {
        // The last argument 0 asks for the full rescan; the incremental test passes 1 in its
        // place. The wait that follows is needed before any check reads the tables.
        ASSERT_TRUE(impl().requestRescan(profile, false, 0));
        ktest::waitForScan(impl());
    }
};

TEST_F(FavouriteMarks, AFullRescanKeepsTheMarksOfFilesThatKeptFolderNameAndFormat) {
    open();
    setMark("User\\Pads", "Warm Pad", 3);
    setMark("User\\Other", "Strings", 0);
    setMark("User\\Pads\\Deep", "Legacy", 1);
    setMark("User\\Bass", "No Author", 2);
    // Taken before the shift, so the id just before the rebuild is this value plus 100.
    const std::int64_t oldWarm = ktest::presetIdOf(c(), "User\\Pads", "Warm Pad");
    shiftIds();
    // The name is part of what a saved mark is matched by, so mark 1 of "Legacy" finds no preset
    // after this and "Legacy 2" has to come out without one.
    fs::rename(library / "Pads" / "Deep" / "Legacy.vkp", library / "Pads" / "Deep" / "Legacy 2.vkp");
    fullRescan();

    // With an old id of 5, say, the row stood at 105 before the rescan. A different id now proves
    // that mark 3 came back through folder, name and format and not through the id.
    EXPECT_NE(ktest::presetIdOf(c(), "User\\Pads", "Warm Pad"), oldWarm + 100);
    struct Case {
        const char* folder;
        const char* name;
        const char* marks;
    };
    // "Strings" shows that mark 0 is a real mark, returned as "0" and not as the empty text of an
    // unmarked preset. "Favs" never had a mark and would show one restored to the wrong row.
    for (const Case k : {Case{"User\\Pads", "Warm Pad", "3"}, Case{"User\\Other", "Strings", "0"},
                         Case{"User\\Bass", "No Author", "2"}, Case{"User\\Pads\\Deep", "Legacy 2", ""},
                         Case{"User\\Bass", "Favs", ""}})
        EXPECT_EQ(marksOf(c(), k.folder, k.name), k.marks) << k.name;
    // Nothing was restored under the shifted ids, and the cache is empty once the rows are in.
    EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.tagMap WHERE presetID >= 100;"), 0);
    EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.favDump;"), 0);
}

TEST_F(FavouriteMarks, TheRestoreDropsMarksTheTagsNoLongerHaveAndAcceptsSlashSeparators) {
    open();
    // Four marks are numbered 0 to 3, which is what puts the tagID 4 inserted below out of range.
    ASSERT_EQ(impl().markCount(), 4);
    ASSERT_TRUE(impl().dumpFavourites(false)); // creates the empty table
    // The rows are made by hand because a dump would not produce them: each tries one matching
    // rule, and "no author" would turn mark 3 into 1 if case were ignored.
    ktest::execSql(c(), "INSERT INTO main.favDump(path, name, format, tagID) VALUES "
                        "('User/Pads', 'Warm Pad', 1, 2), ('User\\Bass', 'Favs', 1, 4), "
                        "('User\\Bass', 'No Author', 1, 3), ('User\\Bass', 'no author', 1, 1), "
                        "('User\\Other', 'Strings', 1, 1);");
    // The restore has to find the rows made by hand still in the table. A dump in between would
    // replace them, as ARepeatedDumpReplacesTheRowsOfAnEarlierOne shows.
    rescan(0);
    EXPECT_EQ(marksOf(c(), "User\\Pads", "Warm Pad"), "2");
    EXPECT_EQ(marksOf(c(), "User\\Bass", "Favs"), "");       // mark 4 is past the last mark 3
    EXPECT_EQ(marksOf(c(), "User\\Bass", "No Author"), "3"); // the name is compared with its case
    EXPECT_EQ(marksOf(c(), "User\\Other", "Strings"), "");   // an .fxp is format 4, not 1
    EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.favDump;"), 0);
}

TEST_F(FavouriteMarks, AnIncrementalRescanNeitherDumpsNorLosesMarks) {
    open();
    setMark("User\\Pads", "Warm Pad", 1);
    // With 1 as the last argument the presets are not rebuilt from nothing, so the marks can stay
    // where they are.
    ASSERT_TRUE(impl().requestRescan(false, false, 1));
    ktest::waitForScan(impl());
    EXPECT_EQ(marksOf(c(), "User\\Pads", "Warm Pad"), "1");
    // The table is created by the first dump, so its absence shows that neither the opening nor
    // this rescan made one.
    EXPECT_FALSE(AM_Sqlite::tableExists(c(), "main.favDump"));
}

TEST_F(FavouriteMarks, ARepeatedDumpReplacesTheRowsOfAnEarlierOne) {
    open();
    setMark("User\\Pads", "Warm Pad", 1);
    // A scan aborted before its rebuild leaves the rows; the next dump must not copy them twice.
    ASSERT_TRUE(impl().dumpFavourites(false));
    // Without clearing first, this second call would leave two equal rows and the count below
    // would be 2.
    ASSERT_TRUE(impl().dumpFavourites(false));
    EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.favDump;"), 1);
    // The fields are folder, name, format and mark, so the first 1 is the format of a .vkp file
    // and the second is the mark set above. The folder keeps its backslash.
    EXPECT_EQ(
        ktest::textOf(c(), "SELECT path || '|' || name || '|' || format || '|' || tagID FROM main.favDump;"),
        "User\\Pads|Warm Pad|1|1");
}

TEST_F(FavouriteMarks, WithTheProfileFlagEachStepLogsItsTimingLine) {
    open();
    setMark("User\\Pads", "Warm Pad", 1);
    // Closes the database so that create() and open() work on the file that already holds the
    // mark.
    db.reset();
    {
        // The inner scope ends this capture before the next one starts, which keeps the lines of
        // the opening out of the counts for the rescan.
        ktest::LogCapture log;
        create();
        open(true, false, true);
        EXPECT_EQ(log.count(":create & dump favourites in "), 1) << log.joined();
    }
    ktest::LogCapture log;
    fullRescan(true);
    for (const char* step : {":dump favourites in ", ":favourites restore in "})
        EXPECT_EQ(log.count(step), 1) << step << log.joined();
    // Once before the dump copies, once after the restore.
    EXPECT_EQ(log.count(":clean favourites in "), 2) << log.joined();
    // The mark was set before the database was closed, so it has come through the reopening and
    // the full rescan.
    EXPECT_EQ(marksOf(c(), "User\\Pads", "Warm Pad"), "1");
}

// Two roots as the preset manager adds them, "\Local" first.
struct OldFavouriteLists : ::testing::Test, ktest::TagFiles {
    fs::path local = dir / "Local";
    fs::path user = dir / "User";
    std::unique_ptr<AM_Presets::Database> db;

    // All ten files exist before open() scans them. Names such as "Both.vkp" and "Top.vkp" occur
    // under both roots on purpose, so a test can tell which root was searched first.
    OldFavouriteLists() {
        writeDefinition(ktest::kTagDefinition);
        writeMap();
        for (const fs::path& file :
             {local / "Top.vkp", local / "Pre.vkp", local / "Bass" / "Sub.vkp", local / "Bass" / "Both.vkp",
              user / "Bass" / "Both.vkp", user / "Bass" / "User Only.vkp",
              local / "Pads" / "In Both Lists.vkp", local / "Pads" / "Caf\xc3\xa9 \xe2\x82\xac.vkp",
              local / "Pads" / "Both.vkp", user / "Top.vkp"})
            ktest::writeFile(file, ktest::kSmallPreset);
    }
    const AM_Sqlite::Connection& c() { return db->impl().connection(); }
    void open(bool profile = false) {
        db = std::make_unique<AM_Presets::Database>(dir / "Korvane_Presets.presetsdb",
                                                    std::make_shared<AM_Presets::PresetScanSteps>());
        // The order counts: list entries are looked up under the root added first, and the lists
        // themselves lie in that root's folder.
        db->addScanRoot("\\Local", local);
        db->addScanRoot("\\User", user);
        db->open(definition, nksMap, profile, false, false);
        ktest::waitForScan(db->impl());
    }
};

TEST_F(OldFavouriteLists, ANewDatabaseTakesJunkThenFavouritesFromTheFirstRootsFolder) {
    // Windows line ends here and plain ones in the other list check that both are read. "Pre.vkp"
    // stands before any folder line and so has no folder to be found in.
    const std::string junk = "Pre.vkp\r\n\\Pads\\\r\nIn Both Lists.vkp\r\n\\Bass\\\r\nBoth.vkp\r\n";
    // A folder line loses its last character: "\Bass\" gives "\Bass", a lone backslash gives the
    // empty path, and "\Pads" gives "\Pad", where "Both.vkp" is not found. The tab before the
    // accented name must not become part of it.
    const std::string favourites =
        "Top.vkp\n\\\nTop.vkp\n\\Bass\\\nSub.vkp\nUser Only.vkp\nBoth.txt\n"
        "\\Pads\\\nIn Both Lists.vkp\n\tCaf\xc3\xa9 \xe2\x82\xac.vkp\n\\Pads\nBoth.vkp\n";
    ktest::writeFile(local / "Junk.db.txt", junk);
    ktest::writeFile(local / "Favourites.db.txt", favourites);
    const auto junkTime = fs::last_write_time(local / "Junk.db.txt");
    // Has to exist before open(), since the lists are read while the new database is being set up.
    ktest::LogCapture log;
    open(true);

    struct Case {
        const char* folder;
        const char* name;
        const char* marks;
    };
    // "In Both Lists" is first set to 0 by the Junk list and then to 1 by the Favourites list,
    // which shows the later mark replacing the earlier one.
    for (const Case k : {
             Case{"\\Local", "Pre", ""},  // before the first folder line: no folder
             Case{"\\Local", "Top", "1"}, // the single-backslash line is the root itself
             Case{"\\User", "Top", ""},   // "\Local" is tried first
             Case{"\\Local\\Bass", "Sub", "1"}, Case{"\\User\\Bass", "User Only", "1"}, // then "\User"
             Case{"\\Local\\Bass", "Both", "0"}, // "Both.txt" is no preset
             Case{"\\User\\Bass", "Both", ""},
             Case{"\\Local\\Pads", "In Both Lists", "1"}, // Junk first, Favourites after
             Case{"\\Local\\Pads", "Caf\xc3\xa9 \xe2\x82\xac", "1"},
             Case{"\\Local\\Pads", "Both", ""}, // "\Pads" without its closing backslash is "\Pad"
         })
        EXPECT_EQ(marksOf(c(), k.folder, k.name), k.marks) << k.folder << " " << k.name;
    // One line comes from each list.
    EXPECT_EQ(log.count("old favourite path: '\\Bass'"), 2) << log.joined();
    // The lone backslash in the Favourites list is the only folder line that shortens to nothing.
    EXPECT_EQ(log.count("old favourite path: ''"), 1);
    EXPECT_EQ(log.count("old favourite file: 'Both.txt' not found"), 1);
    EXPECT_EQ(log.count("old favourite file: 'Sub.vkp' found"), 1);
    EXPECT_EQ(log.count(":restore old favourites in "), 2);
    // Read, never changed.
    EXPECT_EQ(ktest::readFile(local / "Junk.db.txt"), junk);
    EXPECT_EQ(ktest::readFile(local / "Favourites.db.txt"), favourites);
    EXPECT_EQ(fs::last_write_time(local / "Junk.db.txt"), junkTime);
}

TEST_F(OldFavouriteLists, AnExistingDatabaseDoesNotReadThemAgain) {
    open();
    db->impl().requestRescan(false, false, 0);
    ktest::waitForScan(db->impl());
    // Written only now, so the first opening could not have seen it. In a new database the same
    // two lines would give "Top" mark 1.
    ktest::writeFile(local / "Favourites.db.txt", "\\\nTop.vkp\n");
    // Needed before open(): make_unique builds the new Database before the assignment destroys the
    // old one, so both would have the same file open for a moment.
    db.reset();
    open();
    ASSERT_TRUE(db->impl().requestRescan(false, false, 0));
    ktest::waitForScan(db->impl());
    EXPECT_EQ(marksOf(c(), "\\Local", "Top"), "");
}

TEST_F(OldFavouriteLists, MissingOrEmptyListsImportNothing) {
    // Covers both cases at once: the Junk list is empty and the Favourites list does not exist.
    ktest::writeFile(local / "Junk.db.txt", "");
    open();
    EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.tagMap WHERE tagID < 10000;"), 0);
    // The ten files of the constructor are all there, so the lack of marks does not come from a
    // scan that found nothing.
    EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.presets;"), 10);
}

} // namespace
