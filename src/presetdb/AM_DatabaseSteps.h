// The steps of opening and scanning that the tag, favourites, search and scan code supply.
// Every step does nothing by default, so a database without them opens, locks and publishes.
#pragma once

#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_Sqlite.h"

#include <filesystem>

namespace AM_Presets {

// What one run of the scan thread is asked to do.
struct ScanRequest {
    // The scan's own connection (tagsDB attached like the main one), so its transaction never
    // mixes with writes of the GUI thread.
    AM_Sqlite::Connection connection;
    int tableCheck = 2; // 0 new tables, 1 rebuilt tables, 2 existing tables
    bool profile = false;
    bool slowScan = false;
    int mode = 0; // 0 full rebuild, 1 add new files only
};

class DatabaseSteps {
public:
    virtual ~DatabaseSteps() = default;

    // Lock holder only, before the tags database is attached.
    virtual void updateTagDatabase(const std::filesystem::path& /*tagsDatabase*/,
                                   const std::filesystem::path& /*tagDefinitionFile*/,
                                   const std::filesystem::path& /*nksMapFile*/) {}
    // Lock holder only: carries the marks across a rebuild of main.presets.
    virtual void dumpFavourites(Database::Impl& /*db*/, bool /*profile*/) {}
    // Replaces the tag model from the attached tags database.
    virtual void loadTagModel(Database::Impl& /*db*/) {}
    // Creates the search lists when there are none; only the lock holder may create tables.
    virtual void loadSearchLists(Database::Impl& /*db*/, bool /*holder*/) {}
    // A repeated open: reload the saved searches and the history.
    virtual void reloadSearchLists(Database::Impl& /*db*/) {}
    // The body of the scan thread; it notices Impl::abortRequested between its steps.
    virtual void runScan(Database::Impl& /*db*/, const ScanRequest& /*request*/) {}
    // Inside the transaction of a full rebuild, after the new rows: puts the dumped marks back.
    // An exception rolls the rows back.
    virtual void restoreFavourites(Database::Impl& /*db*/, const AM_Sqlite::Connection& /*connection*/,
                                   bool /*profile*/) {}
    // After the first scan of new tables: the old favourites lists of the first root's folder.
    virtual void importOldFavourites(Database::Impl& /*db*/, const AM_Sqlite::Connection& /*connection*/,
                                     const std::filesystem::path& /*folder*/, bool /*profile*/) {}
};

} // namespace AM_Presets
