// Following the disk without a scan: the file-system observer's events update single rows, and
// the files of a finished soundset installation are applied in one transaction. Only the lock
// holder changes rows; during a scan every event is refused and answered by one rescan later.
#include "foundation/AM_Log.h"
#include "presetdb/AM_DatabaseUpdatesDelegate.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetFormats.h"
#include "presetfile/AM_FileKind.h"
#include "presetfile/AM_ParserScan.h"

#include <fmt/format.h>

namespace AM_Presets {

namespace fs = std::filesystem;

namespace {

// Applies reported disk changes to single rows, one batch at a time. clearFileEvents opens a batch
// by clearing the flags, the handlers change rows and set flags for what was affected, and
// onFileEventsEnd tells the delegates and asks for a scan where one is needed. The handlers ignore
// events in a process without the lock, and outside kReady they only log the event and note in
// changesBlocked_ that something was missed. applyInTransaction is a separate path that takes two
// lists of files and commits them together.
constexpr int kFile = 0;
constexpr int kFolder = 1;

std::string withoutTrailingSeparator(std::string path) {
    if (!path.empty() && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

// The database file "Korvane_Presets.presetsdb" names the product "Korvane".
std::string productOfDatabase(const fs::path& database) {
    std::string stem = database.stem().string();
    // 8 is the length of _Presets; a stem of 8 or fewer characters is used whole.
    if (stem.size() > 8) stem.resize(stem.size() - 8);
    return stem;
}

// Marks kept for a row that did not come back would pass to a later preset given that id.
void dropMarks(const AM_Sqlite::Connection& connection, std::int64_t presetID) {
    AM_Sqlite::Statement s(connection, "DELETE FROM main.tagMap WHERE presetID=?;");
    s.bindInt64(1, presetID);
    s.run();
}

} // namespace

void Database::Impl::setObserver(std::unique_ptr<AM_FilesystemObserver> observer) {
    // Has to come before the assignment, which destroys the old observer. The new one may be null;
    // registering as its listener is not done here.
    if (observer_) observer_->removeListener(this);
    observer_ = std::move(observer);
}

void Database::Impl::onFileCreated(const fs::path& path, int kind) {
    if (!lock_.held()) return;
    if (scanState_ != kReady) {
        AM_printMessage("%s", fmt::format("-creation of '{}' blocked.", path.string()));
        changesBlocked_ = true;
        return;
    }
    if (kind == kFolder) {
        // The folder is not read here; the end of the batch asks for a scan that only adds new
        // files.
        foldersChanged_ = true;
        rescanAfterBatch_ = true;
        return;
    }
    if (kind != kFile) return;
    const std::string product = productOfDatabase(path_);
    const AM_Parser::TypeScanResult type = AM_Parser::determineTypeFromFile(path, std::string_view(product));
    // Every preset kind the scan lists (the registry's "Preset" and its descendants).
    if (!AM_FileKind::isKindOf(type.type, AM_FileKind::Preset)) return;
    // A file that already has a row is left alone, so a repeated event does not add it twice.
    if (findPresetIDForFile(path)) return;
    if (readPresetFile(path.parent_path(), path.stem().string(), path.extension().string())) {
        presetListChanged_ = true;
        folderContentChanged_ = true;
    }
}

void Database::Impl::onFileRemoved(const fs::path& path, int kind) {
    if (!lock_.held()) return;
    if (scanState_ != kReady) {
        AM_printMessage("%s", fmt::format("-removal of '{}' blocked.", path.string()));
        changesBlocked_ = true;
        return;
    }
    if (kind == kFile) {
        if (const auto id = findPresetIDForFile(path)) removePresetInTransaction(*id, false);
        presetListChanged_ = true;
        folderContentChanged_ = true;
    } else if (kind == kFolder) {
        const std::string folder = withoutTrailingSeparator(toDatabasePath(path));
        // An empty path names no folder of the database and must not reach removeFolder.
        if (!folder.empty()) removeFolder(folder);
        folderContentChanged_ = true;
        foldersChanged_ = true;
    }
}

void Database::Impl::onFileModified(const fs::path& path, int kind) {
    if (!lock_.held()) return;
    if (scanState_ != kReady) {
        AM_printMessage("%s", fmt::format("-modification of '{}' blocked.", path.string()));
        changesBlocked_ = true;
        return;
    }
    if (kind != kFile) return;
    // The known ID is passed on, so marks stored under it stay with the preset. A changed file
    // without a row is ignored.
    if (const auto id = findPresetIDForFile(path)) {
        addPresetFile(*id, path);
        presetListChanged_ = true;
    }
}

void Database::Impl::onFileRenamed(const fs::path& oldPath, const fs::path& newPath, int kind) {
    if (!lock_.held()) return;
    if (scanState_ != kReady) {
        AM_printMessage(
            "%s", fmt::format("-renaming of '{}' to '{}' blocked.", oldPath.string(), newPath.string()));
        changesBlocked_ = true;
        return;
    }
    if (kind == kFile) {
        const auto id = findPresetIDForFile(oldPath);
        if (!id) return;
        // Formats are compared, not extension texts, so two extensions of one format count as a
        // plain rename that keeps the ID. A new name that is not visible takes the other branch.
        if (formatFromExtension(newPath.extension().string()) ==
                formatFromExtension(oldPath.extension().string()) &&
            isVisibleFileName(newPath)) {
            renamePreset(*id, newPath.stem().string());
        } else {
            // Another format is another file to the list: the old row would name a file that is gone.
            removePresetInTransaction(*id, false);
            // Goes through the full check for new files, so a new name that is no preset stays out
            // of the list.
            onFileCreated(newPath, kFile);
        }
        presetListChanged_ = true;
        folderContentChanged_ = true;
    } else if (kind == kFolder) {
        // Either path may be empty, which gives three cases: the folder came in, went out, or
        // changed its path inside the roots, as from \Local\Pads to \Local\Keys.
        const std::string from = withoutTrailingSeparator(toDatabasePath(oldPath));
        const std::string to = withoutTrailingSeparator(toDatabasePath(newPath));
        if (from.empty()) {
            // Came in from outside every root: new to the database.
            rescanAfterBatch_ = true;
        } else if (to.empty()) {
            // Gone out of every root.
            removeFolder(from);
            folderContentChanged_ = true;
        } else {
            renameFolderPaths(from, to, true);
        }
        foldersChanged_ = true;
    }
}

void Database::Impl::onFileMoved(const fs::path& oldPath, const fs::path& newPath, int kind) {
    if (!lock_.held()) return;
    if (scanState_ != kReady) {
        AM_printMessage("%s",
                        fmt::format("-moving of '{}' to '{}' blocked.", oldPath.string(), newPath.string()));
        changesBlocked_ = true;
        return;
    }
    if (kind == kFile) {
        const auto id = findPresetIDForFile(oldPath);
        if (!id) return;
        // Only the parent folder is needed, since a move leaves the name as it is; the row keeps
        // its ID.
        const std::string folder = toDatabasePath(newPath.parent_path());
        // Out of every root the file is gone from the list.
        if (folder.empty())
            removePresetInTransaction(*id, false);
        else
            setPresetPath(*id, folder);
        presetListChanged_ = true;
        folderContentChanged_ = true;
    } else if (kind == kFolder) {
        // Moving a folder changes its paths just as renaming it does.
        onFileRenamed(oldPath, newPath, kind);
    }
}

void Database::Impl::clearFileEvents() {
    // While blocked changes are pending the flags stay as they are, because onFileEventsEnd
    // answers them with a rescan.
    if (!lock_.held() || changesBlocked_) return;
    presetListChanged_ = false;
    folderContentChanged_ = false;
    foldersChanged_ = false;
    rescanAfterBatch_ = false;
    batchOpen_ = true;
}

void Database::Impl::onFileEventsEnd(bool inconclusive) {
    // Comes before every return, so restoreDirectoryCaches, which does nothing while a batch is
    // open, works again in each case.
    batchOpen_ = false;
    if (!lock_.held()) return;
    if (changesBlocked_) {
        // changesBlocked_ stays set here, so a later batch end, once the scan is over, still asks
        // for the rescan.
        if (scanState_ != kReady) {
            AM_printMessage("NOTE: file system changes blocked by database scan.");
            return;
        }
        // If the rescan is refused, the flags of this batch are still handled below.
        changesBlocked_ = false;
        // The full rebuild covers whatever this batch saw; a folder rebuild now would only wait
        // for the scan's mutex on the GUI thread.
        if (requestRescan(false, false, 0)) {
            presetListChanged_ = folderContentChanged_ = foldersChanged_ = rescanAfterBatch_ = false;
            return;
        }
    }
    if (inconclusive) {
        AM_printMessage("NOTE: Encountered inconclusive filesystem event, rescan is required.");
        recreateFolderCache();
        return;
    }
    // A copy, so a delegate that adds or removes itself during a call does not disturb the loops.
    const auto delegates = delegates_;
    if (foldersChanged_) {
        recreateFolderCache();
        for (auto* delegate : delegates)
            delegate->foldersChanged(owner_, true);
    }
    if (presetListChanged_)
        for (auto* delegate : delegates)
            delegate->presetListChanged(owner_);
    if (folderContentChanged_)
        for (auto* delegate : delegates)
            delegate->folderContentChanged(owner_);
    if (rescanAfterBatch_) requestRescan(false, false, 1);
}

std::optional<std::int64_t> Database::Impl::readPresetFile(const fs::path& folder, const std::string& name,
                                                           const std::string& extension) {
    // Names starting with ._ are macOS companion files for metadata, not presets.
    if (name.starts_with("._")) return std::nullopt;
    return parsePresetFile(folder / (name + extension));
}

void Database::Impl::applyInTransaction(const std::vector<fs::path>& replacedFiles,
                                        const std::vector<fs::path>& newFiles,
                                        const std::function<void(int, int)>& progress) {
    // Held to the end, also while progress runs: std::mutex is not recursive, so neither the
    // helpers nor the callback may lock it again.
    const std::lock_guard<std::mutex> guard(mutex_);
    AM_Sqlite::endTransaction transaction(connection_);
    // Index of the final file: 2 replaced and 3 new files report 0 to 4 against 4. A replaced file
    // without a row is passed over without a report, so the index may end lower.
    const int last = static_cast<int>(replacedFiles.size() + newFiles.size()) - 1;
    int index = 0;
    try {
        for (const fs::path& file : replacedFiles) {
            const auto id = findPresetIDForFile(file);
            if (!id) continue;
            // true leaves the marks in place, and parsing under the same ID lets them apply to the
            // new row. A failed removal undoes the whole batch.
            if (!removePreset(*id, true)) throw std::runtime_error("the old row could not be removed");
            if (!isVisibleFileName(file) || !parsePresetFile(file, *id)) dropMarks(connection_, *id);
            if (progress) progress(last, index);
            ++index;
        }
        for (const fs::path& file : newFiles) {
            // A new file that yields no row is passed over and still counts as progress.
            readPresetFile(file.parent_path(), file.stem().string(), file.extension().string());
            if (progress) progress(last, index);
            ++index;
        }
        transaction.commit();
    } catch (const std::runtime_error& e) {
        if (transaction.open()) transaction.rollback();
        AM_printMessage("could not rescan presets, error: %s\n", std::string(e.what()));
    }
}

} // namespace AM_Presets
