// Reading drags for the folders of the preset tree.
#include "browser/PresetFolderDrops.h"

#include "browser/ModulePresetList.h"
#include "browser/PresetFileFolder.h"
#include "presetdb/AM_PresetFormats.h"

#include <algorithm>
#include <stdexcept>

namespace fs = std::filesystem;

// Turns a drag into file paths that a preset list can take. The list kind decides which entry
// kinds are looked for, and an unsupported list kind throws before an item is read.
// collectDraggedPresetPaths builds on collectEntries and expands folders: a promised folder entry
// is looked up in the list's tree, a real one is walked on disk. resolvePaths is the plainer
// route, giving file paths without expanding folders.
std::vector<int> supportedClipboardTypes(int listKind) {
    using namespace PresetFileKind;
    // The order counts: resolvePaths tries the kinds from left to right, so kPatch wins over the
    // rest.
    if (listKind == 0) return {kPatch, 7, kTavrPreset, 10, 11, 12, 13, 14, 15};
    if (listKind == 2) return {kModulePreset};
    if (listKind == 4) return {kTuning};
    // An empty result would not do here, since collectEntries reads an empty kind list as every
    // kind.
    throw std::runtime_error("unsupported type");
}

int nativeClipboardType(int listKind) {
    if (listKind == 0) return PresetFileKind::kTavrPreset;
    if (listKind == 2) return PresetFileKind::kModulePreset;
    if (listKind == 4) return PresetFileKind::kTuning;
    throw std::runtime_error("unsupported type");
}

// The result points at the items and their entries without copying them, so it must not outlive
// the drag's items.
std::vector<PresetDraggedEntry> collectEntries(const PresetDrag& drag, const std::vector<int>& kinds) {
    std::vector<PresetDraggedEntry> found;
    for (PresetDragItem* item : drag.items) {
        if (!item) continue;
        for (const PresetDragEntry& entry : item->entries())
            if (kinds.empty() || std::find(kinds.begin(), kinds.end(), entry.kind) != kinds.end()) {
                found.push_back({item, &entry});
                // One entry per item is enough. The item's own entry order decides, not the order
                // of the kinds, which is the reverse of resolvePaths.
                break;
            }
    }
    return found;
}

std::vector<fs::path> resolvePaths(const PresetDrag& drag, const ModulePresetList& list,
                                   const std::vector<int>* kinds) {
    // With kinds given, the list's own kinds are not looked up, so an unsupported list kind does
    // not throw then.
    const std::vector<int> own = kinds ? std::vector<int>() : supportedClipboardTypes(list.kind());
    const std::vector<int>& tried = kinds ? *kinds : own;
    std::vector<fs::path> paths;
    for (PresetDragItem* item : drag.items) {
        if (!item) continue;
        const PresetDragEntry* chosen = nullptr;
        // Kinds run in the outer loop so that preference beats entry order: for kinds {9, 7} and
        // an item holding 7 before 9, the entry of kind 9 is chosen.
        for (int kind : tried) {
            for (const PresetDragEntry& entry : item->entries())
                if (entry.source == 1 && entry.kind == kind && !entry.promised) {
                    chosen = &entry;
                    break;
                }
            if (chosen) break;
        }
        if (chosen && item->checkProductCompatibility(list) == 0) paths.push_back(chosen->path);
    }
    return paths;
}

// The list holds the rule; the folders ask it through these.
int countPathsInTree(const ModulePresetList& list, const std::vector<fs::path>& paths,
                     const PresetPathFilter& filter) {
    return static_cast<int>(list.countPathsInTree(paths, filter));
}

bool isPathInTree(const ModulePresetList& list, const fs::path& path, const PresetPathFilter& filter) {
    // An empty path is refused here, before the list is asked.
    return !path.empty() && list.isPathInTree(path, filter);
}

PresetFolder* findDraggedTreeFolder(const PresetDragItem& item, const ModulePresetList& list) {
    // Compatibility comes first, so the folder path of another product's item is never looked up
    // in this tree.
    if (item.checkProductCompatibility(list) != 0 || !list.rootFolder()) return nullptr;
    const std::optional<std::string> path = item.text(PresetFileKind::kFolderDBPath);
    return path ? list.rootFolder()->findByPath(*path, false) : nullptr;
}

std::vector<fs::path> draggedTreeFolderPaths(const PresetDragItem& item, const ModulePresetList& list) {
    std::vector<fs::path> paths;
    PresetFolder* folder = findDraggedTreeFolder(item, list);
    if (!folder) return paths;
    for (const fs::path& p : folder->presetPaths())
        paths.push_back(p);
    // Only one level of children is visited, and a path listed by both the folder and a child
    // appears twice.
    for (PresetFolder* child : folder->children())
        for (const fs::path& p : child->presetPaths())
            paths.push_back(p);
    return paths;
}

namespace {

void collectFilesRecursive(const fs::path& folder, const PresetPathFilter& filter,
                           std::vector<fs::path>& out) {
    std::error_code ec;
    // The error_code forms keep file-system errors from throwing; an error ends the walk, and the
    // paths found up to then stay in out.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (!it->is_directory(typeError) && filter(it->path())) out.push_back(it->path());
    }
}

} // namespace

std::vector<fs::path> collectDraggedPresetPaths(const PresetDrag& drag, const ModulePresetList& list,
                                                bool anyKind) {
    std::vector<int> kinds =
        anyKind ? supportedClipboardTypes(list.kind()) : std::vector<int>{nativeClipboardType(list.kind())};
    // Folders are wanted in both modes, so their kind joins whatever the list takes.
    kinds.push_back(PresetFileKind::kFolder);
    const PresetPathFilter filter =
        anyKind ? PresetPathFilter([](const fs::path& p) { return AM_Presets::isVisibleFileName(p); })
                : PresetPathFilter([](const fs::path& p) { return AM_Presets::isNativePresetFile(p); });
    std::vector<fs::path> paths;
    for (const PresetDraggedEntry& found : collectEntries(drag, kinds)) {
        const PresetDragEntry& entry = *found.entry;
        if (entry.kind == PresetFileKind::kFolder) {
            if (entry.promised) {
                // A tree folder may list other formats too; the caller asked for these only.
                for (fs::path& p : draggedTreeFolderPaths(*found.item, list))
                    if (filter(p)) paths.push_back(std::move(p));
            } else if (isPathInTree(list, entry.path, filter)) {
                // The filter runs again for the files inside, as the tree check on a directory
                // says nothing about them.
                collectFilesRecursive(entry.path, filter, paths);
            }
        } else if (!entry.promised && entry.source == 1 && found.item->checkProductCompatibility(list) == 0 &&
                   isPathInTree(list, entry.path, filter)) {
            paths.push_back(entry.path);
        }
    }
    return paths;
}

// Order and count are kept, so index i means the same file in both vectors.
std::vector<std::string> toPathTexts(const std::vector<fs::path>& paths) {
    std::vector<std::string> texts;
    texts.reserve(paths.size());
    for (const fs::path& p : paths)
        texts.push_back(p.string());
    return texts;
}

std::vector<fs::path> fromPathTexts(const std::vector<std::string>& texts) {
    return std::vector<fs::path>(texts.begin(), texts.end());
}
