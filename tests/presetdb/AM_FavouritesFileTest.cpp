// The favourites file on a scanned library of real preset files: the exact text written, what an
// import applies and counts, and the summary the file-type scan reads.
#include "presetdb/AM_FavouritesFile.h"
#include "MarkTestSupport.h"
#include "presetfile/AM_FileKind.h"
#include "presetfile/AM_ParserScan.h"
#include "support/LogCapture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using AM_Presets::FavouritesImportResult;
using ktest::marksOf;
using Marks = std::vector<std::int32_t>;

// Holds a two-byte UTF-8 letter, which goes into the JSON as it is, and double quotes, which have
// to be escaped there.
const char* const kQuoted = "Caf\xc3\xa9 \"Hi\"";

// Every test starts with an opened, scanned library of eight marks and no favourites file; the
// helpers then write, export or import that one path with the same product names.
struct FavouritesFile : ::testing::Test, ktest::ScannedLibrary {
    fs::path file = dir / "Marks.tavr-fav";

    // Swaps the first line of the shared definition for one with eight marks. The pointer
    // arithmetic skips exactly the length of "Favourites: 4" and its line end, so the definition
    // has to begin with that line. The extra preset is written before open() so that the first
    // scan picks it up.
    FavouritesFile() {
        // Eight marks: Junk and Favourite 1 to 7.
        writeDefinition(std::string("Favourites: 8\n") +
                        (ktest::kTagDefinition + std::strlen("Favourites: 4\n")));
        ktest::writeFile(library / "Pads" / (std::string(kQuoted) + ".vkp"), ktest::kSmallPreset);
        open();
    }
    // A mark of -1 takes the preset's mark away. As in any gtest helper that returns void, a
    // failed ASSERT_GE ends this call and not the test.
    void setMark(const std::string& folder, const std::string& name, std::int32_t mark) {
        const std::int64_t id = ktest::presetIdOf(c(), folder, name);
        ASSERT_GE(id, 0) << name;
        impl().setTagInRange(id, mark);
    }
    // Without a mark the export writes every favourite but leaves Junk out; with one it writes
    // only that member, and 0 is the way to get Junk.
    void exportMarks(std::optional<std::int32_t> mark = std::nullopt) {
        impl().exportFavourites(file, "Tavr", "Korvane", "Korvane", mark);
    }
    // The source picks the one member of the file to apply and the target is the mark to set
    // instead of the member's own. Leaving out the source takes all members, and leaving out the
    // target keeps their numbers.
    FavouritesImportResult importMarks(std::optional<std::int32_t> source = std::nullopt,
                                       std::optional<std::int32_t> target = std::nullopt) {
        return impl().importFavourites(file, "Tavr", "Korvane", "Korvane", source, target);
    }
    // A file of this product with the given "tag-category-fav" text.
    void writeMarks(const std::string& marks) {
        // The three product names have to equal those in importMarks(), or the import stops at the
        // header. The marks text is put in unchecked, so tests can pass an array or a faulty
        // entry.
        ktest::writeFile(file,
                         R"({"file_type": "favourites", "manufacturer": "Tavr", "main_product": "Korvane",
                                  "sub_product": "Korvane", "tag-category-fav": )" +
                             marks + "}");
    }
};

// Puts the texts in without escaping, so the caller writes JSON escapes itself: "User\\\\Bass" in
// C++ is User\\Bass in the file and User\Bass once parsed.
std::string entry(const char* path, const char* name, const char* extension = ".vkp") {
    return std::string(R"({"db_path": ")") + path + R"(", "name": ")" + name + R"(", "extension": ")" +
           extension + R"("})";
}

