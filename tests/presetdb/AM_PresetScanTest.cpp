// The preset scan over a real library of preset files: rows, tags, skips, links, abort, modes,
// the slow scan and the failures that must keep the previous rows.
#include "PresetScanSupport.h"
#include "presetdb/AM_LogTableCount.h"
#include "support/LogCapture.h"

#include <atomic>
#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using ktest::intOf;
using ktest::PresetRow;
using Ids = std::vector<std::int64_t>;

// Runs the scan over a small library of real files and checks the rows, tags, log lines and scan
// mark it leaves. Opening the library performs the first scan; rescan repeats it on the open
// database after a test has changed files or tables. The scan runs beside the test, so a test
// waits for it, or aborts it, before reading final results. A completed scan stores 0 in
// globals.scan; an aborted or failed one stores 3 and keeps the earlier rows. The state returns to
// 6 in both cases, so only the stored mark, the failure flag and the log tell them apart.
std::int64_t mtimeSeconds(const fs::path& file) {
    // The epoch of file_clock is left to the implementation, so the time is converted to the
    // system clock before whole seconds are counted.
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::file_clock::to_sys(fs::last_write_time(file)).time_since_epoch())
        .count();
}

// The result points into the given vector and is valid only as long as that vector; callers that
// read through it keep the rows in a variable. With equal names the first row wins.
const PresetRow* rowNamed(const std::vector<PresetRow>& rows, const std::string& name) {
    for (const auto& row : rows)
        if (row.name == name) return &row;
    return nullptr;
}

struct PresetScan : ::testing::Test, ktest::ScannedLibrary {};

TEST_F(PresetScan, RealPresetsBecomeRowsWithTextsTagsAndTimes) {
    // The capture has to exist before open, because the scan's messages are written during that
    // call.
    ktest::LogCapture log;
    open();
    const auto rows = ktest::presetRows(c());
    std::vector<std::string> names;
    for (const auto& row : rows)
        names.push_back(row.name + "@" + row.path + "#" + std::to_string(row.format));
    EXPECT_EQ(names, (std::vector<std::string>{"Favs@User\\Bass#1", "No Author@User\\Bass#1",
                                               "Strings@User\\Other#4", "Warm Pad@User\\Pads#1",
                                               "Legacy@User\\Pads\\Deep#1"}));

    const PresetRow* warm = rowNamed(rows, "Warm Pad");
    ASSERT_NE(warm, nullptr);
    EXPECT_EQ(warm->author, "Ann");
    EXPECT_EQ(warm->description, "Soft 'warm' pad");
    EXPECT_EQ(warm->usage, "Mod wheel opens");
    EXPECT_EQ(warm->bank, "Factory");
    EXPECT_EQ(warm->last, mtimeSeconds(library / "Pads" / "Warm Pad.vkp"));
    const auto& model = impl().tagModel();
    // "Seq" is the alternative name of Sequence; Bright was named twice and is stored once.
    Ids expected{ktest::tagIdOf(model, "Bass", "Sub"), ktest::tagIdOf(model, "Bass", "Synth Bass"),
                 ktest::tagIdOf(model, "Features", "Arp"), ktest::tagIdOf(model, "Features", "Sequence"),
                 ktest::tagIdOf(model, "Character", "Bright")};
    // The ids were listed by name, while tagRows gives them in ascending order, so they are sorted
    // before the comparison.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ktest::tagRows(c(), warm->id), expected);
    EXPECT_EQ(
        log.count("Tag 'Character:Bright' found twice in meta data of 'User\\Pads/Warm Pad.vkp'. Will merge "
                  "tags in database."),
        1)
        << log.joined();

    // The legacy marker's texts are Windows-1252.
    EXPECT_EQ(rowNamed(rows, "Legacy")->author, "Caf\xc3\xa9 \xe2\x82\xac");
    // A missing author or bank is stored as an empty text; the bracketed names appear only in the
    // log.
    const PresetRow* unnamed = rowNamed(rows, "No Author");
    EXPECT_EQ(unnamed->author, "");
    EXPECT_EQ(unnamed->bank, "");
    EXPECT_EQ(ktest::tagRows(c(), unnamed->id), Ids{ktest::tagIdOf(model, "Features", "Arp")});
    EXPECT_TRUE(log.contains("[unknown] author name found."));
    EXPECT_TRUE(log.contains("[no bank] bank name found."));
    // Dropped tags are summed by group and name, so two finds of Features:Wobble give one line and
    // the same word under Character is counted apart.
    EXPECT_EQ(log.count("Dropping tag 'Features:Wobble' 2 times.\n"), 1);
    EXPECT_EQ(log.count("Dropping tag 'Character:Wobble' 1 times.\n"), 1);

    // A "Favourites" key fails its own file only; the texts read before it stay.
    EXPECT_TRUE(log.contains("ERROR: file not found during scan '" +
                             (library / "Bass" / "Favs.vkp").string() +
                             "' - favourties can't be defined in presets"));
    EXPECT_EQ(rowNamed(rows, "Favs")->author, "Bo");

    EXPECT_EQ(intOf(c(), "SELECT scan FROM main.globals;"), 0);
    // The database notes the creation value of the tags file its rows were built with, and after a
    // scan the two must agree.
    EXPECT_EQ(intOf(c(), "SELECT tagCreate FROM main.globals;"),
              intOf(c(), "SELECT creation FROM tagsDB.tagGlobals;"));
    EXPECT_GE(intOf(c(), "SELECT dbcc FROM main.globals;"), 1);
    EXPECT_EQ(impl().scanState(), 6);
    EXPECT_EQ(impl().progress(), 100.0f);
    EXPECT_TRUE(log.contains(":scan directory 'User' in "));
    EXPECT_TRUE(log.contains("preset scan completed in "));
}

