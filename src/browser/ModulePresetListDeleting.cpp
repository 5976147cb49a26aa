// Deleting file folders and files (into the recycle bin), and forgetting the files and folders
// that left the disk by other ways: the database, the tree and the selected folder follow.
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "foundation/AM_FileSystem.h"
#include "foundation/AM_Log.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"

#include <system_error>

namespace fs = std::filesystem;

namespace {

// Takes folders and preset files out of the browser, whether the user deletes them or they have
// already vanished. A deletion keeps to one order: find another folder to select if needed, move
// to the recycle bin, update the database, then change selection and tree. As the bin comes before
// any bookkeeping, a failed move leaves database and tree as they were. Listeners are told last.
bool existsOnDisk(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

bool movedToBin(const fs::path& path) {
    if (AM_FilesystemSupport::moveToRecycleBin(path)) return true;
    // Still on disk, so the browser keeps showing it.
    AM_printMessage("Could not move '%s' to the recycle bin; nothing was removed.", path.string().c_str());
    return false;
}

} // namespace

// Picks the folder to select once the given one is gone: the one before it, or else the next one
// outside it. If B has no predecessor and next() gives its child B1, the parent chain of B1
// reaches B, so the search goes on, perhaps to C. Null means there is no other folder, and the
// callers then refuse to delete.
PresetFolder* ModulePresetList::neighbourOf(PresetFolder* folder) {
    if (PresetFolder* before = folder->previous(false)) return before;
    // Not into the folder's own sub-folders: they go with it.
    for (PresetFolder* after = folder->next(false); after; after = after->next(false)) {
        bool inside = false;
        for (const PresetFolder* a = after->parent(); a && !inside; a = a->parent())
            inside = a == folder;
        if (!inside) return after;
    }
    return nullptr;
}

// With alreadyGone set, the check on disk and the move to the bin are left out and only the
// bookkeeping is done.
bool ModulePresetList::deleteFolder(PresetFileFolder* folder, bool alreadyGone) {
    if (!folder) return false;
    if (!alreadyGone && !verifyPathExists(folder->fsPath(), true)) return false;
    PresetFolder* neighbour = nullptr;
    if (folder->treePath() == selectedFolderPath_) {
        // Chosen while the folder is still linked into the tree, since the search walks from it to
        // its neighbours.
        neighbour = neighbourOf(folder);
        if (!neighbour) return false;
    }
    if (!alreadyGone && !movedToBin(folder->fsPath())) return false;
    if (presetDatabase_) presetDatabase_->impl().removeFolder(folder->treePath());
    // The selection moves away before the folder leaves the tree. After removeChild the folder
    // pointer is not used again.
    if (neighbour) selectFolder(neighbour, true);
    if (PresetFolder* parent = folder->parent()) parent->removeChild(folder);
    // countRows_ holds plain folder pointers, so the rows must be collected anew after a removal.
    countState_ = 1;
    broadcastFolderContentChanged();
    notifyFoldersChanged();
    return true;
}

bool ModulePresetList::deletePath(const fs::path& path) {
    if (presetDatabase_ && !database(1)) return false;
    // A path that is already gone counts as deleted, without touching the database or the views.
    if (!existsOnDisk(path)) return true;
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        // Null for a directory the tree doesn't show; it is then moved to the bin with no folder
        // record or tree node to remove.
        PresetFileFolder* folder = rootFolder_ ? rootFolder_->findFileFolder(path) : nullptr;
        PresetFolder* neighbour = nullptr;
        if (folder && folder->treePath() == selectedFolderPath_) {
            neighbour = neighbourOf(folder);
            if (!neighbour) return false;
        } else if (presetDatabase_ && !selectedFolderPath_.empty() && rootFolder_ &&
                   !sameTreePath(selectedFolderPath_, rootFolder_->treePath()) &&
                   !rootFolder_->findByPath(selectedFolderPath_, false)) {
            // The selected path is neither the root nor found in the tree, so there is nothing to
            // search from and "Local" is taken.
            neighbour = fileFolderNamed("Local");
        }
        if (!movedToBin(path)) return false;
        if (folder && presetDatabase_) presetDatabase_->impl().removeFolder(folder->treePath());
        if (neighbour) selectFolder(neighbour, true);
        if (folder)
            if (PresetFolder* parent = folder->parent()) parent->removeChild(folder);
        countState_ = 1;
    } else {
        if (!movedToBin(path)) return false;
        if (!presetDatabase_) {
            folderContentChanged(nullptr);
            notifyFoldersChanged();
            return true;
        }
        AM_Presets::Database::Impl& impl = presetDatabase_->impl();
        // A file the database doesn't know needs no more than the move to the bin.
        if (const std::optional<std::int64_t> presetID = impl.findPresetIDForFile(path)) {
            // The engine keeps the sound; only the link to the file goes.
            if (currentPresetID_ == presetID) currentPresetID_.reset();
            impl.removePresetInTransaction(*presetID, false);
        }
    }
    broadcastFolderContentChanged();
    notifyFoldersChanged();
    return true;
}

// Kind 1 treats the paths as folders, other kinds as preset files. Paths still on disk are left
// alone in the database.
bool ModulePresetList::updateDatabaseForFiles(const std::vector<fs::path>& paths, int kind) {
    if (kind == 1) {
        if (!database(1)) {
            notifyFoldersChanged();
            return false;
        }
        for (const fs::path& path : paths) {
            if (existsOnDisk(path)) continue;
            // deleteFolder sends its own notifications, so this branch needs none after the loop.
            if (PresetFileFolder* folder = rootFolder_ ? rootFolder_->findFileFolder(path) : nullptr)
                deleteFolder(folder, true);
        }
        return true;
    }
    if (!presetDatabase_) {
        folderContentChanged(nullptr);
        return true;
    }
    if (!database(1) || paths.empty()) return false;
    AM_Presets::Database::Impl& impl = presetDatabase_->impl();
    int removed = 0;
    for (const fs::path& path : paths) {
        if (existsOnDisk(path)) continue;
        if (const std::optional<std::int64_t> presetID = impl.findPresetIDForFile(path)) {
            impl.removePresetInTransaction(*presetID, false);
            ++removed;
        }
    }
    // Without a removed record the views have nothing new to show. Of three paths with two still
    // on disk and one known preset gone, removed is 1 and the result is true.
    if (removed == 0) return false;
    broadcastFolderContentChanged();
    return true;
}
