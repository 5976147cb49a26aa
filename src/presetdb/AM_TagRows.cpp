// The tags database's row operations: finding a tag group or a tag, and inserting them, all values bound.
#include "presetdb/AM_TagRows.h"

#include "foundation/AM_Log.h"
#include "presetdb/AM_TagModel.h"

#include <sqlite3.h>

namespace AM_Tags {

// Looks up ids in the tagGroups and tags tables and adds rows to them, each call preparing its own
// statement and binding values by position, so a name with quotes needs no escaping. Ids for new
// rows come from the caller. Error paths differ: findTagGroup and insertTag log a
// std::runtime_error and carry on, while findTag and insertTagGroup let it reach the caller.
std::optional<std::int64_t> findTagGroup(const AM_Sqlite::Connection& connection, const Description* model,
                                         std::string_view name, std::optional<std::int64_t> parentID) {
    try {
        // Two statements are needed because in SQL "parentID=?" is not true for a NULL parent,
        // even with NULL bound.
        AM_Sqlite::Statement s(
            connection, parentID ? "SELECT tagGroupID FROM tagGroups WHERE name=? AND parentID=?;"
                                 : "SELECT tagGroupID FROM tagGroups WHERE name=? AND parentID IS NULL;");
        s.bindText(1, name);
        if (parentID) s.bindInt64(2, *parentID);
        if (s.step() == SQLITE_ROW) return s.isNull(0) ? 0 : s.columnInt64(0);
        // Reached only without a matching row. This fallback ignores parentID, so the group it
        // returns may sit under another parent.
        if (model)
            if (const TagGroup* group = findGroupByName(*model, name)) return group->tagGroupID;
    } catch (const std::runtime_error& e) {
        AM_printMessage("sqlite error:%s\n", e.what());
    }
    return std::nullopt;
}

std::optional<std::int64_t> findTag(const AM_Sqlite::Connection& connection, std::string_view name,
                                    std::int64_t tagGroupID) {
    AM_Sqlite::Statement s(connection, "SELECT tagID FROM tags WHERE name=? AND tagGroupID=?;");
    s.bindText(1, name);
    s.bindInt64(2, tagGroupID);
    // A row whose id is NULL gives -1, which keeps it apart from the empty result for no row.
    if (s.step() == SQLITE_ROW) return s.isNull(0) ? -1 : s.columnInt64(0);
    return std::nullopt;
}

void insertTagGroup(const AM_Sqlite::Connection& connection, std::int64_t tagGroupID, std::string_view name,
                    int mode, std::optional<std::int64_t> parentID, std::optional<std::string_view> alt) {
    static const char* const kSql =
        "INSERT INTO tagGroups(tagGroupID, name, mode, parentID, alt) VALUES(?,?,?,?,?);";
    AM_Sqlite::Statement s(connection, kSql);
    s.bindInt64(1, tagGroupID);
    s.bindText(2, name);
    s.bindInt64(3, mode);
    if (parentID)
        s.bindInt64(4, *parentID);
    else
        s.bindNull(4);
    if (alt)
        s.bindText(5, *alt);
    else
        s.bindNull(5);
    s.step(); // a repeated id is refused and left out; the build goes on
}

void insertTag(const AM_Sqlite::Connection& connection, std::int64_t tagID, std::string_view name,
               std::int64_t tagGroupID, std::optional<std::string_view> alt) {
    static const char* const kSql = "INSERT INTO tags(tagID, name, tagGroupID, alt) VALUES(?,?,?,?);";
    // Preparing and binding are inside the try as well, so an error in either costs only this tag.
    try {
        AM_Sqlite::Statement s(connection, kSql);
        s.bindInt64(1, tagID);
        s.bindText(2, name);
        s.bindInt64(3, tagGroupID);
        if (alt)
            s.bindText(4, *alt);
        else
            s.bindNull(4);
        s.step();
    } catch (const std::runtime_error& e) {
        AM_printMessage("sqlite error:%s\n", e.what());
    }
}

} // namespace AM_Tags
