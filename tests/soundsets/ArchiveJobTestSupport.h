// Helpers of the unpack and pack job tests: a job body run on a job thread and polled the way the
// editor's timer polls it, and the entries of an archive read back.
#pragma once

#include "InstallTestSupport.h"
#include "soundsets/AM_FileArchive.h"

#include <functional>
#include <map>

namespace ktest {

struct JobRun {
    std::shared_ptr<AM_FileArchive::PackThreadContext> context =
        std::make_shared<AM_FileArchive::PackThreadContext>();
    std::shared_ptr<RecordingProgress> progress = std::make_shared<RecordingProgress>();
    bool result = false;
};

// Runs body(run) on a job thread with the overwrite mode set and polls until the job is complete.
inline JobRun runArchiveJob(int mode, const std::function<bool(JobRun&)>& body) {
    JobRun run;
    run.context->overwriteMode = mode;
    JobRun* self = &run;
    run.context->thread = std::make_unique<std::thread>(
        AM_FileArchive::launchJobThread(run.context, [self, body] { self->result = body(*self); }));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!run.context->pollOnGuiThread()) {
        if (std::chrono::steady_clock::now() > end) {
            ADD_FAILURE() << "the job did not end";
            run.context->abandon();
            run.context->join();
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return run;
}

// Entry name -> content ("/" for folders) of an archive or folder, as its reader lists it.
inline std::map<std::string, std::string> archiveContents(const std::filesystem::path& path) {
    std::map<std::string, std::string> out;
    std::unique_ptr<AM_FileArchive::Reader> reader = AM_FileArchive::createReader(path);
    if (!reader || !reader->open(path, keepAll)) return out;
    for (const AM_FileArchive::Entry& e : reader->getEntries()) {
        if (e.size == 0) {
            out[e.path.generic_string()] = "/";
            continue;
        }
        AM_FileView::View view = reader->loadFile(e.path);
        out[e.path.generic_string()] =
            view ? std::string(reinterpret_cast<const char*>(view->data()), view->size())
                 : std::string("<unreadable>");
    }
    return out;
}

} // namespace ktest
