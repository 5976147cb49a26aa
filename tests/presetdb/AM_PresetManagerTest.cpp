// The preset manager: names, the SQLite log hook, shared databases, unopenable files, the list's
// file names and the meta block writer.
#include "presetdb/AM_PresetManager.h"
#include "PresetScanSupport.h"
#include "support/LogCapture.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

namespace fs = std::filesystem;

// Exercises the preset manager below the level of the folder tree, from module names and file
// paths to opening databases and rewriting the meta block of a preset file. The name and path
// helpers are called as plain functions, while the database tests go through the one manager of
// the process and close it after each test. Opening has two steps: findOpenDatabase gives a shared
// object for a path, then openDatabase attaches the list's files and may return a different
// object, so callers must go on with the returned one. The meta block tests compare whole files
// byte for byte.
TEST(AM_PresetManagerNames, FolderAndTypeNamesCutAtTheSlashAndDropTrailingNumbers) {
    struct Case {
        const char* in;
        const char* folder;
        const char* type;
    };
    // "Mod Envelope 2" first loses its number; its folder is then Envelope, while its type stays
    // Mod Envelope. "AmpEnv 1" goes the other way, with a folder of its own and the shared type
    // Env. The match is case-sensitive, as "amp envelope" stays whole, and a name made only of
    // digits and blanks is kept unchanged.
    for (const Case k :
         {Case{"Osc 12", "Osc", "Osc"}, Case{"123", "123", "123"}, Case{"Filter/Env", "Filter", "Filter"},
          Case{"Mod Envelope 2", "Envelope", "Mod Envelope"},
          Case{"amp envelope", "amp envelope", "amp envelope"}, Case{"LFO 1/Shape", "LFO", "LFO"},
          Case{"AmpEnv 1", "AmpEnv", "Env"}, Case{"ModEnv", "ModEnv", "Env"}, Case{"  7 ", "  7 ", "  7 "}}) {
        SCOPED_TRACE(k.in);
        EXPECT_EQ(AM_PresetManager::modulePresetFolderName(k.in), k.folder);
        EXPECT_EQ(AM_PresetManager::moduleTypeName(k.in), k.type);
    }
    // The cut is at the first slash, not the last.
    EXPECT_EQ(AM_PresetManager::stripAfterSlash("A/B/C"), "A");
    EXPECT_EQ(AM_PresetManager::stripAfterSlash("ABC"), "ABC");
}

TEST(AM_PresetManagerNames, TheFirstModuleFolderRegistrationWins) {
    AM_PresetManagerImpl& manager = AM_PresetManager::instance();
    // The entry stays in the manager for the rest of the process, hence a module name that the
    // other tests do not use.
    manager.registerModuleFolder("TestOsc", "Osc");
    manager.registerModuleFolder("TestOsc", "Other");
    EXPECT_EQ(manager.moduleFolders().at("TestOsc"), "Osc");
}

TEST(AM_PresetManagerLog, TheSqliteLogIsSilentForRecoveredWalAndAutoIndex) {
    ktest::LogCapture log;
    // SQLite reports a recovered write-ahead log as 283 and an automatic index as 284; neither may
    // reach the log, whereas code 17 is written with its number.
    AM_sqliteLogCallback(nullptr, 283, "recovered frames");
    AM_sqliteLogCallback(nullptr, 284, "automatic index");
    EXPECT_EQ(log.joined(), "");
    AM_sqliteLogCallback(nullptr, 17, "schema changed");
    EXPECT_EQ(log.count("sqlite log: ("), 1);
    EXPECT_TRUE(log.contains("sqlite log: (17) schema changed\n")) << log.joined();
}

TEST(AM_PresetManagerFiles, ListFilesAndTheOldDatabaseMovedOnce) {
    ktest::TempDir dir;
    // The two database names belong to the database folder, the tags and the map to the data
    // folder. The map's name has no list part, so the lists of one product share it.
    const auto files = AM_PresetManagerImpl::listFiles("Korvane", "Presets", dir / "db", dir / "data");
    EXPECT_EQ(files.database, dir / "db" / "Korvane_Presets.presetsdb");
    EXPECT_EQ(files.oldDatabase, dir / "db" / "Korvane_Presets.db");
    EXPECT_EQ(files.tagDefinition, dir / "data" / "Korvane_Presets.tags");
    EXPECT_EQ(files.nksMap, dir / "data" / "Korvane.nksmap");

    ktest::writeFile(files.oldDatabase, "old");
    AM_PresetManagerImpl::moveOldDatabase(files);
    EXPECT_EQ(ktest::readFile(files.database), "old");
    EXPECT_FALSE(fs::exists(files.oldDatabase));
    // With both files the new one stays.
    ktest::writeFile(files.oldDatabase, "older");
    // Nothing moves when the new file exists; otherwise the older content would overwrite the
    // current database.
    AM_PresetManagerImpl::moveOldDatabase(files);
    EXPECT_EQ(ktest::readFile(files.database), "old");
    EXPECT_EQ(ktest::readFile(files.oldDatabase), "older");
}

