// The unpack job: archives extracted into a hidden staging folder and renamed into place, with folder
// creation, free-space and path checks, the replace question, and the synchronous unpackSynced.
#include "soundsets/AM_UnpackJob.h"

#include "foundation/AM_FileSystem.h"
#include "foundation/AM_FinalAction.h"
#include "foundation/AM_ThreadName.h"
#include "sdk/win32/Dialogs.h"
#include "soundsets/AM_ArchiveJobSupport.h"
#include "soundsets/AM_ArchiveLog.h"
#include "soundsets/AM_ArchiveThreadContext.h"
#include "soundsets/AM_EntryBounds.h"
#include "soundsets/AM_FileArchive.h"
#include "soundsets/AM_FileArchiveProgress.h"

#include <boost/filesystem.hpp>
#include <cerrno>
#include <sys/stat.h>

namespace fs = std::filesystem;
namespace bfs = boost::filesystem;

namespace AM_FileArchive {

namespace {

// symlink_status does not follow links, so a link that points to a folder is not taken for one.
// makeParentFolders therefore refuses a target whose direct parent is a link.
bool isFolderAt(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(fs::symlink_status(path, ec));
}

// One level: the parent must exist. 0, or the errno value of the failure.
int makeOneFolder(const fs::path& folder) {
    // The umask of the process narrows the mode. An existing folder is a failure here too
    // (EEXIST), which unpackOne uses to be sure its staging folder is new.
    return ::mkdir(folder.c_str(), 0777) == 0 ? 0 : errno;
}

// The folders above an entry's target, which many archives list no entries for (as "zip -D" and
// scripted tools write them); the target is inside the destination, so these are too.
bool makeParentFolders(const fs::path& target) {
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    return !ec && isFolderAt(target.parent_path());
}

// A folder entry: a folder there already (made for an earlier entry or listed twice) is the same
// folder; 0, or the errno value of the failure.
int makeEntryFolder(const fs::path& target) {
    // The result is not needed: when the parents could not be made, mkdir below fails as well and
    // its errno gives the reason for the message.
    makeParentFolders(target);
    if (isFolderAt(target)) return 0;
    const int error = makeOneFolder(target);
    // mkdir reports EEXIST for a name of any kind. When a file holds the name, as after a file
    // entry 'a' followed by a folder entry 'a', the error becomes ENOTDIR.
    return error == EEXIST && !isFolderAt(target) ? ENOTDIR : error;
}

// The Boost exception is never thrown; it is built only for the wording of its message. The text
// is copied into the returned string before the temporary goes away.
std::string createDirectoryErrorText(const fs::path& folder, int error) {
    return bfs::filesystem_error("boost::filesystem::create_directory", bfs::path(folder.string()),
                                 boost::system::error_code(error, boost::system::system_category()))
        .what();
}

// Climbs until something exists, because free space can only be asked of an existing path:
// '/a/b/c' gives '/a' when only that is there. A relative path can run out and come back empty.
// The root is its own parent, so that case must end the loop.
fs::path nearestExistingFolder(fs::path path) {
    std::error_code ec;
    while (!path.empty() && !fs::exists(path, ec)) {
        if (path == path.parent_path()) return {};
        path = path.parent_path();
    }
    return path;
}

// The listing's declared bytes must fit the free space of the destination's volume; the streams
// stop each entry at its declared size, so this bounds what the archive can write.
bool fitsFreeSpace(const Reader& reader, const fs::path& destination, const char* prefix) {
    // The sum stops at the largest value and cannot wrap round to a small one: with 5 left below
    // the maximum, an entry of 10 bytes sets it to the maximum.
    std::uint64_t bytes = 0;
    for (const Entry& entry : reader.getEntries())
        bytes = entry.size > UINT64_MAX - bytes ? UINT64_MAX : bytes + entry.size;
    // A bare name such as 'Pads' has no parent path, so the current folder is asked instead.
    const fs::path where =
        nearestExistingFolder(destination.parent_path().empty() ? fs::path(".") : destination);
    std::error_code ec;
    const fs::space_info space = fs::space(where.empty() ? fs::path(".") : where, ec);
    // When the free space cannot be read, the check raises no objection. Otherwise the bytes are
    // held against what the user may use (available), which can be less than what is free.
    if (ec || bytes <= space.available) return true;
    archiveLog(
        "{}unpack failed, archive '{}' needs {} bytes on the volume of '{}', but only {} bytes are free.",
        prefix, reader.getPath().string(), bytes, where.string(), space.available);
    return false;
}

// The archive's names were checked when it was listed; a second look costs nothing and keeps every
// target inside the destination whatever reader produced the entry.
std::optional<fs::path> targetOf(const fs::path& root, const Entry& entry) {
    const std::optional<fs::path> rel = safeEntryPath(entry.path.generic_string());
    if (!rel) return std::nullopt;
    return root / *rel;
}

// A path that does not exist is no error, and a link is removed without touching what it points
// to. Clean-up after a failure ignores the result; only the removal of an old staging folder
// depends on it.
bool removeTree(const fs::path& path) {
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) archiveLog("ERROR: could not remove '{}' - {}.", path.string(), ec.message());
    return !ec;
}

// Extracts every entry of the open reader below staging; messages name the final destination.
bool extractEntries(Reader& reader, const fs::path& archive, const fs::path& staging,
                    const fs::path& destination, bool quiet, Progress& progress) {
    // A failed entry does not end the loop, so the log names each entry that failed, while a
    // single failure is enough to make the result false.
    bool ok = true;
    const std::vector<Entry>& entries = reader.getEntries();
    const std::size_t n = entries.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Entry& entry = entries[k];
        const std::optional<fs::path> target = targetOf(staging, entry);
        const fs::path shown = destination / entry.path;
        if (!target) {
            archiveLog("ERROR: could not copy file {}:{} to {}.", archive.string(), entry.path.string(),
                       shown.string());
            ok = false;
        } else if (entry.size != 0) {
            // The declared size picks the branch: an entry with bytes is extracted as a file, an
            // entry of size 0 is made as a folder.
            if (makeParentFolders(*target) && reader.extractFile(entry.path, *target)) {
                if (!quiet)
                    archiveLog("unpack: copied archive file {} to {}.", entry.path.string(), shown.string());
            } else {
                archiveLog("ERROR: could not copy file {}:{} to {}.", archive.string(), entry.path.string(),
                           shown.string());
                ok = false;
            }
        } else if (const int error = makeEntryFolder(*target); error != 0) {
            archiveLog("ERROR: could not create directory {}:{} - {}.", archive.string(), shown.string(),
                       createDirectoryErrorText(shown, error));
            ok = false;
        }
        // Counted for failed entries too, so the bar keeps moving through a damaged archive.
        progress.setFraction(JobSupport::entryFraction(k, n));
    }
    return ok;
}

