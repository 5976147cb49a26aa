// Folder, tag-folder, duplicate-name and search statements.
#include "presetdb/AM_ListingQueries.h"

#include "presetdb/AM_SearchItem.h"
#include "presetdb/AM_SearchQuery.h"
#include "presetdb/AM_SearchTokens.h"
#include "presetdb/AM_Sqlite.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace AM_Presets {

namespace {

// Stops after FROM so that each caller can add its own tables and join; whatever follows must name
// the presets table p and the tagMap join m. A preset with two marks comes back as two rows, one
// for each matching tagMap row.
const char* const kListColumns = "SELECT p.presetID, p.name, p.path, p.format, m.tagID FROM ";
// Asks a subquery instead of the joined m row, so a preset that carries tag 0 and another mark as
// well drops out with all its rows. The m inside the subquery is its own alias and hides the outer
// one.
const char* const kNotJunk = "p.presetID NOT IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID=0)";

// The parts one after the other, appended to one string: chains of temporaries make GCC's bounds
// check report overflows that cannot happen.
std::string joined(std::initializer_list<std::string_view> parts) {
    // Added up first so that the reserve below covers every append.
    std::size_t size = 0;
    for (std::string_view part : parts)
        size += part.size();
    std::string text;
    text.reserve(size);
    for (std::string_view part : parts)
        text.append(part.data(), part.size());
    return text;
}

// Gives the inside of an SQL IN list: {3, 7, 12} becomes "3,7,12". The values are integers and
// need no quoting. An empty vector gives empty text, so callers test for that before they build a
// condition.
std::string joinedIds(const std::vector<std::int64_t>& ids) {
    std::string text;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i > 0) text += ',';
        text += std::to_string(ids[i]);
    }
    return text;
}

// The start text must end inside the ON clause of the tagMap join, because the mark limit is
// appended to it directly. With condition "p.path=?", no path and showJunk false, the result is
// the start, " AND m.tagID < 10000 WHERE p.path=? AND ", kNotJunk and a semicolon. The condition
// gets no parentheses here, so one with a top-level OR has to bring its own.
std::string folderQuery(std::string start, std::string_view condition, bool showJunk,
                        const std::optional<std::string>& path) {
    std::string sql = std::move(start);
    // Belongs to ON and not to WHERE: there a preset without a mark has a NULL m.tagID and would
    // be filtered out, while here it keeps its row.
    sql += " AND m.tagID < " + std::to_string(kMarkCutOff);
    // WHERE is written only when at least one of the three filters follows, since a bare WHERE is
    // a syntax error; "something" then tells whether the next filter needs an AND.
    if (!showJunk || !condition.empty() || path) {
        sql += " WHERE ";
        bool something = false;
        if (!condition.empty()) {
            sql += condition;
            something = true;
        }
        if (path) {
            if (something) sql += " AND ";
            sql += pathFilterClause(*path, "p.path");
            something = true;
        }
        if (!showJunk) {
            if (something) sql += " AND ";
            sql += kNotJunk;
        }
    }
    return sql + ";";
}

// The start text must end in WHERE. The tag condition is always written, so the path filter before
// it can end in AND without a check.
std::string tagFolderQuery(std::string start, std::int64_t tagID, bool showJunk,
                           const std::optional<std::string>& path) {
    std::string sql = std::move(start);
    if (path) sql += pathFilterClause(*path, "p.path") + " AND ";
    // The tag is looked up in a subquery because the joined m row of the list statement carries
    // marks only, and a folder's tag can lie above that limit. The parenthesis stays open here and
    // is closed by both branches below.
    sql += "p.presetID IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID=" + std::to_string(tagID);
    sql +=
        showJunk ? ");" : ") AND p.presetID NOT IN (SELECT m.presetID FROM main.tagMap m WHERE m.tagID=0);";
    return sql;
}

const AM_Tags::TagGroup* groupNamed(const AM_Tags::Description& model, std::string_view name) {
    return AM_Tags::findGroup(model, name, AM_Tags::compareBytes);
}

// A NUL byte would cut the statement text short inside its literal.
std::string withoutNul(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != '\0') out += c;
    return out;
}

