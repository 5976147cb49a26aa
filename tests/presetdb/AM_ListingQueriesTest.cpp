// Folder, tag-folder, duplicate-name and search statements: their exact text, and on a small real
// database what each lists and that its count agrees.
#include "presetdb/AM_ListingQueries.h"
#include "presetdb/AM_SearchItem.h"

#include "PresetDbTestSupport.h"
#include "SearchTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using IdSet = std::set<std::int64_t>;
using AM_Presets::SearchItem;
using std::nullopt;

// Shared head of the list statements. The last column comes from the join on tagMap and carries
// the mark, so a preset with two marks gives two rows.
const std::string kList = "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM ";
// Tag 0 is Junk. A subquery is used instead of the joined column because the join gives one row
// per mark, and a junk preset with another mark would slip through on that row.
const std::string kNotJunk = "p.presetID NOT IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID=0)";

TEST(ListingQueries, PathClauseEscapesTheGlobAndTheEqualityApart) {
    // GLOB finds what lies below the folder and the equality finds the folder itself. The
    // backslash before the star keeps \User\Pads from also matching \User\Pads Old.
    EXPECT_EQ(AM_Presets::pathFilterClause("\\User\\Pads", "p.path"),
              "(p.path GLOB '\\User\\Pads\\*' OR p.path = '\\User\\Pads')");
    // Brackets open a character class in GLOB, so each is put into a class of its own: [ becomes
    // [[] and ] becomes []]. In the equality they are plain text and stay as they are, while the
    // quote is doubled on both sides.
    EXPECT_EQ(AM_Presets::pathFilterClause("\\User\\O'Brien [old]", "path"),
              "(path GLOB '\\User\\O''Brien [[]old[]]\\*' OR path = '\\User\\O''Brien [old]')");
    // Every path starts with a backslash, so the root needs only the pattern. An empty path gives
    // the same clause.
    EXPECT_EQ(AM_Presets::pathFilterClause("\\", "p.path"), "p.path GLOB '\\*'");
    EXPECT_EQ(AM_Presets::pathFilterClause("", "p.path"), "p.path GLOB '\\*'");
}

TEST(ListingQueries, FolderAndTagFolderStatementsHaveTheirExactText) {
    // The limit on tagID stands in the join and not in a WHERE, so presets without a mark keep
    // their row. The two blanks before AND belong to the expected text, which is compared byte for
    // byte.
    const std::string join =
        "main.presets p LEFT JOIN main.tagMap m ON m.presetID = p.presetID  AND m.tagID < 10000";
    // With no condition, no path and junk shown, the WHERE must vanish completely instead of being
    // left empty.
    EXPECT_EQ(AM_Presets::folderListQuery("", true, nullopt), kList + join + ";");
    // The three parts come in a fixed order, condition, path, junk, joined by AND.
    EXPECT_EQ(AM_Presets::folderCountQuery("p.author=?", false, std::string("\\User")),
              "SELECT COUNT(*) FROM " + join +
                  " WHERE p.author=? AND (p.path GLOB '\\User\\*' OR p.path = '\\User') AND " + kNotJunk +
                  ";");
    EXPECT_EQ(AM_Presets::folderListQuery("", false, nullopt), kList + join + " WHERE " + kNotJunk + ";");
    EXPECT_EQ(
        AM_Presets::tagFolderListQuery(3, true, std::string("\\User")),
        kList + "main.presets p LEFT JOIN main.tagMap m ON m.presetID = p.presetID AND m.tagID < 10000 WHERE "
                "(p.path GLOB '\\User\\*' OR p.path = '\\User') AND p.presetID IN (SELECT m.presetID FROM "
                "main.tagMap m WHERE m.tagID=3);");
    // The count has no join on the marks, so each preset is counted once however many marks it
    // has.
    EXPECT_EQ(AM_Presets::tagFolderCountQuery(20001, false, nullopt),
              "SELECT COUNT(p.presetID) FROM main.presets p WHERE p.presetID IN (SELECT m.presetID FROM "
              "main.tagMap m "
              "WHERE m.tagID=20001) AND " +
                  kNotJunk + ";");
    EXPECT_EQ(
        AM_Presets::doubleNamesListQuery(nullopt),
        kList +
            "presets p LEFT JOIN tagMap m ON m.presetID = p.presetID AND m.tagID < 10000 WHERE p.name IN "
            "(SELECT name FROM presets GROUP BY name HAVING COUNT(name) > 1) ORDER BY p.name COLLATE NOCASE");
}

