// The preset database object behind the shared handle: connection, lock, statement slots,
// delegates, directory caches, scan thread, and the open, change-counter and publishing steps.
//
// Threads: the GUI thread (open, the timer tick, the delegates) and at most one scan thread, which
// writes through its own connection. The scan state, the progress and the scan flags are atomics;
// the mutex guards the directory caches and is held by a scan for its whole run.
#pragma once

#include "foundation/AM_TimerClient.h"
#include "presetdb/AM_DatabaseFileStamp.h"
#include "presetdb/AM_DatabaseSteps.h"
#include "presetdb/AM_DirectoryCache.h"
#include "presetdb/AM_FavouritesFile.h"
#include "presetdb/AM_FileLock.h"
#include "presetdb/AM_FilesystemObserver.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetListItem.h"
#include "presetdb/AM_PresetMeta.h"
#include "presetdb/AM_PresetRecord.h"
#include "presetdb/AM_Sqlite.h"
#include "presetdb/AM_TagModel.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace AM_Presets {

class DatabaseUpdatesDelegate;
class DatabaseSearchLists;

class Database::Impl : public AM_TimerClient, public AM_FilesystemObserver::Listener {
public:
    enum ScanState : int {
        kClosed = 0,
        kOpening = 1,
        kRefresh = 2,
        kScan = 3,
        kWait = 4,
        kRebuild = 5,
        kReady = 6
    };
    static constexpr int kSchemaVersion = 9;
    static constexpr std::int64_t kFirstCategoryTagId = 10000;
    static constexpr const char* kScanThreadName = "tavr preset scan";

    Impl(Database* owner, const std::filesystem::path& path, std::shared_ptr<DatabaseSteps> steps);
    ~Impl() override;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // --- open and upgrade
    // The lock is taken first: only its holder changes the schema, dumps the favourites, resets
    // the change counter, builds the tags file and scans; another process updates count and lastUp
    // and follows the holder.
    bool open(const std::filesystem::path& tagDefinitionFile, const std::filesystem::path& nksMapFile,
              bool profile, bool scanOnStartup, bool slowScan);
    // 0 no globals table (created), 1 a version below 9 (replaced), 2 current (count and lastUp
    // updated). Without the lock nothing but count and lastUp is written.
    int checkGlobals();
    // Drops old preset tables when main.presets exists and creates presets, tagMap and their five
    // indexes; answers whether main.presets existed.
    bool createPresetTables();
    // Makes the tables the first scan would otherwise create (dirCache, sqlite_stat1) on this
    // connection: a schema change on the scan's own connection makes every statement here fail
    // once with SQLITE_SCHEMA (logged, then prepared again).
    void createScanTables();
    // Recreates a missing idi, idx, idp or idt.
    void repairIndexes();
    // Whether the tags database's creation stamp equals main.globals.tagCreate; false without tagsDB.
    bool tagDatabaseUnchanged();
    // The scan flag of main.globals: 1, 2 or 3 as stored, 0 for any other value, 1 when unreadable.
    // Prepared once; reset once its row is read, so no read snapshot outlives the call.
    int readScanFlag();

    // --- scan thread
    // Starts the scan thread (a previous one must have been joined) on a connection of its own.
    void startScan(int tableCheck, bool profile, bool slowScan, int mode);
    // Stops a running scan and waits for it; nothing on the scan thread itself.
    void abortScan();
    bool abortRequested() const { return abortRequested_; }
    bool scanning() const { return scanning_; }
    bool hasScanThread() const { return scanThread_.joinable(); }

    // --- change counter, states, notifications
    // "UPDATE main.globals SET dbcc = dbcc + 1;", up to ten tries 10 ms apart; the scan passes its
    // own connection.
    void bumpChangeCounter();
    void bumpChangeCounter(const AM_Sqlite::Connection& connection);
    std::int64_t readChangeCounter();
    std::int64_t localChangeCount() const { return localChangeCount_; }
    void setLocalChangeCount(std::int64_t value) { localChangeCount_ = value; }

    // The tick of the GUI manager's idle list: follows the lock holder's scan flag while no scan
    // runs here, joins a finished scan and publishes a changed state. Always keeps the task.
    // The flag is read only when the files moved, a write is recent, the last look failed or the
    // state moved: an open editor ticks 25 times a second, and a quiet database costs a stat().
    bool onTimer() override;
    void publishScanState();
    // During a state broadcast these reach only the requester.
    void notifyPresetListChanged(DatabaseUpdatesDelegate* requester);
    void notifyFolderContentChanged(DatabaseUpdatesDelegate* requester);
    void notifySearchesChanged();

