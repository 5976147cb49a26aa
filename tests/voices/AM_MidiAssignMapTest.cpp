/*
 * Checks how the MIDI assignment map is turned into text and back. Fixture rows and pages are
 * written and compared with a golden file, while text that is whole, damaged, overlong or too
 * plentiful is parsed and the resulting rows, pages and counts are compared with expected values.
 * A provider filled before each fixture test resolves the parameter names, and a log capture shows
 * what the reader complained about. Other tests remove rows from a map, or make reading and
 * writing fail and look at what is left.
 */
#include "voices/AM_MidiAssignMap.h"

#include "support/LogCapture.h"
#include "support/MidiAssignFixture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::filesystem::path kAssignGolden =
    std::filesystem::path(KORVANE_FIXTURES_DIR) / "midiassign/full.midiassign.txt";

// Puts a carriage return in front of each newline, so "a\n" becomes "a\r\n". The input must have
// bare newlines, or the result would hold two carriage returns in a row.
std::string assignWithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The counts are asserted before pages and rows are indexed. A failed ASSERT leaves only this
// helper, so the calling test still runs on to its own later checks.
void expectFixtureMap(MidiAssignMap& map) {
    ASSERT_EQ(map.getNumberOfPages(), 2);
    EXPECT_STREQ(map.page(0).name, "Main");
    EXPECT_EQ(map.page(0).id, 1);
    EXPECT_EQ(map.page(0).right, 2);
    EXPECT_STREQ(map.page(1).name, "Filters");
    EXPECT_EQ(map.page(1).left, 1);
    auto rows = ktest::fixtureRows();
    ASSERT_EQ(map.getNumberOfMIDIassigns(), static_cast<int32_t>(rows.size()));
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_TRUE(ktest::sameRow(map.row(static_cast<int32_t>(i)), rows[i])) << "row " << i;
}

} // namespace

class MidiAssignMapTest : public testing::Test {
protected:
    // The names used below resolve through this instrument: OSC1:Tune is parameter 0, FLT1:Cutoff
    // is 2 and ENV1:Att is 4.
    void SetUp() override { ktest::addFixtureInstrument(provider); }
    ktest::FakeParameterProvider provider;
    ktest::TempDir dir;
};

TEST_F(MidiAssignMapTest, WritesTheGoldenFileByteForByteAndReadsItBackEqual) {
    MidiAssignMap map;
    ktest::fillFixtureMap(map);
    auto path = MidiAssignMap::getFilePath(dir.path(), "tavr", "Korvane");
    ASSERT_TRUE(path);
    EXPECT_EQ(path->filename(), "com.tavr.Korvane.midiassign.txt");
    // The count is static and shared by the whole process, so earlier tests may have raised it.
    // Only the difference can be checked.
    int32_t before = MidiAssignMap::getChangeCount();
    ASSERT_TRUE(MidiAssignMap::writeFile(*path, map, &provider));
    EXPECT_EQ(MidiAssignMap::getChangeCount(), before + 1);
    EXPECT_EQ(ktest::readFile(*path), ktest::readFile(kAssignGolden));

    MidiAssignMap readBack;
    ktest::LogCapture log;
    // Reads the golden file and not the one just written, so this half still tests the reader when
    // the byte comparison above has failed.
    ASSERT_TRUE(MidiAssignMap::readFile(kAssignGolden, readBack, &provider));
    expectFixtureMap(readBack);
    EXPECT_FALSE(log.contains("Error: was not able to parse line"));
}

// A carriage return left on a line would end up in the last field or turn a blank line into an
// unparsable one. The row comparison and the log check cover both.
TEST_F(MidiAssignMapTest, CarriageReturnLineEndsReadTheSame) {
    ktest::writeFile(dir / "crlf.txt", assignWithCrLf(ktest::readFile(kAssignGolden)));
    MidiAssignMap map;
    ktest::LogCapture log;
    ASSERT_TRUE(MidiAssignMap::readFile(dir / "crlf.txt", map, &provider));
    expectFixtureMap(map);
    EXPECT_FALSE(log.contains("Error: was not able to parse line"));
}