// Compares the whole text, so the sorted keys, the indent of four spaces and the final line break
// are all part of the format. The database folder "User\Other" is written with a forward slash.
TEST_F(FavouritesFile, AllMarksAreWrittenExactlyWithEmptyArraysAndWithoutJunk) {
    setMark("User\\Other", "Strings", 2);
    // Gives the export a Junk preset to leave out; without one the missing "Junk" member would
    // prove nothing.
    setMark("User\\Pads", kQuoted, 0);
    exportMarks();
    EXPECT_EQ(ktest::readFile(file), R"({
    "file_type": "favourites",
    "main_product": "Korvane",
    "manufacturer": "Tavr",
    "sub_product": "Korvane",
    "tag-category-fav": {
        "Favourite 1": [],
        "Favourite 2": [
            {
                "db_path": "User/Other",
                "extension": ".fxp",
                "name": "Strings"
            }
        ],
        "Favourite 3": [],
        "Favourite 4": [],
        "Favourite 5": [],
        "Favourite 6": [],
        "Favourite 7": []
    }
}
)");
}

TEST_F(FavouritesFile, AJunkExportHoldsJunkOnlyWithUtf8AndEscapedQuotes) {
    setMark("User\\Pads", kQuoted, 0);
    setMark("User\\Pads\\Deep", "Legacy", 1);
    exportMarks(0);
    // An ordinary literal and not a raw one, because the \x escapes for the accented letter would
    // not be translated in a raw string. "Legacy" has mark 1 and must not appear.
    EXPECT_EQ(ktest::readFile(file), "{\n"
                                     "    \"file_type\": \"favourites\",\n"
                                     "    \"main_product\": \"Korvane\",\n"
                                     "    \"manufacturer\": \"Tavr\",\n"
                                     "    \"sub_product\": \"Korvane\",\n"
                                     "    \"tag-category-fav\": {\n"
                                     "        \"Junk\": [\n"
                                     "            {\n"
                                     "                \"db_path\": \"User/Pads\",\n"
                                     "                \"extension\": \".vkp\",\n"
                                     "                \"name\": \"Caf\xc3\xa9 \\\"Hi\\\"\"\n"
                                     "            }\n"
                                     "        ]\n"
                                     "    }\n"
                                     "}\n");
    // Applied to all marks it sets Junk again.
    setMark("User\\Pads", kQuoted, -1);
    const FavouritesImportResult result = importMarks();
    // The Junk export has a single member, so an import of all marks finds only 0.
    EXPECT_EQ(result.marksFound, Marks{0});
    EXPECT_EQ(result.set, 1);
    EXPECT_EQ(marksOf(c(), "User\\Pads", kQuoted), "0");
}

TEST_F(FavouritesFile, MarkTenSortsBetweenOneAndTwo) {
    // Twelve marks are Junk and Favourite 1 to 11, enough for two-digit numbers. Keys are sorted
    // as text, which gives 1, 10, 11, 2.
    writeDefinition(std::string("Favourites: 12\n") +
                    (ktest::kTagDefinition + std::strlen("Favourites: 4\n")));
    // The fixture has already opened the library with eight marks, so the database is built again
    // to take up the new definition.
    db.reset();
    create();
    open();
    exportMarks();
    const std::string text = ktest::readFile(file);
    // Searches with the closing quote included; otherwise the search for "Favourite 1" would also
    // match the start of "Favourite 10".
    const auto at = [&](const char* key) { return text.find(std::string("\"") + key + "\""); };
    EXPECT_LT(at("Favourite 1"), at("Favourite 10"));
    EXPECT_LT(at("Favourite 10"), at("Favourite 11"));
    EXPECT_LT(at("Favourite 11"), at("Favourite 2"));
    EXPECT_NE(at("Favourite 11"), std::string::npos);
}

TEST_F(FavouritesFile, AFailedExportLeavesTheOldFile) {
    ktest::writeFile(file, "old");
    // A name that is not UTF-8 cannot be written as JSON.
    ktest::writeFile(library / "Pads" / "Bad\xff.vkp", ktest::kSmallPreset);
    // The file was added after the fixture's first scan, so it has no id to set a mark on until
    // this rescan.
    rescan(0);
    setMark("User\\Pads", "Bad\xff", 1);
    ktest::LogCapture log;
    exportMarks();
    // The conversion has to fail before the existing file is opened for writing, or its content
    // would be lost.
    EXPECT_EQ(ktest::readFile(file), "old");
    // The text is matched letter for letter, so the log message and this line have to change
    // together.
    EXPECT_TRUE(log.contains("Error writing favourties file to " + file.string() + " - ")) << log.joined();

    const fs::path nowhere = dir / "missing" / "Marks.tavr-fav";
    // Exports mark 2, which no preset has, so the name that is not UTF-8 stays out and the only
    // failure left is opening the file. The export does not create the missing folder.
    impl().exportFavourites(nowhere, "Tavr", "Korvane", "Korvane", 2);
    EXPECT_TRUE(log.contains("ERROR: Could not open/create file at '" + nowhere.string() + "'"))
        << log.joined();
    EXPECT_FALSE(fs::exists(nowhere));
}

