// The database side of the counting folders: the display root's database path, counting and
// listing with bound values, and the model operations of a folder's list.
#pragma once

#include "browser/PresetListItem.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ModulePresetList;
class PresetFolder;
class PresetFolderModel;

// The database path of the list's display root; none while there is none.
std::optional<std::string> displayRootDatabasePath(const ModulePresetList& list);

// Column 0 of the first row with the texts bound in order; 0 while the list's database is not
// usable (scan states 2, 3, 6) or when the statement fails (logged).
std::uint32_t countFolderPresets(const PresetFolder& folder, const std::string& sql,
                                 const std::vector<std::string>& params = {});
// The rows as entries of the folder in the list's name order; empty while the database is not usable.
std::vector<PresetListItem> listFolderPresets(PresetFolder& folder, const std::string& sql,
                                              const std::vector<std::string>& params = {});

PresetFolderModel* folderModelOf(const PresetFolder& folder);
