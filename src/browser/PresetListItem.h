// One preset of a folder's list: the preset's record as the database or the directory reports it,
// the folder that listed it and the text the list shows for it.
#pragma once

#include "presetdb/AM_PresetListItem.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class PresetFolder;

// The database's list row is the record: presetID (the position for directory listings), name,
// extension with its dot, folder on disk, database folder path, mark (-1 none).
using PresetRecord = AM_Presets::PresetListItem;

class PresetListItem {
public:
    // An entry of a directory listing: presetID is the position among the listed files.
    PresetListItem(std::int64_t position, const std::filesystem::path& filePath, std::string databasePath,
                   PresetFolder* folder);
    PresetListItem(PresetRecord record, PresetFolder* folder);
    virtual ~PresetListItem() = default;
    PresetListItem(PresetListItem&& other) noexcept;
    PresetListItem& operator=(PresetListItem&& other) noexcept;
    PresetListItem(const PresetListItem&) = delete;
    PresetListItem& operator=(const PresetListItem&) = delete;

    const PresetRecord& record() const { return record_; }
    PresetRecord& record() { return record_; }
    const std::string& displayName() const { return displayName_; }
    // What the list shows and sorts by: the display name, else the record's name.
    const std::string& key() const { return displayName_.empty() ? record_.name : displayName_; }
    PresetFolder* folder() const { return folder_; }
    // folderPath / (name + extension).
    std::filesystem::path path() const;

    // Three-way comparison of two keys.
    using KeyCompare = std::function<int(std::string_view, std::string_view)>;
    // One entry per record; sorted by key when a comparison is given, else in the records' order.
    static std::vector<PresetListItem> buildList(std::vector<PresetRecord> records, PresetFolder* folder,
                                                 const KeyCompare& compare = {});

private:
    void makeDisplayName();

    PresetRecord record_;
    std::string displayName_;
    PresetFolder* folder_ = nullptr;
};

// The preset kinds a list of that kind shows: 0 and 1 the main list's formats, 2 ".vkp", 4 ".tun";
// extensions compared exactly. A list of any other kind lists no files.
bool isPresetFileForList(int listKind, const std::filesystem::path& file);
