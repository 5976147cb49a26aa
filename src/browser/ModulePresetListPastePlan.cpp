// The transfer plan of a paste or move: planning the jobs, applying the answer to the clash
// question, free names, copying with new database rows and moving with the rows moved along.
#include "browser/ModulePresetListTransferPlan.h"

#include "browser/PresetFileFolder.h"
#include "foundation/AM_FileNames.h"
#include "foundation/AM_FileSystem.h"
#include "foundation/AM_Log.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"

#include <algorithm>
#include <fmt/format.h>
#include <optional>
#include <system_error>

namespace fs = std::filesystem;

using Job = ModulePresetList::TransferJob;

namespace {

// The path a target is formed from: a folder path ending in a separator stands for the folder.
fs::path formingPath(const fs::path& source) {
    // The filename of "/presets/Bass/" is empty and that of "/presets/Bass/." is a dot; both give
    // "/presets/Bass" here, so the target later gets the name "Bass" instead of an empty one.
    const fs::path name = source.filename();
    return name.empty() || name == "." ? source.parent_path() : source;
}

// Both exist and are the same file-system object (a link or ".." spelling included).
bool sameObject(const fs::path& a, const fs::path& b) {
    // The error code overload doesn't throw, so a target that isn't there yet simply counts as a
    // different object.
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

// The link itself is looked at, not what it points to, so a dangling link still occupies its name.
// A path whose status can't be read counts as absent.
bool pathExists(const fs::path& path) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    return !ec && status.type() != fs::file_type::not_found && status.type() != fs::file_type::none;
}

// A folder's entries in name order.
std::vector<fs::directory_entry> sortedEntries(const fs::path& folder) {
    // The directory iterator gives entries in no set order; sorting makes the order of copying,
    // and so the handing out of numbered names, repeatable. A folder that can't be read throws to
    // the caller.
    std::vector<fs::directory_entry> entries;
    for (const fs::directory_entry& e : fs::directory_iterator(folder))
        entries.push_back(e);
    std::sort(entries.begin(), entries.end(),
              [](const fs::directory_entry& a, const fs::directory_entry& b) { return a.path() < b.path(); });
    return entries;
}

} // namespace

// Changes finalTarget and leaves target as the planned path, so a repeated call starts from the
// planned name again. The name limit matters for files alone, and 0 means there is none.
void Job::makeUniqueTarget(std::uint64_t nameLimit) {
    const fs::path parent = target.parent_path();
    switch (kind) {
    case Kind::BrowserFolder: {
        const std::string name = target.filename().string();
        // If no free path is found, finalTarget keeps its earlier value.
        const std::optional<fs::path> free =
            AM_STD::uniquePath(parent, name, [&](int n) { return fmt::format("{} {}", name, n); });
        if (free) finalTarget = *free;
        break;
    }
    case Kind::Directory:
        // The whole folder name is passed as the stem with an empty extension, so a folder called
        // "Vol.2" isn't split at its dot. The largest size_t stands for no length limit.
        finalTarget =
            AM_STD::nextNumberedPath(parent, target.filename().string(), static_cast<std::size_t>(-1), "");
        break;
    case Kind::File:
        // Stem and extension are handed over apart: "Lead.vkp" goes in as "Lead" and ".vkp".
        finalTarget = AM_STD::nextNumberedPath(parent, target.stem().string(),
                                               nameLimit == 0 ? static_cast<std::size_t>(-1) : nameLimit,
                                               target.extension().string());
        break;
    }
}

AM_Presets::Database* ModulePresetList::TransferPlan::readyDatabase() const {
    // The result may be null; the callers then work on the files alone and leave out the rows.
    return list_.database(1);
}

