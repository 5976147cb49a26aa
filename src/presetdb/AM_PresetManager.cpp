// The process-wide preset manager: the SQLite log hook, the preset lists and their folder trees, one
// shared database per main file, and the names of module preset folders and module types.
#include "presetdb/AM_PresetManager.h"

#include "foundation/AM_FinalAction.h"
#include "foundation/AM_Log.h"
#include "presetdb/AM_DatabaseProbe.h"
#include "presetdb/AM_DatabaseUpdatesDelegate.h"
#include "presetdb/AM_FavouritesFile.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetScanSteps.h"
#include "sdk/win32/Dialogs.h"
#include "sdk/win32/MoveFile.h"

#include <algorithm>
#include <cctype>
#include <fmt/format.h>
#include <sqlite3.h>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Cut at the first '/', then trailing digits and blanks go unless nothing else is left.
std::string cutAndStrip(const std::string& text) {
    // A name made up of nothing but digits and blanks drives end down to 0 and is kept whole. "LFO
    // 1/Shape" is first cut to "LFO 1", then end moves from 5 to 3 and leaves "LFO".
    std::string out = AM_PresetManager::stripAfterSlash(text);
    std::size_t end = out.size();
    // The cast matters for names with bytes above 127: a negative char passed to isdigit or
    // isspace is undefined behaviour.
    while (end > 0 && (std::isdigit(static_cast<unsigned char>(out[end - 1])) ||
                       std::isspace(static_cast<unsigned char>(out[end - 1]))))
        --end;
    if (end > 0) out.resize(end);
    return out;
}

std::shared_ptr<AM_Presets::DatabaseSteps> defaultSteps() {
    return std::make_shared<AM_Presets::PresetScanSteps>();
}

// How long the caller's thread waits for another program's lock on the file before the stand-in
// takes its place: a moment, never the seconds a write would wait.
constexpr int kLockWaitMs = 250;

bool isLockError(const std::exception& e) {
    return dynamic_cast<const AM_Sqlite::exceptions::busy*>(&e) ||
           dynamic_cast<const AM_Sqlite::exceptions::locked*>(&e);
}

} // namespace

void AM_sqliteLogCallback(void*, int code, const char* message) {
    if (code == SQLITE_NOTICE_RECOVER_WAL || code == SQLITE_WARNING_AUTOINDEX) return;
    // A null message becomes empty text, because building a std::string from a null pointer is
    // undefined.
    AM_printMessage("sqlite log: (%d) %s\n", code, std::string(message ? message : ""));
}

AM_PresetManagerImpl& AM_PresetManager::instance() {
    // The constructor runs inside the first call, so that call has to come before the process uses
    // SQLite in any other way; the destructor runs at process exit and closes what is still
    // listed.
    static AM_PresetManagerImpl manager;
    return manager;
}

std::string AM_PresetManager::stripAfterSlash(const std::string& text) {
    // Without a '/' find returns npos, and substr then yields the whole text.
    return text.substr(0, text.find('/'));
}

std::string AM_PresetManager::modulePresetFolderName(const std::string& listName) {
    std::string out = cutAndStrip(listName);
    // Compared after the cut, so "Amp Envelope 2" ends up as "Envelope" too.
    if (out == "Amp Envelope" || out == "Mod Envelope") out = "Envelope";
    return out;
}

std::string AM_PresetManager::moduleTypeName(const std::string& moduleName) {
    std::string out = cutAndStrip(moduleName);
    if (out == "AmpEnv" || out == "ModEnv") out = "Env";
    return out;
}

AM_PresetManagerImpl::AM_PresetManagerImpl() : stepsFactory_(&defaultSteps) {
    // Must come before any connection opens, or SQLite refuses the configuration.
    const int rc = sqlite3_config(SQLITE_CONFIG_LOG, &AM_sqliteLogCallback, nullptr);
    // A refusal, for instance because SQLite is already initialised, costs just the log lines; the
    // manager goes on without them.
    if (rc == SQLITE_OK)
        AM_printMessage("sqlite log installed.\n");
    else
        AM_printMessage("sqlite log install error: %d.\n", rc);
    // From now on the file-type scan knows favourites files.
    AM_Presets::installFavouritesProductReader();
}

AM_PresetManagerImpl::~AM_PresetManagerImpl() {
    closeAll();
}

