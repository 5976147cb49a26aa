// The in-memory tag vocabulary: tag groups and tags with their alternative names, the look-ups by name,
// alternative and id in exact or case-folded comparison, and the load from the tags database.
#include "presetdb/AM_TagModel.h"

#include "foundation/AM_Log.h"
#include "presetdb/AM_SplitByRegex.h"
#include "presetfile/NKS_DefaultMapping.h"

#include <algorithm>
#include <sqlite3.h>

namespace AM_Tags {

namespace {

// Folds the 26 ASCII letters only, 'A' (65) becoming 'a' (97). Bytes of multi-byte UTF-8
// characters stay as they are, so "É" and "é" remain different.
unsigned char foldAsciiCase(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// A name match wins over an alternative, even if the alternative belongs to an earlier tag of the
// group.
const Tag* tagByNameOrAlternative(const TagGroup& group, std::string_view text, Compare compare) {
    if (const Tag* tag = group.findTag(text, compare)) return tag;
    return group.findTagByAlternative(text, compare);
}

std::string trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(" \t");
    // A text of blanks alone gives an empty string. The test is needed because substr() raises
    // when it is given npos as start.
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

} // namespace

int compareBytes(std::string_view a, std::string_view b) {
    return a.compare(b);
}

// Orders by the first differing folded byte, then by length: "Bass" equals "bASS" and comes before
// "bassline", which gives -1.
int compareNoCase(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        // The casts make bytes above 127 positive; with a signed char they would sort before the
        // ASCII letters.
        const int d =
            foldAsciiCase(static_cast<unsigned char>(a[i])) - foldAsciiCase(static_cast<unsigned char>(b[i]));
        if (d != 0) return d;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// The first match in load order is the answer. The pointer leads into the group's vector and is
// valid only as long as no tag is added or removed.
const Tag* TagGroup::findTag(std::string_view text, Compare compare) const {
    for (const Tag& tag : tags)
        if (compare(tag.name, text) == 0) return &tag;
    return nullptr;
}

// The outer loop runs over tags, so when two tags share an alternative the earlier tag is found.
const Tag* TagGroup::findTagByAlternative(std::string_view text, Compare compare) const {
    for (const Tag& tag : tags)
        for (const std::string& alt : tag.alternatives)
            if (compare(alt, text) == 0) return &tag;
    return nullptr;
}

const Tag* TagGroup::tagWithId(std::int64_t tagID) const {
    for (const Tag& tag : tags)
        if (tag.tagID == tagID) return &tag;
    return nullptr;
}

// The slash separates alternatives within one column: "Pad/Pads" gives "Pad" and "Pads". An
// alternative therefore cannot contain a slash itself.
std::vector<std::string> splitAlternatives(std::string_view alt) {
    return AM_STD::splitByRegex(alt, "[/]");
}

namespace {

std::string textOrEmpty(const AM_Sqlite::Statement& s, int column) {
    return s.isNull(column) ? std::string() : s.columnText(column);
}

// Each table's rows go to the mapping as they are read, so a failure keeps what came before it.
void fillNksMapping(NKS_Mapping& mapping, const Description& model, const AM_Sqlite::Connection& connection) {
    {
        AM_Sqlite::Statement s(connection, "SELECT type,subtype FROM tagsDB.NKSPreDefinedTypes;");
        while (s.step() == SQLITE_ROW)
            mapping.addDefaultType(textOrEmpty(s, 0), textOrEmpty(s, 1));
    }
    {
        AM_Sqlite::Statement s(connection, "SELECT mode FROM tagsDB.NKSPreDefinedModes;");
        while (s.step() == SQLITE_ROW)
            mapping.addDefaultMode(textOrEmpty(s, 0));
    }
    {
        AM_Sqlite::Statement s(connection,
                               "SELECT maptype,category,subcategory,type,subtype FROM tagsDB.NKSTypes;");
        while (s.step() == SQLITE_ROW)
            mapping.addCategoryType(s.isNull(0) ? 0 : static_cast<int>(s.columnInt64(0)), textOrEmpty(s, 1),
                                    textOrEmpty(s, 2), textOrEmpty(s, 3), textOrEmpty(s, 4), model);
    }
    {
        // The look-up goes by the stored name and not by the label, which load() may have set to
        // "Application". A model without the group passes a null pointer on to the mapping.
        const TagGroup* features = findGroup(model, "Features", compareBytes);
        AM_Sqlite::Statement s(connection, "SELECT feature,mode FROM tagsDB.NKSFeatureApplicationModes;");
        while (s.step() == SQLITE_ROW)
            mapping.addFeatureMode(textOrEmpty(s, 0), textOrEmpty(s, 1), features);
    }
    {
        const TagGroup* character = findGroup(model, "Character", compareBytes);
        AM_Sqlite::Statement s(connection, "SELECT character,mode FROM tagsDB.NKSCharacterModes;");
        while (s.step() == SQLITE_ROW)
            mapping.addCharacterMode(textOrEmpty(s, 0), textOrEmpty(s, 1), character);
    }
    // Preparing a query on an absent table raises, which would end the mapping with an error; this
    // table is tested for first, so a file without it just adds no category modes.
    if (AM_Sqlite::tableExists(connection, "tagsDB.NKSCategoryModes")) {
        AM_Sqlite::Statement s(connection, "SELECT category,subcategory,mode FROM tagsDB.NKSCategoryModes;");
        while (s.step() == SQLITE_ROW)
            mapping.addCategoryMode(textOrEmpty(s, 0), textOrEmpty(s, 1), textOrEmpty(s, 2), model);
    }
}

} // namespace

// The tags database must already be attached to the connection under the alias tagsDB. Problems
// with tagGlobals or the mapping are logged and survived, whereas a failure to prepare the groups
// or tags query reaches the caller. Groups are appended to those the model already holds.
void load(Description& model, const AM_Sqlite::Connection& connection) {
    try {
        // A column missing from the file makes the preparation raise, and the handler sets
        // defaults. An empty table raises nothing and leaves the model's values as they were.
        AM_Sqlite::Statement s(connection, "SELECT displaysGroups, NKSKind FROM tagsDB.tagGlobals;");
        if (s.step() == SQLITE_ROW) {
            model.displaysGroups = !s.isNull(0) && s.columnInt64(0) != 0;
            // Any non-zero number is stored as 1, so later code can compare with 1, as the label
            // choice below does.
            model.NKSKind = (!s.isNull(1) && s.columnInt64(1) != 0) ? 1 : 0;
        }
    } catch (const std::runtime_error&) {
        AM_printMessage(
            "ERROR: .tagsdb file is out of date. The displaysGroups or NKSKind field is missing. Delete "
            "the .tagsdb file.");
        model.displaysGroups = true;
        model.NKSKind = 0;
    }
    try {
        // Queried apart from the other two columns, so a file that lacks only NKSVersion still
        // delivers displaysGroups and NKSKind.
        AM_Sqlite::Statement s(connection, "SELECT NKSVersion FROM tagsDB.tagGlobals;");
        if (s.step() == SQLITE_ROW) model.NKSVersion = (!s.isNull(0) && s.columnInt64(0) != 0) ? 1 : 0;
    } catch (const std::runtime_error&) {
        AM_printMessage(
            "ERROR: .tagsdb file is out of date. The NKSVersion field is missing. Delete the .tagsdb file.");
        model.NKSVersion = 1;
    }

    AM_Sqlite::Statement groups(connection,
                                "SELECT tagGroupID, name, mode, parentID, alt FROM tagsDB.tagGroups;");
    while (groups.step() == SQLITE_ROW) {
        // Each group is allocated on its own, so its address stays the same while the vector of
        // groups grows; the look-ups hand out such addresses.
        auto group = std::make_unique<TagGroup>();
        group->tagGroupID = groups.isNull(0) ? 0 : groups.columnInt64(0);
        group->name = groups.columnText(1);
        group->mode = groups.isNull(2) ? 0 : static_cast<int>(groups.columnInt64(2));
        // A NULL parent leaves parentID unset, and that is what marks a top-level group in
        // groupOfTag(), subGroups() and tagName().
        if (!groups.isNull(3)) group->parentID = groups.columnInt64(3);
        if (!groups.isNull(4)) group->alternatives = splitAlternatives(groups.columnText(4));
        // Only the label changes; the name stays "Features", so look-ups by name find the group
        // under either kind.
        group->label =
            (model.NKSKind == 1 && group->name == "Features") ? std::string("Application") : group->name;
        model.groups.push_back(std::move(group));
    }

    AM_Sqlite::Statement tags(connection, "SELECT tagID, name, tagGroupID, alt FROM tagsDB.tags;");
    while (tags.step() == SQLITE_ROW) {
        // A tag without a group gets -1 and, like one whose group is not in the model, is dropped
        // unless a group has that id. The groups must be complete before this loop starts.
        const std::int64_t groupId = tags.isNull(2) ? -1 : tags.columnInt64(2);
        auto it = std::find_if(model.groups.begin(), model.groups.end(),
                               [groupId](const auto& g) { return g->tagGroupID == groupId; });
        if (it == model.groups.end()) continue;
        Tag tag;
        tag.tagID = tags.isNull(0) ? 0 : tags.columnInt64(0);
        tag.name = tags.columnText(1);
        if (!tags.isNull(3)) tag.alternatives = splitAlternatives(tags.columnText(3));
        TagGroup& group = **it;
        // Widens the group's id range to take in this tag, whatever order the rows arrive in.
        group.minTagID = std::min(group.minTagID, tag.tagID);
        group.maxTagID = std::max(group.maxTagID, tag.tagID);
        group.tags.push_back(std::move(tag));
    }

    // A marks-only database holds the single group "Favourites" and gets no mapping, so users of
    // nksMapping have to allow for null.
    if (model.groups.size() >= 2) {
        model.nksMapping = std::make_unique<NKS_DefaultMapping>();
        // The mapping is already stored in the model when it is filled, so after an error it stays
        // there with the entries read so far.
        try {
            fillNksMapping(*model.nksMapping, model, connection);
        } catch (const std::exception& e) {
            AM_printMessage("ERROR: creating NKS map: %s", std::string(e.what()));
        }
    }
}

const NKS_TagGroup* Description::findGroupByName(std::string_view text) const {
    // The qualification is needed: inside the class the plain name would find this one-parameter
    // member and not the free function.
    return AM_Tags::findGroupByName(*this, text);
}

const TagGroup* findGroup(const Description& model, std::string_view name, Compare compare) {
    for (const auto& group : model.groups)
        if (compare(group->name, name) == 0) return group.get();
    return nullptr;
}

// Compares alternatives only, byte for byte; a group's own name is not found here. Callers that
// accept both try findGroup() first.
const TagGroup* findGroupByName(const Description& model, std::string_view alternative) {
    for (const auto& group : model.groups)
        for (const std::string& alt : group->alternatives)
            if (alt == alternative) return group.get();
    return nullptr;
}

// Sub-groups are asked before top-level groups, so an id that both would claim is answered with
// the more specific one. An id that no group holds gives null.
const TagGroup* groupOfTag(const Description& model, std::int64_t tagID) {
    for (const auto& group : model.groups)
        if (group->parentID && group->holds(tagID)) return group.get();
    for (const auto& group : model.groups)
        if (!group->parentID && group->holds(tagID)) return group.get();
    return nullptr;
}

// For the tag "Sub Bass" in the sub-group "Bass", mode 1 gives "Bass:Sub Bass"; a tag named like
// its sub-group gives just "Bass". Mode 2 gives the first alternative, or the name if there is
// none. Other modes, and mode 1 in a top-level group, give the plain name. An unknown id gives an
// empty text.
std::string tagName(const Description& model, std::int64_t tagID, int mode) {
    const TagGroup* group = groupOfTag(model, tagID);
    if (!group) return {};
    const Tag* tag = group->tagWithId(tagID);
    if (!tag) return {};
    if (mode == 1 && group->parentID)
        return group->name == tag->name ? group->name : group->name + ":" + tag->name;
    if (mode == 2) return tag->alternatives.empty() ? tag->name : tag->alternatives.front();
    return tag->name;
}

std::string tagNamesText(const Description& model, const std::vector<std::int64_t>& tagIDs) {
    std::string text;
    for (std::size_t i = 0; i < tagIDs.size(); ++i) {
        if (i > 0) text += ", ";
        // An unknown id adds an empty name but keeps its separator, so the number of pieces still
        // equals the number of ids.
        text += tagName(model, tagIDs[i], 1);
    }
    return text;
}

// Finds direct children only, in load order; the pointers belong to the model.
std::vector<const TagGroup*> subGroups(const Description& model, const TagGroup& group) {
    std::vector<const TagGroup*> result;
    for (const auto& g : model.groups)
        if (g->parentID && *g->parentID == group.tagGroupID) result.push_back(g.get());
    return result;
}

// A group with tags of its own is counted by them alone; the number of sub-groups is used just
// when it has none.
std::size_t tagCount(const Description& model, const TagGroup& group) {
    return group.tags.empty() ? subGroups(model, group).size() : group.tags.size();
}

// Turns a comma-separated text into sorted ids without duplicates. Without sub-groups each piece
// must be a tag of the group; with them a piece is "group:tag", a bare group name, or a tag of the
// sub-category opened before it. Pieces that match nothing are left out silently.
std::vector<std::int64_t> parseTagList(const Description& model, std::string_view text,
                                       const TagGroup& group) {
    std::vector<std::int64_t> ids;
    const bool hasSubGroups = !subGroups(model, group).empty();
    // The sub-category named by the last piece with a colon; it gives the bare names after it
    // their context.
    const TagGroup* opened = nullptr;
    for (const std::string& piece : AM_STD::splitByRegex(text, "[,]")) {
        if (!hasSubGroups) {
            if (const Tag* tag = tagByNameOrAlternative(group, piece, compareBytes))
                ids.push_back(tag->tagID);
            continue;
        }
        const std::size_t colon = piece.find(':');
        if (colon != std::string::npos) {
            // A meta block writes "Bass: Sub Bass", with a blank after the colon.
            const std::string groupPart = trimmed(std::string_view(piece).substr(0, colon));
            const std::string tagPart = trimmed(std::string_view(piece).substr(colon + 1));
            // The part before the colon is looked up among all groups of the model, by name and
            // then by alternative, and not just among the children of the given group.
            const TagGroup* target = findGroup(model, groupPart, compareBytes);
            if (!target) target = findGroupByName(model, groupPart);
            // Set even when nothing was found, so names after an unknown group are not taken for
            // tags of the sub-category before it.
            opened = target;
            if (!target) continue;
            if (const Tag* tag = tagByNameOrAlternative(*target, tagPart, compareBytes))
                ids.push_back(tag->tagID);
        } else {
            const TagGroup* target = findGroup(model, piece, compareBytes);
            if (!target) target = findGroupByName(model, piece);
            // A bare group name stands for the group's first tag, which matches the builder's
            // habit of entering a sub-category's own name first. A group name takes precedence
            // over a tag of the opened sub-category; a group without tags falls through to it.
            if (target && !target->tags.empty()) {
                ids.push_back(target->tags.front().tagID);
            } else if (const Tag* tag =
                           opened ? tagByNameOrAlternative(*opened, piece, compareBytes) : nullptr) {
                // "Bass: Sub Bass, Acid Bass": a sub-category stays open for the names after it.
                ids.push_back(tag->tagID);
            }
        }
    }
    // unique() removes equal neighbours only, so the sort has to come first: 7, 3, 7 becomes 3, 7,
    // 7 and then 3, 7.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Ids come back in the order they are found, neither sorted nor cleared of duplicates, and
// comparisons ignore ASCII case.
std::vector<std::int64_t> findTagsByPath(const Description& model, std::string_view text) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // At least one part results, even from an empty text, and empty parts are kept: "Bass:" gives
    // "Bass" and "".
    for (;;) {
        const std::size_t colon = text.find(':', start);
        parts.push_back(
            text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    std::vector<std::int64_t> ids;
    // The group is matched by its name alone, while the tag may also be given by an alternative.
    // If either is unknown, nothing is added.
    auto groupAndTag = [&](std::string_view groupName, std::string_view tagText) {
        if (const TagGroup* group = findGroup(model, groupName, compareNoCase))
            if (const Tag* tag = tagByNameOrAlternative(*group, tagText, compareNoCase))
                ids.push_back(tag->tagID);
    };
    switch (parts.size()) {
    case 1:
        // A bare tag name is searched in every group and may give several ids, at most one for
        // each group.
        for (const auto& group : model.groups)
            if (const Tag* tag = tagByNameOrAlternative(*group, parts[0], compareNoCase))
                ids.push_back(tag->tagID);
        break;
    case 2:
        groupAndTag(parts[0], parts[1]);
        break;
    case 3:
        // "Category:Bass:Sub Bass" and "cat:bass:sub bass" mean the same as "Bass:Sub Bass".
        // Another first part, like a path of four or more parts, gives an empty result.
        if (compareNoCase(parts[0], "Category") == 0 || compareNoCase(parts[0], "Cat") == 0)
            groupAndTag(parts[1], parts[2]);
        break;
    default:
        break;
    }
    return ids;
}

// presetTags maps a group id to the preset's tag ids in that group. Each id read yields one entry
// in the result, with tagID -1 standing for an id the model does not know.
std::vector<Tag> tagsOfGroupForPreset(const Description& model, std::int64_t tagGroupID,
                                      const std::map<std::int64_t, std::vector<std::int64_t>>& presetTags) {
    std::vector<Tag> result;
    const TagGroup* group = nullptr;
    for (const auto& g : model.groups)
        if (g->tagGroupID == tagGroupID) {
            group = g.get();
            break;
        }
    std::vector<const TagGroup*> subs;
    for (const auto& g : model.groups)
        if (g->parentID && *g->parentID == tagGroupID) subs.push_back(g.get());
    // When the group has sub-groups, only their entries are read; ids filed under the group itself
    // are not looked at.
    if (!subs.empty()) {
        for (const TagGroup* sub : subs) {
            auto entry = presetTags.find(sub->tagGroupID);
            if (entry == presetTags.end()) continue;
            for (std::int64_t id : entry->second) {
                Tag tag;
                if (const Tag* held = sub->tagWithId(id)) {
                    tag.tagID = id;
                    // These entries carry the id and the combined name but no alternatives. Unlike
                    // mode 1 of tagName(), the prefix stays even when the tag is named like its
                    // sub-group.
                    tag.name = sub->name + ":" + held->name;
                } else {
                    tag.tagID = -1;
                }
                result.push_back(std::move(tag));
            }
        }
        return result;
    }
    auto entry = presetTags.find(tagGroupID);
    if (entry == presetTags.end()) return result;
    for (std::int64_t id : entry->second) {
        // If the model has no such group, every id the preset lists for it comes back as -1. Known
        // tags are copied whole, alternatives included.
        const Tag* held = group ? group->tagWithId(id) : nullptr;
        if (held) {
            result.push_back(*held);
        } else {
            Tag missing;
            missing.tagID = -1;
            result.push_back(std::move(missing));
        }
    }
    return result;
}

} // namespace AM_Tags
