// The open steps for tags: updating the tags database from the definition and NKS map files, loading
// the tag model from the attached database, and loading or reloading the search lists.
#include "presetdb/AM_TagSteps.h"

#include "foundation/AM_Log.h"
#include "presetdb/AM_DatabaseSearchLists.h"
#include "presetdb/AM_PredefinedSearches.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_TagModel.h"
#include "presetfile/NKS_Taxonomy.h"

namespace AM_Presets {

TagDatabaseSteps::TagDatabaseSteps()
    : TagDatabaseSteps(
          AM_Tags::NksNameCheck{[](std::string_view type, std::string_view subtype, int kind, int version) {
                                    return NKS_isKnownTypeAndSubtype(type, subtype, kind, version);
                                },
                                [](std::string_view name, int kind, int version) {
                                    return NKS_isKnownType(name, kind, version);
                                }}) {}

TagDatabaseSteps::TagDatabaseSteps(AM_Tags::NksNameCheck names) {
    readers_.nksMap = [names = std::move(names)](const std::filesystem::path& file,
                                                 const AM_Sqlite::Connection& connection) {
        AM_Tags::parseNksMap(file, connection, names);
    };
    readers_.predefinedSearches = AM_Tags::readPredefinedSearches;
}

void TagDatabaseSteps::updateTagDatabase(const std::filesystem::path& tagsDatabase,
                                         const std::filesystem::path& tagDefinitionFile,
                                         const std::filesystem::path& nksMapFile) {
    AM_Tags::updateTagDatabase(tagsDatabase, tagDefinitionFile, nksMapFile, readers_);
}

void TagDatabaseSteps::loadTagModel(Database::Impl& db) {
    auto model = std::make_unique<AM_Tags::Description>();
    if (db.tagsAttached()) {
        try {
            AM_Tags::load(*model, db.connection());
        } catch (const std::runtime_error& e) {
            // A damaged tags file: presets are listed with what was read.
            AM_printMessage("sqlite error:%s\n", std::string(e.what()));
        }
    }
    db.setTagModel(std::move(model));
}

void TagDatabaseSteps::loadSearchLists(Database::Impl& db, bool holder) {
    AM_Presets::loadSearchLists(db, holder);
}

void TagDatabaseSteps::reloadSearchLists(Database::Impl& db) {
    AM_Presets::reloadSearchLists(db);
}

} // namespace AM_Presets
