// Building the tags database from a definition file: when it is built, what rows it gets, and
// what a faulty definition leaves behind.
#include "presetdb/AM_TagDatabaseBuild.h"

#include "TagTestSupport.h"
#include "support/LogCapture.h"

#include <ctime>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

namespace fs = std::filesystem;
using ktest::intOf;
using ktest::textOf;

// GoogleTest creates a new fixture object for each test, so a test may point definition and
// tagsDatabase elsewhere without affecting the others.
struct TagDatabaseBuild : ::testing::Test, ktest::TagFiles {};

// Renders a result as one string, with | between columns and ; after each row, such as
// "0|Junk|0|NULL;". NULL is spelled out to keep it distinct from empty text. Rows come in query
// order, so queries giving several rows should carry an ORDER BY.
std::string rowsOf(const AM_Sqlite::Connection& c, const std::string& sql) {
    AM_Sqlite::Statement s(c, sql.c_str());
    std::string out;
    const int columns = sqlite3_column_count(s.handle());
    while (s.step() == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i)
            out += (i ? "|" : "") + (s.isNull(i) ? std::string("NULL") : s.columnText(i));
        out += ";";
    }
    return out;
}

TEST_F(TagDatabaseBuild, WithoutAMapFileANewTagsFileHoldsOnlyTheTwoMarksEvenBesideADefinition) {
    writeDefinition(ktest::kTagDefinition);
    build();
    const auto c = tags();
    // Favourites has mode 2 in this marks-only file, whereas the full build from the same
    // definition gives it mode 0.
    EXPECT_EQ(rowsOf(c, "SELECT tagGroupID, name, mode, parentID, alt FROM tagGroups;"),
              "0|Favourites|2|NULL|NULL;");
    EXPECT_EQ(rowsOf(c, "SELECT tagID, name, tagGroupID, alt FROM tags;"),
              "0|Junk|0|NULL;1|Favourite 1|0|1;");
    // A finished build must leave no file with the .building suffix beside the result.
    EXPECT_FALSE(fs::exists(tagsDatabase.string() + ".building"));
}

TEST_F(TagDatabaseBuild, WithoutAMapFileAnExistingTagsFileIsLeftAlone) {
    // The text is no SQLite database, so any attempt to build into the file would either fail or
    // change these bytes.
    ktest::writeFile(tagsDatabase, "not touched");
    build();
    EXPECT_EQ(ktest::readFile(tagsDatabase), "not touched");
}

TEST_F(TagDatabaseBuild, ATagsFileNewerThanTheDefinitionIsLeftAloneAndAnOlderOneIsRebuilt) {
    writeDefinition(ktest::kTagDefinition);
    writeMap();
    build();
    const auto c = tags();
    // The definition contains no such row, so its presence afterwards tells whether the file was
    // kept or built again.
    ktest::execSql(c, "INSERT INTO tags(tagID, name, tagGroupID) VALUES(99999, 'marker', 9);");
    shiftTime(definition, -10);
    build();
    EXPECT_EQ(intOf(tags(), "SELECT COUNT(*) FROM tags WHERE tagID=99999;"), 1);

    // Moves the definition's time past that of the tags file, which makes the next build replace
    // it.
    shiftTime(definition, 20);
    build();
    // Reads through a new tags() call, because c was opened before the rebuild.
    EXPECT_EQ(intOf(tags(), "SELECT COUNT(*) FROM tags WHERE tagID=99999;"), 0);
    // The definition gives four marks, so more than 4 rows shows that its own tags were written
    // too.
    EXPECT_GT(intOf(tags(), "SELECT COUNT(*) FROM tags;"), 4);
}

