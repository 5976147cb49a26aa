/*
 * Checks the table that says where the content of a soundset goes in the product's data folder.
 * makeFolderMap builds one row for each pair of content folder and sub-product, leaving out with a
 * log line the pairs whose folder or name is unusable. findDestination then splits an archive path
 * into the base folder of a matching row and the rest below it. A fixture supplies the data
 * folder, and must exist before the map is made because the rows depend on what is found there.
 */
#include "soundsets/AM_FolderMap.h"

#include "InstallTestSupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace AM_FileArchive;

TEST(AM_FolderMap, HasOneRowPerTableRowAndSubProductInOrder) {
    ktest::DataFolderFixture folder;
    const fs::path& data = folder.data();
    const FolderMap map = makeFolderMap("tavr", "Korvane", {"SubA", "SubB"});
    struct Row {
        std::string name, subProduct;
        fs::path destination;
    };
    // Content folders form the outer order and sub-products the inner one, so 7 folders and 2
    // sub-products give 14 rows. Presets and NKS content get a folder for each sub-product; the
    // other four kinds share one folder, and their rows differ only in the sub-product. NKS
    // presets and previews have the same base.
    const std::vector<Row> expected = {
        {"Presets", "SubA", data / "UserPresets" / "SubA"},
        {"Presets", "SubB", data / "UserPresets" / "SubB"},
        {"NKS Presets", "SubA", data / "NKS" / "SubA"},
        {"NKS Presets", "SubB", data / "NKS" / "SubB"},
        {"NKS Previews", "SubA", data / "NKS" / "SubA"},
        {"NKS Previews", "SubB", data / "NKS" / "SubB"},
        {"Documentation", "SubA", data / "Documentation"},
        {"Documentation", "SubB", data / "Documentation"},
        {"Modules", "SubA", data / "Modules"},
        {"Modules", "SubB", data / "Modules"},
        {"Wavetables", "SubA", data / "Wavetables"},
        {"Wavetables", "SubB", data / "Wavetables"},
        {"Tunefiles", "SubA", data / "Tunefiles"},
        {"Tunefiles", "SubB", data / "Tunefiles"},
    };
    // Fatal, because the loop indexes both lists by the same counter.
    ASSERT_EQ(map.size(), expected.size());
    for (std::size_t i = 0; i < map.size(); ++i) {
        EXPECT_EQ(map[i].name, expected[i].name) << i;
        EXPECT_EQ(map[i].subProduct, expected[i].subProduct) << i;
        EXPECT_EQ(map[i].destination, expected[i].destination) << i;
    }
    EXPECT_FALSE(fs::exists(data / "UserPresets")); // nothing is created
    // Even the shared folders get no row when there is no sub-product to pair them with.
    EXPECT_TRUE(makeFolderMap("tavr", "Korvane", {}).empty());
}

TEST(AM_FolderMap, Pellor2InPellorHZUsesItsOwnProductAndMissingFoldersAreLogged) {
    ktest::DataFolderFixture folder({"Pellor2"});
    ktest::LogCapture log;
    const FolderMap map = makeFolderMap("tavr", "PellorHZ", {"Pellor2", "Other"});
    // Two sub-products would give 14 rows. The 7 for Pellor2 are found, and the 7 for "Other" each
    // leave a log line instead.
    ASSERT_EQ(map.size(), 7u); // "Other" looks in the missing PellorHZ.data
    EXPECT_EQ(map[0].destination, folder.data() / "UserPresets" / "Pellor2");
    for (const ContentFolder& row : map)
        EXPECT_EQ(row.subProduct, "Pellor2");
    EXPECT_EQ(log.count("FolderMap: Can't find mapping for sub-dir "), 7);
    EXPECT_TRUE(log.contains("FolderMap: Can't find mapping for sub-dir NKS Previews.\n"));
}

