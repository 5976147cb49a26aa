// Setting a search item from typed text, its tag tokens and its display text.
#include "presetdb/AM_SearchItem.h"

#include "presetdb/AM_SearchQuery.h"
#include "presetdb/AM_SplitByRegex.h"

#include <algorithm>

namespace AM_Presets {

namespace {

void removeAll(std::vector<std::int64_t>& ids, std::int64_t id) {
    std::erase(ids, id);
}

// Both ends belong to the range, as minTagID and maxTagID are themselves tags of their group.
void removeRange(std::vector<std::int64_t>& ids, std::int64_t low, std::int64_t high) {
    std::erase_if(ids, [&](std::int64_t id) { return low <= id && id <= high; });
}

bool contains(const std::vector<std::int64_t>& ids, std::int64_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Changes only A to Z and ignores the locale, so the bytes of UTF-8 characters pass through
// unchanged.
std::string lowercasedAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool namesAnyTag(const std::string& text) {
    return AM_Tags::compareNoCase(text, "any") == 0 || AM_Tags::compareNoCase(text, "all") == 0 ||
           (!text.empty() && text.front() == '*');
}

} // namespace

// The given tags and groups have to be in place before the text is parsed: a tag token goes
// through includeTag, which drops earlier choices that contradict it. With empty text there is
// nothing to parse and the given selections stand as they are.
void SearchItem::setSearch(std::string_view text, const std::vector<std::int64_t>& included,
                           const std::vector<std::int64_t>& wholeGroups, const AM_Tags::Description& model) {
    userInput = std::string(text);
    tagsExcluded.clear();
    searchPath.clear();
    tagsIncluded = included;
    // unique drops a repeat only next to its equal, so a sorted list such as 5,5,7 becomes 5,7;
    // the order is kept.
    tagsIncluded.erase(std::unique(tagsIncluded.begin(), tagsIncluded.end()), tagsIncluded.end());
    allInGroup = wholeGroups;
    allInGroup.erase(std::unique(allInGroup.begin(), allInGroup.end()), allInGroup.end());
    if (userInput.empty())
        searchString.clear();
    else
        parseSearchString(userInput, model);
}

bool SearchItem::parseSearchString(std::string_view text, const AM_Tags::Description& model) {
    SplitSearch split;
    try {
        split = splitSearchString(text);
    } catch (const std::exception&) {
        return false;
    }
    searchString = split.textPart;
    bool result = true;
    for (const std::string& token : split.tagTokens) {
        const std::vector<std::string> pieces = AM_STD::splitByRegex(token, "[=]");
        // One to three pieces are allowed: a=b=c is passed on, a=b=c=d is refused. A refused token
        // makes the result false, but the remaining tokens still take effect.
        if (pieces.empty() || pieces.size() > 3) {
            result = false;
            continue;
        }
        // Called before the result is combined; inside the && an earlier failure would
        // short-circuit and skip this token's selection.
        const bool understood = dispatchSearchToken(lowercasedAscii(pieces.front()), pieces, *this, model);
        result = result && understood;
    }
    return result;
}

bool SearchItem::tagTokenHandler(const std::vector<std::string>& pieces, const AM_Tags::Description& model) {
    if (pieces.empty() || pieces.size() > 2) return false;
    // The last piece holds the tag, so a token without '=' and one with a key before it are
    // handled alike.
    const std::string& tagText = pieces.back();
    const std::vector<std::int64_t> ids = AM_Tags::findTagsByPath(model, tagText);
    if (ids.size() == 1) {
        includeTag(ids.front(), model);
        return true;
    }
    // A bare name found in several groups: the last is the most specific (a sub-category's tag).
    if (ids.size() >= 2 && ids.back() >= 12000) {
        includeTag(ids.back(), model);
        return true;
    }
    const std::vector<std::string> parts = AM_STD::splitByRegex(tagText, "[:]");
    // Group:any, Group:all or Group:* chooses the whole group. Its single tags are then dropped
    // from both lists, since the group entry replaces them.
    if (parts.size() == 2 && namesAnyTag(parts[1])) {
        if (const AM_Tags::TagGroup* group = AM_Tags::findGroup(model, parts[0], AM_Tags::compareNoCase)) {
            allInGroup.push_back(group->tagGroupID);
            removeRange(tagsIncluded, group->minTagID, group->maxTagID);
            removeRange(tagsExcluded, group->minTagID, group->maxTagID);
        }
    }
    // Also reached after a whole group was chosen, so false here doesn't mean that the selection
    // is unchanged.
    return false;
}

void SearchItem::includeTag(std::int64_t tagID, const AM_Tags::Description& model) {
    // A tag that is already excluded stays excluded; including it again neither moves it nor
    // touches its group.
    if (contains(tagsIncluded, tagID) || contains(tagsExcluded, tagID)) return;
    if (const AM_Tags::TagGroup* group = AM_Tags::groupOfTag(model, tagID)) {
        if (group->mode == 1) {
            // Opposites are an even ID and the odd one after it: 10 gives 11, and 11 gives 10.
            // This relies on paired groups being numbered that way.
            const std::int64_t partner = tagID % 2 == 0 ? tagID + 1 : tagID - 1;
            if (contains(tagsIncluded, partner))
                removeAll(tagsIncluded, partner);
            else
                removeAll(tagsExcluded, partner);
        } else if (group->parentID) {
            // The first ID of a group with a parent stands for the sub-category itself. For a
            // group 20 to 25, adding 20 clears 20 to 25 from both lists, while adding 22 clears
            // only 20 and leaves 23 selected.
            if (tagID == group->minTagID) {
                removeRange(tagsIncluded, group->minTagID, group->maxTagID);
                removeRange(tagsExcluded, group->minTagID, group->maxTagID);
            } else {
                removeAll(tagsIncluded, group->minTagID);
                removeAll(tagsExcluded, group->minTagID);
            }
        }
        const auto whole = std::find(allInGroup.begin(), allInGroup.end(), group->tagGroupID);
        if (whole != allInGroup.end()) allInGroup.erase(whole);
    }
    tagsIncluded.push_back(tagID);
}

std::string SearchItem::toDisplayString(const AM_Tags::Description& model, bool withTags) const {
    std::string text;
    bool inQuotes = false;
    bool afterEquals = false;
    for (char c : searchString) {
        if (c == '"') inQuotes = !inQuotes;
        if (!inQuotes) {
            if (c == ' ') afterEquals = false;
            if (c == '=') afterEquals = true;
            // A '*' is hidden in plain words but kept inside quotes and in a value after '=',
            // which lasts until the next space: bass* x=a* "b*" is shown as bass x=a* "b*".
            if (c == '*' && !afterEquals) continue;
        }
        text += c;
    }
    const auto append = [&](const char* lead, const std::string& part) {
        // Each lead starts with a space; lead + 1 skips it when nothing stands before the part.
        text += text.empty() ? lead + 1 : lead;
        text += part;
    };
    if (!searchPath.empty()) append(" @", searchPath);
    if (withTags) {
        for (std::int64_t groupID : allInGroup)
            for (const auto& group : model.groups)
                if (group->tagGroupID == groupID) {
                    append(" #", group->name + ":*");
                    break;
                }
        for (std::int64_t tagID : tagsIncluded)
            append(" #", AM_Tags::tagName(model, tagID, 1));
    }
    return text;
}

} // namespace AM_Presets
