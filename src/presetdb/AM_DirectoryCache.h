// The folder tree below the scan roots, as the browser builds its database folders from it.
#pragma once

#include "presetdb/AM_PresetDatabase.h"

#include <filesystem>
#include <list>
#include <string_view>

namespace AM_Presets {

// One folder: its file-system path, its database path ('\' separators), its path with links
// resolved (only for loop detection while walking, never saved) and its subfolders in walk order.
// The root of a tree has "\" for all three paths.
struct Database::DirectoryCache {
    DirectoryCache() : fsPath("\\"), dbPath("\\"), resolvedPath("\\") {}
    DirectoryCache(std::filesystem::path fs, std::filesystem::path db, std::filesystem::path resolved = {})
        : fsPath(std::move(fs)), dbPath(std::move(db)), resolvedPath(std::move(resolved)) {}

    // The first child whose database path ends in an element equal to the name, or none.
    DirectoryCache* find(std::string_view name);
    // Whether this node or one below it has the resolved path.
    bool containsResolvedPath(const std::filesystem::path& path) const;

    std::filesystem::path fsPath;
    std::filesystem::path dbPath;
    std::filesystem::path resolvedPath;
    std::list<DirectoryCache> children; // stable addresses while the tree is built
};

} // namespace AM_Presets
