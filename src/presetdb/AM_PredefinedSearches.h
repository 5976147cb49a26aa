// The product's ready-made searches: read from a JSON file into the tags database when it is
// built, and copied once per id into a preset database's saved searches.
#pragma once

#include "presetdb/AM_Sqlite.h"

#include <filesystem>

namespace AM_Tags {

// Rebuilds tagsDB's predefinedSearches table from the file. Without the file there is no table.
// Bad JSON or a member of the wrong type raises; the rows inserted before stay.
void createPredefinedSearches(const AM_Sqlite::Connection& connection, const std::filesystem::path& file);

// The same, for the tags build: a bad file is logged and the build goes on with the rows read.
void readPredefinedSearches(const std::filesystem::path& file, const AM_Sqlite::Connection& connection);

} // namespace AM_Tags
