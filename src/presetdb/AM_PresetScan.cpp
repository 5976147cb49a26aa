// The preset scan: walks the scan roots into the scan directory cache, collects the preset files,
// parses their meta blocks and writes all rows in one transaction on the scan thread.
#include "foundation/AM_FileView.h"
#include "foundation/AM_Log.h"
#include "presetdb/AM_LogTableCount.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetFormats.h"
#include "presetdb/AM_PresetParseDelegate.h"
#include "presetdb/AM_PresetScanSteps.h"
#include "presetdb/AM_ProfileTime.h"

#include <chrono>
#include <cmath>
#include <deque>
#include <fmt/format.h>
#include <sqlite3.h>
#include <thread>

namespace AM_Presets {

namespace fs = std::filesystem;

namespace {

// Fills the preset tables from the files under the scan roots. runScan drives the work while
// holding mutex_: scanDirectory builds the folder tree in scanCache_ and collects candidates in
// scanRecords_, scanPresets parses them, and insertPresets writes the rows in one transaction. A
// record whose format is 0 is passed over by the later steps, which is how a file is dropped
// without moving the others. An abort or failure leaves through markScanInterrupted, which stores
// in the database that the scan did not finish. recreateFolderCache reuses the walk for the folder
// tree alone.
constexpr std::size_t kReservedRecords = 30000;
constexpr double kSlowScanSeconds = 60.0;

const char* const kInsertRowSql =
    "INSERT INTO main.presets (presetID, name, format, path, last, author, desc, use, "
    "bank) VALUES(?, ?, ?, ?, ?,  ?, ?, ?, ?);";
const char* const kInsertTagSql = "INSERT INTO main.tagMap(presetID,tagID) VALUES(?,?);";

struct CountLine {
    const char* indent;
    const char* label;
    const char* sql;
};
const CountLine kLibraryCounts[] = {
    {"  ", "presets", "SELECT COUNT(*) FROM main.presets;"},
    {"    ", "vkp", "SELECT COUNT(*) FROM main.presets WHERE format=1;"},
    {"    ", "other", "SELECT COUNT(*) FROM main.presets WHERE NOT format=1;"},
    {"  ", "tags in presets", "SELECT COUNT(*) FROM main.tagMap;"},
    {"    ", "fav", "SELECT COUNT(*) FROM main.tagMap WHERE tagID > 0 AND tagID < 10000;"},
    {"    ", "junk", "SELECT COUNT(*) FROM main.tagMap WHERE tagID = 0;"},
    {"    ", "other", "SELECT COUNT(*) FROM main.tagMap WHERE tagID >= 10000;"},
    {"  ", "search entries", "SELECT COUNT(*) FROM main.searchHistory;"},
    {"  ", "saved searches", "SELECT COUNT(*) FROM main.savedSearches;"},
    {"  ", "fav dump cache", "SELECT COUNT(*) FROM main.favDump;"},
    {"  ", "soundbanks cnt", "SELECT COUNT(DISTINCT bank) FROM main.presets;"},
};

// The file clock may count from another epoch than 1970, so the time is converted to the system
// clock before it is cut to whole seconds. A file that cannot be read makes this throw.
std::int64_t fileLastWriteSeconds(const fs::path& file) {
    const auto written = fs::last_write_time(file);
    const auto system = std::chrono::file_clock::to_sys(written);
    return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

// The database path's last element ('\' separated; '/' too, for roots given as file paths).
std::string lastElement(const std::string& databasePath) {
    // "User\Bass" gives "Bass", a path without separators is returned whole, and one that ends in
    // a separator gives an empty string.
    const std::size_t cut = databasePath.find_last_of("\\/");
    return cut == std::string::npos ? databasePath : databasePath.substr(cut + 1);
}

void logNameWithBackslash(const fs::path& path) {
    AM_printMessage("%s",
                    fmt::format("WARNING: skipping '{}': a name holding '\\' cannot be stored in the preset "
                                "database.",
                                path.string()));
}

// The steady clock has an arbitrary start, so these values are good for differences only; unlike
// the wall clock it does not jump when the system time is set.
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The label is the format string itself: with share set it needs a fifth number, the percentage of
// scanTotal. A total of 2 s out of 8 s prints 25. No files or a zero scanTotal print 0 instead of
// dividing by zero.
void logTimes(const char* label, const ScanStatistics::Times& t, std::int64_t files, double scanTotal,
              bool share) {
    const double average = files > 0 ? t.total / static_cast<double>(files) : 0.0;
    if (share)
        AM_printMessage(label, t.minimum, average, t.maximum, t.total,
                        scanTotal > 0.0 ? t.total / scanTotal * 100.0 : 0.0);
    else
        AM_printMessage(label, t.minimum, average, t.maximum, t.total);
}

} // namespace

// The first file after a reset sets minimum, maximum and total alike, so the zeros from reset()
// never pass for a minimum. Times of 4, 2 and 5 then give minimum 2, maximum 5 and total 11.
void ScanStatistics::add(double scanTime, double loadTime, double parseTime) {
    const double values[3] = {scanTime, loadTime, parseTime};
    Times* times[3] = {&scan, &load, &parse};
    for (int i = 0; i < 3; ++i) {
        Times& t = *times[i];
        if (!timed) {
            t.minimum = t.maximum = t.total = values[i];
            continue;
        }
        if (values[i] < t.minimum)
            t.minimum = values[i];
        else if (values[i] > t.maximum)
            t.maximum = values[i];
        t.total += values[i];
    }
    files = timed ? files + 1 : 1;
    // Set after the loop, because all three timings of the first file must still see it as false.
    timed = true;
}

void PresetScanSteps::runScan(Database::Impl& db, const ScanRequest& request) {
    db.runScan(request);
}

void PresetScanSteps::dumpFavourites(Database::Impl& db, bool profile) {
    db.dumpFavourites(profile);
}

// Called by insertPresets inside its open transaction, so the restored marks and the cleaning
// after them are committed or rolled back together with the preset rows.
void PresetScanSteps::restoreFavourites(Database::Impl& db, const AM_Sqlite::Connection& connection,
                                        bool profile) {
    db.restoreFavourites(connection, profile);
    db.cleanFavourites(connection, profile);
}

// The connection is not used here; the two text files are looked for directly in the given folder.
void PresetScanSteps::importOldFavourites(Database::Impl& db, const AM_Sqlite::Connection&,
                                          const std::filesystem::path& folder, bool profile) {
    db.restoreOldFavourites(folder / "Junk.db.txt", 0, profile);
    db.restoreOldFavourites(folder / "Favourites.db.txt", 1, profile);
}

// Returns true only after the rows are committed and the scan flag is back to 0. With mode 0 the
// tables are rebuilt, with mode 1 only files without a row are added. The request may bring its
// own connection; otherwise the database's own is used. mutex_ is held from here to the end, so
// nothing called below may lock it again.
bool Database::Impl::runScan(const ScanRequest& request) {
    const AM_Sqlite::Connection& connection = request.connection ? request.connection : connection_;
    std::unique_lock<std::mutex> guard(mutex_);
    try {
        if (request.profile) {
            AM_printMessage("preset library stats");
            for (const CountLine& line : kLibraryCounts)
                logTableCount(line.indent, line.label, line.sql, connection);
            AM_printMessage("scanning presets:");
        }
        scanning_ = true;
        statistics_.reset();
        progress_ = 0.0f;
        const StepTimer scanTimer;
        const double clockStart = scanClock_ ? scanClock_() : steadySeconds();

        // The tree is marked invalid before it is emptied and becomes valid again once all roots
        // are walked, so an aborted walk never leaves a partial tree marked as valid.
        scanCacheValid_ = false;
        scanRecords_.clear();
        scanRecords_.reserve(kReservedRecords);
        scanCache_.children.clear();

        for (const auto& [databaseRoot, fileSystemRoot] : scanRoots_) {
            fs::path root;
            bool isFolder = false;
            try {
                root = fs::absolute(fileSystemRoot);
                // A root that does not exist gives false and is passed over without a message.
                // Other errors throw and end the whole scan, because a mode 0 write would
                // otherwise delete the rows of a root that merely could not be read.
                isFolder = fs::is_directory(root);
            } catch (const std::exception& e) {
                AM_printMessage("%s", fmt::format("ERROR: during directory scan '{}' - {}",
                                                  fileSystemRoot.string(), e.what()));
                AM_printMessage("       preset browser content might not be correct.");
                // The old rows stay and the next lock holder scans again.
                markScanInterrupted(connection);
                return false;
            }
            if (isFolder) {
                // scanCache_ is both the parent and the node searched for links, so a link in one
                // root to a folder already walked in an earlier root is recognised too.
                scanDirectory(scanCache_, root, databaseRoot.string(), root, databaseRoot.string(), true,
                              scanCache_);
                logTiming(("scan directory '" + lastElement(databaseRoot.string()) + "'").c_str(),
                          scanTimer.seconds());
            }
            if (abortRequested_) {
                markScanInterrupted(connection);
                return false;
            }
        }

        scanCacheValid_ = true;
        saveDirectoryCache(scanCache_, connection, request.profile);
        if (scanState_ != kRebuild) scanState_ = kScan;

        // Mode 1 keeps the existing rows, so files that already have one are switched off here and
        // are neither parsed nor inserted a second time.
        if (request.mode == 1)
            for (PresetRecord& record : scanRecords_)
                if (record.format != 0 && findPresetIDForFile(record.file)) record.format = 0;

        if (!scanPresets(scanRecords_, request.profile) || abortRequested_) {
            markScanInterrupted(connection);
            return false;
        }
        // Stretches the scan to at least 60 seconds. The elapsed time is rounded down: after 12.7
        // s the wait is 60 - 12 = 48 s, which ends at about 60.7 s.
        if (request.slowScan) {
            const auto now = [this] { return scanClock_ ? scanClock_() : steadySeconds(); };
            const double passed = now() - clockStart;
            if (passed < kSlowScanSeconds) {
                const double wait = kSlowScanSeconds - std::floor(passed);
                const double from = now();
                // Removing the last delegate aborts the scan and waits for it on the GUI thread.
                while (!abortRequested_ && now() - from < wait)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        // The last point where an abort takes effect before the tables are touched: insertPresets
        // does not look at the flag, so a write that has begun runs to its commit or rollback.
        if (abortRequested_) {
            markScanInterrupted(connection);
            return false;
        }

        scanState_ = kRebuild;
        const bool written = insertPresets(connection, scanRecords_, request.profile, request.mode);
        // The records can hold tens of thousands of paths and texts; shrink_to_fit asks for that
        // memory back, which clear() alone would keep.
        scanRecords_.clear();
        scanRecords_.shrink_to_fit();
        if (!written) {
            // The rows could not be replaced: the tree reports it once.
            updateFailure_ = true;
            markScanInterrupted(connection);
            return false;
        }

        // Runs after the new rows are committed and takes the folder of the first root only.
        if (!scanRoots_.empty() && request.tableCheck == 0)
            steps_->importOldFavourites(*this, connection, scanRoots_.front().second, request.profile);

        const double total = scanTimer.seconds();
        AM_printMessage("preset scan completed in %.3f seconds.", total);
        if (request.profile) {
            logTimes("  scan   time min %.6f avg %.6f max %.6f total %.4f", statistics_.scan,
                     statistics_.files, 0.0, false);
            logTimes("  load   time min %.6f avg %.6f max %.6f total %.4f(%.1f)", statistics_.load,
                     statistics_.files, statistics_.scan.total, true);
            logTimes("  parse  time min %.6f avg %.6f max %.6f total %.4f(%.1f)", statistics_.parse,
                     statistics_.files, statistics_.scan.total, true);
        }

        // Without a tags database there is no stamp to copy; the rows are complete all the same.
        if (tagsAttached_)
            AM_Sqlite::exec(connection,
                            "UPDATE main.globals SET tagCreate = (SELECT creation FROM tagsDB.tagGlobals);");
        bumpChangeCounter(connection);
        progress_ = 100.0f;
        scanState_ = kReady;
        // The flag is cleared as the last database step. If something above throws, or this
        // statement does, the catch below writes 3 instead.
        AM_Sqlite::exec(connection, "UPDATE main.globals SET scan=0;");
        scanning_ = false;
        return true;
    } catch (const std::exception& e) {
        // Caught here so the scan thread never ends the process; the flag says "interrupted".
        AM_printMessage("ERROR: preset scan ended by a database error: %s", std::string(e.what()));
        updateFailure_ = true;
        scanRecords_.clear();
        try {
            markScanInterrupted(connection);
        } catch (const std::exception& again) {
            AM_printMessage("sqlite error:%s\n", std::string(again.what()));
            // markScanInterrupted writes to the database before it resets the two state members,
            // so when that write throws they must be reset here, or the scan would look as if it
            // were still running.
            scanning_ = false;
            scanState_ = kReady;
        }
        return false;
    }
}

// Ends a scan that did not complete: drops the collected records, stores 3 in the scan column and
// returns the state to ready. It can throw, because the flag is written through SQL.
void Database::Impl::markScanInterrupted(const AM_Sqlite::Connection& connection) {
    scanRecords_.clear();
    AM_Sqlite::exec(connection, "UPDATE main.globals SET scan=3;");
    scanning_ = false;
    scanState_ = kReady;
}

// Adds a node for the folder under parent and descends depth first. With collect false only the
// tree is built and files are ignored. Errors are logged and end this folder alone; the caller
// goes on with the next one.
void Database::Impl::scanDirectory(DirectoryCache& parent, const fs::path& folder,
                                   const std::string& databaseFolder, const fs::path& fileSystemRoot,
                                   const std::string& databaseRoot, bool collect, DirectoryCache& rootNode) {
    try {
        const fs::path resolved = fs::weakly_canonical(fs::absolute(folder));
        // Links are judged without following them: a link to a folder walked already (its own
        // root included) would walk a tree twice or in a circle.
        if (fs::is_symlink(fs::symlink_status(folder)) && rootNode.containsResolvedPath(resolved)) return;

        std::error_code ec;
        // Opened once as a test before the node is added, so a folder that cannot be read leaves
        // no empty node in the tree.
        fs::directory_iterator probe(folder, ec);
        if (ec) {
            AM_printMessage("%s", fmt::format("ERROR: during directory scan(w) '{}' - {}", folder.string(),
                                              ec.message()));
            return;
        }
        // The reference stays valid during the loop: the recursion appends to the children of this
        // node, and parent gets its next child only after this call has returned.
        DirectoryCache& node = parent.children.emplace_back(folder, fs::path(databaseFolder), resolved);

        // The error_code forms keep iteration errors from throwing. An error ends the loop and is
        // logged below, while the entries found before it stay collected.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const fs::directory_entry& entry = *it;
            std::error_code typeError;
            // These checks follow links, so a linked preset file is collected like a plain one,
            // and a link whose target is missing is neither file nor folder and is passed over.
            const bool isFile = entry.is_regular_file(typeError);
            const bool isFolder = !isFile && entry.is_directory(typeError);
            const std::string name = entry.path().filename().string();
            if ((isFile && collect) || isFolder) {
                // The backslash separates folders in the stored paths, so a folder called "a\b"
                // could not be told from "b" inside "a".
                if (name.find('\\') != std::string::npos) {
                    logNameWithBackslash(entry.path());
                } else if (isFile) {
                    if (isSupportedPresetExtension(entry.path()) && isVisibleFileName(entry.path()))
                        collectPresetFile(entry.path(), databaseRoot, fileSystemRoot);
                } else {
                    scanDirectory(node, entry.path(), databaseFolder + "\\" + name, fileSystemRoot,
                                  databaseRoot, collect, rootNode);
                }
            }
            // Leaves the loop at each level of the recursion in turn; runScan then sees the same
            // flag and gives up the partial tree.
            if (abortRequested_) break;
        }
        if (ec)
            AM_printMessage(
                "%s", fmt::format("ERROR: during directory scan '{}' - {}", folder.string(), ec.message()));
    } catch (const std::exception& e) {
        AM_printMessage("%s",
                        fmt::format("ERROR: during directory scan '{}' - {}", folder.string(), e.what()));
    }
}

// Fills the record from the file's path, size and time without opening its content. False means
// that the file is skipped, and the record is then unchanged.
bool Database::Impl::makeRecord(const fs::path& file, const std::string& databaseRoot,
                                const fs::path& fileSystemRoot, PresetRecord& record) {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    if (ec || size == 0) {
        AM_printMessage("scanPresetFile: skipping preset file %s with byte size 0.", file.string());
        return false;
    }
    if (file.filename() == "default.vkp") return false;

    const std::string folder = file.parent_path().string();
    const std::string rootText = fileSystemRoot.string();
    // Cuts the root off by length without comparing the text, so the file must lie below
    // fileSystemRoot and both must be spelled alike. With root "/p" and folder "/p/Bass/Sub" the
    // rest is "/Bass/Sub", then "Bass/Sub"; database root "User" makes it "User\Bass\Sub". A file
    // directly in the root gets the database root alone.
    std::string rest = folder.substr(std::min(rootText.size(), folder.size()));
    while (!rest.empty() && rest.front() == '/')
        rest.erase(rest.begin());
    if (rest.find('\\') != std::string::npos || file.filename().string().find('\\') != std::string::npos) {
        logNameWithBackslash(file);
        return false;
    }
    std::string databaseFolder = databaseRoot;
    if (!rest.empty()) {
        // Keeps a database root that already ends in a backslash from getting two, and an empty
        // one from starting with one.
        if (!databaseFolder.empty() && databaseFolder.back() != '\\') databaseFolder += '\\';
        for (char c : rest)
            databaseFolder += c == '/' ? '\\' : c;
    }

    const int format = formatFromExtension(file.string());
    if (format == 0) {
        AM_printMessage("skipping scanning file %s", file.string());
        return false;
    }
    // Starts from a fresh record, so a reused object does not keep the tags or texts of an earlier
    // file.
    record = PresetRecord{};
    record.format = format;
    record.file = file;
    record.databaseFolder = std::move(databaseFolder);
    record.lastWrite = fileLastWriteSeconds(file);
    return true;
}

// An exception costs this one file: it is logged and the walk goes on.
void Database::Impl::collectPresetFile(const fs::path& file, const std::string& databaseRoot,
                                       const fs::path& fileSystemRoot) {
    try {
        PresetRecord record;
        if (makeRecord(file, databaseRoot, fileSystemRoot, record)) scanRecords_.push_back(std::move(record));
    } catch (const std::exception& e) {
        AM_printMessage("%s", fmt::format("ERROR: during preset scan of '{}' - {}", file.string(), e.what()));
    }
}

// The delegate is given the record and the shared dropped-tag counts to fill. The parser works on
// a view of the bytes without a copy, so the data must stay mapped until this returns.
void Database::Impl::parseRecordFile(PresetRecord& record, const std::uint8_t* data, std::uint64_t size) {
    PresetParseDelegate delegate(*tagModel_, record, statistics_.droppedTags);
    AM_Parser::parseMeta(
        std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size)), delegate);
}

// Parses the records in place and returns false only on an abort. A file that fails is logged but
// keeps its format, so insertPresets still writes a row for it, with whatever had been parsed by
// then.
bool Database::Impl::scanPresets(std::vector<PresetRecord>& records, bool profile) {
    // reset() leaves this map alone, so it is emptied here; otherwise the counts of the previous
    // scan would be added to.
    statistics_.droppedTags.clear();
    std::size_t total = 0;
    for (const PresetRecord& record : records)
        if (record.format != 0) ++total;
    // Counts active records only, so progress reaches 1 with the last of them. When there are
    // none, the division in the loop is never reached.
    const float n = static_cast<float>(total);
    std::size_t parsed = 0;
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point a, Clock::time_point b) {
        return std::chrono::duration<double>(b - a).count();
    };

