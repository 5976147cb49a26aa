// The NKS mapping file read into a fresh tags database, against a small stand-in taxonomy.
#include "presetdb/AM_NksMapFile.h"

#include "TagTestSupport.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_TagSteps.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using ktest::intOf;

// Instrument types: Bass/Sub Bass, Lead/Mono Lead; effect types: Filter/Low Pass. Modes: "Arp",
// "Bright" (both kinds), "Dry" (effects only).
AM_Tags::NksNameCheck taxonomy() {
    AM_Tags::NksNameCheck names;
    // Kind 1 stands for an effect and 0 for an instrument. An empty subtype is accepted because a
    // Category line may leave it out. The last argument is ignored, so the version does not change
    // any answer.
    names.isKnownTypeAndSubtype = [](std::string_view type, std::string_view subtype, int kind, int) {
        if (kind == 1) return type == "Filter" && (subtype == "Low Pass" || subtype.empty());
        return (type == "Bass" && (subtype == "Sub Bass" || subtype.empty())) ||
               (type == "Lead" && (subtype == "Mono Lead" || subtype.empty()));
    };
    names.isKnownType = [](std::string_view name, int kind, int) {
        return name == "Arp" || name == "Bright" || (kind == 1 && name == "Dry");
    };
    return names;
}

// Each test gets a tag database of its own on disk. The log capture lives as long as the fixture,
// so it holds the messages of every parse in that test.
struct NksMapFile : ::testing::Test {
    ktest::TempDir dir;
    AM_Sqlite::Connection c = AM_Sqlite::open((dir / "Korvane_Presets.tagsdb").string());
    ktest::LogCapture log;

    void SetUp() override { AM_Tags::createTagDatabase(c, "Korvane_Presets"); }
    // Returns the number of errors the parser counted, which the tests compare with the number in
    // the closing log line.
    int parse(const std::string& text) {
        return AM_Tags::parseNksMapText(text, "Korvane.nksmap", c, taxonomy());
    }
    bool logged(const std::string& line) const { return log.joined().find(line) != std::string::npos; }
    // Flattens a result into one string, with a bar between columns and a semicolon after each
    // row, so that content and row order are checked in one comparison. An empty last column shows
    // as a bar right before the semicolon.
    std::string rows(const std::string& sql) {
        AM_Sqlite::Statement s(c, sql.c_str());
        std::string out;
        const int columns = sqlite3_column_count(s.handle());
        while (s.step() == SQLITE_ROW) {
            for (int i = 0; i < columns; ++i)
                out += (i ? "|" : "") + s.columnText(i);
            out += ";";
        }
        return out;
    }
};

TEST_F(NksMapFile, HeaderLinesSetKindAndVersionAndMapLinesWriteRows) {
    // The second Category line has three arguments and leaves the subtype empty. The last line has
    // no line break and must still be read.
    const int errors = parse("Synth\nNKSVersion=1.0\n"
                             "// a comment\n"
                             "  // an indented comment\n"
                             "Category, 'Bass', 'Sub', 'Bass', 'Sub Bass'\n"
                             "Category, 'Lead', 'Mono Lead', 'Lead'\n"
                             "MonoCategory, 'Lead', 'Mono Lead', 'Lead', 'Mono Lead'\n"
                             "PolyCategory, 'Lead', 'Poly Lead', 'Lead', 'Mono Lead'\n"
                             "Feature, 'Arp', 'Arp'\n"
                             "Character, 'Bright', 'Bright'\n"
                             "CategoryMode, 'Bass', 'Sub', 'Arp'\n"
                             "Type, 'Bass', 'Sub Bass'\n"
                             "Mode, 'Bright'");
    EXPECT_EQ(errors, 0) << log.joined();
    EXPECT_TRUE(logged("NKSMapping: Synth"));
    EXPECT_TRUE(logged("NKSMapping: NKS Version 1.0"));
    EXPECT_TRUE(logged("nksmap file 'Korvane.nksmap' parsed with 0 errors."));
    // The first 0 stands for Synth and the second for version 1.0; FX and version 1.5 are stored
    // as 1.
    EXPECT_EQ(rows("SELECT NKSKind, NKSVersion FROM tagGlobals;"), "0|0;");
    // The first column tells the keywords apart: 0 for Category, 1 for MonoCategory, 2 for
    // PolyCategory. All three share this table.
    EXPECT_EQ(rows("SELECT maptype, category, subcategory, type, subtype FROM NKSTypes;"),
              "0|Bass|Sub|Bass|Sub Bass;0|Lead|Mono Lead|Lead|;1|Lead|Mono Lead|Lead|Mono Lead;"
              "2|Lead|Poly Lead|Lead|Mono Lead;");
    EXPECT_EQ(rows("SELECT * FROM NKSFeatureApplicationModes;"), "Arp|Arp;");
    EXPECT_EQ(rows("SELECT * FROM NKSCharacterModes;"), "Bright|Bright;");
    EXPECT_EQ(rows("SELECT * FROM NKSCategoryModes;"), "Bass|Sub|Arp;");
    EXPECT_EQ(rows("SELECT * FROM NKSPreDefinedTypes;"), "Bass|Sub Bass;");
    EXPECT_EQ(rows("SELECT * FROM NKSPreDefinedModes;"), "Bright;");
}

