// Changes without a scan: renaming and moving presets, meta fields, folder renames and removals,
// mark removal; and the rescan request. Every change raises the change counter afterwards.
#include "foundation/AM_Log.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_ProfileTime.h"

#include <fmt/format.h>
#include <sqlite3.h>

namespace AM_Presets {

namespace {

// GLOB pattern of everything below the folder: every pattern character matches only itself.
std::string globBelow(const std::string& folder) {
    // Characters of a set such as `[*]` stand for themselves in GLOB, so a folder `\A[1]` becomes
    // `\A[[]1[]]\*`. Unescaped, the `[1]` would match the single character 1 and miss the real
    // folder. The backslash before the final star keeps a sibling such as `\A[1]b` out; the star
    // itself also crosses further backslashes, so deeper levels match too.
    std::string pattern;
    pattern.reserve(folder.size() + 2);
    for (char c : folder) {
        if (c == '[' || c == ']' || c == '*' || c == '?') {
            pattern += '[';
            pattern += c;
            pattern += ']';
        } else {
            pattern += c;
        }
    }
    return pattern + "\\*";
}

// A column name can't be bound as a parameter, so it is pasted into the SQL; choosing it from
// these literals keeps caller text out of the statement. Null marks a kind without a column.
const char* fieldColumn(int kind) {
    switch (kind) {
    case 1:
        return "author";
    case 2:
        return "desc";
    case 3:
        return "use";
    case 4:
        return "name";
    case 7:
        return "bank";
    default:
        return nullptr;
    }
}

} // namespace

// The equality is needed because the pattern demands a backslash after the folder and so misses
// the folder itself. The column goes into the text as it is.
std::string Database::Impl::folderCondition(const std::string& column) {
    return "(" + column + " GLOB ?1 OR " + column + " = ?2)";
}

void Database::Impl::bindFolder(AM_Sqlite::Statement& statement, const std::string& databaseFolder) {
    statement.bindText(1, globBelow(databaseFolder));
    statement.bindText(2, databaseFolder);
}

// The new name and the raised counter are committed together; an error thrown between them takes
// the rename back as well.
void Database::Impl::renamePreset(std::int64_t presetID, const std::string& name) {
    AM_Sqlite::endTransaction transaction(connection_);
    try {
        AM_Sqlite::Statement s(connection_, "UPDATE main.presets SET name=? WHERE presetID=?;");
        s.bindText(1, name);
        s.bindInt64(2, presetID);
        s.run();
        bumpChangeCounter();
        transaction.commit();
    } catch (const std::runtime_error& e) {
        if (transaction.open()) transaction.rollback();
        AM_printMessage("sqlite error:%s\n", std::string(e.what()));
    }
}

void Database::Impl::setPresetPath(std::int64_t presetID, const std::string& databaseFolder) {
    try {
        AM_Sqlite::Statement s(connection_, "UPDATE main.presets SET path=? WHERE presetID=?;");
        s.bindText(1, databaseFolder);
        s.bindInt64(2, presetID);
        s.run();
        bumpChangeCounter();
    } catch (const std::runtime_error& e) {
        AM_printMessage("sqlite error:%s\n", std::string(e.what()));
    }
}

void Database::Impl::updatePresetField(std::int64_t presetID, int kind, const std::string& value) {
    const char* column = fieldColumn(kind);
    try {
        // Thrown inside the try so that an unknown kind ends in the same log line as an SQLite
        // error, with no row written and the counter left alone.
        if (!column) throw std::runtime_error("no column for field kind " + std::to_string(kind));
        AM_Sqlite::Statement s(
            connection_, (std::string("UPDATE main.presets SET ") + column + "=? WHERE presetID=?;").c_str());
        s.bindText(1, value);
        s.bindInt64(2, presetID);
        s.run();
        bumpChangeCounter();
    } catch (const std::runtime_error& e) {
        // The column may be null here, and fmt rejects a null C string.
        AM_printMessage("%s", fmt::format("could not change field {} to '{}' for presetID {}, error: {}\n",
                                          column ? column : "", value, presetID, e.what()));
    }
}

// Folders come from preset rows, so one that holds no preset directly is missing from the result.
// After an error the folders read so far are returned.
std::vector<std::string> Database::Impl::presetFoldersBelow(const std::string& databaseFolder) {
    std::vector<std::string> folders;
    try {
        AM_Sqlite::Statement s(
            connection_,
            ("SELECT path FROM main.presets WHERE " + folderCondition("path") + " GROUP BY path;").c_str());
        bindFolder(s, databaseFolder);
        for (;;) {
            const int rc = s.step();
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) AM_Sqlite::throwOnError(rc);
            folders.push_back(s.columnText(0));
        }
    } catch (const std::runtime_error& e) {
        AM_printMessage("sqlite error:%s\n", std::string(e.what()));
    }
    return folders;
}

