// Rows made from single files: re-adding a changed file, adding one file or a folder, and finding
// the row of a file; the single-file half of the scan.
#include "foundation/AM_FileView.h"
#include "foundation/AM_Log.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetFormats.h"
#include "presetdb/AM_PresetParseDelegate.h"

#include <fmt/format.h>

#include <utility>

namespace AM_Presets {

namespace fs = std::filesystem;

namespace {

// Marks kept for a row that did not come back would pass to a later preset given that id.
void dropKeptMarks(const AM_Sqlite::Connection& connection, std::int64_t presetID) {
    // A failure is only logged, because addPresetFile() still has to announce the removed row.
    try {
        AM_Sqlite::Statement s(connection, "DELETE FROM main.tagMap WHERE presetID=?;");
        s.bindInt64(1, presetID);
        s.step();
    } catch (const std::runtime_error& e) {
        AM_printMessage("sqlite error:%s\n", std::string(e.what()));
    }
}

} // namespace

// Replaces the row of a changed file under its old id. The removal leaves the tagMap marks in
// place, and because the new row gets the same presetID they apply to it again.
void Database::Impl::addPresetFile(std::int64_t presetID, const fs::path& file) {
    removePresetInTransaction(presetID, true);
    if (!isVisibleFileName(file)) {
        dropKeptMarks(connection_, presetID);
        return;
    }
    // An empty result covers an unknown format, a file that can't be read and a row the database
    // refused; in each case no row is left for the marks.
    if (!parsePresetFile(file, presetID)) dropKeptMarks(connection_, presetID);
    bumpChangeCounter();
    notifyPresetListChanged(nullptr);
    notifyFolderContentChanged(nullptr);
}

// A non-empty path makes parsePresetFile() note the files it is given, and an empty one stops
// that. Files already noted stay until takePendingFiles() collects them.
void Database::Impl::keepPendingFilesFor(const fs::path& lockedFile) {
    pendingFor_ = lockedFile;
}

// Hands over the list and leaves an empty one behind under the same lock, so no file is returned
// twice or lost between the two steps.
std::vector<fs::path> Database::Impl::takePendingFiles() {
    std::lock_guard<std::mutex> guard(pendingMutex_);
    return std::exchange(pendingFiles_, {});
}

// Finds the scan root above the file and passes both sides of the mapping on. The first match in
// scanRoots_ wins, so the order counts when one root lies inside another. A given presetID is used
// for the new row.
std::optional<std::int64_t> Database::Impl::parsePresetFile(const fs::path& file,
                                                            std::optional<std::int64_t> presetID) {
    // Noted before parsing, so a file that yields no row is on the list as well.
    if (!pendingFor_.empty()) {
        std::lock_guard<std::mutex> guard(pendingMutex_);
        pendingFiles_.push_back(file);
    }
    const std::string text = file.string();
    for (const auto& [databaseRoot, fileSystemRoot] : scanRoots_) {
        const std::string root = fileSystemRoot.string();
        // An empty root would be a prefix of any path, so it is skipped. With root "/P/F",
        // "/P/F/a.vkp" has '/' at position 4 and passes the next test, while "/P/F Old/a.vkp" has
        // a space there and doesn't.
        if (root.empty() || text.compare(0, root.size(), root) != 0) continue;
        // The root itself or a folder below it: "F Old" is not below "F".
        if (text.size() > root.size() && text[root.size()] != '/' && root.back() != '/') continue;
        return scanPresetFile(file, databaseRoot.string(), fileSystemRoot, presetID);
    }
    return scanPresetFile(file, {}, {}, presetID);
}

// Adds the files one at a time and announces each, so the lists grow while a large folder is read.
// An error in the walk ends it, but rows added up to then remain.
void Database::Impl::addPresetFolder(const fs::path& folder) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, which the loop condition tests: a file whose type can't be read is
        // skipped without ending the walk.
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || !isVisibleFileName(it->path())) continue;
        parsePresetFile(it->path());
        bumpChangeCounter();
        notifyPresetListChanged(nullptr);
        notifyFolderContentChanged(nullptr);
    }
    if (ec)
        AM_printMessage("%s",
                        fmt::format("ERROR: adding preset folder '{}' - {}", folder.string(), ec.message()));
}

