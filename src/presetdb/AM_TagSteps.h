// The open steps that build the tags database and load the tag model. Steps of later stages
// (favourites, search lists, scan) derive from this class.
#pragma once

#include "presetdb/AM_DatabaseSteps.h"
#include "presetdb/AM_NksMapFile.h"
#include "presetdb/AM_TagDatabaseBuild.h"

namespace AM_Presets {

class TagDatabaseSteps : public DatabaseSteps {
public:
    // Reads the NKS mapping file with the names checked against the NKS taxonomy.
    TagDatabaseSteps();
    explicit TagDatabaseSteps(AM_Tags::TagBuildReaders readers) : readers_(std::move(readers)) {}
    // Reads the NKS mapping file with the names checked against the given taxonomy (tests).
    explicit TagDatabaseSteps(AM_Tags::NksNameCheck names);

    void updateTagDatabase(const std::filesystem::path& tagsDatabase,
                           const std::filesystem::path& tagDefinitionFile,
                           const std::filesystem::path& nksMapFile) override;
    // Installs a new model and loads it; without an attached tags database the model stays empty.
    void loadTagModel(Database::Impl& db) override;
    void loadSearchLists(Database::Impl& db, bool holder) override;
    void reloadSearchLists(Database::Impl& db) override;

private:
    AM_Tags::TagBuildReaders readers_;
};

} // namespace AM_Presets