    void addDelegate(DatabaseUpdatesDelegate* delegate, AM_IdleTaskList* idleTasks);
    void removeDelegate(DatabaseUpdatesDelegate* delegate, AM_IdleTaskList* idleTasks);
    const std::vector<DatabaseUpdatesDelegate*>& delegates() const { return delegates_; }

    // --- rescans and editing (every change raises the change counter afterwards)
    // From ready (6) or opening (1) while the flag reads 0 or 3: writes scan=2, publishes 2, dumps
    // the marks for a full rebuild (mode 0) and starts the scan thread. mode 1 adds new files only.
    bool requestRescan(bool profile, bool slowScan, int mode);
    // In a transaction; a failing BEGIN is logged and raised.
    void renamePreset(std::int64_t presetID, const std::string& name);
    void setPresetPath(std::int64_t presetID, const std::string& databaseFolder);
    // kind 1 author, 2 desc, 3 use, 4 name, 7 bank; any other kind fails with a log line.
    void updatePresetField(std::int64_t presetID, int kind, const std::string& value);
    // The distinct folders of the presets in and below the folder.
    std::vector<std::string> presetFoldersBelow(const std::string& databaseFolder);
    // Rewrites the folder's path and every path below it; rebuild also walks the disk again.
    void renameFolderPaths(const std::string& oldFolder, const std::string& newFolder, bool rebuild);
    // The folder's presets, their tags and its directory cache rows, in one transaction.
    void removeFolder(const std::string& databaseFolder);
    // Without a list: the favourite marks 1..N-1 (Junk stays).
    void removeTagsEverywhere(const std::optional<std::vector<std::int64_t>>& tagIDs = std::nullopt);
    // "(column GLOB ?1 OR column = ?2)": the folder and everything below it; bind with bindFolder.
    static std::string folderCondition(const std::string& column);
    static void bindFolder(AM_Sqlite::Statement& statement, const std::string& databaseFolder);

    // --- favourite marks across rebuilds (main.favDump) and the old text lists
    // The number of marks (the tags of the group "Favourites"); 0 without the group.
    std::int32_t markCount() const;
    // Copies every mark with its preset's folder, name and format; true when the copy completed.
    bool dumpFavourites(bool profile);
    void cleanFavourites(const AM_Sqlite::Connection& connection, bool profile);
    // Inside a full rebuild's transaction: gives the dumped marks to the rows of the same files.
    void restoreFavourites(const AM_Sqlite::Connection& connection, bool profile);
    // One old list (mark 0 "Junk.db.txt", 1 "Favourites.db.txt"); a missing file is skipped.
    void restoreOldFavourites(const std::filesystem::path& file, std::int32_t mark, bool profile);

    // --- favourites file (never throw)
    // One mark (Junk too), or every favourite mark without one.
    void exportFavourites(const std::filesystem::path& file, const std::string& manufacturer,
                          const std::string& mainProduct, const std::string& subProduct,
                          std::optional<std::int32_t> mark = std::nullopt);
    FavouritesImportResult importFavourites(const std::filesystem::path& file,
                                            const std::string& manufacturer, const std::string& mainProduct,
                                            const std::string& subProduct,
                                            std::optional<std::int32_t> sourceMark = std::nullopt,
                                            std::optional<std::int32_t> targetMark = std::nullopt);
    static FavouritesFileInfo readFavouritesFile(const std::filesystem::path& file) {
        return AM_Presets::readFavouritesFile(file);
    }

