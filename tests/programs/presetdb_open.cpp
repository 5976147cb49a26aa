// A second process for the preset database tests. Three modes:
//   presetdb_open DATABASE TAGS
//     opens the database (scan body counted, not run) and prints what the open decided;
//   presetdb_open --scan DATABASE TAGS NKSMAP LIBRARY GOFILE
//     waits for GOFILE, opens with the real scan over LIBRARY (root "User") and ticks until the
//     published state is 6; a process without the lock raises the change counter on every tick
//     once the holder's scan has saved its folders; prints holder, state and its own raises;
//   presetdb_open --manager DATABASE
//     prints every log line, from the preset manager's creation through opening the database and
//     two SQLite log events;
//   presetdb_open --first-start DATABASE TAGS NKSMAP LIBRARY
//     with the preset manager made first (its SQLite log installed), opens the database with the
//     real scan over LIBRARY (root "Local", scanning on start), ticks until the published state is 6 and
//     prints the preset rows and those without tags, then every log line;
//   presetdb_open --insert DATABASE TAGS COUNT GOFILE
//     opens the database, prints "ready", waits for GOFILE and inserts COUNT new preset rows named
//     after its process id, as saving a new preset does; prints how many were inserted and how many
//     failed.
#include "foundation/AM_LogControl.h"
#include "presetdb/AM_DatabaseSteps.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetManager.h"
#include "presetdb/AM_PresetScanSteps.h"
#include "sdk/win32/DebugOutput.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

struct CountingSteps : AM_Presets::DatabaseSteps {
    std::atomic<int> scans{0};
    void runScan(AM_Presets::Database::Impl&, const AM_Presets::ScanRequest&) override { ++scans; }
};

int openOnly(const char* database, const char* tags) {
    auto steps = std::make_shared<CountingSteps>();
    AM_Presets::Database db(database, steps);
    const bool holder = db.open(tags, "", false, true, false);
    const bool thread = db.impl().hasScanThread();
    db.impl().abortScan();
    std::printf("holder=%d state=%d thread=%d scans=%d\n", holder ? 1 : 0, db.impl().scanState(),
                thread ? 1 : 0, steps->scans.load());
    return 0;
}

// Whether the holder's scan has written its folder tree (which it does after resetting the counter).
bool holderSavedFolders(const AM_Sqlite::Connection& connection) {
    try {
        return AM_Sqlite::queryInt(connection, "SELECT count(*) FROM main.dirCache;") > 0;
    } catch (const std::exception&) {
        return false;
    }
}

int scanTogether(const char* database, const char* tags, const char* nksMap, const char* library,
                 const char* go) {
    namespace fs = std::filesystem;
    while (!fs::exists(go))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    AM_Presets::Database db(database, std::make_shared<AM_Presets::PresetScanSteps>());
    db.addScanRoot("User", library);
    const bool holder = db.open(tags, nksMap, false, false, false);
    auto& impl = db.impl();
    std::int64_t raised = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (impl.publishedState() != 6 && std::chrono::steady_clock::now() < deadline) {
        if (!holder && holderSavedFolders(impl.connection())) {
            const std::int64_t before = impl.localChangeCount();
            impl.bumpChangeCounter();
            raised += impl.localChangeCount() - before;
        }
        impl.onTimer();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (holder) raised = impl.localChangeCount();
    std::printf("holder=%d state=%d raised=%lld\n", holder ? 1 : 0, impl.publishedState(),
                static_cast<long long>(raised));
    return 0;
}

int insertRows(const char* database, const char* tags, int count, const char* go) {
    namespace fs = std::filesystem;
    AM_Presets::Database db(database, std::make_shared<CountingSteps>());
    db.open(tags, "", false, true, false);
    db.impl().abortScan();
    std::printf("ready\n");
    std::fflush(stdout);
    while (!fs::exists(go))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    int inserted = 0, failed = 0;
    const std::string stem = "p" + std::to_string(::getpid()) + "-";
    for (int i = 0; i < count; ++i) {
        const std::int64_t id =
            db.impl().insertPreset(std::nullopt, stem + std::to_string(i), 1, "/User", 0, "", "", "", "");
        (id > 0 ? inserted : failed)++;
    }
    std::printf("inserted=%d failed=%d\n", inserted, failed);
    return 0;
}

void printLog(const char* text, void*) {
    std::fputs(text, stdout);
}

int managerLog(const char* database) {
    win32::setDebugOutputHook(&printLog, nullptr);
    AM_LogControl::useDebuggerOutputOnly(); // the lines to the hook, not to the log file
    AM_PresetManagerImpl& manager = AM_PresetManager::instance();
    const auto db = manager.findOpenDatabase(database);
    sqlite3_log(284, "automatic index");
    sqlite3_log(17, "schema changed");
    std::fflush(stdout);
    manager.closeAll();
    win32::setDebugOutputHook(nullptr, nullptr);
    return db ? 0 : 1;
}

int firstStart(const char* database, const char* tags, const char* nksMap, const char* library) {
    std::string log;
    win32::setDebugOutputHook([](const char* text, void* to) { *static_cast<std::string*>(to) += text; },
                              &log);
    AM_LogControl::useDebuggerOutputOnly();
    AM_PresetManagerImpl& manager = AM_PresetManager::instance();
    const auto db = manager.findOpenDatabase(database);
    db->addScanRoot("Local", library);
    db->open(tags, nksMap, false, true, false); // "Scan On Startup" as shipped
    auto& impl = db->impl();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (impl.publishedState() != 6 && std::chrono::steady_clock::now() < deadline) {
        impl.onTimer();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto& c = impl.connection();
    std::printf("state=%d presets=%lld untagged=%lld\n", impl.publishedState(),
                static_cast<long long>(AM_Sqlite::queryInt(c, "SELECT count(*) FROM main.presets;")),
                static_cast<long long>(AM_Sqlite::queryInt(
                    c, "SELECT count(*) FROM main.presets WHERE presetID NOT IN (SELECT presetID FROM "
                       "main.tagMap WHERE tagID >= 10000);")));
    manager.closeAll();
    win32::setDebugOutputHook(nullptr, nullptr);
    std::fputs(log.c_str(), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 7 && std::strcmp(argv[1], "--scan") == 0)
            return scanTogether(argv[2], argv[3], argv[4], argv[5], argv[6]);
        if (argc == 3 && std::strcmp(argv[1], "--manager") == 0) return managerLog(argv[2]);
        if (argc == 6 && std::strcmp(argv[1], "--first-start") == 0)
            return firstStart(argv[2], argv[3], argv[4], argv[5]);
        if (argc == 6 && std::strcmp(argv[1], "--insert") == 0)
            return insertRows(argv[2], argv[3], std::atoi(argv[4]), argv[5]);
        if (argc == 3) return openOnly(argv[1], argv[2]);
        std::fprintf(stderr,
                     "usage: %s DATABASE TAGS | --scan DATABASE TAGS NKSMAP LIBRARY GOFILE | --manager "
                     "DATABASE | --first-start DATABASE TAGS NKSMAP LIBRARY\n",
                     argv[0]);
        return 2;
    } catch (const std::exception& e) {
        std::printf("error=%s\n", e.what());
        return 1;
    }
}
