// Renaming preset files and file folders, and creating sub-folders: the name rules, the move on
// disk, the database and the remembered paths kept in step, and the messages to the user.
#include "browser/AM_PresetListViewMan.h"
#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "foundation/AM_FileNames.h"
#include "foundation/AM_FileSystem.h"
#include "foundation/AM_Log.h"
#include "presetdb/AM_DatabaseUpdatesDelegate.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"

#include <algorithm>
#include <exception>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Text made of blanks alone gives an empty string. For " Deep Bass " first is 1 and the last other
// character is at 9, so 9 - 1 + 1 = 9 characters are taken.
std::string trimmed(const std::string& text) {
    const char* blanks = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Both paths name one file: a rename that only changes capitals on a system that ignores them.
bool sameFile(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// The link itself is checked, so a dangling link counts as taken; a rename onto it would replace
// it.
bool pathTaken(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// A rename that may cross volumes: the file or tree is copied and the source removed then.
void moveReplacing(const fs::path& from, const fs::path& to, std::error_code& ec) {
    // rename replaces an existing file without asking, so callers must have checked the target
    // first. Any outcome but the cross-volume error, success included, is handed back as it is.
    fs::rename(from, to, ec);
    if (ec != std::errc::cross_device_link) return;
    ec.clear();
    if (fs::is_directory(from, ec)) {
        // The helper reports just success or failure, so a general input/output error stands in
        // for the cause.
        if (!AM_FilesystemSupport::move(from, to)) ec = std::make_error_code(std::errc::io_error);
        return;
    }
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    // The source goes only after the copy has succeeded. If removing it fails, ec says so and both
    // files exist.
    if (!ec) fs::remove(from, ec);
}

// The path itself or one below it, by whole components.
bool isAtOrBelow(const std::string& path, const std::string& folder) {
    // The character after the prefix decides: "User\Bass\Deep" is below "User\Bass", while
    // "User\Bass 2" merely starts with the same letters. Both separators count because tree paths
    // and disk paths are tested here.
    if (path == folder) return true;
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (path[folder.size()] == '\\' || path[folder.size()] == '/');
}

std::string cantBeUsed(const std::string& name) {
    return "The name '" + name + "' can't be used.";
}

} // namespace

// Returns false if the name is refused, the file is missing or the path wouldn't change. True
// covers a finished rename as well as one that failed with a message, so it is no proof of
// success.
bool ModulePresetList::renamePreset(const PresetListItem& entry, const std::string& newName) {
    if (!AM_STD::isValidFileName(newName)) {
        if (viewMan_) viewMan_->queueMessageBox("Renaming preset failed", cantBeUsed(newName));
        return false;
    }
    const std::string name = trimmed(AM_STD::sanitizeFileName(newName));
    // The limit itself is already too long: with a limit of 32, a name of 31 bytes passes and one
    // of 32 is refused, which is why the message names the limit minus one.
    if (nameLengthLimit_ != 0 && name.size() >= nameLengthLimit_) {
        if (viewMan_)
            viewMan_->queueMessageBox("Renaming preset failed",
                                      "The name '" + name + "' is too long. A maximum of " +
                                          std::to_string(nameLengthLimit_ - 1) + " characters are allowed.");
        return false;
    }
    // The entry lives in the list, which the steps below refill.
    const PresetRecord record = entry.record();
    const fs::path oldPath = entry.path();
    // Folder and extension are taken over from the record; the user's text replaces the stem
    // alone.
    const fs::path newPath = record.folder / (name + record.extension);
    if (!verifyPathExists(oldPath, true)) return false;
    if (newPath == oldPath) return false;

    const auto failed = [&](const std::string& reason) {
        if (viewMan_)
            viewMan_->queueMessageBox("Rename Preset Error", "Can not rename preset from '" +
                                                                 oldPath.filename().string() + "' to '" +
                                                                 name + "'." + reason);
        return true;
    };
    // The target may exist only as the very same file (capitals changed on a system ignoring
    // them); anything else would be replaced and lost.
    if (pathTaken(newPath) && !sameFile(oldPath, newPath)) return failed(" Preset already exists.");

    // selection_ holds paths, so the old one would point to nothing after the rename. The renamed
    // entry is added again at the end, once the list has been refreshed.
    const auto selected = std::find(selection_.begin(), selection_.end(), oldPath);
    const bool wasSelected = selected != selection_.end();
    if (wasSelected) selection_.erase(selected);

    std::error_code ec;
    moveReplacing(oldPath, newPath, ec);
    if (ec) {
        AM_printMessage("Rename preset from '%s' to '%s' error: %s", record.folder.string().c_str(),
                        name.c_str(), ec.message().c_str());
        return failed(" OS Error: '" + ec.message() + "'.");
    }
    // The file already has its new name here. An exception from the steps below is logged and
    // shown, but the file isn't moved back.
    try {
        AM_Presets::Database* db = presetDatabase_.get();
        if (db) db->impl().renamePreset(record.presetID, name);
        bool current = false;
        // The row id decides if there is one to compare. Otherwise name, extension and folder must
        // all match, as the same name can occur in several folders.
        if (db && currentPresetID_) {
            current = record.presetID == *currentPresetID_;
        } else {
            current = record.name == currentName_ && record.extension == currentExtension_ &&
                      record.databaseFolder == currentFolderPath_;
        }
        if (current) {
            currentName_ = name;
            if (db && currentPresetID_ && isMainList()) sendPresetNameToAudioMan();
        }
        refreshList(true);
        if (db) {
            // A copy of the list is walked, so a delegate that registers or unregisters during the
            // call doesn't upset the loop.
            const std::vector<AM_Presets::DatabaseUpdatesDelegate*> delegates = db->impl().delegates();
            for (AM_Presets::DatabaseUpdatesDelegate* d : delegates)
                d->metaChanged(db, 4);
            db->impl().notifyPresetListChanged(this);
        } else {
            presetListChanged(nullptr);
        }
        notifyPresetChanged(true);
        if (wasSelected)
            if (const PresetListItem* renamed = findEntryForPath(newPath)) addToSelection(renamed, true);
    } catch (const std::exception& e) {
        AM_printMessage("Rename preset from '%s' to '%s' error: %s", record.folder.string().c_str(),
                        name.c_str(), e.what());
        return failed(" OS Error: '" + std::string(e.what()) + "'.");
    }
    return true;
}

// Rewrites the stored paths at or below the renamed folder. Renaming "User\Bass" to "User\Low"
// swaps the first 9 characters of "User\Bass\Deep", which gives "User\Low\Deep"; the other paths
// stay as they are.
void ModulePresetList::followRenamedFolder(const std::string& oldTreePath, const std::string& newTreePath,
                                           const fs::path& oldFsPath, const fs::path& newFsPath) {
    for (std::string* path : {&selectedFolderPath_, &currentFolderPath_, &displayRootPath_})
        if (isAtOrBelow(*path, oldTreePath)) path->replace(0, oldTreePath.size(), newTreePath);
    const std::string oldDisk = oldFsPath.string();
    for (fs::path& p : selection_) {
        const std::string text = p.string();
        // The remainder starts with its separator, or is empty for the folder itself, so it can be
        // appended directly.
        if (isAtOrBelow(text, oldDisk)) p = fs::path(newFsPath.string() + text.substr(oldDisk.size()));
    }
}

// As in renamePreset, true also covers a clash or a failed move; false means that the folder, the
// name or the path gave nothing to do.
bool ModulePresetList::renameFolder(PresetFileFolder* folder, const std::string& newName) {
    if (!folder) return false;
    if (!AM_STD::isValidFileName(newName)) {
        if (viewMan_) viewMan_->queueMessageBox("Renaming folder failed", cantBeUsed(newName));
        return false;
    }
    const std::string name = trimmed(AM_STD::sanitizeFileName(newName));
    // Both old paths are copied before anything changes, so the steps after the move don't need
    // the folder object, which belongs to the tree that is rebuilt below.
    const fs::path oldFsPath = folder->fsPath();
    if (!verifyPathExists(oldFsPath, true)) return false;
    const std::string oldTreePath = folder->treePath();
    // A name that is cleaned down to nothing aims at the parent folder. That one exists and is a
    // different folder, so the clash check below turns the rename down.
    const fs::path newFsPath = name.empty() ? oldFsPath.parent_path() : oldFsPath.parent_path() / name;
    const std::string parentTree = folder->parent() ? folder->parent()->treePath() : std::string();
    std::string newTreePath = parentTree;
    // A separator is added only where one is needed: "User" and "Low" give "User\Low", while an
    // empty parent path gives just "Low".
    if (!name.empty()) newTreePath += (newTreePath.empty() || newTreePath.back() == '\\' ? "" : "\\") + name;
    if (newFsPath == oldFsPath) return false;

    if (pathTaken(newFsPath) && !sameFile(oldFsPath, newFsPath)) {
        if (viewMan_)
            viewMan_->queueMessageBox("Rename Preset Folder Error",
                                      "Can not rename folder from '" + oldFsPath.filename().string() +
                                          "' to '" + newName + "'. Folder already exists.");
        return true;
    }
    std::error_code ec;
    moveReplacing(oldFsPath, newFsPath, ec);
    if (ec) {
        AM_printMessage("Rename preset folder from '%s' to '%s' error: %s", oldFsPath.string().c_str(),
                        newFsPath.string().c_str(), ec.message().c_str());
        return true;
    }
    try {
        // The rows and the remembered paths get the new name before the tree is rebuilt and the
        // listeners are told, so what reads them from then on finds the new paths.
        if (presetDatabase_) presetDatabase_->impl().renameFolderPaths(oldTreePath, newTreePath, true);
        followRenamedFolder(oldTreePath, newTreePath, oldFsPath, newFsPath);
        rebuildFileFoldersTimed();
        notifyFoldersChanged();
    } catch (const std::exception& e) {
        AM_printMessage("Rename preset folder from '%s' to '%s' error: %s", oldFsPath.string().c_str(),
                        newFsPath.string().c_str(), e.what());
    }
    return true;
}

// Returns the new folder after selecting it, or null. Null can also mean that the folder was made
// on disk but isn't found in the tree.
PresetFolder* ModulePresetList::createFolder(PresetFileFolder* parent, const std::string& name) {
    if (!parent) return nullptr;
    if (!AM_STD::isValidFileName(name)) {
        if (viewMan_) viewMan_->queueMessageBox("Creating folder failed", cantBeUsed(name));
        return nullptr;
    }
    const std::string cleaned = AM_STD::sanitizeFileName(name);
    // An empty name would lead to the parent folder itself.
    if (cleaned.empty()) return nullptr;
    const fs::path newPath = parent->fsPath() / cleaned;
    if (pathTaken(newPath)) {
        if (viewMan_)
            viewMan_->queueMessageBox("Create Folder Error", "Folder '" + cleaned + "' already exists.");
        return nullptr;
    }
    std::error_code ec;
    fs::create_directory(newPath, ec);
    // An error counts only if no folder stands there afterwards, so one created by someone else in
    // the meantime is accepted.
    if (ec && !fs::is_directory(newPath)) {
        AM_printMessage("Error: Could not create folder: %s", ec.message().c_str());
        if (viewMan_)
            viewMan_->queueMessageBox("Create Folder Error",
                                      "Could not access directory " + parent->fsPath().string() + ".");
        return nullptr;
    }
    if (presetDatabase_) presetDatabase_->impl().recreateFolderCache();
    countState_ = 1;
    notifyFoldersChanged();
    // Looked up after the listeners have been told about the change, since the tree has to contain
    // the new folder before it can be selected.
    PresetFolder* made = rootFolder_ ? rootFolder_->findFileFolder(newPath) : nullptr;
    if (made) selectFolder(made, true);
    return made;
}
