// One preset of a preset list, as the database's list queries hand it to the browser model.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace AM_Presets {

struct PresetListItem {
    std::int64_t presetID = 0;
    std::string name;             // UTF-8, without extension
    std::string extension;        // of the format, with its leading dot; empty when unknown
    std::filesystem::path folder; // on disk; empty when no scan root maps the database folder
    std::string databaseFolder;   // '\' separators
    std::int32_t mark = -1;       // tag id below 10000, -1 none
    std::string extra;            // left empty by the database

    // The name as UTF-16, converted on first use and kept for later comparisons.
    const std::u16string& wideName() const;

private:
    mutable std::u16string wideName_;
    mutable bool wideReady_ = false;
};

} // namespace AM_Presets
