// File and folder operations beyond plain reading and writing: links, copying and moving
// trees, permissions, the recycle bin, showing an item in the file manager, volumes,
// listing and counting. Nothing here throws; failures answer with the result and one log line.
// Any thread (preset and soundset jobs run these on workers).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct AM_LinkResolution {
    std::optional<std::filesystem::path> target; // the link's target when it could be resolved
    bool resolved = false;                       // the target exists
    bool isFolder = false; // the target is a folder; without a target: the path itself is
};

struct AM_VolumeAnswer {
    bool sameVolume = false;
    bool valid = false; // false when the question could not be answered
};

namespace AM_FilesystemSupport {

// Shortcuts are symbolic links here.
AM_LinkResolution resolveLink(const std::filesystem::path& link);

// Copies a file or a whole tree (empty folders included) to a destination that must not exist.
// Links inside the tree are copied as links, never followed.
bool copyDirectory(const std::filesystem::path& source, const std::filesystem::path& destination);

// Renames; across devices copies the tree and removes the source.
bool move(const std::filesystem::path& source, const std::filesystem::path& destination);

// Creates the folder when missing, then makeWritable. False when the path is a file.
bool makeWritableDirectory(const std::filesystem::path& path);

// Gives the owner write permission unless the owner already has read, write and execute.
bool makeWritable(const std::filesystem::path& path);

// "owner_all group_read ..." with a blank after each word; "no_perms" for 0, "perms_not_known" for 0xFFFF.
std::string permissionsToString(unsigned bits);

bool moveToRecycleBin(const std::filesystem::path& path);

// Opens the folder that holds the item in the file manager.
bool revealInExplorer(const std::filesystem::path& path);

// Same file system (device), judged at the nearest existing folder of each path.
AM_VolumeAnswer pathsOnSameVolume(const std::filesystem::path& a, const std::filesystem::path& b);

// The folder's entries without names beginning with '.' and paths containing "__MACOSX";
// sortMode 1 sorts by the bytes of the paths, any other value keeps the listing order.
std::vector<std::filesystem::path> list(const std::filesystem::path& folder, int sortMode);

// Regular files directly in the folder whose names do not begin with '.'.
std::int64_t countFiles(const std::filesystem::path& folder);

} // namespace AM_FilesystemSupport