// One pair of the job; false when anything failed.
bool unpackOne(const fs::path& archive, const fs::path& destination, bool quiet, Progress& progress,
               ThreadContext& context) {
    // The order protects the user's folder: first the old staging folder goes, then comes the
    // question, then the archive is opened and checked, then staging is filled. The destination
    // itself is not touched until every entry has come through.
    const std::string stem = archive.stem().string();
    JobSupport::postText(progress, fmt::format("preparing unpacking '{}'", stem));
    const fs::path staging = unpackStagingPath(destination);
    // The staging folder is made with a plain mkdir further down, which fails on a folder that is
    // still there.
    if (JobSupport::somethingAt(staging) && !removeTree(staging))
        return false; // left by a job cut off earlier

    const bool replacing = JobSupport::somethingAt(destination);
    if (replacing) {
        // The answer replaces Ask in the context that all archives of the job share, so the
        // question comes up once and holds for the later ones. The test below needs the answer to
        // be in when this call returns.
        if (context.overwriteMode == OverwriteMode::Ask)
            context.askOnGuiThread([&context, destination] { askReplaceOnUnpack(context, destination); });
        // A skipped archive returns false like a failed one, so the result of the whole job is
        // false as well.
        if (context.overwriteMode == OverwriteMode::Skip) {
            archiveLog("ERROR: pack failed, destination archive '{}' already exists.", destination.string());
            JobSupport::postText(progress,
                                 fmt::format("unpacking '{}' aborted", destination.stem().string()));
            return false;
        }
        if (!quiet) archiveLog("pack: '{}' already exists, will remove.", destination.string());
    }

    std::unique_ptr<Reader> reader = createReader(archive);
    if (!reader) {
        archiveLog("ERROR: unpack failed, source path '{}' has no reader.", archive.string());
        return false;
    }
    if (!reader->open(archive, JobSupport::keepEverything)) {
        archiveLog("ERROR: unpack failed, source path '{}' could not be loaded.", archive.string());
        return false;
    }
    // Both size checks use the listing alone and run before anything is created, so a refused
    // archive leaves no folder behind.
    if (!fitsFreeSpace(*reader, destination, "ERROR: ")) return false;
    if (const std::optional<std::string> why = oversizedEntry(*reader)) {
        archiveLog("ERROR: unpack refused: {}.", *why);
        JobSupport::postText(progress, fmt::format("unpacking '{}' failed", stem));
        return false;
    }

    std::error_code ec;
    if (!destination.parent_path().empty()) fs::create_directories(destination.parent_path(), ec);
    // The parents may exist already, but staging must be new; the single-level mkdir fails on
    // anything at that path, so files from elsewhere cannot mix with the extracted ones.
    if (ec || makeOneFolder(staging) != 0) {
        archiveLog("ERROR: unpack failed, can't create destination directories for path {}.",
                   destination.string());
        return false;
    }
    if (!quiet) archiveLog("unpack: created path '{}'.", destination.string());

    JobSupport::postText(progress, fmt::format("unpacking '{}'", stem));
    archiveLog("unpacking '{}' into '{}'.", archive.string(), destination.string());
    const bool ok = extractEntries(*reader, archive, staging, destination, quiet, progress);
    // Nothing below needs the archive, so the reader is let go before the folders are moved.
    reader.reset();

    // Only a folder that came through whole takes the destination's place: a failed one leaves
    // nothing behind, and a folder it would replace stays.
    if (!ok) {
        removeTree(staging);
        JobSupport::postText(progress, fmt::format("unpacking '{}' failed", stem));
        return false;
    }
    if (replacing)
        AM_FilesystemSupport::moveToRecycleBin(
            destination); // a failure is logged there; the rename then fails
    // Staging lies in the same parent folder as the destination, so this is a change of name and
    // not a copy, and the final name never shows a half-filled folder.
    fs::rename(staging, destination, ec);
    if (ec) {
        archiveLog("ERROR: unpack failed, could not rename '{}' to '{}' - {}.", staging.string(),
                   destination.string(), ec.message());
        removeTree(staging);
        JobSupport::postText(progress, fmt::format("unpacking '{}' failed", stem));
        return false;
    }
    JobSupport::postText(progress, fmt::format("soundset '{}' unpacked", stem));
    return true;
}

} // namespace