TEST_F(PresetScan, SkippedFilesLeaveNoRowsAndOnlyTheEmptyAndNksFilesSaySo) {
    ktest::LogCapture log;
    open();
    const auto rows = ktest::presetRows(c());
    EXPECT_EQ(rows.size(), 5u);
    // Upper is the file Upper.VKP: extensions match by case, so it gives no row even though it is
    // a preset by its letters.
    for (const char* name : {"default", "Empty", "Glass", "._Hidden", "Upper"})
        EXPECT_EQ(rowNamed(rows, name), nullptr) << name;
    const fs::path skips = library / "Skips";
    EXPECT_EQ(log.count("scanPresetFile: skipping preset file " + (skips / "Empty.vkp").string() +
                        " with byte size 0."),
              1);
    EXPECT_EQ(log.count("skipping scanning file " + (skips / "Glass.nksf").string()), 1);
    for (const char* silent : {"default.vkp", "._Hidden.vkp", "Upper.VKP"})
        EXPECT_FALSE(log.contains(silent)) << silent;
}

TEST_F(PresetScan, NamesHoldingABackslashAreSkippedWithALogLine) {
    // A backslash is an ordinary character in file names on POSIX systems but separates folders in
    // database paths, so a stored name holding one could not be told from a folder.
    ktest::writeFile(library / "Pads" / "Back\\slash.vkp", "/*@Meta\n\nAuthor:\n'X'\n\n*/\n");
    ktest::writeFile(library / "A\\B" / "Inside.vkp", "/*@Meta\n\nAuthor:\n'Y'\n\n*/\n");
    ktest::LogCapture log;
    open();
    EXPECT_EQ(rowNamed(ktest::presetRows(c()), "Back\\slash"), nullptr);
    EXPECT_EQ(rowNamed(ktest::presetRows(c()), "Inside"), nullptr);
    // One line is for the file in Pads and one for the branch A\B, whose own file name would have
    // been acceptable.
    EXPECT_EQ(log.count("a name holding '\\' cannot be stored in the preset database."), 2) << log.joined();
    EXPECT_EQ(ktest::presetRows(c()).size(), 5u);
}