void Database::Impl::renameFolderPaths(const std::string& oldFolder, const std::string& newFolder,
                                       bool rebuild) {
    std::vector<std::string> folders = presetFoldersBelow(oldFolder);
    // Covers the folder itself even if the query failed. If the query already returned it, the
    // second update normally finds no rows left under the old path.
    folders.push_back(oldFolder);
    for (const std::string& path : folders) {
        // Swaps the prefix and keeps the rest: with `\A` renamed to `\B`, `\A\Sub` becomes `\B`
        // plus `\Sub`.
        const std::string target = path == oldFolder ? newFolder : newFolder + path.substr(oldFolder.size());
        // Caught per path, so one failing update is logged and the remaining folders are still
        // renamed.
        try {
            AM_Sqlite::Statement s(connection_, "UPDATE main.presets SET path=? WHERE path=?;");
            s.bindText(1, target);
            s.bindText(2, path);
            s.run();
        } catch (const std::runtime_error& e) {
            AM_printMessage("sqlite error:%s\n", std::string(e.what()));
        }
    }
    // The updates above touch main.presets alone; without rebuild the directory cache keeps the
    // old paths.
    if (rebuild) recreateFolderCache();
    bumpChangeCounter();
}

void Database::Impl::removeFolder(const std::string& databaseFolder) {
    const std::string tags =
        "DELETE FROM main.tagMap WHERE presetID IN (SELECT presetID FROM main.presets WHERE " +
        folderCondition("path") + ");";
    const std::string presets = "DELETE FROM main.presets WHERE " + folderCondition("path") + ";";
    const std::string caches = "DELETE FROM main.dirCache WHERE " + folderCondition("dbPath") + ";";
    AM_Sqlite::endTransaction transaction(connection_);
    try {
        // Tags must go first: their subquery finds the preset IDs through rows that the second
        // statement deletes.
        for (const std::string* sql : {&tags, &presets, &caches}) {
            AM_Sqlite::Statement s(connection_, sql->c_str());
            bindFolder(s, databaseFolder);
            s.run();
        }
        bumpChangeCounter();
    } catch (const std::runtime_error& e) {
        AM_printMessage("could not delete presets in dir '%s', error: %s\n", databaseFolder,
                        std::string(e.what()));
        if (transaction.open()) transaction.rollback();
    }
    // Runs after success and failure alike. After a rollback the table holds its old rows again;
    // after success the deletes are still uncommitted, but SQLite shows a connection its own
    // changes.
    restoreDirectoryCaches();
    if (transaction.open()) transaction.commit();
}

// An empty list is not the same as no list: it deletes nothing, yet the counter still rises.
void Database::Impl::removeTagsEverywhere(const std::optional<std::vector<std::int64_t>>& tagIDs) {
    std::vector<std::int64_t> ids;
    if (tagIDs) {
        ids = *tagIDs;
    } else {
        // Mark indexes serve directly as tag IDs. With four marks this gives 1, 2 and 3; with none
        // or one the list stays empty.
        for (std::int32_t mark = 1; mark < markCount(); ++mark)
            ids.push_back(mark);
    }
    for (std::int64_t id : ids) {
        try {
            AM_Sqlite::Statement s(connection_, "DELETE FROM main.tagMap WHERE tagID=?;");
            s.bindInt64(1, id);
            s.run();
        } catch (const std::runtime_error& e) {
            AM_printMessage("sqlite error:%s\n", std::string(e.what()));
        }
    }
    bumpChangeCounter();
}

bool Database::Impl::requestRescan(bool profile, bool slowScan, int mode) {
    // Only the lock holder scans; the others follow its flag.
    if (!lock_.held()) return false;
    if (scanState_ != kReady && scanState_ != kOpening) return false;
    const int flag = readScanFlag();
    // An unreadable flag reads as 1, so it refuses the rescan too.
    if (flag != 0 && flag != 3) return false;
    setProfileReference();
    // A finished thread stays joinable until joined, and startScan needs it joined. The ID test is
    // there because a thread can't join itself.
    if (scanThread_.joinable() && scanThread_.get_id() != std::this_thread::get_id()) scanThread_.join();
    // Not caught here: if this write throws, the state is still unchanged and no scan has started.
    AM_Sqlite::exec(connection_, "UPDATE main.globals SET scan=2;");
    scanState_ = kRefresh;
    publishScanState();
    // The marks are dumped before the thread starts, because the full rebuild gives them back from
    // that dump.
    if (mode == 0) steps_->dumpFavourites(*this, profile);
    startScan(2, profile, slowScan, mode);
    // True means the scan was started, not that it has finished.
    return true;
}

} // namespace AM_Presets
