// The install job: copies the content of soundset archives into the product's data folders on a
// thread of its own. Every archive is planned before anything is written, so one question covers
// all of them and "Stop" leaves the disk untouched; receipts are written after each archive.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace AM_FileArchive {

class Reader;
class Progress;
class InstallThreadContext;

// Runs on the job thread after every archive is installed; may be empty.
using InstallCompletionHook = std::function<void(InstallThreadContext*, Progress*)>;

// The question on the GUI thread: "Replace", "Skip" or "Stop" for all conflicting files; sets the
// context's overwriteMode (Stop for any other way the box ends).
void askReplaceOnInstall(InstallThreadContext& context, int conflicts, int items);

// The job body on the job thread. It always ends with the progress finished and the context
// done; false when it failed or stopped before installing.
bool install(std::vector<std::unique_ptr<Reader>> readers, bool quiet, std::shared_ptr<Progress> progress,
             std::shared_ptr<InstallThreadContext> context, InstallCompletionHook hook);

class InstallTask {
public:
    explicit InstallTask(std::vector<std::filesystem::path> archivePaths) : paths_(std::move(archivePaths)) {}
    // Opens every archive, then runs install; an archive without reader or that cannot be opened
    // ends the job before anything is planned.
    bool run(bool quiet, std::shared_ptr<Progress> progress, std::shared_ptr<InstallThreadContext> context,
             InstallCompletionHook hook);

private:
    std::vector<std::filesystem::path> paths_;
};

// Starts InstallTask::run (quiet) on a new thread; the caller stores the thread in the context.
std::thread startInstallThread(std::vector<std::filesystem::path> archivePaths,
                               std::shared_ptr<Progress> progress,
                               std::shared_ptr<InstallThreadContext> context, InstallCompletionHook hook);

} // namespace AM_FileArchive