    for (PresetRecord& record : records) {
        if (record.format == 0) continue;
        try {
            const auto start = Clock::now();
            const AM_FileView::View view = AM_FileView::open(record.file);
            if (!view) throw std::runtime_error("the file could not be mapped");
            const auto loaded = Clock::now();
            parseRecordFile(record, AM_FileView::getData(view), AM_FileView::getSize(view));
            const auto done = Clock::now();
            const double scanTime = seconds(start, done);
            const double loadTime = seconds(start, loaded);
            const double parseTime = seconds(loaded, done);
            if (profile)
                AM_printMessage("%.2f:%s in %.4f sec. l:%.6f p:%.6f", secondsSinceProfileReference(),
                                "scan vkp preset '" + record.file.string() + "'", scanTime, loadTime,
                                parseTime);
            statistics_.add(scanTime, loadTime, parseTime);
        } catch (const std::exception& e) {
            AM_printMessage("%s", fmt::format("ERROR: file not found during scan '{}' - {}",
                                              record.file.string(), e.what()));
        }
        // Failed files count as well, or progress would stop short of the end.
        ++parsed;
        progress_ = static_cast<float>(parsed) / n;
        if (abortRequested_) {
            AM_printMessage("terminate during scan presets detected.");
            return false;
        }
    }
    for (const auto& [text, count] : statistics_.droppedTags)
        AM_printMessage("Dropping tag '%s' %d times.\n", text, static_cast<int>(count));
    return true;
}