    // --- file-system changes (the observer's listener; GUI thread; lock holder only)
    void onFileCreated(const std::filesystem::path& path, int kind) override;
    void onFileRemoved(const std::filesystem::path& path, int kind) override;
    void onFileModified(const std::filesystem::path& path, int kind) override;
    void onFileRenamed(const std::filesystem::path& oldPath, const std::filesystem::path& newPath,
                       int kind) override;
    void onFileMoved(const std::filesystem::path& oldPath, const std::filesystem::path& newPath,
                     int kind) override;
    void clearFileEvents() override;
    void onFileEventsEnd(bool inconclusive) override;
    // Adds one file with a new id; none for a "._" name or a file the parse leaves out. The caller
    // notifies the delegates.
    std::optional<std::int64_t> readPresetFile(const std::filesystem::path& folder, const std::string& name,
                                               const std::string& extension);
    // The files of a finished installation in one transaction, under the database mutex; progress
    // gets (last index, current index) per file handled. A failing BEGIN is logged and raised.
    void applyInTransaction(const std::vector<std::filesystem::path>& replacedFiles,
                            const std::vector<std::filesystem::path>& newFiles,
                            const std::function<void(int, int)>& progress);
    // A stand-in for a file another program holds locked notes the preset files it indexes, for
    // that file once it opens (AM_PresetManager). lockedFile empty: a stand-in for nothing.
    void keepPendingFilesFor(const std::filesystem::path& lockedFile);
    const std::filesystem::path& pendingFor() const { return pendingFor_; }
    std::vector<std::filesystem::path> takePendingFiles();
    // The database owns the observer; none by default.
    void setObserver(std::unique_ptr<AM_FilesystemObserver> observer);
    AM_FilesystemObserver* observer() const { return observer_.get(); }
    bool changesBlocked() const { return changesBlocked_; }
    bool fileBatchOpen() const { return batchOpen_; }

    // --- directory caches
    // Saves the tree in preorder into main.dirCache in one transaction; an error rolls the
    // transaction back and propagates.
    void saveDirectoryCache(const DirectoryCache& root, const AM_Sqlite::Connection& connection,
                            bool profile);
    // Creates main.dirCache, empty, when it does not exist.
    static void createDirectoryCacheTable(const AM_Sqlite::Connection& connection);
    // Replaces the children of root by the rows of main.dirCache; false after an SQLite error
    // (the nodes loaded so far stay).
    bool loadDirectoryCache(DirectoryCache& root, const AM_Sqlite::Connection& connection, bool profile);
    // Loads the stored cache when the table holds a tree of this form (its level-0 row is "\");
    // a table of another form is emptied (by the lock holder).
    bool loadCacheFromTable(bool profile);
    // Reloads both trees from the table.
    void restoreDirectoryCaches();

    // --- preset and tag rows
    // The given id or MAX(presetID)+1; -1 (logged) when the row could not be inserted.
    std::int64_t insertPreset(std::optional<std::int64_t> presetID, const std::string& name, int format,
                              const std::string& databaseFolder, std::int64_t lastWrite,
                              const std::string& author, const std::string& description,
                              const std::string& usage, const std::string& bank);
    // keepMarks leaves the mark rows (ids 0..9999) for a row re-inserted with the same id.
    bool removePreset(std::int64_t presetID, bool keepMarks);
    bool removePresetInTransaction(std::int64_t presetID, bool keepMarks);
    std::vector<std::int64_t> queryPresetColumn(const std::string& name, int format);
    // Name without regard to ASCII case; folder and format exactly.
    std::optional<std::int64_t> findPresetID(const std::string& name, const std::string& extension,
                                             const std::string& databaseFolder);
    // kind 1 author, 7 bank; other kinds do nothing.
    void updateBankName(int kind, const std::string& oldName, const std::string& newName);
    bool hasTag(std::int64_t presetID, std::int64_t tagID);
    // At most 10 category tags (tags of the sub-groups of "Categories") through this operation.
    bool addTag(std::int64_t presetID, std::int64_t tagID);
    bool tagsNoCheck(std::int64_t presetID, const std::vector<std::int64_t>& tagIDs);
    bool removeTag(std::int64_t presetID, std::int64_t tagID);
    bool removeTagsInRange(std::int64_t presetID, std::int64_t lowest, std::int64_t highest);
    std::int64_t countCategoryTags(std::int64_t presetID);
    // The preset's favourite mark (a tag of the group "Favourites"); -1 sets no mark.
    void setTagInRange(std::int64_t presetID, std::int32_t markIndex);
    std::optional<std::int32_t> tagInRange(std::int64_t presetID);
    PresetMeta readPresetInfo(std::int64_t presetID);

    // --- file rows (the single-file path of the scan)
    // Replaces the preset's row by a fresh parse of the file; its kept marks go when no row comes back.
    void addPresetFile(std::int64_t presetID, const std::filesystem::path& file);
    // The file under the first scan root that holds it, through scanPresetFile.
    std::optional<std::int64_t> parsePresetFile(const std::filesystem::path& file,
                                                std::optional<std::int64_t> presetID = std::nullopt);
    // Every visible regular file below the folder, one notification per file.
    void addPresetFolder(const std::filesystem::path& folder);
    std::optional<std::int64_t> findPresetIDForFile(const std::filesystem::path& file);

