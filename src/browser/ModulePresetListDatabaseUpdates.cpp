// Following a database that other instances share: polling its lock file and change counter,
// rescans, the timed rebuild of the file folders, and the time-sliced refresh of folder counts.
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "foundation/AM_Log.h"
#include "presetdb/AM_DatabaseSearchLists.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"

#include <chrono>
#include <exception>

namespace {

// Keeps the list in step with a database that several instances may change. Polling first settles
// who holds the lock: the holder acts on the scan flag, while the others only compare change
// counters and reload when these differ. Reloads and rescans both rebuild the file folders through
// the timed helper. Folder counts are driven by countState_: 0 means no work, 1 that the rows must
// be collected again, 2 that countRows_ is filled.
double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

void ModulePresetList::pollDatabase() {
    if (!presetDatabase_) return;
    AM_Presets::Database& db = *presetDatabase_;
    AM_Presets::Database::Impl& impl = db.impl();
    try {
        // The lock is tried only if it isn't held yet, and once gained it is kept: nothing here
        // gives it back.
        if (!impl.holdsLock() && !impl.lock().lock()) {
            // Another instance owns the database: follow its changes, never scan.
            checkChangeCounter(db);
            return;
        }
        switch (impl.readScanFlag()) {
        case 3: {
            const bool profile = (*prefs_)[PresetBrowserPrefs::kProfilePresetScan].value();
            const bool slow = (*prefs_)[PresetBrowserPrefs::kSlowPresetScan].value();
            impl.requestRescan(profile, slow, 0);
            return;
        }
        case 0:
            checkChangeCounter(db);
            return;
        default:
            // Any other flag value leaves things alone; the next poll reads the flag anew.
            return;
        }
    } catch (const std::exception& e) {
        AM_printMessage("pollDatabase error: %s", e.what());
    }
}

void ModulePresetList::checkChangeCounter(AM_Presets::Database& db) {
    AM_Presets::Database::Impl& impl = db.impl();
    const std::int64_t counter = impl.readChangeCounter();
    // The database counts its own changes too, so only other instances' changes reload here.
    if (counter == impl.localChangeCount()) return;
    // Stored before the reload. With 7 stored and 9 read, 9 is kept; if the counter reaches 10
    // during the reload, the next poll sees a difference and reloads again.
    impl.setLocalChangeCount(counter);
    impl.restoreDirectoryCaches();
    rebuildFileFoldersTimed();
    // Told only after the folders are rebuilt, so that listeners find the new tree.
    notifyFoldersChanged();
    broadcastFolderContentChanged();
    broadcastPresetListChanged();
    if (AM_Presets::DatabaseSearchLists* lists = impl.searchLists()) {
        lists->history.load();
        lists->saved.load();
    }
    impl.notifySearchesChanged();
}

// The tree is rebuilt at once, whereas the scan is only requested from the database. Without a
// database, selecting "Local" takes the place of the scan.
void ModulePresetList::rescanDatabase() {
    rebuildFileFoldersTimed();
    if (presetDatabase_) {
        presetDatabase_->impl().requestRescan((*prefs_)[PresetBrowserPrefs::kProfilePresetScan].value(),
                                              (*prefs_)[PresetBrowserPrefs::kSlowPresetScan].value(), 0);
    } else {
        selectFolder(fileFolderNamed("Local"), true);
    }
    countState_ = 1;
}

void ModulePresetList::rebuildFileFoldersTimed() {
    // Cleared before the rebuild, so a request that arrives during it stays set.
    foldersNeedUpdate_ = false;
    const auto started = std::chrono::steady_clock::now();
    rebuildFileFolders();
    AM_printMessage("update folder list in %.3f sec.\n", secondsSince(started));
}

// Returns whether a count was refreshed in this call. It does nothing until the database reports
// that its scan state is ready.
bool ModulePresetList::updateFolderCounts(bool allowed) {
    if (!allowed || countState_ == 0 || !presetDatabase_ ||
        presetDatabase_->impl().scanState() != AM_Presets::Database::Impl::kReady)
        return false;
    if (countState_ == 1) {
        countRows_ = folderRows(true);
        countState_ = 2;
    }
    const auto started = std::chrono::steady_clock::now();
    bool refreshed = false;
    bool waiting = false;
    for (const FolderRow& row : countRows_) {
        PresetFolder* folder = row.folder;
        if (!folder->countStale()) continue;
        if (!folder->shownInView()) {
            // Counted once the tree view paints its row.
            waiting = true;
            continue;
        }
        folder->updateCount();
        refreshed = true;
        if (secondsSince(started) > 0.01) break;
    }
    if (!waiting) countState_ = 0;
    return refreshed;
}