// Mode 0 deletes the old rows and numbers from 0, mode 1 appends after the highest id. Deleting,
// inserting and restoring marks share one transaction, so on failure the previous rows are still
// there.
bool Database::Impl::insertPresets(const AM_Sqlite::Connection& connection,
                                   std::vector<PresetRecord>& records, bool profile, int mode) {
    AM_Sqlite::endTransaction transaction(connection);
    // Names the current step for the message in the catch block at the end.
    const char* stage = "preset";
    try {
        if (mode == 0) {
            try {
                AM_Sqlite::exec(connection, "DELETE FROM presets; DELETE FROM tagMap;");
            } catch (const AM_Sqlite::sqlite_exception& e) {
                AM_printMessage("could not clear tables, error: %s\n", std::string(e.what()));
                transaction.rollback();
                return false;
            }
        }
        std::int64_t firstId = 0;
        if (mode == 1) {
            // If the highest stored id is 41, the new rows start at 42.
            firstId = AM_Sqlite::queryInt(connection, "SELECT MAX(presetID) FROM main.presets;") + 1;
            nextPresetId_ = firstId;
        }

        StepTimer timer;
        AM_Sqlite::Statement insert(connection, kInsertRowSql);
        // The ids are not stored in the records. This loop and the tag loop below each count from
        // firstId and skip the same records, which keeps tags and presets matched: formats 1, 0, 4
        // from id 0 give the first record 0 and the third 1. A condition added to one loop must be
        // added to the other.
        std::int64_t id = firstId;
        for (const PresetRecord& record : records) {
            if (record.format == 0) continue;
            insert.bindInt64(1, id);
            insert.bindText(2, record.file.stem().string());
            insert.bindInt64(3, record.format);
            insert.bindText(4, record.databaseFolder);
            insert.bindInt64(5, record.lastWrite);
            insert.bindText(6, record.author);
            insert.bindText(7, record.description);
            insert.bindText(8, record.usage);
            insert.bindText(9, record.bank);
            const int rc = insert.step();
            if (rc != SQLITE_DONE) {
                // A full rebuild has deleted the old rows: keeping half a list would lose marks.
                AM_printMessage("preset %s @ %s format: %d could not be saved with error code: %d\n",
                                record.file.stem().string(), record.databaseFolder, record.format, rc);
                transaction.rollback();
                return false;
            }
            // A stepped statement must be reset before new values can be bound; clearing the
            // bindings keeps a value from reaching the next row.
            insert.reset();
            insert.clearBindings();
            ++id;
        }
        if (profile)
            AM_printMessage("%.2f:preset inserted in: %.6f", secondsSinceProfileReference(), timer.seconds());

        timer = StepTimer();
        try {
            // A missing index only costs speed and is logged, but an ANALYZE that fails gives up
            // the whole write.
            if (AM_Sqlite::objectExists(connection, "idt", "index"))
                AM_Sqlite::exec(connection, "ANALYZE idt;");
            else
                AM_printMessage("Performane Warning: index 'idt' does not exist. Operations might be slow.");
        } catch (const AM_Sqlite::sqlite_exception& e) {
            AM_printMessage("could not analyse index, error: %s\n", std::string(e.what()));
            transaction.rollback();
            return false;
        }
        if (profile)
            AM_printMessage("%.2f:index analysed in: %.6f", secondsSinceProfileReference(), timer.seconds());

        stage = "tags";
        timer = StepTimer();
        AM_Sqlite::Statement tags(connection, kInsertTagSql);
        id = firstId;
        for (const PresetRecord& record : records) {
            if (record.format == 0) continue;
            for (std::int64_t tagID : record.tags) {
                tags.bindInt64(1, id);
                tags.bindInt64(2, tagID);
                const int rc = tags.step();
                if (rc != SQLITE_DONE) {
                    AM_printMessage("tag %d of preset %s could not be saved with error code: %d\n",
                                    static_cast<int>(tagID), record.file.stem().string(), rc);
                    transaction.rollback();
                    return false;
                }
                tags.reset();
                tags.clearBindings();
            }
            ++id;
        }
        if (profile)
            AM_printMessage("%.2f:tags inserted in: %.6f", secondsSinceProfileReference(), timer.seconds());

        stage = "favourites";
        // Mode 0 has emptied tagMap and the marks with it, so they are put back before the commit
        // and other connections do not see a list without marks. Mode 1 deletes nothing and has
        // nothing to restore.
        if (mode == 0) steps_->restoreFavourites(*this, connection, profile);

        timer = StepTimer();
        transaction.commit();
        if (profile)
            AM_printMessage("%.2f:transaction in: %.6f", secondsSinceProfileReference(), timer.seconds());
        return true;
    } catch (const std::runtime_error& e) {
        // The guard rolls the transaction back: the previous rows stay.
        AM_printMessage("Database::Impl::insertPresets(%s) - sqlite error:%s\n", std::string(stage),
                        std::string(e.what()));
        return false;
    }
}

