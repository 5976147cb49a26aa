// Counting and listing the presets of the meta, mark, tag and double-name folders.
#include "browser/PresetFolderQueries.h"

#include "browser/ModulePresetList.h"
#include "browser/PresetFolder.h"
#include "foundation/AM_Log.h"
#include "foundation/AM_WinHelpers.h"
#include "presetdb/AM_PresetDatabase.h"
#include "presetdb/AM_PresetDatabaseImpl.h"

// Runs a folder's SQL on the database of the list that owns it, giving either a count or sorted
// list items. The route goes from folder to owner to database, and a missing link or a failed
// query gives zero or an empty list, so callers cannot tell that from a folder without presets.
// The root path and folder model lookups likewise report absence by value, not by throwing.
std::optional<std::string> displayRootDatabasePath(const ModulePresetList& list) {
    if (list.displayRootPath().empty()) return std::nullopt;
    return list.displayRootPath();
}

std::uint32_t countFolderPresets(const PresetFolder& folder, const std::string& sql,
                                 const std::vector<std::string>& params) {
    const ModulePresetList* list = folder.owner();
    AM_Presets::Database* database = list ? list->database(0) : nullptr;
    if (!database) return 0;
    try {
        const std::int64_t count = database->impl().queryIntWithParams(sql, params);
        // Negative counts become 0 before the cast, which would turn -1 into 4294967295.
        return count > 0 ? static_cast<std::uint32_t>(count) : 0;
    } catch (const std::exception& e) {
        AM_printMessage("sqlite error:%s\n", e.what());
        return 0;
    }
}

std::vector<PresetListItem> listFolderPresets(PresetFolder& folder, const std::string& sql,
                                              const std::vector<std::string>& params) {
    const ModulePresetList* list = folder.owner();
    AM_Presets::Database* database = list ? list->database(0) : nullptr;
    if (!database) return {};
    std::vector<PresetRecord> records;
    try {
        records = database->impl().queryPresetListWithParams(
            sql, params, [](const PresetRecord& a, const PresetRecord& b) {
                // Natural order compares digits as numbers, so "Lead 2" comes before "Lead 10".
                return AM_compareNatural(a.name, b.name) < 0;
            });
    } catch (const std::exception& e) {
        AM_printMessage("sqlite error:%s\n", e.what());
        return {};
    }
    // The records are moved into the items, which are built with this folder.
    return PresetListItem::buildList(std::move(records), &folder);
}

// Null when the folder has no owner or its list has no model, so callers must test the result.
PresetFolderModel* folderModelOf(const PresetFolder& folder) {
    const ModulePresetList* list = folder.owner();
    return list ? list->folderModel() : nullptr;
}