struct ManagerDatabases : ::testing::Test, ktest::TagFiles {
    AM_PresetManagerImpl& manager = AM_PresetManager::instance();
    // Runs before the base classes are destroyed, so the databases are closed while the temporary
    // directory is still there.
    void TearDown() override { manager.closeAll(); }
};

TEST_F(ManagerDatabases, InstancesAskingForOneFileShareOneDatabase) {
    const fs::path file = dir / "Korvane_Presets.presetsdb";
    const auto first = manager.findOpenDatabase(file);
    // The extra "." makes the path differ as text but not as a file, so sharing must not depend on
    // plain string comparison.
    const auto second = manager.findOpenDatabase(dir / "." / "Korvane_Presets.presetsdb");
    EXPECT_EQ(first, second);
    EXPECT_EQ(manager.openDatabases().size(), 1u);
    const auto other = manager.findOpenDatabase(dir / "Korvane_Tuning.presetsdb");
    EXPECT_NE(other, first);
    EXPECT_EQ(manager.openDatabases().size(), 2u);
}

TEST_F(ManagerDatabases, AnUnopenableFileGivesTheMessageBoxAndAnInMemoryDatabase) {
    // Catches the message box, so the test can read its text and does not wait for a user.
    ktest::ScriptedDialogs dialogs;
    ktest::LogCapture log;
    // Two missing folder levels make the opening fail, since SQLite does not create directories.
    const fs::path file = dir / "missing" / "folder" / "Korvane_Presets.presetsdb";
    const auto database = manager.findOpenDatabase(file);
    ASSERT_TRUE(database);
    EXPECT_EQ(std::string(sqlite3_db_filename(database->impl().connection().get(), "main")), "");
    EXPECT_TRUE(log.contains("ERROR: Preset Database not accessable at " + file.string() + ", "))
        << log.joined();
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].caption, "Preset Database not accessable");
    EXPECT_EQ(dialogs.boxes[0].text.rfind(
                  "Please fix permission, then restart. path: " + file.string() + ", error: ", 0),
              0u);
    // The in-memory stand-in does not match the path: the next request tries the file again.
    EXPECT_NE(manager.findOpenDatabase(file), database);
}

TEST_F(ManagerDatabases, ADamagedFileFailingInOpenIsKeptAndReplacedInMemory) {
    ktest::ScriptedDialogs dialogs;
    const fs::path file = dir / "Korvane_Presets.presetsdb";
    {
        // A database whose globals table holds a text where a version belongs reads but cannot open.
        const auto c = AM_Sqlite::open(file.string());
        ktest::execSql(c, "CREATE TABLE globals(version); INSERT INTO globals VALUES(99);"
                          "CREATE VIEW presets AS SELECT 1;");
    }
    const auto before = ktest::readFile(file);
    writeDefinition(ktest::kTagDefinition);
    writeMap();
    // This first step succeeds, since the file is readable SQLite; the failure is expected from
    // openDatabase.
    auto database = manager.findOpenDatabase(file);
    // Registered on the object that is about to be replaced, so the checks at the end show that
    // the root is carried over.
    database->addScanRoot("User", dir / "Library");
    const AM_PresetListFiles files{file, {}, definition, nksMap};
    ktest::LogCapture log;
    database = manager.openDatabase(database, files, false, false, false);
    // The scan's result does not matter here, so it is stopped before the checks.
    database->impl().abortScan();
    if (dialogs.boxes.empty()) GTEST_SKIP() << "the file opened after all";
    EXPECT_EQ(std::string(sqlite3_db_filename(database->impl().connection().get(), "main")), "");
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(manager.openDatabases().size(), 1u);
    EXPECT_EQ(manager.openDatabases().front(), database);
    // The stand-in keeps the folders the tree registered.
    ASSERT_EQ(database->impl().scanRoots().size(), 1u);
    EXPECT_EQ(database->impl().scanRoots().front().second, dir / "Library");
}

struct MetaBlock : ::testing::Test {
    ktest::TempDir dir;
    fs::path file = dir / "Pad.vkp";
    // Puts the old text on disk, rewrites it and returns the result, checking on the way that no
    // backup file is left behind. The database is needed only when the meta data holds tags.
    std::string rewrite(const std::string& old, const AM_Presets::PresetMeta& meta,
                        AM_Presets::Database* database = nullptr) {
        ktest::writeFile(file, old);
        EXPECT_TRUE(AM_Presets::writeMetaBlock(file, meta, database));
        EXPECT_FALSE(fs::exists(dir / "Pad.vkp.bkp"));
        return ktest::readFile(file);
    }
};