// Planning only looks at the disk and the database and creates nothing. It adds one job per
// source, in the given order, and records what the later copy or move needs to know about the
// source.
void ModulePresetList::TransferPlan::addPaths(const std::vector<fs::path>& sources,
                                              const fs::path& destination) {
    AM_Presets::Database* db = readyDatabase();
    for (const fs::path& source : sources) {
        Job job;
        job.source = source;
        const fs::path forming = formingPath(source);
        std::error_code ec;
        // is_directory follows links, so a link to a folder given as a source is planned as a
        // folder. A missing source ends up as a file job, and its failure shows when the job is
        // carried out.
        if (fs::is_directory(forming, ec)) {
            job.kind = Job::Kind::Directory;
            // For a folder, origin holds a bool: whether the database knows the folder. copyAll
            // looks up the source rows only if it is true, and moveJob then renames the stored
            // paths instead of adding the folder.
            job.origin = db ? db->impl().folderCacheContains(forming) : false;
        } else {
            job.kind = Job::Kind::File;
            // For a file, origin holds the row id and whether one was found; the id 0 means
            // nothing while found is false.
            Job::PresetLookup lookup{0, false};
            if (db && fs::is_regular_file(forming, ec))
                if (const std::optional<std::int64_t> id = db->impl().findPresetIDForFile(forming))
                    lookup = {*id, true};
            job.origin = lookup;
        }
        job.target = destination / forming.filename();
        // SamePlace has to be tested before Exists, because a target that is the source itself
        // exists as well and would otherwise be put to the user as a clash.
        job.finalTarget = job.target;
        // The same object however it is spelt: pasting it there duplicates it, it never replaces it.
        if (sameObject(job.target, forming))
            job.conflict = Job::Conflict::SamePlace;
        else if (pathExists(job.target))
            job.conflict = Job::Conflict::Exists;
        jobs_.push_back(std::move(job));
    }
}

// The job has no source path; the folder pointer in origin stands in for it. The job doesn't own
// the folder, so the folder must still exist when copyAll reads its preset list.
void ModulePresetList::TransferPlan::addBrowserFolder(PresetFolder* folder, const fs::path& destination) {
    if (!folder) return;
    Job job;
    job.kind = Job::Kind::BrowserFolder;
    job.target = destination / folder->fileName();
    job.finalTarget = job.target;
    job.conflict = pathExists(job.target) ? Job::Conflict::Exists : Job::Conflict::Free;
    job.origin = folder;
    jobs_.push_back(std::move(job));
}

// The pointers lead into jobs_, so they are meant for use before the plan gets further jobs.
// SamePlace jobs are left out because applyChoice keeps both for them whatever the answer is.
std::vector<const Job*> ModulePresetList::TransferPlan::conflicts() const {
    std::vector<const Job*> out;
    for (const Job& job : jobs_)
        if (job.conflict == Job::Conflict::Exists) out.push_back(&job);
    return out;
}

// Climbs from each source to the root and compares every step with the path. With the source
// "/p/Bass/Deep.vkp" and the path "/p/Bass", the file doesn't match but its parent does, so the
// result is true.
bool ModulePresetList::TransferPlan::holdsASource(const fs::path& path) const {
    for (const Job& job : jobs_) {
        // Browser folder jobs have an empty source and nothing on disk to climb from.
        if (job.source.empty()) continue;
        std::error_code ec;
        fs::path p = fs::weakly_canonical(formingPath(job.source), ec);
        if (ec) continue;
        for (;;) {
            if (sameObject(p, path)) return true;
            // The parent of a root is the root itself, and a relative path runs out to an empty
            // one; either ends the climb.
            const fs::path up = p.parent_path();
            if (up == p || up.empty()) break;
            p = up;
        }
    }
    return false;
}