    // --- path mapping: a path belongs to the first scan root it lies in (the root itself or below it)
    std::string toDatabasePath(const std::filesystem::path& fileSystemPath) const;
    std::filesystem::path toFileSystemPath(const std::string& databasePath) const;
    std::filesystem::path fileSystemRootOf(const std::string& databasePath) const;
    std::string databaseRootOf(const std::string& databasePath) const;

    // --- queries of the browser model
    using ItemCompare = std::function<bool(const PresetListItem&, const PresetListItem&)>;
    // Preparing or binding errors raise to the caller.
    std::vector<PresetListItem> queryPresetList(const std::string& sql, const ItemCompare& compare = {});
    std::vector<PresetListItem> queryPresetListWithParams(const std::string& sql,
                                                          const std::vector<std::string>& params,
                                                          const ItemCompare& compare = {});
    std::vector<PresetListItem> readPresetListItems(AM_Sqlite::Statement& statement);
    std::int64_t queryIntWithParams(const std::string& sql, const std::vector<std::string>& params);
    // Errors are logged; the texts read so far come back.
    std::vector<std::string> queryStrings(const std::string& sql);
    std::string presetPath(std::int64_t presetID);
    std::optional<PresetListItem> readPresetListEntry(std::int64_t presetID);

    // --- scan (the scan thread's body and its steps; the scan's own connection writes the rows)
    bool runScan(const ScanRequest& request);
    void scanDirectory(DirectoryCache& parent, const std::filesystem::path& folder,
                       const std::string& databaseFolder, const std::filesystem::path& fileSystemRoot,
                       const std::string& databaseRoot, bool collect, DirectoryCache& rootNode);
    void collectPresetFile(const std::filesystem::path& file, const std::string& databaseRoot,
                           const std::filesystem::path& fileSystemRoot);
    // False when an abort ended the parse.
    bool scanPresets(std::vector<PresetRecord>& records, bool profile);
    // False (rolled back, old rows kept) when any row could not be written.
    bool insertPresets(const AM_Sqlite::Connection& connection, std::vector<PresetRecord>& records,
                       bool profile, int mode);
    std::optional<std::int64_t> scanPresetFile(const std::filesystem::path& file,
                                               const std::string& databaseRoot,
                                               const std::filesystem::path& fileSystemRoot,
                                               std::optional<std::int64_t> presetID);
    bool recreateFolderCache();
    bool folderCacheContains(const std::filesystem::path& path);
    void markScanInterrupted(const AM_Sqlite::Connection& connection);
    std::vector<PresetRecord>& scanRecords() { return scanRecords_; }
    // Seconds on a steady clock; the slow scan waits on it (tests give a clock they advance).
    void setScanClock(std::function<double()> clock) { scanClock_ = std::move(clock); }
    ScanStatistics& scanStatistics() { return statistics_; }

    // --- tag model (never null; empty until loaded)
    const AM_Tags::Description& tagModel() const { return *tagModel_; }
    void setTagModel(std::unique_ptr<AM_Tags::Description> model) { tagModel_ = std::move(model); }
    const std::filesystem::path& tagsDatabasePath() const { return tagsDatabase_; }

    // --- search lists (null until the open step made them)
    DatabaseSearchLists* searchLists() const { return searchLists_.get(); }
    const std::shared_ptr<DatabaseSearchLists>& sharedSearchLists() const { return searchLists_; }
    void setSearchLists(std::shared_ptr<DatabaseSearchLists> lists) { searchLists_ = std::move(lists); }

    // --- state
    Database* owner() const { return owner_; }
    const AM_Sqlite::Connection& connection() const { return connection_; }
    const std::filesystem::path& path() const { return path_; }
    int scanState() const { return scanState_; }
    void setScanState(int state) { scanState_ = state; }
    // The mark that a requested update could not be carried out (set by the scan thread); the
    // folder tree reports it once: takeUpdateFailure answers it and clears it.
    void markUpdateFailure() { updateFailure_ = true; }
    bool hasUpdateFailure() const { return updateFailure_; }
    bool takeUpdateFailure() { return updateFailure_.exchange(false); }
    int publishedState() const { return publishedState_; }
    const DatabaseFileStamp& fileStamp() const { return fileStamp_; }
    bool holdsLock() const { return lock_.held(); }
    AM_FileLock& lock() { return lock_; }
    bool tagsAttached() const { return tagsAttached_; }
    std::mutex& mutex() { return mutex_; }
    void addScanRoot(const std::filesystem::path& databaseRoot, const std::filesystem::path& fileSystemRoot);
    const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& scanRoots() const {
        return scanRoots_;
    }
    std::int64_t nextPresetId() const { return nextPresetId_; }
    void setNextPresetId(std::int64_t id) { nextPresetId_ = id; }
    float progress() const { return progress_; }
    void setProgress(float value) { progress_ = value; }