// Anything but 'Replace' counts as Skip, so an unexpected answer never replaces a folder.
void askReplaceOnUnpack(ThreadContext& context, const fs::path& destination) {
    const std::string answer = AM_Dialog::messageBoxWithOptions(
        fmt::format("'{}' already exist in the location.", destination.string()), "What to do?",
        {"Replace", "Skip"}, 2);
    context.overwriteMode = answer == "Replace" ? OverwriteMode::Replace : OverwriteMode::Skip;
}

bool ensureDirectory(const fs::path& folder) {
    try {
        // symlink_status sees a link itself, so a dangling link counts as existing and no folder
        // is made over it. The is_directory below follows links: a link to a folder is accepted, a
        // dangling one or a plain file gives false.
        if (!fs::exists(fs::symlink_status(folder))) fs::create_directories(folder);
        return fs::is_directory(folder);
    } catch (const std::exception& e) {
        archiveLog("Error: exception for desintation dir {} - {}", folder.string(), e.what());
        return false;
    }
}

// '/s/Pads' gives '/s/.Pads.unpacking'. The shared parent makes the final rename possible, and the
// leading dot hides the folder while it fills. The name is the same on each run, which is how a
// later job finds what an earlier one left.
fs::path unpackStagingPath(const fs::path& destination) {
    return destination.parent_path() / ("." + destination.filename().string() + ".unpacking");
}

bool unpack(const WorkList& work, bool quiet, const std::shared_ptr<Progress>& progress,
            const std::shared_ptr<ThreadContext>& context) {
    AM_STD::setThreadName(kUnpackThreadName);
    // Runs on every way out, so whoever waits for Done is released even after an exception. Done
    // is stored last and with release order: a thread that reads it with acquire also sees the
    // progress finished and the job's other writes.
    const AM_STD::FinalAction done([&progress, &context] {
        progress->setFinished();
        context->state.store(ThreadContext::Done, std::memory_order_release);
    });
    progress->setTotal(static_cast<int>(work.size()));
    bool result = true;
    for (std::size_t i = 0; i < work.size(); ++i) {
        progress->setCurrent(static_cast<int>(i + 1));
        // The try sits inside the loop, so an exception costs one archive and the next one is
        // still unpacked.
        try {
            if (!unpackOne(work[i].first, work[i].second, quiet, *progress, *context)) result = false;
        } catch (const std::exception& e) {
            archiveLog("ERROR: unpack failed, {}.", e.what());
            result = false;
        }
    }
    return result;
}