TEST_F(NksMapFile, LineErrorsAreCountedWithTheirLineNumbers) {
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"five arguments", "Synth\nNKSVersion=1.5\nCategory, 'a', 'b', 'Bass', 'Sub Bass', 'x'",
         "ERROR(line 3): keyword Category expects 4 arguments."},
        {"Mode without argument", "Synth\nNKSVersion=1.5\nMode",
         "ERROR(line 3): keyword Mode expects 1 arguments."},
        {"Feature in an effect", "FX\nNKSVersion=1.5\nFeature, 'Arp', 'Arp'",
         "ERROR(line 3): used keyword Feature in an effect! use 'Application' instead."},
        {"Application in an instrument", "Synth\nNKSVersion=1.5\nApplication, 'Arp', 'Arp'",
         "ERROR(line 3): used keyword Application in an effect! use 'Feature' instead."},
        {"lower-case keyword", "Synth\nNKSVersion=1.5\ncategory, 'a', 'b', 'Bass'",
         "ERROR(line 3): keyword category not recognized."},
        {"wrong type", "Synth\nNKSVersion=1.5\nCategory, 'Bass', 'Sub', 'Filter', 'Low Pass'",
         "ERROR(3): 'Filter':'Low Pass' is not a correct NKS type! (mapped from 'Bass':'Sub')"},
        {"wrong feature mode", "Synth\nNKSVersion=1.5\nFeature, 'Arp', 'Dry'",
         "ERROR(line 3): 'Dry' is not a correct NKS mode! (mapped from feature:'Arp')"},
        {"wrong character mode", "Synth\nNKSVersion=1.5\nCharacter, 'Bright', 'Dull'",
         "ERROR(line 3): 'Dull' is not a correct NKS mode! (mapped from character:'Bright')"},
        {"wrong category mode", "Synth\nNKSVersion=1.5\nCategoryMode, 'Bass', 'Sub', 'Dull'",
         "ERROR(line 3): 'Dull' is not a correct NKS mode! (mapped from 'Bass':'Sub')"},
        {"wrong predefined type", "Synth\nNKSVersion=1.5\nType, 'Pad', 'Warm'",
         "ERROR(line 3):  'Pad':'Warm' is not a correct predefined NKS type!"},
        {"wrong predefined mode", "Synth\nNKSVersion=1.5\nMode, 'Dull'",
         "ERROR(line 3): ''Dull'' is not a correct predefinded NKS mode!"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A capture per case, so that a message left by an earlier case cannot satisfy the search.
        ktest::LogCapture caseLog;
        EXPECT_EQ(parse(k.text), 1);
        EXPECT_NE(caseLog.joined().find(k.message), std::string::npos) << caseLog.joined();
        EXPECT_NE(caseLog.joined().find("parsed with 1 errors."), std::string::npos);
    }
    // All cases wrote to the same database, so a sum of zero shows that no rejected line left a
    // row in any of these tables.
    EXPECT_EQ(intOf(c, "SELECT COUNT(*) FROM NKSTypes;") +
                  intOf(c, "SELECT COUNT(*) FROM NKSFeatureApplicationModes;") +
                  intOf(c, "SELECT COUNT(*) FROM NKSCharacterModes;") +
                  intOf(c, "SELECT COUNT(*) FROM NKSCategoryModes;") +
                  intOf(c, "SELECT COUNT(*) FROM NKSPreDefinedTypes;") +
                  intOf(c, "SELECT COUNT(*) FROM NKSPreDefinedModes;"),
              0);
}

