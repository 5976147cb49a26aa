// The shipped factory bank and tag vocabulary (data/Korvane.data), copied into a fresh folder and
// scanned by the real database: every preset listed with its bank, author and tags, tag filters and
// searches finding their subsets, and a favourite mark kept across a full rescan.
#include "MarkTestSupport.h"
#include "presetdb/AM_ListingQueries.h"
#include "presetdb/AM_SearchItem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Names = std::set<std::string>;

// Each test gets its own FactoryBank fixture. SetUp copies the shipped files into a temporary
// folder, opens a new database there and blocks until the first scan is published, so a test body
// starts with filled tables. Expected values come from walking the shipped folder again through
// bankFiles(), while actual ones are read by SQL from the database's own connection. Tag and group
// ids are looked up by name in the model the database loaded, so the tests hold no vocabulary ids.
const fs::path kData = KORVANE_DATA_FOLDER;
const fs::path kBank = kData / "Presets" / "Korvane";

// Folder (the category) of every preset file of the shipped bank, by file stem.
std::map<std::string, std::string> bankFiles() {
    // Keyed by stem, so preset names must be unique across categories: a second file with the same
    // stem would overwrite the first and leave files.size() short of the files on disk.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(kBank))
        if (entry.is_regular_file() && entry.path().extension() == ".vkp")
            files[entry.path().stem().string()] = entry.path().parent_path().filename().string();
    return files;
}

struct FactoryBank : ::testing::Test, ktest::TagFiles {
    // Derived members are built after the base TagFiles, so dir is ready here, and destroyed
    // before it, so the database goes before its folder does.
    fs::path library = dir / "Presets" / "Korvane";
    std::unique_ptr<AM_Presets::Database> db;

    void SetUp() override {
        // fs::copy creates the target folder itself but not its parents, so those must exist
        // first.
        fs::create_directories(library.parent_path());
        fs::copy(kBank, library, fs::copy_options::recursive);
        fs::copy_file(kData / "Data" / "Korvane_Presets.tags", definition);
        fs::copy_file(kData / "Data" / "Korvane.nksmap", nksMap);
        db = std::make_unique<AM_Presets::Database>(dir / "Korvane_Presets.presetsdb",
                                                    std::make_shared<AM_Presets::PresetScanSteps>());
        // The root has to be known before open(), because a new database scans at once. Its name
        // becomes the first part of each path, so a preset in the Bass folder gets "Local\Bass".
        db->addScanRoot("Local", library);
        db->open(definition, nksMap, false, false, false);
        ktest::waitForScan(db->impl());
    }
    const AM_Sqlite::Connection& c() { return db->impl().connection(); }
    const AM_Tags::Description& model() { return db->impl().tagModel(); }

    Names namesOf(const std::string& sql) {
        // Both kinds of list query used here must deliver the name in column 1. The set drops the
        // order and would merge equal names.
        AM_Sqlite::Statement s(c(), sql.c_str());
        Names names;
        while (s.step() == SQLITE_ROW)
            names.insert(s.columnText(1));
        return names;
    }
    Names search(const std::string& text, const std::vector<std::int64_t>& wholeGroups = {}) {
        AM_Presets::SearchItem item;
        // The second argument takes single tag ids and the third whole groups, which is why a
        // category id goes through wholeGroups.
        item.setSearch(text, {}, wholeGroups, model());
        return namesOf(item.listQuery(model(), std::nullopt, std::nullopt, true));
    }
    std::int64_t subCategoryId(const std::string& name) {
        for (const auto& g : model().groups)
            if (g->name == name && g->parentID) return g->tagGroupID;
        return -1;
    }
    static Names inFolder(const std::string& folder) {
        Names names;
        for (const auto& [name, f] : bankFiles())
            if (f == folder) names.insert(name);
        return names;
    }
};