TEST_F(MidiAssignMapTest, HeaderOnlyFileGivesAnEmptyMapAndMissingFileKeepsTheMap) {
    MidiAssignMap map;
    ktest::fillFixtureMap(map);
    // A comment and blank lines still make a valid file: the read succeeds and replaces the map,
    // so the fixture's rows and pages must be gone afterwards.
    ktest::writeFile(dir / "header.txt", "// Global MidiCC Map\n\n\n");
    ktest::LogCapture log;
    ASSERT_TRUE(MidiAssignMap::readFile(dir / "header.txt", map, &provider));
    EXPECT_EQ(map.getNumberOfMIDIassigns(), 0);
    EXPECT_EQ(map.getNumberOfPages(), 0);
    EXPECT_FALSE(log.contains("Error: was not able to parse line"));

    // Filled again so that a failed read has something to lose. A file of zero bytes is treated
    // like a missing one, which is why the same message is expected twice and the 15 rows stay.
    ktest::fillFixtureMap(map);
    EXPECT_FALSE(MidiAssignMap::readFile(dir / "missing.txt", map, &provider));
    ktest::writeFile(dir / "empty.txt", "");
    EXPECT_FALSE(MidiAssignMap::readFile(dir / "empty.txt", map, &provider));
    EXPECT_EQ(log.count("No midiassign-file"), 2);
    EXPECT_EQ(map.getNumberOfMIDIassigns(), 15);
}

TEST_F(MidiAssignMapTest, NoneRowIsKeptAndWrittenInItsOwnForm) {
    MidiAssignment row;
    ASSERT_TRUE(MidiAssignMap::parseAssignment("1:74=none, normal, 0, Continuous7bit, No", &row, &provider));
    // The fixture numbers follow the order of the line: 1 and 74, parameter -1 for "none", mode 1
    // for "normal", 0, type 2 for "Continuous7bit" and 0 for "No".
    EXPECT_TRUE(ktest::sameRow(row, ktest::fixtureRow(1, 74, -1, 1, 0, 2, 0)));
    EXPECT_EQ(MidiAssignMap::formatAssignment(row, &provider),
              "1:74=none, normal, 0, Continuous7bit, No //no parameter\n");
    char small[12];
    // Works like snprintf: the result is the full length of 56 characters, whatever the buffer
    // holds, while the 12 bytes receive 11 characters and the terminator.
    EXPECT_EQ(MidiAssignMap::formatAssignment(small, sizeof small, row, &provider), 56);
    EXPECT_STREQ(small, "1:74=none, ");
}

TEST_F(MidiAssignMapTest, AssignmentLinesTable) {
    struct Case {
        const char* line;
        bool accepted;
        int32_t parameter;
        int mode;
        int type;
    };
    // Two outcomes must be kept apart. A well-formed module:name pair that the provider does not
    // know drops the line, while a controller above 127 or a target without a usable colon keeps
    // the row with parameter -1. The numbers of refused cases are not looked at.
    const Case cases[] = {
        {"1:7=ENV1:Att, normal, 0, Encoder64, No", true, 4, 1, 1},         // alternative parameter name
        {"1:7=Env1:Attack, normal, 0, Encoder64, No", true, 4, 1, 1},      // alternative module name
        {"1:7=OSC1:Tune  , fine, 0, Continuous7bit, No", true, 0, 3, 2},   // blank ends the short name
        {"1:7=LFO1:Rate, normal, 0, Encoder64, No", false, 0, 0, 0},       // unknown module: dropped
        {"1:7=OSC1:Nope, normal, 0, Encoder64, No", false, 0, 0, 0},       // unknown parameter: dropped
        {"1:200=OSC1:Tune, normal, 0, Encoder64, No", true, -1, 1, 1},     // controller above 127
        {"1:7=OSC1:Tune, bogus, 0, strange, No", true, 0, 0, 0},           // unknown names give 0
        {"1:7=LONGMODULE:Tune, normal, 0, Encoder64, No", true, -1, 1, 1}, // no colon in 8 characters
        {"1:7=OSC1:Tune, pageRight, 3, Continuous7bit, Yes", true, 0, 12, 2},
    };
    for (const Case& c : cases) {
        MidiAssignment row;
        // No case expects mode 99, so a row the parser left alone can be told from one it filled
        // with 0.
        row.mode = 99;
        EXPECT_EQ(MidiAssignMap::parseAssignment(c.line, &row, &provider), c.accepted) << c.line;
        if (!c.accepted) {
            EXPECT_EQ(row.mode, 99) << "a refused line leaves the row as it was: " << c.line;
            continue;
        }
        EXPECT_EQ(row.parameter, c.parameter) << c.line;
        EXPECT_EQ(row.mode, c.mode) << c.line;
        EXPECT_EQ(row.type, c.type) << c.line;
        EXPECT_EQ(row.fromText, 1);
    }
}

