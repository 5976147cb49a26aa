// Shared pieces of the preset database tests: a recording delegate, steps whose scan body the test
// gives, a tags database made with the schema's own statements, and small SQL helpers.
#pragma once

#include "foundation/AM_TimerClient.h"
#include "presetdb/AM_DatabaseSteps.h"
#include "presetdb/AM_DatabaseUpdatesDelegate.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_Sqlite.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ktest {

struct RecordingDelegate : AM_Presets::DatabaseUpdatesDelegate {
    std::vector<int> states;
    int presetLists = 0;
    int folderContents = 0;
    int searches = 0;
    std::function<void(int)> onState;

    void scanStateChanged(AM_Presets::Database*, int state, int) override {
        states.push_back(state);
        // Runs after the state is stored, so the callback already finds it at the end of states.
        if (onState) onState(state);
    }
    void presetListChanged(AM_Presets::Database*) override { ++presetLists; }
    void folderContentChanged(AM_Presets::Database*) override { ++folderContents; }
    void foldersChanged(AM_Presets::Database*, bool) override {}
    void tagsChanged(AM_Presets::Database*) override {}
    void metaChanged(AM_Presets::Database*, int) override {}
    void searchesChanged(AM_Presets::Database*) override { ++searches; }
    void searchItemChanged(AM_Presets::Database*) override {}
    void databaseClosing(AM_Presets::Database*) override {}
    void installFinished(AM_Presets::Database*) override {}
};

// Records which steps ran; the scan body is the test's.
struct ScriptedSteps : AM_Presets::DatabaseSteps {
    std::function<void(AM_Presets::Database::Impl&, const AM_Presets::ScanRequest&)> scanBody;
    // Atomic because the scan thread writes these while the test's thread may read them.
    // lastTableCheck stays -1 until a scan has begun.
    std::atomic<int> scans{0};
    std::atomic<int> lastTableCheck{-1};
    int favouriteDumps = 0;
    int tagBuilds = 0;
    int reloads = 0;
    std::vector<bool> searchListLoads; // the holder flag of each call

    void updateTagDatabase(const std::filesystem::path&, const std::filesystem::path&,
                           const std::filesystem::path&) override {
        // Only counts: no tags file appears, so a test that needs one makes it beforehand.
        ++tagBuilds;
    }
    void dumpFavourites(AM_Presets::Database::Impl&, bool) override { ++favouriteDumps; }
    void loadSearchLists(AM_Presets::Database::Impl&, bool holder) override {
        searchListLoads.push_back(holder);
    }
    void reloadSearchLists(AM_Presets::Database::Impl&) override { ++reloads; }
    void runScan(AM_Presets::Database::Impl& db, const AM_Presets::ScanRequest& request) override {
        // Stored before scans goes up, so a test that sees the new count also reads this scan's
        // value. The count rises before the body runs and therefore means started, not finished.
        lastTableCheck = request.tableCheck;
        ++scans;
        if (scanBody) scanBody(db, request);
    }
};

// Holds plain pointers and owns nothing, so a client must be removed before it is destroyed.
struct RecordingIdleList : AM_IdleTaskList {
    std::vector<AM_TimerClient*> tasks;
    void addIdleTask(AM_TimerClient* task) override {
        // Adding a client twice keeps one entry, so a single removal is enough to clear it.
        if (std::find(tasks.begin(), tasks.end(), task) == tasks.end()) tasks.push_back(task);
    }
    void removeIdleTask(AM_TimerClient* task) override { std::erase(tasks, task); }
};

inline void execSql(const AM_Sqlite::Connection& c, const std::string& sql) {
    AM_Sqlite::exec(c, sql.c_str());
}
inline std::int64_t intOf(const AM_Sqlite::Connection& c, const std::string& sql) {
    return AM_Sqlite::queryInt(c, sql.c_str());
}
inline std::string textOf(const AM_Sqlite::Connection& c, const std::string& sql) {
    AM_Sqlite::Statement s(c, sql.c_str());
    // 100 is SQLITE_ROW. No row and an empty text both come back as "", so a test can't tell them
    // apart by this.
    return s.step() == 100 ? s.columnText(0) : std::string();
}

// A tags database as the tag build makes it: the tag tables and the tagGlobals row with the stamp.
inline void makeTagsDatabase(const std::filesystem::path& file, std::int64_t creation) {
    // The tables are dropped first, so calling this again on the same file replaces the stamp
    // instead of adding a second tagGlobals row. The tags and tagGroups tables stay empty.
    const auto c = AM_Sqlite::open(file.string());
    execSql(
        c,
        "DROP TABLE IF EXISTS tagGlobals;DROP TABLE IF EXISTS tags;DROP TABLE IF EXISTS tagGroups;"
        "CREATE TABLE tagGroups(tagGroupID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,mode INTEGER NOT "
        "NULL,parentID INTEGER,alt TEXT);"
        "CREATE TABLE tags(tagID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,tagGroupID INTEGER NOT "
        "NULL,alt TEXT);"
        "CREATE TABLE tagGlobals(version INT NOT NULL,product TEXT NOT NULL,creation INT NOT "
        "NULL,displaysGroups INT NOT NULL,NKSKind INT NOT NULL,NKSVersion INT NOT NULL);"
        "INSERT INTO tagGlobals(version, product, creation, displaysGroups, NKSKind, NKSVersion) VALUES(1, "
        "'Korvane', " +
            std::to_string(creation) + ",1,1,0);");
}

} // namespace ktest
