// The process-wide preset manager: installs the SQLite log hook before any database opens, creates
// the preset lists of the instances and builds their folder trees, names the database files of a
// list, opens one database per main file and shares it with every plug-in instance of the process,
// and offers the name functions of module preset folders.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

struct AM_ProductNames;

namespace AM_Presets {
class Database;
class DatabaseSteps;
class FolderFactory;
class PresetListHost;
class PresetListModel;
} // namespace AM_Presets

class AM_PresetManager {
public:
    // Built on the first call (thread-safe); lives until the process ends.
    static class AM_PresetManagerImpl& instance();
    virtual ~AM_PresetManager() = default;

    // A new list for an instance's GUI side, owned by the caller. kind 2 a module's own list,
    // 4 the tunings, any other the product's preset folders; the list "Presets" gets the database.
    virtual std::unique_ptr<AM_Presets::PresetListModel>
    createPresetList(AM_Presets::PresetListHost& host, const std::string& listName,
                     const std::string& moduleName, int kind, std::uint64_t nameLimit) = 0;

    // "Osc 2" -> "Osc", "LFO 1/Shape" -> "LFO", "Amp Envelope" -> "Envelope".
    static std::string modulePresetFolderName(const std::string& listName);
    // The same cut; "AmpEnv" and "ModEnv" -> "Env".
    static std::string moduleTypeName(const std::string& moduleName);
    // The text before its first '/'.
    static std::string stripAfterSlash(const std::string& text);
};

// The files of one preset list: S_L.presetsdb (and the older S_L.db) in the preset-database
// folder, S_L.tags and S.nksmap in the editor's product data folder.
struct AM_PresetListFiles {
    std::filesystem::path database;
    std::filesystem::path oldDatabase;
    std::filesystem::path tagDefinition;
    std::filesystem::path nksMap;
};

class AM_PresetManagerImpl : public AM_PresetManager {
public:
    AM_PresetManagerImpl();
    ~AM_PresetManagerImpl() override;

    std::unique_ptr<AM_Presets::PresetListModel> createPresetList(AM_Presets::PresetListHost& host,
                                                                  const std::string& listName,
                                                                  const std::string& moduleName, int kind,
                                                                  std::uint64_t nameLimit) override;
    // The roots and the database of a main list: "Local" and "User" as scan roots, then the
    // search, bank, favourite, junk, tag, author and duplicate-name roots.
    void buildFolderTree(AM_Presets::PresetListModel& list, AM_Presets::FolderFactory& folders, int kind,
                         const std::string& folderName, const AM_ProductNames& product,
                         const std::filesystem::path& dataFolder);
    // The one "Local" file-system root of a module list.
    void buildFileFolderTree(AM_Presets::PresetListModel& list, AM_Presets::FolderFactory& folders, int kind,
                             const std::string& folderName, const AM_ProductNames& product);

    static AM_PresetListFiles listFiles(const std::string& subProduct, const std::string& folderName,
                                        const std::filesystem::path& databaseFolder,
                                        const std::filesystem::path& dataFolder);
    // Moves S_L.db to S_L.presetsdb when only the older file exists; errors are logged.
    static void moveOldDatabase(const AM_PresetListFiles& files);

    // The open database of that main file (compared as paths), else a new one. A file that cannot
    // be opened gives the log line, the message box and an in-memory database in its place.
    std::shared_ptr<AM_Presets::Database> findOpenDatabase(const std::filesystem::path& path);
    // Opens the database; an exception (a damaged file whose header reads) is handled like an
    // unopenable file: the handle is replaced by an in-memory database, the file is kept.
    std::shared_ptr<AM_Presets::Database> openDatabase(std::shared_ptr<AM_Presets::Database> database,
                                                       const AM_PresetListFiles& files, bool profile,
                                                       bool scanOnStartup, bool slowScan);

    const std::vector<std::shared_ptr<AM_Presets::Database>>& openDatabases() const { return databases_; }
    // Folder name -> module type name; the first registration wins.
    void registerModuleFolder(const std::string& folderName, const std::string& typeName);
    const std::map<std::string, std::string>& moduleFolders() const { return moduleFolders_; }

    // Where findOpenDatabase can be overtaken: kOpening before it looks at a file nobody has open,
    // kWaiting before it waits for another thread's open of the same file.
    enum class OpenStep { kOpening, kWaiting };
    // For tests that widen those windows. kOpening is called outside the manager's locks, kWaiting
    // inside them (the hook must not call the manager then).
    void setOpenStepHook(void (*hook)(OpenStep, const std::filesystem::path&)) { openStepHook_ = hook; }

    // The open steps every new database gets (the real scan by default).
    void setStepsFactory(std::shared_ptr<AM_Presets::DatabaseSteps> (*factory)()) { stepsFactory_ = factory; }
    // Tells every database's delegates that it closes and releases the handles.
    void closeAll();

private:
    std::shared_ptr<AM_Presets::Database> makeDatabase(const std::filesystem::path& path);
    std::shared_ptr<AM_Presets::Database> inMemoryInstead(const std::filesystem::path& path,
                                                          const char* what);
    // The stand-in for a file another program holds locked; the user is told once a run.
    std::shared_ptr<AM_Presets::Database> lockedInstead(const std::filesystem::path& path,
                                                        const std::string& what);
    // Indexes in a real file just opened the presets saved into its stand-ins while it was locked.
    void applyPendingFiles(AM_Presets::Database& database);
    // Moves a damaged file aside (untouched) and tells the user; false when it could not be moved.
    bool setDamagedAside(const std::filesystem::path& path, const std::string& what);

    // The open database of that main file, or none. Caller holds sharedLock_.
    std::shared_ptr<AM_Presets::Database> findOpen_NoLock(const std::filesystem::path& path);

    // Editors of instances made on several threads open their lists at once: the two tables
    // change only under this lock (a database's own work runs outside it).
    std::mutex sharedLock_;
    // The files being opened, by their canonical path, with the opening thread: another editor
    // asking for one waits for that open (signalled by opened_) instead of opening it alongside,
    // while opens of other files go on.
    std::map<std::string, std::thread::id> opening_;
    std::condition_variable opened_;
    void (*openStepHook_)(OpenStep, const std::filesystem::path&) = nullptr;
    std::vector<std::shared_ptr<AM_Presets::Database>> databases_;
    std::map<std::string, std::string> moduleFolders_;
    std::set<std::string> toldLocked_; // files whose lock the user was told of
    std::shared_ptr<AM_Presets::DatabaseSteps> (*stepsFactory_)() = nullptr;
};

// The SQLite log callback: "sqlite log: (%d) %s\n", silent for 283 and 284.
void AM_sqliteLogCallback(void* context, int code, const char* message);

namespace AM_Presets {

struct PresetMeta;

// Rewrites the meta block at the head of a native preset file; true when the file was rewritten.
// The old file waits as "<file>.bkp" and comes back on any failure.
bool writeMetaBlock(const std::filesystem::path& file, const PresetMeta& meta, Database* database);

} // namespace AM_Presets
