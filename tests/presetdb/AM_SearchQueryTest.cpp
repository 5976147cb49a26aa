// The SQL condition of a search's text part: exact text for the known forms, and what it finds in a
// real database when the text is hostile.
#include "presetdb/AM_SearchQuery.h"
#include "presetdb/AM_SearchTokens.h"

#include "PresetDbTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Ids = std::vector<std::int64_t>;

// Runs both steps, splitting into tokens and building the SQL, so the tests start from text as a
// user types it.
std::string conditionOf(const std::string& text) {
    return AM_Presets::buildSearchCondition(AM_Presets::splitSearchTokens(text));
}

// The all-columns form, written out once so the other cases can be read.
std::string anyColumn(const std::string& p) {
    // The pattern is inserted as it stands: callers supply the percent signs, the escapes and the
    // doubled quotes themselves.
    return "(name LIKE '" + p + "' ESCAPE '\\' OR author LIKE '" + p + "' ESCAPE '\\' OR desc LIKE '" + p +
           "' ESCAPE '\\' OR use LIKE '" + p + "' ESCAPE '\\' OR bank LIKE '" + p + "' ESCAPE '\\')";
}

TEST(SearchCondition, WorkedExamplesGiveTheirExactText) {
    EXPECT_EQ(conditionOf("bass"), "(name LIKE '%bass%' ESCAPE '\\' OR author LIKE '%bass%' ESCAPE '\\' OR "
                                   "desc LIKE '%bass%' ESCAPE '\\' "
                                   "OR use LIKE '%bass%' ESCAPE '\\' OR bank LIKE '%bass%' ESCAPE '\\')");
    // A colon means "contains" and puts percent signs on both sides; an equals sign compares the
    // whole value, with '*' turned into a percent sign.
    EXPECT_EQ(conditionOf("author:Smith name=Pad*"),
              "author LIKE '%Smith%' ESCAPE '\\' AND name LIKE 'Pad%' ESCAPE '\\'");
    EXPECT_EQ(conditionOf("warm NOT (pad OR \"string machine\")"), anyColumn("%warm%") + " AND " + " NOT " +
                                                                       " ( " + anyColumn("%pad%") + " OR " +
                                                                       anyColumn("%string machine%") + " ) ");
    // The quote gets a backslash for LIKE and is doubled for the SQL literal, so it cannot end the
    // string early.
    EXPECT_EQ(conditionOf("it's"), anyColumn("%it\\''s%"));
    // An unknown key is no field, so the whole word, colon included, is searched in all columns.
    EXPECT_EQ(conditionOf("xyz:abc"), anyColumn("%xyz:abc%"));
    EXPECT_EQ(conditionOf("name=Pad?"), "name LIKE 'Pad_' ESCAPE '\\'");
    // After a colon the question mark is an ordinary character, unlike the wildcard it becomes
    // after an equals sign.
    EXPECT_EQ(conditionOf("name:Pad?"), "name LIKE '%Pad?%' ESCAPE '\\'");
    // Field names have longer aliases and ignore case. "any=w" covers all columns, but as a whole
    // value, hence no percent signs.
    EXPECT_EQ(
        conditionOf("DESCRIPTION:x usage=y* bank:z any=w"),
        "desc LIKE '%x%' ESCAPE '\\' AND use LIKE 'y%' ESCAPE '\\' AND bank LIKE '%z%' ESCAPE '\\' AND " +
            anyColumn("w"));
    EXPECT_EQ(conditionOf("\""), anyColumn("%%"));
    EXPECT_EQ(conditionOf("\"abc"), anyColumn("%ab%"));
    // The percent sign, underscore and backslash are escaped so that they match only themselves.
    EXPECT_EQ(conditionOf("50%_\\"), anyColumn("%50\\%\\_\\\\%"));
    // An unclosed parenthesis yields no condition at all instead of broken SQL.
    EXPECT_EQ(conditionOf("(a"), "");
}

TEST(SearchCondition, ComposedLettersAreSearchedInBothForms) {
    // The strings are compared exactly, so even the double space after the second author pattern
    // belongs to the expected text.
    EXPECT_EQ(
        conditionOf("\xC3\xA9"),
        "(name LIKE '%\xC3\xA9%' ESCAPE '\\' OR name LIKE '%e\xCC\x81%' ESCAPE '\\' OR author LIKE "
        "'%\xC3\xA9%' "
        "ESCAPE '\\' OR author LIKE '%e\xCC\x81%'  ESCAPE '\\' OR desc LIKE '%\xC3\xA9%' ESCAPE '\\' OR desc "
        "LIKE '%e\xCC\x81%' ESCAPE '\\' OR use LIKE '%\xC3\xA9%' ESCAPE '\\' OR use LIKE '%e\xCC\x81%' "
        "ESCAPE "
        "'\\' OR bank LIKE '%\xC3\xA9%' ESCAPE '\\' OR bank LIKE '%e\xCC\x81%' ESCAPE '\\')");
    // Two forms of one term need their own parentheses, because AND binds tighter than OR in SQL
    // and a following term would otherwise join only the second form.
    EXPECT_EQ(conditionOf("name=\xC3\xA9*"),
              "(name LIKE '\xC3\xA9%' ESCAPE '\\' OR name LIKE 'e\xCC\x81%' ESCAPE '\\')");
    // Not UTF-8: both forms fail alike, so the pattern goes in once, unchanged.
    EXPECT_EQ(conditionOf("\xFF\xFE"), anyColumn("%\xFF\xFE%"));
    EXPECT_EQ(AM_Presets::termCondition(9, "x"), "");
}

