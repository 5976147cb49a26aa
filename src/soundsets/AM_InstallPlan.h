// Planning and carrying out the install of one soundset archive. A plan decides for every entry
// where it goes and whether an installed file there is the same; nothing is written while
// planning. Carrying a plan out backs up or deletes what the overwrite mode says, then copies.
#pragma once

#include "soundsets/AM_FolderMap.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace AM_FileArchive {

class Reader;
class Progress;
class InstallThreadContext;

struct InstallItem {
    std::filesystem::path source; // the entry's path inside the archive
    std::filesystem::path base;
    std::filesystem::path rest; // the destination is base / rest
    bool isFolder = false;
    bool exists = false;    // something was at the destination when planned
    bool identical = false; // that file counts as identical to the entry
    std::uint64_t size = 0; // bytes the archive declares for the entry
};

struct InstallPlan {
    int conflicts = 0;              // installed files that differ from the archive
    int toCopy = 0;                 // files to write: new ones and differing ones
    std::vector<InstallItem> items; // in the archive's entry order
};

// Seconds since 1970 of the previous install of the archive: started, finished (both included).
using InstallWindow = std::pair<std::int64_t, std::int64_t>;

// True for entries never installed: ".json" files, anything with an element beginning with '.'
// and everything below "__MACOSX".
bool skippedByNameFilter(const std::filesystem::path& entry);

// Throws boost::bad_any_cast when the archive has no "sub_product" list.
InstallPlan planInstall(Reader& reader, bool quiet, const FolderMap& map, InstallWindow window,
                        std::unordered_set<std::string>& moduleNames, bool installNksContent);

// Failures of single items count in the context and do not stop the plan; a failed move into the
// backup folder, a backup folder that cannot be made and an invalid mode throw.
void executeInstall(const InstallPlan& plan, const std::optional<std::filesystem::path>& backupFolder,
                    Reader& reader, int overwriteMode, bool quiet, InstallThreadContext& context,
                    Progress& progress);

// An archive may declare more than the disk holds: the bytes the plans will write (in the given
// overwrite mode) must fit the free space of each destination volume. False after a log line
// giving both sizes.
bool planFitsFreeSpace(const std::vector<InstallPlan>& plans, int overwriteMode);

// folder / "Y<year>M<month>D<day>h<hour>m<minute>s<second>-<prefix>-<title>" in local time (a
// numbered name when that exists), created; none when it cannot be made.
std::optional<std::filesystem::path> makeTimestampName(const std::filesystem::path& folder,
                                                       const std::string& prefix, const std::string& title);

// Copies one entry to destination through a hidden temporary name in the destination's folder, so
// a copy cut off half-way never stands under the real name. Fails, with the reader's lastError
// set, when something is at the destination.
bool extractIntoPlace(Reader& reader, const std::filesystem::path& source,
                      const std::filesystem::path& destination);

} // namespace AM_FileArchive