TEST_F(TagDatabaseBuild, DefinitionGivesGroupsInOrderAndTagsFromTheirGroupBase) {
    writeDefinition(ktest::kTagDefinition);
    writeMap();
    build();
    const auto c = tags();
    // Sub-categories become groups of their own, numbered straight after Categories and pointing
    // to it through parentID 1.
    EXPECT_EQ(rowsOf(c, "SELECT tagGroupID, name, mode, parentID, alt FROM tagGroups ORDER BY tagGroupID;"),
              "0|Favourites|0|NULL|NULL;1|Categories|0|NULL|NULL;2|Bass|0|1|NULL;3|Lead|0|1|LD;"
              "4|Features|0|NULL|NULL;5|Character|1|NULL|NULL;");
    // A tag id is the group id times 10000 plus the position in the group, so Mono Lead, second in
    // group 3, gets 30001. Position 0 of a sub-category is a generic tag that repeats the group's
    // name and alternative.
    EXPECT_EQ(rowsOf(c, "SELECT tagID, name, tagGroupID, alt FROM tags WHERE tagID >= 10000 ORDER BY tagID;"),
              "20000|Bass|2|NULL;20001|Sub|2|NULL;20002|Synth Bass|2|SB;"
              "30000|Lead|3|LD;30001|Mono Lead|3|NULL;30002|Poly Lead|3|NULL;"
              "40000|Arp|4|NULL;40001|Sequence|4|Seq;"
              "50000|Bright|5|B;50001|Dark|5|D;50002|Wide|5|NULL;50003|Narrow|5|NULL;");
    EXPECT_EQ(rowsOf(c, "SELECT tagID, name FROM tags WHERE tagID < 10000 ORDER BY tagID;"),
              "0|Junk;1|Favourite 1;2|Favourite 2;3|Favourite 3;");
    EXPECT_EQ(rowsOf(c, "SELECT version, product, displaysGroups, NKSKind, NKSVersion FROM tagGlobals;"),
              "1|Korvane|1|1|0;");
    const std::int64_t creation = intOf(c, "SELECT creation FROM tagGlobals;");
    // The creation time is in seconds since 1970; a minute's tolerance covers a slow run.
    EXPECT_NEAR(static_cast<double>(creation), static_cast<double>(std::time(nullptr)), 60.0);
}

TEST_F(TagDatabaseBuild, HiddenCategoriesGiveNoGenericTagsAndSwitchGroupDisplayOff) {
    // With the hidden form there is no generic tag to take position 0, so Sub gets 20000 where the
    // usual form gives it 20001.
    writeDefinition("Favourites: 2\nCategoriesHidden:\n'Bass: Sub, Reese'\n");
    writeMap();
    build();
    const auto c = tags();
    EXPECT_EQ(rowsOf(c, "SELECT tagID, name FROM tags WHERE tagID >= 10000 ORDER BY tagID;"),
              "20000|Sub;20001|Reese;");
    EXPECT_EQ(intOf(c, "SELECT displaysGroups FROM tagGlobals;"), 0);
}

TEST_F(TagDatabaseBuild, TheMarkCountIsHeldBetweenTwoAndNinetyEight) {
    struct Case {
        const char* count;
        std::int64_t marks;
    };
    // Counts below the range are raised to 2 and those above it lowered to 98, while 5 passes
    // through. Ids run from 0, so the highest is one less than the count.
    for (const Case& k : {Case{"0", 2}, Case{"1", 2}, Case{"5", 5}, Case{"200", 98}}) {
        SCOPED_TRACE(k.count);
        writeDefinition(std::string("Favourites: ") + k.count + "\nFeatures:\n'Arp'\n");
        writeMap();
        // Without this, the file from the previous round could pass as up to date and the new
        // count would never be read.
        fs::remove(tagsDatabase);
        build();
        const auto c = tags();
        EXPECT_EQ(intOf(c, "SELECT COUNT(*) FROM tags WHERE tagGroupID=0;"), k.marks);
        EXPECT_EQ(intOf(c, "SELECT MAX(tagID) FROM tags WHERE tagGroupID=0;"), k.marks - 1);
        EXPECT_EQ(textOf(c, "SELECT alt FROM tags WHERE tagID=1;"), "1");
        // There are no categories here, so Features is group 1 and its first tag gets 1 * 10000 +
        // 0.
        EXPECT_EQ(intOf(c, "SELECT tagID FROM tags WHERE name='Arp';"), 10000);
    }
}

TEST_F(TagDatabaseBuild, AProductNameWithAnApostropheIsStoredAsWritten) {
    // Both paths are changed before anything is written, so that the definition and the build use
    // the new names.
    definition = dir / "Korvane's_Presets.tags";
    tagsDatabase = dir / "Korvane's_Presets.tagsdb";
    writeDefinition(ktest::kTagDefinition);
    writeMap();
    build();
    EXPECT_EQ(textOf(tags(), "SELECT product FROM tagGlobals;"), "Korvane's");
    // A stem with no underscore is taken whole as the product name.
    EXPECT_EQ(AM_Tags::productOfDefinitionStem("Short"), "Short");
}

