// Building the tags database from the tag definition file (and the NKS mapping file beside it).
//
// The build writes a temporary file beside the tags database and renames it over the old one only
// after a complete read, so a faulty definition never leaves a half-built file that looks current.
#pragma once

#include "presetdb/AM_Sqlite.h"
#include "presetfile/AM_ParserMeta.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace AM_Tags {

// A consistency error of the definition file; it stops the read.
class DefinitionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The tagGlobals product of a definition file stem: the stem less its last 8 characters
// ("_Presets"); a shorter stem stays whole.
std::string productOfDefinitionStem(std::string_view stem);

// Drops and creates the tag tables and writes the tagGlobals row (product bound as a parameter).
// Errors go to standard error; the build goes on with what exists.
void createTagDatabase(const AM_Sqlite::Connection& connection, std::string_view definitionStem);

// The marks group "Favourites": "Junk" (0) and "Favourite 1".. ; count limited to 2..98.
void createFavouritesGroup(const AM_Sqlite::Connection& connection, int count);

// Reads a tag definition file into tagGroups and tags.
class DatabaseCreationDelegate : public AM_Parser::Delegate {
public:
    static constexpr std::int64_t kTagsPerGroup = 10000;

    explicit DatabaseCreationDelegate(AM_Sqlite::Connection connection)
        : connection_(std::move(connection)) {}

    void onFavourite(int count) override;
    void onKey(std::string_view key) override;
    void onSubCategory(std::string_view key, std::string_view name, std::string_view alt) override;
    void onValue(std::string_view key, std::string_view group, std::string_view value, std::string_view alt,
                 int encoding) override;
    void onEnd() override {}
    bool groupsEachValue() const override { return false; }
    bool needsMetaMarker() const override { return false; }
    void onHiddenCategories(int flag) override;

    std::optional<int> favouritesCount() const { return markCount_; }
    std::optional<bool> displaysGroups() const { return displaysGroups_; }

private:
    void insertTagInto(std::int64_t groupId, std::string_view groupName, std::string_view name,
                       std::string_view alt);

    AM_Sqlite::Connection connection_;
    std::optional<int> markCount_;
    std::optional<std::int64_t> currentCategory_;
    std::optional<std::int64_t> currentSubCategory_;
    std::string currentCategoryName_;
    std::string currentSubCategoryName_;
    std::int64_t groupCounter_ = 0;
    std::int64_t nextTagID_ = 0;
    std::optional<bool> displaysGroups_;
};

// Extra readers run on the new tags database after the definition file (the NKS map, the
// predefined searches); each gets its file and the connection.
struct TagBuildReaders {
    std::function<void(const std::filesystem::path&, const AM_Sqlite::Connection&)> nksMap;
    std::function<void(const std::filesystem::path&, const AM_Sqlite::Connection&)> predefinedSearches;
};

// Decides by file times whether to build and builds. Never raises: a failed build is logged and
// keeps the previous tags database (or leaves a marks-only one older than the definition file,
// so the next open tries again).
void updateTagDatabase(const std::filesystem::path& tagsDatabase, const std::filesystem::path& definitionFile,
                       const std::filesystem::path& nksMapFile, const TagBuildReaders& readers = {});

} // namespace AM_Tags
