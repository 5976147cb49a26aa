// The install job on its own thread: every archive planned first, one replace question for all
// conflicts on the GUI thread, then each plan carried out and its receipt written.
#include "soundsets/AM_InstallJob.h"

#include "foundation/AM_DataFolder.h"
#include "foundation/AM_FinalAction.h"
#include "foundation/AM_ThreadName.h"
#include "sdk/win32/Dialogs.h"
#include "soundsets/AM_ArchiveLog.h"
#include "soundsets/AM_ArchiveThreadContext.h"
#include "soundsets/AM_EntryBounds.h"
#include "soundsets/AM_FileArchive.h"
#include "soundsets/AM_FileArchiveProgress.h"
#include "soundsets/AM_InstallPlan.h"
#include "soundsets/AM_Receipt.h"
#include "soundsets/AM_SoundsetKeys.h"

#include <chrono>
#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace AM_FileArchive {

namespace {

// Installs one or more soundset archives on a job thread. startInstallThread runs
// InstallTask::run, which opens a reader for each path and passes them to install; that plans
// every archive before it copies anything, settles conflicts and disk space for all of them
// together, then executes the plans in order and writes a receipt after each. The receipt's start
// and finish times come back through previousInstall as the window for a later install's planning.
// The shared context carries the overwrite mode and the first error, and its state turns to Done
// at the end, on success and failure alike.
constexpr int kBackupsFolder = 19;
constexpr int kReceiptsFolder = 20;
constexpr int kSharedDomain = 1;

// Wall-clock time, not a steady clock, because the value goes into a receipt and is read back by a
// later run.
std::int64_t secondsNow() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void postText(Progress& progress, const std::string& text) {
    progress.addMessage(text.c_str());
}

bool folderExists(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// Yes when the archive names the value at all (its text is not looked at), or when the NKS presets
// folder of one of its sub-products is there already.
bool installsNksContent(const Reader& reader, const FolderMap& map) {
    if (reader.hasUserData(kKeyInstallNksContent)) return true;
    for (const ContentFolder& folder : map)
        if (folder.name == "NKS Presets" && folderExists(folder.destination)) return true;
    return false;
}

// A copy of a damaged receipt beside it, under the first free "<name>.unreadable[N]"; the next
// receipt written replaces the file itself.
void keepReceiptAside(const fs::path& file, const std::string& why) {
    std::error_code ec;
    fs::path aside;
    // Tries ".unreadable", then ".unreadable1" up to ".unreadable99", after the full file name.
    // When all are taken, aside keeps the last one and the copy below fails, since
    // copy_options::none refuses to overwrite.
    for (int n = 0; n < 100; ++n) {
        aside = file;
        aside += n == 0 ? std::string(".unreadable") : fmt::format(".unreadable{}", n);
        if (!fs::exists(aside, ec)) break;
    }
    if (fs::copy_file(file, aside, fs::copy_options::none, ec))
        archiveLog(
            "WARNING: install receipt '{}' cannot be read ({}); it is kept as '{}' and taken as no receipt.",
            file.string(), why, aside.string());
    else
        archiveLog("WARNING: install receipt '{}' cannot be read ({}) nor copied aside ({}); it is taken as "
                   "no receipt.",
                   file.string(), why, ec.message());
}

// The previous install's window from its receipt; 0 to 0 without one. Reading creates nothing.
// A receipt that is not JSON or whose dates are not numbers is damaged: kept aside, and taken as
// none, so it cannot block every later install of its soundset.
InstallWindow previousInstall(const InstallThreadContext& context, const std::string& title) {
    const std::optional<fs::path> folder =
        SFindDirectory(kReceiptsFolder, kSharedDomain, context.maker, context.product, "", kAM_DoNotCreate);
    if (!folder || !folderExists(*folder)) return {0, 0};
    // A date stored as text makes get throw a type error, which ends in the handler below;
    // exceptions of other kinds pass on to install and end the job.
    try {
        const std::optional<nlohmann::json> receipt = readReceipt(*folder, title);
        if (!receipt || !receipt->is_object() || !receipt->contains(kKeyLastInstallDateStarted))
            return {0, 0};
        const std::int64_t started = receipt->at(kKeyLastInstallDateStarted).get<std::int64_t>();
        // A receipt without a finish date gives a window of no length: started 1000 yields {1000,
        // 1000}.
        const std::int64_t finished = receipt->contains(kKeyLastInstallDateFinished)
                                          ? receipt->at(kKeyLastInstallDateFinished).get<std::int64_t>()
                                          : started;
        return {started, finished};
    } catch (const nlohmann::json::exception& e) {
        if (const std::optional<fs::path> file = getReceiptPath(*folder, title))
            keepReceiptAside(*file, e.what());
        return {0, 0};
    }
}

// A job that ends false tells the user why through the receiver's error box.
void countFailure(InstallThreadContext& context, const std::string& why) {
    // The first failure wins, so a later one cannot replace the text in firstError.
    if (context.errorCount > 0) return;
    context.errorCount = 1;
    context.firstError = why;
}

// The calls name T explicitly, because it also sets the type read from the archive and a literal 0
// as fallback would make that int.
template <typename T> T userDataOr(const Reader& reader, const char* key, T fallback) {
    return reader.hasUserData(key) ? reader.getUserData<T>(key) : fallback;
}

} // namespace

// Answers through context.overwriteMode, not a return value. Any answer other than "Replace" or
// "Skip" counts as Stop, so an unexpected result copies nothing.
void askReplaceOnInstall(InstallThreadContext& context, int conflicts, int items) {
    const std::string answer = AM_Dialog::messageBoxWithOptions(
        "Items already exist in the location. Do you want to replace them?",
        "Replaced files will loose all user defined edits and tags.", {"Replace", "Skip", "Stop"}, 2);
    if (answer == "Replace") {
        context.overwriteMode = OverwriteMode::Replace;
        archiveLog("installing soundset overwriting {} of {} files.", conflicts, items);
    } else if (answer == "Skip") {
        context.overwriteMode = OverwriteMode::Skip;
        archiveLog("installing soundset skipping {} of {} files, that already exist.", conflicts, items);
    } else {
        context.overwriteMode = OverwriteMode::Stop;
        archiveLog("installing soundset aborted by user. {} of {} files already exist.", conflicts, items);
    }
}

bool install(std::vector<std::unique_ptr<Reader>> readers, bool quiet, std::shared_ptr<Progress> progress,
             std::shared_ptr<InstallThreadContext> context, InstallCompletionHook hook) {
    AM_STD::setThreadName(kInstallThreadName);
    // Runs on each way out of install, the handler at the end included. The release store makes
    // what the job wrote to context visible to a thread that reads Done with acquire.
    const AM_STD::FinalAction done([&progress, &context] {
        progress->setFinished();
        context->state.store(ThreadContext::Done, std::memory_order_release);
    });
    // Closed before the job is marked done.
    const std::vector<std::unique_ptr<Reader>> archives = std::move(readers);
    InstallThreadContext& ctx = *context;
    try {
        postText(*progress, "preparing installation");
        std::vector<InstallPlan> plans;
        std::vector<std::string> titles;
        int conflicts = 0, items = 0, toCopy = 0;
        // Nothing is installed until every archive has a plan, so one refused archive means that
        // none is installed, and one question covers all conflicts.
        for (const std::unique_ptr<Reader>& reader : archives) {
            if (const std::optional<std::string> why = oversizedEntry(*reader)) {
                archiveLog("ERROR: soundset installation refused: {}.", *why);
                countFailure(ctx, *why);
                postText(*progress, "soundset installation aborted");
                return false;
            }
            const auto subProducts = reader->getUserData<std::vector<std::string>>(kKeySubProduct);
            const FolderMap map = makeFolderMap(ctx.maker, ctx.product, subProducts);
            const bool nks = installsNksContent(*reader, map);
            const std::string title = reader->getTitle();
            const InstallWindow window = previousInstall(ctx, title);
            plans.push_back(planInstall(*reader, quiet, map, window, ctx.moduleNames, nks));
            conflicts += plans.back().conflicts;
            items += static_cast<int>(plans.back().items.size());
            toCopy += plans.back().toCopy;
            titles.push_back(title);
            ctx.installedTitles.push_back(title);
        }

        if (conflicts != 0) {
            ctx.modifiedFilesFound = true;
            // A mode chosen beforehand skips the question. ctx is captured by reference and read
            // straight after, so askOnGuiThread has to return only once the answer is in.
            if (ctx.overwriteMode == OverwriteMode::Ask)
                ctx.askOnGuiThread([&ctx, conflicts, items] { askReplaceOnInstall(ctx, conflicts, items); });
            // Stopping is the user's choice, so it returns false without counting a failure.
            if (ctx.overwriteMode == OverwriteMode::Stop) {
                postText(*progress, "soundset installation aborted");
                return false;
            }
        }
        // Checked after the question, as the chosen mode is part of the calculation, and for all
        // plans together.
        if (!planFitsFreeSpace(plans, ctx.overwriteMode)) {
            countFailure(ctx, "the soundset needs more space than the disk has free");
            postText(*progress, "soundset installation aborted");
            return false;
        }

        // Created only now, so a job refused or stopped above does not make the folder. If the
        // lookup finds none, backups stays empty and the install goes on without a backup folder.
        const std::optional<fs::path> backups = SFindDirectory(kBackupsFolder, kSharedDomain, ctx.maker,
                                                               ctx.product, ctx.subProduct, kAM_CreateFolder);
        progress->setTotal(static_cast<int>(archives.size()));
        for (std::size_t i = 0; i < archives.size(); ++i) {
            Reader& reader = *archives[i];
            const std::string& title = titles[i];
            const std::int64_t started = secondsNow();
            progress->setCurrent(static_cast<int>(i + 1));
            postText(*progress, fmt::format("installing '{}'", title));
            std::optional<fs::path> backupFolder;
            // conflicts is the sum over all archives: with 0 in the first and 3 in the second,
            // both get a backup folder.
            if (backups && ctx.overwriteMode == OverwriteMode::Replace && conflicts != 0)
                backupFolder = makeTimestampName(*backups, "install", title);
            executeInstall(plans[i], backupFolder, reader, ctx.overwriteMode, quiet, ctx, *progress);
            const std::int64_t finished = secondsNow();
            const std::uint32_t minVersion = userDataOr<std::uint32_t>(reader, kKeyMinProductVersion, 0);
            const std::int32_t revision = userDataOr<std::int32_t>(reader, kKeyRevision, 0);
            // The job goes on without the receipt, but a later install of this title then plans
            // without these times.
            if (!writeReceipt(ctx.maker, ctx.product, ctx.subProduct, minVersion, title, revision,
                              {started, finished}))
                archiveLog("ERROR: could not write the install receipt of '{}'.", title);
            postText(*progress, fmt::format("'{}' installed", title));
        }
        progress->setTotal(0);
        progress->setCurrent(0);
        // The hook runs on the job thread, while state is not yet Done and the readers are still
        // open; it borrows both pointers for the call.
        if (hook) hook(context.get(), progress.get());

        // Unless the mode is Stop, the closing text follows the plans' totals: 5 items with none
        // to copy give "already installed", and no items and no conflicts give "could not
        // install", which still returns true.
        if (ctx.overwriteMode == OverwriteMode::Stop)
            postText(*progress, "soundset installation aborted");
        else if (toCopy != 0)
            postText(*progress, "soundsets installed");
        else if (items != 0 || conflicts != 0)
            postText(*progress, "soundset already installed");
        else
            postText(*progress, "could not install soundset");
        return true;
    } catch (const std::exception& e) {
        // An exception that left a thread's function would end the process, so it stops here and
        // is reported as a failure. Archives already installed stay installed.
        archiveLog("{}", e.what());
        countFailure(ctx, e.what());
        return false;
    }
}

bool InstallTask::run(bool quiet, std::shared_ptr<Progress> progress,
                      std::shared_ptr<InstallThreadContext> context, InstallCompletionHook hook) {
    std::vector<std::unique_ptr<Reader>> readers;
    // These ways out come before install and its final action, so the job has to be marked
    // finished and Done here, or whoever waits for that would wait on. countFailure goes first:
    // the error has to be written before Done announces it.
    const auto fail = [&] {
        readers.clear();
        progress->setFinished();
        context->state.store(ThreadContext::Done, std::memory_order_release);
        return false;
    };
    for (const fs::path& path : paths_) {
        std::unique_ptr<Reader> reader = createReader(path);
        if (!reader) {
            archiveLog("ERROR: install failed, archive path '{}' has no reader.", path.string());
            countFailure(*context, fmt::format("'{}' is no soundset archive", path.filename().string()));
            return fail();
        }
        if (!reader->open(path, [](const fs::path&) { return false; })) {
            archiveLog("ERROR: install failed to load archive at path '{}'.", path.string());
            countFailure(*context,
                         fmt::format("the archive '{}' could not be read", path.filename().string()));
            return fail();
        }
        readers.push_back(std::move(reader));
    }
    return install(std::move(readers), quiet, std::move(progress), std::move(context), std::move(hook));
}

std::thread startInstallThread(std::vector<fs::path> archivePaths, std::shared_ptr<Progress> progress,
                               std::shared_ptr<InstallThreadContext> context, InstallCompletionHook hook) {
    // The lambda holds its own shares of progress and context, so both live until the job ends
    // even if the caller lets go of them. Jobs started here run with quiet set to true.
    return launchJobThread(context,
                           [paths = std::move(archivePaths), progress, context, hook = std::move(hook)] {
                               AM_STD::setThreadName(kInstallThreadName);
                               InstallTask(paths).run(true, progress, context, hook);
                           });
}

} // namespace AM_FileArchive
