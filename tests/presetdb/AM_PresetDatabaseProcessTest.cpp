// Two processes on one database file: the one that holds the lock scans, the other follows it.
#include "PresetDbTestSupport.h"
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

// Runs the second-process program and returns what it printed.
std::string runSecondProcess(const fs::path& db, const fs::path& tags) {
    const std::string command = std::string("'") + KORVANE_PRESETDB_OPEN + "' '" + db.string() + "' '" + tags.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return "popen failed";
    std::string out;
    std::array<char, 256> buffer{};
    while (std::fgets(buffer.data(), buffer.size(), pipe)) out += buffer.data();
    const int status = ::pclose(pipe);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += " (exit status " + std::to_string(status) + ")";
    return out;
}

TEST(AM_PresetDatabaseProcesses, ASecondProcessFollowsTheHolderAndWritesOnlyTheOpenCount) {
    ktest::TempDir dir;
    const fs::path dbPath = dir / "Presets.presetsdb";
    const fs::path tags = dir / "Korvane_Presets.tags";
    ktest::makeTagsDatabase(dir / "Korvane_Presets.tagsdb", 5);
    auto steps = std::make_shared<ktest::ScriptedSteps>();
    Database holder(dbPath, steps);
    ASSERT_TRUE(holder.open(tags, "", false, false, false));
    holder.impl().abortScan();
    const auto& c = holder.impl().connection();
    Database::DirectoryCache tree;
    tree.children.emplace_back("/p", "p");
    holder.impl().saveDirectoryCache(tree, c, false);

    struct Case {
        int flag;
        int state;
    };
    for (const Case k : {Case{0, 4}, Case{2, 4}, Case{1, 5}, Case{3, 5}}) {
        SCOPED_TRACE(k.flag);
        ktest::execSql(c, "UPDATE main.globals SET scan=" + std::to_string(k.flag) + ", dbcc=17, lastUp=0;");
        const std::int64_t count = intOf(c, "SELECT count FROM main.globals;");
        const std::string out = runSecondProcess(dbPath, tags);
        EXPECT_EQ(out, "holder=0 state=" + std::to_string(k.state) + " thread=0 scans=0\n");
        EXPECT_EQ(intOf(c, "SELECT count FROM main.globals;"), count + 1);
        EXPECT_GT(intOf(c, "SELECT lastUp FROM main.globals;"), 0);
        EXPECT_EQ(intOf(c, "SELECT dbcc FROM main.globals;"), 17);
        EXPECT_EQ(intOf(c, "SELECT scan FROM main.globals;"), k.flag);
        EXPECT_EQ(intOf(c, "SELECT count(*) FROM main.dirCache;"), 2);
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

} // namespace