void AM_PresetManagerImpl::closeAll() {
    std::vector<std::shared_ptr<AM_Presets::Database>> closing;
    {
        // The list is emptied under the lock but the delegates are called after it is released,
        // because sharedLock_ is not recursive and a delegate that calls back into the manager
        // would otherwise block itself. The local vector keeps the databases alive until the last
        // delegate has been told.
        std::lock_guard<std::mutex> guard(sharedLock_);
        closing.swap(databases_);
    }
    for (const auto& database : closing) {
        // A copy of the delegate list, so a delegate may unregister itself during the call without
        // upsetting the loop.
        const auto delegates = database->impl().delegates();
        for (auto* delegate : delegates)
            delegate->databaseClosing(database.get());
    }
}

void AM_PresetManagerImpl::registerModuleFolder(const std::string& folderName, const std::string& typeName) {
    std::lock_guard<std::mutex> guard(sharedLock_);
    moduleFolders_.emplace(folderName, typeName);
}

AM_PresetListFiles AM_PresetManagerImpl::listFiles(const std::string& subProduct,
                                                   const std::string& folderName,
                                                   const fs::path& databaseFolder,
                                                   const fs::path& dataFolder) {
    // The stem joins both names, while the .nksmap file is named after subProduct alone, so the
    // lists of one sub-product share it.
    const std::string stem = subProduct + "_" + folderName;
    return {databaseFolder / (stem + ".presetsdb"), databaseFolder / (stem + ".db"),
            dataFolder / (stem + ".tags"), dataFolder / (subProduct + ".nksmap")};
}

void AM_PresetManagerImpl::moveOldDatabase(const AM_PresetListFiles& files) {
    try {
        // An existing new file wins and the old one stays where it is. These exists calls throw on
        // access errors, which the catch below turns into a log line.
        if (fs::exists(files.database) || !fs::exists(files.oldDatabase)) return;
        // The move reports failure as a non-zero code; wrapping it in an exception sends it
        // through the same log line as a failed exists check.
        if (const int err = win32::moveFileReplacing(files.oldDatabase, files.database))
            throw fs::filesystem_error("boost::filesystem::rename", files.oldDatabase, files.database,
                                       std::error_code(err, std::generic_category()));
    } catch (const std::exception& e) {
        AM_printMessage("%s", fmt::format("ERROR:{}", e.what()));
    }
}

std::shared_ptr<AM_Presets::Database> AM_PresetManagerImpl::makeDatabase(const fs::path& path) {
    // The factory is asked anew for each database, so setStepsFactory affects databases made after
    // it. A null factory is accepted and passes on a null steps pointer.
    return std::make_shared<AM_Presets::Database>(path, stepsFactory_ ? stepsFactory_() : nullptr);
}

std::shared_ptr<AM_Presets::Database> AM_PresetManagerImpl::inMemoryInstead(const fs::path& path,
                                                                            const char* what) {
    // Callers must not hold sharedLock_ here: the message box runs a message loop, from which the
    // same thread can enter findOpenDatabase again. The log line is written before the box, so it
    // is there even while the box waits for an answer.
    AM_printMessage(
        "%s", fmt::format("ERROR: Preset Database not accessable at {}, {}. Changes to presets might not "
                          "be saved.",
                          path.string(), what));
    win32::dialogService().messageBox(
        "Preset Database not accessable",
        fmt::format("Please fix permission, then restart. path: {}, error: {}.", path.string(), what),
        win32::MessageButtons::Ok, win32::MessageIcon::None);
    // SQLite keeps such a database in memory and gives it no file name, so findOpen_NoLock passes
    // over it and a later request for the same path tries the real file again.
    return makeDatabase(":memory:");
}

std::shared_ptr<AM_Presets::Database> AM_PresetManagerImpl::lockedInstead(const fs::path& path,
                                                                          const std::string& what) {
    AM_printMessage(
        "%s", fmt::format("WARNING: preset database {} is locked by another program ({}); presets are listed "
                          "from memory until it is free.",
                          path.string(), what));
    // Said once a run: every later request tries the file again without a word.
    bool first = false;
    {
        std::lock_guard<std::mutex> guard(sharedLock_);
        // insert reports true just for a path not yet in the set. The lock ends with this block,
        // before the message box can run its loop.
        first = toldLocked_.insert(path.string()).second;
    }
    if (first)
        win32::dialogService().messageBox(
            "Preset Database locked",
            fmt::format(
                "The preset database is in use by another program: {}. Until it is free, presets are listed "
                "without it; it is opened again the next time the preset browser opens.",
                path.string()),
            win32::MessageButtons::Ok, win32::MessageIcon::None);
    auto standIn = makeDatabase(":memory:");
    standIn->impl().keepPendingFilesFor(path);
    return standIn;
}