// Count and list statements share every condition, so both select the same presets. "has" records
// whether a condition already stands after WHERE, and each part adds its AND by it and then sets
// it. The count needs no mark column, so it leaves out the join and counts each preset once.
std::string searchQuery(const SearchItem& item, const AM_Tags::Description& model,
                        std::optional<std::int64_t> folderTag, const std::optional<std::string>& path,
                        bool showJunk, bool count) {
    bool has = false;
    const auto andIfNeeded = [&] { return has ? std::string(" AND") : std::string(); };
    std::string sql =
        count ? std::string("SELECT COUNT(p.presetID) FROM main.presets p WHERE")
              : joined({kListColumns,
                        "main.presets p LEFT JOIN main.tagMap m ON m.presetID = p.presetID AND m.tagID < ",
                        std::to_string(kMarkCutOff), " WHERE"});
    if (path) {
        sql += " " + pathFilterClause(*path, "path");
        has = true;
    }
    // Reads "has" for its first AND and sets it when it adds a condition, so it has to run in
    // sequence with the other parts.
    sql += item.tagCondition(model, folderTag, has);
    // Junk and the excluded tags share one NOT IN. Excluding 10005 and 10010 with showJunk false
    // gives "IN (0,10005,10010)"; with showJunk true the 0 is left out. When no tag is excluded,
    // this block is reached only with showJunk false, so tag 0 alone is tested.
    if (!item.tagsExcluded.empty() || !showJunk) {
        sql += andIfNeeded();
        sql += count ? " p.presetID NOT IN (SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE "
                     : " p.presetID NOT IN (SELECT tm.presetID FROM main.tagMap tm WHERE ";
        if (item.tagsExcluded.empty())
            sql += "tm.tagID=0";
        else
            sql += "tm.tagID IN (" + std::string(showJunk ? "" : "0,") + joinedIds(item.tagsExcluded) + ")";
        sql += count ? ")" : " GROUP BY tm.presetID)";
        has = true;
    }
    if (!item.searchString.empty()) {
        const std::vector<std::string> tokens = splitSearchTokens(item.searchString);
        // A search string that yields no tokens adds no condition, as an empty one would.
        if (!tokens.empty()) {
            sql += andIfNeeded();
            sql += " p.presetID IN (SELECT presetID FROM main.presets WHERE " + buildSearchCondition(tokens) +
                   " )";
            has = true;
        }
    }
    if (!item.searchPath.empty()) {
        sql += andIfNeeded();
        const std::string searchPath = withoutNul(item.searchPath);
        // Cutting two characters turns "\User\Bass\*" into "\User\Bass"; the check guarantees that
        // there are two to cut. A bare "\*" becomes an empty path, which matches everything.
        if (isFolderSearchPath(searchPath))
            sql += " " +
                   pathFilterClause(std::string_view(searchPath).substr(0, searchPath.size() - 2), "p.path");
        else // the search path anywhere in the preset's folder path, as literal text
            sql += " p.path GLOB '*" + AM_Sqlite::escapeGlob(searchPath) + "*'";
        has = true;
    }
    // Nothing chosen at all: every preset.
    if (!has) sql += " 1";
    // Only the list is sorted; the order means nothing for a single count.
    return sql + (count ? ";" : " ORDER BY p.name COLLATE NOCASE;");
}

} // namespace

// Two tests are needed because a preset directly in the folder has the folder's path itself,
// without a trailing separator. "\User\Bass" matches "\User\Bass" and "\User\Bass\Deep" but not
// "\User\Bass2". The parentheses keep the OR together when callers join the clause with AND.
std::string pathFilterClause(std::string_view path, std::string_view column) {
    std::string sql(column);
    // Every path that ends in a separator is taken as the root here, so a folder has to be passed
    // without one.
    if (path.empty() || path.back() == '\\') return sql + " GLOB '\\*'";
    return "(" + sql + " GLOB '" + AM_Sqlite::escapeGlob(path) + "\\*' OR " + sql + " = '" +
           AM_Sqlite::escapeQuotes(path) + "')";
}

// Trailing separators go first so that exactly one stands before the star: "\User\Bass\" and
// "\User\Bass" both give "\User\Bass\*". The root and an empty folder both give "\*".
std::string folderSearchPath(std::string_view folder) {
    while (!folder.empty() && folder.back() == '\\')
        folder.remove_suffix(1);
    return std::string(folder) + "\\*";
}

bool isFolderSearchPath(std::string_view searchPath) {
    // The size is tested first because the subtraction would wrap around for a shorter text and
    // make substr throw.
    return searchPath.size() >= 2 && searchPath.substr(searchPath.size() - 2) == "\\*";
}

std::string folderListQuery(std::string_view condition, bool showJunk,
                            const std::optional<std::string>& path) {
    return folderQuery(
        joined({kListColumns, "main.presets p LEFT JOIN main.tagMap m ON m.presetID = p.presetID "}),
        condition, showJunk, path);
}

// COUNT(*) runs over the same join as the list, so it gives the number of rows the list yields,
// not the number of distinct presets.
std::string folderCountQuery(std::string_view condition, bool showJunk,
                             const std::optional<std::string>& path) {
    return folderQuery(
        "SELECT COUNT(*) FROM main.presets p LEFT JOIN main.tagMap m ON m.presetID = p.presetID ", condition,
        showJunk, path);
}