// The direct form: no question, no progress and no staging folder. It writes straight into the
// destination and stops at the first failure, with the entries written so far left there. As an
// existing destination is refused, that folder must be gone before another attempt.
bool unpackSynced(const fs::path& archive, const fs::path& destination) {
    constexpr const char* kPrefix = "ERROR[AM_FileArchive::unpackSynced]: ";
    if (JobSupport::somethingAt(destination)) {
        archiveLog("{}pack failed, destination '{}' already exists.", kPrefix, destination.string());
        return false;
    }
    std::unique_ptr<Reader> reader = createReader(archive);
    if (!reader) {
        archiveLog("{}unpack failed, source path '{}' has no reader.", kPrefix, archive.string());
        return false;
    }
    if (!reader->open(archive, JobSupport::keepEverything)) {
        archiveLog("{}unpack failed, source path '{}' could not be loaded.", kPrefix, archive.string());
        return false;
    }
    // The sum covers the whole listing, including the entries skipped below, so it can ask for
    // slightly more space than is used.
    if (!fitsFreeSpace(*reader, destination, kPrefix)) return false;
    if (const std::optional<std::string> why = oversizedEntry(*reader)) {
        archiveLog("{}unpack refused: {}.", kPrefix, *why);
        return false;
    }
    std::error_code ec;
    fs::create_directories(destination, ec);
    if (ec) {
        archiveLog("{}unpack failed, can't create destination directories for path {}.", kPrefix,
                   destination.string());
        return false;
    }
    archiveLog("unpacking synced '{}' into '{}'.", archive.string(), destination.string());
    for (const Entry& entry : reader->getEntries()) {
        // '__MACOSX' is the folder that macOS adds to zip files for its own metadata.
        if (!entry.path.empty() && *entry.path.begin() == "__MACOSX") continue;
        bool hidden = false;
        // One element with a leading dot is enough to skip the entry: '.git/config' goes as well
        // as 'Pads/.DS_Store'.
        for (const fs::path& element : entry.path)
            hidden = hidden || element.string().starts_with('.');
        if (hidden) continue;
        const std::optional<fs::path> target = targetOf(destination, entry);
        const fs::path shown = destination / entry.path;
        if (target && entry.size == 0) {
            if (const int error = makeEntryFolder(*target); error != 0) {
                archiveLog("{}could not create directory {}:{} - {}.", kPrefix, archive.string(),
                           shown.string(), createDirectoryErrorText(shown, error));
                return false;
            }
        } else if (!target || !makeParentFolders(*target) || !reader->extractFile(entry.path, *target)) {
            archiveLog("{}could not copy file {}:{} to {}.", kPrefix, archive.string(), entry.path.string(),
                       shown.string());
            return false;
        }
    }
    return true;
}

WorkList UnpackTask::workList(const std::optional<fs::path>& destinationFolder) const {
    WorkList work;
    for (const fs::path& path : paths_) {
        // Up to two extensions are dropped, one here and one in either branch:
        // 'Pads.tavr-soundset' gives 'Pads', and 'Pads.v2.tavr-soundset' gives first 'Pads.v2' and
        // then 'Pads'. Both branches yield the same folder name; only the parent differs.
        const fs::path shortened = fs::path(path).replace_extension();
        if (destinationFolder)
            work.emplace_back(path, *destinationFolder / shortened.stem());
        else
            work.emplace_back(path, fs::path(shortened).replace_extension());
    }
    return work;
}

bool UnpackTask::run(const std::optional<fs::path>& destinationFolder, bool quiet,
                     const std::shared_ptr<Progress>& progress,
                     const std::shared_ptr<ThreadContext>& context) {
    if (destinationFolder && !ensureDirectory(*destinationFolder)) {
        // unpack is not reached on this path, so its closing steps are done here in the same
        // order; without them a waiting thread would never see Done.
        progress->setFinished();
        context->state.store(ThreadContext::Done, std::memory_order_release);
        return false;
    }
    return unpack(workList(destinationFolder), quiet, progress, context);
}

std::thread startUnpackThread(std::vector<fs::path> archivePaths, std::optional<fs::path> destinationFolder,
                              std::shared_ptr<Progress> progress, std::shared_ptr<ThreadContext> context) {
    // The thread owns its paths and holds its own shares of progress and context, so the caller
    // may drop its copies while the job runs.
    return launchJobThread(context, [paths = std::move(archivePaths), destinationFolder, progress, context] {
        // Set here as well as in unpack, because run may have to create the destination folder
        // before unpack is reached.
        AM_STD::setThreadName(kUnpackThreadName);
        UnpackTask(paths).run(destinationFolder, true, progress, context);
    });
}

} // namespace AM_FileArchive