// Must run before the first copy or move, since it sets keepBoth, which both read, and clears the
// replaced targets out of the way.
void ModulePresetList::TransferPlan::applyChoice(ConflictAnswer answer) {
    for (Job& job : jobs_) {
        if (job.conflict == Job::Conflict::SamePlace) {
            job.keepBoth = true;
        } else if (job.conflict == Job::Conflict::Exists) {
            // If a replaced target should still be there afterwards, copyAll and moveAll see it in
            // their own existence check and switch to a free name, so the job doesn't write over
            // it.
            if (answer == ConflictAnswer::KeepBoth) {
                job.keepBoth = true;
            } else if (answer == ConflictAnswer::Replace) {
                // Replacing what is or holds a source would bin the source itself: keep both then.
                if (holdsASource(job.finalTarget))
                    job.keepBoth = true;
                else
                    list_.deletePath(job.finalTarget);
            }
        }
    }
}

// The listed presets may lie in different folders but all land directly in dir. Two with the same
// file name get the same target; copyAll finds it taken for the second one and numbers that.
void ModulePresetList::TransferPlan::addFolderPresets(PresetFolder* folder, const fs::path& dir,
                                                      std::vector<Job>& files) {
    for (const PresetListItem& entry : folder->presetList()) {
        Job job;
        job.source = entry.path();
        job.target = dir / job.source.filename();
        job.finalTarget = job.target;
        job.nested = 1;
        // The id comes straight from the list entry, so no lookup by path is needed.
        job.origin = Job::PresetLookup{entry.record().presetID, true};
        files.push_back(std::move(job));
    }
}

// Walks the tree depth first. Sub-folders are created at once while files are only collected, so
// each file's parent folder exists when copying starts.
void ModulePresetList::TransferPlan::addFolderFiles(const fs::path& source, const fs::path& dir,
                                                    AM_Presets::Database* database, std::vector<Job>& files) {
    for (const fs::directory_entry& e : sortedEntries(source)) {
        std::error_code ec;
        if (e.is_symlink(ec)) continue; // a link could lead back up the tree being copied
        if (e.is_regular_file(ec)) {
            Job job;
            job.source = e.path();
            job.target = dir / e.path().filename();
            job.finalTarget = job.target;
            job.nested = 1;
            // Without a database the lookup stays at not found, and copyFile then has no tag to
            // carry over.
            Job::PresetLookup lookup{0, false};
            if (database)
                if (const std::optional<std::int64_t> id = database->impl().findPresetIDForFile(e.path()))
                    lookup = {*id, true};
            job.origin = lookup;
            files.push_back(std::move(job));
        } else if (e.is_directory(ec)) {
            const fs::path sub = dir / e.path().filename();
            // This overload throws on failure, which ends copyAll before it has copied its first
            // file. A folder that already exists is no error.
            fs::create_directory(sub);
            addFolderFiles(e.path(), sub, database, files);
        }
    }
}

void ModulePresetList::TransferPlan::copyFile(const Job& job, AM_Presets::Database* database) {
    // With copy_options::none an existing target is an error and throws, so a name taken since the
    // last check isn't overwritten.
    fs::copy_file(job.source, job.finalTarget, fs::copy_options::none);
    if (!database) return;
    AM_Presets::Database::Impl& impl = database->impl();
    // Reading the copied file gives it a row of its own, and the returned id is that of the copy,
    // not of the source.
    const std::optional<std::int64_t> copy = impl.readPresetFile(
        job.finalTarget.parent_path(), job.finalTarget.stem().string(), job.finalTarget.extension().string());
    const auto* lookup = std::get_if<Job::PresetLookup>(&job.origin);
    // Without a new row or a known source row the copy stays on disk as it is, just without the
    // source's tag.
    if (!copy || !lookup || !lookup->found) return;
    if (const std::optional<std::int32_t> mark = impl.tagInRange(lookup->presetID))
        impl.setTagInRange(*copy, *mark);
}