TEST_F(PresetScan, ALinkBackToItsRootIsNotWalkedButALinkElsewhereIs) {
    // Following this link would lead from Pads back to the library and into Pads again without
    // end.
    fs::create_directory_symlink(library, library / "Pads" / "Loop");
    ktest::writeFile(dir / "Outside" / "Far.vkp", "/*@Meta\n\nAuthor:\n'Far'\n\n*/\n");
    fs::create_directory_symlink(dir / "Outside", library / "Linked");
    open();
    const auto rows = ktest::presetRows(c());
    EXPECT_EQ(rows.size(), 6u);
    ASSERT_NE(rowNamed(rows, "Far"), nullptr);
    // The linked folder is stored under the place of the link, not of its target: Far.vkp lies in
    // Outside but its row says User\Linked.
    EXPECT_EQ(rowNamed(rows, "Far")->path, "User\\Linked");
    EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.dirCache WHERE dbPath LIKE '%Loop%';"), 0);
    EXPECT_TRUE(impl().folderCacheContains(library / "Linked"));
    EXPECT_FALSE(impl().folderCacheContains(library / "Pads" / "Loop"));
    // Refusing the link must not end the walk of Pads: its real subfolder Deep is still recorded.
    EXPECT_TRUE(impl().folderCacheContains(library / "Pads" / "Deep"));
}

TEST_F(PresetScan, AnAbortDuringTheParseKeepsTheOldRowsAndMarksTheScanInterrupted) {
    open();
    const auto before = ktest::presetRows(c());
    // Many large meta blocks without an end, so the parse takes long enough to be interrupted.
    const fs::path big = dir / "Big.vkp";
    // One block of 1 MiB is written once, and 300 hard links to it give the parser about 300 MiB
    // to read without using that space on disk.
    ktest::writeFile(big, "/*@Meta\n\nAuthor:\n'" + std::string(1 << 20, 'a') + "\n");
    for (int i = 0; i < 300; ++i)
        fs::create_hard_link(big, library / "Pads" / ("Big " + std::to_string(i) + ".vkp"));
    ktest::LogCapture log;
    // The loop that follows waits for a progress between 0 and 1, so the abort falls into the
    // parse. It also stops when the scan has ended, so a very fast scan cannot hang the test.
    impl().startScan(2, false, false, 0);
    // The previous scan left the progress at 100.
    for (float p = impl().progress(); !(p > 0.0f && p < 1.0f) && impl().scanning(); p = impl().progress())
        std::this_thread::yield();
    // The checks below read the log and the tables without waiting, so they depend on abortScan
    // returning only after the scan has stopped.
    impl().abortScan();
    EXPECT_TRUE(log.contains("terminate during scan presets detected.")) << log.joined();
    EXPECT_FALSE(impl().hasUpdateFailure()) << "an abort is no failed update";
    EXPECT_EQ(intOf(c(), "SELECT scan FROM main.globals;"), 3);
    const auto after = ktest::presetRows(c());
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i].id, before[i].id);
    EXPECT_EQ(impl().scanState(), 6);
}

TEST_F(PresetScan, ModeOneAddsOnlyNewFilesWithIdsAfterTheLargest) {
    open();
    const auto before = ktest::presetRows(c());
    // Taken before the rescan, because the new row must be numbered from the largest id in use
    // then.
    const std::int64_t maxId = intOf(c(), "SELECT MAX(presetID) FROM main.presets;");
    // A changed old file is not parsed again in this mode.
    ktest::writeFile(library / "Pads" / "Warm Pad.vkp", "/*@Meta\n\nAuthor:\n'Changed'\n\n*/\n");
    ktest::writeFile(library / "Pads" / "New.vkp", "/*@Meta\n\nAuthor:\n'Nu'\n\nFeatures:\n'Arp'\n\n*/\n");
    // Mode 1 tells old files from new ones without looking at their contents: Warm Pad was
    // rewritten, yet its author stays Ann and its id is unchanged.
    rescan(1);
    const auto rows = ktest::presetRows(c());
    ASSERT_EQ(rows.size(), before.size() + 1);
    EXPECT_EQ(rowNamed(rows, "Warm Pad")->author, "Ann");
    EXPECT_EQ(rowNamed(rows, "Warm Pad")->id, rowNamed(before, "Warm Pad")->id);
    const PresetRow* added = rowNamed(rows, "New");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->id, maxId + 1);
    EXPECT_EQ(ktest::tagRows(c(), added->id), Ids{ktest::tagIdOf(impl().tagModel(), "Features", "Arp")});
    EXPECT_EQ(intOf(c(), "SELECT scan FROM main.globals;"), 0);
}

