// Two processes on one database file: the one that holds the lock scans, the other follows it;
// and a fresh process's preset manager installs the SQLite log before any database opens.
#include "PresetDbTestSupport.h"
#include "TagTestSupport.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "support/TempDir.h"

#include <array>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using AM_Presets::Database;
using ktest::intOf;

// Starts the second-process program with the arguments (each quoted); read it with finishProcess.
FILE* startProcess(const std::vector<std::string>& args) {
    // The shell splits the command, so the program path and each argument go in single quotes and
    // a path with spaces stays one argument. No argument may hold a single quote itself.
    std::string command = "'";
    command += KORVANE_PRESETDB_OPEN;
    command += '\'';
    for (const auto& arg : args) {
        command += " '";
        command += arg;
        command += '\'';
    }
    // Stderr is dropped so that the tests can compare stdout exactly.
    command += " 2>/dev/null";
    return ::popen(command.c_str(), "r");
}

// What the program printed, with its exit status when it failed.
std::string finishProcess(FILE* pipe) {
    if (!pipe) return "popen failed";
    std::string out;
    std::array<char, 256> buffer{};
    // Reading runs to end of file before pclose, so the program can write all it has. A line
    // longer than 255 characters arrives in pieces and is joined again.
    while (std::fgets(buffer.data(), buffer.size(), pipe))
        out += buffer.data();
    // pclose waits for the program and gives the raw wait status, so a program that exits with 1
    // usually shows here as 256.
    const int status = ::pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        out += " (exit status " + std::to_string(status) + ")";
    return out;
}

// The program's first line, read before it goes on.
std::string firstLine(FILE* pipe) {
    // Blocks until the program has written a line, which keeps its newline. The pipe stays open,
    // and a later finishProcess returns just what follows this line.
    std::array<char, 256> buffer{};
    if (!pipe || !std::fgets(buffer.data(), buffer.size(), pipe)) return "no line";
    return buffer.data();
}

std::string runSecondProcess(const fs::path& db, const fs::path& tags) {
    return finishProcess(startProcess({db.string(), tags.string()}));
}

TEST(AM_PresetDatabaseProcesses, ASecondProcessFollowsTheHolderAndWritesOnlyTheOpenCount) {
    ktest::TempDir dir;
    const fs::path dbPath = dir / "Presets.presetsdb";
    const fs::path tags = dir / "Korvane_Presets.tags";
    ktest::makeTagsDatabase(dir / "Korvane_Presets.tagsdb", 5);
    auto steps = std::make_shared<ktest::ScriptedSteps>();
    Database holder(dbPath, steps);
    ASSERT_TRUE(holder.open(tags, "", false, false, false));
    // open starts a scan on the new file. It is stopped here so that nothing but the second
    // process changes the rows compared below.
    holder.impl().abortScan();
    const auto& c = holder.impl().connection();
    // One child below the root gives two dirCache rows; the second process must leave both.
    Database::DirectoryCache tree;
    tree.children.emplace_back("/p", "p");
    holder.impl().saveDirectoryCache(tree, c, false);

    struct Case {
        int flag;
        int state;
    };
    // Flags 0 and 2 put the follower in state 4, flags 1 and 3 in state 5. In none of the cases
    // does it start a scan or become the holder.
    for (const Case k : {Case{0, 4}, Case{2, 4}, Case{1, 5}, Case{3, 5}}) {
        SCOPED_TRACE(k.flag);
        // Known values make each write visible: lastUp must rise above 0, while dbcc must stay 17
        // and scan must keep the case's flag.
        ktest::execSql(c, "UPDATE main.globals SET scan=" + std::to_string(k.flag) + ", dbcc=17, lastUp=0;");
        const std::int64_t count = intOf(c, "SELECT count FROM main.globals;");
        const std::string out = runSecondProcess(dbPath, tags);
        EXPECT_EQ(out, "holder=0 state=" + std::to_string(k.state) + " thread=0 scans=0\n");
        EXPECT_EQ(intOf(c, "SELECT count FROM main.globals;"), count + 1);
        EXPECT_GT(intOf(c, "SELECT lastUp FROM main.globals;"), 0);
        EXPECT_EQ(intOf(c, "SELECT dbcc FROM main.globals;"), 17);
        EXPECT_EQ(intOf(c, "SELECT scan FROM main.globals;"), k.flag);
        EXPECT_EQ(intOf(c, "SELECT count(*) FROM main.dirCache;"), 2);
        // The follower's exit must not delete the lock file, because the holder still has the
        // lock.
        EXPECT_TRUE(fs::exists(dbPath.string() + ".lock"));
    }
}

