// The database's scan states as the list follows them, and the work behind "ready".
#include "browser/AM_PresetListViewMan.h"
#include "browser/ModulePresetList.h"
#include "foundation/AM_Log.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"

#include <chrono>
#include <set>

// Turns scan progress into list messages and puts off the folder rebuild until the scan is over.
// States 2 to 5 set foldersDirty_ and send a progress message; state 6 hands over to
// databaseReady, which rebuilds if foldersDirty_ is set and clears it. When it is clear, the
// folders stay as they are and kDatabaseReady goes out only for a nonzero flag.
void ModulePresetList::scanStateChanged(AM_Presets::Database*, int state, int flag) {
    switch (state) {
    case 2:
    case 3:
    case 4:
        foldersDirty_ = true;
        // The message carries the phase counted from zero, so state 3 is sent as 1.
        sendMessage(PresetListMessage::kScanning, state - 2, listName_.data());
        break;
    case 5:
        foldersDirty_ = true;
        sendMessage(PresetListMessage::kScanWriting, 0, listName_.data());
        break;
    case 6:
        databaseReady(flag != 0);
        break;
    default:
        break;
    }
}

void ModulePresetList::databaseReady(bool flag) {
    if (foldersDirty_) {
        const auto started = std::chrono::steady_clock::now();
        rebuildFileFolders();
        // Copied because setDisplayRootFolderFromAudioMan below can select another folder and
        // overwrite selectedFolderPath_.
        const std::string remembered = selectedFolderPath_;
        foldersDirty_ = false;
        applyFolderExpansionLevel();
        setDisplayRootFolderFromAudioMan();
        if (currentExtension_ != "host") {
            AM_Presets::Database* db = database(0);
            PresetFolder* selected = selectedFolder();
            // Must precede the search in the list, since findCurrentPresetInList also compares the
            // ID when one is set.
            currentPresetID_ = db ? lookUpCurrentPresetID(*db, selected) : std::nullopt;
            if (const PresetListItem* entry = findCurrentPresetInList().first; entry && !isSelected(entry)) {
                selection_.clear();
                addToSelection(entry, true);
            }
        }
        // Tree paths are kept instead of folder pointers, so expansion returns to whichever folder
        // has the same path after onDatabaseReady.
        std::set<std::string> expanded;
        onEveryFolder([&](PresetFolder& f) {
            if (f.isExpanded()) expanded.insert(f.treePath());
        });
        onEveryFolder([](PresetFolder& f) { f.onDatabaseReady(); });
        onEveryFolder([&](PresetFolder& f) {
            if (expanded.count(f.treePath())) f.setExpanded(true);
        });
        if (!remembered.empty()) {
            PresetFolder* folder = rootFolder_ ? rootFolder_->findByPath(remembered, false) : nullptr;
            // The root's own path is compared separately; another path that is not found leads to
            // "Local".
            if (rootFolder_ && sameTreePath(remembered, rootFolder_->treePath())) folder = rootFolder_.get();
            selectFolder(folder ? folder : fileFolderNamed("Local"), true);
        }
        sendMessage(PresetListMessage::kDatabaseReady, 0, listName_.data());
        if ((*prefs_)[PresetBrowserPrefs::kProfilePresetScan].value())
            AM_printMessage(
                "database ready update in %.3f sec.\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    } else if (flag) {
        sendMessage(PresetListMessage::kDatabaseReady, 0, listName_.data());
    }
    if (viewMan_) viewMan_->setPresetDatabaseReadyOnce();
    countState_ = 1;
}
