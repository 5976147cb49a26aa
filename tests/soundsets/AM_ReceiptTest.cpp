/*
 * Checks that install receipts are written as JSON files named after the soundset title and can be
 * read back. Most cases hand a receipts folder straight to writeReceipt and readReceipt, so a
 * temporary directory is enough for them. The last case uses the overloads that take a maker and a
 * product, which find the folder through process-wide win32 state: a module path, a settings store
 * and a public folders root. That state has to be set before the lookup and reset afterwards, or
 * later tests in the same process would inherit it.
 */
#include "soundsets/AM_Receipt.h"

#include "sdk/win32/KnownFolders.h"
#include "sdk/win32/ModulePath.h"
#include "sdk/win32/SettingsStore.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using namespace AM_FileArchive;

TEST(AM_Receipt, IsWrittenByteExactlyAndReadBack) {
    ktest::TempDir dir;
    const fs::path receipts = dir / "data" / "Receipts"; // created on first use
    ASSERT_TRUE(
        writeReceipt(receipts, "Tavr", "Korvane", "", 66048, "Factory Sounds", 3, {1700000000, 1700000125}));
    // The comparison is by bytes, so the four-space indent, the sorted keys and the missing final
    // newline all belong to the expected format. The version is stored packed: 66048 is 1 * 65536
    // + 2 * 256, that is 1.2.0.
    const std::string expected = "{\n"
                                 "    \"LastInstallDateFinished\": 1700000125,\n"
                                 "    \"LastInstallDateStarted\": 1700000000,\n"
                                 "    \"main_product\": \"Korvane\",\n"
                                 "    \"manufacturer\": \"Tavr\",\n"
                                 "    \"min_product_version\": 66048,\n"
                                 "    \"revision\": 3,\n"
                                 "    \"sub_product\": \"\",\n"
                                 "    \"title\": \"Factory Sounds\"\n"
                                 "}";
    EXPECT_EQ(ktest::readFile(receipts / "Factory Sounds.json"), expected);

    std::optional<nlohmann::json> back = readReceipt(receipts, "Factory Sounds");
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)["LastInstallDateStarted"].get<std::int64_t>(), 1700000000);
    EXPECT_EQ((*back)["title"], "Factory Sounds");

    // Installing again replaces the receipt; no temporary file stays behind.
    ASSERT_TRUE(
        writeReceipt(receipts, "Tavr", "Korvane", "FX", 0, "Factory Sounds", 0, {1800000000, 1800000001}));
    back = readReceipt(receipts, "Factory Sounds");
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)["LastInstallDateFinished"].get<std::int64_t>(), 1800000001);
    EXPECT_EQ((*back)["sub_product"], "FX");
    // Counting the folder's entries finds a leftover under any name, where looking for one
    // particular temporary name could miss it.
    EXPECT_EQ(std::distance(fs::directory_iterator(receipts), fs::directory_iterator()), 1);
}

TEST(AM_Receipt, NonAsciiTitlesAreWrittenAsUtf8) {
    ktest::TempDir dir;
    ASSERT_TRUE(writeReceipt(dir.path(), "Tavr", "Korvane", "", 0, "Klänge", 0, {1, 2}));
    // The raw text is searched instead of parsed JSON, because a parser would turn an escaped
    // character back into the same string and hide the difference.
    const std::string text = ktest::readFile(dir / "Klänge.json");
    EXPECT_NE(text.find("\"title\": \"Klänge\""), std::string::npos);
}

TEST(AM_Receipt, TitlesBecomeOneNameInsideTheFolder) {
    ktest::TempDir dir;
    const fs::path receipts = dir / "Receipts";
    // The slashes become underscores and the dots stay, so '../../Escape' turns into the single
    // file name '.._.._Escape'. Reading applies the same mapping, so a caller passes the title
    // unchanged both times.
    ASSERT_TRUE(writeReceipt(receipts, "Tavr", "Korvane", "", 0, "../../Escape", 0, {1, 2}));
    // With the title used as a path, two steps up from Receipts would lead to the parent of the
    // temporary directory.
    EXPECT_FALSE(fs::exists(dir.path().parent_path() / "Escape.json"));
    EXPECT_TRUE(fs::exists(receipts / ".._.._Escape.json"));
    EXPECT_TRUE(readReceipt(receipts, "../../Escape"));
}