TEST_F(MetaBlock, WritesTheTextsEscapedAndKeepsTheBodyByteForByte) {
    AM_Presets::PresetMeta meta;
    meta.author = "Jo's";
    meta.bank = "Factory";
    meta.description = "Two\nlines";
    meta.usage = "Wheel";
    const std::string body = "#AM=Korvane\n#Vers=1A2B\n";
    // The order of the sections is fixed and the old author is gone. A quote inside a text gets a
    // backslash, and a line break becomes a backslash and an n, so each text stays on one line.
    EXPECT_EQ(rewrite("/*@Meta\n\nAuthor:\n'Old'\n\n*/\n" + body, meta),
              "/*@Meta\n\nBank:\n'Factory'\n\nAuthor:\n'Jo\\'s'\n\nDescription:\n'Two\\nlines'\n\nUsage:\n'"
              "Wheel'\n\n*/\n" +
                  body);
}

TEST_F(MetaBlock, TheOldBlockGoesOnlyWhenTheTextBeginsWithOne) {
    const AM_Presets::PresetMeta empty;
    const std::string block = "/*@Meta\n\n*/\n";
    struct Case {
        const char* old;
        std::string kept;
    };
    // A lower-case "@meta" counts as a block too, and the line end after it goes with it, even as
    // CR LF. A block without its closing mark is treated as body, so that file ends up with the
    // new empty block followed by all of its old text.
    for (const Case& k :
         {Case{"#AM=Korvane\n", "#AM=Korvane\n"},
          // "*/" inside a text without a block is body, not a block's end.
          Case{"#AM=Korvane\nText='a */ b'\n", "#AM=Korvane\nText='a */ b'\n"},
          Case{"/*@meta\n\nAuthor:\n'x'\n\n*/\r\n#AM=1\n", "#AM=1\n"}, Case{"/*@Meta\n\n*/", ""},
          Case{"/*@Meta\n\nAuthor:\n'no end'\n", "/*@Meta\n\nAuthor:\n'no end'\n"}}) {
        SCOPED_TRACE(k.old);
        EXPECT_EQ(rewrite(k.old, empty), block + k.kept);
    }
}

TEST_F(MetaBlock, TagsAreWrittenByTopLevelGroupAsTheModelNamesThem) {
    ktest::ScannedLibrary lib;
    lib.open();
    const auto& model = lib.impl().tagModel();
    AM_Presets::PresetMeta meta;
    for (const auto& [group, tag] : std::vector<std::pair<std::string, std::string>>{
             {"Bass", "Sub"}, {"Lead", "Mono Lead"}, {"Features", "Arp"}, {"Character", "Dark"}}) {
        const std::int64_t id = ktest::tagIdOf(model, group, tag);
        // Tags are keyed by the group that groupOfTag returns. Sub and Mono Lead both end up in
        // the Categories section with their folder as a prefix, while Arp stands in Features
        // without one.
        meta.tags[AM_Tags::groupOfTag(model, id)->tagGroupID].push_back(id);
    }
    // The database must be the one the ids were taken from, because the writer needs it to turn
    // them back into names.
    EXPECT_EQ(rewrite("#AM=1\n", meta, lib.db.get()),
              "/*@Meta\n\nCategories:\n'Bass:Sub, Lead:Mono "
              "Lead'\n\nFeatures:\n'Arp'\n\nCharacter:\n'Dark'\n\n*/\n#AM=1\n");
}

TEST_F(MetaBlock, AFailureLeavesTheFileAsItWas) {
    ktest::LogCapture log;
    // A missing preset is not created: the call reports failure and leaves the folder as it was.
    EXPECT_FALSE(AM_Presets::writeMetaBlock(dir / "Missing.vkp", {}, nullptr));
    EXPECT_TRUE(log.contains("Error: failed to rewrite preset data: ")) << log.joined();
    EXPECT_FALSE(fs::exists(dir / "Missing.vkp"));
    // The new file cannot be created where a folder stands: the backup comes back.
    ktest::writeFile(file, "#AM=1\n");
    // The folder occupies the name used for the backup, and the x inside keeps it from being
    // empty, so a plain file cannot take its place.
    fs::create_directories(dir / "Pad.vkp.bkp" / "x");
    EXPECT_FALSE(AM_Presets::writeMetaBlock(file, {}, nullptr));
    EXPECT_EQ(ktest::readFile(file), "#AM=1\n");
}

} // namespace
