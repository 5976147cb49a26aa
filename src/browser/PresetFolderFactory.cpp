// The browser's folder factory for the preset manager's tree builder.
#include "browser/PresetFolderFactory.h"

#include "browser/PresetFavouriteFolder.h"
#include "browser/PresetFileFolder.h"
#include "browser/PresetMetaDataFolder.h"
#include "browser/PresetSearchFolder.h"
#include "browser/PresetTagFolder.h"
#include "presetdb/AM_TagModel.h"

// Builds the concrete folder objects for a tree builder that knows only the abstract TreeFolder. A
// call makes one new folder and passes its ownership to the caller; the factory keeps no pointer
// to it and holds no state of its own. Names go through unchanged, except that a tag folder may
// take an alternative name.
std::unique_ptr<AM_Presets::TreeFolder>
PresetFolderFactory::databaseFolder(const std::string& name, const std::filesystem::path& folder) {
    return std::make_unique<PresetDBFolder>(name, folder);
}

std::unique_ptr<AM_Presets::TreeFolder>
PresetFolderFactory::fileSystemFolder(const std::string& name, const std::filesystem::path& folder) {
    return std::make_unique<PresetFSFolder>(name, folder);
}

std::unique_ptr<AM_Presets::TreeFolder> PresetFolderFactory::virtualFolder(const std::string& name,
                                                                           std::optional<std::string> icon) {
    // The icon arrives by value and is moved on; without one the empty optional is passed along.
    return std::make_unique<PresetVirtualFolder>(name, std::move(icon));
}

std::unique_ptr<AM_Presets::TreeFolder> PresetFolderFactory::favouriteParentFolder(const std::string& name) {
    return std::make_unique<PresetFavouriteParentFolder>(name);
}

std::unique_ptr<AM_Presets::TreeFolder> PresetFolderFactory::favouriteFolder(const std::string& name,
                                                                             std::int32_t mark) {
    return std::make_unique<PresetFavouriteFolder>(name, mark);
}

// For a tag "Lead" with alternatives {"Solo", "Melody"}, takeFirstAlternative names the folder
// "Solo"; otherwise it is "Lead". The emptiness test must come before front(), which is undefined
// on an empty vector. The tag ID is the same either way, so the choice affects only the name.
std::unique_ptr<AM_Presets::TreeFolder> PresetFolderFactory::tagFolder(const AM_Tags::Tag& tag,
                                                                       bool takeFirstAlternative) {
    return std::make_unique<PresetTagFolder>(
        takeFirstAlternative && !tag.alternatives.empty() ? tag.alternatives.front() : tag.name, tag.tagID);
}

std::unique_ptr<AM_Presets::TreeFolder> PresetFolderFactory::tagFolder(const std::string& name,
                                                                       std::int64_t tagID) {
    // Here the caller supplies the name, and no alternatives are considered.
    return std::make_unique<PresetTagFolder>(name, tagID);
}

std::unique_ptr<AM_Presets::TreeFolder> PresetFolderFactory::untaggedFolder(const std::string& name) {
    return std::make_unique<PresetUntaggedFolder>(name);
}

std::unique_ptr<AM_Presets::TreeFolder> PresetFolderFactory::bankParentFolder(const std::string& name) {
    return std::make_unique<PresetBankParentFolder>(name);
}

std::unique_ptr<AM_Presets::TreeFolder> PresetFolderFactory::authorParentFolder(const std::string& name) {
    return std::make_unique<PresetAuthorParentFolder>(name);
}

std::unique_ptr<AM_Presets::TreeFolder> PresetFolderFactory::doubleNameFolder(const std::string& name) {
    return std::make_unique<PresetDoubleNameFolder>(name);
}

std::unique_ptr<AM_Presets::TreeFolder>
PresetFolderFactory::searchFolder(const std::shared_ptr<AM_Presets::Database>& database, int kind) {
    // The concrete class is chosen by makeSearchFolder, unlike the other folders, whose class is
    // fixed here.
    return makeSearchFolder(database, kind);
}
