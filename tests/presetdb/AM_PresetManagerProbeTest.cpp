// The preset manager's look at a database file before it opens it: a damaged file is kept aside
// and the index built again from the preset files; a file another program holds locked is said
// to be locked, costs the caller no long wait, and is opened once the lock is gone.
#include "PresetScanSupport.h"
#include "presetdb/AM_DatabaseProbe.h"
#include "presetdb/AM_PresetManager.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <string>

namespace {

namespace fs = std::filesystem;

struct ProbeRig : ktest::ScannedLibrary {
    AM_PresetManagerImpl& manager = AM_PresetManager::instance();
    std::size_t rows = 0;
    // A database scanned over the library, closed again.
    ProbeRig() {
        open();
        rows = ktest::presetRows(c()).size();
        db.reset();
    }
    ~ProbeRig() { manager.closeAll(); }
    ProbeRig(const ProbeRig&) = delete;
    ProbeRig& operator=(const ProbeRig&) = delete;
    // As the folder tree opens it.
    std::shared_ptr<AM_Presets::Database> openThroughManager() {
        auto database = manager.findOpenDatabase(dbFile);
        database->addScanRoot("User", library);
        database = manager.openDatabase(database, {dbFile, {}, definition, nksMap}, false, false, false);
        ktest::waitForScan(database->impl());
        return database;
    }
};

std::string mainFileOf(const AM_Presets::Database& database) {
    const char* file =
        sqlite3_db_filename(const_cast<AM_Presets::Database&>(database).impl().connection().get(), "main");
    return file ? file : "";
}

} // namespace

TEST(AM_PresetManagerProbe, ADamagedFileIsKeptAsideUntouchedAndTheIndexIsBuiltAgainFromThePresetFiles) {
    ProbeRig rig;
    ASSERT_GT(rig.rows, 2u);
    std::string bytes = ktest::readFile(rig.dbFile);
    const std::size_t pageSize = static_cast<std::size_t>(static_cast<unsigned char>(bytes[16])) << 8 |
                                 static_cast<unsigned char>(bytes[17]);
    ASSERT_GE(bytes.size(), 4 * pageSize);
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(2 * pageSize),
              bytes.begin() + static_cast<std::ptrdiff_t>(3 * pageSize), '\0'); // page 3
    ktest::writeFile(rig.dbFile, bytes);
    EXPECT_EQ(AM_Presets::probeDatabase(rig.dbFile, 0).result, AM_Presets::DatabaseProbe::Result::kDamaged);

    ktest::ScriptedDialogs dialogs;
    ktest::LogCapture log;
    auto database = rig.openThroughManager();
    EXPECT_EQ(mainFileOf(*database), rig.dbFile.string()) << "the file, not a stand-in";
    EXPECT_EQ(ktest::presetRows(database->impl().connection()).size(), rig.rows);
    EXPECT_EQ(ktest::readFile(rig.dbFile.string() + ".damaged"), bytes);
    EXPECT_EQ(log.count("is damaged ("), 1) << log.joined();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "Preset Database damaged");
    EXPECT_NE(dialogs.boxes[0].text.find(rig.dbFile.string() + ".damaged"), std::string::npos);

    // The rebuilt file is sound: the next opening says nothing, and a second damage keeps the first.
    database.reset();
    rig.manager.closeAll();
    database = rig.openThroughManager();
    EXPECT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(mainFileOf(*database), rig.dbFile.string());
    database.reset();
    rig.manager.closeAll();
    ktest::writeFile(rig.dbFile, "not a database at all, but long enough to look like a header of one.");
    database = rig.openThroughManager();
    EXPECT_EQ(ktest::readFile(rig.dbFile.string() + ".damaged"), bytes);
    EXPECT_EQ(ktest::readFile(rig.dbFile.string() + ".damaged2").rfind("not a database", 0), 0u);
    EXPECT_EQ(ktest::presetRows(database->impl().connection()).size(), rig.rows);
    EXPECT_EQ(dialogs.boxes.size(), 2u);
}

