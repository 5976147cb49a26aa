// The plan for one soundset archive: each entry's destination, filters and same-file checks, the free
// space test, and carrying the plan out with backups or deletions as the overwrite mode says.
#include "soundsets/AM_InstallPlan.h"

#include "foundation/AM_FileNames.h"
#include "foundation/AM_FileSystem.h"
#include "sdk/win32/MoveFile.h"
#include "soundsets/AM_ArchiveLog.h"
#include "soundsets/AM_ArchiveThreadContext.h"
#include "soundsets/AM_FileArchive.h"
#include "soundsets/AM_FileArchiveProgress.h"
#include "soundsets/AM_SoundsetKeys.h"

#include <atomic>
#include <boost/filesystem/exception.hpp>
#include <chrono>
#include <ctime>
#include <map>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace fs = std::filesystem;

namespace AM_FileArchive {

namespace {

// Looks at the link itself and not at its target, so a symbolic link that points nowhere still
// counts as something at the path. Planning and extractIntoPlace then both see such a name as
// taken.
bool somethingAt(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// base / rest, without the trailing separator an empty rest would add.
fs::path destinationOf(const fs::path& base, const fs::path& rest) {
    return rest.empty() ? base : base / rest;
}

// Compares the whole first element: "Presets/Bass/a" matches, while "Presets2/a" and
// "Sounds/Presets/a" do not.
bool beginsWithPresets(const fs::path& source) {
    return !source.empty() && *source.begin() == "Presets";
}

// Last write in seconds since 1970; none when the file cannot be asked.
std::optional<std::int64_t> lastWriteSeconds(const fs::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    // Whole seconds, the unit of InstallWindow, so a file written at 200.7 still falls inside a
    // window that ends at 200.
    return static_cast<std::int64_t>(st.st_mtime);
}

std::uint32_t crcOfFile(const fs::path& path) {
    // A file that cannot be mapped counts as empty.
    const AM_FileView::View view = openFileView(path);
    // The running value starts at 0 and an empty file adds nothing, so its checksum is 0. crc32_z
    // takes a size_t length, which lets one call cover a file larger than 4 GB.
    uLong crc = crc32_z(0L, Z_NULL, 0);
    if (view && view->size()) crc = crc32_z(crc, view->data(), view->size());
    return static_cast<std::uint32_t>(crc);
}

// Wraps the error number returned by the move helpers in an exception that derives from
// std::exception. It leaves executeInstall, so a failed move ends the plan instead of being
// counted.
[[noreturn]] void throwRename(const fs::path& from, const fs::path& to, int error) {
    throw boost::filesystem::filesystem_error(
        "boost::filesystem::rename", boost::filesystem::path(from.string()),
        boost::filesystem::path(to.string()),
        boost::system::error_code(error, boost::system::system_category()));
}

void countError(InstallThreadContext& context, const std::string& text) {
    ++context.errorCount;
    // Later failures only raise the count; the text kept is that of the first one.
    if (context.firstError.empty()) context.firstError = text;
}

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // An empty search text matches at every position, and the loop below would never end.
    if (from.empty()) return;
    // The search resumes behind the inserted text, so a replacement that itself contains the
    // search text is not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Carries out one planned item. An old file must be out of the way before the copy, because
// extractIntoPlace refuses an occupied destination. Failures to create folders or to copy are
// counted in the context and return normally; failed moves and a bad mode throw.
void executeItem(const InstallItem& item, const std::optional<fs::path>& backupFolder, Reader& reader,
                 int mode, bool quiet, InstallThreadContext& context) {
    if (item.identical) {
        if (!quiet) archiveLog("skipping identical file {}.", item.source.string());
        return;
    }
    const fs::path destination = destinationOf(item.base, item.rest);
    std::error_code ec;
    if (item.isFolder) {
        // An earlier file item may have created this folder as its parent since planning, for
        // example "A/x.wav" listed before "A".
        if (somethingAt(destination)) return;
        const fs::path parent = destination.parent_path();
        if (fs::exists(parent, ec)) AM_FilesystemSupport::makeWritable(parent);
        fs::create_directories(destination, ec);
        if (ec) {
            countError(context, ec.message());
            archiveLog("Error: Could not create directory at '{}', error: '{}'.", destination.string(),
                       ec.message());
        }
        return;
    }
    if (item.exists) {
        // The mode matters only for a file that was there at planning and differs, so a plan
        // without conflicts runs through even with a mode that the default case rejects.
        switch (mode) {
        case OverwriteMode::Skip:
            if (!quiet) archiveLog("skipping file {}.", item.source.string());
            return;
        case OverwriteMode::Delete: {
            if (!quiet) archiveLog("deleting file {}.", destination.string());
            // The rename frees the real name in one step: "x.wav" becomes "x.wav_delete", and a
            // leftover of that name is overwritten. The remove below has no error code argument,
            // so a failure there throws too.
            const fs::path doomed = destination.string() + "_delete";
            if (const int rc = win32::moveFileReplacing(destination, doomed); rc != 0)
                throwRename(destination, doomed, rc);
            fs::remove(doomed);
            if (beginsWithPresets(item.source)) context.replacedPresets.push_back(destination);
            break;
        }
        case OverwriteMode::Replace:
            if (backupFolder) {
                // The backup keeps the entry's path inside the archive, so "Presets/A/x" and
                // "Presets/B/x" do not collide.
                const fs::path backup = *backupFolder / item.source;
                if (!quiet) archiveLog("moving old file {} to {}.", destination.string(), backup.string());
                if (!fs::exists(backup.parent_path())) fs::create_directories(backup.parent_path());
                if (const int rc = win32::moveFileReplacing(destination, backup); rc != 0)
                    throwRename(destination, backup, rc);
                if (beginsWithPresets(item.source)) context.replacedPresets.push_back(destination);
            }
            break; // without a backup folder the file stays and the copy below fails
        default:
            throw std::runtime_error("ERROR: overwrite mode invalid.");
        }
    } else if (beginsWithPresets(item.source)) {
        context.newPresets.push_back(destination);
    }

    const fs::path parent = destination.parent_path();
    if (!fs::exists(parent, ec)) {
        fs::create_directories(parent, ec);
        if (ec) {
            const std::string text = fmt::format(
                "Destination parent directory '{}' could not be created. Could not copy '{}', error: '{}'",
                parent.string(), item.source.string(), ec.message());
            countError(context, text);
            archiveLog("Error: {}", text);
            return;
        }
    }
    AM_FilesystemSupport::makeWritable(parent);
    if (!extractIntoPlace(reader, item.source, destination)) countError(context, reader.lastError);
}

// The nearest folder of the path that exists, where its volume can be asked.
fs::path existingAncestor(fs::path path) {
    std::error_code ec;
    while (!path.empty() && !fs::exists(path, ec)) {
        if (path == path.parent_path()) break;
        path = path.parent_path();
    }
    return path;
}

} // namespace

// Sums the bytes of all plans per volume before comparing, since archives that fit one by one may
// not fit together: 6 GB and 5 GB bound for a volume with 10 GB free give false. The size of an
// old file about to be replaced or deleted is not subtracted.
bool planFitsFreeSpace(const std::vector<InstallPlan>& plans, int mode) {
    struct Volume {
        fs::path where;
        std::uint64_t bytes = 0;
    };
    std::map<dev_t, Volume> volumes;
    // Remembers the volume of each base, so the file system is asked once per base and not once
    // per item.
    std::map<fs::path, std::pair<dev_t, fs::path>> byBase;
    for (const InstallPlan& plan : plans) {
        for (const InstallItem& item : plan.items) {
            // These items write no file content: folders, identical files, and existing files that
            // Skip leaves alone.
            if (item.isFolder || item.identical || (item.exists && mode == OverwriteMode::Skip)) continue;
            auto known = byBase.find(item.base);
            if (known == byBase.end()) {
                const fs::path where = existingAncestor(item.base);
                struct stat st {};
                // A base whose volume cannot be determined is left out of the sum and does not
                // block the install; a failed free space query below is treated the same way.
                if (where.empty() || ::stat(where.c_str(), &st) != 0) continue;
                known = byBase.emplace(item.base, std::make_pair(st.st_dev, where)).first;
            }
            Volume& volume = volumes[known->second.first];
            if (volume.where.empty()) volume.where = known->second.second;
            // Declared sizes come from the archive and could overflow the sum. It stops at the
            // maximum instead of wrapping round to a small number that would seem to fit.
            volume.bytes = item.size > UINT64_MAX - volume.bytes ? UINT64_MAX : volume.bytes + item.size;
        }
    }
    for (const auto& [device, volume] : volumes) {
        std::error_code ec;
        const fs::space_info space = fs::space(volume.where, ec);
        if (ec) continue;
        if (volume.bytes > space.available) {
            archiveLog("ERROR: soundset installation needs {} bytes on the volume of '{}', but only {} bytes "
                       "are free.",
                       volume.bytes, volume.where.string(), space.available);
            return false;
        }
    }
    return true;
}

bool skippedByNameFilter(const fs::path& entry) {
    // The comparison is exact, so "a.JSON" passes. A file named just ".json" has no extension for
    // std::filesystem and is caught by the leading dot test below.
    if (entry.extension() == ".json") return true;
    if (!entry.empty() && *entry.begin() == "__MACOSX") return true;
    for (const fs::path& element : entry) {
        const std::string text = element.string();
        // The test also drops "." and ".." elements, so an entry such as "a/../b" is never
        // planned. A path with a trailing separator ends in an empty element, hence the check
        // before front().
        if (!text.empty() && text.front() == '.') return true;
    }
    return false;
}

// Builds the plan in the archive's entry order: name filter, folder map, then a comparison with
// what is at the destination. An entry the map has no destination for is left out without a log
// line. Names are added to moduleNames without clearing it, so one set can collect them over
// several archives.
InstallPlan planInstall(Reader& reader, bool quiet, const FolderMap& map, InstallWindow window,
                        std::unordered_set<std::string>& moduleNames, bool installNksContent) {
    const auto subProducts = reader.getUserData<std::vector<std::string>>(kKeySubProduct);
    InstallPlan plan;
    for (const Entry& entry : reader.getEntries()) {
        if (skippedByNameFilter(entry.path)) {
            if (!quiet) archiveLog("note: skipping {} by name filter.", entry.path.string());
            continue;
        }
        const fs::path extension = entry.path.extension();
        if (extension == ".plist" || extension == ".xml") continue;
        const std::optional<FolderMap::Destination> mapped =
            map.findDestination(entry.path, subProducts, installNksContent);
        if (!mapped) continue;
        // "Modules/Foo/a" adds "Foo", even when the file later turns out to be identical and is
        // not copied.
        if (auto element = entry.path.begin(); *element == "Modules" && ++element != entry.path.end())
            moduleNames.insert(element->string());
        const fs::path destination = destinationOf(mapped->base, mapped->rest);

        if (entry.size != 0) {
            InstallItem item{entry.path, mapped->base, mapped->rest, false, false, false, entry.size};
            item.exists = somethingAt(destination);
            if (item.exists) {
                // Written by the previous install and not touched since: identical without reading it.
                const std::optional<std::int64_t> written = lastWriteSeconds(destination);
                // Both ends count: with a window of 100 to 200, a file written at 200 is taken as
                // identical, while one written at 201 goes on to the checksum.
                if (written && *written >= window.first && *written <= window.second)
                    item.identical = true;
                else
                    item.identical = entry.crc && *entry.crc == crcOfFile(destination);
                if (!item.identical) ++plan.conflicts;
            }
            // One new, one identical and one differing file give toCopy 2 and conflicts 1.
            // Identical files stay in the items so that carrying the plan out can log them.
            if (!item.identical) ++plan.toCopy;
            if (!quiet)
                archiveLog("marking file {} to install{}", destination.string(),
                           !item.exists     ? "."
                           : item.identical ? ", file already exists, but is identical."
                                            : ", file already exists.");
            plan.items.push_back(std::move(item));
        } else if (!somethingAt(destination)) {
            // An empty file in an archive is a folder too.
            plan.items.push_back({entry.path, mapped->base, mapped->rest, true, false, false, 0});
            if (!quiet) archiveLog("marking directory {} for creation.", destination.string());
        } else if (!quiet) {
            archiveLog("nothing to do for {} - directory already exists.", destination.string());
        }
    }
    return plan;
}

void executeInstall(const InstallPlan& plan, const std::optional<fs::path>& backupFolder, Reader& reader,
                    int overwriteMode, bool quiet, InstallThreadContext& context, Progress& progress) {
    const std::size_t n = plan.items.size();
    // With five items the progress goes 0, 25, 50, 75, 100. Skipped and failed items move it on as
    // well; an exception leaves it where it was.
    for (std::size_t i = 0; i < n; ++i) {
        executeItem(plan.items[i], backupFolder, reader, overwriteMode, quiet, context);
        // The last item reports 100, also when it is the only one.
        progress.setFraction(n > 1 ? 100.0f * static_cast<float>(i) / static_cast<float>(n - 1) : 100.0f);
    }
}

std::optional<fs::path> makeTimestampName(const fs::path& folder, const std::string& prefix,
                                          const std::string& title) {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    // The title comes from the archive: it must stay one element inside the backups folder.
    const std::string name =
        fmt::format("Y{}M{}D{}h{}m{}s{}-{}-{}", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                    local.tm_hour, local.tm_min, local.tm_sec, prefix, toSafePathElement(title));
    fs::path path = folder / name;
    // Two backups with the same prefix and title can fall into the same second; the second one
    // then gets a numbered name instead of sharing the folder.
    if (somethingAt(path)) path = AM_STD::nextNumberedPath(folder, name, static_cast<std::size_t>(-1), "");
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) return std::nullopt;
    return path;
}

bool extractIntoPlace(Reader& reader, const fs::path& source, const fs::path& destination) {
    // Checked before extracting so that an occupied destination costs no copy. The move at the end
    // checks again, as something may appear there in the meantime.
    if (somethingAt(destination)) {
        reader.lastError = fmt::format("Destination file '{}' already exists.", destination.string());
        return false;
    }
    static std::atomic<unsigned> counter{0};
    // The same folder means the same volume, so the final step is a rename and not another copy.
    // The process id and the counter keep copies running at the same time from sharing a name.
    const fs::path temporary =
        destination.parent_path() /
        fmt::format(".{}.install-{}-{}", destination.filename().string(), ::getpid(), counter.fetch_add(1));
    if (!reader.extractFile(source, temporary)) {
        // The reader's message names the temporary file; the user should see the name that was to
        // be installed.
        replaceAll(reader.lastError, temporary.string(), destination.string());
        std::error_code ec;
        fs::remove(temporary, ec);
        return false;
    }
    const int rc = win32::moveFileNoReplace(temporary, destination);
    if (rc == 0) return true;
    std::error_code ec;
    fs::remove(temporary, ec);
    // EEXIST means that another file took the name during the copy. That file is kept and the copy
    // is dropped.
    reader.lastError = rc == EEXIST
                           ? fmt::format("Destination file '{}' already exists.", destination.string())
                           : fmt::format("Could not move the copy into place at '{}' - {}.",
                                         destination.string(), std::system_category().message(rc));
    archiveLog("ERROR: {}", reader.lastError);
    return false;
}

} // namespace AM_FileArchive
