// The predefined-search file: read into the tags database by the build, installed once per id into
// an opened preset database's saved searches.
#include "presetdb/AM_PredefinedSearches.h"
#include "presetdb/AM_DatabaseSearchLists.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_TagSteps.h"

#include "TagTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Every test works in its own temporary directory with a fresh tag definition and map. SetUp
// leaves the search file unwritten, so a test that wants predefined searches has to write it
// before open(), since the file is read while the database opens.
struct PredefinedSearches : ::testing::Test {
    ktest::TagFiles files;
    std::filesystem::path searchFile = files.dir / "Korvane_PredefinedSearches.json";
    std::filesystem::path presets = files.dir / "Presets.presetsdb";

    void SetUp() override {
        files.writeDefinition(ktest::kTagDefinition);
        files.writeMap();
    }
    // Uses the real tag steps, so opening also builds the tags database from the files. Calling it
    // again in one test opens the same presets file and finds what the earlier database stored
    // there. The scan is aborted before the caller gets the database.
    std::unique_ptr<AM_Presets::Database> open() {
        auto db =
            std::make_unique<AM_Presets::Database>(presets, std::make_shared<AM_Presets::TagDatabaseSteps>());
        EXPECT_TRUE(db->open(files.definition, files.nksMap, false, false, false));
        db->impl().abortScan();
        return db;
    }
    static AM_Presets::SavedSearches& saved(AM_Presets::Database& db) {
        return db.impl().searchLists()->saved;
    }
    static std::vector<std::string> names(AM_Presets::Database& db) {
        std::vector<std::string> out;
        for (const auto& item : saved(db).items)
            out.push_back(item->name);
        return out;
    }
    static bool has(const ktest::LogCapture& log, const std::string& text) {
        return log.joined().find(text) != std::string::npos;
    }
};

TEST_F(PredefinedSearches, WithoutTheFileNothingIsCreatedOrInstalled) {
    ktest::LogCapture log;
    auto db = open();
    EXPECT_TRUE(has(log, "No file @ '" + searchFile.string() + "' - Predefined Searches are not created."));
    const auto& c = db->impl().connection();
    // Only the two tables that belong to the predefined searches depend on the file. The user's
    // own saved searches and the history get their tables either way.
    EXPECT_FALSE(AM_Sqlite::tableExists(c, "tagsDB.predefinedSearches"));
    EXPECT_FALSE(AM_Sqlite::tableExists(c, "main.installedSearches"));
    EXPECT_TRUE(AM_Sqlite::tableExists(c, "main.savedSearches"));
    EXPECT_TRUE(AM_Sqlite::tableExists(c, "main.searchHistory"));
    EXPECT_TRUE(saved(*db).items.empty());
}