// The type after the 300-character mode still reads as 3, so a field that is cut is also skipped
// to its comma. The cut mode matches no name and gives 0, and a run of Y is not "Yes", so the flag
// is 0.
TEST_F(MidiAssignMapTest, OversizedFieldsAreCutNotOverrun) {
    std::string longMode(300, 'm'), longTarget(300, 'T'), longFlag(200, 'Y');
    std::string line = "1:7=" + longTarget + ", " + longMode + ", 0, Continuous14bit, " + longFlag;
    MidiAssignment row;
    ktest::LogCapture log;
    ASSERT_TRUE(MidiAssignMap::parseAssignment(line.c_str(), &row, &provider));
    EXPECT_EQ(row.parameter, -1);
    EXPECT_EQ(row.mode, 0);
    EXPECT_EQ(row.type, 3);
    EXPECT_EQ(row.pageOnly, 0);

    // In a file only the first 127 characters count: the fields survive, a long comment does not.
    std::string text = "1:74=FLT1:Cutoff, normal, 0, Continuous7bit, Yes //" + std::string(400, 'c') + "\n";
    // The fields end with "Yes" at character 48, so the cut at 127 falls inside the run of c and
    // costs nothing but comment text.
    MidiAssignMap map;
    MidiAssignMap::parseText(text.data(), text.size(), map, &provider);
    ASSERT_EQ(map.getNumberOfMIDIassigns(), 1);
    EXPECT_TRUE(ktest::sameRow(map.row(0), ktest::fixtureRow(1, 74, 2, 1, 0, 2, 1)));
}

TEST_F(MidiAssignMapTest, ReaderLogsUnparsableLinesAndOddTargets) {
    ktest::LogCapture log;
    // Five lines, of which only "plain words here" may be reported: comments, even indented ones,
    // and lines of blanks pass silently. The escape \x01 ends before the O because O is no hex
    // digit; a name starting with A to F would be swallowed by it.
    std::string text =
        "// a comment\n   \nplain words here\n\t// indented comment\n1:7=\x01OSC1:Tune, normal, 0, "
        "Encoder64, No\n";
    MidiAssignMap map;
    MidiAssignMap::parseText(text.data(), text.size(), map, &provider);
    EXPECT_EQ(log.count("Error: was not able to parse line: '"), 1);
    EXPECT_TRUE(log.contains("Param starts non-ascii '"));
    ASSERT_EQ(map.getNumberOfMIDIassigns(), 1);
    EXPECT_EQ(map.row(0).parameter, -1);
}

TEST_F(MidiAssignMapTest, PageLinesAreCheckedCutAndLimited) {
    ktest::LogCapture log;
    // The numbers after the name start with left and right and end with down. Page4 has a name
    // that is too long, Page5 has too few numbers, and the 130 lines added below push the total
    // past the page limit.
    std::string text =
        "Page3:Filters, 2, 4, 0, 0\nPage4:" + std::string(30, 'n') + ", 1, 2, 3, 4\nPage5:Short, 1\n";
    for (int i = 0; i < 130; ++i)
        text += "Page9:More, 0, 0, 0, 0\n";
    MidiAssignMap map;
    MidiAssignMap::parseText(text.data(), text.size(), map, &provider);
    ASSERT_EQ(map.getNumberOfPages(), MidiAssignMap::kMaxPages);
    EXPECT_EQ(map.page(0).id, 3);
    EXPECT_EQ(map.page(0).left, 2);
    EXPECT_EQ(map.page(0).right, 4);
    // Of the 30 characters 23 are kept, and the numbers behind the cut name are still read.
    EXPECT_EQ(std::string(map.page(1).name), std::string(23, 'n'));
    EXPECT_EQ(map.page(1).down, 4);
    EXPECT_STREQ(map.page(2).name, "More"); // the short line was skipped
    EXPECT_TRUE(log.contains("results"));
}

