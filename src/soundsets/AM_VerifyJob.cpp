// The verify job's thread: each soundset verified in order with its report kept, then packed on the same
// thread when all passed and the job is not verification only.
#include "soundsets/AM_VerifyJob.h"

#include "foundation/AM_FinalAction.h"
#include "foundation/AM_ThreadName.h"
#include "soundsets/AM_ArchiveLog.h"
#include "soundsets/AM_FileArchiveProgress.h"
#include "soundsets/AM_PackJob.h"
#include "soundsets/AM_VerifyReport.h"
#include "soundsets/AM_VerifySoundset.h"
#include "soundsets/AM_VerifyThreadContext.h"

#include <iostream>
#include <optional>

namespace fs = std::filesystem;

namespace AM_FileArchive {

namespace {

// Progress is finished before the state is stored, and the store is a release, so a thread that
// loads Done with acquire also sees the finished progress and the reports written before it.
// Swapping the two lines would lose that.
void endJob(Progress& progress, ThreadContext& context) {
    progress.setFinished();
    context.state.store(ThreadContext::Done, std::memory_order_release);
}

} // namespace

bool verify(const std::vector<fs::path>& paths, bool quiet, const std::shared_ptr<Progress>& progress,
            const std::shared_ptr<VerifyThreadContext>& context) {
    AM_STD::setThreadName(kVerifyThreadName);
    // Filled only for verifyOnly, so leaving this function by return or exception ends the job.
    // Otherwise it stays empty and the job stays open, because run may still pack with the same
    // progress and context.
    std::optional<AM_STD::FinalAction> done;
    if (context->verifyOnly) done.emplace([&progress, &context] { endJob(*progress, *context); });
    progress->setTotal(static_cast<int>(paths.size()));
    bool result = true;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        progress->setCurrent(static_cast<int>(i + 1));
        const std::string message = fmt::format("verifying '{}'", paths[i].string());
        progress->addMessage(message.c_str());
        // Declared outside the try so that findings made before an exception stay in the report.
        // The exception becomes one more problem: the soundset fails and the loop goes on to the
        // next.
        VerifyReport report;
        report.path = paths[i];
        try {
            verifySoundset(*context, *progress, report);
        } catch (const std::exception& e) {
            report.problems.push_back(fmt::format("INTERNAL ERROR: verify exception {}", e.what()));
        } catch (...) {
            report.problems.push_back("INTERNAL ERROR: verify exception unknown");
        }
        if (!quiet) formatVerifyReport(report, std::cerr);
        if (!report.problems.empty()) result = false;
        // The move empties the report, so printing it and testing its problems have to come first.
        context->reports.push_back(std::move(report));
    }
    return result;
}

bool VerifyTask::run(int kind, const std::vector<fs::path>& paths, bool quiet,
                     const std::shared_ptr<Progress>& progress,
                     const std::shared_ptr<VerifyThreadContext>& context) {
    // Read once: with verifyOnly set verify has ended the job, and nothing of it may run afterwards.
    if (context->verifyOnly) return verify(paths, quiet, progress, context);
    bool passed = false;
    // An exception leaves passed false and is handled like a failed verification. Exactly one side
    // then ends the job: endJob here, or PackTask::run below.
    try {
        passed = verify(paths, quiet, progress, context);
    } catch (const std::exception& e) {
        archiveLog("ERROR: verify failed - {}.", e.what());
    }
    if (!passed) {
        endJob(*progress, *context);
        return false;
    }
    return PackTask::run(kind, paths, std::nullopt, quiet, progress, context);
}

std::thread startVerifyThread(std::vector<fs::path> paths, std::shared_ptr<Progress> progress,
                              std::shared_ptr<VerifyThreadContext> context) {
    // The closure owns the paths and shares progress and context, so they outlive the caller's
    // copies. The result of run is dropped; the outcome is read from the context's reports.
    return launchJobThread(context, [paths = std::move(paths), progress, context] {
        AM_STD::setThreadName(kVerifyThreadName);
        VerifyTask::run(KindSoundset, paths, true, progress, context);
    });
}

} // namespace AM_FileArchive