TEST(AM_PresetDatabaseProcesses, TheNextProcessTakesTheLockOnceTheHolderIsGone) {
    ktest::TempDir dir;
    const fs::path dbPath = dir / "Presets.presetsdb";
    const fs::path tags = dir / "Korvane_Presets.tags";
    {
        Database first(dbPath);
        ASSERT_TRUE(first.open(tags, "", false, false, false));
    }
    // The first process's scan never finished (flag 1): the new holder recovers with a scan.
    EXPECT_EQ(runSecondProcess(dbPath, tags), "holder=1 state=2 thread=1 scans=1\n");
}

TEST(AM_PresetDatabaseProcesses, TwoProcessesOpeningOneNewFileAtOnceScanItOnce) {
    ktest::TagFiles files;
    files.writeDefinition(ktest::kTagDefinition);
    files.writeMap();
    const fs::path library = files.dir / "Library";
    // The 2000 files spread over 20 folders, 100 each: Bank 0 gets Preset 0, 20, 40 and so on.
    // Each names the one feature Arp, so each should end with one tagMap row.
    constexpr int kPresets = 2000;
    for (int i = 0; i < kPresets; ++i)
        ktest::writeFile(library / ("Bank " + std::to_string(i % 20)) /
                             ("Preset " + std::to_string(i) + ".vkp"),
                         "/*@Meta\n\nAuthor:\n'Author " + std::to_string(i % 7) +
                             "'\n\nFeatures:\n'Arp'\n\n*/\n#AM=Korvane\n");
    const fs::path dbPath = files.dir / "Korvane_Presets.presetsdb";
    const fs::path go = files.dir / "go";
    const std::vector<std::string> args{
        "--scan",         dbPath.string(), files.definition.string(), files.nksMap.string(),
        library.string(), go.string()};
    // Both programs get the path of a file that does not exist yet. It is written once both have
    // been started, so that neither gets far ahead.
    FILE* first = startProcess(args);
    FILE* second = startProcess(args);
    ktest::writeFile(go, "");
    const std::string outputs[2] = {finishProcess(first), finishProcess(second)};

    int holders = 0;
    std::int64_t raised = 0;
    for (const std::string& out : outputs) {
        int holder = -1;
        int state = -1;
        long long own = -1;
        ASSERT_EQ(std::sscanf(out.c_str(), "holder=%d state=%d raised=%lld", &holder, &state, &own), 3)
            << out;
        // Exactly one program may report holder=1. A sum of 2 would mean that both took the lock,
        // 0 that neither did.
        holders += holder;
        // Each reaches the ready state through its own timer tick.
        EXPECT_EQ(state, 6) << out;
        // Each program reports how often it raised dbcc; the sum is checked against the file
        // below. With 5 and 3, dbcc must be 8.
        raised += own;
    }
    EXPECT_EQ(holders, 1) << outputs[0] << outputs[1];

    const auto c = AM_Sqlite::open(dbPath.string());
    EXPECT_EQ(intOf(c, "SELECT count(*) FROM main.globals;"), 1);
    EXPECT_EQ(intOf(c, "SELECT scan FROM main.globals;"), 0);
    EXPECT_EQ(intOf(c, "SELECT count(*) FROM main.presets;"), kPresets);
    EXPECT_EQ(intOf(c, "SELECT count(DISTINCT path || '/' || name) FROM main.presets;"), kPresets);
    EXPECT_EQ(intOf(c, "SELECT count(*) FROM main.tagMap;"), kPresets);
    // No raise of the follower was lost to the holder's transaction, none counted twice.
    EXPECT_EQ(intOf(c, "SELECT dbcc FROM main.globals;"), raised);
}

