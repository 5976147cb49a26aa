// The unpack job: archives (soundsets, locale packs, ZIP files) extracted into new folders on a job
// thread, asking on the GUI thread when a destination folder exists; and unpackSynced, the same for
// one archive on the calling thread without questions.
//
// A job pair extracts into a hidden staging folder beside the destination and renames it at the end,
// so a job cut off half-way never leaves half a folder under the final name; a folder it replaces goes
// to the recycle bin only once the new one is complete. Nothing is written when the listing declares
// more bytes than the destination volume has free.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace AM_FileArchive {

class Progress;
class ThreadContext;

// {archive, destination folder} for unpack; {folder or archive, folder of the new archive} for pack.
using WorkList = std::vector<std::pair<std::filesystem::path, std::filesystem::path>>;

// The question on the GUI thread; sets the context's overwriteMode to Replace or Skip.
void askReplaceOnUnpack(ThreadContext& context, const std::filesystem::path& destination);

// Creates the folder with its parents when nothing is there; true when a folder is there afterwards.
bool ensureDirectory(const std::filesystem::path& folder);

// The hidden folder a pair extracts into before it gets the destination's name.
std::filesystem::path unpackStagingPath(const std::filesystem::path& destination);

// The job body: true when every archive and entry went through. Always ends with the progress
// finished and the context done.
bool unpack(const WorkList& work, bool quiet, const std::shared_ptr<Progress>& progress,
            const std::shared_ptr<ThreadContext>& context);

// Extracts one archive into a new folder on the calling thread; stops at the first failure and keeps
// what was extracted before it. Entries below "__MACOSX" or with an element beginning with '.' are
// left out.
bool unpackSynced(const std::filesystem::path& archive, const std::filesystem::path& destination);

class UnpackTask {
public:
    explicit UnpackTask(std::vector<std::filesystem::path> archivePaths) : paths_(std::move(archivePaths)) {}
    // Each archive goes to a folder named after its stem: in the destination folder when one is
    // given, else beside the archive with one more extension removed ("Vol.2.tavr-soundset" -> "Vol").
    bool run(const std::optional<std::filesystem::path>& destinationFolder, bool quiet,
             const std::shared_ptr<Progress>& progress, const std::shared_ptr<ThreadContext>& context);

    // The work list run builds.
    WorkList workList(const std::optional<std::filesystem::path>& destinationFolder) const;

private:
    std::vector<std::filesystem::path> paths_;
};

// Starts UnpackTask::run (quiet) on a new thread; the caller stores the thread in the context.
std::thread startUnpackThread(std::vector<std::filesystem::path> archivePaths,
                              std::optional<std::filesystem::path> destinationFolder,
                              std::shared_ptr<Progress> progress, std::shared_ptr<ThreadContext> context);

} // namespace AM_FileArchive