void AM_PresetManagerImpl::applyPendingFiles(AM_Presets::Database& database) {
    AM_Presets::Database::Impl& impl = database.impl();
    const char* file = sqlite3_db_filename(impl.connection().get(), "main");
    if (!file || !*file) return;
    std::vector<fs::path> pending;
    {
        std::lock_guard<std::mutex> guard(sharedLock_);
        for (const auto& other : databases_) {
            if (other.get() == &database || other->impl().pendingFor() != impl.path()) continue;
            for (auto& path : other->impl().takePendingFiles())
                pending.push_back(std::move(path));
        }
    }
    std::sort(pending.begin(), pending.end());
    pending.erase(std::unique(pending.begin(), pending.end()), pending.end());
    // A scan started by the opening reads every folder, these files with them.
    if (pending.empty() || impl.scanning()) return;
    std::size_t added = 0;
    for (const fs::path& preset : pending) {
        std::error_code ec;
        // A preset deleted or moved since it was saved is skipped. With the error code form, an
        // unreadable path counts as missing instead of throwing.
        if (!fs::is_regular_file(preset, ec)) continue;
        // A file the database already knows keeps its presetID and is filed again under it; an
        // unknown one is parsed as new. One that fails to parse is left out of the count, so the
        // log can read "2 of 3".
        if (const auto presetID = impl.findPresetIDForFile(preset)) {
            impl.addPresetFile(*presetID, preset);
            ++added;
        } else if (impl.parsePresetFile(preset)) {
            ++added;
        }
    }
    // Done once after the loop, so the lists refresh a single time however many files came in.
    impl.bumpChangeCounter();
    impl.notifyPresetListChanged(nullptr);
    impl.notifyFolderContentChanged(nullptr);
    AM_printMessage("%s",
                    fmt::format("preset database {}: {} of {} presets saved while it was locked are added",
                                impl.path().string(), added, pending.size()));
}

bool AM_PresetManagerImpl::setDamagedAside(const fs::path& path, const std::string& what) {
    // On false nothing was moved and the user has not been told; findOpenDatabase then falls back
    // to an in-memory database. On true the path is free and it goes on to create a new file
    // there.
    const std::optional<fs::path> aside = AM_Presets::keepDamagedAside(path);
    if (!aside) return false;
    AM_printMessage(
        "%s", fmt::format("ERROR: preset database {} is damaged ({}); it is kept as {} and built again from "
                          "the preset files.",
                          path.string(), what, aside->string()));
    win32::dialogService().messageBox("Preset Database damaged",
                                      fmt::format("The preset database was damaged and is built again from "
                                                  "the preset files. Marks and tags kept only "
                                                  "in it may be missing. The damaged file is kept as {}.",
                                                  aside->string()),
                                      win32::MessageButtons::Ok, win32::MessageIcon::None);
    return true;
}

std::shared_ptr<AM_Presets::Database> AM_PresetManagerImpl::findOpen_NoLock(const fs::path& path) {
    for (const auto& database : databases_) {
        const char* file = sqlite3_db_filename(database->impl().connection().get(), "main");
        if (!file || !*file) continue;
        std::error_code ec;
        // The plain comparison also works when the file is not on disk. equivalent catches two
        // spellings of one file, and its error code form gives false instead of throwing when the
        // file cannot be looked up.
        if (fs::path(file) == path || fs::equivalent(fs::path(file), path, ec)) return database;
    }
    return nullptr;
}