TEST_F(PresetScan, AFullRescanReplacesTheRows) {
    open();
    fs::remove(library / "Other" / "Strings.fxp");
    ktest::writeFile(library / "Pads" / "Warm Pad.vkp", "/*@Meta\n\nAuthor:\n'Changed'\n\n*/\n");
    rescan(0);
    const auto rows = ktest::presetRows(c());
    EXPECT_EQ(rows.size(), 4u);
    EXPECT_EQ(rowNamed(rows, "Strings"), nullptr);
    EXPECT_EQ(rowNamed(rows, "Warm Pad")->author, "Changed");
    // The rewritten file names no features, so its five former tags must be gone: a full scan
    // replaces the tags and does not merge them.
    EXPECT_TRUE(ktest::tagRows(c(), rowNamed(rows, "Warm Pad")->id).empty());
}

TEST_F(PresetScan, AFailedRowInsertRollsBackToTheOldRowsAndMarksTheScanInterrupted) {
    open();
    const auto before = ktest::presetRows(c());
    const std::int64_t tagRowsBefore = intOf(c(), "SELECT count(*) FROM main.tagMap;");
    // The trigger refuses only Legacy, so other rows may already have been written when the scan
    // fails, and those must be undone as well.
    ktest::execSql(c(), "CREATE TRIGGER refuse BEFORE INSERT ON presets WHEN NEW.name = 'Legacy' BEGIN "
                        "SELECT RAISE(ABORT, 'refused'); END;");
    ktest::LogCapture log;
    rescan(0);
    EXPECT_TRUE(
        log.contains("preset Legacy @ User\\Pads\\Deep format: 1 could not be saved with error code: 19"))
        << log.joined();
    EXPECT_EQ(ktest::presetRows(c()).size(), before.size());
    // The tag rows are counted too, since a rollback that covered only presets would leave tags
    // without their presets, or presets without their tags.
    EXPECT_EQ(intOf(c(), "SELECT count(*) FROM main.tagMap;"), tagRowsBefore);
    EXPECT_EQ(intOf(c(), "SELECT scan FROM main.globals;"), 3);
    EXPECT_EQ(impl().scanState(), 6);
    EXPECT_FALSE(impl().scanning());
    // The update was asked for and not carried out: the mark is there, for one taker.
    EXPECT_TRUE(impl().takeUpdateFailure());
    EXPECT_FALSE(impl().takeUpdateFailure());
}

TEST_F(PresetScan, ADatabaseErrorInsideTheScanEndsItAsInterrupted) {
    open();
    const auto before = ktest::presetRows(c());
    // The directory cache cannot be saved: a view holds its name.
    ktest::execSql(c(), "DROP TABLE main.dirCache; CREATE VIEW dirCache AS SELECT 1 AS level;");
    ktest::LogCapture log;
    rescan(0);
    EXPECT_TRUE(log.contains("ERROR: preset scan ended by a database error: ")) << log.joined();
    // A database error counts as a failed update, unlike an abort, which leaves this flag unset.
    EXPECT_TRUE(impl().hasUpdateFailure());
    EXPECT_EQ(intOf(c(), "SELECT scan FROM main.globals;"), 3);
    EXPECT_EQ(ktest::presetRows(c()).size(), before.size());
    EXPECT_FALSE(impl().scanning());
    EXPECT_EQ(impl().scanState(), 6);
}