// Rebuilds the folder tree without touching the preset rows, stores it, and reads it back into
// storedCache_. A root that fails is logged and the others are still walked, unlike in runScan.
// Returns false only while a batch is open.
bool Database::Impl::recreateFolderCache() {
    // A file-event batch rebuilds once at its end.
    if (batchOpen_) return false;
    std::unique_lock<std::mutex> guard(mutex_);
    scanCacheValid_ = false;
    scanCache_.children.clear();
    for (const auto& [databaseRoot, fileSystemRoot] : scanRoots_) {
        try {
            const fs::path root = fs::absolute(fileSystemRoot);
            if (fs::is_directory(root))
                scanDirectory(scanCache_, root, databaseRoot.string(), root, databaseRoot.string(), false,
                              scanCache_);
        } catch (const std::exception& e) {
            AM_printMessage("%s", fmt::format("ERROR: during recreating folder cache '{}' - {}",
                                              fileSystemRoot.string(), e.what()));
            AM_printMessage("       some folders and presets might be missing in the preset browser.");
        }
    }
    // Saving must come before loading, since storedCache_ is refilled from what is written here.
    saveDirectoryCache(scanCache_, connection_, false);
    scanCacheValid_ = true;
    storedCacheValid_ = false;
    loadDirectoryCache(storedCache_, connection_, false);
    storedCacheValid_ = true;
    // Released before the observer is called: std::mutex is not recursive, so an observer that
    // came back into a method locking it would deadlock.
    guard.unlock();
    if (observer_) observer_->update();
    bumpChangeCounter();
    return true;
}

// Searches the tree breadth first, the top node included. Paths are compared as spelled, without
// resolving links or "..". The queue holds pointers into the tree and no lock is taken here, so
// the tree must not change during the call.
bool Database::Impl::folderCacheContains(const fs::path& path) {
    std::deque<const DirectoryCache*> queue{&scanCache_};
    while (!queue.empty()) {
        const DirectoryCache* node = queue.front();
        queue.pop_front();
        if (node->fsPath == path) return true;
        for (const DirectoryCache& child : node->children)
            queue.push_back(&child);
    }
    return false;
}

} // namespace AM_Presets