std::shared_ptr<AM_Presets::Database> AM_PresetManagerImpl::findOpenDatabase(const fs::path& path) {
    std::error_code ec;
    // Unlike canonical, this accepts a file that does not exist yet. Different spellings of a path
    // should give one key, or two threads could open the same file side by side.
    fs::path canonical = fs::weakly_canonical(path, ec);
    if (ec) canonical = fs::absolute(path, ec).lexically_normal();
    const std::string key = canonical.string();
    bool registered = false;
    {
        std::unique_lock<std::mutex> guard(sharedLock_);
        for (;;) {
            if (auto found = findOpen_NoLock(path)) return found;
            const auto opening = opening_.find(key);
            if (opening == opening_.end()) {
                opening_.emplace(key, std::this_thread::get_id());
                registered = true;
                break;
            }
            // Its own open again (from a message box's loop) must not wait for itself.
            if (opening->second == std::this_thread::get_id()) break;
            if (openStepHook_) openStepHook_(OpenStep::kWaiting, path);
            // wait gives up sharedLock_ while sleeping, which lets the opening thread store its
            // result and remove its entry.
            opened_.wait(guard);
        }
    }
    // Whatever this open ends in, the editors waiting for it look again.
    const AM_STD::FinalAction done([this, &key, registered] {
        // A nested open on the same thread did not add the entry, so it leaves it for the outer
        // call to remove.
        if (!registered) return;
        {
            std::lock_guard<std::mutex> guard(sharedLock_);
            opening_.erase(key);
        }
        // Waiters for different files share this one condition variable, so waking a single thread
        // could pick one that waits for another file.
        opened_.notify_all();
    });
    if (openStepHook_) openStepHook_(OpenStep::kOpening, path);
    std::shared_ptr<AM_Presets::Database> database;
    // The probe and the opening run without sharedLock_, so a slow file or a waiting message box
    // does not hold up opens of other files.
    const AM_Presets::DatabaseProbe probe = AM_Presets::probeDatabase(path, kLockWaitMs);
    if (probe.result == AM_Presets::DatabaseProbe::Result::kLocked) {
        database = lockedInstead(path, probe.what);
    } else if (probe.result == AM_Presets::DatabaseProbe::Result::kDamaged &&
               !setDamagedAside(path, probe.what)) {
        database = inMemoryInstead(
            path, ("the file is damaged (" + probe.what + ") and could not be moved aside").c_str());
    } else {
        // Reached for a usable file and also after a damaged one was moved aside. A lock taken
        // between the probe and this point shows up as an exception and is sorted out below.
        try {
            database = makeDatabase(path);
        } catch (const std::exception& e) {
            database = isLockError(e) ? lockedInstead(path, e.what()) : inMemoryInstead(path, e.what());
        }
    }
    std::lock_guard<std::mutex> guard(sharedLock_);
    // A message box during this open can let the same thread open the file in a nested call. That
    // database is kept and this one dropped, so the file has one shared entry.
    if (auto found = findOpen_NoLock(path)) return found; // its own open again got there first
    databases_.push_back(database);
    return database;
}

std::shared_ptr<AM_Presets::Database>
AM_PresetManagerImpl::openDatabase(std::shared_ptr<AM_Presets::Database> database,
                                   const AM_PresetListFiles& files, bool profile, bool scanOnStartup,
                                   bool slowScan) {
    try {
        if (database->open(files.tagDefinition, files.nksMap, profile, scanOnStartup, slowScan))
            applyPendingFiles(*database);
        return database;
    } catch (const std::exception& e) {
        // Path and roots are copied first because the handle they come from is released below.
        const fs::path path = database->impl().path();
        const auto roots = database->impl().scanRoots();
        {
            std::lock_guard<std::mutex> guard(sharedLock_);
            // Once it is out of the list, findOpen_NoLock can no longer hand out the failed
            // database. Dropping both handles before the message box lets the file close early if
            // nobody else holds one.
            std::erase(databases_, database);
        }
        database.reset();
        auto memory = isLockError(e) ? lockedInstead(path, e.what()) : inMemoryInstead(path, e.what());
        // The stand-in lists the same folders for this run.
        for (const auto& [databaseRoot, fileSystemRoot] : roots)
            memory->addScanRoot(databaseRoot, fileSystemRoot);
        {
            std::lock_guard<std::mutex> guard(sharedLock_);
            databases_.push_back(memory);
        }
        // Nothing leaves the database layer: a stand-in that cannot open lists nothing.
        try {
            // The result is ignored: applyPendingFiles would return at once for an in-memory
            // database. The caller gets the handle even if this open throws.
            memory->open(files.tagDefinition, files.nksMap, profile, scanOnStartup, slowScan);
        } catch (const std::exception& again) {
            AM_printMessage("%s",
                            fmt::format("ERROR: the stand-in for preset database {} did not open either: {}",
                                        path.string(), again.what()));
        }
        return memory;
    }
}
