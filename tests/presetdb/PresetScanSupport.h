// A preset library copied from the fixtures into a temporary folder, a database with the real scan
// over it and helpers to wait for the scan thread and read rows back.
#pragma once

#include "PresetDbTestSupport.h"
#include "TagTestSupport.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetScanSteps.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <vector>

namespace ktest {

inline std::filesystem::path presetLibraryFixture() {
    return std::filesystem::path(KORVANE_FIXTURES_DIR) / "presetdb" / "library";
}

// Waits until the scan thread is done, then lets the timer tick join it and publish the state.
inline void waitForScan(AM_Presets::Database::Impl& impl) {
    while (impl.scanning())
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    impl.onTimer();
}

struct PresetRow {
    std::int64_t id;
    std::string name;
    int format;
    std::string path;
    std::int64_t last;
    std::string author, description, usage, bank;
};

inline std::vector<PresetRow> presetRows(const AM_Sqlite::Connection& c) {
    std::vector<PresetRow> rows;
    AM_Sqlite::Statement s(
        c, "SELECT presetID, name, format, path, last, author, desc, use, bank FROM main.presets "
           "ORDER BY path, name;");
    while (s.step() == SQLITE_ROW)
        rows.push_back({s.columnInt64(0), s.columnText(1), static_cast<int>(s.columnInt64(2)),
                        s.columnText(3), s.columnInt64(4), s.columnText(5), s.columnText(6), s.columnText(7),
                        s.columnText(8)});
    return rows;
}

inline std::vector<std::int64_t> tagRows(const AM_Sqlite::Connection& c, std::int64_t presetID) {
    std::vector<std::int64_t> ids;
    AM_Sqlite::Statement s(c, "SELECT tagID FROM main.tagMap WHERE presetID=? ORDER BY tagID;");
    s.bindInt64(1, presetID);
    while (s.step() == SQLITE_ROW)
        ids.push_back(s.columnInt64(0));
    return ids;
}

// The tag id of "Group:Tag" (or a top-level group's tag) in the model; -1 when there is none.
inline std::int64_t tagIdOf(const AM_Tags::Description& model, const std::string& group,
                            const std::string& tag) {
    for (const auto& g : model.groups)
        if (g->name == group)
            if (const AM_Tags::Tag* t = g->findTag(tag, AM_Tags::compareBytes)) return t->tagID;
    return -1;
}

// A library under dir/"Library" scanned as the database root "User".
struct ScannedLibrary : TagFiles {
    std::filesystem::path library = dir / "Library";
    std::filesystem::path dbFile = dir / "Korvane_Presets.presetsdb";
    std::unique_ptr<AM_Presets::Database> db;

    ScannedLibrary() {
        std::filesystem::copy(presetLibraryFixture(), library, std::filesystem::copy_options::recursive);
        writeDefinition(kTagDefinition);
        writeMap();
    }
    AM_Presets::Database::Impl& impl() { return db->impl(); }
    const AM_Sqlite::Connection& c() { return db->impl().connection(); }
    void create() {
        db = std::make_unique<AM_Presets::Database>(dbFile, std::make_shared<AM_Presets::PresetScanSteps>());
        db->addScanRoot("User", library);
    }
    // Opens (a new database scans at once); waits for the scan unless told not to.
    void open(bool wait = true, bool slowScan = false, bool profile = false) {
        if (!db) create();
        db->open(definition, nksMap, profile, false, slowScan);
        if (wait) waitForScan(impl());
    }
    // Another scan of the opened database (2: existing tables), as a rescan request starts it.
    void rescan(int mode, bool profile = false) {
        impl().startScan(2, profile, false, mode);
        waitForScan(impl());
    }
};

} // namespace ktest