TEST(AM_PresetDatabaseProcesses, TwoProcessesSavingNewPresetsAtOnceKeepEveryRow) {
    ktest::TempDir dir;
    const fs::path dbPath = dir / "Presets.presetsdb";
    const fs::path tags = dir / "Korvane_Presets.tags";
    ktest::makeTagsDatabase(dir / "Korvane_Presets.tagsdb", 5);
    {
        // The creator sets up the tables and leaves before the two savers start, so neither of
        // them has to build the file.
        Database creator(dbPath, std::make_shared<ktest::ScriptedSteps>());
        ASSERT_TRUE(creator.open(tags, "", false, false, false));
        creator.impl().abortScan();
    }
    // The expected text below spells out this 1000, so the two change together.
    constexpr int kEach = 1000;
    const fs::path go = dir / "go";
    const std::vector<std::string> args{"--insert", dbPath.string(), tags.string(), std::to_string(kEach),
                                        go.string()};
    FILE* first = startProcess(args);
    FILE* second = startProcess(args);
    // Both have opened before either saves: an open that meets a stream of another process's
    // saves may wait past the busy timeout, which is not what this test is about.
    EXPECT_EQ(firstLine(first), "ready\n");
    EXPECT_EQ(firstLine(second), "ready\n");
    ktest::writeFile(go, "");
    const std::string outputs[2] = {finishProcess(first), finishProcess(second)};
    for (const std::string& out : outputs)
        EXPECT_EQ(out, "inserted=1000 failed=0\n");

    const auto c = AM_Sqlite::open(dbPath.string());
    EXPECT_EQ(intOf(c, "SELECT count(*) FROM main.presets;"), 2 * kEach);
    EXPECT_EQ(intOf(c, "SELECT count(DISTINCT name) FROM main.presets;"), 2 * kEach);
    // With 2000 rows and a highest presetID of 2000, numbering from 1 has no gaps: an ID skipped
    // or a row lost would break one of these checks.
    EXPECT_EQ(intOf(c, "SELECT MAX(presetID) FROM main.presets;"), 2 * kEach);
}

TEST(AM_PresetDatabaseProcesses, TheManagerInstallsTheSqliteLogBeforeAnyDatabaseOpens) {
    ktest::TempDir dir;
    const std::string out =
        finishProcess(startProcess({"--manager", (dir / "Korvane_Presets.presetsdb").string()}));
    EXPECT_EQ(out.rfind("sqlite log installed.\n", 0), 0u) << out;
    // Code 17 is SQLITE_SCHEMA, so an ordinary SQLite message gets through to the log, while the
    // automatic index notice is kept out.
    EXPECT_NE(out.find("sqlite log: (17) schema changed\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("automatic index"), std::string::npos) << out;
}

// The shipped bank on a fresh database, as a first start finds it, then started once more: each
// start logs no SQLite error nor a stale tag stamp, and lists every preset with its tags.
TEST(AM_PresetDatabaseProcesses, AFirstStartLogsNoErrorAndListsTheWholeBank) {
    ktest::TempDir dir;
    const fs::path data = KORVANE_DATA_FOLDER;
    const fs::path library = dir / "Presets" / "Korvane";
    fs::create_directories(library.parent_path());
    fs::copy(data / "Presets" / "Korvane", library, fs::copy_options::recursive);
    fs::copy_file(data / "Data" / "Korvane_Presets.tags", dir / "Korvane_Presets.tags");
    fs::copy_file(data / "Data" / "Korvane.nksmap", dir / "Korvane.nksmap");
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(library))
        files += entry.path().extension() == ".vkp";
    // Guards against an empty or wrong folder, with which the totals below could agree at zero.
    ASSERT_GE(files, 40);
    const std::string whole = "state=6 presets=" + std::to_string(files) + " untagged=0\n";
    for (const char* start : {"first", "second"}) {
        SCOPED_TRACE(start);
        const std::string out = finishProcess(startProcess(
            {"--first-start", (dir / "Korvane_Presets.presetsdb").string(),
             (dir / "Korvane_Presets.tags").string(), (dir / "Korvane.nksmap").string(), library.string()}));
        EXPECT_EQ(out.rfind(whole, 0), 0u) << out;
        EXPECT_NE(out.find("sqlite log installed."), std::string::npos) << out;
        // The open parenthesis begins the error code of a logged message, as in (17) above, so the
        // install line does not match.
        EXPECT_EQ(out.find("sqlite log: ("), std::string::npos) << out;
        EXPECT_EQ(out.find("out of sync"), std::string::npos) << out;
        EXPECT_NE(out.find("preset scan completed"), std::string::npos) << out;
    }
}

} // namespace
