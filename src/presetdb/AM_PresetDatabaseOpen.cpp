// Opening a preset database: lock, version check and upgrade, preset tables, index repair, tags
// database, and the decision whether the presets must be scanned again.
#include "foundation/AM_Log.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_ProfileTime.h"

#include <ctime>
#include <fmt/format.h>
#include <sqlite3.h>

namespace AM_Presets {

namespace {

// One row holds the state of the whole file, so the queries below read and update it without a
// WHERE clause. scan is the flag that readScanFlag() reads, and tagCreate is compared with the
// creation stamp of the tags database.
const char* const kCreateGlobalsSql =
    "CREATE TABLE main.globals(version INT NOT NULL,product TEXT NOT NULL,creation "
    "INT NOT NULL,lastUp INT,count INT,dbcc INT NOT NULL,scan INT NOT NULL,tagCreate "
    "INT NOT NULL);";
// The row starts with scan=1, so a file whose first scan never cleared the flag is recovered at
// the next open. The version written here has to be at least kSchemaVersion, otherwise
// checkGlobals() would rebuild the file at each open by the lock holder.
const char* const kInsertGlobalsSql =
    "INSERT INTO main.globals(version, product, creation, lastUp, count, dbcc, scan, "
    "tagCreate) VALUES(9, ?, ?, ?, 1, 0, 1, 0);";
// Plain CREATE statements fail on existing tables, which is why createPresetTables() drops the old
// ones first. The index definitions are repeated in kRepairedIndexes and have to stay the same in
// both places.
const char* const kCreatePresetTablesSql =
    "CREATE TABLE main.presets(presetID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,format INT NOT "
    "NULL,path TEXT "
    "NOT NULL,last INT NOT NULL,author TEXT,desc TEXT,use TEXT,bank TEXT);CREATE TABLE main.tagMap(presetID "
    "INTEGER "
    "NOT NULL,tagID INTEGER NOT NULL);CREATE UNIQUE INDEX idi ON presets(presetID);CREATE INDEX idb ON "
    "presets(bank);CREATE INDEX idx ON presets(name, format, path);CREATE INDEX idp ON "
    "tagMap(presetID);CREATE INDEX "
    "idt ON tagMap(tagID);";

struct IndexStatement {
    const char* name;
    const char* sql;
};
// idb is not repaired: a file without it works, only bank lookups are slower.
const IndexStatement kRepairedIndexes[] = {
    {"idi", "CREATE UNIQUE INDEX idi ON presets(presetID);"},
    {"idx", "CREATE INDEX idx ON presets(name, format, path);"},
    {"idp", "CREATE INDEX idp ON tagMap(presetID);"},
    {"idt", "CREATE INDEX idt ON tagMap(tagID);"},
};

std::int64_t secondsSince1970() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

} // namespace

// Takes the lock, checks the schema, prepares the tables, attaches the tags database and then
// decides about a scan. Returns true only in the process that holds the lock, whether the presets
// are ready or a scan was just started; a repeated call on an open database only reloads the
// search lists and returns false.
bool Database::Impl::open(const std::filesystem::path& tagDefinitionFile,
                          const std::filesystem::path& nksMapFile, bool profile, bool scanOnStartup,
                          bool slowScan) {
    setProfileReference();
    if (scanState_ != kClosed) {
        steps_->reloadSearchLists(*this);
        notifySearchesChanged();
        return false;
    }
    scanState_ = kOpening;

    // Decided first: a process that does not hold the lock must not drop, create or dump tables
    // that the holder is working on.
    // A file opened for reading only is browsed as its holder left it: it can hold nobody's scan.
    const bool readOnly = sqlite3_db_readonly(connection_.get(), "main") == 1;
    if (readOnly)
        AM_printMessage(
            "%s",
            fmt::format("WARNING: preset database {} is read-only: presets are listed, nothing is saved "
                        "in it.",
                        path_.string()));
    const bool holder = !readOnly && lock_.lock();
    // Gives 0 for no globals table, 1 for an older schema and 2 for a current one. It asks lock_
    // whether it may change tables, so it has to follow the lock attempt.
    const int tableCheck = checkGlobals();
    if (holder) {
        if (tableCheck == 0) {
            createPresetTables();
            createScanTables();
        } else if (tableCheck == 1) {
            // Has to come before createPresetTables(), which drops the tagMap rows that hold the
            // marks.
            steps_->dumpFavourites(*this, profile);
            createPresetTables();
            createScanTables();
        } else {
            steps_->dumpFavourites(*this, profile);
            repairIndexes();
        }
    }
    // Tables made a moment ago have no stored directories to load, so only a file with a current
    // schema is read, and only while the cache in memory is still empty.
    if (tableCheck == 2 && storedCache_.children.empty()) loadCacheFromTable(true);

    // The suffix is joined to the file name without a separator: "tags.xml" becomes "tags.xmldb"
    // in the same folder.
    tagsDatabase_ = tagDefinitionFile;
    tagsDatabase_ += "db";
    // Runs before the attach, so that a tags database built here for the first time is already
    // found as a file.
    if (holder) steps_->updateTagDatabase(tagsDatabase_, tagDefinitionFile, nksMapFile);
    attachTagsDatabase(connection_);
    steps_->loadTagModel(*this);
    steps_->loadSearchLists(*this, holder);

    if (!holder) {
        // Flags 1 and 3 show as a rebuild, 0 and 2 as waiting. A flag that can't be read comes
        // back as 1 and therefore shows as a rebuild too.
        const int flag = readScanFlag();
        scanState_ = (flag == 1 || flag == 3) ? kRebuild : kWait;
        return false;
    }

    // checkGlobals() only logs a failed creation, so the table may still be absent here.
    if (AM_Sqlite::tableExists(connection_, "main.globals"))
        AM_Sqlite::exec(connection_, "UPDATE main.globals SET dbcc = 0;");

    bool scanNeeded = false;
    bool tagsStale = false;
    // Globals made just now (a new or rebuilt file) hold the flag and the tag stamp of their own
    // first scan, which follows below: nothing of an earlier process to recover or judge.
    switch (tableCheck == 2 ? readScanFlag() : -1) {
    case -1:
        break;
    // These are the values written further down just before a scan starts; finding one now means
    // that scan never cleared it. A failed read of the flag also lands here.
    case 1:
    case 2:
        AM_printMessage("ALERT! Recovering database from crash or misbehaving host...");
        scanNeeded = true;
        break;
    case 3:
        AM_printMessage("Recovering database from quitting while scanning...");
        scanNeeded = true;
        break;
    default:
        // Reached with flag 0, when no scan was interrupted. Rows made from an older tags database
        // still need a new scan.
        if (!tagDatabaseUnchanged()) {
            AM_printMessage("TagsDB and PresetDB out of sync (tag creation changed). Requires scanning...");
            scanNeeded = true;
            tagsStale = true;
        }
    }

    // The preset tables are empty in both cases, so the scan runs whatever scanOnStartup says.
    if (tableCheck == 0 || tableCheck == 1) {
        AM_Sqlite::exec(connection_, "UPDATE main.globals SET scan=1;");
        scanState_ = kRebuild;
        publishScanState();
        startScan(tableCheck, profile, slowScan, 0);
    } else if (scanOnStartup || scanNeeded) {
        // Written before the scan starts, so that a process ending in the middle leaves the flag
        // for the next open. For example, flag 3 leads to kRefresh, while flag 0 with differing
        // tag stamps leads to kRebuild; both store 2.
        AM_Sqlite::exec(connection_, "UPDATE main.globals SET scan=2;");
        scanState_ = tagsStale ? kRebuild : kRefresh;
        publishScanState();
        startScan(tableCheck, profile, slowScan, 0);
    } else {
        // The next timer tick publishes it.
        scanState_ = kReady;
    }
    return true;
}

// Counts this use in a current file, or replaces an outdated globals table when the lock is held.
// Without the lock it creates and drops nothing and only reports what it found.
int Database::Impl::checkGlobals() {
    const bool holder = lock_.held();
    int result = 0;
    if (AM_Sqlite::tableExists(connection_, "main.globals")) {
        const std::int64_t version = AM_Sqlite::queryInt(connection_, "SELECT version FROM main.globals;");
        if (version >= kSchemaVersion) {
            // The use counter is a side matter: if the update fails, as it does in a read-only
            // file, the error is logged and the schema still counts as current.
            try {
                const std::int64_t count =
                    AM_Sqlite::queryInt(connection_, "SELECT count FROM main.globals;");
                AM_Sqlite::Statement update(connection_, "UPDATE main.globals SET lastUp=?, count=?;");
                update.bindInt64(1, secondsSince1970());
                update.bindInt64(2, count + 1);
                update.run();
            } catch (const std::exception& e) {
                AM_printMessage("could not create tables, error: %s\n", e.what());
            }
            return 2;
        }
        if (!holder) return 1;
        AM_Sqlite::exec(connection_, "DROP TABLE IF EXISTS main.globals;");
        if (version < 3)
            AM_Sqlite::exec(connection_,
                            "DROP TABLE IF EXISTS main.tags; DROP TABLE IF EXISTS main.tagGroups;");
        result = 1;
    } else if (!holder) {
        return 0;
    }
    try {
        // SQLite may have no file name to give for a database, and product is NOT NULL, so an
        // empty text takes its place.
        const char* file = sqlite3_db_filename(connection_.get(), "main");
        const std::int64_t now = secondsSince1970();
        // The table and its row belong together: commit() is reached only when both statements
        // succeeded.
        AM_Sqlite::endTransaction transaction(connection_);
        AM_Sqlite::exec(connection_, kCreateGlobalsSql);
        AM_Sqlite::Statement insert(connection_, kInsertGlobalsSql);
        insert.bindText(1, file ? file : "");
        insert.bindInt64(2, now);
        insert.bindInt64(3, now);
        insert.run();
        transaction.commit();
    } catch (const std::exception& e) {
        AM_printMessage("could not create tables, error: %s\n", e.what());
    }
    return result;
}

// Returns whether an older presets table was replaced. The rows in tagMap go with it, so marks
// worth keeping have to be dumped beforehand.
bool Database::Impl::createPresetTables() {
    const bool existed = AM_Sqlite::tableExists(connection_, "main.presets");
    if (existed) {
        const StepTimer timer;
        AM_Sqlite::exec(connection_, "DROP TABLE IF EXISTS main.tagMap; DROP TABLE IF EXISTS main.search; "
                                     "DROP TABLE IF EXISTS main.presets;");
        logTiming("clean old scan tables", timer.seconds());
    }
    const StepTimer timer;
    AM_Sqlite::exec(connection_, kCreatePresetTablesSql);
    logTiming("database setup", timer.seconds());
    return existed;
}

// Follows createPresetTables(), because ANALYZE names an index made there.
void Database::Impl::createScanTables() {
    createDirectoryCacheTable(connection_);
    // Makes sqlite_stat1, which the scan's analysis of idt would otherwise create.
    AM_Sqlite::exec(connection_, "ANALYZE idt;");
}

// Each index is tried by itself, so a failure is logged and the remaining ones still get their
// turn.
void Database::Impl::repairIndexes() {
    for (const auto& index : kRepairedIndexes) {
        if (AM_Sqlite::objectExists(connection_, index.name, "index")) continue;
        AM_printMessage("WARNING: index %s didn't exist. Trying to create.", index.name);
        try {
            AM_Sqlite::exec(connection_, index.sql);
        } catch (const std::exception& e) {
            AM_printMessage("%s", fmt::format("ERROR: could not create index {}. {}", index.name, e.what()));
        }
    }
}

void Database::Impl::attachTagsDatabase(const AM_Sqlite::Connection& connection) {
    // Attaching a missing file would create an empty one that later counts as built.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(tagsDatabase_, ec)) {
        AM_printMessage("%s",
                        fmt::format("WARNING: tags database {} not found; presets are listed without tags.",
                                    tagsDatabase_.string()));
        return;
    }
    // The flag is set only after the attach returned, because tagDatabaseUnchanged() relies on it
    // before querying the tagsDB schema.
    AM_Sqlite::attachDatabase(connection, tagsDatabase_.string(), "tagsDB");
    tagsAttached_ = true;
}