struct SearchTags : ::testing::Test {
    AM_Tags::Description model = ktest::searchTagModel();
    SearchItem item;
    // Starts with has = false, meaning that no condition stands before this one, so the text
    // begins without AND.
    std::string condition(std::optional<std::int64_t> filter = nullopt) {
        bool has = false;
        return item.tagCondition(model, filter, has);
    }
};

TEST_F(SearchTags, TagConditionSplitsMarksCategoriesAndRequiredTags) {
    // Widens the first group to end at 99, so that tag 5 used below falls inside it.
    model.groups[0]->maxTagID = 99;
    const std::string anyOf =
        " p.presetID IN (SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE tm.tagID IN (";
    const std::string all = " p.presetID IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID IN (";
    EXPECT_EQ(condition(), "");
    item.tagsIncluded = {5, 20003, 20004};
    // Tags of one group are alternatives in one IN list, while different groups are joined by AND:
    // tag 5 and the pair 20003, 20004 give two conditions.
    EXPECT_EQ(condition(), anyOf + "5)) AND" + anyOf + "20003,20004))");
    item.tagsIncluded = {40000, 40001};
    // These tags must all be present. A preset has one row per tag, so grouping by preset and
    // asking for a count of 2 keeps only those that carry both.
    EXPECT_EQ(condition(), all + "40000,40001) GROUP BY tm.presetID HAVING COUNT(tm.presetID)=2)");
    // A filter already required is not counted twice; a new one is.
    EXPECT_EQ(condition(40001), all + "40000,40001) GROUP BY tm.presetID HAVING COUNT(tm.presetID)=2)");
    item.tagsIncluded = {};
    // A filter tag takes the required form even when it is a mark, unlike the mark 5 among the
    // included tags above.
    EXPECT_EQ(condition(2), all + "2) GROUP BY tm.presetID HAVING COUNT(tm.presetID)=1)");
    item.allInGroup = {5, 77};
    // Entry 5 expands to the four tags 50000 to 50003, any of which will do; entry 77 adds nothing
    // to the text.
    EXPECT_EQ(condition(), anyOf + "50000,50001,50002,50003))");
    bool has = true;
    // With has already true the same condition must start with AND, so that it can follow an
    // earlier one.
    EXPECT_EQ(item.tagCondition(model, nullopt, has), " AND" + anyOf + "50000,50001,50002,50003))");
}

TEST_F(SearchTags, SearchStatementsExcludeJunkAndTheExcludedTags) {
    item.tagsExcluded = {30012};
    // Hiding junk puts tag 0 in front of the excluded tags, so one NOT IN handles both. With junk
    // shown, the list statement below names only 30012.
    EXPECT_EQ(item.countQuery(model, nullopt, nullopt, false),
              "SELECT COUNT(p.presetID) FROM main.presets p WHERE p.presetID NOT IN (SELECT "
              "DISTINCT(tm.presetID) FROM "
              "main.tagMap tm WHERE tm.tagID IN (0,30012));");
    EXPECT_EQ(
        item.listQuery(model, nullopt, std::string("\\"), true),
        kList +
            "main.presets p LEFT JOIN main.tagMap m ON m.presetID = p.presetID AND m.tagID < 10000 WHERE "
            "path GLOB '\\*' AND p.presetID NOT IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID IN "
            "(30012) GROUP BY tm.presetID) ORDER BY p.name COLLATE NOCASE;");
    item.tagsExcluded = {};
    item.searchString = "bass";
    EXPECT_EQ(item.countQuery(model, nullopt, nullopt, true),
              "SELECT COUNT(p.presetID) FROM main.presets p WHERE p.presetID IN (SELECT presetID FROM "
              "main.presets WHERE "
              "(name LIKE '%bass%' ESCAPE '\\' OR author LIKE '%bass%' ESCAPE '\\' OR desc LIKE '%bass%' "
              "ESCAPE '\\' OR "
              "use LIKE '%bass%' ESCAPE '\\' OR bank LIKE '%bass%' ESCAPE '\\') );");
}

// Presets: 1 Warm Pad \User\Pads {20001, mark 1}; 2 Warm Bass \User\Pads\Warm {20002, 40000, 40001};
// 3 Cold \User\Pads Old {20001}; 4 Junky \User\Pads {Junk, 20001}; 5 Brien \User\O'Brien [old] {30001};
// 6 Warm Lead \Factory {30001, marks 1 and 2}; 7 Warm Pad \Factory {40000}.
struct ListingDatabase : SearchTags {
    ktest::TempDir dir;
    // Declared after dir and so destroyed before it, which closes the connection while the folder
    // object still exists.
    AM_Sqlite::Connection db = AM_Sqlite::open((dir / "presets.db").string());