TEST_F(TagDatabaseBuild, ConsistencyErrorsStopTheReadAndKeepThePreviousTagsFile) {
    struct Case {
        const char* name;
        const char* definition;
        const char* message;
    };
    const Case cases[] = {
        {"same category twice", "Features:\n'Arp'\nFeatures:\n'Seq'\n",
         "tag list has tag-category with same name: Features"},
        {"sub-category named twice", "Categories:\n'Bass: Sub, Lead: Mono, Bass: Reese'\n",
         "tag list has sub-category with same name Bass of categoryCategories"},
        {"tag twice in one group", "Features:\n'Arp, Arp'\n", "tag already registered: Arp"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        fs::remove(tagsDatabase);
        writeDefinition(ktest::kTagDefinition);
        writeMap();
        build();
        // Makes the good file older than the faulty definition written next; otherwise the build
        // could skip the read and no error would appear.
        shiftTime(tagsDatabase, -20);
        writeDefinition(k.definition);
        // Starts after the good build, so the captured text belongs to the faulty read.
        ktest::LogCapture log;
        build();
        EXPECT_NE(log.joined().find(k.message), std::string::npos) << log.joined();
        // The previous, complete vocabulary is still there.
        EXPECT_EQ(intOf(tags(), "SELECT COUNT(*) FROM tags WHERE name='Poly Lead';"), 1);
        EXPECT_FALSE(fs::exists(tagsDatabase.string() + ".building"));
    }
}

TEST_F(TagDatabaseBuild, AFaultyFirstDefinitionLeavesMarksOnlyOlderThanTheDefinitionSoTheNextOpenRetries) {
    writeDefinition("Features:\n'Arp, Arp'\n");
    writeMap();
    ktest::LogCapture log;
    build();
    EXPECT_NE(log.joined().find("tag already registered: Arp"), std::string::npos);
    EXPECT_EQ(intOf(tags(), "SELECT COUNT(*) FROM tags;"), 2);
    // The age is what triggers the retry: a marks-only file newer than its definition would count
    // as up to date and stay that way.
    EXPECT_LT(fs::last_write_time(tagsDatabase), fs::last_write_time(definition));

    writeDefinition("Features:\n'Arp, Seq'\n");
    build();
    EXPECT_EQ(intOf(tags(), "SELECT COUNT(*) FROM tags WHERE name='Seq';"), 1);
}

TEST_F(TagDatabaseBuild, SubCategoryOfAnotherCategoryStopsTheRead) {
    // A sub-category reported for a category other than the current one.
    writeMap();
    const auto c = AM_Sqlite::open((dir / "direct.tagsdb").string());
    // The tables have to exist before the delegate is used on this connection.
    AM_Tags::createTagDatabase(c, "Korvane_Presets");
    AM_Tags::DatabaseCreationDelegate d(c);
    d.onKey("Categories");
    // Features is now the current category. Categories is still known but no longer current, which
    // is the state the refusals below depend on.
    d.onKey("Features");
    EXPECT_THROW(d.onSubCategory("Categories", "Bass", ""), AM_Tags::DefinitionError);
    try {
        // Moods is neither known nor current; the message shows that the unknown name is what gets
        // reported.
        d.onSubCategory("Moods", "Calm", "");
        FAIL();
    } catch (const AM_Tags::DefinitionError& e) {
        EXPECT_STREQ(e.what(), "tag list has not tag-category with name Moods requested by Calm");
    }
    try {
        d.onSubCategory("Categories", "Bass", "");
        FAIL();
    } catch (const AM_Tags::DefinitionError& e) {
        EXPECT_STREQ(e.what(), "tag list category set to different category");
    }
}

TEST_F(TagDatabaseBuild, AGroupsTenThousandAndFirstTagStopsTheRead) {
    std::string list;
    // Makes t0 to t10000. Features is group 1, so t9999 would get 19999 and t10000 would get
    // 20000, the first id of Character.
    for (int i = 0; i < 10001; ++i)
        list += (i ? ",t" : "'t") + std::to_string(i);
    writeDefinition("Features:\n" + list + "'\nCharacter:\n'Bright'\n");
    writeMap();
    ktest::LogCapture log;
    build();
    EXPECT_NE(log.joined().find("tag list group Features has more than 10000 tags"), std::string::npos);
    // Marks only: no tag took an id of the next group.
    EXPECT_EQ(intOf(tags(), "SELECT COUNT(*) FROM tags WHERE tagID >= 10000;"), 0);
}

} // namespace
