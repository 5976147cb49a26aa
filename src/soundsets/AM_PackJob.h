// The pack job: folders (an unpacked soundset with its config.json) or archives written into new
// archives of one kind, asking on the GUI thread when an archive of that name exists. It runs on
// the thread of the verify job before it, or on a thread of its own.
//
// The archive is written under a hidden temporary name beside its final one and renamed once closed,
// so a job cut off half-way never leaves half an archive under the final name; an archive it replaces
// goes to the recycle bin only then. The writer reads the added files at each commit and at close:
// their views are held until the writer is done with them, and a failed commit or close fails the
// archive with the writer discarded before the views are released.
#pragma once

#include "soundsets/AM_UnpackJob.h"

#include <functional>

namespace AM_FileArchive {

class Writer;

// Files added between two commits of the writer; at most this many views are held.
inline constexpr std::size_t kPackCommitEvery = 100;

// Makes the writer for an archive kind (createWriter unless a test replaces it).
using WriterFactory = std::function<std::unique_ptr<Writer>(int kind)>;

// The question on the GUI thread; sets the context's overwriteMode to Replace or Skip.
void askReplaceOnPack(ThreadContext& context, const std::filesystem::path& archive);

// The hidden file an archive is written to before it gets its name.
std::filesystem::path packTemporaryPath(const std::filesystem::path& archive);

// The job body: true when every archive was written. Always ends with the progress finished and the
// context done.
bool pack(int kind, const WorkList& work, bool quiet, const std::shared_ptr<Progress>& progress,
          const std::shared_ptr<ThreadContext>& context, const WriterFactory& makeWriter = {});

class PackTask {
public:
    // Each folder is written into the destination folder when one is given, else beside itself.
    static bool run(int kind, const std::vector<std::filesystem::path>& folders,
                    const std::optional<std::filesystem::path>& destinationFolder, bool quiet,
                    const std::shared_ptr<Progress>& progress, const std::shared_ptr<ThreadContext>& context);

    static WorkList workList(const std::vector<std::filesystem::path>& folders,
                             const std::optional<std::filesystem::path>& destinationFolder);
};

} // namespace AM_FileArchive