TEST(AM_FolderMap, SubProductsThatAreNoSingleFolderNameMapNowhere) {
    ktest::DataFolderFixture folder;
    ktest::LogCapture log;
    // Five of the six names are rejected: a parent reference, a nested path, an empty name, a root
    // and a drive. Each would make a destination other than a direct child of the content folder.
    // SubA still gets its 7 rows, so a bad name does not spoil the rest.
    const FolderMap map = makeFolderMap("tavr", "Korvane", {"..", "a/b", "", "/", "C:", "SubA"});
    ASSERT_EQ(map.size(), 7u);
    for (const ContentFolder& row : map)
        EXPECT_EQ(row.subProduct, "SubA");
    EXPECT_EQ(log.count("is not a folder name, its content is not installed."), 5);
    EXPECT_TRUE(log.contains("ERROR: sub-product '..' is not a folder name"));
}

TEST(AM_FolderMap, FindsTheDestinationOfEachEntry) {
    ktest::DataFolderFixture folder;
    const fs::path& data = folder.data();
    const FolderMap map = makeFolderMap("tavr", "Korvane", {"SubA"});
    const std::vector<std::string> subs = {"SubA"};
    struct Case {
        const char* entry;
        bool nks;
        // No value means the entry is not installed; an empty rest means the entry is the base
        // folder itself.
        std::optional<std::pair<fs::path, fs::path>> expected; // base, rest
    };
    const fs::path presets = data / "UserPresets" / "SubA";
    const fs::path nksFolder = data / "NKS" / "SubA";
    // NKS rows match only while the nks flag is set. Previews gain a `.previews' folder below the
    // bank: the file Bank/a.nksf.ogg becomes Bank/.previews/a.nksf.ogg, and the folder Bank
    // becomes Bank/.previews, so the folder entry and its files agree. Names are compared in exact
    // case. `Presets' alone has no destination because its sub-product is missing, while `Modules'
    // needs none and maps to its base.
    const std::vector<Case> cases = {
        {"Presets/SubA/Bank/a.vkp", false, {{presets, "Bank/a.vkp"}}},
        {"Presets/SubA", false, {{presets, ""}}},
        {"Presets", false, std::nullopt},
        {"Presets/SUBA/a.vkp", false, std::nullopt}, // the second element must equal the sub-product exactly
        {"Presets/SubA/suba/a.vkp", false, {{presets, "suba/a.vkp"}}}, // the walk stops at the first match
        {"NKS Previews/SubA/Bank/a.nksf.ogg", true, {{nksFolder, "Bank/.previews/a.nksf.ogg"}}},
        {"NKS Previews/SubA/Bank", true, {{nksFolder, "Bank/.previews"}}},
        {"NKS Previews/SubA", true, {{nksFolder, ".previews"}}},
        {"NKS Previews/SubA/Bank/a.nksf.ogg", false, std::nullopt},
        {"NKS Presets/SubA/Bank/a.nksf", true, {{nksFolder, "Bank/a.nksf"}}},
        {"NKS Presets/SubA/Bank/a.nksf", false, std::nullopt},
        {"Modules/Filter/x.dat", false, {{data / "Modules", "Filter/x.dat"}}},
        {"Modules", false, {{data / "Modules", ""}}},
        {"Tunefiles/just.tun", false, {{data / "Tunefiles", "just.tun"}}},
        {"Documentation/ReadMe.txt", false, {{data / "Documentation", "ReadMe.txt"}}},
        {"Wavetables/Basic/saw.wav", false, {{data / "Wavetables", "Basic/saw.wav"}}},
        {"Extras/a.txt", false, std::nullopt},
        {"presets/SubA/a.vkp", false, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto found = map.findDestination(c.entry, subs, c.nks);
        // Fatal, since the lines below read c.expected as soon as something was found.
        ASSERT_EQ(found.has_value(), c.expected.has_value()) << c.entry;
        if (!found) continue;
        EXPECT_EQ(found->base, c.expected->first) << c.entry;
        EXPECT_EQ(found->rest, c.expected->second) << c.entry;
    }
}

TEST(AM_FolderMap, AnEntryWithoutAListedSubProductIsLogged) {
    ktest::DataFolderFixture folder;
    const FolderMap map = makeFolderMap("tavr", "Korvane", {"SubA"});
    ktest::LogCapture log;
    // The map has a row for SubA, but the caller's list does not name it. The list passed in has
    // the last word, and the mismatch is logged.
    EXPECT_FALSE(map.findDestination("Presets/SubA/a.vkp", {"Other"}, false));
    EXPECT_EQ(log.joined(), "ERROR[map]: no subproduct for path Presets/SubA/a.vkp\n");
}
