// The verify job: soundsets (folders or archives) checked against the layout an installable soundset
// follows, one report per soundset kept in the context; when every soundset passed and the job is not
// verification only, the same thread packs them into soundset archives.
#pragma once

#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

namespace AM_FileArchive {

class Progress;
class VerifyThreadContext;

// Verifies every path in order and appends its report to the context; true when all passed. Without
// quiet each report is also written to the standard error stream. With verifyOnly set the job ends
// here: the progress is finished and the context done however this returns.
bool verify(const std::vector<std::filesystem::path>& paths, bool quiet,
            const std::shared_ptr<Progress>& progress, const std::shared_ptr<VerifyThreadContext>& context);

class VerifyTask {
public:
    // verify, then (all passed, verifyOnly cleared) PackTask::run with no destination folder, which
    // ends the job; a failed verification ends the job at once and packs nothing. With verifyOnly set
    // nothing is packed.
    static bool run(int kind, const std::vector<std::filesystem::path>& paths, bool quiet,
                    const std::shared_ptr<Progress>& progress,
                    const std::shared_ptr<VerifyThreadContext>& context);
};

// Starts VerifyTask::run (kind ".tavr-soundset", quiet) on a new thread; the caller stores the thread
// in the context.
std::thread startVerifyThread(std::vector<std::filesystem::path> paths, std::shared_ptr<Progress> progress,
                              std::shared_ptr<VerifyThreadContext> context);

} // namespace AM_FileArchive
