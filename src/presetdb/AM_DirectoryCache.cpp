// The directory cache: the tree, its rows in main.dirCache, saving, loading and reloading.
#include "presetdb/AM_DirectoryCache.h"

#include "foundation/AM_Log.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_ProfileTime.h"

#include <sqlite3.h>
#include <vector>

namespace AM_Presets {

namespace {

// Keeps a tree of folders in memory and stores it as flat rows that carry only a depth. Saving
// writes a parent before its children, and loading rebuilds the nesting from how the depth changes
// between neighbouring rows, so the row order is part of the format. Impl holds two such trees,
// storedCache_ and scanCache_, each with a valid flag; reloading refills both from the table under
// mutex_ and then tells the observer.
const char* const kCreateDirCacheSql =
    "CREATE TABLE main.dirCache(level INTEGER NOT NULL,fsPath TEXT NOT NULL,dbPath TEXT NOT NULL);";

// Writes the node first and then its subtree, the order loadDirectoryCache relies on. Starting at
// 0, the root, \Local and \Local\Pads get the levels 0, 1 and 2.
void writeDirectoryNode(AM_Sqlite::Statement& insert, const Database::DirectoryCache& node,
                        std::int64_t level) {
    insert.bindInt64(1, level);
    insert.bindText(2, node.fsPath.string());
    insert.bindText(3, node.dbPath.string());
    const int rc = insert.step();
    if (rc != SQLITE_DONE) AM_Sqlite::throwOnError(rc);
    // One statement serves the whole recursion, so it is reset here, before a child binds its own
    // values.
    insert.reset();
    insert.clearBindings();
    for (const auto& child : node.children)
        writeDirectoryNode(insert, child, level + 1);
}

} // namespace

Database::DirectoryCache* Database::DirectoryCache::find(std::string_view name) {
    for (auto& child : children) {
        const std::string db = child.dbPath.string();
        // \Local\Pads compares as Pads; a path without a backslash compares whole.
        const std::size_t cut = db.find_last_of('\\');
        const std::string_view last =
            cut == std::string::npos ? std::string_view(db) : std::string_view(db).substr(cut + 1);
        if (last == name) return &child;
    }
    return nullptr;
}

bool Database::DirectoryCache::containsResolvedPath(const std::filesystem::path& path) const {
    // Nodes loaded from the table have an empty resolved path, since the table has no column for
    // it.
    if (resolvedPath == path) return true;
    for (const auto& child : children)
        if (child.containsResolvedPath(path)) return true;
    return false;
}

void Database::Impl::saveDirectoryCache(const DirectoryCache& root, const AM_Sqlite::Connection& connection,
                                        bool profile) {
    const StepTimer timer;
    AM_Sqlite::endTransaction transaction(connection);
    if (AM_Sqlite::tableExists(connection, "dirCache"))
        AM_Sqlite::exec(connection, "DELETE FROM dirCache;");
    else
        createDirectoryCacheTable(connection);
    // Prepared only now, because SQLite cannot prepare an INSERT into a table that does not exist.
    AM_Sqlite::Statement insert(connection,
                                "INSERT INTO main.dirCache (level, fsPath, dbPath) VALUES(?, ?, ?);");
    writeDirectoryNode(insert, root, 0);
    if (profile) logTiming("update directory cache", timer.seconds());
    transaction.commit();
}

void Database::Impl::createDirectoryCacheTable(const AM_Sqlite::Connection& connection) {
    if (!AM_Sqlite::tableExists(connection, "dirCache")) AM_Sqlite::exec(connection, kCreateDirCacheSql);
}

bool Database::Impl::loadDirectoryCache(DirectoryCache& root, const AM_Sqlite::Connection& connection,
                                        bool profile) {
    const StepTimer timer;
    root.children.clear();
    try {
        AM_Sqlite::Statement select(connection, "SELECT level, fsPath, dbPath FROM main.dirCache");
        DirectoryCache* parent = &root;
        DirectoryCache* lastAdded = &root;
        // Holds one entry per open level, so its size equals depth. With levels 1, 2, 1 for
        // folders A, B, C, A goes below the root, B below A, and for C one pop brings the root
        // back as parent.
        std::vector<DirectoryCache*> parents;
        std::int64_t depth = 0;
        for (;;) {
            const int rc = select.step();
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) AM_Sqlite::throwOnError(rc);
            // The rows are outside data: the root row and nonsense levels carry no folder.
            const std::int64_t level = select.columnInt64(0);
            if (level <= 0) continue;
            while (level < depth && !parents.empty()) {
                parent = parents.back();
                parents.pop_back();
                --depth;
            }
            if (level > depth) {
                // A row more than one level deeper still goes only one level down.
                parents.push_back(parent);
                parent = lastAdded;
                ++depth;
            }
            parent->children.emplace_back(std::filesystem::path(select.columnText(1)),
                                          std::filesystem::path(select.columnText(2)));
            lastAdded = &parent->children.back();
        }
    } catch (const std::exception& e) {
        AM_printMessage("sqlite error:%s\n", e.what());
        return false;
    }
    if (profile) logTiming("restore directory cache", timer.seconds());
    return true;
}

bool Database::Impl::loadCacheFromTable(bool profile) {
    const std::lock_guard<std::mutex> guard(mutex_);
    try {
        if (!AM_Sqlite::tableExists(connection_, "dirCache")) return false;
        AM_Sqlite::Statement root(connection_, "SELECT fsPath FROM main.dirCache WHERE level=0");
        // The root row must hold a single backslash as its path; any other value rejects the table
        // and the caller gets false. A table without a root row is not rejected.
        if (root.step() == SQLITE_ROW && root.columnText(0) != "\\") {
            // Ends the read before the DELETE runs on the same connection.
            root.release();
            // Only the lock holder writes; another process just leaves the table alone.
            if (lock_.held()) AM_Sqlite::exec(connection_, "DELETE FROM dirCache");
            return false;
        }
    } catch (const std::exception& e) {
        AM_printMessage("sqlite error:%s\n", e.what());
        return false;
    }
    storedCacheValid_ = false;
    loadDirectoryCache(storedCache_, connection_, profile);
    storedCacheValid_ = true;
    return true;
}

void Database::Impl::restoreDirectoryCaches() {
    // A file-event batch reloads once at its end.
    if (batchOpen_) return;
    {
        const std::lock_guard<std::mutex> guard(mutex_);
        storedCacheValid_ = false;
        loadDirectoryCache(storedCache_, connection_, false);
        storedCacheValid_ = true;
        scanCacheValid_ = false;
        loadDirectoryCache(scanCache_, connection_, false);
        scanCacheValid_ = true;
    }
    // Outside the block, so mutex_ is free again: std::mutex is not recursive, and an update()
    // that came back for it would deadlock.
    if (observer_) observer_->update();
}

} // namespace AM_Presets
