// The preset database: one SQLite index of the preset files of one preset list.
//
// `AM_Presets::Database` is the handle that plug-in instances share; its `Impl` holds the
// connection, the lock file that decides which process scans, the statement slots, the update
// delegates, the scan roots, the directory caches and the scan thread. The holder of the lock
// changes the schema and scans; every other process only reads and follows the holder through the
// scan flag and the change counter of main.globals. The steps that later parts of the database
// supply (tags, favourites dump, search lists, the scan itself) come in through `DatabaseSteps`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AM_IdleTaskList;

namespace AM_Presets {

class DatabaseUpdatesDelegate;
class DatabaseSteps;

class Database {
public:
    class Impl;
    struct DirectoryCache;

    // Opens the file (created when missing) and sets up the connection; an SQLite error raises its
    // class (a file that is no database raises notadb or corrupt and is left as it is).
    explicit Database(const std::filesystem::path& path, std::shared_ptr<DatabaseSteps> steps = {});
    virtual ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Brings the database into use (see Impl::open). True when this process holds the lock and
    // scans or found the rows ready; false for another process's database or a repeated open.
    bool open(const std::filesystem::path& tagDefinitionFile, const std::filesystem::path& nksMapFile,
              bool profile, bool scanOnStartup, bool slowScan);

    // Appends a pair unless one with the same database root is there.
    void addScanRoot(const std::filesystem::path& databaseRoot, const std::filesystem::path& fileSystemRoot);

    // Column 0 of the first row as a 32-bit integer; 0 when NULL or when there is no row.
    int count(const std::string& sql);

    // Appends the delegate, tells it the published state and puts the database among the idle tasks.
    void addUpdatesDelegate(DatabaseUpdatesDelegate* delegate, AM_IdleTaskList* idleTasks);
    // Takes the database out of the idle tasks and the delegate out of the list; the last delegate
    // leaving stops a running scan and waits for it.
    void removeUpdatesDelegate(DatabaseUpdatesDelegate* delegate, AM_IdleTaskList* idleTasks);

    // Removes the tags from every preset; without a list the favourite marks (Junk stays).
    void removeTagEverywhere(const std::optional<std::vector<std::int64_t>>& tagIDs = std::nullopt);

    Impl& impl() { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace AM_Presets
