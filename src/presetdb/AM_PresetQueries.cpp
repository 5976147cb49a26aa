// Scan roots and the mapping between file-system and database paths, and the read queries with
// which the browser model fills its folders and preset lists.
#include "foundation/AM_Log.h"
#include "presetdb/AM_PresetDatabaseImpl.h"
#include "presetdb/AM_PresetFormats.h"

#include <algorithm>
#include <sqlite3.h>
#include <string_view>

namespace AM_Presets {

namespace {

constexpr char kDatabaseSeparator = '\\';
constexpr char kFileSystemSeparator = '/';

// The rest of text below root: empty for the root itself, else starting at a separator. A mere
// text prefix ("F Old" under "F") is no match.
std::optional<std::string_view> restBelow(std::string_view text, std::string_view root, char separator) {
    // An empty root is refused because it would be a prefix of any path. If text is shorter than
    // root, substr is cut short and the comparison fails.
    if (root.empty() || text.substr(0, root.size()) != root) return std::nullopt;
    const std::string_view rest = text.substr(root.size());
    // A root that itself ends in a separator leaves a rest without a leading one: "F/Bass" under
    // "F/" gives "Bass". joinBelow puts the missing separator back.
    if (rest.empty() || rest.front() == separator || root.back() == separator) return rest;
    return std::nullopt;
}

// root followed by rest, with rest's separators turned into the target's and one separator between.
std::string joinBelow(std::string root, std::string_view rest, char from, char to) {
    if (rest.empty()) return root;
    // "User" and "Bass" need a separator here; "/Bass" brings its own, which the loop converts. So
    // "User" with "/Bass/Deep" becomes "User\Bass\Deep".
    if (rest.front() != from && (root.empty() || root.back() != to)) root += to;
    for (char c : rest)
        root += c == from ? to : c;
    return root;
}

} // namespace

std::string Database::Impl::toDatabasePath(const std::filesystem::path& fileSystemPath) const {
    const std::string text = fileSystemPath.string();
    // The first matching root wins, so for nested roots the order of scanRoots_ decides. With
    // "Local" standing for "D:/P", the path "D:/P/Bass/A" leaves "/Bass/A" and becomes
    // "Local\Bass\A".
    for (const auto& [databaseRoot, fileSystemRoot] : scanRoots_) {
        const std::string fsRoot = fileSystemRoot.string();
        if (auto rest = restBelow(text, fsRoot, kFileSystemSeparator))
            return joinBelow(databaseRoot.string(), *rest, kFileSystemSeparator, kDatabaseSeparator);
    }
    // Empty means the path lies under no scan root; callers have to check for it.
    return {};
}

// The reverse of toDatabasePath, with the same first-match rule and the same empty result for a
// path outside the roots.
std::filesystem::path Database::Impl::toFileSystemPath(const std::string& databasePath) const {
    for (const auto& [databaseRoot, fileSystemRoot] : scanRoots_) {
        if (auto rest = restBelow(databasePath, databaseRoot.string(), kDatabaseSeparator))
            return joinBelow(fileSystemRoot.string(), *rest, kDatabaseSeparator, kFileSystemSeparator);
    }
    return {};
}

std::filesystem::path Database::Impl::fileSystemRootOf(const std::string& databasePath) const {
    for (const auto& [databaseRoot, fileSystemRoot] : scanRoots_)
        if (restBelow(databasePath, databaseRoot.string(), kDatabaseSeparator)) return fileSystemRoot;
    // Unlike toFileSystemPath, a path under no root comes back unchanged, so the result is not
    // proof that a root was found.
    return databasePath;
}

std::string Database::Impl::databaseRootOf(const std::string& databasePath) const {
    for (const auto& [databaseRoot, fileSystemRoot] : scanRoots_)
        if (restBelow(databasePath, databaseRoot.string(), kDatabaseSeparator)) return databaseRoot.string();
    return databasePath;
}

// Any query read here must select five columns in this order: preset id, name, database folder,
// format number, mark. The columns are read by position, so a changed order would fill the wrong
// fields.
std::vector<PresetListItem> Database::Impl::readPresetListItems(AM_Sqlite::Statement& statement) {
    std::vector<PresetListItem> items;
    for (;;) {
        const int rc = statement.step();
        if (rc == SQLITE_DONE) break;
        // Errors leave as exceptions, so a list that is returned has been read to its end.
        if (rc != SQLITE_ROW) AM_Sqlite::throwOnError(rc);
        PresetListItem item;
        item.presetID = statement.columnInt64(0);
        item.name = statement.columnText(1);
        item.databaseFolder = statement.columnText(2);
        item.extension = extensionOfFormat(static_cast<int>(statement.columnInt64(3)));
        // A missing mark becomes -1, which keeps it apart from a stored 0.
        item.mark = statement.isNull(4) ? -1 : static_cast<std::int32_t>(statement.columnInt64(4));
        // Stays empty when no scan root covers the database folder.
        item.folder = toFileSystemPath(item.databaseFolder);
        items.push_back(std::move(item));
    }
    return items;
}

std::vector<PresetListItem> Database::Impl::queryPresetList(const std::string& sql,
                                                            const ItemCompare& compare) {
    return queryPresetListWithParams(sql, {}, compare);
}

std::vector<PresetListItem> Database::Impl::queryPresetListWithParams(const std::string& sql,
                                                                      const std::vector<std::string>& params,
                                                                      const ItemCompare& compare) {
    AM_Sqlite::Statement statement(connection_, sql.c_str());
    // SQLite numbers its parameters from 1, so params[0] goes to parameter 1.
    for (std::size_t i = 0; i < params.size(); ++i)
        statement.bindText(static_cast<int>(i + 1), params[i]);
    std::vector<PresetListItem> items = readPresetListItems(statement);
    // The stable sort keeps the query's own order among items that compare equal; without a
    // compare function that order stands as it is.
    if (compare) std::stable_sort(items.begin(), items.end(), compare);
    return items;
}

std::int64_t Database::Impl::queryIntWithParams(const std::string& sql,
                                                const std::vector<std::string>& params) {
    AM_Sqlite::Statement statement(connection_, sql.c_str());
    for (std::size_t i = 0; i < params.size(); ++i)
        statement.bindText(static_cast<int>(i + 1), params[i]);
    const int rc = statement.step();
    // Reads the first row and ignores further ones. No row gives 0, which a caller cannot tell
    // from a stored 0.
    if (rc == SQLITE_ROW) return statement.columnInt64(0);
    if (rc != SQLITE_DONE) AM_Sqlite::throwOnError(rc);
    return 0;
}

std::vector<std::string> Database::Impl::queryStrings(const std::string& sql) {
    std::vector<std::string> texts;
    // Errors are logged here instead of thrown. Texts read before the error stay in the list, so a
    // short result is not proof that no more rows exist.
    try {
        AM_Sqlite::Statement statement(connection_, sql.c_str());
        for (;;) {
            const int rc = statement.step();
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) AM_Sqlite::throwOnError(rc);
            texts.push_back(statement.columnText(0));
        }
    } catch (const std::runtime_error& e) {
        AM_printMessage("sqlite error:%s\n", std::string(e.what()));
    }
    return texts;
}

std::string Database::Impl::presetPath(std::int64_t presetID) {
    try {
        AM_Sqlite::Statement statement(connection_, "SELECT path FROM main.presets WHERE presetID=?;");
        statement.bindInt64(1, presetID);
        // An unknown id gives an empty path, as does a logged error.
        if (statement.step() == SQLITE_ROW) return statement.columnText(0);
    } catch (const std::runtime_error& e) {
        AM_printMessage("sqlite error:%s\n", std::string(e.what()));
    }
    return {};
}

std::optional<PresetListItem> Database::Impl::readPresetListEntry(std::int64_t presetID) {
    // Uses a kept statement instead of preparing one per call, so it has to be released after
    // reading before it can serve the next request.
    listEntry_.acquire();
    listEntry_.bind(presetID);
    std::vector<PresetListItem> items;
    try {
        items = readPresetListItems(listEntry_.statement());
    } catch (...) {
        // Released on the error path too, then passed on: unlike presetPath, this method lets the
        // caller see the failure.
        listEntry_.release();
        throw;
    }
    listEntry_.release();
    // No row means that no such preset is listed; the caller gets nullopt rather than an item with
    // default values.
    if (items.empty()) return std::nullopt;
    return std::move(items.front());
}

} // namespace AM_Presets
