// Which module a folder of module presets belongs to: "Modules/<folder>/..." in a soundset holds
// presets of the module registered for <folder>. The preset database keeps the real table; soundset
// verification only asks it through this interface.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>

namespace AM_FileArchive {

class ModuleFolderTable {
public:
    virtual ~ModuleFolderTable() = default;
    // The module short name registered for the folder name (exact), or none. Called on a job thread.
    virtual std::optional<std::string> moduleShortName(const std::string& folder) const = 0;
};

// A fixed table: folder name -> module short name.
class ModuleFolderMap final : public ModuleFolderTable {
public:
    ModuleFolderMap() = default;
    explicit ModuleFolderMap(std::map<std::string, std::string> folders) : folders_(std::move(folders)) {}

    std::optional<std::string> moduleShortName(const std::string& folder) const override {
        const auto it = folders_.find(folder);
        if (it == folders_.end()) return std::nullopt;
        return it->second;
    }

private:
    std::map<std::string, std::string> folders_;
};

} // namespace AM_FileArchive