// Works in two rounds: jobs whose name is free go first, the others get a free name afterwards.
// Otherwise a numbered name could take the very name that a later source brings along. An error
// stops the whole copy and reaches the caller.
void ModulePresetList::TransferPlan::copyAll(ConflictAnswer answer) {
    applyChoice(answer);
    const std::uint64_t limit = list_.nameLengthLimit();
    AM_Presets::Database* db = readyDatabase();
    if (!db) {
        std::vector<Job*> aside;
        for (Job& job : jobs_) {
            // A browser folder job has no source path that could be copied here.
            if (job.kind == Job::Kind::BrowserFolder) continue;
            // The check is made again at this point because an earlier job may have just created
            // the target, for example when two sources from different folders are both called
            // "Lead.vkp".
            if (job.keepBoth || pathExists(job.finalTarget))
                aside.push_back(&job);
            else
                AM_FilesystemSupport::copyDirectory(job.source, job.finalTarget);
        }
        for (Job* job : aside) {
            job->makeUniqueTarget(limit);
            AM_FilesystemSupport::copyDirectory(job->source, job->finalTarget);
        }
        return;
    }
    // The file jobs, with the plan's own job each one stands for (none for files inside folders).
    std::vector<Job> files;
    std::vector<Job*> owners;
    // Keeps owners parallel to files, so owners[i] belongs to files[i]. After a folder with 3
    // files owners holds three nulls; a file job that follows has before = 3 and files.size() = 4,
    // so owners[3] points to that job.
    const auto addOwned = [&](std::size_t before, Job* owner) {
        owners.resize(before, nullptr);
        owners.resize(files.size(), owner);
    };
    for (Job& job : jobs_) {
        const std::size_t before = files.size();
        switch (job.kind) {
        case Job::Kind::BrowserFolder:
            if (pathExists(job.finalTarget)) job.makeUniqueTarget(limit);
            fs::create_directory(job.finalTarget);
            addFolderPresets(std::get<PresetFolder*>(job.origin), job.finalTarget, files);
            addOwned(before, nullptr);
            break;
        case Job::Kind::Directory:
            // Folders get their final name right here, not in the second round, because the
            // targets of the files below are built from it.
            if (job.keepBoth || pathExists(job.finalTarget)) job.makeUniqueTarget(limit);
            fs::create_directory(job.finalTarget);
            // For a folder the database doesn't know, the row lookups are skipped by passing null.
            // The copies still get rows, since copyFile is given db itself.
            addFolderFiles(formingPath(job.source), job.finalTarget,
                           std::get<bool>(job.origin) ? db : nullptr, files);
            addOwned(before, nullptr);
            break;
        case Job::Kind::File:
            // This is a copy of the job, so a new name chosen for it later doesn't reach the plan
            // by itself.
            files.push_back(job);
            addOwned(before, &job);
            break;
        }
    }
    // One transaction for all the new rows; rows of files copied before an error are kept.
    AM_Sqlite::endTransaction transaction(db->impl().connection());
    try {
        std::vector<std::size_t> aside;
        for (std::size_t i = 0; i < files.size(); ++i) {
            if (files[i].keepBoth || pathExists(files[i].finalTarget))
                aside.push_back(i);
            else
                copyFile(files[i], db);
        }
        for (std::size_t i : aside) {
            files[i].makeUniqueTarget(limit);
            // Passes the numbered name back to the plan's own job, from which results() reads it.
            if (owners[i]) owners[i]->finalTarget = files[i].finalTarget;
            copyFile(files[i], db);
        }
    } catch (...) {
        transaction.commit();
        throw;
    }
    transaction.commit();
}