TEST_F(FactoryBank, TheFirstScanListsEveryPresetWithBankAuthorAndTags) {
    const auto files = bankFiles();
    // Without a lower bound, an empty bank would match an empty table and the loop below would
    // check nothing.
    ASSERT_GE(files.size(), 40u);
    const auto rows = ktest::presetRows(c());
    ASSERT_EQ(rows.size(), files.size());
    std::set<std::string> folders;
    for (const ktest::PresetRow& row : rows) {
        SCOPED_TRACE(row.name);
        // Must stop the test on failure, since files.at() below throws for an unknown name.
        ASSERT_EQ(files.count(row.name), 1u);
        const std::string& folder = files.at(row.name);
        folders.insert(folder);
        EXPECT_EQ(row.path, "Local\\" + folder);
        EXPECT_EQ(row.bank, "Korvane Factory");
        EXPECT_EQ(row.author, "Korvane");
        EXPECT_GT(row.description.size(), 20u);
        EXPECT_FALSE(row.usage.empty());
        // Its category, at least one feature and one character, all from the vocabulary.
        const auto tags = ktest::tagRows(c(), row.id);
        std::set<std::string> groups;
        for (std::int64_t tag : tags) {
            // Ids below 10000 are marks such as favourites, and a fresh scan must not set them.
            EXPECT_GE(tag, 10000);
            // A tag's group is found by id range, so one tag adds the group whose minimum and
            // maximum enclose it.
            for (const auto& g : model().groups)
                if (g->minTagID <= tag && tag <= g->maxTagID) groups.insert(g->name);
        }
        EXPECT_TRUE(groups.count(folder)) << "no tag of its category";
        EXPECT_TRUE(groups.count("Features"));
        EXPECT_TRUE(groups.count("Character"));
    }
    EXPECT_GE(folders.size(), 8u); // basses, leads, pads, keys, plucks, sequences, effects...
}

TEST_F(FactoryBank, TagFiltersAndSearchesFindTheirSubsets) {
    // A whole category, chosen in the tag filter or typed as a tag token, lists exactly its folder.
    for (const char* folder : {"Bass", "Lead", "Pad", "Keys", "Pluck", "Sequence", "Percussion", "FX"}) {
        const std::int64_t group = subCategoryId(folder);
        // A missing category gives -1, which must not reach the filter as a group id.
        ASSERT_GT(group, 0) << folder;
        EXPECT_EQ(search("", {group}), inFolder(folder)) << folder;
        EXPECT_EQ(search(std::string("#") + folder + ":any"), inFolder(folder)) << folder;
    }
    // One tag of a category lists the presets that carry it.
    AM_Presets::SearchItem item;
    item.setSearch("", {ktest::tagIdOf(model(), "Bass", "Sub Bass")}, {}, model());
    EXPECT_EQ(namesOf(item.listQuery(model(), std::nullopt, std::nullopt, true)),
              (Names{"Round Sub", "Deep Drop"}));
    struct Case {
        const char* text;
        Names names;
    };
    // The sets are exact: a bank preset that gains or loses one of these tags or words changes the
    // expected names. Lower-case "piano" finding "Tine Piano" also shows that plain words ignore
    // case.
    const Case cases[] = {
        {"piano", {"Tine Piano", "Wire Piano"}},
        {"#FM", {"FM Knock", "Tine Piano", "Bell Tower", "Marimba Wood", "Metal Hit"}},
        {"#Glide #Bright", {"Acid Squelch", "Resonant Sync", "Classic Mono"}},
        {"drone", {"Grind Drone"}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(search(k.text), k.names) << k.text;
}

TEST_F(FactoryBank, AFavouriteMarkSurvivesARescan) {
    const std::int64_t id = ktest::presetIdOf(c(), "Local\\Pad", "Warm Blanket");
    ASSERT_GE(id, 0);
    db->impl().setTagInRange(id, 1);
    ASSERT_TRUE(db->impl().requestRescan(false, false, 0));
    ktest::waitForScan(db->impl());
    // Looks the row up again by folder and name, so the check doesn't depend on the preset keeping
    // its id through the rescan.
    EXPECT_EQ(ktest::marksOf(c(), "Local\\Pad", "Warm Blanket"), "1");
    EXPECT_EQ(ktest::presetRows(c()).size(), bankFiles().size());
    EXPECT_EQ(namesOf(AM_Presets::tagFolderListQuery(1, true, std::nullopt)), Names{"Warm Blanket"});
}

} // namespace