// Splits the path into the three parts a row is found by: "/P/F/a.vkp" gives name "a", extension
// ".vkp" and the database form of "/P/F". A folder without a database form has no rows to look
// for.
std::optional<std::int64_t> Database::Impl::findPresetIDForFile(const fs::path& file) {
    const std::string folder = toDatabasePath(file.parent_path());
    if (folder.empty()) return std::nullopt;
    return findPresetID(file.stem().string(), file.extension().string(), folder);
}

// Errors from reading, parsing or inserting end here as a log line, so one broken file doesn't
// stop addPresetFolder(). Format 1 is opened and parsed; the others are listed by name, folder and
// time alone.
std::optional<std::int64_t> Database::Impl::scanPresetFile(const fs::path& file,
                                                           const std::string& databaseRoot,
                                                           const fs::path& fileSystemRoot,
                                                           std::optional<std::int64_t> presetID) {
    try {
        PresetRecord record;
        if (!makeRecord(file, databaseRoot, fileSystemRoot, record)) return std::nullopt;
        if (record.format == 1) return scanNativePreset(file, record.databaseFolder, presetID);
        return scanForeignPreset(file, record.format, record.databaseFolder, presetID);
    } catch (const std::exception& e) {
        AM_printMessage("%s",
                        fmt::format("ERROR: scan single preset file '{}' - {}", file.string(), e.what()));
    }
    return std::nullopt;
}

std::optional<std::int64_t> Database::Impl::scanNativePreset(const fs::path& file,
                                                             const std::string& databaseFolder,
                                                             std::optional<std::int64_t> presetID) {
    PresetRecord record;
    record.format = 1;
    record.file = file;
    record.databaseFolder = databaseFolder;
    // The file clock's epoch is left to the library, so the time is converted to the system clock
    // before it is stored as whole seconds since 1970. A failing last_write_time() throws and is
    // caught in scanPresetFile().
    record.lastWrite = static_cast<std::int64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::file_clock::to_sys(fs::last_write_time(file)).time_since_epoch())
            .count());
    // The view lives until the function returns, so the mapped bytes stay readable through parsing
    // and inserting.
    const AM_FileView::View view = AM_FileView::open(file);
    if (!view) throw std::runtime_error("the file could not be mapped");
    parseRecordFile(record, AM_FileView::getData(view), AM_FileView::getSize(view));
    const std::int64_t id = insertPreset(presetID, file.stem().string(), 1, databaseFolder, record.lastWrite,
                                         record.author, record.description, record.usage, record.bank);
    // A refused row gets no tags under a borrowed id.
    if (id < 0) return std::nullopt;
    // Tags are linked by row id, so they can only follow the insert that returns it.
    tagsNoCheck(id, record.tags);
    return id;
}

// The contents aren't read: author, description, usage and bank go in empty, and no tags are
// added.
std::optional<std::int64_t> Database::Impl::scanForeignPreset(const fs::path& file, int format,
                                                              const std::string& databaseFolder,
                                                              std::optional<std::int64_t> presetID) {
    const std::int64_t lastWrite = static_cast<std::int64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(
            std::chrono::file_clock::to_sys(fs::last_write_time(file)).time_since_epoch())
            .count());
    const std::int64_t id =
        insertPreset(presetID, file.stem().string(), format, databaseFolder, lastWrite, {}, {}, {}, {});
    // A negative id means that the row was refused, which callers see as an empty result.
    if (id < 0) return std::nullopt;
    return id;
}

} // namespace AM_Presets