TEST(AM_Receipt, MissingOrFolderReceiptsReadAsNoneAndBadOnesThrow) {
    ktest::TempDir dir;
    EXPECT_FALSE(readReceipt(dir.path(), "Never Installed"));
    // A directory now has the name the receipt file would need. Reading treats that as no receipt,
    // and writing returns false.
    fs::create_directories(dir / "Factory Sounds.json");
    EXPECT_FALSE(readReceipt(dir.path(), "Factory Sounds"));
    EXPECT_FALSE(writeReceipt(dir.path(), "Tavr", "Korvane", "", 0, "Factory Sounds", 0, {1, 2}));

    // Truncated JSON and a zero-length file both throw, so a caller can tell a damaged receipt
    // from one that was never written, which gives an empty optional.
    ktest::writeFile(dir / "Broken.json", "{\"LastInstallDateStarted\": ");
    EXPECT_THROW(readReceipt(dir.path(), "Broken"), nlohmann::json::parse_error);
    ktest::writeFile(dir / "Empty.json", "");
    EXPECT_THROW(readReceipt(dir.path(), "Empty"), nlohmann::json::parse_error);

    // A receipts path blocked by a file gives no path and no receipt.
    ktest::writeFile(dir / "blocked", "x");
    EXPECT_FALSE(getReceiptPath(dir / "blocked", "A"));
    EXPECT_FALSE(writeReceipt(dir / "blocked", "Tavr", "Korvane", "", 0, "A", 0, {1, 2}));
}

TEST(AM_Receipt, MakerAndProductFindTheReceiptsFolderOfTheDataFolder) {
    ktest::TempDir dir;
    win32::MemorySettingsStore store;
    // The module is plain text, so the lookup can rest on its path alone. Korvane.data lies beside
    // it, and Receipts is expected next to Data inside that folder.
    ktest::writeFile(dir / "plug" / "Korvane.so", "not really a library");
    fs::create_directories(dir / "plug" / "Korvane.data" / "Data");
    win32::setModulePathOverride(dir / "plug" / "Korvane.so");
    win32::setSettingsStore(&store);
    win32::setPublicFoldersRoot(dir / "public");
    // Resets the three overrides at the end of the test, also when an ASSERT returns early. It is
    // declared after store and is therefore destroyed first, so the global pointer is cleared
    // while the store still exists.
    struct Restore {
        ~Restore() {
            win32::setModulePathOverride(std::nullopt);
            win32::setSettingsStore(nullptr);
            win32::setPublicFoldersRoot(std::nullopt);
        }
    } restore;

    // Paths compare by their text. Where the temporary directory is reached through a symbolic
    // link, the unresolved path would differ from the one the lookup returns.
    const fs::path receipts = fs::canonical(dir / "plug" / "Korvane.data") / "Receipts";
    EXPECT_EQ(getReceiptPath("tavr", "Korvane", "Factory Sounds"), receipts / "Factory Sounds.json");
    EXPECT_TRUE(fs::is_directory(receipts)); // created on first use
    EXPECT_FALSE(readReceipt("tavr", "Korvane", "Factory Sounds"));
    ASSERT_TRUE(writeReceipt("tavr", "Korvane", "", 66048, "Factory Sounds", 2, {10, 20}));
    const std::optional<nlohmann::json> back = readReceipt("tavr", "Korvane", "Factory Sounds");
    ASSERT_TRUE(back);
    EXPECT_EQ((*back)["manufacturer"], "tavr");
    EXPECT_EQ((*back)["min_product_version"], 66048);
    // writeReceiptFile stores the JSON it is given without adding the receipt fields, so an empty
    // object ends up as '{}'.
    EXPECT_TRUE(writeReceiptFile("tavr", "Korvane", "Other", nlohmann::json::object()));
    EXPECT_EQ(ktest::readFile(receipts / "Other.json"), "{}");

    // A product without a data folder has no receipts.
    EXPECT_FALSE(getReceiptPath("tavr", "Unknown", "Factory Sounds"));
    EXPECT_FALSE(writeReceipt("tavr", "Unknown", "", 0, "Factory Sounds", 0, {1, 2}));
}
