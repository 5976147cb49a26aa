// The pack job: soundset folders or archives written into new archives under a temporary name, renamed
// when closed, asking on the GUI thread before an existing archive is replaced.
#include "soundsets/AM_PackJob.h"

#include "foundation/AM_FileSystem.h"
#include "foundation/AM_FinalAction.h"
#include "foundation/AM_ThreadName.h"
#include "sdk/win32/Dialogs.h"
#include "soundsets/AM_ArchiveJobSupport.h"
#include "soundsets/AM_ArchiveLog.h"
#include "soundsets/AM_ArchiveThreadContext.h"
#include "soundsets/AM_FileArchive.h"
#include "soundsets/AM_FileArchiveProgress.h"

#include <stdexcept>

namespace fs = std::filesystem;

namespace AM_FileArchive {

namespace {

// Without this, "/a/Foo/" would have an empty filename and "/a/Foo" as its parent, so both the
// archive's name and its default folder would come out wrong. One separator at most is removed.
fs::path withoutTrailingSeparator(const fs::path& path) {
    std::string s = path.string();
    if (!s.empty() && (s.back() == '/' || s.back() == '\\')) s.pop_back();
    return fs::path(s);
}

// A failure is only logged, because the callers have already settled their result by the time they
// clean up.
void removeFile(const fs::path& path) {
    std::error_code ec;
    fs::remove(path, ec);
    if (ec) archiveLog("ERROR: could not remove '{}' - {}.", path.string(), ec.message());
}

// Adds every entry of the reader and closes the writer; throws std::runtime_error on a failure. The
// views stay in held until the writer no longer reads them; the caller drops the writer first.
void writeEntries(Reader& reader, Writer& writer, const fs::path& archive, bool quiet, Progress& progress,
                  std::vector<AM_FileView::View>& held) {
    const std::vector<Entry>& entries = reader.getEntries();
    const std::size_t n = entries.size();
    for (std::size_t k = 0; k < n; ++k) {
        const Entry& entry = entries[k];
        // The source is opened with a filter that keeps everything, so hidden entries are dropped
        // here. They do not move the progress, but they still count in n.
        if (JobSupport::hasHiddenElement(entry.path)) continue;
        if (entry.size != 0) {
            AM_FileView::View view = reader.loadFile(entry.path);
            if (!view) {
                archiveLog("Error: could not get file '{}' in archive '{}'.", entry.path.string(),
                           archive.string());
                throw std::runtime_error(fmt::format("could not get file '{}' in archive '{}'.",
                                                     entry.path.string(), archive.string()));
            }
            // Stored before the writer sees it, since the writer may read the memory as late as
            // the next commit or close. A view local to this block would be gone by then.
            held.push_back(std::move(view));
            if (!writer.addFileView(entry.path, *held.back(), false)) {
                archiveLog("Error: could not write file '{}' to archive '{}'.", entry.path.string(),
                           archive.string());
                throw std::runtime_error(fmt::format("could not write file '{}' to archive '{}'.",
                                                     entry.path.string(), archive.string()));
            }
            if (!quiet) archiveLog("pack: adding file '{}' to archive.", entry.path.string());
            // Limits how many views are held at once. Were the limit 100, an archive of 250 files
            // would commit after 100 and 200, and close would write the remaining 50. Clearing
            // before the commit would take away memory the writer still needs.
            if (held.size() >= kPackCommitEvery) {
                if (!writer.commit())
                    throw std::runtime_error(fmt::format("could not write archive '{}'", archive.string()));
                held.clear();
            }
        } else {
            if (!writer.addDirectory(entry.path)) {
                archiveLog("Error: could not add dir '{}' to archive '{}'.", entry.path.string(),
                           archive.string());
                throw std::runtime_error(fmt::format("could not add dir '{}' to archive '{}'.",
                                                     entry.path.string(), archive.string()));
            }
            if (!quiet) archiveLog("pack: adding dir '{}' to archive.", entry.path.string());
        }
        progress.setFraction(JobSupport::entryFraction(k, n));
    }
    // Closing writes what was added since the last commit, so the views may go only after it.
    if (!writer.close())
        throw std::runtime_error(fmt::format("could not write archive '{}'", archive.string()));
    held.clear();
}

// One pair of the job; false when it failed or was skipped.
bool packOne(int kind, const fs::path& source, const fs::path& destinationFolder, bool quiet,
             Progress& progress, ThreadContext& context, const WriterFactory& makeWriter) {
    std::unique_ptr<Writer> writer = makeWriter ? makeWriter(kind) : createWriter(kind);
    if (!writer) {
        archiveLog("ERROR: pack failed, there is no writer for archive kind {}.", kind);
        return false;
    }
    // A folder keeps its full name, as stem() would cut "Foo 1.2" down to "Foo 1". For a source
    // archive the old extension has to go, so that it does not end up in front of the new one.
    const fs::path name = getArchiveKind(source) == KindFolder ? source.filename() : source.stem();
    const fs::path archive = destinationFolder / (name.string() + writer->getExtension());
    const std::string stem = archive.stem().string();
    JobSupport::postText(progress, fmt::format("preparing packing '{}'", stem));

    std::unique_ptr<Reader> reader = createReader(source);
    if (!reader) {
        archiveLog("ERROR: pack failed, source dir '{}' has not archive format or doesn't exists.",
                   source.string());
        return false;
    }
    if (!JobSupport::somethingAt(destinationFolder)) {
        archiveLog("ERROR: pack failed, destination dir '{}' doesn't exists.", destinationFolder.string());
        return false;
    }
    archiveLog("packing '{}' into '{}'", source.string(), archive.string());
    if (!reader->open(source, JobSupport::keepEverything)) {
        archiveLog("ERROR: pack failed, could not load source file list for '{}'.", source.string());
        return false;
    }

    // Remembered for the end of the function, where only an archive the user agreed to replace is
    // moved to the recycle bin.
    const bool replacing = JobSupport::somethingAt(archive);
    if (replacing) {
        // The answer is stored in the context, so it also holds for the later pairs of the job and
        // the question comes up once. The test below reads the mode straight away and therefore
        // needs it set when askOnGuiThread returns.
        if (context.overwriteMode == OverwriteMode::Ask)
            context.askOnGuiThread([&context, archive] { askReplaceOnPack(context, archive); });
        // A skipped archive makes the whole job report false, though the remaining pairs are still
        // packed.
        if (context.overwriteMode == OverwriteMode::Stop || context.overwriteMode == OverwriteMode::Skip) {
            archiveLog("ERROR: pack failed, destination archive '{}' already exists.", archive.string());
            JobSupport::postText(progress, fmt::format("packing '{}' aborted", stem));
            return false;
        }
        if (!quiet) archiveLog("pack: '{}' already exists, will remove.", archive.string());
    }

    const fs::path temporary = packTemporaryPath(archive);
    if (JobSupport::somethingAt(temporary)) removeFile(temporary); // left by a job cut off earlier
    if (!writer->create(temporary)) {
        archiveLog("ERROR: pack failed, writer could not create archive at '{}'.", archive.string());
        return false;
    }
    JobSupport::postText(progress, fmt::format("packing '{}'", stem));

    std::vector<AM_FileView::View> held;
    try {
        writeEntries(*reader, *writer, archive, quiet, progress, held);
    } catch (const std::exception& e) {
        archiveLog("ERROR: pack failed, {}.", e.what());
        writer.reset(); // it may still read the held views while it lets go of the archive
        held.clear();
        removeFile(temporary);
        return false;
    }
    // The writer has to let go of the temporary file before it is renamed.
    writer.reset();

    // The archive being replaced stays until the new one is complete.
    if (replacing) AM_FilesystemSupport::moveToRecycleBin(archive); // a failure is logged there
    std::error_code ec;
    // A rename on POSIX systems silently replaces an existing file. This check stops it when the
    // move to the recycle bin failed, or when an archive appeared under that name while packing.
    if (JobSupport::somethingAt(archive)) {
        archiveLog("ERROR: pack failed, destination archive '{}' already exists.", archive.string());
        removeFile(temporary);
        return false;
    }
    fs::rename(temporary, archive, ec);
    if (ec) {
        archiveLog("ERROR: pack failed, could not rename '{}' to '{}' - {}.", temporary.string(),
                   archive.string(), ec.message());
        removeFile(temporary);
        return false;
    }
    if (!quiet) archiveLog("soundset '{}' packed.", archive.string());
    JobSupport::postText(progress, fmt::format("soundset '{}' packed", stem));
    return true;
}

} // namespace

// Runs on the GUI thread, called through askOnGuiThread. Anything but "Replace" counts as Skip,
// including an empty answer.
void askReplaceOnPack(ThreadContext& context, const fs::path& archive) {
    const std::string answer =
        AM_Dialog::messageBoxWithOptions(fmt::format("'{}' already exist in the location.", archive.string()),
                                         "What to do?", {"Replace", "Skip"}, 2);
    context.overwriteMode = answer == "Replace" ? OverwriteMode::Replace : OverwriteMode::Skip;
}

fs::path packTemporaryPath(const fs::path& archive) {
    // "/out/Foo.abc" becomes "/out/.Foo.abc.packing". Staying in the same folder keeps the final
    // rename on one volume, and the fixed name lets the next job find and remove a leftover.
    return archive.parent_path() / ("." + archive.filename().string() + ".packing");
}

bool pack(int kind, const WorkList& work, bool quiet, const std::shared_ptr<Progress>& progress,
          const std::shared_ptr<ThreadContext>& context, const WriterFactory& makeWriter) {
    AM_STD::setThreadName(kPackThreadName);
    // Runs on every way out of the function. The progress is finished before the state becomes
    // Done, and the release store lets a thread that reads Done with acquire see everything
    // written before it.
    const AM_STD::FinalAction done([&progress, &context] {
        progress->setFinished();
        context->state.store(ThreadContext::Done, std::memory_order_release);
    });
    progress->setTotal(static_cast<int>(work.size()));
    bool result = true;
    for (std::size_t i = 0; i < work.size(); ++i) {
        progress->setCurrent(static_cast<int>(i + 1));
        // The try block sits inside the loop, so an exception ends only its own pair and the next
        // one still runs.
        try {
            if (!packOne(kind, work[i].first, work[i].second, quiet, *progress, *context, makeWriter))
                result = false;
        } catch (const std::exception& e) {
            archiveLog("ERROR: pack failed, {}.", e.what());
            result = false;
        }
    }
    return result;
}

// Pairs each source with the folder its archive goes to: the given destination for all of them, or
// each source's own parent. "/a/Foo/" without a destination gives "/a/Foo" and "/a".
WorkList PackTask::workList(const std::vector<fs::path>& folders,
                            const std::optional<fs::path>& destinationFolder) {
    WorkList work;
    for (const fs::path& folder : folders) {
        const fs::path source = withoutTrailingSeparator(folder);
        work.emplace_back(
            source, withoutTrailingSeparator(destinationFolder ? *destinationFolder : source.parent_path()));
    }
    return work;
}

bool PackTask::run(int kind, const std::vector<fs::path>& folders,
                   const std::optional<fs::path>& destinationFolder, bool quiet,
                   const std::shared_ptr<Progress>& progress, const std::shared_ptr<ThreadContext>& context) {
    // The destination is created here because packOne refuses a missing one. On failure pack is
    // not reached, so the progress and the state must be ended by hand, or whoever waits for Done
    // would go on waiting.
    if (destinationFolder && !ensureDirectory(*destinationFolder)) {
        progress->setFinished();
        context->state.store(ThreadContext::Done, std::memory_order_release);
        return false;
    }
    return pack(kind, workList(folders, destinationFolder), quiet, progress, context);
}

} // namespace AM_FileArchive