std::string tagFolderListQuery(std::int64_t tagID, bool showJunk, const std::optional<std::string>& path) {
    return tagFolderQuery(
        joined({kListColumns,
                "main.presets p LEFT JOIN main.tagMap m ON m.presetID = p.presetID AND m.tagID < ",
                std::to_string(kMarkCutOff), " WHERE "}),
        tagID, showJunk, path);
}

std::string tagFolderCountQuery(std::int64_t tagID, bool showJunk, const std::optional<std::string>& path) {
    return tagFolderQuery("SELECT COUNT(p.presetID) FROM main.presets p WHERE ", tagID, showJunk, path);
}

std::string doubleNamesListQuery(const std::optional<std::string>& path) {
    std::string sql =
        joined({kListColumns, "presets p LEFT JOIN tagMap m ON m.presetID = p.presetID AND m.tagID < ",
                std::to_string(kMarkCutOff), " WHERE "});
    if (path) sql += pathFilterClause(*path, "p.path") + " AND ";
    // The names are grouped over the whole table while the path limits only the outer rows, so a
    // preset is listed even when its namesake lies outside the path.
    return sql + "p.name IN (SELECT name FROM presets GROUP BY name HAVING COUNT(name) > 1) ORDER BY p.name "
                 "COLLATE NOCASE";
}

// Sorts the included tags by id range into three sets. A preset needs any one of the marks, any
// one of the categories and every one of the required tags. This relies on the model numbering
// Favourites first, then the category groups, then Features and whatever follows.
std::string SearchItem::tagCondition(const AM_Tags::Description& model, std::optional<std::int64_t> folderTag,
                                     bool& hasCondition) const {
    if (tagsIncluded.empty() && allInGroup.empty() && !folderTag) return {};
    const AM_Tags::TagGroup* favourites = groupNamed(model, "Favourites");
    const AM_Tags::TagGroup* features = groupNamed(model, "Features");
    // Without a Favourites group no id from 0 up counts as a mark; without a Features group the
    // start is 0, so the remaining ids all become required.
    const std::int64_t markEnd = favourites ? favourites->maxTagID + 1 : 0;
    const std::int64_t featureStart = features ? features->minTagID : 0;
    std::vector<std::int64_t> marks;
    std::vector<std::int64_t> categories;
    std::vector<std::int64_t> required;
    for (std::int64_t id : tagsIncluded) {
        if (id < markEnd)
            marks.push_back(id);
        else if (id < featureStart)
            categories.push_back(id);
        else
            required.push_back(id);
    }
    // A whole group counts as categories, so any tag in its id range is enough. An id that matches
    // no group adds nothing.
    for (std::int64_t groupID : allInGroup)
        for (const auto& group : model.groups)
            if (group->tagGroupID == groupID) {
                for (std::int64_t id = group->minTagID; id <= group->maxTagID; ++id)
                    categories.push_back(id);
                break;
            }
    // Added only once because the HAVING below compares with the size of this list; a repeated id
    // would raise the expected count but not the number of matching rows.
    if (folderTag && std::find(required.begin(), required.end(), *folderTag) == required.end())
        required.push_back(*folderTag);

    std::string sql;
    for (const auto* anyOf : {&marks, &categories}) {
        if (anyOf->empty()) continue;
        if (hasCondition) sql += " AND";
        sql += " p.presetID IN (SELECT DISTINCT(tm.presetID) FROM main.tagMap tm WHERE tm.tagID IN (" +
               joinedIds(*anyOf) + "))";
        hasCondition = true;
    }
    if (!required.empty()) {
        if (hasCondition) sql += " AND";
        // With two required tags a preset must have two matching tagMap rows, so one that carries
        // only the first tag has a count of 1 and is left out. This holds as long as tagMap stores
        // a preset and tag pair only once.
        sql += " p.presetID IN (SELECT tm.presetID FROM main.tagMap tm WHERE tm.tagID IN (" +
               joinedIds(required) +
               ") GROUP BY tm.presetID HAVING COUNT(tm.presetID)=" + std::to_string(required.size()) + ")";
        hasCondition = true;
    }
    return sql;
}

std::string SearchItem::countQuery(const AM_Tags::Description& model, std::optional<std::int64_t> folderTag,
                                   const std::optional<std::string>& path, bool showJunk) const {
    return searchQuery(*this, model, folderTag, path, showJunk, true);
}

std::string SearchItem::listQuery(const AM_Tags::Description& model, std::optional<std::int64_t> folderTag,
                                  const std::optional<std::string>& path, bool showJunk) const {
    return searchQuery(*this, model, folderTag, path, showJunk, false);
}

} // namespace AM_Presets