TEST_F(NksMapFile, CrLfFilesNumberTheirLinesByTwos) {
    // The carriage return and the line feed each end a line, so the fourth line of the text gets
    // number 2 * 4 - 1 = 7. The empty lines in between are no errors.
    EXPECT_EQ(parse("FX\r\nNKSVersion=1.5\r\n// note\r\nMode, 'Nope'\r\n"), 1);
    EXPECT_TRUE(logged("ERROR(line 7): ''Nope'' is not a correct predefinded NKS mode!")) << log.joined();
    EXPECT_EQ(rows("SELECT NKSKind, NKSVersion FROM tagGlobals;"), "1|1;");
}

TEST_F(NksMapFile, AMapWithoutHeaderLinesLogsBothOnceAndStillWritesRowsAsVersionOneFive) {
    // Three errors: the two missing headers, reported at the first map line, and the Application
    // line itself. The other two lines are accepted.
    EXPECT_EQ(parse("Application, 'Arp', 'Dry'\nMode, 'Dry'\nCharacter, 'Bright', 'Bright'\n"), 3);
    EXPECT_TRUE(logged("ERROR: NKSMap needs 'Synth' or 'FX' before map keywords."));
    EXPECT_TRUE(logged("ERROR: NKSMap needs 'NKSVersion=1.0' or 'NKSVersion=1.5' before map keywords."));
    EXPECT_TRUE(logged("ERROR(line 1): used keyword Application in an effect!"));
    // Looks for a second header message after the Application error. The check before it has
    // already shown that this word is in the log; otherwise the search would start at the end and
    // always pass.
    EXPECT_EQ(log.joined().find("before map keywords.", log.joined().find("Application")), std::string::npos);
    EXPECT_EQ(rows("SELECT * FROM NKSPreDefinedModes;"), "Dry;");
    EXPECT_EQ(rows("SELECT * FROM NKSCharacterModes;"), "Bright|Bright;");
    EXPECT_EQ(rows("SELECT NKSVersion FROM tagGlobals;"), "1;");
}

TEST_F(NksMapFile, ArgumentsAreBoundSoQuotesAndSqlStayText) {
    // A quote inside an argument does not end it, so both names reach the table whole. The type
    // has no subtype, which the taxonomy accepts.
    EXPECT_EQ(parse("Synth\nNKSVersion=1.5\nCategory, 'Rock'n'Roll', 'x'); DROP TABLE tags;--', 'Bass'\n"),
              0);
    EXPECT_EQ(rows("SELECT category, subcategory FROM NKSTypes;"), "Rock'n'Roll|x'); DROP TABLE tags;--;");
    EXPECT_TRUE(AM_Sqlite::tableExists(c, "tags"));
}

TEST_F(NksMapFile, TheBuildReadsTheMapBesideTheDefinition) {
    ktest::TagFiles files;
    files.writeDefinition(ktest::kTagDefinition);
    files.writeMap("Synth\nNKSVersion=1.5\nFeature, 'Arp', 'Arp'\n");
    // The small taxonomy is passed in through the build steps, so the mapping is checked against
    // the same names as in the tests above.
    AM_Presets::Database db(files.dir / "Presets.presetsdb",
                            std::make_shared<AM_Presets::TagDatabaseSteps>(taxonomy()));
    ASSERT_TRUE(db.open(files.definition, files.nksMap, false, false, false));
    // Only the tag build matters here, so scanning is stopped before the model is read.
    db.impl().abortScan();
    const auto& model = db.impl().tagModel();
    // Kind 0 and version 1 come from the Synth and 1.5 lines, which shows that the header values
    // reach the model in memory as well as the table.
    EXPECT_EQ(model.NKSKind, 0);
    EXPECT_EQ(model.NKSVersion, 1);
    EXPECT_EQ(AM_Tags::findGroup(model, "Features", AM_Tags::compareBytes)->label, "Features");
    // Read through files.tags() and not through the open database object, so the mapping row must
    // really be stored.
    EXPECT_EQ(intOf(files.tags(), "SELECT COUNT(*) FROM NKSFeatureApplicationModes;"), 1);
}

} // namespace