TEST_F(PredefinedSearches, EveryRowIsInstalledOnceSortedByName) {
    // The rows cover three things at once: a key the reader has no use for, file order that
    // differs from name order, and the id 'a' used twice.
    ktest::writeFile(searchFile, R"({"predefinedSearches": [
        {"id": "a", "name": "Zeta", "search": "warm #Synth Bass", "extra": 1},
        {"id": "b", "name": "Alpha", "search": "#Character:any"},
        {"id": "a", "name": "Again", "search": "pad"}]})");
    {
        // The block destroys the first database and its log capture before the second open, so the
        // later check for "Creating Saved Search" sees the messages of the second open alone.
        ktest::LogCapture log;
        auto db = open();
        EXPECT_TRUE(has(log, "Creating Predefined Searches from file '" + searchFile.string() + "':"));
        EXPECT_TRUE(has(log, "  1-id:'a' name:'Zeta' search:'warm #Synth Bass'"));
        EXPECT_TRUE(has(log, "Creating Saved Search: 'b'-'Alpha'-'#Character:any'"));
        EXPECT_EQ(names(*db), (std::vector<std::string>{"Again", "Alpha", "Zeta"}));
        const auto& items = saved(*db).items;
        // IDs follow file order from 0 while the list is sorted by name: Zeta, first in the file,
        // has ID 0 but stands last.
        EXPECT_EQ(items[0]->ID, 2);
        EXPECT_EQ(items[1]->ID, 1);
        EXPECT_EQ(items[2]->ID, 0);
        EXPECT_EQ(items[2]->userInput, "warm #Synth Bass");
        // The input is split on parsing: "warm" stays as free text, and "#Synth Bass" becomes tag
        // 20002. For Alpha, "#Character:any" becomes a whole group, 5, in place of a single tag.
        EXPECT_EQ(items[2]->searchString, "warm");
        EXPECT_EQ(items[2]->tagsIncluded, std::vector<std::int64_t>{20002});
        EXPECT_EQ(items[1]->allInGroup, std::vector<std::int64_t>{5});
        const auto& c = db->impl().connection();
        // An id repeated within the file does not suppress its second row: both 'a' rows are
        // installed and both are recorded.
        EXPECT_EQ(ktest::intOf(c, "SELECT count(*) FROM main.installedSearches WHERE id='a';"), 2);
        EXPECT_EQ(ktest::intOf(c, "SELECT count(*) FROM main.savedSearches;"), 3);
        // The user deletes one; it does not come back.
        saved(*db).remove(0);
    }
    ktest::LogCapture log;
    auto db = open();
    EXPECT_FALSE(has(log, "Creating Saved Search"));
    // remove(0) took the search whose ID is 0, Zeta, and not the one at list position 0, which was
    // Again.
    EXPECT_EQ(names(*db), (std::vector<std::string>{"Again", "Alpha"}));
}

TEST_F(PredefinedSearches, ABadFileIsLoggedAndTheTagsAndOpenGoOn) {
    struct Case {
        const char* json;
        std::vector<std::string> installed;
    };
    // A broken file, a wrong type at either level or a missing list installs nothing. Where only
    // the second row is bad, the first one is still installed.
    const Case cases[] = {
        {"{not json", {}},
        {"[1, 2]", {}},
        {R"({"predefinedSearches": {"id": "x"}})", {}},
        {R"({"predefinedSearches": [{"id": "x", "name": "First", "search": "a"}, {"id": 5, "name": "n", "search": "s"}]})",
         {"First"}},
        {R"({"predefinedSearches": [{"id": "x", "name": "First", "search": "a"}, {"id": "y", "name": "n"}]})",
         {"First"}},
        {R"({"other": []})", {}},
    };
    for (const Case& k : cases) {
        // Both databases go, so that each case builds its tags anew and starts without the
        // searches and installed ids of the case before.
        std::filesystem::remove(files.tagsDatabase);
        std::filesystem::remove(presets);
        ktest::writeFile(searchFile, k.json);
        ktest::LogCapture log;
        auto db = open();
        EXPECT_EQ(db->impl().tagModel().groups.size(), 6u) << k.json;
        EXPECT_EQ(names(*db), k.installed) << k.json;
    }
}

TEST_F(PredefinedSearches, TheTableIsRebuiltFromTheFileWithBoundText) {
    const auto c = AM_Sqlite::open((files.dir / "tags.db").string());
    ktest::writeFile(
        searchFile,
        R"({"predefinedSearches": [{"id": "q'; DROP TABLE x; --", "name": "O'Brien", "search": "it's"}]})");
    AM_Tags::createPredefinedSearches(c, searchFile);
    // The second call must replace the rows and not add to them, so the count stays at 1.
    AM_Tags::createPredefinedSearches(c, searchFile);
    EXPECT_EQ(ktest::intOf(c, "SELECT count(*) FROM predefinedSearches;"), 1);
    // The three columns are joined without separators, which shows that quotes and SQL text came
    // through unchanged as plain values.
    EXPECT_EQ(ktest::textOf(c, "SELECT id || name || search FROM predefinedSearches;"),
              "q'; DROP TABLE x; --O'Brienit's");
    std::filesystem::remove(searchFile);
    // A vanished file also removes the table that an earlier build left behind.
    AM_Tags::createPredefinedSearches(c, searchFile);
    EXPECT_FALSE(AM_Sqlite::tableExists(c, "predefinedSearches"));
}

} // namespace
