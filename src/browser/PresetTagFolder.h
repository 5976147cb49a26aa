// The folders of the tag model under "Tags": one per tag (listing the presets carrying it), the
// folder "[no Tags]" for presets without tags, and the folder "Duplicate Names" for presets whose
// name occurs more than once. Dropping native presets onto a tag folder adds the tag (or changes it
// within its group); dropping them onto "[no Tags]" removes their category tags.
#pragma once

#include "browser/PresetFolder.h"

#include <cstdint>
#include <string>
#include <vector>

class PresetTagFolder final : public PresetFolderWithCountInName {
public:
    PresetTagFolder(std::string name, std::int64_t tagID);

    PresetDropInfo dropMenu(PresetDrag& drag) override;
    std::vector<std::string> drop(PresetDrag& drag) override;
    std::string removeLabel() const override { return "Remove Tag '" + name_ + "'"; }
    // Removes the tag from the native presets among the entries and writes their files.
    void removeFromPresets(const std::vector<PresetListItem*>& presets) override;
    std::optional<std::string> iconName(bool wanted) const override;
    // Only the children with presets below them: empty tag folders are hidden.
    std::vector<PresetFolder*> children() const override;
    std::uint32_t presetCount() override;
    std::vector<PresetListItem> presetList() override;
    void resetCache() override;
    std::optional<std::int64_t> tagId() const override { return tagID_; }
    std::string typeName() const override { return "Tag"; }

private:
    std::int64_t tagID_;
};

class PresetUntaggedFolder final : public PresetFolderWithCountInName {
public:
    explicit PresetUntaggedFolder(std::string name) : PresetFolderWithCountInName(std::move(name)) {}

    PresetDropInfo dropMenu(PresetDrag& drag) override;
    // Removes every tag from 10000 up from the dropped presets; their marks stay.
    std::vector<std::string> drop(PresetDrag& drag) override;
    std::optional<std::string> iconName(bool wanted) const override;
    std::uint32_t presetCount() override;
    std::vector<PresetListItem> presetList() override;
    void resetCache() override;
    std::string typeName() const override { return "Untagged"; }
};

// The count limits the names to the display root and counts every preset carrying one; the list
// shows the presets at or below the display root whose name occurs twice anywhere.
class PresetDoubleNameFolder final : public PresetFolderWithCountInName {
public:
    explicit PresetDoubleNameFolder(std::string name) : PresetFolderWithCountInName(std::move(name)) {}

    std::optional<std::string> iconName(bool wanted) const override;
    std::uint32_t presetCount() override;
    std::vector<PresetListItem> presetList() override;
    void resetCache() override;
    // Tags do not change which names are doubled.
    void onTagsChanged(bool) override {}
    void onMetaChanged(int kind) override {
        if (kind == 4) markCountStale();
    }
    void onPresetsChanged() override { markCountStale(); }
    std::string typeName() const override { return "Double Names"; }
};
