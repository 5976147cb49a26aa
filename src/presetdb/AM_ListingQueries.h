// The SQL text of the browser folders' count and list statements. Every list statement yields
// p.presetID, p.name, p.path, p.format and m.tagID (the mark, or NULL), so one reader serves all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace AM_Presets {

// Tag ids below this are marks (0 Junk, then the favourite marks).
inline constexpr std::int64_t kMarkCutOff = 10000;

// The folder and everything below it; the root or an empty path matches every database path.
std::string pathFilterClause(std::string_view path, std::string_view column);

// A search path that limits a search to a folder and everything below it: the folder's path, one
// separator and "*" ("\User\Bass\*"). The search statements match it as pathFilterClause does
// (never a sibling such as "\User\Bass2", brackets and wildcards in names taken literally);
// any other search path is literal text found anywhere in a preset's folder path.
std::string folderSearchPath(std::string_view folder);
bool isFolderSearchPath(std::string_view searchPath);

// The condition is inserted unchanged: callers build it from fixed text or bound parameters.
std::string folderListQuery(std::string_view condition, bool showJunk,
                            const std::optional<std::string>& path);
std::string folderCountQuery(std::string_view condition, bool showJunk,
                             const std::optional<std::string>& path);

std::string tagFolderListQuery(std::int64_t tagID, bool showJunk, const std::optional<std::string>& path);
std::string tagFolderCountQuery(std::int64_t tagID, bool showJunk, const std::optional<std::string>& path);

// Presets whose name occurs more than once anywhere in the database, sorted by name without case.
std::string doubleNamesListQuery(const std::optional<std::string>& path);

} // namespace AM_Presets