TEST_F(PresetScan, SlowScanWaitsOnItsClockWithProgressAtOneAndAnAbortEndsTheWait) {
    for (const bool abortTheWait : {false, true}) {
        SCOPED_TRACE(abortTheWait);
        // Each round needs a new database, because the slow wait is tested on a first scan with no
        // earlier rows.
        ktest::ScannedLibrary lib;
        std::atomic<double> now{1000.0};
        lib.create();
        // Set before open so that the scan uses this clock from its start. The function refers to
        // the local now, and both branches end the scan before that variable goes away.
        lib.impl().setScanClock([&now] { return now.load(); });
        ktest::RecordingDelegate delegate;
        ktest::RecordingIdleList idle;
        lib.db->addUpdatesDelegate(&delegate, &idle);
        // The first argument keeps open from waiting for the scan, and the second asks for the
        // slow scan.
        lib.open(false, true);
        while (lib.impl().progress() < 1.0f)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The clock stands still during this pause, so a scan that measured real time or did not
        // wait would have time to go on and be noticed.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_TRUE(lib.impl().scanning());
        // A new database stays in the rebuild state while it scans.
        EXPECT_EQ(lib.impl().scanState(), 5);
        EXPECT_EQ(intOf(lib.c(), "SELECT count(*) FROM main.presets;"), 0);
        now = 1059.5; // 59.5 of the 60 seconds
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_TRUE(lib.impl().scanning());
        if (abortTheWait) {
            // The last delegate leaving stops the scan without waiting out the minute.
            lib.db->removeUpdatesDelegate(&delegate, &idle);
            // Checked at once, so removing the last delegate must have stopped the scan before it
            // returned.
            EXPECT_FALSE(lib.impl().scanning());
            EXPECT_EQ(intOf(lib.c(), "SELECT scan FROM main.globals;"), 3);
            EXPECT_EQ(intOf(lib.c(), "SELECT count(*) FROM main.presets;"), 0);
        } else {
            // The wait began at 1000.0 on this clock, so 1060.0 is exactly 60 seconds and must be
            // enough: the limit itself counts as reached.
            now = 1060.0;
            ktest::waitForScan(lib.impl());
            EXPECT_EQ(lib.impl().progress(), 100.0f);
            EXPECT_EQ(intOf(lib.c(), "SELECT count(*) FROM main.presets;"), 5);
            EXPECT_EQ(delegate.states.back(), 6);
            lib.db->removeUpdatesDelegate(&delegate, &idle);
        }
    }
}

TEST_F(PresetScan, ProfiledScanLogsTheLibraryCountsAndTimes) {
    open();
    ktest::LogCapture log;
    rescan(0, true);
    // The five presets are four .vkp files and Strings.fxp. The six tags are the five of Warm Pad
    // and the one of No Author, none of them a mark.
    for (const char* line :
         {"preset library stats", "  presets:5", "    vkp:4", "    other:1", "  tags in presets:6",
          "    fav:0", "    junk:0", "    other:6", "  soundbanks cnt:3", "scanning presets:",
          "  scan   time min ", "  load   time min ", "  parse  time min ", ":preset inserted in: ",
          ":tags inserted in: ", ":index analysed in: ", ":transaction in: ", "scan vkp preset '"})
        EXPECT_TRUE(log.contains(line)) << line << "\n" << log.joined();
    // The search lists' tables exist from the open on, empty.
    EXPECT_TRUE(log.contains("  search entries:0")) << log.joined();
    EXPECT_TRUE(log.contains("  saved searches:0")) << log.joined();
    EXPECT_FALSE(log.contains("counting search entries failed")) << log.joined();
}

TEST(AM_PresetScanTwoDatabases, EachScanCountsOnlyItsOwnDroppedTags) {
    ktest::ScannedLibrary first;
    ktest::ScannedLibrary second;
    first.create();
    second.create();
    ktest::LogCapture log;
    // Both parse at the same time; a count shared between them would mix or clear the other's.
    first.open(false);
    // Neither open waits, so the second scan can start while the first is still running.
    second.open(false);
    ktest::waitForScan(first.impl());
    ktest::waitForScan(second.impl());
    EXPECT_EQ(log.count("Dropping tag 'Features:Wobble' 2 times.\n"), 2) << log.joined();
    EXPECT_EQ(log.count("Dropping tag 'Character:Wobble' 1 times.\n"), 2) << log.joined();
    // The total catches a mixed count such as 4 times, which the two checks above would report
    // only as a missing line.
    EXPECT_EQ(log.count("Dropping tag "), 4) << log.joined();
}

TEST(AM_PresetsLogTableCount, LogsTheCountOrTheError) {
    const auto c = AM_Sqlite::open(":memory:");
    ktest::execSql(c, "CREATE TABLE t(x); INSERT INTO t VALUES(1),(2);");
    ktest::LogCapture log;
    AM_Presets::logTableCount("  ", "rows", "SELECT COUNT(*) FROM t;", c);
    AM_Presets::logTableCount("    ", "none", "SELECT COUNT(*) FROM missing;", c);
    // Position 0 means that nothing was logged before the count and that the given prefix opens
    // the line.
    EXPECT_EQ(log.joined().find("  rows:2"), 0u) << log.joined();
    // A statement that fails is reported in the log under the given name; no exception reaches the
    // caller, so a missing table does not end the statistics.
    EXPECT_TRUE(log.contains("counting none failed with error:SQL logic error.")) << log.joined();
}

} // namespace
