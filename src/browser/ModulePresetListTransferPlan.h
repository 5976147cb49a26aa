// The plan of one paste or move into a file folder: one job per file or folder with its target,
// its name clash and, where known, its preset database row; it applies the user's answer to the
// clash question, finds free names for the jobs that keep both, and carries the jobs out.
#pragma once

#include "browser/ModulePresetList.h"

#include <cstdint>
#include <filesystem>
#include <variant>
#include <vector>

namespace AM_Presets {
class Database;
}

struct ModulePresetList::TransferJob {
    enum class Conflict : std::int32_t { Free = 0, Exists = 1, SamePlace = 2 };
    enum class Kind : std::int32_t { File = 0, Directory = 1, BrowserFolder = 2 };
    struct PresetLookup {
        std::int64_t presetID;
        bool found;
    };

    std::filesystem::path source;
    std::filesystem::path target;
    std::filesystem::path finalTarget;
    Conflict conflict = Conflict::Free;
    Kind kind = Kind::File;
    bool keepBoth = false;
    std::int32_t nested = 0;
    // File: the source's row; Directory: whether the source lies in the folder cache; BrowserFolder:
    // the folder (not owned).
    std::variant<PresetLookup, bool, PresetFolder*> origin = PresetLookup{0, false};

    // A free numbered finalTarget beside target; files keep below the name limit (0: none).
    void makeUniqueTarget(std::uint64_t nameLimit);
};

class ModulePresetList::TransferPlan {
public:
    explicit TransferPlan(ModulePresetList& list) : list_(list) {}

    void addPaths(const std::vector<std::filesystem::path>& sources,
                  const std::filesystem::path& destination);
    void addBrowserFolder(PresetFolder* folder, const std::filesystem::path& destination);
    std::vector<const TransferJob*> conflicts() const;
    void applyChoice(ConflictAnswer answer);
    // Raises the file system's error of a copy or folder that fails; the jobs before it stay done.
    void copyAll(ConflictAnswer answer);
    void moveAll(ConflictAnswer answer);

    const std::vector<TransferJob>& jobs() const { return jobs_; }
    // The final paths of the top-level jobs, in plan order.
    std::vector<std::filesystem::path> results() const;

private:
    AM_Presets::Database* readyDatabase() const;
    void addFolderFiles(const std::filesystem::path& source, const std::filesystem::path& dir,
                        AM_Presets::Database* database, std::vector<TransferJob>& files);
    void addFolderPresets(PresetFolder* folder, const std::filesystem::path& dir,
                          std::vector<TransferJob>& files);
    void copyFile(const TransferJob& job, AM_Presets::Database* database);
    // Whether the path is one of the plan's sources or holds one.
    bool holdsASource(const std::filesystem::path& path) const;
    void moveJob(TransferJob& job, bool secondRound, AM_Presets::Database* database);

    ModulePresetList& list_;
    std::vector<TransferJob> jobs_;
    bool movedFolder_ = false;
    bool movedFile_ = false;
    std::filesystem::path lastMovedFolder_;
};