TEST_F(FavouritesFile, AnExportedFileBringsTheMarksBack) {
    setMark("User\\Pads", "Warm Pad", 3);
    setMark("User\\Other", "Strings", 7);
    setMark("User\\Bass", "No Author", 1);
    exportMarks();
    impl().removeTagsEverywhere();
    // Makes sure the marks are really gone; otherwise the import would count them as unchanged and
    // prove nothing.
    ASSERT_EQ(marksOf(c(), "User\\Pads", "Warm Pad"), "");
    const FavouritesImportResult result = importMarks();
    EXPECT_FALSE(result.error);
    // Members with empty arrays count as found too, so all seven numbers are listed although only
    // three entries set a mark.
    EXPECT_EQ(result.marksFound, (Marks{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(result.set, 3);
    EXPECT_EQ(marksOf(c(), "User\\Pads", "Warm Pad"), "3");
    EXPECT_EQ(marksOf(c(), "User\\Other", "Strings"), "7");
    EXPECT_EQ(marksOf(c(), "User\\Bass", "No Author"), "1");
}

TEST_F(FavouritesFile, AFileOfTheLibraryAppliesToAllMarksOrToOne) {
    const fs::path fixture = fs::path(KORVANE_FIXTURES_DIR) / "presetdb" / "favourites" / "Library.tavr-fav";
    // Works on a copy under the path the helpers use, so the shared fixture file itself is not
    // touched.
    ASSERT_TRUE(fs::copy_file(fixture, file));
    const FavouritesImportResult all = importMarks();
    // The import lists marks by number, so Junk comes first. The summary at the end of this test
    // follows the byte order of the keys, where "Junk" comes after "Favourite 3".
    EXPECT_EQ(all.marksFound, (Marks{0, 1, 2, 3}));
    EXPECT_EQ(all.set, 4);
    for (const auto& [folder, name, marks] :
         {std::tuple{"User\\Pads", "Warm Pad", "1"}, std::tuple{"User\\Other", "Strings", "3"},
          std::tuple{"User\\Pads\\Deep", "Legacy", "3"}, std::tuple{"User\\Bass", "Favs", "0"}})
        EXPECT_EQ(marksOf(c(), folder, name), marks) << name;
    // A second application changes nothing.
    const FavouritesImportResult again = importMarks();
    // An entry whose preset already has the wanted mark counts as unchanged and not as set, so the
    // four entries move from one counter to the other.
    EXPECT_EQ(again.unchanged, 4);
    EXPECT_EQ(again.set, 0);
    // Only the Junk member, onto Favourite 2.
    const FavouritesImportResult junk = importMarks(0, 2);
    EXPECT_EQ(junk.marksFound, Marks{0});
    // The 2 replaces the 0 set by the first import; a preset does not hold both.
    EXPECT_EQ(marksOf(c(), "User\\Bass", "Favs"), "2");
    EXPECT_EQ(marksOf(c(), "User\\Pads", "Warm Pad"), "1");
    // The fixture is what the summary lists too.
    EXPECT_EQ(AM_Presets::readFavouritesFile(fixture).marks, (Marks{1, 2, 3, 0}));
}

TEST_F(FavouritesFile, AHeaderOfAnotherProductIsRefusedAndChangesNothing) {
    struct Case {
        const char* manufacturer;
        const char* mainProduct;
        const char* subProduct;
        const char* error;
    };
    // Each file holds an entry that would apply if the header passed. The second case differs in
    // main and sub product but reports only the main one, so the header is checked in this order
    // and stops at the first difference.
    for (const Case k :
         {Case{"Other", "Korvane", "Korvane", "manufacturer is Other, but expected Tavr."},
          Case{"Tavr", "Vane", "Vane", "main product is Vane, but expected Korvane."},
          Case{"Tavr", "Korvane", "Korvane Lite", "sub product is Korvane Lite, but expected Korvane."}}) {
        ktest::writeFile(file, std::string(R"({"manufacturer": ")") + k.manufacturer +
                                   R"(", "main_product": ")" + k.mainProduct + R"(", "sub_product": ")" +
                                   k.subProduct + R"(", "tag-category-fav": {"Favourite 1": [)" +
                                   entry("User/Pads", "Warm Pad") + "]}}");
        const FavouritesImportResult result = importMarks();
        EXPECT_EQ(result.error.value_or("none"), k.error);
        EXPECT_TRUE(result.marksFound.empty());
        // The counters cannot be negative, so a sum of 0 means that each of them is 0.
        EXPECT_EQ(result.set + result.unchanged + result.notFound, 0);
        EXPECT_EQ(marksOf(c(), "User\\Pads", "Warm Pad"), "");
    }
}

TEST_F(FavouritesFile, EntriesAreCountedAsUnchangedNotFoundOrSet) {
    setMark("User\\Pads", "Warm Pad", 1);
    // This preset already has mark 1, so its mark alone cannot show whether "user/Bass" matched.
    // The counters do: a match would make 2 unchanged and 1 not found.
    setMark("User\\Bass", "No Author", 1);
    setMark("User\\Pads\\Deep", "Legacy", 2);
    // In the Favourite 1 member, "Warm Pad" is unchanged, "strings" is set, and "Gone" and
    // "user/Bass" are not found. "Legacy" and "Favs" are set by the other two, which gives 1, 2
    // and 3. Names match without case here, while the restore after a full rescan compares them
    // with case.
    writeMarks(R"({"Favourite 1": [)" + entry("User/Pads", "Warm Pad") + "," +
               entry("User/Other", "strings", ".fxp") + "," + entry("User/Pads", "Gone") + "," +
               entry("user/Bass", "No Author") + R"(], "Favourite 4": [)" +
               entry("User/Pads/Deep", "Legacy") + R"(], "Junk": [)" + entry("User\\\\Bass", "Favs") + "]}");
    ktest::LogCapture log;
    const FavouritesImportResult result = importMarks();
    EXPECT_FALSE(result.error);
    EXPECT_EQ(result.marksFound, (Marks{0, 1, 4}));
    EXPECT_EQ(result.unchanged, 1);
    EXPECT_EQ(result.notFound, 2);
    EXPECT_EQ(result.set, 3);
    EXPECT_EQ(marksOf(c(), "User\\Other", "Strings"), "1");     // the name without case
    EXPECT_EQ(marksOf(c(), "User\\Pads\\Deep", "Legacy"), "4"); // replaces Favourite 2
    EXPECT_EQ(marksOf(c(), "User\\Bass", "Favs"), "0");         // '\' in a path is taken as it is
    EXPECT_EQ(marksOf(c(), "User\\Bass", "No Author"), "1");    // the folder is exact: "user" matched nothing
    EXPECT_EQ(log.count("Error: file 'User/Pads/Gone.vkp' not found. Can not apply Favourite 1."), 1)
        << log.joined();
    EXPECT_EQ(log.count("Error: file 'user/Bass/No Author.vkp' not found. Can not apply Favourite 1."), 1);
}

TEST_F(FavouritesFile, ASourceMarkIsAppliedAsTheTargetMark) {
    writeMarks(R"({"Favourite 3": [)" + entry("User/Pads", "Warm Pad") + "," + entry("User/Pads", "Gone") +
               R"(], "Favourite 1": [)" + entry("User/Bass", "Favs") + "]}");
    ktest::LogCapture log;
    // Only the member for mark 3 is read, so "Favs" under Favourite 1 stays unmarked. The result
    // names the source mark, while the log line names the target, Favourite 5.
    const FavouritesImportResult result = importMarks(3, 5);
    EXPECT_EQ(result.marksFound, Marks{3});
    EXPECT_EQ(result.set, 1);
    EXPECT_EQ(marksOf(c(), "User\\Pads", "Warm Pad"), "5");
    EXPECT_EQ(marksOf(c(), "User\\Bass", "Favs"), "");
    EXPECT_EQ(log.count("Error: file 'User/Pads/Gone.vkp' not found. Can not apply Favourite 5."), 1)
        << log.joined();
    // Every mark of a file onto one target.
    EXPECT_EQ(importMarks(std::nullopt, 6).marksFound, (Marks{1, 3}));
    EXPECT_EQ(marksOf(c(), "User\\Bass", "Favs"), "6");
}

TEST_F(FavouritesFile, UnreadableFilesAreReportedAndMarksSetBeforeTheFaultStay) {
    struct Case {
        const char* text;
        bool marksSetBefore;
    };
    // Four kinds of fault: no JSON, JSON that is not an object, a header value of the wrong type,
    // and an entry without its name. The null text selects the last one, which needs the header
    // from writeMarks().
    for (const Case k :
         {Case{"not json at all", false}, Case{"[1, 2]", false},
          Case{R"({"manufacturer": 3, "main_product": "Korvane", "sub_product": "Korvane"})", false},
          Case{nullptr, true}}) {
        // Clears what an earlier round may have set, so each check sees the marks of its own file
        // only.
        impl().removeTagsEverywhere();
        if (k.text)
            ktest::writeFile(file, k.text);
        else
            writeMarks(R"({"Favourite 1": [)" + entry("User/Pads", "Warm Pad") +
                       R"(, {"db_path": "User/Bass"}]})");
        const FavouritesImportResult result = importMarks();
        ASSERT_TRUE(result.error) << (k.text ? k.text : "entry without name");
        // Only the start is compared, because the rest of the message depends on the fault.
        EXPECT_TRUE(result.error->starts_with("Error reading favourites file " + file.string() + " - "))
            << *result.error;
        EXPECT_TRUE(result.marksFound.empty());
        // Also holds for the last case, where "Warm Pad" was marked before the faulty entry was
        // reached: an error gives back empty counts, yet the mark stays in the database.
        EXPECT_EQ(result.set + result.unchanged + result.notFound, 0);
        EXPECT_EQ(marksOf(c(), "User\\Pads", "Warm Pad"), k.marksSetBefore ? "1" : "");
    }
    fs::remove(file);
    EXPECT_TRUE(importMarks().error);
}

TEST_F(FavouritesFile, MarksThatAreNotAnObjectApplyNothingAndReportNothing) {
    // The entry itself is complete and names a real preset, so only the array around it, where an
    // object belongs, keeps it from being applied.
    writeMarks(R"([{"db_path": "User/Pads", "name": "Warm Pad", "extension": ".vkp"}])");
    const FavouritesImportResult result = importMarks();
    EXPECT_FALSE(result.error);
    EXPECT_TRUE(result.marksFound.empty());
    EXPECT_EQ(marksOf(c(), "User\\Pads", "Warm Pad"), "");
}

// A key gives a number from 1 to 99 if it is "Favourite", a space and a number; further spaces, a
// plus sign and trailing letters are accepted, so "Favourite 12abc" is 12. "Junk" in exactly this
// case is 0. Other keys are still listed, as -1.
TEST(FavouritesFileSummary, MarksFollowTheKeyOrderAndTheNumberRules) {
    ktest::TempDir dir;
    struct Case {
        const char* key;
        std::int32_t mark;
    };
    // In the byte order of the keys, which is the order the summary lists them in.
    const Case cases[] = {
        {"Favourite  7", 7},  {"Favourite +5", 5},   {"Favourite -5", -1},    {"Favourite 0", -1},
        {"Favourite 1", 1},   {"Favourite 100", -1}, {"Favourite 12abc", 12}, {"Favourite 2", 2},
        {"Favourite 99", 99}, {"Favourite x", -1},   {"Favourite3", -1},      {"Junk", 0},
        {"junk", -1}};
    std::string members;
    Marks expected;
    for (const Case& k : cases) {
        members += std::string(members.empty() ? "" : ", ") + "\"" + k.key + "\": []";
        expected.push_back(k.mark);
    }
    const fs::path file = dir / "All.tavr-fav";
    ktest::writeFile(file,
                     R"({"manufacturer": "Tavr", "main_product": "Korvane", "sub_product": "Korvane Lite",
                              "tag-category-fav": {)" +
                         members + "}}");
    const AM_Presets::FavouritesFileInfo info = AM_Presets::readFavouritesFile(file);
    EXPECT_FALSE(info.error);
    EXPECT_EQ(info.manufacturer, "Tavr");
    EXPECT_EQ(info.mainProduct, "Korvane");
    EXPECT_EQ(info.subProduct, "Korvane Lite");
    EXPECT_EQ(info.marks, expected);

    // The members stand in another order in this text, yet the result is 2, 0, -1: the keys are
    // sorted and not taken as written.
    ktest::writeFile(file,
                     R"({"sub_product": "S", "tag-category-fav": {"Zeta": [], "Junk": [], "Favourite 2": []},
                              "main_product": "M", "manufacturer": "Tavr"})");
    EXPECT_EQ(AM_Presets::readFavouritesFile(file).marks, (Marks{2, 0, -1}));
    ktest::writeFile(file, R"({"manufacturer": "Tavr", "main_product": "M", "sub_product": "S"})");
    EXPECT_TRUE(AM_Presets::readFavouritesFile(file).marks.empty());
}

TEST(FavouritesFileSummary, AFileThatIsNotJsonGivesTheErrorAndEmptyTexts) {
    ktest::TempDir dir;
    const fs::path file = dir / "Broken.tavr-fav";
    ktest::writeFile(file, "{\"manufacturer\": \"Tavr\", ");
    const AM_Presets::FavouritesFileInfo info = AM_Presets::readFavouritesFile(file);
    ASSERT_TRUE(info.error);
    EXPECT_TRUE(info.error->starts_with("Error scanning favourites file " + file.string() + " - "))
        << *info.error;
    // Joining the three texts checks them in one go. The manufacturer is readable in the broken
    // text, but nothing is taken from it because parsing fails as a whole.
    EXPECT_EQ(info.manufacturer + info.mainProduct + info.subProduct, "");
    // What was read before a failure stays.
    ktest::writeFile(file, R"({"manufacturer": "Tavr", "main_product": 7, "sub_product": "S"})");
    const AM_Presets::FavouritesFileInfo partial = AM_Presets::readFavouritesFile(file);
    EXPECT_TRUE(partial.error);
    EXPECT_EQ(partial.manufacturer, "Tavr");
    EXPECT_EQ(partial.subProduct, "");
}

TEST(FavouritesFileSummary, TheFileTypeScanRecognisesFavouritesFilesOfTheProduct) {
    ktest::TempDir dir;
    AM_Presets::installFavouritesProductReader();
    const fs::path good = dir / "Good.tavr-fav";
    const fs::path bad = dir / "Bad.tavr-fav";
    // Main and sub product are the same here, so the product checks below do not tell which of the
    // two is compared.
    ktest::writeFile(good, R"({"manufacturer": "Tavr", "main_product": "Korvane", "sub_product": "Korvane",
                              "tag-category-fav": {}})");
    ktest::writeFile(bad, "favourites?");
    EXPECT_EQ(AM_Parser::determineTypeFromFile(good).type, AM_FileKind::Favourites);
    EXPECT_EQ(AM_Parser::determineTypeFromFile(good, std::string_view("Korvane")).type,
              AM_FileKind::Favourites);
    // A well-formed favourites file of another product than the one asked for counts as no known
    // type.
    EXPECT_EQ(AM_Parser::determineTypeFromFile(good, std::string_view("Other")).type, AM_FileKind::None);
    // The extension is the same as that of the good file, so the content has to be readable as
    // well.
    EXPECT_EQ(AM_Parser::determineTypeFromFile(bad).type, AM_FileKind::None);
}

} // namespace