// The missing AND is also supplied before an opening parenthesis, after a closing one and before
// NOT. Operators count only in capitals: the small "not" is searched as a word.
TEST(SearchCondition, JuxtaposedOperandsAreJoinedByAnd) {
    const std::string a = anyColumn("%a%");
    const std::string b = anyColumn("%b%");
    struct Case {
        const char* text;
        std::string sql;
    };
    const Case cases[] = {
        {"NOT a", " NOT " + a},
        {"(NOT a)", " (  NOT " + a + " ) "},
        {"NOT NOT a", " NOT  NOT " + a},
        {"a (b)", a + " AND  ( " + b + " ) "},
        {"(a) b", " ( " + a + " )  AND " + b},
        {"(a) NOT b", " ( " + a + " )  AND  NOT " + b},
        {"a AND b", a + " AND " + b},
        {"a OR NOT b", a + " OR  NOT " + b},
        {"a not b", a + " AND " + anyColumn("%not%") + " AND " + b},
    };
    for (const Case& k : cases)
        EXPECT_EQ(conditionOf(k.text), k.sql) << k.text;
    // A field token at the end has no term and is left out.
    EXPECT_EQ(AM_Presets::buildSearchCondition({"a", "name:"}), a);
}

// Fills a real table so that SQLite itself judges the conditions. The directory is declared first
// because opening the database uses it.
struct SearchConditionDatabase : ::testing::Test {
    ktest::TempDir dir;
    AM_Sqlite::Connection db = AM_Sqlite::open((dir / "presets.db").string());

    void SetUp() override {
        ktest::execSql(
            db, "CREATE TABLE presets(presetID INTEGER PRIMARY KEY, name TEXT, author TEXT, desc TEXT, "
                "use TEXT, bank TEXT);");
        // No IDs are given, so SQLite numbers the rows from 1 in this order; the expected ids
        // further down are these positions, and a new row belongs at the end.
        const std::vector<std::vector<std::string>> rows = {
            {"Pad", "Smith", "", "", ""},
            {"Pads", "", "", "", ""},
            {"Pad?", "", "", "", ""},
            {"Warm Pad", "", "50% wet", "", ""},
            {"a_b", "", "", "", ""},
            {"axb", "", "", "", ""},
            {"back\\slash", "", "", "", ""},
            {"O'Brien [old]", "", "", "", ""},
            {"caf\xC3\xA9", "", "", "", ""},
            {"cafe\xCC\x81", "", "", "", ""},
            {"Padding", "Jones", "", "", ""},
            {"string machine", "", "", "", ""},
            {"Tone", "", "xyz:abc", "", "Factory"},
        };
        AM_Sqlite::Statement insert(db, "INSERT INTO presets(name,author,desc,use,bank) VALUES(?,?,?,?,?);");
        for (const auto& row : rows) {
            // SQLite counts parameters from 1, hence the shift by one.
            for (int i = 0; i < 5; ++i)
                insert.bindText(i + 1, row[static_cast<std::size_t>(i)]);
            insert.run();
            // The statement must be reset before new values can be bound for the next row.
            insert.reset();
        }
    }

    // An empty condition leaves out WHERE, so such a search returns every preset.
    Ids find(const std::string& text) {
        const std::string condition = conditionOf(text);
        const std::string sql = "SELECT presetID FROM presets" +
                                (condition.empty() ? "" : " WHERE " + condition) + " ORDER BY presetID;";
        AM_Sqlite::Statement select(db, sql.c_str());
        Ids ids;
        // A result of 100 means a row was read; any other value ends the loop.
        while (select.step() == 100)
            ids.push_back(select.columnInt64(0));
        return ids;
    }
};

TEST_F(SearchConditionDatabase, HostileTextFindsOnlyWhatItSpells) {
    using namespace std::string_literals;
    struct Case {
        // A std::string rather than a char pointer, since one case contains a zero byte that would
        // cut a C string short.
        std::string text;
        Ids ids;
    };
    // "name=Pad?" needs exactly one more character and finds Pads and "Pad?", whereas "name:Pad?"
    // wants a real question mark. "pad NOT (warm OR ding)" starts from 1, 2, 3, 4 and 11, then
    // loses Warm Pad and Padding. In "name='' OR 1=1" the last part is searched as text, so it
    // does not match every row.
    const Case cases[] = {
        {"author:Smith name=Pad*", {1}},
        {"name=Pad?", {2, 3}},
        {"name:Pad?", {3}},
        {"name=Pad", {1}},
        {"50%", {4}},
        {"a_b", {5}},
        {"back\\slash", {7}},
        {"O'Brien", {8}},
        {"[old]", {8}},
        {"name=*]", {8}},
        {"caf\xC3\xA9", {9, 10}},
        {"cafe\xCC\x81", {9, 10}},
        {"\"string machine\"", {12}},
        {"pad NOT (warm OR ding)", {1, 2, 3}},
        {"xyz:abc", {13}},
        {"bank=factory", {13}},
        {"Pa\0d"s, {1, 2, 3, 4, 11}},
        {"'; DROP TABLE presets; --", {}},
        {"name='' OR 1=1", {}},
        {"\"", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {"\xFF", {}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(find(k.text), k.ids) << k.text;
    // All rows are still there, so the DROP TABLE text was only ever searched for and never
    // executed.
    EXPECT_EQ(ktest::intOf(db, "SELECT count(*) FROM presets;"), 13);
    EXPECT_EQ(ktest::textOf(db, "SELECT name FROM presets WHERE presetID=8;"), "O'Brien [old]");
}

} // namespace
