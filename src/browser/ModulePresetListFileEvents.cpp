// The file-system observer's batches of events: they mark what changed, and the batch's end
// rebuilds the folders and tells the views.
#include "browser/ModulePresetList.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"

namespace {
// Collects file-system events in three flags and acts on them once per batch, so many events cost
// one rebuild. The handlers only set flags; flushFileEvents does the work and leaves the flags
// set, and clearFileEvents resets them.
constexpr int kDirectory = 1;
}

void ModulePresetList::onFileCreatedOrRemoved(const std::filesystem::path&, int kind) {
    if (kind == kDirectory) {
        foldersChangedPending_ = true;
    } else {
        contentChangedPending_ = true;
        listChangedPending_ = true;
    }
}

// Handled like a removal or creation; neither path is looked at.
void ModulePresetList::onFileRenamedOrMoved(const std::filesystem::path& oldPath,
                                            const std::filesystem::path&, int kind) {
    onFileCreatedOrRemoved(oldPath, kind);
}

// A changed file alters neither the number of files nor the folders, so only the list is marked.
void ModulePresetList::onFileModified(const std::filesystem::path&, int kind) {
    if (kind == kDirectory)
        foldersChangedPending_ = true;
    else
        listChangedPending_ = true;
}

void ModulePresetList::clearFileEvents() {
    contentChangedPending_ = false;
    listChangedPending_ = false;
    foldersChangedPending_ = false;
}

// An inconclusive batch can't say what changed, so everything is treated as changed. Folders come
// first, so that the later broadcasts find the rebuilt tree.
void ModulePresetList::flushFileEvents(bool inconclusive) {
    if (inconclusive) {
        contentChangedPending_ = true;
        listChangedPending_ = true;
        foldersChangedPending_ = true;
    }
    if (foldersChangedPending_) {
        if (AM_Presets::Database* db = database(0))
            db->impl().recreateFolderCache();
        else if (fileObserver_)
            fileObserver_->update();
        rebuildFileFolders();
        notifyFoldersChanged();
    }
    if (contentChangedPending_) broadcastFolderContentChanged();
    if (listChangedPending_) broadcastPresetListChanged();
}