    DirectoryCache& storedDirectoryCache() { return storedCache_; }
    DirectoryCache& scanDirectoryCache() { return scanCache_; }
    bool storedDirectoryCacheValid() const { return storedCacheValid_; }
    bool scanDirectoryCacheValid() const { return scanCacheValid_; }
    void setScanDirectoryCacheValid(bool valid) { scanCacheValid_ = valid; }

    AM_Sqlite::CachedStatement& insertStatement() { return insert_; }
    AM_Sqlite::CachedStatement& listEntryStatement() { return listEntry_; }
    AM_Sqlite::CachedStatement& metaStatement() { return meta_; }
    AM_Sqlite::CachedStatement& tagsStatement() { return tags_; }

private:
    void configure(const AM_Sqlite::Connection& connection);
    void attachTagsDatabase(const AM_Sqlite::Connection& connection);
    void scanThreadEntry(ScanRequest request);
    std::optional<std::int64_t> scanNativePreset(const std::filesystem::path& file,
                                                 const std::string& databaseFolder,
                                                 std::optional<std::int64_t> presetID);
    std::optional<std::int64_t> scanForeignPreset(const std::filesystem::path& file, int format,
                                                  const std::string& databaseFolder,
                                                  std::optional<std::int64_t> presetID);
    // A record for one file; false (logged where the user should know) when the file is left out.
    bool makeRecord(const std::filesystem::path& file, const std::string& databaseRoot,
                    const std::filesystem::path& fileSystemRoot, PresetRecord& record);
    void parseRecordFile(PresetRecord& record, const std::uint8_t* data, std::uint64_t size);

    Database* owner_;
    AM_Sqlite::Connection connection_;
    std::filesystem::path path_;
    std::shared_ptr<DatabaseSteps> steps_;
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> scanRoots_;
    std::filesystem::path tagsDatabase_;
    bool tagsAttached_ = false;
    AM_FileLock lock_;
    std::atomic<int> scanState_{kClosed};
    int publishedState_ = kRebuild;
    bool broadcasting_ = false;
    std::int64_t nextPresetId_ = 0;
    std::vector<DatabaseUpdatesDelegate*> delegates_;
    AM_Sqlite::CachedStatement insert_;
    AM_Sqlite::CachedStatement listEntry_;
    AM_Sqlite::CachedStatement meta_;
    AM_Sqlite::CachedStatement tags_;
    AM_Sqlite::CachedStatement scanFlag_;
    DatabaseFileStamp fileStamp_;
    int stateAtLastLook_ = -1;
    std::atomic<std::int64_t> localChangeCount_{0};
    std::thread scanThread_;
    std::atomic<bool> storedCacheValid_{false};
    DirectoryCache storedCache_;
    std::atomic<bool> scanCacheValid_{false};
    DirectoryCache scanCache_;
    std::atomic<float> progress_{0.0f};
    std::atomic<bool> scanning_{false};
    std::atomic<bool> abortRequested_{false};
    std::mutex mutex_;
    std::unique_ptr<AM_Tags::Description> tagModel_ = std::make_unique<AM_Tags::Description>();
    std::shared_ptr<DatabaseSearchLists> searchLists_;
    std::vector<PresetRecord> scanRecords_;
    ScanStatistics statistics_;
    std::function<double()> scanClock_;
    std::unique_ptr<AM_FilesystemObserver> observer_;
    std::filesystem::path pendingFor_;
    std::mutex pendingMutex_;
    std::vector<std::filesystem::path> pendingFiles_;
    // Flags of one file-event batch.
    bool presetListChanged_ = false;
    bool folderContentChanged_ = false;
    bool foldersChanged_ = false;
    bool rescanAfterBatch_ = false;
    bool batchOpen_ = false;
    // An event refused during a scan: answered by one rescan once the scan is over.
    std::atomic<bool> changesBlocked_{false};
    std::atomic<bool> updateFailure_{false};
};

} // namespace AM_Presets
