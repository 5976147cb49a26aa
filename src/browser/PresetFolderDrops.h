// What the folders of the preset tree read out of a drag: the entries of given kinds, the tree
// folder a dragged folder item names, the preset files a drag brings to a list, and whether paths
// lie in the list's file folders.
#pragma once

#include "browser/PresetDrag.h"

#include <filesystem>
#include <functional>
#include <vector>

class ModulePresetList;
class PresetFolder;

using PresetPathFilter = std::function<bool(const std::filesystem::path&)>;

// The kinds a list takes from a clipboard: list kind 0 "Patch" and every kind below it, 2 "Module
// Preset", 4 "Tuning"; any other list kind throws "unsupported type".
std::vector<int> supportedClipboardTypes(int listKind);
// 9 for list kind 0, 8 for 2, 16 for 4; any other list kind throws "unsupported type".
int nativeClipboardType(int listKind);

// Each item's first entry whose kind is among the kinds (any kind when empty), in item order.
std::vector<PresetDraggedEntry> collectEntries(const PresetDrag& drag, const std::vector<int>& kinds);
// At most one path per compatible item: the first of the kinds (default: the list's) for which it
// has a file entry that is no promise.
std::vector<std::filesystem::path> resolvePaths(const PresetDrag& drag, const ModulePresetList& list,
                                                const std::vector<int>* kinds = nullptr);

// A directory counts when the tree has a file folder for it; any other path when the filter
// takes it and the tree has a file folder for its parent.
int countPathsInTree(const ModulePresetList& list, const std::vector<std::filesystem::path>& paths,
                     const PresetPathFilter& filter);
bool isPathInTree(const ModulePresetList& list, const std::filesystem::path& path,
                  const PresetPathFilter& filter);

// The folder a dragged folder item of this program names by its "FolderDBPath"; none for an item
// of another product or without that entry.
PresetFolder* findDraggedTreeFolder(const PresetDragItem& item, const ModulePresetList& list);
// The presets of that folder, then those of each of its direct children.
std::vector<std::filesystem::path> draggedTreeFolderPaths(const PresetDragItem& item,
                                                          const ModulePresetList& list);
// The preset files a drag brings to a folder of the list: tree folder items give their presets,
// file-system folders every file below them that passes the filter, files themselves. With
// anyKind every visible file of the list's kinds, else native presets only.
std::vector<std::filesystem::path> collectDraggedPresetPaths(const PresetDrag& drag,
                                                             const ModulePresetList& list, bool anyKind);

std::vector<std::string> toPathTexts(const std::vector<std::filesystem::path>& paths);
std::vector<std::filesystem::path> fromPathTexts(const std::vector<std::string>& texts);
