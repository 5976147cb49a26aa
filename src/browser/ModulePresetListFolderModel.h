// The list's own operations behind the interface the meta, mark and tag folders hand their drops
// and commands to.
#pragma once

#include "browser/PresetFolderModel.h"

class ModulePresetList;

// The adapter has no state beyond a reference to the list, so folders can work through
// PresetFolderModel without depending on ModulePresetList itself.
class ModulePresetListFolderModel final : public PresetFolderModel {
public:
    // Explicit, so a list is never converted silently where a PresetFolderModel is expected.
    explicit ModulePresetListFolderModel(ModulePresetList& list) : list_(list) {}

    bool assignMetaToPaths(int kind, const std::vector<std::filesystem::path>& paths,
                           const std::string& value, bool noQuestion) override;
    bool renameMetaValue(int kind, const std::string& oldValue, const std::string& newValue) override;
    std::uint32_t setMetaOfPaths(const std::vector<std::filesystem::path>& paths, int kind,
                                 const std::string& value) override;
    void setMarkOfPaths(const std::vector<std::filesystem::path>& paths, std::int32_t mark) override;
    int setTagOnPaths(const std::vector<std::filesystem::path>& paths, std::int64_t tagID) override;
    int clearTagRangeOnPaths(const std::vector<std::filesystem::path>& paths, std::int64_t first,
                             std::int64_t last, bool writeBack) override;
    // The list's own method takes pointers to const items. A vector of PresetListItem* does not
    // convert to a vector of const PresetListItem*, so the argument cannot be passed on unchanged.
    void writeMetaOfEntries(const std::vector<PresetListItem*>& entries) override;
    void updateTagMetaParameter(std::int64_t tagID) override;
    AM_ProductNames productNames() const override;
    void importFavourites(const std::filesystem::path& path, bool replace,
                          std::optional<std::int32_t> sourceMark,
                          std::optional<std::int32_t> targetMark) override;

private:
    // Not owned: the list must outlive this object.
    ModulePresetList& list_;
};
