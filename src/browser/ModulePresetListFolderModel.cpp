// Forwards the folders' model calls to the list.
#include "browser/ModulePresetListFolderModel.h"

#include "browser/AM_PresetListViewMan.h"
#include "browser/ModulePresetList.h"
#include "foundation/AM_DataFolder.h"

// Gives the folders a way to edit metadata, marks and tags without knowing the list class itself.
// Each call passes straight to the list the model refers to, which must therefore outlive the
// model. No state is kept here; the few differences are conversions of counts and pointer types,
// and a default for a missing view manager.
bool ModulePresetListFolderModel::assignMetaToPaths(int kind, const std::vector<std::filesystem::path>& paths,
                                                    const std::string& value, bool noQuestion) {
    return list_.assignMetaToPaths(kind, paths, value, noQuestion);
}

bool ModulePresetListFolderModel::renameMetaValue(int kind, const std::string& oldValue,
                                                  const std::string& newValue) {
    return list_.renameMetaValue(kind, oldValue, newValue);
}

std::uint32_t ModulePresetListFolderModel::setMetaOfPaths(const std::vector<std::filesystem::path>& paths,
                                                          int kind, const std::string& value) {
    return list_.setMetaOfPaths(paths, kind, value);
}

void ModulePresetListFolderModel::setMarkOfPaths(const std::vector<std::filesystem::path>& paths,
                                                 std::int32_t mark) {
    list_.setMarkOfPaths(paths, mark);
}

// The list's count is narrowed to the int that the model's interface returns.
int ModulePresetListFolderModel::setTagOnPaths(const std::vector<std::filesystem::path>& paths,
                                               std::int64_t tagID) {
    return static_cast<int>(list_.setTagOnPaths(paths, tagID));
}

int ModulePresetListFolderModel::clearTagRangeOnPaths(const std::vector<std::filesystem::path>& paths,
                                                      std::int64_t first, std::int64_t last, bool writeBack) {
    return static_cast<int>(list_.clearTagRangeOnPaths(paths, first, last, writeBack));
}

// A vector of plain pointers doesn't convert to one of const pointers, so a new vector is built
// from the range. Only the pointers are copied, not the entries.
void ModulePresetListFolderModel::writeMetaOfEntries(const std::vector<PresetListItem*>& entries) {
    list_.writeMetaOfEntries(std::vector<const PresetListItem*>(entries.begin(), entries.end()));
}

void ModulePresetListFolderModel::updateTagMetaParameter(std::int64_t tagID) {
    list_.updateTagMetaParameter(tagID);
}

// A list without a view manager gives default-constructed names, so callers need no null check.
AM_ProductNames ModulePresetListFolderModel::productNames() const {
    AM_PresetListViewMan* viewMan = list_.viewMan();
    return viewMan ? viewMan->productNames() : AM_ProductNames{};
}

// The two marks are optional, and an empty one is handed on as empty.
void ModulePresetListFolderModel::importFavourites(const std::filesystem::path& path, bool replace,
                                                   std::optional<std::int32_t> sourceMark,
                                                   std::optional<std::int32_t> targetMark) {
    list_.importFavourites(path, replace, sourceMark, targetMark);
}
