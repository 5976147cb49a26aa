// Building the tags database from the tag definition file (and the NKS mapping file) into a temporary
// file renamed over the old one, and the creation delegate that inserts the groups and tags read.
#include "presetdb/AM_TagDatabaseBuild.h"

#include "foundation/AM_FileView.h"
#include "foundation/AM_Log.h"
#include "presetdb/AM_TagRows.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <system_error>

namespace AM_Tags {

namespace {

// Every table is dropped before any is created, so the script also runs on a database that already
// holds them. The constraints matter to the readers of the rows: parentID and both alt columns may
// be NULL, which load() takes as a top-level group and as no alternatives, while names and ids
// must have a value.
const char* const kCreateTablesSql =
    "DROP TABLE IF EXISTS tagGlobals;DROP TABLE IF EXISTS tags;DROP TABLE IF EXISTS tagGroups;DROP TABLE IF "
    "EXISTS "
    "NKSTypes;DROP TABLE IF EXISTS NKSFeatureApplicationModes;DROP TABLE IF EXISTS NKSCharacterModes;DROP "
    "TABLE IF "
    "EXISTS NKSCategoryModes;DROP TABLE IF EXISTS NKSPreDefinedModes;DROP TABLE IF EXISTS NKSPreDefinedTypes;"
    "CREATE TABLE NKSPreDefinedModes(mode TEXT NOT NULL);"
    "CREATE TABLE NKSPreDefinedTypes(type TEXT NOT NULL,subtype TEXT NOT NULL);"
    "CREATE TABLE NKSFeatureApplicationModes(feature TEXT NOT NULL,mode TEXT NOT NULL);"
    "CREATE TABLE NKSCharacterModes(character TEXT NOT NULL,mode TEXT NOT NULL);"
    "CREATE TABLE NKSCategoryModes(category TEXT NOT NULL,subcategory TEXT NOT NULL,mode TEXT NOT NULL);"
    "CREATE TABLE NKSTypes(maptype INTEGER NOT NULL,category TEXT NOT NULL,subcategory TEXT NOT NULL,type "
    "TEXT NOT "
    "NULL,subtype TEXT NOT NULL);"
    "CREATE TABLE tagGroups(tagGroupID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,mode INTEGER NOT "
    "NULL,parentID INTEGER,alt TEXT);"
    "CREATE TABLE tags(tagID INTEGER PRIMARY KEY NOT NULL,name TEXT NOT NULL,tagGroupID INTEGER NOT NULL,alt "
    "TEXT);"
    "CREATE TABLE tagGlobals(version INT NOT NULL,product TEXT NOT NULL,creation INT NOT NULL,displaysGroups "
    "INT "
    "NOT NULL,NKSKind INT NOT NULL,NKSVersion INT NOT NULL);";

// Turns an empty alternative into "no value", so the insert calls can tell a missing alt from a
// text. load() splits alt just where the column is not NULL.
std::optional<std::string_view> optionalText(std::string_view text) {
    if (text.empty()) return std::nullopt;
    return text;
}

// The error code overload keeps this from raising: a path that cannot be examined counts as
// absent.
bool fileExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// A missing file is no error here, and a failed removal is ignored, so this can run before a build
// and after a failed one alike.
void removeQuietly(const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// Builds the new tags database into `target`; raises on a definition error.
void buildInto(const std::filesystem::path& target, const std::filesystem::path& definitionFile,
               const std::filesystem::path& nksMapFile, bool readDefinition, const TagBuildReaders& readers) {
    // A file left by an interrupted build would otherwise be opened and filled further; removing
    // it first lets the open start from a new one.
    removeQuietly(target);
    // The connection is a local, so the handle is closed when the function returns or an exception
    // leaves it. The caller relies on this order: it renames or removes the file after that. The
    // transaction is declared later and is therefore ended before its connection goes.
    const AM_Sqlite::Connection connection = AM_Sqlite::open(target.string());
    createTagDatabase(connection, definitionFile.stem().string());
    std::error_code ec;
    // Without a definition to read, the database gets its tables and the two marks "Junk" and
    // "Favourite 1", and the extra readers are not run.
    if (!readDefinition || definitionFile.empty() || !std::filesystem::is_regular_file(definitionFile, ec)) {
        createFavouritesGroup(connection, 2);
        return;
    }
    // One transaction: the rows of a whole file reach the disk in one write.
    AM_Sqlite::endTransaction transaction(connection);
    const AM_FileView::View view = AM_FileView::open(definitionFile);
    const std::string_view text(reinterpret_cast<const char*>(AM_FileView::getData(view)),
                                static_cast<std::size_t>(AM_FileView::getSize(view)));
    // Each tag is first looked up by name in its group; without an index that is a scan of every
    // tag so far. The index serves the build only and is gone from the finished file.
    AM_Sqlite::exec(connection, "CREATE INDEX buildTagNames ON tags(name, tagGroupID);");
    DatabaseCreationDelegate delegate(connection);
    // The parser calls the delegate for what it finds, and the delegate inserts rows at once. A
    // DefinitionError passes through here, the guard rolls the rows back and updateTagDatabase()
    // discards the file.
    AM_Parser::parseMeta(text, delegate);
    // The map reader runs after the definition, when the groups and tags are already in the
    // tables, and inside the same transaction.
    if (readers.nksMap && fileExists(nksMapFile)) readers.nksMap(nksMapFile, connection);
    if (readers.predefinedSearches) {
        // The searches file lies beside the map and takes its stem: "maps/Types.json" leads to
        // "maps/Types_PredefinedSearches.json". Its existence is not tested here, so the reader
        // has to cope with a path that leads to no file.
        std::filesystem::path searches = nksMapFile.parent_path() / nksMapFile.stem();
        searches += "_PredefinedSearches.json";
        readers.predefinedSearches(searches, connection);
    }
    AM_Sqlite::exec(connection, "DROP INDEX buildTagNames;");
    transaction.commit();
}

} // namespace

// The length alone decides; the characters cut off are not compared with anything. "Synth_Presets"
// has 13 characters and gives "Synth", a stem of exactly 8 gives an empty product, and "Synth"
// stays as it is.
std::string productOfDefinitionStem(std::string_view stem) {
    if (stem.size() < 8) return std::string(stem);
    return std::string(stem.substr(0, stem.size() - 8));
}

void createTagDatabase(const AM_Sqlite::Connection& connection, std::string_view definitionStem) {
    try {
        AM_Sqlite::exec(connection, kCreateTablesSql);
        // The row starts with displaysGroups 1, which agrees with the delegate's value_or(true)
        // while no flag has been read. NKSKind 1 makes load() label the group "Features" as
        // "Application".
        AM_Sqlite::Statement insert(connection,
                                    "INSERT INTO tagGlobals(version, product, creation, displaysGroups, "
                                    "NKSKind, NKSVersion) VALUES(1, ?, ?,1,1,0);");
        // The product is a temporary string that is gone after this statement; that works because
        // bindText has SQLite copy the text.
        insert.bindText(1, productOfDefinitionStem(definitionStem));
        insert.bindInt64(2, static_cast<std::int64_t>(std::time(nullptr)));
        insert.run();
    } catch (const std::runtime_error& e) {
        std::fprintf(stderr, "sqlite error createing tag database:%s\n", e.what());
    }
}

void createFavouritesGroup(const AM_Sqlite::Connection& connection, int count) {
    // A count of 0 becomes 2 and one of 150 becomes 98, so "Junk" and "Favourite 1" are there
    // whatever the caller passes.
    const int n = std::clamp(count, 2, 98);
    std::optional<std::int64_t> group = findTagGroup(connection, nullptr, "Favourites", std::nullopt);
    if (!group) {
        insertTagGroup(connection, 0, "Favourites", 2, std::nullopt, std::nullopt);
        group = 0;
    }
    // The number serves as id, as part of the name and as alternative: 3 gives id 3, "Favourite 3"
    // and alt "3", while 0 gives "Junk" without an alternative. Marks already in the group are
    // skipped, so a repeated call adds just the ones still missing.
    for (int i = 0; i < n; ++i) {
        const std::string name = i == 0 ? std::string("Junk") : "Favourite " + std::to_string(i);
        const std::string alt = std::to_string(i);
        if (findTag(connection, name, *group)) continue;
        insertTag(connection, i, name, *group, i == 0 ? std::nullopt : std::optional<std::string_view>(alt));
    }
}

void DatabaseCreationDelegate::onFavourite(int count) {
    createFavouritesGroup(connection_, count);
    nextTagID_ += count;
    markCount_ = count;
}

// Opens a top-level category. A name already used at that level stops the read, since later
// look-ups go by name and could not tell the two apart.
void DatabaseCreationDelegate::onKey(std::string_view key) {
    if (findTagGroup(connection_, nullptr, key, std::nullopt))
        throw DefinitionError("tag list has tag-category with same name: " + std::string(key));
    insertTagGroup(connection_, groupCounter_, key, key == "Character" ? 1 : 0, std::nullopt, std::nullopt);
    currentCategory_ = groupCounter_;
    currentCategoryName_ = std::string(key);
    // Each group owns a block of 10000 ids that follows from its own id: group 3 hands out 30000
    // to 39999. The id must be taken before the counter moves on.
    nextTagID_ = groupCounter_ * kTagsPerGroup;
    ++groupCounter_;
    // Without this, values of the new category would still go to the last sub-category of the
    // previous one, because onValue() prefers an open sub-category.
    currentSubCategory_.reset();
}

void DatabaseCreationDelegate::onSubCategory(std::string_view key, std::string_view name,
                                             std::string_view alt) {
    const std::optional<std::int64_t> category = findTagGroup(connection_, nullptr, key, std::nullopt);
    if (!category)
        throw DefinitionError("tag list has not tag-category with name " + std::string(key) +
                              " requested by " + std::string(name));
    // A sub-category must follow its own category directly: naming an earlier one, though it
    // exists, stops the read. The name itself needs to be unique just within its category.
    if (category != currentCategory_) throw DefinitionError("tag list category set to different category");
    if (findTagGroup(connection_, nullptr, name, currentCategory_))
        throw DefinitionError("tag list has sub-category with same name " + std::string(name) +
                              " of category" + std::string(key));
    insertTagGroup(connection_, groupCounter_, name, 0, currentCategory_, optionalText(alt));
    currentSubCategory_ = groupCounter_;
    currentSubCategoryName_ = std::string(name);
    nextTagID_ = groupCounter_ * kTagsPerGroup;
    ++groupCounter_;
    // The sub-category is also entered as a tag of itself, with the first id of its block, so a
    // preset can carry the bare sub-category. The flag has to be read before the sub-categories it
    // is meant for; those already inserted are not changed.
    if (displaysGroups_.value_or(true)) insertTagInto(*currentSubCategory_, name, name, alt);
}

void DatabaseCreationDelegate::onValue(std::string_view, std::string_view, std::string_view value,
                                       std::string_view alt, int) {
    // Once a sub-category is open, values go there until the next key; a category's own values
    // must therefore come before its first sub-category.
    const std::optional<std::int64_t> target = currentSubCategory_ ? currentSubCategory_ : currentCategory_;
    if (!target) return; // a value before any key has no group to go to
    // A value equal to the sub-category's name also ends here when onSubCategory() has entered
    // that name as a tag.
    if (findTag(connection_, value, *target))
        throw DefinitionError("tag already registered: " + std::string(value));
    insertTagInto(*target, currentSubCategory_ ? currentSubCategoryName_ : currentCategoryName_, value, alt);
}

void DatabaseCreationDelegate::insertTagInto(std::int64_t groupId, std::string_view groupName,
                                             std::string_view name, std::string_view alt) {
    // Past its 10000 ids a group would hand out the next group's ids.
    if (nextTagID_ >= (groupId + 1) * kTagsPerGroup)
        throw DefinitionError("tag list group " + std::string(groupName) + " has more than 10000 tags");
    insertTag(connection_, nextTagID_, name, groupId, optionalText(alt));
    ++nextTagID_;
}

// Any non-zero flag stores 1. The flag is kept in the member as well, because onSubCategory()
// reads it there and not from the table.
void DatabaseCreationDelegate::onHiddenCategories(int flag) {
    AM_Sqlite::exec(connection_, flag ? "UPDATE tagGlobals SET displaysGroups=1;"
                                      : "UPDATE tagGlobals SET displaysGroups=0;");
    displaysGroups_ = flag != 0;
}

void updateTagDatabase(const std::filesystem::path& tagsDatabase, const std::filesystem::path& definitionFile,
                       const std::filesystem::path& nksMapFile, const TagBuildReaders& readers) {
    const bool haveMap = fileExists(nksMapFile);
    const bool haveTags = fileExists(tagsDatabase);
    const bool haveDefinition = fileExists(definitionFile);
    // With no map file, an existing tags database is kept whatever its age. With neither of them,
    // the code goes on and builds a marks-only file, as haveMap is also what allows the definition
    // to be read.
    if (!haveMap && haveTags) return;
    if (haveMap && haveTags) {
        if (!haveDefinition) return;
        std::error_code ec1, ec2;
        const auto tagsTime = std::filesystem::last_write_time(tagsDatabase, ec1);
        const auto definitionTime = std::filesystem::last_write_time(definitionFile, ec2);
        // Equal times count as current; only a definition newer than the database leads to a
        // build. If either time cannot be read, the database is built again.
        if (!ec1 && !ec2 && !(tagsTime < definitionTime)) return;
    }

    std::filesystem::path temporary = tagsDatabase;
    // The suffix is appended to the whole name, "a.tagsdb" becoming "a.tagsdb.building", so both
    // files lie in the same directory and the rename need not move data between volumes.
    temporary += ".building";
    try {
        buildInto(temporary, definitionFile, nksMapFile, haveMap, readers);
        std::filesystem::rename(temporary, tagsDatabase);
        return;
    } catch (const std::exception& e) {
        AM_printMessage("ERROR: tag database %s not built: %s\n", tagsDatabase.string(),
                        std::string(e.what()));
    }
    removeQuietly(temporary);
    if (haveTags) return; // the previous vocabulary stays in use
    try {
        // Marks only, dated before the definition file, so the next open tries the build again.
        buildInto(temporary, definitionFile, nksMapFile, false, readers);
        std::filesystem::rename(temporary, tagsDatabase);
        std::error_code ec;
        const auto definitionTime = std::filesystem::last_write_time(definitionFile, ec);
        // One second earlier is enough for the "older than the definition" test above to hold at
        // the next call. When the definition has no readable time, the file keeps its own.
        if (!ec) std::filesystem::last_write_time(tagsDatabase, definitionTime - std::chrono::seconds(1), ec);
    } catch (const std::exception& e) {
        AM_printMessage("ERROR: tag database %s not built: %s\n", tagsDatabase.string(),
                        std::string(e.what()));
        removeQuietly(temporary);
    }
}

} // namespace AM_Tags