// The presets carry the stamp of the tags database they were scanned with. With creation 200 there
// and tagCreate 100 here the result is false, and open() starts a scan.
bool Database::Impl::tagDatabaseUnchanged() {
    // Without a tags database the tag rows cannot be current.
    if (!tagsAttached_) return false;
    return AM_Sqlite::queryInt(connection_, "SELECT creation FROM tagsDB.tagGlobals;") ==
           AM_Sqlite::queryInt(connection_, "SELECT tagCreate FROM main.globals;");
}

// Steps a statement that is kept between calls. The value is copied before the reset, which ends
// access to the row, and the reset comes before the error check so that a failed step doesn't
// leave the statement active. Values outside 1 to 3 count as 0, so a stored 7 reads as no scan
// pending.
int Database::Impl::readScanFlag() {
    try {
        scanFlag_.acquire();
        const int rc = scanFlag_.step();
        scanFlag_.setPosition(0);
        const std::int64_t flag = rc == SQLITE_ROW ? scanFlag_.nextInt64() : 0;
        scanFlag_.statement().reset();
        if (rc != SQLITE_ROW) AM_Sqlite::throwOnError(rc);
        return (flag >= 1 && flag <= 3) ? static_cast<int>(flag) : 0;
    } catch (const std::exception& e) {
        AM_printMessage("sqlite exception: %s", e.what());
        // Looked at again on the next tick, whatever the files say.
        fileStamp_.invalidate();
        // An unreadable flag is treated like an interrupted scan: the lock holder scans again,
        // other processes show a rebuild.
        return 1;
    }
}

} // namespace AM_Presets