    void SetUp() override {
        ktest::execSql(
            db, "CREATE TABLE main.presets(presetID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,format "
                "INT NOT NULL,path TEXT NOT NULL,last INT NOT NULL,author TEXT,desc TEXT,use TEXT,bank TEXT);"
                "CREATE TABLE main.tagMap(presetID INTEGER NOT NULL,tagID INTEGER NOT NULL);");
        struct Row {
            const char* name;
            const char* path;
            std::vector<std::int64_t> tags;
        };
        const Row rows[] = {
            {"Warm Pad", "\\User\\Pads", {20001, 1}},
            {"Warm Bass", "\\User\\Pads\\Warm", {20002, 40000, 40001}},
            {"Cold", "\\User\\Pads Old", {20001}},
            {"Junky", "\\User\\Pads", {0, 20001}},
            {"Brien", "\\User\\O'Brien [old]", {30001}},
            {"Warm Lead", "\\Factory", {30001, 1, 2}},
            {"Warm Pad", "\\Factory", {40000}},
        };
        AM_Sqlite::Statement preset(db, "INSERT INTO presets(name,format,path,last) VALUES(?,1,?,0);");
        AM_Sqlite::Statement tag(db, "INSERT INTO tagMap(presetID,tagID) VALUES(?,?);");
        std::int64_t id = 0;
        for (const Row& row : rows) {
            preset.bindText(1, row.name);
            preset.bindText(2, row.path);
            preset.run();
            // A statement that has been stepped must be reset before new values can be bound, so
            // both inserts do this after each run.
            preset.reset();
            // Counts along with the ids SQLite gives out in an empty table, 1, 2 and so on. The
            // order of the rows above is therefore what fixes the ids used in the tests.
            ++id;
            for (std::int64_t t : row.tags) {
                tag.bindInt64(1, id);
                tag.bindInt64(2, t);
                tag.run();
                tag.reset();
            }
        }
    }

    // Returns the ids as the statement gives them, repeats included, because the number of rows is
    // itself checked in some tests.
    std::vector<std::int64_t> rowsOf(const std::string& sql) {
        AM_Sqlite::Statement s(db, sql.c_str());
        std::vector<std::int64_t> ids;
        // 100 is SQLITE_ROW; any other result ends the loop.
        while (s.step() == 100)
            ids.push_back(s.columnInt64(0));
        return ids;
    }
    static IdSet distinct(const std::vector<std::int64_t>& rows) { return {rows.begin(), rows.end()}; }
    std::int64_t countOf(const std::string& sql) { return ktest::intOf(db, sql); }
    // The presets a search lists, checked against its count.
    IdSet search(const std::string& text, bool showJunk = true,
                 std::optional<std::string> path = std::string("\\"),
                 std::optional<std::int64_t> filter = nullopt) {
        // The list has one row per mark but the count is one per preset, so the ids are made
        // distinct before the two are compared.
        const IdSet listed = distinct(rowsOf(item.listQuery(model, filter, path, showJunk)));
        EXPECT_EQ(countOf(item.countQuery(model, filter, path, showJunk)),
                  static_cast<std::int64_t>(listed.size()))
            << text;
        return listed;
    }
    SearchItem& set(const std::string& text) {
        item.setSearch(text, {}, {}, model);
        return item;
    }
};

TEST_F(ListingDatabase, FolderStatementsListWhatTheyCount) {
    struct Case {
        std::string condition;
        bool showJunk;
        std::optional<std::string> path;
        IdSet ids;
    };
    // The second case leaves out preset 3, whose folder \User\Pads Old merely starts with the same
    // text, and the third also drops the junk preset 4.
    const Case cases[] = {
        {"", true, nullopt, {1, 2, 3, 4, 5, 6, 7}},
        {"", true, std::string("\\User\\Pads"), {1, 2, 4}},
        {"", false, std::string("\\User\\Pads"), {1, 2}},
        {"", true, std::string("\\User\\O'Brien [old]"), {5}},
        {"p.name='Cold'", true, std::string("\\"), {3}},
    };
    for (const Case& k : cases) {
        const auto rows = rowsOf(AM_Presets::folderListQuery(k.condition, k.showJunk, k.path));
        EXPECT_EQ(distinct(rows), k.ids) << k.condition;
        // The folder count runs over the same join as the list, so it is compared with all rows
        // and not with distinct ids. In the first case seven presets give 8 rows, because preset 6
        // has two marks.
        EXPECT_EQ(countOf(AM_Presets::folderCountQuery(k.condition, k.showJunk, k.path)),
                  static_cast<std::int64_t>(rows.size()));
    }
}

