// Rows of the tags database: look-ups and inserts of tag groups and tags, all values bound.
#pragma once

#include "presetdb/AM_Sqlite.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace AM_Tags {

class Description;

// A top-level group without parent; else the group under parent. Without a row the model (when
// given) is asked for a group of that alternative name. SQLite errors are logged: none.
std::optional<std::int64_t> findTagGroup(const AM_Sqlite::Connection& connection, const Description* model,
                                         std::string_view name, std::optional<std::int64_t> parentID);
// Errors raise.
std::optional<std::int64_t> findTag(const AM_Sqlite::Connection& connection, std::string_view name,
                                    std::int64_t tagGroupID);
// A refused row (a repeated id) is left out silently; errors raise.
void insertTagGroup(const AM_Sqlite::Connection& connection, std::int64_t tagGroupID, std::string_view name,
                    int mode, std::optional<std::int64_t> parentID, std::optional<std::string_view> alt);
// A refused row is left out; SQLite errors are logged.
void insertTag(const AM_Sqlite::Connection& connection, std::int64_t tagID, std::string_view name,
               std::int64_t tagGroupID, std::optional<std::string_view> alt);

} // namespace AM_Tags