TEST_F(MidiAssignMapTest, RowCountStopsAt1023) {
    std::string text;
    // 1030 lines are 7 more than the map takes, and each refused row logs once, hence the 7
    // messages below. The remainder by 128 keeps the controller numbers within 0 to 127.
    for (int i = 0; i < 1030; ++i)
        text += "1:" + std::to_string(i % 128) + "=none, normal, 0, Encoder64, No\n";
    MidiAssignMap map;
    ktest::LogCapture log;
    MidiAssignMap::parseText(text.data(), text.size(), map, &provider);
    EXPECT_EQ(map.getNumberOfMIDIassigns(), 1023);
    EXPECT_EQ(log.count("error: MidiAssignMap::setNumberOfMIDIassigns"), 7);
    EXPECT_FALSE(map.appendAssignment(ktest::fixtureRow(1, 1, -1, 1, 0, 0, 0)));
    map.lock();
    // A negative count is refused as well, and the old one stays.
    map.setNumberOfMIDIassigns(-1);
    EXPECT_EQ(map.getNumberOfMIDIassigns(), 1023);
    map.unlock();
}

TEST_F(MidiAssignMapTest, RemoveParameterKeepsTheOrderOfTheRest) {
    MidiAssignMap map;
    // Three matching rows in a row, then one more after a row that stays: a removal loop that
    // steps past the row moved into a freed place would leave some of them behind.
    for (int ctl : {1, 2, 3})
        map.appendAssignment(ktest::fixtureRow(1, ctl, 2, 1, 0, 2, 0));
    map.appendAssignment(ktest::fixtureRow(1, 4, 0, 1, 0, 2, 0));
    map.appendAssignment(ktest::fixtureRow(1, 5, 2, 1, 0, 2, 0));
    map.appendAssignment(ktest::fixtureRow(1, 6, 3, 1, 0, 2, 0));
    map.removeParameter(2);
    ASSERT_EQ(map.getNumberOfMIDIassigns(), 2);
    EXPECT_EQ(map.row(0).controller, 4);
    EXPECT_EQ(map.row(1).controller, 6);
    EXPECT_EQ(map.row(2).controller, 0); // the freed rows are cleared

    // The pointer must point into the map itself. Row 5 can be addressed although only 2 rows
    // count, and removing it must not lower the count.
    map.removeAssignment(&map.row(5)); // beyond the count: nothing
    EXPECT_EQ(map.getNumberOfMIDIassigns(), 2);
    map.removeAssignment(&map.row(0));
    ASSERT_EQ(map.getNumberOfMIDIassigns(), 1);
    EXPECT_EQ(map.row(0).controller, 6);
}

TEST_F(MidiAssignMapTest, FailedWriteKeepsTheOldFileAndTheChangeCount) {
    MidiAssignMap map;
    ktest::fillFixtureMap(map);
    int32_t before = MidiAssignMap::getChangeCount();
    ktest::LogCapture log;
    // The writer does not create missing folders, so opening fails here before there is anything
    // to rename.
    EXPECT_FALSE(MidiAssignMap::writeFile(dir / "no-such-folder" / "map.txt", map, &provider));
    EXPECT_TRUE(log.contains("Can't open midiAssignFile for writing"));

    // The target cannot be replaced (it is a folder holding a file): the rename fails.
    std::filesystem::path target = dir / "map.txt";
    ktest::writeFile(target / "keep", "old");
    EXPECT_FALSE(MidiAssignMap::writeFile(target, map, &provider));
    EXPECT_EQ(ktest::readFile(target / "keep"), "old");
    // The count rises only with a completed write, so neither failure may move it.
    EXPECT_EQ(MidiAssignMap::getChangeCount(), before);
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "map.txt") << "no temporary file is left behind";
}

TEST(MidiAssignMap, FilePathNeedsTheSupportFolder) {
    // Without a support folder there is no path at all, rather than a relative one.
    EXPECT_FALSE(MidiAssignMap::getFilePath(std::nullopt, "tavr", "Korvane"));
}

// A fresh install has learned nothing yet: no file is the normal state, not an error; an empty
// file reads as nothing too.
TEST_F(MidiAssignMapTest, AMissingFileIsNoError) {
    // Only the path is put together here; no file is created, so the read below finds none.
    const auto path = MidiAssignMap::getFilePath(dir.path(), "tavr", "Korvane");
    ASSERT_TRUE(path);
    MidiAssignMap map;
    ktest::LogCapture log;
    EXPECT_FALSE(MidiAssignMap::readFile(*path, map, &provider));
    EXPECT_TRUE(log.contains("No midiassign-file"));
    EXPECT_FALSE(log.contains("ERROR")) << log.joined();
    EXPECT_EQ(map.getNumberOfMIDIassigns(), 0);
}
