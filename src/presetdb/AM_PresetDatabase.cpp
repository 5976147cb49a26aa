// The database handle and its object: construction, destruction, delegates and the scan thread.
#include "presetdb/AM_PresetDatabase.h"

#include "foundation/AM_Log.h"
#include "foundation/AM_ThreadName.h"
#include "presetdb/AM_DatabaseUpdatesDelegate.h"
#include "presetdb/AM_PresetDatabaseImpl.h"

#include <algorithm>
#include <chrono>
#include <sqlite3.h>
#include <string>
#include <thread>

namespace AM_Presets {

namespace {

// Process-wide constants of the statement slots, built before any database exists.
const char* const kInsertPresetSql =
    "INSERT INTO main.presets (presetID, name, format, path, last, author, desc, use, "
    "bank) VALUES(?, ?, ?, ?, ?,  ?, ?, ?,?);";
const std::string kListEntrySql = "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM main.presets p "
                                  "LEFT JOIN tagMap m ON m.presetID = "
                                  "p.presetID AND m.tagID < " +
                                  std::to_string(Database::Impl::kFirstCategoryTagId) +
                                  " WHERE p.presetID=?;";
const char* const kMetaSql = "SELECT author, desc, use, bank FROM main.presets WHERE presetID=?;";
const char* const kTagsSql = "SELECT tagID FROM main.tagMap WHERE presetID=? ORDER BY tagID;";

// An in-memory database is this connection's alone: its lock needs no file (nor a writable folder).
std::filesystem::path lockPathOf(const std::filesystem::path& path) {
    if (path.empty() || path == ":memory:") return {};
    std::filesystem::path lockPath = path;
    lockPath += ".lock";
    return lockPath;
}

} // namespace

Database::Database(const std::filesystem::path& path, std::shared_ptr<DatabaseSteps> steps)
    : impl_(std::make_unique<Impl>(this, path, std::move(steps))) {}

Database::~Database() = default;

bool Database::open(const std::filesystem::path& tagDefinitionFile, const std::filesystem::path& nksMapFile,
                    bool profile, bool scanOnStartup, bool slowScan) {
    return impl_->open(tagDefinitionFile, nksMapFile, profile, scanOnStartup, slowScan);
}

void Database::addScanRoot(const std::filesystem::path& databaseRoot,
                           const std::filesystem::path& fileSystemRoot) {
    impl_->addScanRoot(databaseRoot, fileSystemRoot);
}

int Database::count(const std::string& sql) {
    // Callers list what there is: a database that cannot answer has nothing to list.
    try {
        AM_Sqlite::Statement statement(impl_->connection(), sql.c_str());
        if (statement.step() != SQLITE_ROW) return 0;
        return static_cast<int>(statement.columnInt64(0));
    } catch (const std::exception& e) {
        AM_printMessage("ERROR: preset database count failed: %s", e.what());
        return 0;
    }
}

void Database::addUpdatesDelegate(DatabaseUpdatesDelegate* delegate, AM_IdleTaskList* idleTasks) {
    impl_->addDelegate(delegate, idleTasks);
}

void Database::removeTagEverywhere(const std::optional<std::vector<std::int64_t>>& tagIDs) {
    impl_->removeTagsEverywhere(tagIDs);
}

void Database::removeUpdatesDelegate(DatabaseUpdatesDelegate* delegate, AM_IdleTaskList* idleTasks) {
    impl_->removeDelegate(delegate, idleTasks);
}

Database::Impl::Impl(Database* owner, const std::filesystem::path& path, std::shared_ptr<DatabaseSteps> steps)
    : owner_(owner), connection_(AM_Sqlite::open(path.string())), path_(path),
      steps_(steps ? std::move(steps) : std::make_shared<DatabaseSteps>()), lock_(lockPathOf(path)),
      insert_(connection_, kInsertPresetSql), listEntry_(connection_, kListEntrySql.c_str()),
      meta_(connection_, kMetaSql), tags_(connection_, kTagsSql),
      scanFlag_(connection_, "SELECT scan FROM main.globals;"), fileStamp_(path) {
    configure(connection_);
}

Database::Impl::~Impl() {
    if (observer_) {
        observer_->removeListener(this);
        observer_.reset();
    }
    abortScan();
    insert_.release();
    listEntry_.release();
    meta_.release();
    tags_.release();
    scanFlag_.release();
    // The delegates are not told: saying goodbye is the preset manager's duty.
    delegates_.clear();
    lock_.unlock();
}

void Database::Impl::configure(const AM_Sqlite::Connection& connection) {
    AM_Sqlite::exec(connection, "PRAGMA foreign_keys=OFF");
    AM_Sqlite::exec(connection, ("PRAGMA synchronous=" + std::to_string(3)).c_str());
    // A file SQLite could open for reading only keeps its journal mode: changing it is a write.
    // Two processes opening one new file at once: the switch needs the file alone, and SQLite
    // answers busy at once where waiting could deadlock, so it is tried again for a while.
    for (int attempt = 1;; ++attempt) {
        try {
            if (sqlite3_db_readonly(connection.get(), "main") != 1 &&
                AM_Sqlite::journalMode(connection) != AM_Sqlite::Wal)
                AM_Sqlite::exec(connection, "PRAGMA journal_mode = WAL");
            break;
        } catch (const std::exception& e) {
            if (attempt == 40) throw;
            AM_printMessage("AM_Presets::Database: the journal mode waits (%s)", e.what());
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    // Searches read every preset row; a library of 100,000 presets is some 28 MB of pages, which
    // the default 2 MB page cache would read from the file system again on every search.
    AM_Sqlite::exec(connection, "PRAGMA cache_size=-32768");
}

void Database::Impl::addScanRoot(const std::filesystem::path& databaseRoot,
                                 const std::filesystem::path& fileSystemRoot) {
    for (const auto& root : scanRoots_)
        if (root.first == databaseRoot) return;
    scanRoots_.emplace_back(databaseRoot, fileSystemRoot);
}

void Database::Impl::addDelegate(DatabaseUpdatesDelegate* delegate, AM_IdleTaskList* idleTasks) {
    delegates_.push_back(delegate);
    delegate->scanStateChanged(owner_, publishedState_, 0);
    if (idleTasks) idleTasks->addIdleTask(this);
}

void Database::Impl::removeDelegate(DatabaseUpdatesDelegate* delegate, AM_IdleTaskList* idleTasks) {
    if (idleTasks) idleTasks->removeIdleTask(this);
    const auto found = std::find(delegates_.begin(), delegates_.end(), delegate);
    if (found == delegates_.end()) return;
    delegates_.erase(found);
    if (delegates_.empty()) abortScan();
}

void Database::Impl::startScan(int tableCheck, bool profile, bool slowScan, int mode) {
    if (scanThread_.joinable() && scanThread_.get_id() != std::this_thread::get_id()) scanThread_.join();
    ScanRequest request;
    request.tableCheck = tableCheck;
    request.profile = profile;
    request.slowScan = slowScan;
    request.mode = mode;
    // The scan's transaction must not swallow the GUI thread's writes: it gets a connection of
    // its own. An in-memory database exists only on its one connection.
    const char* file = sqlite3_db_filename(connection_.get(), "main");
    if (file && *file) {
        request.connection = AM_Sqlite::open(file);
        configure(request.connection);
        if (tagsAttached_) AM_Sqlite::attachDatabase(request.connection, tagsDatabase_.string(), "tagsDB");
    } else {
        request.connection = connection_;
    }
    scanning_ = true;
    try {
        scanThread_ = std::thread(&Impl::scanThreadEntry, this, std::move(request));
    } catch (...) {
        scanning_ = false;
        throw;
    }
}

void Database::Impl::scanThreadEntry(ScanRequest request) {
    AM_STD::setThreadName(kScanThreadName);
    try {
        steps_->runScan(*this, request);
    } catch (const std::exception& e) {
        AM_printMessage("ERROR: preset scan failed: %s", e.what());
    }
    scanning_ = false;
}

void Database::Impl::abortScan() {
    if (!scanThread_.joinable() || scanThread_.get_id() == std::this_thread::get_id()) return;
    AM_printMessage("waiting for preset scan to abort...");
    abortRequested_ = true;
    scanThread_.join();
    abortRequested_ = false;
}

} // namespace AM_Presets