// The disk comes first and the database follows only if the move worked, so a refused move leaves
// the rows pointing to the old place. Failures are thrown and caught for each job in moveAll.
void ModulePresetList::TransferPlan::moveJob(Job& job, bool secondRound, AM_Presets::Database* db) {
    const fs::path from = formingPath(job.source);
    if (!AM_FilesystemSupport::move(from, job.finalTarget))
        throw std::runtime_error("the file system refused the move");
    if (job.kind == Job::Kind::Directory) {
        movedFolder_ = true;
        lastMovedFolder_ = job.finalTarget;
        if (!db) return;
        AM_Presets::Database::Impl& impl = db->impl();
        const std::string oldFolder = impl.toDatabasePath(from);
        const std::string newFolder = impl.toDatabasePath(job.finalTarget);
        // An empty database path means that the place has none. Only if the folder is known and
        // both ends have a path can the stored paths be rewritten; otherwise the folder is added
        // as a new one.
        if (std::get<bool>(job.origin) && !oldFolder.empty() && !newFolder.empty())
            impl.renameFolderPaths(oldFolder, newFolder, false);
        else
            impl.addPresetFolder(job.finalTarget);
        return;
    }
    movedFile_ = true;
    if (!db) return;
    AM_Presets::Database::Impl& impl = db->impl();
    const auto* lookup = std::get_if<Job::PresetLookup>(&job.origin);
    const std::string folder = impl.toDatabasePath(job.finalTarget.parent_path());
    if (lookup && lookup->found && !folder.empty()) {
        // The row is kept and gets the new folder. In the first round the file name is unchanged,
        // so the stored name is touched only in the second round, where the target may have been
        // numbered.
        impl.setPresetPath(lookup->presetID, folder);
        if (secondRound) impl.renamePreset(lookup->presetID, job.finalTarget.stem().string());
    } else {
        // A file without a usable row is read in as a new preset at its new place.
        impl.readPresetFile(job.finalTarget.parent_path(), job.finalTarget.stem().string(),
                            job.finalTarget.extension().string());
    }
}

// Has the same two rounds as copyAll, but a failing job is logged and the next one goes on. A job
// whose target is its own source is skipped in both rounds, because there is nothing to move.
void ModulePresetList::TransferPlan::moveAll(ConflictAnswer answer) {
    applyChoice(answer);
    AM_Presets::Database* db = readyDatabase();
    const auto guarded = [&](Job& job, const std::function<void()>& work) {
        try {
            work();
        } catch (const std::exception& e) {
            AM_printMessage("%s", fmt::format("ERROR: Can not move path '{}' to '{}' - {}.",
                                              job.source.string(), job.finalTarget.string(), e.what()));
        }
    };
    for (Job& job : jobs_) {
        guarded(job, [&] {
            // A target that came into being after planning is a clash after all.
            if (job.conflict != Job::Conflict::SamePlace && pathExists(job.finalTarget)) {
                job.conflict = Job::Conflict::Exists;
                job.keepBoth = true;
            }
            // Leaves the lambda, not the loop: jobs with keepBoth wait for the second round.
            if (job.conflict == Job::Conflict::SamePlace || job.keepBoth) return;
            moveJob(job, false, db);
        });
    }
    for (Job& job : jobs_) {
        if (!job.keepBoth || job.conflict == Job::Conflict::SamePlace) continue;
        guarded(job, [&] {
            // The name is chosen right before its move, so two jobs with the same target see each
            // other's result and get different names.
            job.makeUniqueTarget(list_.nameLengthLimit());
            moveJob(job, true, db);
        });
    }
    if (movedFolder_) {
        // The cache and then the folder tree are rebuilt once after all moves. The folder to
        // select has to be looked up after that, in the rebuilt tree.
        if (db) db->impl().recreateFolderCache();
        list_.rebuildFileFolders();
        if (db && list_.rootFolder_)
            if (PresetFolder* moved = list_.rootFolder_->findFileFolder(lastMovedFolder_))
                list_.selectFolder(moved, true);
    }
    if (!movedFolder_ && !movedFile_) return;
    list_.broadcastFolderContentChanged();
}

// Gives the final paths in plan order. Jobs that were skipped or failed in moveAll are listed too,
// with the target they had.
std::vector<fs::path> ModulePresetList::TransferPlan::results() const {
    std::vector<fs::path> out;
    for (const Job& job : jobs_)
        if (job.nested == 0) out.push_back(job.finalTarget);
    return out;
}