TEST_F(ListingDatabase, TagFolderAndDuplicateNameStatements) {
    struct Case {
        std::int64_t tag;
        bool showJunk;
        std::optional<std::string> path;
        IdSet ids;
    };
    const Case cases[] = {
        {20001, true, std::string("\\User"), {1, 3, 4}},
        {20001, false, std::string("\\User"), {1, 3}},
        {20001, true, std::string("\\User\\Pads"), {1, 4}},
        {1, true, nullopt, {1, 6}},
        {0, true, nullopt, {4}},
    };
    for (const Case& k : cases) {
        const IdSet listed = distinct(rowsOf(AM_Presets::tagFolderListQuery(k.tag, k.showJunk, k.path)));
        EXPECT_EQ(listed, k.ids) << k.tag;
        // Here the count is one per preset, so it is compared with the distinct ids, unlike the
        // folder count.
        EXPECT_EQ(countOf(AM_Presets::tagFolderCountQuery(k.tag, k.showJunk, k.path)),
                  static_cast<std::int64_t>(listed.size()));
    }
    // The mark column: preset 6 carries two marks, so it gives two rows.
    EXPECT_EQ(rowsOf(AM_Presets::tagFolderListQuery(30001, true, nullopt)).size(), 3u);
    EXPECT_EQ(distinct(rowsOf(AM_Presets::doubleNamesListQuery(nullopt))), (IdSet{1, 7}));
    // Duplicates are looked for in the whole table and the path only narrows what is shown. Preset
    // 7 is listed although its twin, preset 1, lies under another folder.
    EXPECT_EQ(distinct(rowsOf(AM_Presets::doubleNamesListQuery(std::string("\\Factory")))), IdSet{7});
}

TEST_F(ListingDatabase, SearchesListWhatTheyCount) {
    EXPECT_EQ(search(set("warm #Bass:Sub").userInput, false), IdSet{1});
    // Both tags are required: preset 7 has 40000 but not 40001 and stays out.
    EXPECT_EQ(search(set("warm #Arp #Sequence").userInput), IdSet{2});
    // Any tag of the group is enough, so 20001 and 20002 both count, and the junk preset 4 appears
    // because junk is shown by default.
    EXPECT_EQ(search(set("#Bass:any").userInput), (IdSet{1, 2, 3, 4}));
    EXPECT_EQ(search(set("warm").userInput, true, std::string("\\User")), (IdSet{1, 2}));
    EXPECT_EQ(search(set("warm").userInput, true, std::string("\\"), 1), (IdSet{1, 6}));
    EXPECT_EQ(search(set("warm").userInput, true, nullopt, 40000), (IdSet{2, 7}));
    set("");
    item.tagsExcluded = {30001};
    // Presets 5 and 6 carry the excluded tag and preset 4 is junk. The next line shows junk, and
    // only preset 4 comes back.
    EXPECT_EQ(search("excluded", false), (IdSet{1, 2, 3, 7}));
    EXPECT_EQ(search("excluded", true), (IdSet{1, 2, 3, 4, 7}));
    set("");
    EXPECT_EQ(search("nothing", true, nullopt), (IdSet{1, 2, 3, 4, 5, 6, 7}));
}

TEST_F(ListingDatabase, HostileSearchPathsAndFoldersFindOnlyThemselves) {
    struct Case {
        std::string searchPath;
        IdSet ids;
    };
    using namespace std::string_literals;
    const Case cases[] = {
        {"Pads", {1, 2, 3, 4}},
        {"O'Brien [old]", {5}},
        {"[o]", {}},
        {"*", {}},
        {"?", {}},
        {"%", {}},
        {"\\Pads\\", {2}},
        {"'; DROP TABLE presets; --", {}},
        {"Pa\0ds"s, {1, 2, 3, 4}},
    };
    for (const Case& k : cases) {
        set("");
        item.searchPath = k.searchPath;
        EXPECT_EQ(search(k.searchPath), k.ids) << k.searchPath;
    }
    set("O'Brien name=' OR 1=1 --");
    EXPECT_EQ(search(item.userInput), IdSet{});
    // A folder path with a NUL byte cannot be written into the statement: it is refused, typed.
    EXPECT_THROW(rowsOf(AM_Presets::folderListQuery("", true, "\\User\0x"s)), AM_Sqlite::sqlite_exception);
    // The quote is doubled, so the whole text is one folder name, which no preset has.
    EXPECT_EQ(distinct(rowsOf(AM_Presets::folderListQuery("", true, std::string("\\User\\Pads' OR '1'='1")))),
              IdSet{});
    EXPECT_EQ(countOf("SELECT count(*) FROM presets;"), 7);
    // The tag lists in SetUp hold 2+3+1+2+1+3+1 = 13 entries, so none was lost to the searches
    // above.
    EXPECT_EQ(countOf("SELECT count(*) FROM tagMap;"), 13);
}

} // namespace