TEST(AM_PresetManagerProbe, AFileLockedByAnotherProgramIsSaidToBeLockedAndOpenedOnceTheLockIsGone) {
    ProbeRig rig;
    ktest::ScriptedDialogs dialogs;
    {
        // Another program's connection holds the file alone, as a backup or an editor of it may.
        const AM_Sqlite::Connection other = AM_Sqlite::open(rig.dbFile.string());
        ktest::execSql(
            other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE main.globals SET count=count+1;");
        EXPECT_EQ(AM_Presets::probeDatabase(rig.dbFile, 0).result,
                  AM_Presets::DatabaseProbe::Result::kLocked);
        for (int request = 0; request < 2; ++request) {
            ktest::LogCapture log;
            const auto standIn = rig.manager.findOpenDatabase(rig.dbFile);
            ASSERT_TRUE(standIn);
            EXPECT_EQ(mainFileOf(*standIn), "");
            EXPECT_EQ(log.count("is locked by another program"), 1) << log.joined();
            EXPECT_EQ(log.count("not accessable"), 0) << log.joined();
        }
        ASSERT_EQ(dialogs.boxes.size(), 1u) << "told once";
        EXPECT_EQ(dialogs.boxes[0].caption, "Preset Database locked");
        EXPECT_NE(dialogs.boxes[0].text.find("in use by another program"), std::string::npos);
        EXPECT_EQ(dialogs.boxes[0].text.find("permission"), std::string::npos);
        ktest::execSql(other, "COMMIT;");
    }
    // The lock is gone: the next opening has the file and its presets.
    const auto database = rig.openThroughManager();
    EXPECT_EQ(mainFileOf(*database), rig.dbFile.string());
    EXPECT_EQ(ktest::presetRows(database->impl().connection()).size(), rig.rows);
    EXPECT_EQ(dialogs.boxes.size(), 1u);
}

// Presets saved while the file was locked went into the stand-in; once the lock is gone, the next
// opening of the file adds them to it (a new one and one saved over), without a scan of its own.
TEST(AM_PresetManagerProbe, PresetsSavedWhileTheFileWasLockedReachItOnceTheLockIsGone) {
    ProbeRig rig;
    ktest::ScriptedDialogs dialogs;
    const fs::path added = rig.library / "Pads" / "Saved While Locked.vkp";
    const fs::path replaced = rig.library / "Pads" / "Warm Pad.vkp";
    std::string savedAuthor = "?";
    {
        const AM_Sqlite::Connection other = AM_Sqlite::open(rig.dbFile.string());
        ktest::execSql(
            other, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE main.globals SET count=count+1;");
        const auto standIn = rig.openThroughManager();
        ASSERT_EQ(mainFileOf(*standIn), "");
        // As saving does: the file is written, then its row made (or made again).
        fs::copy_file(replaced, added);
        ASSERT_TRUE(standIn->impl().parsePresetFile(added));
        const auto replacedID = standIn->impl().findPresetIDForFile(replaced);
        ASSERT_TRUE(replacedID);
        fs::copy_file(rig.library / "Bass" / "No Author.vkp", replaced, fs::copy_options::overwrite_existing);
        standIn->impl().addPresetFile(*replacedID, replaced);
        for (const auto& row : ktest::presetRows(standIn->impl().connection()))
            if (row.name == "Warm Pad") savedAuthor = row.author;
        ASSERT_NE(savedAuthor, "Ann") << "the file saved over has an author of its own";
        ktest::execSql(other, "COMMIT;");
    }
    ktest::LogCapture log;
    const auto database = rig.openThroughManager();
    EXPECT_EQ(log.count("2 of 2 presets saved while it was locked are added"), 1) << log.joined();
    ASSERT_EQ(mainFileOf(*database), rig.dbFile.string());
    EXPECT_FALSE(database->impl().scanning());
    const auto rows = ktest::presetRows(database->impl().connection());
    EXPECT_EQ(rows.size(), rig.rows + 1);
    const auto rowsAt = [&](const std::string& name) {
        return std::count_if(rows.begin(), rows.end(),
                             [&](const ktest::PresetRow& r) { return r.name == name; });
    };
    EXPECT_EQ(rowsAt("Saved While Locked"), 1);
    EXPECT_EQ(rowsAt("Warm Pad"), 1);
    for (const auto& row : rows) {
        if (row.name == "Warm Pad") {
            EXPECT_EQ(row.author, savedAuthor) << "the row of the file saved over";
        }
    }
    // They are in the file: an opening after a close has them.
    rig.manager.closeAll();
    const auto again = rig.openThroughManager();
    EXPECT_EQ(ktest::presetRows(again->impl().connection()).size(), rig.rows + 1);
}
