// Preset list entries: display names by format, file paths and building ordered lists.
#include "browser/PresetListItem.h"

#include <algorithm>
#include <array>
#include <utility>

namespace fs = std::filesystem;

// Builds the entries a preset list shows, from a file path or from a database record. Both
// constructors end in makeDisplayName, which turns the extension into a readable suffix or leaves
// the text empty, in which case key() falls back to the record's name. buildList wraps a batch of
// records for one folder and sorts them by that key on request. The entries hold a plain pointer
// to their folder and do not own it.
PresetListItem::PresetListItem(std::int64_t position, const fs::path& filePath, std::string databasePath,
                               PresetFolder* folder)
    : folder_(folder) {
    record_.presetID = position;
    record_.name = filePath.stem().string();
    record_.extension = filePath.extension().string();
    record_.folder = filePath.parent_path();
    record_.databaseFolder = std::move(databasePath);
    record_.mark = -1;
    makeDisplayName();
}

PresetListItem::PresetListItem(PresetRecord record, PresetFolder* folder)
    : record_(std::move(record)), folder_(folder) {
    makeDisplayName();
}

PresetListItem::PresetListItem(PresetListItem&& other) noexcept
    : record_(std::move(other.record_)), displayName_(std::move(other.displayName_)), folder_(other.folder_) {
    // The moved-from entry no longer points at a folder; its strings are left valid but
    // unspecified.
    other.folder_ = nullptr;
}

PresetListItem& PresetListItem::operator=(PresetListItem&& other) noexcept {
    // Without this check a self-move would set folder_ to null on the live entry.
    if (this != &other) {
        record_ = std::move(other.record_);
        displayName_ = std::move(other.displayName_);
        folder_ = other.folder_;
        other.folder_ = nullptr;
    }
    return *this;
}

fs::path PresetListItem::path() const {
    return record_.folder / (record_.name + record_.extension);
}

void PresetListItem::makeDisplayName() {
    struct Suffix {
        const char* extension;
        const char* suffix; // null: the name alone
    };
    static constexpr std::array<Suffix, 8> kSuffixes{{{".vkp", nullptr},
                                                      {".tun", nullptr},
                                                      {".aupreset", " (AU)"},
                                                      {".vstpreset", " (VST3)"},
                                                      {".fxp", " (VST)"},
                                                      {".nksf", " (NKS)"},
                                                      {".nksfx", " (NKSFX)"},
                                                      {".tfx", " (TFX)"}}};
    // Extensions are compared exactly. "Pad.fxp" shows as "Pad (VST)", "Pad.vkp" leaves the text
    // empty so that key() gives "Pad", and "Pad.VKP" matches no row and shows its full file name.
    for (const Suffix& s : kSuffixes) {
        if (record_.extension != s.extension) continue;
        displayName_ = s.suffix ? record_.name + s.suffix : std::string();
        return;
    }
    displayName_ = record_.name + record_.extension;
}

std::vector<PresetListItem> PresetListItem::buildList(std::vector<PresetRecord> records, PresetFolder* folder,
                                                      const KeyCompare& compare) {
    std::vector<PresetListItem> entries;
    entries.reserve(records.size());
    for (PresetRecord& record : records)
        entries.emplace_back(std::move(record), folder);
    // An empty function means no sorting. std::sort is not stable, so entries with equal keys may
    // come out in either order.
    if (compare)
        std::sort(entries.begin(), entries.end(), [&](const PresetListItem& a, const PresetListItem& b) {
            return compare(a.key(), b.key()) < 0;
        });
    return entries;
}

bool isPresetFileForList(int listKind, const fs::path& file) {
    const std::string extension = file.extension().string();
    switch (listKind) {
    case 0:
    case 1:
        for (const char* e : {".vkp", ".aupreset", ".fxp", ".vstpreset", ".nksf", ".nksfx", ".tfx"})
            if (extension == e) return true;
        return false;
    // Narrower than the main list: "Lead.fxp" is shown for kinds 0 and 1 but not here.
    case 2:
        return extension == ".vkp";
    case 4:
        return extension == ".tun";
    default:
        return false;
    }
}
