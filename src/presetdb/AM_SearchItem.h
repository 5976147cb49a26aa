// One preset search: the typed text, the tag selections made from it or from the tag filter, an
// optional folder that limits it and, for stored searches, its id, creation time and name.
#pragma once

#include "presetdb/AM_TagModel.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AM_Presets {

struct SearchItem {
    std::int64_t ID = 0;
    std::int64_t created = 0; // seconds since 1970
    std::string name;
    std::string searchString; // the text part: the words before the first tag token
    std::string searchPath;   // database folder that limits the search; empty for none
    std::vector<std::int64_t> tagsIncluded;
    std::vector<std::int64_t> tagsExcluded;
    std::vector<std::int64_t> allInGroup; // tag groups of which any tag matches
    std::string userInput;                // the whole text as typed

    static std::shared_ptr<SearchItem> makeShared() { return std::make_shared<SearchItem>(); }

    bool empty() const {
        return searchString.empty() && searchPath.empty() && tagsIncluded.empty() && tagsExcluded.empty() &&
               allInGroup.empty();
    }

    // Compares what is searched; names, typed text and creation times are left out.
    bool operator==(const SearchItem& other) const {
        return searchString == other.searchString && searchPath == other.searchPath &&
               tagsIncluded == other.tagsIncluded && tagsExcluded == other.tagsExcluded &&
               allInGroup == other.allInGroup;
    }

    // Replaces the whole search: the typed text, then the given tags and groups, then what the text's
    // tag tokens add. The path and excluded tags are cleared.
    void setSearch(std::string_view text, const std::vector<std::int64_t>& included,
                   const std::vector<std::int64_t>& wholeGroups, const AM_Tags::Description& model);
    // Fills the text part and adds the tag tokens' selections; false when a token was not understood.
    bool parseSearchString(std::string_view text, const AM_Tags::Description& model);
    // One tag token, split at '='; false for a token that selects no single tag.
    bool tagTokenHandler(const std::vector<std::string>& pieces, const AM_Tags::Description& model);
    // Adds a tag, dropping what contradicts it: its opposite in a paired group, the sub-category's
    // own tag or its members, and the whole-group choice of its group.
    void includeTag(std::int64_t tagID, const AM_Tags::Description& model);
    std::string toDisplayString(const AM_Tags::Description& model, bool withTags) const;

    // The tag part of the search statements; empty without included tags, whole groups or filter.
    // Sets hasCondition once it writes a condition, and writes " AND" first when it is set already.
    std::string tagCondition(const AM_Tags::Description& model, std::optional<std::int64_t> folderTag,
                             bool& hasCondition) const;
    std::string countQuery(const AM_Tags::Description& model, std::optional<std::int64_t> folderTag,
                           const std::optional<std::string>& path, bool showJunk) const;
    std::string listQuery(const AM_Tags::Description& model, std::optional<std::int64_t> folderTag,
                          const std::optional<std::string>& path, bool showJunk) const;
};

} // namespace AM_Presets
